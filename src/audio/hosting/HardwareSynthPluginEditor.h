#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The hardware-synth plug-in's window: a title and a pointer to the hardware
    parameters where its program change number and the like are chosen.
*/
class HardwareSynthPluginEditor : public juce::AudioProcessorEditor
{
public:
    explicit HardwareSynthPluginEditor (juce::AudioProcessor& owner);

    /** Detaches the editor from its plug-in. */
    ~HardwareSynthPluginEditor() override;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardwareSynthPluginEditor)
};
