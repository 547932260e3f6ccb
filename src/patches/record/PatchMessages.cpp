/*
 * Encodes the requests and uploads sent to the hardware and decodes what comes back. Outgoing
 * messages are built without F0 and F7, and the patch and name queue helpers pick the model byte
 * from the channel's route and name the reply command that will answer. Incoming messages are
 * examined by offsets counted from the byte after F0. judgeReply accepts a patch reply only after
 * its frame, length, command, model and checksum hold, and answersRequest then compares the
 * number.
 */
#include "PatchMessages.h"

#include "device/channels/CommandChannel.h"
#include "device/messages/KVMessage.h"
#include "Patch.h"

namespace PatchMessages
{
namespace
{
    constexpr juce::uint8 manufacturer[] = { 0x00, 0x01, 0x6e };

    // Offset 0 is the first byte after F0, so in the maker's messages the identifier is at 0 to 2,
    // the model at 3, the command at 4 and a patch number, where there is one, at 5 and 6.
    int byteAfterF0 (const juce::MidiMessage& message, int offset) noexcept
    {
        return KVMessage::byteAt (message, offset + 1);
    }

    bool isSystemExclusive (const juce::MidiMessage& message) noexcept
    {
        return KVMessage::byteAt (message, 0) == 0xf0;
    }

    bool bytesAfterF0Are (const juce::MidiMessage& message, int offset, const juce::uint8* expected, int count)
    {
        for (int i = 0; i < count; ++i)
            if (byteAfterF0 (message, offset + i) != (int) expected[i])
                return false;

        return true;
    }

    /** F0 00 01 6E <model> <command> ...: the maker's own message; the command byte, or -1. */
    int makerCommand (const juce::MidiMessage& message)
    {
        // -1 matches no command byte, so callers can compare the result directly without a
        // separate check for failure.
        if (! isSystemExclusive (message) || ! bytesAfterF0Are (message, 0, manufacturer, 3))
            return -1;

        return byteAfterF0 (message, 4);
    }

