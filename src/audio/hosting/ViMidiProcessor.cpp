/*
 * Passes on a block's MIDI for one range of channels, renumbered so that the first channel of the
 * range comes out as channel 1. Each block takes one copy of the parameters into settings, sends
 * every event through filterEvent, which appends what may pass to filtered, and then replaces the
 * block's events with that result. Two tables outlive the block: heldNotes keeps the output
 * channel of each sounding note, and channelMap the output channel of each input channel's latest
 * note-on. They keep note-offs and controllers with their notes when the range changes.
 */
#include "ViMidiProcessor.h"

#include "IndexedParameter.h"

#include <algorithm>

namespace
{
    // Reserved up front so that a block whose events fit in this many bytes needs no allocation
    // while rendering.
    constexpr int filteredMidiReserveBytes = 4096;

    bool isNoteOffStatus (int type, int velocity) noexcept
    {
        // A note-on with velocity 0 counts as a note-off: 0x90 60 0 ends note 60 on channel 1.
        return type == 0x80 || (type == 0x90 && velocity == 0);
    }
}

ViMidiProcessor::ViMidiProcessor()
{
    for (int i = 0; i < numParameters; ++i)
        addHostedParameter (std::make_unique<IndexedParameter<ViMidiProcessor>> (*this, i));

    filtered.ensureSize (filteredMidiReserveBytes);
    reset();
}

ViMidiProcessor::~ViMidiProcessor() = default;

void ViMidiProcessor::reset()
{
    // Output channels count from 1, so 0 means no held note here and no mapping below. No
    // note-offs are sent for what is forgotten.
    std::fill (&heldNotes[0][0], &heldNotes[0][0] + 16 * 128, 0);
    std::fill (channelMap, channelMap + 16, 0);
}

float ViMidiProcessor::getParameterValue (int index) const noexcept
{
    switch (index)
    {
        case firstChannelParameter:  return (float) firstChannel.load();
        case lastChannelParameter:   return (float) lastChannel.load();
        case dropSystemParameter:    return (float) dropSystem.load();
        case passProgramParameter:   return passProgram.load() ? 1.0f : 0.0f;
        case passVolumeParameter:    return passVolume.load() ? 1.0f : 0.0f;
        default:                     return 0.0f;
    }
}

void ViMidiProcessor::setParameterValue (int index, float value) noexcept
{
    switch (index)
    {
        case firstChannelParameter:  firstChannel.store ((int) value); break;
        case lastChannelParameter:   lastChannel.store ((int) value); break;
        case dropSystemParameter:    dropSystem.store ((int) value); break;
        case passProgramParameter:   passProgram.store (value > 0.5f); break;
        case passVolumeParameter:    passVolume.store (value > 0.5f); break;
        default:                     break;
    }
}

//==============================================================================
void ViMidiProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi)
{
    filtered.clear();

    // The parameters may change between blocks, never within one.
    settings = { firstChannel.load(), lastChannel.load(), dropSystem.load() != 0,
                 passProgram.load(), passVolume.load() };

    for (const auto event : midi)
        filterEvent (event.data, event.numBytes, event.samplePosition);

    // Copied, not swapped: swapping would hand the block's storage to the
    // filter and this storage to the graph, so each would meet the next dense
    // block with room that was never reserved.
    midi.data.clearQuick();
    midi.data.addArray (filtered.data);
}

bool ViMidiProcessor::inRange (int channel) const noexcept
{
    // With range 3 to 5, channels 3, 4 and 5 pass and come out as 1, 2 and 3. A first channel of 0
    // matches nothing.
    return settings.first >= 1 && channel >= settings.first && channel <= settings.last;
}

void ViMidiProcessor::addOnChannel (const juce::uint8* data, int size, int channel, int samplePosition)
{
    // Channel messages are at most three bytes long.
    juce::uint8 bytes[3];
    const auto length = std::min (size, 3);
    std::copy (data, data + length, bytes);
    // Keeps the message type in the high four bits and replaces the channel: 0x94 sent to channel
    // 2 becomes 0x91.
    bytes[0] = (juce::uint8) ((bytes[0] & 0xf0) | ((channel - 1) & 0x0f));
    filtered.addEvent (bytes, length, samplePosition);
}

void ViMidiProcessor::addNoteOff (int channel, int noteNumber, int samplePosition)
{
    const juce::uint8 bytes[] = { (juce::uint8) (0x80 | ((channel - 1) & 0x0f)), (juce::uint8) noteNumber, 0 };
    filtered.addEvent (bytes, 3, samplePosition);
}

void ViMidiProcessor::filterEvent (const juce::uint8* data, int size, int samplePosition)
{
    if (size <= 0 || data[0] < 0x80)
        return;

    const int status = data[0];
    // A first channel of 0 blocks everything except the note-offs of notes already passed on.
    const bool filterOn = settings.first != 0;

    if (status >= 0xf0)
    {
        // Only these two status bytes are dropped; others, such as clock (0xf8), still pass.
        const bool isDropped = settings.dropSystem && (status == 0xf0 || status == 0xff);

        if (filterOn && ! isDropped)
            filtered.addEvent (data, size, samplePosition);

        return;
    }

    // A channel message shorter than its status says is not read.
    if (size < juce::MidiMessage::getMessageLengthFromFirstByte (data[0]))
        return;

    const int type = status & 0xf0;
    const int channel = (status & 0x0f) + 1;

    if (type == 0x80 || type == 0x90)
    {
        const int note = data[1] & 0x7f;
        int& held = heldNotes[channel - 1][note];

        if (isNoteOffStatus (type, data[2]))
        {
            // Goes wherever its note-on went, whatever the range is now.
            if (held != 0)
                addOnChannel (data, size, held, samplePosition);

            // A note-off without a held note is swallowed, so repeated ones go no further.
            held = 0;
            return;
        }

        if (! filterOn)
            return;

        // A repeated note-on first ends the note that still sounds.
        if (held != 0)
            addNoteOff (held, note, samplePosition);

        if (inRange (channel))
        {
            const int out = channel - settings.first + 1;
            held = out;
            channelMap[channel - 1] = out;
            addOnChannel (data, size, out, samplePosition);
        }
        else
        {
            held = 0;
            // Later controllers on this channel are then judged by the current range, no longer by
            // an earlier note's channel.
            channelMap[channel - 1] = 0;
        }

        return;
    }

    if (! filterOn)
        return;

    if (type == 0xb0)
    {
        const int controller = data[1];

        if ((controller == 7 || controller == 11) && ! settings.passVolume)
            return;

        if ((controller == 0 || controller == 32) && ! settings.passProgram)
            return;
    }
    else if (type == 0xc0 && ! settings.passProgram)
    {
        return;
    }

    // Controllers, pitch bend and the like follow the latest note-on. If channel 4 played under
    // range 3 to 5, its bends keep going to channel 2 after the range moves, until its next
    // note-on.
    if (const int mapped = channelMap[channel - 1])
    {
        if (type == 0xb0 && data[1] == 123)
        {
            // Each held note is ended on the channel it was sent to, which can differ from the
            // mapped one after a range change. The controller itself follows.
            for (int note = 0; note < 128; ++note)
            {
                if (auto& held = heldNotes[channel - 1][note]; held != 0)
                {
                    addNoteOff (held, note, samplePosition);
                    held = 0;
                }
            }
        }

        addOnChannel (data, size, mapped, samplePosition);
    }
    else if (inRange (channel))
    {
        // No mapping yet, as with a controller sent before the first note, so the current range
        // decides.
        addOnChannel (data, size, channel - settings.first + 1, samplePosition);
    }
}
