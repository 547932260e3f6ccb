/*
 * Builds the messages of a firmware transfer and recognises the answers, keeping no state between
 * calls. The builders start from header and append seven-bit bytes, since data inside a SysEx
 * message must have its top bit clear. For a paged transfer, makeInit gives the size, makeDataPage
 * cuts out one page per call and makeEnd closes; makeWholeImage packs everything into a single
 * message instead. On the reading side the checks go through Reply::byteAt, and dataAckAccepts
 * turns an acknowledgement's parity into accepted or refused.
 */
#include "FirmwareProtocol.h"
#include "device/messages/SevenBitPacking.h"

namespace FirmwareProtocol
{
namespace
{
    constexpr juce::uint8 manufacturer[] = { 0x00, 0x01, 0x6e };

    juce::MemoryBlock header (int model, int command)
    {
        const juce::uint8 bytes[] = { manufacturer[0], manufacturer[1], manufacturer[2],
                                      (juce::uint8) (model & 0x7f), (juce::uint8) command };
        return juce::MemoryBlock (bytes, sizeof (bytes));
    }

    void appendByte (juce::MemoryBlock& block, int value)
    {
        // The mask lets callers pass a value shifted but not trimmed: only its low seven bits are
        // sent.
        const auto byte = (juce::uint8) (value & 0x7f);
        block.append (&byte, 1);
    }

    /** A 21-bit size as bits 20-14, 13-7 and 6-0. */
    void appendSize21 (juce::MemoryBlock& block, int size)
    {
        appendByte (block, size >> 14);
        appendByte (block, size >> 7);
        appendByte (block, size);
    }

    bool isShortAck (const Reply& reply, int model, int length) noexcept
    {
        // The length counts F0 and F7; the model is at byte 4, after F0 and the three manufacturer
        // bytes.
        return reply.size == length && reply.isSysEx() && reply.byteAt (4) == model;
    }
}

//==============================================================================
juce::uint16 crc16 (const juce::uint8* data, int size) noexcept
{
    juce::uint16 crc = 0xffff;

    for (int i = 0; i < size; ++i)
    {
        crc = (juce::uint16) (crc ^ (data[i] << 8));

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) != 0 ? (juce::uint16) ((crc << 1) ^ 0x1021) : (juce::uint16) (crc << 1);
    }

    return crc;
}

int encodedSize (int rawSize) noexcept
{
    // Rounds up to count one flag byte per started group: 7 raw bytes take 8, and 8 take 10.
    return (8 * rawSize + 6) / 7;
}

void appendSevenBitGroups (const juce::uint8* data, int size, juce::MemoryBlock& destination)
{
    for (int start = 0; start < size; start += 7)
    {
        const int groupSize = juce::jmin (7, size - start);
        int flags = 0;

        for (int i = 0; i < groupSize; ++i)
            if ((data[start + i] & 0x80) != 0)
                flags |= 0x40 >> i;

        appendByte (destination, flags);

        for (int i = 0; i < groupSize; ++i)
            appendByte (destination, data[start + i]);
    }
}

int pageSizeForCode (int code) noexcept
{
    return juce::isPositiveAndNotGreaterThan (code, 8) ? 16 << code : -1;
}

int pageCount (int imageSize, int pageSize) noexcept
{
    if (pageSize <= 0 || imageSize <= 0)
        return 0;

    // 1000 bytes in pages of 256 give 3 full pages and a rest of 232, so 4.
    return imageSize / pageSize + (imageSize % pageSize != 0 ? 1 : 0);
}

bool fitsPagedTransfer (int imageSize) noexcept
{
    return imageSize > 0 && imageSize <= maxSizeField;
}

bool fitsWholeImage (int imageSize) noexcept
{
    // Computed in 64 bits because 8 * imageSize could overflow an int; the largest size that
    // passes is 1835007.
    return imageSize > 0 && (8 * (juce::int64) imageSize + 6) / 7 <= maxSizeField;
}

//==============================================================================
juce::MemoryBlock makeEnd (int model)               { return header (model, end); }
juce::MemoryBlock makeImageAnnouncement()           { return header (1, announceImage); }

juce::MemoryBlock makeInit (int model, int imageSize)
{
    auto block = header (model, init);
    appendSize21 (block, imageSize);
    return block;
}

