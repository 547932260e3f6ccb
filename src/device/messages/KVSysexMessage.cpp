/*
 * Builds system-exclusive messages, sends them and judges whether an incoming message answers
 * them. A raw block passes through frameBlock into the wrapping constructor, so either way the
 * object holds one framed message that sending, printing and patch matching read. Two separate
 * tests serve replies: matchesOwnReplyRule looks for the expected command, and matchesPatchReply
 * turns away patch data for another patch number.
 */
#include "KVSysexMessage.h"
#include "device/midi/MidiDeviceSystem.h"

namespace
{
    juce::MidiMessage frameBlock (const void* block, int blockSize)
    {
        // A negative size counts as zero here and in the sums below, so an empty block still gives
        // the two bytes F0 F7.
        juce::HeapBlock<juce::uint8> bytes ((size_t) juce::jmax (0, blockSize) + 2);
        auto* src = static_cast<const juce::uint8*> (block);

        bytes[0] = 0xf0;

        for (int i = 0; i < blockSize; ++i)
            bytes[i + 1] = (juce::uint8) (src[i] & 0x7f);

        bytes[juce::jmax (0, blockSize) + 1] = 0xf7;
        return juce::MidiMessage (bytes.get(), juce::jmax (0, blockSize) + 2);
    }

    constexpr juce::uint8 manufacturer[] = { 0x00, 0x01, 0x6e };
    constexpr juce::uint8 identityReplyHeader[] = { 0x06, 0x02, 0x00, 0x01, 0x6e, 0x00, 0x01 };

    bool bytesAre (const juce::MidiMessage& m, int start, const juce::uint8* expected, int count)
    {
        for (int i = 0; i < count; ++i)
            if (KVMessage::byteAt (m, start + i) != (int) expected[i])
                return false;

        return true;
    }

    /** The 14-bit patch number of patch data or a patch request; -1 when too short. */
    int patchNumberOf (const juce::MidiMessage& m)
    {
        // The high part comes first: bytes 02 05 give 2 * 128 + 5 = 261. A negative value from
        // byteAt marks a missing byte.
        const auto high = KVMessage::byteAt (m, 6), low = KVMessage::byteAt (m, 7);
        return (high < 0 || low < 0) ? -1 : high * 128 + low;
    }
}

KVSysexMessage::KVSysexMessage (const void* block, int blockSize, IKVAckClient* client, int reply,
                                const juce::String& successName, const juce::String& successArgument,
                                const juce::String& failureName, const juce::String& failureArgument)
    : KVSysexMessage (frameBlock (block, blockSize), client, reply,
                      successName, successArgument, failureName, failureArgument)
{
}

KVSysexMessage::KVSysexMessage (const juce::MidiMessage& sysex, IKVAckClient* client, int reply,
                                const juce::String& successName, const juce::String& successArgument,
                                const juce::String& failureName, const juce::String& failureArgument)
    : message (sysex), replyCommand (reply)
{
    ackClient = client;
    command = KVCommand (successName, successArgument, failureName, failureArgument);
}

int KVSysexMessage::send (MidiOutputDevice* output)
{
    // Counted even when there is no output, so this is the number of attempts, not of deliveries.
    ++sendCount;

    if (output != nullptr)
        output->sendMessageNow (message);

    return 1;
}

juce::String KVSysexMessage::toString() const
{
    juce::String text;

    for (int i = 0; i < message.getRawDataSize(); ++i)
        text << " " << juce::String::toHexString (KVMessage::byteAt (message, i)).paddedLeft ('0', 2);

    return text;
}

bool KVSysexMessage::matchesOwnReplyRule (const juce::MidiMessage& incoming, int) const
{
    if (KVMessage::byteAt (incoming, 0) != 0xf0)
        return false;

    // The payload excludes F0 and F7. Its least length of five covers the manufacturer at indexes
    // 1 to 3, the model at 4 and the command at 5.
    const auto payloadSize = incoming.getRawDataSize() - 2;

    if (payloadSize < 5)
        return false;

    // The two bytes after F0 are left uncompared, so the header is looked for from index 3.
    if (replyCommand == identityReply)
        return payloadSize >= 15 && bytesAre (incoming, 3, identityReplyHeader, 7);

    // The model byte at index 4 is not compared: the right command from another model matches too.
    return bytesAre (incoming, 1, manufacturer, 3) && KVMessage::byteAt (incoming, 5) == replyCommand;
}

bool KVSysexMessage::matchesPatchReply (const juce::MidiMessage& incoming) const
{
    if (KVMessage::byteAt (message, 0) != 0xf0 || KVMessage::byteAt (incoming, 0) != 0xf0)
        return false;

    const auto model = KVMessage::byteAt (incoming, 4);
    const bool isPatchData = bytesAre (incoming, 1, manufacturer, 3)
                              && (model == 1 || model == 4)
                              && KVMessage::byteAt (incoming, 5) == 0x21;

    // Other system-exclusive replies have no patch number to compare, so they pass and are left to
    // the reply rule.
    if (! isPatchData)
        return true;

    const auto incomingPatch = patchNumberOf (incoming);
    // Two messages that are too short would both give -1 and look equal, hence the test for a
    // valid number first.
    return incomingPatch >= 0 && incomingPatch == patchNumberOf (message);
}
