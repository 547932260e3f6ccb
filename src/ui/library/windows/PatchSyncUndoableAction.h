#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

class Patch;
class PatchSyncComponent;

/** One choice of the sync view: whether a hardware slot keeps the patch
    saved on the computer (false) or the one read from the device (true).

    The undo manager belongs to the view's opener and outlives the view, so
    the action finds its patch again by slot number in the patch store each
    time it runs, and asks the view to repaint only while it is open. Undo
    gives the patch back the choice it held before the action was performed.
*/
class PatchSyncUndoableAction : public juce::UndoableAction
{
public:
    PatchSyncUndoableAction (int row, PatchSyncComponent* view, bool keepNew);

    bool perform() override;
    bool undo() override;

    /** The row of the view the choice was made in (its step is named after it). */
    int getRow() const noexcept                 { return row; }

private:
    Patch* findPatch() const;
    bool apply (bool keepNew);

    const int row;
    juce::Component::SafePointer<juce::Component> viewComponent;
    PatchSyncComponent* view;
    int slot = -1;
    const bool value;
    bool previous = false;

    JUCE_DECLARE_NON_COPYABLE (PatchSyncUndoableAction)
};
