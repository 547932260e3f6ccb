/*
 * Mixes stereo pairs into four outputs: pairs 0 to 4 into a synth pair, pair 5 into a guitar pair.
 * Parameters live in an array of atomics, and changing a pan also refreshes two cached gains. At
 * the start of each block setTargets turns these values into gain targets; processBlock then
 * applies the gains sample by sample, advancing them once per sample, and feeds the level meters.
 */
#include "PatchMixer.h"

#include "audio/hosting/IndexedParameter.h"

#include "patches/record/PatchMixerState.h"

namespace
{
    constexpr double halfPi = 1.5707963267948966;
}

//==============================================================================
PatchMixer::PatchMixer()
{
    for (int i = 0; i < numParameters; ++i)
    {
        values[i].store (getDefaultParameterValue (i));
        addHostedParameter (std::make_unique<IndexedParameter<PatchMixer>> (*this, i, getDefaultParameterValue (i)));
    }

    // The gains are derived from the stored pans, so this has to follow the loop above.
    for (int c = 0; c < numMixerChannels; ++c)
        updatePanGains (c);
}

PatchMixer::~PatchMixer() = default;

float PatchMixer::getDefaultParameterValue (int index) noexcept
{
    // Below masterVolumeIndex the parameters come in groups of four, one group per mixer channel,
    // so index % 4 gives the kind: volume starts at 1, pan at the centre, mute and solo at 0.
    if (index >= 0 && index < masterVolumeIndex)
    {
        switch (index % 4)
        {
            case volumeOffset:  return 1.0f;
            case panOffset:     return 0.5f;
            default:            return 0.0f;
        }
    }

    switch (index)
    {
        case masterVolumeIndex:
        case masterScaleIndex:
        case masterScaleOnIndex:
        case finalVolumeIndex:   return 1.0f;
        default:                 return 0.0f;
    }
}

float PatchMixer::getParameterValue (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) numParameters) ? values[index].load() : 0.0f;
}

void PatchMixer::setParameterValue (int index, float value) noexcept
{
    if (! juce::isPositiveAndBelow (index, (int) numParameters))
        return;

    // Stored before the pan update, which reads the value back from the array.
    values[index].store (value);

    if (index < masterVolumeIndex && index % 4 == panOffset)
        updatePanGains (index / 4);
}

void PatchMixer::updatePanGains (int channel) noexcept
{
    // Sine law with constant power: pan 0 gives left 1 and right 0, pan 0.5 gives about 0.707 on
    // both sides, whose squares add up to 1.
    const double pan = values[4 * channel + panOffset].load();
    panLeftGain[channel].store ((float) std::sin ((1.0 - pan) * halfPi));
    panRightGain[channel].store ((float) std::sin (pan * halfPi));
}

float PatchMixer::getPanLeftGain (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, (int) numMixerChannels) ? panLeftGain[channel].load() : 0.0f;
}

float PatchMixer::getPanRightGain (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, (int) numMixerChannels) ? panRightGain[channel].load() : 0.0f;
}

int PatchMixer::parameterIndexFor (int mixerChannel, int kind, bool allowMasterScale) noexcept
{
    // The callers' numbering differs from the internal one: 5 is the master and 6 the guitar,
    // which is mixer channel 5 inside. The master has only kinds 0, 2 and, where allowed, 4.
    if (mixerChannel == 5)
    {
        if (kind == 0)                       return masterVolumeIndex;
        if (kind == 2)                       return masterMuteIndex;
        if (kind == 4 && allowMasterScale)   return masterScaleIndex;
        return -1;
    }

    if (! juce::isPositiveAndBelow (kind, 4))
        return -1;

    if (juce::isPositiveAndBelow (mixerChannel, 5))
        return 4 * mixerChannel + kind;

    // Channel 6, kind 1 gives 21, which setParameterValue splits back into channel 21 / 4 = 5 and
    // offset 1.
    if (mixerChannel == 6)
        return 20 + kind;

    return -1;
}

float PatchMixer::getLevel (int mixerChannel, int side) const noexcept
{
    // Takes the same numbering as parameterIndexFor: channel 6 reads meters 10 and 11, while the
    // master, 5, has no meter and gives 0.
    int pair = -1;

    if (juce::isPositiveAndBelow (mixerChannel, 5))
        pair = mixerChannel;
    else if (mixerChannel == 6)
        pair = 5;

    return pair < 0 ? 0.0f : levels[2 * pair + (side == 0 ? 0 : 1)].getLevel();
}

float PatchMixer::getInputLevel (int inputChannel) const noexcept
{
    return juce::isPositiveAndBelow (inputChannel, (int) numInputChannels) ? levels[inputChannel].getLevel() : 0.0f;
}

//==============================================================================
void PatchMixer::prepareToPlay (double sampleRate, int)
{
    for (int c = 0; c < numMixerChannels; ++c)
    {
        leftGain[c].prepare (sampleRate);
        rightGain[c].prepare (sampleRate);
    }

    masterGain.prepare (sampleRate);
    finalGain.prepare (sampleRate);

    for (auto& level : levels)
        level.prepare (sampleRate);
}

void PatchMixer::reset()
{
    // Only the meters are reset; the gains are left as they are.
    for (auto& level : levels)
        level.reset();
}

