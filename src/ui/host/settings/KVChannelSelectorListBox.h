#pragma once

#include "AudioDeviceSettingsPanel.h"
#include "ui/look/KVGlowyLookAndFeel.h"

/** The active channels of one direction, as stereo pairs with a tick box
    each; its own model. Flipping a channel applies the new set through the
    audio model.
*/
class AudioDeviceSettingsPanel::KVChannelSelectorListBox : public juce::ListBox,
                                                           private juce::ListBoxModel
{
public:
    enum BoxType { audioInputType = 0, audioOutputType = 1 };

    KVChannelSelectorListBox (const SetupDetails& setup, BoxType type, const juce::String& noItemsMessage, AudioModel& model);
    ~KVChannelSelectorListBox() override;

    void refresh();
    int getBestHeight (int maxHeight);

    const juce::StringArray& getItems() const noexcept     { return items; }

    /** Turns the row's channel (pair) on or off, as a tick would. */
    void flipEnablement (int row);

    void paint (juce::Graphics&) override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;

    static juce::String getNameForChannelPair (const juce::String& name1, const juce::String& name2);

private:
    KVGlowyLookAndFeel ownLookAndFeel { 0 };
    const SetupDetails setup;
    const BoxType type;
    const juce::String noItemsMessage;
    juce::StringArray items;
    AudioModel& audioModel;

    int getTickX() const;
    bool isRowEnabled (int row) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVChannelSelectorListBox)
};
