#pragma once

#include <juce_data_structures/juce_data_structures.h>

class Patch;
class IPlayModel;

/** Replacing a whole patch, undoably: the patch swaps between the XML it had
    before and after the change. A snapshot named "empty" stands for no patch
    at all, and restoring it asks the play model to delete the patch.
*/
class PatchCopyDoableAction : public juce::UndoableAction
{
public:
    /** Copies both elements. afterElement is restored by perform, beforeElement by undo. */
    PatchCopyDoableAction (const juce::XmlElement& afterElement, const juce::XmlElement& beforeElement,
                           Patch* patch, int listType, int slotIndex, IPlayModel* playModel);

    bool perform() override;
    bool undo() override;

private:
    void restore (const juce::XmlElement& snapshot);

    juce::XmlElement afterElement, beforeElement;
    Patch* patch;
    int listType, slotIndex;
    IPlayModel* playModel;

    JUCE_DECLARE_NON_COPYABLE (PatchCopyDoableAction)
};