juce::MemoryBlock makeDataPage (int model, const juce::MemoryBlock& image, int pageSize, int page)
{
    const int imageSize = (int) image.getSize();

    // pageCount is 0 for an empty image or a page size that is not positive, so those end here
    // too.
    if (page < 0 || page >= pageCount (imageSize, pageSize))
        return {};

    const int start = page * pageSize;
    const int length = juce::jmin (pageSize, imageSize - start);
    const auto* raw = static_cast<const juce::uint8*> (image.getData()) + start;
    // Taken over the raw bytes before packing; a short last page is neither padded nor counted as
    // full.
    const auto crc = crc16 (raw, length);

    auto block = header (model, dataPageEven | (page & 1));
    // Sixteen bits need three bytes, the first holding just the top two: FFFF goes out as 03 7F
    // 7F.
    appendByte (block, crc >> 14);
    appendByte (block, crc >> 7);
    appendByte (block, crc);
    appendSevenBitGroups (raw, length, block);
    return block;
}

juce::MemoryBlock makeWholeImage (const juce::MemoryBlock& image)
{
    juce::Array<juce::uint8> source (static_cast<const juce::uint8*> (image.getData()), (int) image.getSize());
    juce::Array<juce::uint8> packed;
    pack8BitTo7Bit (source, packed);

    int sum = 0;

    for (auto byte : packed)
        sum += byte;

    auto block = header (1, wholeImage);
    appendSize21 (block, packed.size());
    block.append (packed.getRawDataPointer(), (size_t) packed.size());
    // Only the low 14 bits of the sum are sent, high half first.
    appendByte (block, sum >> 7);
    appendByte (block, sum);
    return block;
}

//==============================================================================
Reply::Reply (const juce::MidiMessage& message) noexcept
    : Reply (message.getRawData(), message.getRawDataSize())
{
}

Reply::Reply (const juce::uint8* data, int messageSize) noexcept
    : size (juce::jmax (0, messageSize))
{
    // size keeps the full message length although at most 32 bytes are copied, so length checks
    // still hold for longer messages.
    const int copied = juce::jmin (size, capacity);

    for (int i = 0; i < copied; ++i)
        bytes[i] = data[i];
}

int Reply::byteAt (int index) const noexcept
{
    // No byte equals -1, so comparing a position outside the copy simply fails.
    return juce::isPositiveAndBelow (index, juce::jmin (size, capacity)) ? (int) bytes[index] : -1;
}

bool isIdentityReply (const Reply& reply) noexcept
{
    static constexpr int mark[] = { 0x06, 0x02, 0x00, 0x01, 0x6e, 0x00, 0x01 };

    if (! reply.isSysEx() || reply.size < 17)
        return false;

    for (int i = 0; i < 7; ++i)
        if (reply.byteAt (3 + i) != mark[i])
            return false;

    return true;
}

bool parseIdentity (const Reply& reply, Identity& identity) noexcept
{
    if (! isIdentityReply (reply))
        return false;

    // Byte 2 is not part of the compared mark, so any device byte passes and is reported here.
    identity.deviceByte    = reply.byteAt (2);
    identity.modelId       = reply.byteAt (11);
    identity.softwareMajor = reply.byteAt (12);
    identity.softwareMinor = reply.byteAt (13);
    identity.hardwareMajor = reply.byteAt (14);
    identity.hardwareMinor = reply.byteAt (15);
    return true;
}

bool isInitAck (const Reply& reply, int model) noexcept
{
    return isShortAck (reply, model, 8) && reply.byteAt (5) == initAck;
}

bool isDataAck (const Reply& reply, int model) noexcept
{
    return isShortAck (reply, model, 7) && (reply.byteAt (5) == dataAckEven || reply.byteAt (5) == dataAckOdd);
}

bool dataAckAccepts (int command, int page) noexcept
{
    // Page 0 is accepted by 5B, which asks for an odd page; 5A would ask for page 0 again.
    return command == dataAckEven + ((page + 1) & 1);
}

bool isEndAck (const Reply& reply, int model) noexcept
{
    return (isShortAck (reply, model, 7) || isShortAck (reply, model, 8)) && reply.byteAt (5) == endAck;
}
}
