/*
 * Pins down the bytes of outgoing firmware messages and the reading of replies against fixed
 * values, with no port or engine involved. Checksum and seven-bit grouping are tested by
 * themselves first, and the data page test then uses both to work out what it expects. Messages
 * are built without the enclosing 0xf0 and 0xf7, while replies are given with them, so a command
 * byte sits at index 4 in the former and at index 5 in the latter. Sizes and checksums travel in
 * seven-bit parts because data bytes inside a system-exclusive message must stay below 0x80.
 */
#include "firmware/FirmwareProtocol.h"

#include <gtest/gtest.h>

#include <vector>

using namespace FirmwareProtocol;

namespace
{
    using Bytes = std::vector<int>;

    // Goes through uint8 before widening to int, so 0x80 becomes 128 and not a negative number,
    // and the result compares directly with the literal lists.
    Bytes bytesOf (const juce::MemoryBlock& block)
    {
        Bytes result;

        for (size_t i = 0; i < block.getSize(); ++i)
            result.push_back ((int) static_cast<const juce::uint8*> (block.getData())[i]);

        return result;
    }

    juce::MemoryBlock blockOf (const Bytes& bytes)
    {
        juce::MemoryBlock block;

        for (auto b : bytes)
        {
            const auto byte = (juce::uint8) b;
            block.append (&byte, 1);
        }

        return block;
    }

    // The raw bytes die when this returns, so the tests rely on Reply holding its own copy.
    Reply replyOf (const Bytes& bytes)
    {
        std::vector<juce::uint8> raw (bytes.begin(), bytes.end());
        return Reply (raw.data(), (int) raw.size());
    }

    // Since 37 is odd, 256 consecutive bytes take each value once before the pattern repeats, so
    // the top bit is set in half of them.
    juce::MemoryBlock patternImage (int size)
    {
        juce::MemoryBlock image ((size_t) size);

        for (int i = 0; i < size; ++i)
            static_cast<juce::uint8*> (image.getData())[i] = (juce::uint8) ((i * 37 + 11) & 0xff);

        return image;
    }
}

TEST (FirmwareProtocol, CrcMatchesTheKnownValues)
{
    struct Case { const char* text; int crc; };

    // An empty input returns the start value 0xffff, and "123456789" is the usual check string for
    // CRC-16 with polynomial 0x1021. The result for "abc" comes back in the data page test.
    for (auto c : { Case { "abc", 0x514a }, Case { "123456789", 0x29b1 }, Case { "", 0xffff } })
    {
        const auto* data = reinterpret_cast<const juce::uint8*> (c.text);
        EXPECT_EQ (crc16 (data, (int) std::strlen (c.text)), c.crc) << c.text;
    }
}

TEST (FirmwareProtocol, SevenBitGroupsCarryTheTopBitsInTheFlagByte)
{
    struct Case { Bytes raw, encoded; };

    // The first byte of a group puts its top bit in bit 6 of the flag byte, the next in bit 5, and
    // so on. For 80 01 ff that gives 0x40 + 0x10 = 0x50, followed by the low seven bits 00 01 7f.
    const Case cases[] =
    {
        { { 0x80, 0x01, 0xff },               { 0x50, 0x00, 0x01, 0x7f } },
        { { 0x61, 0x62, 0x63 },               { 0x00, 0x61, 0x62, 0x63 } },
        // Eight bytes: a full group of seven, then a group of one.
        { { 0xff, 0, 0, 0, 0, 0, 0x81, 0x80 }, { 0x41, 0x7f, 0, 0, 0, 0, 0, 0x01, 0x40, 0x00 } },
        { {},                                 {} }
    };

    for (auto& c : cases)
    {
        juce::MemoryBlock out;
        std::vector<juce::uint8> raw (c.raw.begin(), c.raw.end());
        appendSevenBitGroups (raw.data(), (int) raw.size(), out);
        EXPECT_EQ (bytesOf (out), c.encoded);
        EXPECT_EQ (encodedSize ((int) raw.size()), (int) c.encoded.size());
    }

    // The sizes lie around the group limits, where a flag byte is added: 7 bytes take 8, 8 take
    // 10, 14 take 16 and 15 take 18.
    for (int n : { 1, 6, 7, 8, 13, 14, 15, 256, 4096 })
    {
        juce::MemoryBlock out;
        auto image = patternImage (n);
        appendSevenBitGroups (static_cast<const juce::uint8*> (image.getData()), n, out);
        EXPECT_EQ ((int) out.getSize(), encodedSize (n)) << n;
    }
}

