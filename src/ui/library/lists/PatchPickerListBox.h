#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KVContext;
class CommandClient;

/** The slots of a slotted list, to choose one: the chosen row goes to the
    owner as the command word with the row number. The owner triggers the
    asynchronous update whenever the names should be read again.
*/
class PatchPickerListBox : public juce::ListBox,
                           public juce::ListBoxModel,
                           public juce::AsyncUpdater
{
public:
    PatchPickerListBox (KVContext* context, CommandClient* commandClient, int listType, const juce::String& commandWord);
    ~PatchPickerListBox() override;

    /** The name shown for a slot; empty for an empty slot. */
    juce::String getRowName (int row) const             { return names[row]; }

    void handleAsyncUpdate() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int, const juce::MouseEvent&) override {}
    void listBoxItemDoubleClicked (int, const juce::MouseEvent&) override {}
    void selectedRowsChanged (int lastRowSelected) override;

private:
    KVContext* context = nullptr;
    CommandClient* commandClient = nullptr;
    int listType = 0;
    juce::String commandWord;
    juce::StringArray names;
    juce::CriticalSection namesLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchPickerListBox)
};
