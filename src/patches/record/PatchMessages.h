#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class CommandChannel;
class IKVAckClient;
class Patch;

/** The system-exclusive messages with which the play model reads and writes
    the hardware's patches, patch names and patches checksum, and the parts of
    the identity reply it interprets.

    Builders return the bytes between F0 and F7 (the command channel adds the
    frame); readers take whole received messages and check their length before
    reading any byte, so a short or malformed message is refused, never read
    past its end. The queue helpers pair each request with the reply command,
    notification names and post-delay it travels with.
*/
namespace PatchMessages
{
    //==============================================================================
    /** Command bytes, the fifth byte after F0. */
    enum Command
    {
        patchRequest   = 0x01,   ///< to the device
        checksumOk     = 0x11,   ///< from the device: an upload was taken
        checksumFailed = 0x12,   ///< from the device: an upload arrived damaged
        patchData      = 0x21,   ///< from the device: a patch or name record
        patchUpload    = 0x41,   ///< to the device: patch and name uploads
        nameSendFlow   = 0x43    ///< from the device: flow notice during name transfers
    };

    /** Patch numbers on the wire: slots 0..239, the selected patch, and the
        name record of slot n as n + nameRecordOffset.
    */
    enum Number
    {
        numSlots          = 240,
        selectedPatch     = 255,
        nameRecordOffset  = 256,
        selectedPatchName = selectedPatch + nameRecordOffset
    };

    constexpr int requestSize = 7;
    constexpr int recordSize = 140;           ///< header, body and checksum: the bytes after F0
    constexpr int replySize = recordSize + 2; ///< with F0 and F7
    constexpr int nameLengthLimit = 32;

    //==============================================================================
    /** Which receiver the command channel's selected output leads to. */
    enum class Route { standardReceiver, halcyonReceiver, brambleOrSparrowReceiver };

    /** The route of the channel's selected output, the foot-controller port
        counting as the receiver kind the foot controller reported behind it.
    */
    Route routeOf (const CommandChannel& channel);

    /** 4 towards a Halcyon, Bramble or Sparrow receiver, 1 on any other route. */
    int modelByte (Route route) noexcept;

    /** A 14-bit number as two 7-bit bytes, high part first. */
    juce::uint8 numberHighByte (int number) noexcept;
    juce::uint8 numberLowByte (int number) noexcept;
    int numberFromBytes (int high, int low) noexcept;

    //==============================================================================
    // Messages to the device.

    /** 00 01 6E, model, 0x01, the number's two bytes. */
    juce::MemoryBlock makePatchRequest (int model, int number);

    /** The 140-byte patch upload of a slot: header with 0x41, the 131-byte
        body, checksum high part then low part.
    */
    juce::MemoryBlock makePatchUpload (int model, int slot, const juce::MemoryBlock& body);
    juce::MemoryBlock makePatchUpload (int model, int slot, Patch& patch);

    /** The 131-byte name body: the length byte, 32 character positions, the
        bend-range byte and zeros. A name of more than 32 characters keeps its
        first 31; characters outside 32..126 are sent as "?". A bend range of
        0 is sent as 12.
    */
    juce::MemoryBlock makeNameBody (const juce::String& name, int bendRange);

    /** The 140-byte name upload of a slot (the number on the wire is slot + 256):
        the patch's displayed name and bend range.
    */
    juce::MemoryBlock makeNameUpload (int model, int slot, const juce::String& name, int bendRange);
    juce::MemoryBlock makeNameUpload (int model, int slot, Patch& patch);

    //==============================================================================
    // Messages from the device.

    /** What a received system-exclusive message is to the play model. Patch
        data, the checksum answers and the flow notice must carry the maker's
        identifier; the model byte is not looked at here.
    */
    enum class Incoming { other, universal, patchData, checksumOk, checksumFailed, nameSendFlow };

    Incoming classify (const juce::MidiMessage& message);