TEST (FirmwareProtocol, InitAnnouncesTheSizeInThreeSevenBitParts)
{
    // 66884 = 4 * 16384 + 10 * 128 + 68, hence 04 0a 44, most significant part first. The model
    // byte comes just before the command 0x54.
    EXPECT_EQ (bytesOf (makeInit (3, 66884)), (Bytes { 0x00, 0x01, 0x6e, 0x03, 0x54, 0x04, 0x0a, 0x44 }));
    EXPECT_EQ (bytesOf (makeInit (1, maxSizeField)), (Bytes { 0x00, 0x01, 0x6e, 0x01, 0x54, 0x7f, 0x7f, 0x7f }));
    EXPECT_EQ (bytesOf (makeEnd (0)), (Bytes { 0x00, 0x01, 0x6e, 0x00, 0x56 }));
    EXPECT_EQ (bytesOf (makeImageAnnouncement()), (Bytes { 0x00, 0x01, 0x6e, 0x01, 0x50 }));
}

TEST (FirmwareProtocol, PageSizesAndCounts)
{
    for (int k = 0; k <= 8; ++k)
        EXPECT_EQ (pageSizeForCode (k), 16 << k);

    // Codes outside 0 to 8 give -1, which pageCount turns into no pages in the last case below.
    for (int k : { -1, 9, 10, 127 })
        EXPECT_EQ (pageSizeForCode (k), -1) << k;

    struct Case { int imageSize, pageSize, pages; };

    // A partial page counts as a whole one: 66884 / 256 is 261.3, so 262 pages. An exact fit such
    // as 512 / 256 adds no empty page.
    for (auto c : { Case { 66884, 16, 4181 }, Case { 66884, 256, 262 }, Case { 66884, 4096, 17 },
                    Case { 512, 256, 2 }, Case { 1, 4096, 1 }, Case { 66884, 0, 0 }, Case { 66884, -1, 0 } })
        EXPECT_EQ (pageCount (c.imageSize, c.pageSize), c.pages) << c.imageSize << "/" << c.pageSize;
}

TEST (FirmwareProtocol, DataPagesCarryParityCrcAndTheirOwnBytesOnly)
{
    // The checksum is taken over the raw bytes, before grouping: 0x514a for "abc", split into 01
    // 22 4a. Then come the flag byte 00 and the three bytes. Page 0 is even, so the command is
    // 0x5c.
    const Bytes abcPage { 0x00, 0x01, 0x6e, 0x03, 0x5c, 0x01, 0x22, 0x4a, 0x00, 0x61, 0x62, 0x63 };
    EXPECT_EQ (bytesOf (makeDataPage (3, blockOf ({ 0x61, 0x62, 0x63 }), 16, 0)), abcPage);

    // 66,884 bytes in pages of 256: the last (261, odd) holds 68 bytes, and
    // its CRC covers only those.
    const auto image = patternImage (66884);
    const auto last = bytesOf (makeDataPage (1, image, 256, 261));
    const auto* lastBytes = static_cast<const juce::uint8*> (image.getData()) + 261 * 256;
    const int crc = crc16 (lastBytes, 68);

    // Five header bytes, three checksum bytes and 68 + 10 = 78 encoded bytes make 86. ASSERT
    // protects the indexing below.
    ASSERT_EQ ((int) last.size(), 5 + 3 + encodedSize (68));
    EXPECT_EQ (last[4], 0x5d);
    EXPECT_EQ (last[5], crc >> 14);
    EXPECT_EQ (last[6], (crc >> 7) & 0x7f);
    EXPECT_EQ (last[7], crc & 0x7f);

    EXPECT_EQ (bytesOf (makeDataPage (1, image, 256, 260))[4], 0x5c);
    // Pages count from 0, so 262 is one past the last. A page size of 0 also yields an empty block
    // instead of a division by zero.
    EXPECT_TRUE (makeDataPage (1, image, 256, 262).isEmpty());
    EXPECT_TRUE (makeDataPage (1, image, 0, 0).isEmpty());
}

