/*
 * Applies one sync choice to the patch in a slot and can take it back. perform() notes the choice
 * in force before writing the new one, undo() writes the noted one, and both go through apply().
 */
#include "PatchSyncUndoableAction.h"

#include "PatchSyncComponent.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"

PatchSyncUndoableAction::PatchSyncUndoableAction (int rowIndex, PatchSyncComponent* syncView, bool keepNew)
    : row (rowIndex),
      viewComponent (syncView),
      view (syncView),
      slot (syncView != nullptr ? syncView->getSlotOfRow (rowIndex) : -1),
      value (keepNew)
{
}

Patch* PatchSyncUndoableAction::findPatch() const
{
    if (slot < 0 || ! PatchPersistence::hasInstance())
        return nullptr;

    return PatchPersistence::getInstance()->getPatchInHardwareSlot (slot);
}

bool PatchSyncUndoableAction::perform()
{
    auto* patch = findPatch();

    // A row whose slot holds no patch ignores choices.
    if (patch == nullptr)
        return false;

    // This is read at each perform, so a redo notes the choice in force at that moment.
    previous = patch->getSyncChoice();
    return apply (value);
}

bool PatchSyncUndoableAction::undo()
{
    return apply (previous);
}

bool PatchSyncUndoableAction::apply (bool keepNew)
{
    if (auto* patch = findPatch())
        patch->setSyncChoice (keepNew);

    // viewComponent turns null when the view is destroyed, whereas view would dangle, so it is
    // used only behind this test.
    if (viewComponent != nullptr)
        view->startTimer (PatchSyncComponent::repaintTimer, 10);

    return true;
}
