#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

class PatchDiffComponent;
class PatchEditState;

/** One choice of the difference view: which side of one difference row
    wins ("New", the device's value, or "Previous", the stored one).

    It works on the patch's difference record, which outlives every action of
    the record's own undo manager, and only asks the view to repaint while
    the view is still open. Undo gives the row back the choice it held
    before the action was performed.
*/
class PatchDiffUndoableAction : public juce::UndoableAction
{
public:
    /** Rows above this index are refused. */
    static constexpr int maxRow = 2047;

    PatchDiffUndoableAction (int row, PatchDiffComponent* view, bool keepNew);

    bool perform() override;
    bool undo() override;

private:
    bool apply (bool keepNew);

    const int row;
    juce::Component::SafePointer<juce::Component> viewComponent;
    PatchDiffComponent* view;
    PatchEditState* differences;
    const bool value;
    bool previous = true;

    JUCE_DECLARE_NON_COPYABLE (PatchDiffUndoableAction)
};
