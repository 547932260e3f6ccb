/*
 * Checks byte for byte the messages built for the RK-4 and the parsing of its replies, without any
 * port or device. The builders return message bodies without the enclosing 0xF0 and 0xF7, whereas
 * the readers are given whole MIDI messages that have both. Bodies start with 00 01 6e, a model
 * byte and a command byte; what follows depends on the command. The tables compare complete byte
 * vectors, so a wrong length fails as surely as a wrong value.
 */
#include "firmware/RK4Messages.h"

#include <gtest/gtest.h>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    Bytes bytesOf (const juce::MemoryBlock& block)
    {
        auto* p = static_cast<const juce::uint8*> (block.getData());
        return Bytes (p, p + block.getSize());
    }

    Bytes concat (std::initializer_list<Bytes> parts)
    {
        Bytes all;
        for (auto& part : parts)
            all.insert (all.end(), part.begin(), part.end());
        return all;
    }

    // The terminating 0 of the literal is not copied. Where a message must contain one, the
    // expected bytes spell it out as { 0 }.
    Bytes text (const char* s)   { return Bytes (s, s + strlen (s)); }

    juce::MidiMessage sysex (const Bytes& b)   { return juce::MidiMessage (b.data(), (int) b.size()); }
}

TEST (RK4Messages, ParameterRequestsAndWrites)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        Bytes expected;
    };

    // A request carries its count in two 7-bit halves before the address: 200 = 1 * 128 + 72 gives
    // 0x01 0x48. A write carries group, parameter, index and data, then a checksum that brings
    // their sum to a multiple of 128. For the connect message 0 + 2 + 8 + 24 = 34, and 128 - 34 =
    // 94 = 0x5e. The 0xFF and whatever follows it are neither sent nor summed: 1 + 5 = 6 gives
    // 0x7a.
    const Case cases[] =
    {
        { "request of a control record",
          RK4Messages::makeParameterRequest (1, 7, 0, 43),
          { 0x00, 0x01, 0x6e, 0x03, 0x30, 0x00, 43, 0x01, 0x07, 0x00 } },
        { "a count of 200 sets the high count bit",
          RK4Messages::makeParameterRequest (0, 126, 2, 200),
          { 0x00, 0x01, 0x6e, 0x03, 0x30, 0x01, 0x48, 0x00, 0x7e, 0x02 } },
        { "connect message",
          RK4Messages::makeParameterWrite (0x20, 0, 2, 8, { 0x18 }),
          { 0x00, 0x01, 0x6e, 0x03, 0x20, 0x00, 0x02, 0x08, 0x18, 0x5e } },
        { "calibration mode on: the sum is 128, so the checksum is 0",
          RK4Messages::makeParameterWrite (0x10, 0, 127, 0, { 1 }),
          { 0x00, 0x01, 0x6e, 0x03, 0x10, 0x00, 0x7f, 0x00, 0x01, 0x00 } },
        { "0xFF ends the data",
          RK4Messages::makeParameterWrite (0x20, 0, 1, 0, { 0x05, 0xff, 0x07 }),
          { 0x00, 0x01, 0x6e, 0x03, 0x20, 0x00, 0x01, 0x00, 0x05, 0x7a } },
        { "no data: only the address is summed",
          RK4Messages::makeParameterWrite (0x10, 1, 2, 0, {}),
          { 0x00, 0x01, 0x6e, 0x03, 0x10, 0x01, 0x02, 0x00, 0x7d } },
    };

    for (auto& c : cases)
        EXPECT_EQ (bytesOf (c.block), c.expected) << c.name;

    // At most 512 data bytes go out, and the checksum covers exactly those.
    const auto longWrite = bytesOf (RK4Messages::makeParameterWrite (0x20, 1, 0, 0, Bytes (600, 0x01)));
    // Eight bytes come before the data: three of prefix, then model, command, group, parameter and
    // index. One checksum byte follows it.
    ASSERT_EQ (longWrite.size(), 8u + 512u + 1u);
    int sum = 0;
    // The sum starts at the group, after prefix, model and command, and includes the checksum.
    // Here 1 + 512 = 513 needs 127 to reach 640 = 5 * 128. A checksum taken over all 600 bytes
    // would be 39 and leave a remainder of 40.
    for (size_t i = 5; i < longWrite.size(); ++i)
        sum += longWrite[i];
    EXPECT_EQ (sum % 128, 0);
}