TEST (FirmwareProtocol, WholeImageIsPackedWithLengthAndSum)
{
    // Here the bits run on without flag bytes: the 24 bits of "abc" are cut into 30 58 4c, and the
    // last three are padded with zeros to 30. The length field holds the packed size, 4. The sum
    // is taken over the packed bytes: 48 + 88 + 76 + 48 = 260 = 2 * 128 + 4, sent as 02 04.
    EXPECT_EQ (bytesOf (makeWholeImage (blockOf ({ 0x61, 0x62, 0x63 }))),
               (Bytes { 0x00, 0x01, 0x6e, 0x01, 0x51, 0x00, 0x00, 0x04, 0x30, 0x58, 0x4c, 0x30, 0x02, 0x04 }));

    // 49,696 bytes pack to ceil (8 * 49696 / 7) = 56,796 bytes.
    const auto block = bytesOf (makeWholeImage (patternImage (49696)));
    ASSERT_EQ ((int) block.size(), 8 + 56796 + 2);
    EXPECT_EQ ((block[5] << 14) | (block[6] << 7) | block[7], 56796);
}

TEST (FirmwareProtocol, ImageSizesThatFitTheSizeFields)
{
    // A paged transfer announces the raw size, so the limit is the largest 21-bit number, 2097151.
    // An empty image is refused by both checks.
    EXPECT_FALSE (fitsPagedTransfer (0));
    EXPECT_TRUE (fitsPagedTransfer (1));
    EXPECT_TRUE (fitsPagedTransfer (66884));
    EXPECT_TRUE (fitsPagedTransfer (2097151));
    EXPECT_FALSE (fitsPagedTransfer (2097152));

    EXPECT_FALSE (fitsWholeImage (0));
    EXPECT_TRUE (fitsWholeImage (49696));
    EXPECT_TRUE (fitsWholeImage (1835007));    // packs to 2,097,151 bytes
    // One byte more packs to exactly 2097152, which no longer fits in 21 bits. This limit is lower
    // because the field holds the packed size.
    EXPECT_FALSE (fitsWholeImage (1835008));
}

