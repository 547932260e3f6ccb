#pragma once

#include "KVListItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KVDragCopyListBox;

/** The editor that takes a slot's place while its patch is renamed. Return
    stores the name, Escape drops it; every other key is typed and restarts
    the list's preview on the foot controller's display.
*/
class ListBoxItemTextEditor : public juce::TextEditor,
                              public KVListItem
{
public:
    ListBoxItemTextEditor (KVDragCopyListBox& owner, int row);

    void setRow (int newRow) noexcept                   { row = newRow; }
    int getRow() const noexcept                         { return row; }

    /** Return and Escape may delete the editor: nothing runs here after them. */
    bool keyPressed (const juce::KeyPress&) override;

private:
    KVDragCopyListBox& owner;
    int row;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListBoxItemTextEditor)
};
