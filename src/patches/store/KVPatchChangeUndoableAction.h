#pragma once

#include <juce_data_structures/juce_data_structures.h>

class IPatchPersistenceClient;
class IPlayModel;

/** A change of the play model's patch, kept in the patch store's history:
    undo goes back to the list and patch the play model had before, redo to
    the one it changed to. The selection itself goes through the store, which
    ignores the perform that records the change (the change is already made).
*/
class KVPatchChangeUndoableAction : public juce::UndoableAction
{
public:
    KVPatchChangeUndoableAction (int newIndex, int newType, int oldIndex, int oldType, IPlayModel* client);
    ~KVPatchChangeUndoableAction() override;

    bool perform() override;
    bool undo() override;

private:
    IPatchPersistenceClient* storeClient() const;

    juce::int32 newIndex, newType, oldIndex, oldType;
    IPlayModel* client;

    JUCE_DECLARE_NON_COPYABLE (KVPatchChangeUndoableAction)
};
