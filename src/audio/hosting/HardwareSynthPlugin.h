#pragma once

#include "InternalProcessor.h"

#include <atomic>

class HardwareSynthChannel;
class Sound;

/** The internal plug-in "Hardware Synth Plugin": it makes no sound but sends
    its slot's MIDI to an outboard synthesizer through the hardware-synth MIDI
    output, moved up to the synthesizer's channels, and sends that synthesizer
    the bank, program and levels of a patch's sound when asked.

    Parameters (in the plug-in's own units): 0 reads 0 and ignores settings;
    1 the 0-based synthesizer channel that the slot's channel 1 goes to;
    2 the last 0-based channel that the sound setup addresses.
*/
class HardwareSynthPlugin : public InternalProcessor
{
public:
    enum ParameterIndex
    {
        unusedParameter = 0,
        firstChannelParameter,
        lastChannelParameter,
        numParameters
    };

    /** Binds the plug-in to a hardware-synth channel (not owned; may be null,
        in which case it sends nothing).
    */
    explicit HardwareSynthPlugin (HardwareSynthChannel* channel);
    ~HardwareSynthPlugin() override;

    /** The channel that every hardware-synth plug-in created from now on
        sends through. The central processor registers its channel once, when
        it is built, and takes it back (null) before the channel goes.
    */
    static void setProcessWideChannel (HardwareSynthChannel* channel) noexcept;
    static HardwareSynthChannel* getProcessWideChannel() noexcept;

    HardwareSynthChannel* getChannel() const noexcept             { return channel; }

    const juce::String getName() const override                  { return "Hardware Synth Plugin"; }
    void prepareToPlay (double sampleRate, int) override;
    void releaseResources() override                              {}

    /** Sends the block's MIDI on to the synthesizer; the block itself is left
        unchanged.
    */
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    bool producesMidi() const override                            { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override                               { return true; }

    /** The name of the synthesizer's MIDI output device. */
    const juce::String getProgramName (int) override;

    /** The plug-in keeps no state. */
    void getStateInformation (juce::MemoryBlock&) override        {}
    void setStateInformation (const void*, int) override          {}

    //==============================================================================
    /** Parameters 1 and 2 as integers; 0 for any other index. */
    float getParameterValue (int index) const noexcept;

    /** Parameters 1 and 2 take the value truncated to an integer; others are ignored. */
    void setParameterValue (int index, float value) noexcept;

    /** Sends the synthesizer the sound's bank select, program, expression 0,
        volume (controller 43) and reverb (controller 91) on each of its
        channels from the first to the last. Message thread.
    */
    void sendSoundSetup (Sound& sound);

private:
    HardwareSynthChannel* const channel;
    std::atomic<double> sampleRate { 0.0 };
    std::atomic<int> firstChannel { 0 }, lastChannel { 0 };

    // The block's messages for the synthesizer; reserved once so that
    // steady rendering allocates nothing.
    juce::MidiBuffer outgoing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardwareSynthPlugin)
};
