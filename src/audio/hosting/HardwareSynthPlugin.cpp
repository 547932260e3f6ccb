/*
 * Forwards a slot's MIDI to an outboard synthesizer and sends it a sound's setup on request.
 * processBlock filters each block, shifts its channel messages by the first-channel parameter and
 * hands the result to the hardware channel given at construction; sendSoundSetup builds its own
 * buffer and uses the same channel. The parameters and the sample rate are atomics, so they can be
 * set while a block is being processed. Without a channel nothing is sent.
 */
#include "HardwareSynthPlugin.h"

#include "HardwareSynthPluginEditor.h"
#include "IndexedParameter.h"
#include "base/KVClock.h"
#include "device/channels/HardwareSynthChannel.h"
#include "patches/record/Sound.h"

namespace
{
    std::atomic<HardwareSynthChannel*> processWideChannel { nullptr };

    constexpr int midiReserveBytes = 4096;

    // The hardware's own parameter-report controllers never reach the synthesizer.
    bool isWithheldController (int controller) noexcept
    {
        switch (controller)
        {
            case 31: case 45: case 46: case 49: case 50: case 63:  return true;
            default:                                               return false;
        }
    }
}

HardwareSynthPlugin::HardwareSynthPlugin (HardwareSynthChannel* synthChannel)
    : InternalProcessor ("Quillon", BusesProperties()),   // no audio channels
      channel (synthChannel)
{
    // The position in this loop is the index that getParameterValue and setParameterValue switch
    // on, so the order must follow ParameterIndex.
    for (int i = 0; i < numParameters; ++i)
        addHostedParameter (std::make_unique<IndexedParameter<HardwareSynthPlugin>> (*this, i));

    outgoing.ensureSize (midiReserveBytes);
}

HardwareSynthPlugin::~HardwareSynthPlugin() = default;

void HardwareSynthPlugin::setProcessWideChannel (HardwareSynthChannel* newChannel) noexcept
{
    processWideChannel.store (newChannel);
}

HardwareSynthChannel* HardwareSynthPlugin::getProcessWideChannel() noexcept
{
    return processWideChannel.load();
}

void HardwareSynthPlugin::prepareToPlay (double newSampleRate, int)
{
    sampleRate.store (newSampleRate);
}

juce::AudioProcessorEditor* HardwareSynthPlugin::createEditor()
{
    return new HardwareSynthPluginEditor (*this);
}

const juce::String HardwareSynthPlugin::getProgramName (int)
{
    return channel != nullptr ? channel->getOutputName() : juce::String();
}

float HardwareSynthPlugin::getParameterValue (int index) const noexcept
{
    switch (index)
    {
        case firstChannelParameter:  return (float) firstChannel.load();
        case lastChannelParameter:   return (float) lastChannel.load();
        default:                     return 0.0f;
    }
}

void HardwareSynthPlugin::setParameterValue (int index, float value) noexcept
{
    switch (index)
    {
        case firstChannelParameter:  firstChannel.store ((int) value); break;
        case lastChannelParameter:   lastChannel.store ((int) value); break;
        default:                     break;
    }
}

//==============================================================================
void HardwareSynthPlugin::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi)
{
    if (channel == nullptr)
        return;

    outgoing.clear();
    const int offset = firstChannel.load();

    for (const auto event : midi)
    {
        const auto* data = event.data;
        const int size = event.numBytes;

        // Only messages that begin with a status byte can be sorted by type; anything starting
        // with a data byte is skipped.
        if (size <= 0 || data[0] < 0x80)
            continue;

        // System messages, such as system exclusive, carry no channel and pass unchanged at their
        // full length.
        if (data[0] >= 0xf0)
        {
            outgoing.addEvent (data, size, event.samplePosition);
            continue;
        }

        // Incomplete messages are dropped here, which also guarantees that data[1] exists for the
        // controller test below.
        if (size < juce::MidiMessage::getMessageLengthFromFirstByte (data[0]))
            continue;

        if ((data[0] & 0xf0) == 0xb0 && isWithheldController (data[1]))
            continue;

        // A channel moved past 16 (or below 1) has no synthesizer channel to go to.
        const int target = (data[0] & 0x0f) + offset;

        // With an offset of 4, the slot's channel 12 (nibble 11) goes to 15 and passes, while
        // channel 13 would give 16 and is dropped rather than wrapped round to another part.
        if (! juce::isPositiveAndBelow (target, 16))
            continue;

        // Channel messages are at most three bytes long. The copy leaves the incoming buffer
        // untouched while the channel nibble is replaced: 0x93 with an offset of 4 becomes 0x97.
        juce::uint8 bytes[3] = {};
        std::copy (data, data + juce::jmin (size, 3), bytes);
        bytes[0] = (juce::uint8) ((data[0] & 0xf0) | target);
        outgoing.addEvent (bytes, juce::jmin (size, 3), event.samplePosition);
    }

    if (! outgoing.isEmpty())
        channel->sendBlockOfMessages (outgoing, KVClock::counter() + 1.0, sampleRate.load());
}

void HardwareSynthPlugin::sendSoundSetup (Sound& sound)
{
    const int first = firstChannel.load();

    if (first < 0 || channel == nullptr)
        return;

    // MIDI data bytes have seven bits, so larger values are cut down: 200 becomes 72.
    const auto msb = sound.getMidiMSB() & 0x7f;
    const auto lsb = sound.getMidiLSB() & 0x7f;
    const auto program = sound.getProgramNumber() & 0x7f;
    const auto volume = sound.getVolume() & 0x7f;
    const auto reverb = sound.getReverb() & 0x7f;

    juce::MidiBuffer setup;
    const int last = lastChannel.load();

    // If the last channel is below the first, the loop doesn't run, the buffer stays empty and
    // nothing is sent. Channel numbers above 15 are clamped to 15.
    for (int c = first, k = 0; c <= last; ++c, ++k)
    {
        const int midiChannel = juce::jlimit (0, 15, c) + 1;
        // Each channel gets six consecutive positions, so the third one (k = 2) uses 12 to 17 and
        // the messages keep their order.
        const int position = 6 * k;

        // Both bank-select controllers must precede the program change, since a synthesizer
        // applies the bank only when the program arrives.
        setup.addEvent (juce::MidiMessage::controllerEvent (midiChannel, 0, msb), position);
        setup.addEvent (juce::MidiMessage::controllerEvent (midiChannel, 32, lsb), position + 1);
        setup.addEvent (juce::MidiMessage::programChange (midiChannel, program), position + 2);
        setup.addEvent (juce::MidiMessage::controllerEvent (midiChannel, 11, 0), position + 3);
        setup.addEvent (juce::MidiMessage::controllerEvent (midiChannel, 43, volume), position + 4);
        setup.addEvent (juce::MidiMessage::controllerEvent (midiChannel, 91, reverb), position + 5);
    }

    // Before the plug-in is first prepared there is no rate to time the
    // messages by; the usual one keeps them in order and a few ms apart.
    const auto rate = sampleRate.load() > 0.0 ? sampleRate.load() : 44100.0;

    if (! setup.isEmpty())
        channel->sendBlockOfMessages (setup, KVClock::counter() + 50.0, rate);
}
