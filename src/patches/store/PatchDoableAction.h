#pragma once

#include <juce_data_structures/juce_data_structures.h>

class Patch;

/** One undoable change of a patch property, kept as the property's texts
    before and after the change.
*/
class PatchDoableAction : public juce::UndoableAction
{
public:
    PatchDoableAction (const juce::String& key, const juce::String& newText, const juce::String& oldText,
                       const juce::String& slotName, Patch* patch);

    bool perform() override;
    bool undo() override;

    const juce::String& getKey() const noexcept        { return key; }
    const juce::String& getNewText() const noexcept    { return newText; }
    const juce::String& getOldText() const noexcept    { return oldText; }

private:
    juce::String key, newText, oldText, slotName;
    Patch* patch;

    JUCE_DECLARE_NON_COPYABLE (PatchDoableAction)
};
