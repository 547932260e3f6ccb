#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** A small meter of the device manager's input level, redrawn only when the
    level has moved noticeably; the look-and-feel draws it.
*/
class SimpleDeviceManagerInputLevelMeter : public juce::Component,
                                           private juce::Timer
{
public:
    explicit SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager& manager);
    ~SimpleDeviceManagerInputLevelMeter() override;

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    juce::AudioDeviceManager::LevelMeter::Ptr inputLevelGetter;
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleDeviceManagerInputLevelMeter)
};
