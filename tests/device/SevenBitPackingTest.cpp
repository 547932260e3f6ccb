/*
 * Checks how pack8BitTo7Bit spreads bytes over 7-bit groups, highest bit first, with zero bits
 * filling up the last group. The first test compares fixed inputs with listed groups and also
 * covers what happens to a destination that already holds data. The second packs random blocks and
 * reads them back through unpack, which shares no code with the packer. The packer empties the
 * source it is given, so both tests hand it a copy and compare with data they kept.
 */
#include "device/messages/SevenBitPacking.h"

#include <gtest/gtest.h>

namespace
{
    using Bytes = juce::Array<juce::uint8>;

    // Reads the 7-bit groups back into bytes, independently of the packer:
    // bit by bit, so that an off-by-one in the packer's shifting shows here.
    Bytes unpack (const Bytes& groups, int byteCount)
    {
        Bytes bytes;
        int bit = 0;

        for (int i = 0; i < byteCount; ++i)
        {
            int value = 0;

            // bit runs on over the whole block: bit / 7 picks the group and 6 - bit % 7 the place
            // in it, from the top. With groups 7f 40, bits 0 to 6 come from 7f and bit 7 is the
            // top bit of 40, which gives ff again.
            for (int b = 0; b < 8; ++b, ++bit)
                value = (value << 1) | ((groups[bit / 7] >> (6 - bit % 7)) & 1);

            bytes.add ((juce::uint8) value);
        }

        return bytes;
    }

    struct PackCase
    {
        const char* name;
        std::vector<juce::uint8> source;
        std::vector<juce::uint8> destinationBefore;
        std::vector<juce::uint8> expected;
    };

    Bytes toArray (const std::vector<juce::uint8>& v)  { return Bytes (v.data(), (int) v.size()); }
}

TEST (SevenBitPacking, PacksBlocksIntoSevenBitGroups)
{
    // Traced for de ad: the bits 11011110 10101101 are cut into 1101111 (6f), 0101011 (2b) and a
    // rest of 01, which the next byte completes.
    const std::vector<PackCase> cases =
    {
        { "one byte FF is padded",          { 0xff },                                  {}, { 0x7f, 0x40 } },
        { "seven bytes need no padding",    { 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff }, {},
                                            { 0x7f, 0x7f, 0x7f, 0x7f, 0x7f, 0x7f, 0x7f, 0x7f } },
        { "ascending bytes",                { 1, 2, 3, 4, 5, 6, 7 },                   {},
                                            { 0x00, 0x40, 0x40, 0x30, 0x20, 0x14, 0x0c, 0x07 } },
        { "high bit of first byte",         { 0x80, 0x01 },                            {}, { 0x40, 0x00, 0x20 } },
        { "four bytes",                     { 0xde, 0xad, 0xbe, 0xef },                {},
                                            { 0x6f, 0x2b, 0x37, 0x6e, 0x78 } },
        { "eight bytes cross a group edge", { 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55 }, {},
                                            { 0x2a, 0x55, 0x2a, 0x55, 0x2a, 0x55, 0x2a, 0x55, 0x2a, 0x40 } },
        { "zeros still give groups",        { 0, 0, 0 },                               {}, { 0, 0, 0, 0 } },
        { "overwrites, keeps the tail",     { 0xff },                                  { 9, 9, 9, 9 }, { 0x7f, 0x40, 9, 9 } },
        { "shorter destination grows",      { 0xff, 0xff },                            { 5 }, { 0x7f, 0x7f, 0x60 } },
        { "empty source writes nothing",    {},                                        { 1, 2, 3 }, { 1, 2, 3 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto source = toArray (c.source);
        auto destination = toArray (c.destinationBefore);

        pack8BitTo7Bit (source, destination);

        EXPECT_EQ (destination, toArray (c.expected));
        EXPECT_TRUE (source.isEmpty());
    }
}

TEST (SevenBitPacking, RoundTripsBlocksOfEveryLengthAroundTheGroupSize)
{
    // The fixed seed gives the same bytes on each run, so a failing length can be repeated.
    juce::Random random (20261217);

    for (int length : { 1, 2, 6, 7, 8, 13, 14, 15, 64, 255, 256 })
    {
        SCOPED_TRACE (length);
        Bytes original;

        for (int i = 0; i < length; ++i)
            original.add ((juce::uint8) random.nextInt (256));

        auto source = original;
        Bytes groups;
        pack8BitTo7Bit (source, groups);

        // This is 8 * length / 7 rounded up: 1 byte needs 2 groups, 7 bytes need 8, 8 bytes need
        // 10.
        ASSERT_EQ (groups.size(), (8 * length + 6) / 7);

        for (auto g : groups)
            ASSERT_LT (g, 0x80);

        EXPECT_EQ (unpack (groups, length), original);

        // The padding at the end of the last group is zero.
        const int paddingBits = 7 * groups.size() - 8 * length;
        // One byte leaves 7 * 2 - 8 = 6 padding bits, mask 3f. Seven bytes leave none, so the mask
        // is 0 and the check holds by itself.
        EXPECT_EQ (groups.getLast() & ((1 << paddingBits) - 1), 0);
    }
}
