/*
 * Makes one patch property change undoable: perform applies the new text and undo the old one
 * through the same Patch call, so the patch must outlive the action.
 */
#include "PatchDoableAction.h"

#include "patches/record/Patch.h"

PatchDoableAction::PatchDoableAction (const juce::String& k, const juce::String& newT, const juce::String& oldT,
                                      const juce::String& slot, Patch* p)
    : key (k), newText (newT), oldText (oldT), slotName (slot), patch (p)
{
}

bool PatchDoableAction::perform()
{
    return patch->applyPropertyText (key, newText, slotName);
}

bool PatchDoableAction::undo()
{
    return patch->applyPropertyText (key, oldText, slotName);
}
