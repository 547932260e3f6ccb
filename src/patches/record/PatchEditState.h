#pragma once

#include "PendingPropertyChange.h"

#include <juce_data_structures/juce_data_structures.h>

class Patch;

/** What a patch knows about its differences from the device: the pending
    changes found when the device's record was compared with the patch, the
    name the device reported, and an undo history of its own.
*/
class PatchEditState
{
public:
    explicit PatchEditState (Patch& owner);

    int getNumPendingChanges() const noexcept                   { return pendingChanges.size(); }

    /** The change at the index, or null outside the list. */
    PendingPropertyChange* getPendingChange (int index) const noexcept  { return pendingChanges[index]; }

    bool hasNoPendingChanges() const noexcept                   { return pendingChanges.isEmpty(); }

    /** Takes ownership of the change and appends it. */
    void addPendingChange (PendingPropertyChange* change)       { pendingChanges.add (change); }
    void clearPendingChanges()                                  { pendingChanges.clear(); }

    /** Appends a new, selected change. */
    void addChange (const juce::String& key, const juce::String& label, const juce::String& fieldType,
                    const juce::String& patchValue, const juce::String& deviceValue, const juce::String& section);

    /** Appends a change of one of the patch's own fields. */
    void addFieldChange (const juce::String& key, const juce::String& label, const juce::String& fieldType,
                         const juce::String& patchValue, const juce::String& deviceValue);

    /** Appends a change whose two values are numbers. */
    void addNumberChange (const juce::String& key, const juce::String& label, const juce::String& fieldType,
                          int patchValue, int deviceValue, const juce::String& section);

    const juce::String& getDeviceName() const noexcept          { return deviceName; }
    void setDeviceName (const juce::String& name)               { deviceName = name; }

    /** Sets each selected change, in order, as an undoable property of the
        patch; true when any of them took effect.
    */
    bool applyPendingPropertyChanges();

    /** Whether the last applyPendingPropertyChanges applied anything. */
    bool wasApplied() const noexcept                            { return applied; }

    /** Made when first asked for: most patches never need one. */
    juce::UndoManager& getUndoManager();

private:
    Patch& patch;
    juce::OwnedArray<PendingPropertyChange> pendingChanges;
    juce::String deviceName;
    bool applied = false;
    std::unique_ptr<juce::UndoManager> undoManager;

    JUCE_DECLARE_NON_COPYABLE (PatchEditState)
};
