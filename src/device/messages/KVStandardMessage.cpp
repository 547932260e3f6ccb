/*
 * Sends one MIDI message and accepts as its answer only an incoming message with exactly the same
 * bytes.
 */
#include "KVStandardMessage.h"
#include "device/midi/MidiDeviceSystem.h"

KVStandardMessage::KVStandardMessage (const juce::MidiMessage& m)
    : message (m)
{
}

int KVStandardMessage::send (MidiOutputDevice* output)
{
    // Counts without an output too, since a message with a count of 0 cannot be answered.
    ++sendCount;

    if (output != nullptr)
        output->sendMessageNow (message);

    return 1;
}

juce::String KVStandardMessage::toString() const
{
    // The first two bytes are each followed by a space, the third is not.
    juce::String text ("MidiMessage ");
    // Longer messages are cut to their first three bytes in the log text.
    const auto numBytes = juce::jmin (3, message.getRawDataSize());

    for (int i = 0; i < numBytes; ++i)
        text << KVMessage::byteAt (message, i) << (i < 2 ? " " : "");

    return text;
}

bool KVStandardMessage::matchesOwnReplyRule (const juce::MidiMessage& incoming, int) const
{
    // Equal sizes are required first, so memcmp cannot read past the end of a shorter incoming
    // message.
    return incoming.getRawDataSize() == message.getRawDataSize()
        && std::memcmp (incoming.getRawData(), message.getRawData(), (size_t) message.getRawDataSize()) == 0;
}
