/*
 * Keeps the list of differences found by Patch::collectDeviceChanges and writes the selected ones
 * into the patch. addFieldChange and addNumberChange both go through addChange, which stores the
 * two values as text. applyPendingPropertyChanges has the patch convert each selected change and
 * then sets the resulting properties. The list is left as it is afterwards, so applied changes
 * stay in it until it is cleared.
 */
#include "PatchEditState.h"

#include "Patch.h"

PatchEditState::PatchEditState (Patch& owner)
    : patch (owner)
{
}

bool PatchEditState::applyPendingPropertyChanges()
{
    // Below, the setter stands to the left of ||, so it runs for each key even after an earlier
    // one has succeeded.
    bool anyApplied = false;

    // The values come from the device: a patch linked to it stores them
    // instead of sending them back.
    patch.takeFromDevice ([&]
    {
        for (auto* change : pendingChanges)
        {
            juce::StringArray keys, texts;

            // Device forms are converted first; what the patch cannot hold is skipped, never written raw.
            if (change->selected && patch.propertiesForDeviceChange (*change, keys, texts))
                for (int i = 0; i < keys.size(); ++i)
                    anyApplied = patch.setPropertyUndoable (keys[i], texts[i], change->section, nullptr) || anyApplied;
        }
    });

    applied = anyApplied;
    return anyApplied;
}

void PatchEditState::addChange (const juce::String& key, const juce::String& label, const juce::String& fieldType,
                                const juce::String& patchValue, const juce::String& deviceValue,
                                const juce::String& section)
{
    pendingChanges.add (new PendingPropertyChange (key, label, fieldType, patchValue, deviceValue, section));
}

void PatchEditState::addFieldChange (const juce::String& key, const juce::String& label, const juce::String& fieldType,
                                     const juce::String& patchValue, const juce::String& deviceValue)
{
    addChange (key, label, fieldType, patchValue, deviceValue, {});
}

void PatchEditState::addNumberChange (const juce::String& key, const juce::String& label, const juce::String& fieldType,
                                      int patchValue, int deviceValue, const juce::String& section)
{
    addChange (key, label, fieldType, juce::String (patchValue), juce::String (deviceValue), section);
}

juce::UndoManager& PatchEditState::getUndoManager()
{
    // The manager is kept, so later calls return the same undo history.
    if (undoManager == nullptr)
        undoManager = std::make_unique<juce::UndoManager>();

    return *undoManager;
}