TEST (RK4Messages, DisplayTextIsCutAndKeptPrintable)
{
    const juce::String forty ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd");
    const juce::String thirtyTwo = forty.substring (0, 32);

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        Bytes expected;
    };

    // The first argument lands in the model byte and the last one in the final byte. The count
    // covers the text field including a terminating 0, so 31 characters and a 0 count as 32, while
    // a text of exactly 32 fills the field without one. Replacement works per character and not
    // per UTF-8 byte: the two-byte é becomes a single question mark, the tab another, and the
    // count is 6. This message has no checksum.
    const Case cases[] =
    {
        { "short text, standard receiver, no poly",
          RK4Messages::makeDisplayText (1, "Lead", 0),
          concat ({ { 0x00, 0x01, 0x6e, 0x01, 0x43, 4 }, text ("Lead"), { 0, 0, 0 } }) },
        { "exactly 32 characters: whole, no terminating 0",
          RK4Messages::makeDisplayText (4, thirtyTwo, 1),
          concat ({ { 0x00, 0x01, 0x6e, 0x04, 0x43, 32 }, text (thirtyTwo.toRawUTF8()), { 0, 0, 1 } }) },
        { "40 characters: the first 31 and a 0, count 32",
          RK4Messages::makeDisplayText (1, forty, 0),
          concat ({ { 0x00, 0x01, 0x6e, 0x01, 0x43, 32 }, text (forty.substring (0, 31).toRawUTF8()), { 0 }, { 0, 0, 0 } }) },
        { "characters outside 32..126 become ?",
          RK4Messages::makeDisplayText (1, juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9\tX")), 0),
          concat ({ { 0x00, 0x01, 0x6e, 0x01, 0x43, 6 }, text ("Caf??X"), { 0, 0, 0 } }) },
        { "empty text",
          RK4Messages::makeDisplayText (1, {}, 0),
          { 0x00, 0x01, 0x6e, 0x01, 0x43, 0, 0, 0, 0 } },
    };

    for (auto& c : cases)
        EXPECT_EQ (bytesOf (c.block), c.expected) << c.name;
}

TEST (RK4Messages, ControlRecords)
{
    const auto fresh = RK4Messages::defaultControlRecord();
    // Byte 2 is the channel, and 0xff there marks a record that has not been filled from a device.
    // The processor tests wait for this byte to change.
    EXPECT_EQ (Bytes (fresh.begin(), fresh.begin() + 10), Bytes ({ 2, 1, 0xff, 1, 3, 0, 0, 0, 0, 0x7f }));
    // These 33 bytes are the controller number and the 32-byte name field, which makes 43 in all,
    // the count used when a record is requested.
    EXPECT_EQ (Bytes (fresh.begin() + 10, fresh.end()), Bytes (33, 0));

    struct Case
    {
        const char* name;
        int mode, channel, controller;
        juce::String name_;
        int expectedMode;
        std::string expectedName;
    };

    // Mode 3 is passed for controllers 67 and 66, but both records come out with mode 0. Of 40
    // letters 31 are kept, so the 32-byte name field still ends with a 0. The dash is three UTF-8
    // bytes but one character, hence one question mark.
    const Case cases[] =
    {
        { "empty name names the controller", 1, 0, 64, {}, 1, "CC64" },
        { "patch select is mode 0", 3, 2, 67, "patch +", 0, "patch +" },
        { "hold is a patch-select function too", 3, 2, 66, "hold", 0, "hold" },
        { "names keep 31 characters", 2, 15, 10, juce::String::repeatedString ("n", 40), 2,
          std::string (31, 'n') },
        { "characters outside 32..126 become ?", 2, 1, 11,
          juce::String (juce::CharPointer_UTF8 ("Wah\xe2\x80\x94")), 2, "Wah?" },
    };

    for (auto& c : cases)
    {
        const auto r = RK4Messages::makeSwitchAssignment (c.mode, c.channel, c.controller, c.name_);
        EXPECT_EQ (Bytes (r.begin(), r.begin() + 11),
                   Bytes ({ (juce::uint8) c.expectedMode, 1, (juce::uint8) c.channel, 1, 3, 0, 0, 0, 0, 0x7f,
                            (juce::uint8) c.controller })) << c.name;
        Bytes name (r.begin() + 11, r.end());
        Bytes expectedName (c.expectedName.begin(), c.expectedName.end());
        // Filling up with zeros makes the comparison cover the unused rest of the name field too,
        // so leftover bytes there would fail.
        expectedName.resize (32, 0);
        EXPECT_EQ (name, expectedName) << c.name;
    }
}