    /** The 140-byte record (the bytes after F0) of a complete patch-data
        message: 142 bytes, F0 ... F7, the maker's identifier and command 0x21.
        Null for anything else. The model byte and the checksum are not checked:
        such a record is still kept, it just acknowledges nothing.
    */
    const juce::uint8* patchDataRecord (const juce::MidiMessage& message);

    /** The number a complete patch-data message carries, -1 when it is not one. */
    int patchDataNumber (const juce::MidiMessage& message);

    /** A patch request as the program sends it (F0 00 01 6E, model 1 or 4,
        0x01, the number, F7): how a refused message is recognised.
    */
    bool isPatchRequest (const juce::MidiMessage& message);

    /** Model byte 1 or 4. */
    bool isDeviceModelByte (int model) noexcept;

    /** How a message that arrives while one of the play model's requests waits
        answers it, before the number is compared with the request.
    */
    enum class ReplyVerdict
    {
        notAnAnswer,   ///< not system-exclusive, another command, or a damaged patch reply
        checksumOk,    ///< the device took an upload
        patchReply     ///< a complete patch reply with a good checksum: it answers the request of the same number
    };

    ReplyVerdict judgeReply (const juce::MidiMessage& message);

    /** judgeReply, followed by the comparison with the requested number. */
    bool answersRequest (const juce::MidiMessage& message, int requestedNumber);

    //==============================================================================
    /** What answered a universal identity request. */
    enum IdentityCode
    {
        guitarController            = 1,
        standardReceiver            = 2,
        pairedGuitarController      = 4,   ///< paired with a Halcyon, Bramble or Sparrow receiver
        halcyonReceiver             = 5,
        brambleOrSparrowReceiver    = 6,
        standardBootloader          = 0x42,
        halcyonBootloader           = 0x45,
        brambleOrSparrowBootloader  = 0x46
    };

    struct IdentityReply
    {
        int deviceNumber = 0;
        int code = 0;
        int major = 0, minor = 0;

        /** The firmware version as the status model keeps it. */
        int version() const noexcept   { return major * 100 + minor; }
    };

    /** Reads an identity reply of the maker's device family: longer than 16
        bytes, 7E <device> 06 02, 00 01 6E, family 00 01. False, with out
        untouched, for anything else.
    */
    bool readIdentityReply (const juce::MidiMessage& message, IdentityReply& out);

    //==============================================================================
    // Parameter writes of the play model (controller 31 then 63 on MIDI channel 8).

    struct ParameterWrite
    {
        int parameter, value;
    };

    /** Asks the device to report its patches checksum (parameter 107). */
    constexpr ParameterWrite patchesChecksumRequest { 107, 106 };

    /** Puts the hardware back into its simple initialisation mode at quit. */
    constexpr ParameterWrite initModeSimple { 4, 0 };

    //==============================================================================
    // Queueing on the command channel. Each returns whether the channel took the message.

    /** A patch request with the acknowledgement client that judges its reply
        (the play model), reply command 0x21 and no post-delay.
    */
    bool queuePatchRequest (CommandChannel& channel, IKVAckClient* ackClient, int number,
                            const juce::String& successName, const juce::String& successArgument,
                            const juce::String& failureName, const juce::String& failureArgument);

    /** A patch upload of the patch into the slot, answered by checksum OK. */
    bool queuePatchUpload (CommandChannel& channel, IKVAckClient* ackClient, int slot, Patch& patch,
                           const juce::String& successName, const juce::String& successArgument,
                           const juce::String& failureName, const juce::String& failureArgument,
                           int postDelayMs);

    /** A name upload for the slot (255: the selected patch), answered by
        checksum OK, without acknowledgement client, raising "patchNameSent"
        or "patchNameFailed" with the slot number.
    */
    bool queueNameUpload (CommandChannel& channel, int slot, Patch& patch, int postDelayMs);

    /** The patches-checksum request, raising successName when reported, no failure name. */
    bool queuePatchesChecksumRequest (CommandChannel& channel, const juce::String& successName);
}
