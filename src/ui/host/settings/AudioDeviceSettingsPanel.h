/*
 * Declares the panel for one device type, together with the SetupDetails it shares with its
 * channel lists. The owner fills in SetupDetails, constructs the panel and then calls
 * updateAllControls, again after each later broadcast. The fields keep no copy of the device
 * state: they hold the widgets, the limits and references to the type and the model, and a channel
 * list reads the active channels from the manager in SetupDetails. The getters lend out raw
 * pointers that die with the panel at the latest.
 */
#pragma once

#include "SimpleDeviceManagerInputLevelMeter.h"
#include "base/UserPresenter.h"
#include "ui/look/KVTextButton.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

class AudioModel;

/** The output and input devices of one device type, their active channels,
    the sample rate and the buffer size. Every change goes through the audio
    model; the selector above it calls updateAllControls when the model
    broadcasts.
*/
class AudioDeviceSettingsPanel : public juce::Component,
                                 public juce::ChangeListener,
                                 public juce::ComboBox::Listener,
                                 public juce::Button::Listener
{
public:
    // Copied into the panel and into each channel list, so a later change to the caller's object
    // does not reach them. A channel list uses the manager without a null test, so it must be set
    // before a list is built.
    struct SetupDetails
    {
        juce::AudioDeviceManager* manager = nullptr;
        int minNumInputChannels = 0, maxNumInputChannels = 256;
        int minNumOutputChannels = 0, maxNumOutputChannels = 256;
        // With pairs, a channel list halves the limits above: a maximum of 256 channels lets 128
        // pairs be active.
        bool useStereoPairs = true;
    };

    class KVChannelSelectorListBox;

    AudioDeviceSettingsPanel (juce::AudioIODeviceType& type, const SetupDetails& setup, AudioModel& model);
    // Has to be defined where KVChannelSelectorListBox is a complete type, since the unique_ptr
    // members delete the lists there and this header only declares the class.
    ~AudioDeviceSettingsPanel() override;

    void updateAllControls();

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    // The parts, for the selector's owner and for tests; null while absent.
    juce::ComboBox* getOutputBox() const noexcept           { return outputDeviceDropDown.get(); }
    juce::ComboBox* getInputBox() const noexcept            { return inputDeviceDropDown.get(); }
    juce::ComboBox* getSampleRateBox() const noexcept       { return sampleRateDropDown.get(); }
    juce::ComboBox* getBufferSizeBox() const noexcept       { return bufferSizeDropDown.get(); }
    juce::Button* getTestButton() const noexcept            { return testButton.get(); }
    juce::Button* getControlPanelButton() const noexcept    { return showUIButton.get(); }
    juce::AlertWindow* getUpdatingNotice() const noexcept   { return updatingNotice.get(); }
    KVChannelSelectorListBox* getInputChannelList() const noexcept  { return inputChanList.get(); }
    KVChannelSelectorListBox* getOutputChannelList() const noexcept { return outputChanList.get(); }

    static void styleComboBox (juce::ComboBox&);
    static void styleLabel (juce::Label&);

private:
    // Belongs to the device manager, which therefore has to outlive the panel.
    juce::AudioIODeviceType& type;
    const SetupDetails setup;
    AudioModel& audioModel;

    std::unique_ptr<juce::ComboBox> outputDeviceDropDown, inputDeviceDropDown, sampleRateDropDown, bufferSizeDropDown;
    std::unique_ptr<juce::Label> outputDeviceLabel, inputDeviceLabel, sampleRateLabel, bufferSizeLabel,
                                 inputChanLabel, outputChanLabel;
    std::unique_ptr<KVTextButton> testButton;
    std::unique_ptr<SimpleDeviceManagerInputLevelMeter> inputLevelMeter;
    std::unique_ptr<juce::TextButton> showUIButton;
    std::unique_ptr<juce::AlertWindow> updatingNotice;
    std::unique_ptr<KVChannelSelectorListBox> inputChanList, outputChanList;
    std::unique_ptr<UserPresenter::OpenQuestion> errorBox;

    void showCorrectDeviceName (juce::ComboBox* box, bool isInput);
    void updateOutputsComboBox();
    void updateInputsComboBox();
    void updateControlPanelButton();
    void updateSampleRateComboBox (juce::AudioIODevice*);
    void updateBufferSizeComboBox (juce::AudioIODevice*);
    void addNamesToDeviceBox (juce::ComboBox&, bool isInputs);
    juce::String getCurrentDeviceName (juce::ComboBox* box) const;
    void showUpdatingNotice();
    void showError (const juce::String& error);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceSettingsPanel)
};