TEST (FirmwareProtocol, AcknowledgementsAreReadByLengthModelAndCommand)
{
    struct Case { Bytes bytes; int model; bool init, data, end; };

    // Index 4 holds the model and index 5 the command. An init reply must have 8 bytes and a data
    // reply 7, while an end reply may have 7 or 8.
    const Case cases[] =
    {
        { { 0xf0, 0x00, 0x01, 0x6e, 0x03, 0x55, 0x04, 0xf7 },       3, true,  false, false },
        { { 0xf0, 0x00, 0x01, 0x6e, 0x03, 0x55, 0x04, 0xf7 },       1, false, false, false },   // other model
        { { 0xf0, 0x00, 0x01, 0x6e, 0x03, 0x55, 0x04, 0x00, 0xf7 }, 3, false, false, false },   // 9 bytes
        { { 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x5a, 0xf7 },             1, false, true,  false },
        { { 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x5b, 0xf7 },             1, false, true,  false },
        { { 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x5b, 0x00, 0xf7 },       1, false, false, false },   // 8 bytes
        { { 0xf0, 0x00, 0x01, 0x6e, 0x00, 0x5a, 0xf7 },             1, false, false, false },
        { { 0xf0, 0x00, 0x01, 0x6e, 0x00, 0x57, 0xf7 },             0, false, false, true  },
        { { 0xf0, 0x00, 0x01, 0x6e, 0x00, 0x57, 0x00, 0xf7 },       0, false, false, true  },
        { { 0xf0, 0x00, 0x01, 0x6e, 0x00, 0x57, 0x00, 0x00, 0xf7 }, 0, false, false, false },
        // The manufacturer bytes are not compared.
        { { 0xf0, 0x7d, 0x7d, 0x7d, 0x03, 0x5a, 0xf7 },             3, false, true,  false },
        { { 0xf0, 0x00 },                                           0, false, false, false }
    };

    for (auto& c : cases)
    {
        const auto reply = replyOf (c.bytes);
        EXPECT_EQ (isInitAck (reply, c.model), c.init);
        EXPECT_EQ (isDataAck (reply, c.model), c.data);
        EXPECT_EQ (isEndAck (reply, c.model), c.end);
    }

    // 'Z' asks for an even page next, '[' for an odd one.
    EXPECT_TRUE (dataAckAccepts (dataAckOdd, 0));
    // The second argument is the page just sent. A reply naming that page's own parity does not
    // accept it.
    EXPECT_FALSE (dataAckAccepts (dataAckEven, 0));
    EXPECT_TRUE (dataAckAccepts (dataAckEven, 1));
    EXPECT_FALSE (dataAckAccepts (dataAckOdd, 1));
    // Parity alone decides, so 261 is treated like page 1.
    EXPECT_TRUE (dataAckAccepts (dataAckEven, 261));
}

TEST (FirmwareProtocol, IdentityRepliesAndLongMessages)
{
    // The model is at index 11 (0x45 = 69) and the software version at 12 and 13: 1 and 0x3e = 62,
    // which make 162.
    const Bytes identity { 0xf0, 0x7e, 0x10, 0x06, 0x02, 0x00, 0x01, 0x6e, 0x00, 0x01, 0x00, 0x45, 0x01, 0x3e, 0x01, 0x00, 0xf7 };
    Identity parsed;
    ASSERT_TRUE (parseIdentity (replyOf (identity), parsed));
    EXPECT_EQ (parsed.deviceByte, 0x10);
    EXPECT_EQ (parsed.modelId, 69);
    EXPECT_EQ (parsed.softwareMajor * 100 + parsed.softwareMinor, 162);
    EXPECT_EQ (parsed.hardwareMajor, 1);

    auto wrongFamily = identity;
    wrongFamily[9] = 0x02;
    Identity untouched;
    EXPECT_FALSE (parseIdentity (replyOf (wrongFamily), untouched));
    // A refused reply leaves the output at its defaults, so a caller cannot pick up half a result.
    EXPECT_EQ (untouched.modelId, -1);

    // One byte short of the 17 in the full reply.
    const Bytes shortReply (identity.begin(), identity.begin() + 16);
    EXPECT_FALSE (isIdentityReply (replyOf (shortReply)));

    // A long message keeps its length; bytes past the copy read as -1.
    Bytes longSysex (40, 0x10);
    longSysex.front() = 0xf0;
    longSysex.back() = 0xf7;
    const auto reply = replyOf (longSysex);
    EXPECT_EQ (reply.size, 40);
    // Index 31 is the last one kept, so the copy holds 32 bytes. The message still counts as
    // system-exclusive although its closing 0xf7 at index 39 cannot be read back.
    EXPECT_EQ (reply.byteAt (31), 0x10);
    EXPECT_EQ (reply.byteAt (32), -1);
    EXPECT_EQ (reply.byteAt (39), -1);
    EXPECT_TRUE (reply.isSysEx());
}
