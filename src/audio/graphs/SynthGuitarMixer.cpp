/*
 * Mixes a synth half and a guitar half of the input channels down into the first half, in place,
 * with one ramped gain for each. The guitar's mix switch sets the two target gains through
 * atomics, and the next block picks them up, so a change of mode fades instead of jumping. The
 * peak levels are measured on the mixed result.
 */
#include "SynthGuitarMixer.h"

SynthGuitarMixer::SynthGuitarMixer (GuitarStatus* status)
    : guitarStatus (status)
{
    // The status object is used again in the destructor, so it has to outlive this mixer.
    if (guitarStatus != nullptr)
        guitarStatus->addMixSwitchListener (this);

    mixSwitchChanged (0);
}

SynthGuitarMixer::~SynthGuitarMixer()
{
    if (guitarStatus != nullptr)
        guitarStatus->removeMixSwitchListener (this);
}

void SynthGuitarMixer::mixSwitchChanged (int newMode)
{
    mode.store (newMode);

    // Modes 0 and 3 let both through, 1 only the guitar, 2 only the synth. Any other value is
    // stored as the mode but leaves the targets as they were.
    switch (newMode)
    {
        case 0:
        case 3:  synthTarget.store (1.0f); guitarTarget.store (1.0f); break;
        case 1:  synthTarget.store (0.0f); guitarTarget.store (1.0f); break;
        case 2:  synthTarget.store (1.0f); guitarTarget.store (0.0f); break;
        default: break;
    }
}

float SynthGuitarMixer::getLevel (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, 2) ? levels[channel].getLevel() : 0.0f;
}

void SynthGuitarMixer::prepareToPlay (double sampleRate, int)
{
    synthGain.prepare (sampleRate);
    guitarGain.prepare (sampleRate);
    numChannels = getTotalNumInputChannels();

    for (auto& level : levels)
        level.prepare (sampleRate);
}

void SynthGuitarMixer::releaseResources()
{
    // With 0 channels processBlock mixes nothing and leaves the audio as it came.
    numChannels = 0;
}

void SynthGuitarMixer::reset()
{
    // Only the meters are cleared; the gains keep their place in a running ramp.
    for (auto& level : levels)
        level.reset();
}

void SynthGuitarMixer::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int channels = juce::jmin (numChannels, buffer.getNumChannels());
    // Four channels give a half of 2, so 0 and 2 mix into 0, and 1 and 3 into 1. Two channels give
    // 1, so 0 and 1 mix into 0.
    const int half = juce::jmin (channels / 2, 2);
    auto* const* data = buffer.getArrayOfWritePointers();

    synthGain.setTarget (synthTarget.load (std::memory_order_relaxed));
    guitarGain.setTarget (guitarTarget.load (std::memory_order_relaxed));
    synthGain.startBlock();
    guitarGain.startBlock();

    float level[2] = { levels[0].getLevel(), levels[1].getLevel() };

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        for (int o = 0; o < half; ++o)
        {
            const auto mixed = (float) (data[o][i] * synthGain.getCurrent()
                                        + data[half + o][i] * guitarGain.getCurrent());
            // Writing in place is possible because the guitar is read from half + o, which this
            // loop does not overwrite.
            data[o][i] = mixed;
            level[o] = levels[o].next (level[o], std::abs (mixed));
        }

        // The gains move on only after both outputs are done, so left and right share the same
        // gain at each sample.
        synthGain.advance();
        guitarGain.advance();
    }

    levels[0].setLevel (level[0]);
    levels[1].setLevel (level[1]);
}

void SynthGuitarMixer::getStateInformation (juce::MemoryBlock& destination)
{
    writeState (juce::XmlElement ("PATCHSWITCHERSETTINGS"), destination);
}

void SynthGuitarMixer::setStateInformation (const void* data, int sizeInBytes)
{
    readState (data, sizeInBytes, "PATCHSWITCHERSETTINGS");
}
