/*
 * Replays a recorded patch selection through the patch store singleton, passing the new index and
 * list type on perform and the old pair on undo.
 */
#include "KVPatchChangeUndoableAction.h"

#include "PatchPersistence.h"
#include "base/IPlayModel.h"

KVPatchChangeUndoableAction::KVPatchChangeUndoableAction (int newIdx, int newTyp, int oldIdx, int oldTyp,
                                                          IPlayModel* c)
    : newIndex (newIdx), newType (newTyp), oldIndex (oldIdx), oldType (oldTyp), client (c)
{
}

KVPatchChangeUndoableAction::~KVPatchChangeUndoableAction() = default;

bool KVPatchChangeUndoableAction::perform()
{
    PatchPersistence::getInstance()->selectChangedPatch (storeClient(), newIndex, newType, true);
    return true;
}

bool KVPatchChangeUndoableAction::undo()
{
    PatchPersistence::getInstance()->selectChangedPatch (storeClient(), oldIndex, oldType, false);
    // JUCE clears the whole undo history if this returns false.
    return true;
}

// Asked anew on each replay, so a non-null play model must outlive this action.
IPatchPersistenceClient* KVPatchChangeUndoableAction::storeClient() const
{
    return client != nullptr ? client->getStoreClient() : nullptr;
}
