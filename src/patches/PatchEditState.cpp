/*
 * Applies the selected pending property changes to the patch.
 */
#include "PatchEditState.h"

#include "Patch.h"

PatchEditState::PatchEditState (Patch& owner)
    : patch (owner)
{
}

bool PatchEditState::applyPendingPropertyChanges()
{
    bool anyApplied = false;

    // The call stands left of the ||, so a change is still applied after an earlier one succeeded.
    for (auto* change : pendingChanges)
        if (change->selected)
            anyApplied = patch.setPropertyUndoable (change->key, change->deviceValue, change->section, nullptr)
                           || anyApplied;

    applied = anyApplied;
    return anyApplied;
}
