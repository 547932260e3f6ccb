#pragma once

#include "InternalProcessor.h"

#include <atomic>

/** The MIDI filter in front of every hosted plug-in. It passes the channels of
    a range and renumbers them so that the range's first channel becomes
    channel 1, remembers where each passed note went so that its note-off
    follows it even after the range changed, and holds back program and bank
    changes, volume and expression, and system-exclusive messages unless told
    to pass them. Audio passes untouched.

    Parameters (in the filter's own units): 0 first channel (0 turns the
    filter off), 1 last channel, 2 drop system-exclusive and 0xFF messages
    when non-zero, 3 pass program changes and bank selects, 4 pass volume and
    expression. They are set on the message thread and read by the audio
    thread at the start of each block.
*/
class ViMidiProcessor : public InternalProcessor
{
public:
    enum ParameterIndex
    {
        firstChannelParameter = 0,
        lastChannelParameter,
        dropSystemParameter,
        passProgramParameter,
        passVolumeParameter,
        numParameters
    };

    ViMidiProcessor();
    ~ViMidiProcessor() override;

    const juce::String getName() const override                 { return "ViMidiProcessor"; }
    void prepareToPlay (double, int) override                    {}
    void releaseResources() override                             {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    /** Forgets every held note and every channel's last note-on. */
    void reset() override;

    /** The filter keeps no state. */
    void getStateInformation (juce::MemoryBlock&) override       {}
    void setStateInformation (const void*, int) override         {}

    //==============================================================================
    /** A parameter's value: the channels and the drop flag as integers, the
        pass flags as 0 or 1; 0 for an index out of range.
    */
    float getParameterValue (int index) const noexcept;

    /** Channels and the drop flag take the value truncated to an integer, the
        pass flags are set by values above 0.5. Out-of-range indices are ignored.
    */
    void setParameterValue (int index, float value) noexcept;

private:
    void filterEvent (const juce::uint8* data, int size, int samplePosition);
    void addOnChannel (const juce::uint8* data, int size, int channel, int samplePosition);
    void addNoteOff (int channel, int noteNumber, int samplePosition);
    bool inRange (int channel) const noexcept;

    std::atomic<int> firstChannel { 1 }, lastChannel { 6 }, dropSystem { 0 };
    std::atomic<bool> passProgram { false }, passVolume { false };

    // The parameters as the audio thread read them at the start of the block.
    struct Settings
    {
        int first = 1, last = 6;
        bool dropSystem = false, passProgram = false, passVolume = false;
    };

    Settings settings;

    // Indexed by input channel - 1 and note number: the output channel (1-16)
    // that note's note-on went out on, 0 when the note is not held.
    int heldNotes[16][128];

    // Indexed by input channel - 1: the output channel of that channel's last
    // passed note-on, 0 when none.
    int channelMap[16];

    // The block's new event list, reserved up front and copied into the
    // block's buffer, so that rendering allocates nothing.
    juce::MidiBuffer filtered;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViMidiProcessor)
};
