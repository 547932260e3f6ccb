#pragma once

#include "GainRamp.h"
#include "audio/hosting/InternalProcessor.h"
#include "PeakMeter.h"

#include <atomic>

/** Mixes one patch's slots: input pairs 0/1 sound 1, 2/3 sound 2, 4/5
    sound 3, 6/7 sound 4, 8/9 hold sound, 10/11 guitar effects. Outputs 0/1
    carry the synth sum, 2/3 the guitar channel.

    Every slot has a volume, an equal-power pan, a mute and a solo; a master
    section with its own mute scales the synth sum, a final factor (the
    guitar's volume control) scales everything, and the guitar can bypass the
    master section. Every gain change is ramped and each input channel keeps a
    decaying peak level.

    Parameters hold the mixer's own units, not normalised values: volumes are
    linear gains (the foot switch writes gains above 1), pans run 0 left to
    1 right, mutes, solos and flags are numbers. They are written from the
    message thread and read once at the start of each block.
*/
class PatchMixer : public InternalProcessor
{
public:
    enum
    {
        numMixerChannels     = 6,   ///< sound 1-4, hold, guitar effects
        numInputChannels     = 12,
        numOutputChannels    = 4,
        numStateParameters   = 26,
        numParameters        = 31
    };

    /** Parameter indices: 4c + these for mixer channel c, then the master section. */
    enum ParameterIndex
    {
        volumeOffset         = 0,
        panOffset            = 1,
        muteOffset           = 2,
        soloOffset           = 3,
        masterVolumeIndex    = 24,
        masterMuteIndex      = 25,
        guitarBypassIndex    = 26,
        masterScaleIndex     = 27,
        masterScaleOnIndex   = 28,
        finalVolumeIndex     = 29,
        outputMuteIndex      = 30
    };

    PatchMixer();
    ~PatchMixer() override;

    const juce::String getName() const override  { return "PatchMixer"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override            {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    /** Clears every level. */
    void reset() override;

    /** One "PATCHMIXERSETTINGS" element with the 26 stored parameters. */
    void getStateInformation (juce::MemoryBlock&) override;

    /** Takes the stored parameters from a "PATCHMIXERSETTINGS" element (any
        case), each at its default when missing; other data change nothing.
    */
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    /** A parameter's value; 0 for an index out of range. */
    float getParameterValue (int index) const noexcept;

    /** Sets a parameter; a pan also recomputes that channel's two pan gains.
        Out-of-range indices are ignored.
    */
    void setParameterValue (int index, float value) noexcept;

    static float getDefaultParameterValue (int index) noexcept;

    /** The parameter that a mixer channel and kind name, in the numbering of
        the patch's slot table: channels 0-3 sounds 1-4, 4 hold, 6 guitar
        effects, 5 master (kind 0 volume, 2 mute, and kind 4 the master scale
        when asked for); kinds 0 volume, 1 pan, 2 mute, 3 solo. -1 for any
        other combination.
    */
    static int parameterIndexFor (int mixerChannel, int kind, bool allowMasterScale) noexcept;

    /** The peak level of a mixer channel's input (channels as above, no
        master): side 0 the left, otherwise the right. 0 for other channels.
    */
    float getLevel (int mixerChannel, int side) const noexcept;

    /** The peak level of one of the twelve input channels. */
    float getInputLevel (int inputChannel) const noexcept;

    /** The left and right pan gains of a mixer channel 0-5. */
    float getPanLeftGain (int channel) const noexcept;
    float getPanRightGain (int channel) const noexcept;

private:
    void updatePanGains (int channel) noexcept;
    void setTargets() noexcept;

    GainRamp leftGain[numMixerChannels];
    GainRamp rightGain[numMixerChannels];
    GainRamp masterGain { 0.2 };
    GainRamp finalGain { 0.05 };

    std::atomic<float> values[numParameters];
    std::atomic<float> panLeftGain[numMixerChannels];
    std::atomic<float> panRightGain[numMixerChannels];

    PeakMeter levels[numInputChannels];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchMixer)
};
