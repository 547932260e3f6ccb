#pragma once

#include "KVListItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KVDragCopyListBox;

/** One slot of a drag-and-copy list: it draws the slot's patch and takes the
    row's mouse, which it hands to its list (a press marks the row, the
    release activates it, a drag starts the list's drag).
*/
class ListBoxItemField : public juce::Component,
                         public KVListItem
{
public:
    ListBoxItemField (KVDragCopyListBox& owner, int row);

    void setRow (int newRow) noexcept                   { row = newRow; }
    int getRow() const noexcept                         { return row; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Return and Escape end here; every other key goes on to the list. */
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override {}

private:
    KVDragCopyListBox& owner;
    int row;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListBoxItemField)
};
