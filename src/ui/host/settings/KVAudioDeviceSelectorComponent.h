#pragma once

#include "AudioDeviceSettingsPanel.h"

class AudioModel;

/** The audio part of the preferences: a chooser for the device type (only
    when there is more than one) and, under it, the settings panel of the
    current type. It follows the audio model's broadcasts and sends every
    change through the model.
*/
class KVAudioDeviceSelectorComponent : public juce::Component,
                                       public juce::ComboBox::Listener,
                                       public juce::ChangeListener
{
public:
    explicit KVAudioDeviceSelectorComponent (AudioModel& model);
    ~KVAudioDeviceSelectorComponent() override;

    void updateAllControls();

    void resized() override;
    void childBoundsChanged (juce::Component*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::ComboBox* getTypeBox() const noexcept                 { return deviceTypeDropDown.get(); }
    AudioDeviceSettingsPanel* getSettingsPanel() const noexcept { return audioDeviceSettingsComp.get(); }

private:
    juce::AudioDeviceManager* deviceManager;
    AudioModel* audioModel;
    std::unique_ptr<juce::ComboBox> deviceTypeDropDown;
    std::unique_ptr<juce::Label> deviceTypeDropDownLabel;
    std::unique_ptr<AudioDeviceSettingsPanel> audioDeviceSettingsComp;
    juce::String audioDeviceSettingsCompType;
    const int minOutputChannels = 0, maxOutputChannels = 256;
    const int minInputChannels = 0, maxInputChannels = 256;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVAudioDeviceSelectorComponent)
};