void PatchMixer::setTargets() noexcept
{
    auto value = [this] (int index) { return values[index].load (std::memory_order_relaxed); };

    finalGain.setTarget (value (finalVolumeIndex));

    bool anySolo = false;

    for (int c = 0; c < numMixerChannels; ++c)
        anySolo = anySolo || value (4 * c + soloOffset) != 0.0f;

    for (int c = 0; c < numMixerChannels; ++c)
    {
        // With any solo on, the soloed channels sound whatever their mutes say.
        const bool sounds = anySolo ? value (4 * c + soloOffset) != 0.0f
                                    : value (4 * c + muteOffset) == 0.0f;
        const float volume = value (4 * c + volumeOffset);

        leftGain[c].setTarget (sounds ? volume * panLeftGain[c].load (std::memory_order_relaxed) : 0.0f);
        rightGain[c].setTarget (sounds ? volume * panRightGain[c].load (std::memory_order_relaxed) : 0.0f);
    }

    float master = 0.0f;

    // The master switches count as on only at exactly 1, whereas a channel's solo or mute counts
    // at any non-zero value. A master volume of 0.8 with the scale on at 0.5 gives 0.4.
    if (value (masterMuteIndex) != 1.0f && value (outputMuteIndex) != 1.0f)
    {
        master = value (masterVolumeIndex);

        if (value (masterScaleOnIndex) == 1.0f)
            master *= value (masterScaleIndex);
    }

    masterGain.setTarget (master);

    for (int c = 0; c < numMixerChannels; ++c)
    {
        leftGain[c].startBlock();
        rightGain[c].startBlock();
    }

    masterGain.startBlock();
    finalGain.startBlock();
}

void PatchMixer::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // A buffer with too few channels is returned as it came, with meters and gains unmoved.
    if (buffer.getNumChannels() < numInputChannels)
        return;

    setTargets();

    const bool guitarBypassesMaster = values[guitarBypassIndex].load (std::memory_order_relaxed) != 0.0f;
    auto* const* ch = buffer.getArrayOfWritePointers();
    const int numSamples = buffer.getNumSamples();

    float level[numInputChannels];

    // The meters run on a local copy that is written back after the loop, so readers see one
    // update per block.
    for (int c = 0; c < numInputChannels; ++c)
        level[c] = levels[c].getLevel();

    auto meter = [this, &level] (int c, float sample) { level[c] = levels[c].next (level[c], std::abs (sample)); };

    for (int i = 0; i < numSamples; ++i)
    {
        // Each product of a sample and a gain is formed in double and rounded to float.
        float left  = (float) (ch[0][i] * leftGain[0].getCurrent());
        float right = (float) (ch[1][i] * rightGain[0].getCurrent());
        meter (0, left);
        meter (1, right);

        for (int c = 1; c < 5; ++c)
        {
            // Metered after the channel's volume, pan, mute and solo, but before the master and
            // final gains.
            const float l = (float) (ch[2 * c][i] * leftGain[c].getCurrent());
            const float r = (float) (ch[2 * c + 1][i] * rightGain[c].getCurrent());
            meter (2 * c, l);
            meter (2 * c + 1, r);
            left += l;
            right += r;
        }

        const double synthGain = masterGain.getCurrent() * finalGain.getCurrent();
        ch[0][i] = (float) (left * synthGain);
        ch[1][i] = (float) (right * synthGain);

        // A bypassing guitar also escapes the master and output mutes, since both act by setting
        // the master gain's target to 0.
        const double guitarGain = guitarBypassesMaster ? finalGain.getCurrent()
                                                       : finalGain.getCurrent() * masterGain.getCurrent();
        const float guitarLeft  = (float) (ch[10][i] * leftGain[5].getCurrent());
        const float guitarRight = (float) (ch[11][i] * rightGain[5].getCurrent());
        meter (10, guitarLeft);
        meter (11, guitarRight);
        // Output overwrites input in place: channels 2 and 3 are also the inputs of pair 1, so the
        // synth loop must have read them before this point. Channels from 4 up keep their input.
        ch[2][i] = (float) (guitarLeft * guitarGain);
        ch[3][i] = (float) (guitarRight * guitarGain);

        // Advanced after the last use, so all products of one sample see the same gains.
        for (int c = 0; c < numMixerChannels; ++c)
        {
            leftGain[c].advance();
            rightGain[c].advance();
        }

        masterGain.advance();
        finalGain.advance();
    }

    for (int c = 0; c < numInputChannels; ++c)
        levels[c].setLevel (level[c]);
}

//==============================================================================
void PatchMixer::getStateInformation (juce::MemoryBlock& destination)
{
    juce::XmlElement xml ("PATCHMIXERSETTINGS");
    const auto& keys = PatchMixerState::getKeys();

    for (int i = 0; i < numStateParameters; ++i)
        xml.setAttribute (keys[i], (double) getParameterValue (i));

    writeState (xml, destination);
}

void PatchMixer::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = readState (data, sizeInBytes, "PATCHMIXERSETTINGS");

    if (xml == nullptr)
        return;

    const auto& keys = PatchMixerState::getKeys();

    // A missing attribute sets the default instead of keeping the current value. Going through
    // setParameterValue keeps the cached pan gains in step.
    for (int i = 0; i < numStateParameters; ++i)
        setParameterValue (i, (float) xml->getDoubleAttribute (keys[i], getDefaultParameterValue (i)));
}
