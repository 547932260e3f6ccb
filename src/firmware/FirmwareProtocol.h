#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The messages that replace a device's firmware, as plain functions.

    Messages the program sends are built as the bytes from the manufacturer
    bytes 00 01 6E to the end of the payload; the channels add F0 and F7.
    Replies are read from a FirmwareReply, a fixed-size copy of a received
    message that can be taken on the audio thread without allocating.
*/
namespace FirmwareProtocol
{
    //==============================================================================
    /** Command bytes. */
    enum Command
    {
        bootloaderEntry = 0x52,    ///< 'R' (sent by the channels' sendModelCommand)
        init            = 0x54,    ///< 'T'
        initAck         = 0x55,    ///< 'U'
        end             = 0x56,    ///< 'V'
        endAck          = 0x57,    ///< 'W'
        dataAckEven     = 0x5a,    ///< 'Z': the device wants an even page next
        dataAckOdd      = 0x5b,    ///< '[': the device wants an odd page next
        dataPageEven    = 0x5c,
        dataPageOdd     = 0x5d,
        announceImage   = 0x50,    ///< 'P'
        wholeImage      = 0x51     ///< 'Q'
    };

    /** The size field of INIT and of the whole image carries 21 bits. */
    constexpr int maxSizeField = (1 << 21) - 1;

    /** The controller's version is asked for through parameter 86 ("VRSNUMH");
        writing 85 to parameter 90 ("TRIGGER_REBOOT") restarts it.
    */
    constexpr int versionParameter = 86, rebootParameter = 90, rebootValue = 85;

    //==============================================================================
    /** CRC-16/CCITT-FALSE: polynomial 0x1021, start 0xFFFF, not reflected, no final XOR. */
    juce::uint16 crc16 (const juce::uint8* data, int size) noexcept;

    /** How many bytes n raw bytes take in seven-bit groups: (8n + 6) / 7. */
    int encodedSize (int rawSize) noexcept;

    /** Appends the raw bytes as seven-bit groups: per group of up to seven
        bytes, one flag byte with the top bit of the first byte in bit 6, of
        the second in bit 5 and so on, then the bytes with their top bit cleared.
    */
    void appendSevenBitGroups (const juce::uint8* data, int size, juce::MemoryBlock& destination);

    /** The page size that an INIT acknowledgement's code k announces
        (16 << k for k = 0..8), or -1 for any other code.
    */
    int pageSizeForCode (int code) noexcept;

    /** ceil (imageSize / pageSize); 0 when the page size is not positive. */
    int pageCount (int imageSize, int pageSize) noexcept;

    /** Whether an image of this many bytes can be announced in INIT. */
    bool fitsPagedTransfer (int imageSize) noexcept;

    /** Whether an image of this many bytes, packed, fits the whole-image message's length field. */
    bool fitsWholeImage (int imageSize) noexcept;

    //==============================================================================
    /** 'T': announces the image size. */
    juce::MemoryBlock makeInit (int model, int imageSize);

    /** Page p of the image: its parity in the command byte, the CRC of its raw
        bytes in three bytes, then its bytes in seven-bit groups. Empty when the
        page lies outside the image.
    */
    juce::MemoryBlock makeDataPage (int model, const juce::MemoryBlock& image, int pageSize, int page);

    /** 'V': all pages sent. */
    juce::MemoryBlock makeEnd (int model);

    /** 'P': announces the whole image to the controller behind the standard receiver. */
    juce::MemoryBlock makeImageAnnouncement();

    /** 'Q': the whole image packed as one bit stream, its packed length and the
        sum of the packed bytes.
    */
    juce::MemoryBlock makeWholeImage (const juce::MemoryBlock& image);

    //==============================================================================
    /** A received message as the transfer reads it: its full length and a copy
        of its first bytes. Copying one allocates nothing, so the thread that
        matches replies can hand it over as it is.
    */
    struct Reply
    {
        static constexpr int capacity = 32;

        Reply() = default;
        explicit Reply (const juce::MidiMessage& message) noexcept;
        Reply (const juce::uint8* data, int size) noexcept;

        /** The byte at index, or -1 past the message's end or past the copied bytes. */
        int byteAt (int index) const noexcept;

        bool isSysEx() const noexcept      { return size > 0 && bytes[0] == 0xf0; }

        /** A controller message on MIDI channel 8 (B7 c v). */
        bool isChannel8Controller() const noexcept   { return size >= 3 && bytes[0] == 0xb7; }

        int size = 0;
        juce::uint8 bytes[capacity] = {};
    };

    /** The fields of a universal identity reply. */
    struct Identity
    {
        int deviceByte = -1, modelId = -1;
        int softwareMajor = -1, softwareMinor = -1;
        int hardwareMajor = -1, hardwareMinor = -1;
    };

    /** At least 17 bytes with 06 02 00 01 6E 00 01 at bytes 3 to 9. */
    bool isIdentityReply (const Reply& reply) noexcept;

    /** Reads an identity reply; false, and nothing written, for anything else. */
    bool parseIdentity (const Reply& reply, Identity& identity) noexcept;

    /** An 8-byte 'U' with that model byte. */
    bool isInitAck (const Reply& reply, int model) noexcept;

    /** A 7-byte 'Z' or '[' with that model byte. */
    bool isDataAck (const Reply& reply, int model) noexcept;

    /** Whether a data acknowledgement with that command accepts page p: it asks
        for the page of the other parity next. The same parity refuses the page.
    */
    bool dataAckAccepts (int command, int page) noexcept;

    /** A 7- or 8-byte 'W' with that model byte. */
    bool isEndAck (const Reply& reply, int model) noexcept;
}