    juce::uint8 sevenBits (int n) noexcept   { return (juce::uint8) (n & 0x7f); }
}

//==============================================================================
Route routeOf (const CommandChannel& channel)
{
    if (channel.isHalcyonReceiver())
        return Route::halcyonReceiver;

    if (channel.isBrambleOrSparrowReceiver())
        return Route::brambleOrSparrowReceiver;

    return Route::standardReceiver;
}

int modelByte (Route route) noexcept
{
    return route == Route::standardReceiver ? 1 : 4;
}

juce::uint8 numberHighByte (int number) noexcept   { return sevenBits (number >> 7); }
juce::uint8 numberLowByte (int number) noexcept    { return sevenBits (number); }
// Reverses the two functions above: 511 is split into 3 and 127, and 3 * 128 + 127 = 511.
int numberFromBytes (int high, int low) noexcept   { return high * 128 + low; }

//==============================================================================
juce::MemoryBlock makePatchRequest (int model, int number)
{
    const juce::uint8 bytes[requestSize] { manufacturer[0], manufacturer[1], manufacturer[2],
                                           sevenBits (model), patchRequest,
                                           numberHighByte (number), numberLowByte (number) };
    return { bytes, sizeof (bytes) };
}

juce::MemoryBlock makePatchUpload (int model, int slot, const juce::MemoryBlock& body)
{
    return Patch::makeHardwarePatchRecord (model, patchUpload, slot, body);
}

juce::MemoryBlock makePatchUpload (int model, int slot, Patch& patch)
{
    juce::MemoryBlock body;
    patch.writeHardwareBody (body);
    return makePatchUpload (model, slot, body);
}

juce::MemoryBlock makeNameBody (const juce::String& name, int bendRange)
{
    juce::uint8 body[Patch::hardwareBodySize] {};

    // A full 32-character name goes whole; a longer one is cut to 31 so the
    // device still sees where it ends.
    const int length = name.length() > nameLengthLimit ? nameLengthLimit - 1 : name.length();

    // This is the length after cutting: a 40-character name is stored with length 31, a
    // 32-character one with 32.
    body[0] = (juce::uint8) length;

    for (int i = 0; i < length; ++i)
        body[1 + i] = Patch::deviceTextByte (name[i]);

    // Index 33, directly after the last character position; collectDeviceChanges reads the bend
    // range from the same place.
    body[1 + nameLengthLimit] = sevenBits (bendRange == 0 ? 12 : bendRange);

    return { body, sizeof (body) };
}

juce::MemoryBlock makeNameUpload (int model, int slot, const juce::String& name, int bendRange)
{
    // Names share the upload command with patches and are told apart by the number: slot 5 becomes
    // 261, sent as 2 and 5.
    return Patch::makeHardwarePatchRecord (model, patchUpload, slot + nameRecordOffset,
                                           makeNameBody (name, bendRange));
}

juce::MemoryBlock makeNameUpload (int model, int slot, Patch& patch)
{
    return makeNameUpload (model, slot, patch.getDisplayedName(), patch.getBendRange());
}

//==============================================================================
Incoming classify (const juce::MidiMessage& message)
{
    if (! isSystemExclusive (message))
        return Incoming::other;

    // Has to be tested before the switch: such a message lacks the maker's identifier, so
    // makerCommand would give -1 and it would end as other.
    if (byteAfterF0 (message, 0) == 0x7e)
        return Incoming::universal;

    switch (makerCommand (message))
    {
        case patchData:       return Incoming::patchData;
        case checksumOk:      return Incoming::checksumOk;
        case checksumFailed:  return Incoming::checksumFailed;
        case nameSendFlow:    return Incoming::nameSendFlow;
        default:              return Incoming::other;
    }
}

const juce::uint8* patchDataRecord (const juce::MidiMessage& message)
{
    // The size comes first, so the last byte is looked at only in a message of exactly replySize
    // bytes.
    if (message.getRawDataSize() != replySize
         || KVMessage::byteAt (message, replySize - 1) != 0xf7
         || makerCommand (message) != patchData)
        return nullptr;

    // Points into the message's own data, so it is valid only while the message lives and is
    // unchanged.
    return message.getRawData() + 1;
}

int patchDataNumber (const juce::MidiMessage& message)
{
    if (auto* record = patchDataRecord (message))
        return Patch::recordPatchNumber (record);

    return -1;
}

bool isPatchRequest (const juce::MidiMessage& message)
{
    return message.getRawDataSize() == requestSize + 2
        && makerCommand (message) == patchRequest
        && isDeviceModelByte (byteAfterF0 (message, 3));
}

bool isDeviceModelByte (int model) noexcept
{
    return model == 1 || model == 4;
}

ReplyVerdict judgeReply (const juce::MidiMessage& message)
{
    if (! isSystemExclusive (message))
        return ReplyVerdict::notAnAnswer;

    const bool claimsPatchData = makerCommand (message) == patchData
                                  && isDeviceModelByte (byteAfterF0 (message, 3));

    // checksumFailed also ends as notAnAnswer here, so a damaged upload is not mistaken for an
    // accepted one.
    if (! claimsPatchData)
        return makerCommand (message) == checksumOk ? ReplyVerdict::checksumOk : ReplyVerdict::notAnAnswer;

    // A damaged or cut-off reply is not taken; the channel asks again.
    auto* record = patchDataRecord (message);

    // A wrong length or closing byte gives null and is caught before the checksum is computed,
    // which needs a whole record.
    if (record == nullptr || ! Patch::hasValidChecksum (record))
        return ReplyVerdict::notAnAnswer;

    return ReplyVerdict::patchReply;
}

bool answersRequest (const juce::MidiMessage& message, int requestedNumber)
{
    switch (judgeReply (message))
    {
        // This answer is taken whatever number was requested, as only a patch reply has its number
        // compared.
        case ReplyVerdict::checksumOk:   return true;
        case ReplyVerdict::patchReply:   return patchDataNumber (message) == requestedNumber;
        case ReplyVerdict::notAnAnswer:  break;
    }

    return false;
}

//==============================================================================
bool readIdentityReply (const juce::MidiMessage& message, IdentityReply& out)
{
    static constexpr juce::uint8 identityReply[] = { 0x06, 0x02 };
    static constexpr juce::uint8 family[] = { 0x00, 0x01 };

    // All checks come before the first write to out, which is what leaves it untouched on failure.
    // Offset 1, the device number, may hold any value and is simply handed on.
    if (! isSystemExclusive (message) || message.getRawDataSize() <= 16
         || byteAfterF0 (message, 0) != 0x7e
         || ! bytesAfterF0Are (message, 2, identityReply, 2)
         || ! bytesAfterF0Are (message, 4, manufacturer, 3)
         || ! bytesAfterF0Are (message, 7, family, 2))
        return false;

    out.deviceNumber = byteAfterF0 (message, 1);
    // Offset 9 is passed over: the family takes 7 and 8, and the code is read from 10. Major 1
    // with minor 23 later makes version 123.
    out.code = byteAfterF0 (message, 10);
    out.major = byteAfterF0 (message, 11);
    out.minor = byteAfterF0 (message, 12);
    return true;
}

//==============================================================================
bool queuePatchRequest (CommandChannel& channel, IKVAckClient* ackClient, int number,
                        const juce::String& successName, const juce::String& successArgument,
                        const juce::String& failureName, const juce::String& failureArgument)
{
    // The route is read when the message is built, so a later change of output does not alter its
    // model byte.
    return channel.sendBlockMessage (makePatchRequest (modelByte (routeOf (channel)), number),
                                     ackClient, patchData,
                                     successName, successArgument, failureName, failureArgument);
}

bool queuePatchUpload (CommandChannel& channel, IKVAckClient* ackClient, int slot, Patch& patch,
                       const juce::String& successName, const juce::String& successArgument,
                       const juce::String& failureName, const juce::String& failureArgument,
                       int postDelayMs)
{
    return channel.sendBlockMessage (makePatchUpload (modelByte (routeOf (channel)), slot, patch),
                                     ackClient, checksumOk,
                                     successName, successArgument, failureName, failureArgument,
                                     postDelayMs);
}

bool queueNameUpload (CommandChannel& channel, int slot, Patch& patch, int postDelayMs)
{
    // The slot text goes with both names, so whoever handles either one can tell which upload it
    // concerns.
    const juce::String slotText (slot);

    return channel.sendBlockMessage (makeNameUpload (modelByte (routeOf (channel)), slot, patch),
                                     nullptr, checksumOk,
                                     "patchNameSent", slotText, "patchNameFailed", slotText,
                                     postDelayMs);
}

bool queuePatchesChecksumRequest (CommandChannel& channel, const juce::String& successName)
{
    // Unlike the block messages above, this goes out as a parameter write, and no reply command is
    // named.
    return channel.sendParameter (patchesChecksumRequest.parameter, patchesChecksumRequest.value,
                                  nullptr, successName);
}
}