TEST (RK4Messages, ReadsOnlyCompleteFootControllerMessages)
{
    RK4Messages::ParameterData data;

    const auto report = sysex ({ 0xf0, 0x00, 0x01, 0x6e, 0x03, 0x10, 0x00, 0x7e, 0x01, 0x05, 0xf7 });
    ASSERT_TRUE (RK4Messages::readParameterData (report, data));
    EXPECT_EQ (data.group, 0);
    EXPECT_EQ (data.parameter, 126);
    EXPECT_EQ (data.index, 1);
    // The size leaves out the closing 0xF7. It is asserted because the next line reads the first
    // data byte.
    ASSERT_EQ (data.size, 1);
    EXPECT_EQ (data.data[0], 5);

    // No index byte, another model, another command, not system-exclusive.
    EXPECT_FALSE (RK4Messages::readParameterData (sysex ({ 0xf0, 0x00, 0x01, 0x6e, 0x03, 0x10, 0x00, 0x7e, 0xf7 }), data));
    EXPECT_FALSE (RK4Messages::readParameterData (sysex ({ 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x10, 0x00, 0x7e, 0x01, 0x05, 0xf7 }), data));
    EXPECT_FALSE (RK4Messages::readParameterData (sysex ({ 0xf0, 0x00, 0x01, 0x6e, 0x03, 0x20, 0x00, 0x7e, 0x01, 0x05, 0xf7 }), data));
    EXPECT_FALSE (RK4Messages::readParameterData (juce::MidiMessage::controllerEvent (1, 7, 0), data));

    struct Case { Bytes bytes; bool isTransferReply; };
    // Whether a data byte is allowed depends on the command: 0x57 is accepted with and without
    // one, 0x55 needs it, and 0x5A must not have it.
    const Case replies[] =
    {
        { { 0xf0, 0x00, 0x01, 0x6e, 0x03, 0x55, 0x04, 0xf7 }, true },
        { { 0xf0, 0x00, 0x01, 0x6e, 0x03, 0x57, 0x00, 0xf7 }, true },
        { { 0xf0, 0x00, 0x01, 0x6e, 0x03, 0x59, 0x00, 0xf7 }, true },
        { { 0xf0, 0x00, 0x01, 0x6e, 0x03, 0x57, 0xf7 }, true },
        { { 0xf0, 0x00, 0x01, 0x6e, 0x03, 0x5a, 0xf7 }, true },
        { { 0xf0, 0x00, 0x01, 0x6e, 0x03, 0x5b, 0xf7 }, true },
        { { 0xf0, 0x00, 0x01, 0x6e, 0x03, 0x5a, 0x00, 0xf7 }, false },   // 0x5A has no data byte
        { { 0xf0, 0x00, 0x01, 0x6e, 0x03, 0x55, 0xf7 }, false },         // 0x55 carries one
        { { 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x57, 0xf7 }, false },         // not the foot controller
        { { 0xf0, 0x00, 0x01, 0x6e, 0x03, 0x43, 0x00, 0xf7 }, false },
    };

    for (auto& c : replies)
        EXPECT_EQ (RK4Messages::isFirmwareTransferReply (sysex (c.bytes)), c.isTransferReply)
            << juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
}
