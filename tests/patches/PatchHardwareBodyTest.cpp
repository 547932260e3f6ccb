/*
 * Checks the bytes in which a patch goes to and comes from the hardware. writeHardwareBody() turns
 * a patch into a 131-byte body, and makeHardwarePatchRecord() puts a 7-byte header before it and a
 * 2-byte checksum after it, 140 bytes in all. Body bytes hold seven bits; the eighth bit of a
 * wider value travels in one of two flag bytes at the end. PatchBodyLayout reads such values back
 * in the current and in an older layout, and the reply tests store whole records in a patch, where
 * the device version decides which layout they are kept as.
 */
#include "patches/record/Patch.h"
#include "patches/record/PatchBodyLayout.h"
#include "support/KVTestFixture.h"

#include <map>
#include "PatchStoreTestSupport.h"

namespace
{
    /** A patch with known values in every field of the body. */
    void fillKnownValues (Patch& patch)
    {
        patch.setStateFileBaseName ("Lead");
        // The top three bits are the string and the low five the fret: 0x45 is 2 * 32 + 5 and 0x8c
        // is 4 * 32 + 12.
        patch.setSplitLow (0x45);       // string 2, fret 5
        patch.setSplitHigh (0x8c);      // string 4, fret 12
        patch.setArpeggioMode (1);
        patch.setArpeggioSpeed (20);
        patch.setArpeggioLength (7);
        patch.setPickSensitivity (3);
        patch.setPolyForPatch (1);

        const auto synth = hardwareSynthReference();

        for (int slot = 0; slot <= 4; ++slot)
        {
            if (slot != Patch::holdSlot)    // keeps the hold mode a plain sustain (0 or 1)
                patch.setSoundSlotPlugin (slot, &synth);

            auto& sound = patch.getSlot (slot);
            // Adding the slot number makes the blocks differ, so a block written in the wrong
            // place is noticed.
            sound.setProgramNumber (10 + slot);
            sound.setMidiLSB (slot);
            sound.setMidiMSB (2);
            sound.setQuantMode (1);
            sound.setTranspose (24 + slot);
            sound.setVolume (100 + slot);
            sound.setDynamicSensitivity (20);
            sound.setDynamicOffset (5);
            sound.setReverb (30 + slot);
        }

        patch.setHoldMode (1);
    }

    std::vector<int> bytesOf (const juce::MemoryBlock& block)
    {
        std::vector<int> v;

        // The cast to juce::uint8 keeps a byte above 127 positive. Where char is signed, 200 would
        // turn into -56 and pass the check for values below 128.
        for (size_t i = 0; i < block.getSize(); ++i)
            v.push_back ((int) (juce::uint8) block[i]);

        return v;
    }

    juce::MemoryBlock bodyOf (Patch& patch)
    {
        juce::MemoryBlock body { 5 };       // the writer replaces what was there
        EXPECT_TRUE (patch.writeHardwareBody (body));
        return body;
    }
}

class PatchHardwareBodyTest : public KVTestFixture {};

TEST_F (PatchHardwareBodyTest, KnownPatchGivesItsWholeBody)
{
    Patch patch;
    fillKnownValues (patch);
    patch.setMelody ({ 60, 64, 67 });

    // Bytes 1 to 4 are the two frets and then the two strings, low split first: 5, 12, 2, 4. Speed
    // 20, length 7, pick sensitivity 3 and the poly value 1 are bytes 6 to 9.
    std::vector<int> expected = { 1, 5, 12, 2, 4, 1, 20, 7, 3, 1 };

    // Each slot takes nine bytes, so slot n starts at 10 + 9 * n. Slot 2 starts at byte 28 and its
    // volume, the sixth of the nine, is byte 33.
    for (int slot : { 0, 1, 2, 3, 4 })
        for (int b : { 10 + slot, slot, 2, 1, 24 + slot, 100 + slot, 20, 5, 30 + slot })
            expected.push_back (b);

    // Byte 55 is the melody's length, followed by 64 note slots at 56 to 119.
    expected.push_back (3);
    for (int b : { 60, 64, 67 })
        expected.push_back (b);
    // A slot the melody does not reach holds its own index, here 3 to 63.
    for (int i = 3; i < 64; ++i)
        expected.push_back (i);

    for (char c : std::string ("Lead     "))
        expected.push_back (c);

    // Both flag bytes are zero, as every value above fits into seven bits.
    expected.push_back (0);
    expected.push_back (0);

    EXPECT_EQ (bytesOf (bodyOf (patch)), expected);
}

TEST_F (PatchHardwareBodyTest, FieldsThatNeedTheFlagBytesOrLimits)
{
    struct Case
    {
        const char* what;
        std::function<void (Patch&)> setUp;
        std::map<int, int> bytes;       // offset -> expected byte
    };

    // A value above 127 leaves its low seven bits in its field, 200 - 128 = 72, and sets a bit in
    // byte 129 or 130. The no-split value 223 is 6 * 32 + 31, so string 6 and fret 31. A melody of
    // 70 notes is cut to 64, and note 128 + i is sent as i. Nine characters fill the name; with
    // twelve, eight are sent and a zero follows. A character outside printable ASCII becomes one
    // question mark, even if it takes two bytes in UTF-8.
    const Case cases[] =
    {
        { "arpeggio speed 140 (device form 130)", [] (Patch& p) { p.setArpeggioSpeed (130); },
          { { 6, 2 }, { 129, 0x20 }, { 130, 0 } } },
        { "sound2 volume 200", [] (Patch& p) { p.getSlot (2).setVolume (200); },
          { { 28 + 5, 72 }, { 129, 0x04 }, { 130, 0 } } },
        { "hold reverb 200 and sound4 volume 128", [] (Patch& p) { p.getSlot (0).setReverb (200); p.getSlot (4).setVolume (128); },
          { { 10 + 8, 72 }, { 46 + 5, 0 }, { 129, 0x01 }, { 130, 0x10 } } },
        { "arpeggio length device form 40", [] (Patch& p) { p.setArpeggioLength (40); },
          { { 7, 32 } } },
        { "no split", [] (Patch& p) { p.setSplitLow (223); p.setSplitHigh (223); },
          { { 1, 31 }, { 3, 6 }, { 2, 31 }, { 4, 6 } } },
        { "empty melody", [] (Patch& p) { p.setMelody ({}); },
          { { 55, 0 }, { 56, 0 }, { 57, 1 }, { 96, 40 }, { 119, 63 } } },
        { "melody longer than the slots, with wide bytes", [] (Patch& p) { juce::Array<juce::uint8> m; for (int i = 0; i < 70; ++i) m.add ((juce::uint8) (128 + i)); p.setMelody (m); },
          { { 55, 64 }, { 56, 0 }, { 57, 1 }, { 119, 63 } } },
        { "four-character name", [] (Patch& p) { p.setStateFileBaseName ("Solo"); },
          { { 120, 'S' }, { 123, 'o' }, { 124, ' ' }, { 128, ' ' } } },
        { "nine-character name", [] (Patch& p) { p.setStateFileBaseName ("NineChars"); },
          { { 120, 'N' }, { 128, 's' } } },
        { "twelve-character name", [] (Patch& p) { p.setStateFileBaseName ("TwelveLetter"); },
          { { 120, 'T' }, { 126, 'L' }, { 127, 'e' }, { 128, 0 } } },
        { "characters outside printable ASCII", [] (Patch& p) { p.setStateFileBaseName (juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9\tX"))); },
          { { 120, 'C' }, { 123, '?' }, { 124, '?' }, { 125, 'X' }, { 126, ' ' } } },
        { "displayed name is not sent", [] (Patch& p) { p.setStateFileBaseName ("A"); p.setDisplayedName ("Shown"); },
          { { 120, 'A' }, { 121, ' ' } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Patch patch;
        patch.setArpeggioSpeed (20);    // a new patch's speed is below its range, which sets the eighth bit
        c.setUp (patch);

        const auto body = bytesOf (bodyOf (patch));
        ASSERT_EQ (body.size(), (size_t) 131);

        for (auto [offset, value] : c.bytes)
            EXPECT_EQ (body[(size_t) offset], value) << "byte " << offset;

        for (auto b : body)
            EXPECT_LT (b, 128);
    }
}

TEST_F (PatchHardwareBodyTest, LayoutsReadWideValuesBackFromTheFlagBytes)
{
    Patch patch;
    fillKnownValues (patch);
    // Speed 200, volume 129 and reverb 255 each need a flag bit. The other volume and reverb of
    // the same blocks do not, and must read back unchanged.
    patch.setArpeggioSpeed (200);
    patch.getSlot (1).setVolume (129);
    patch.getSlot (3).setReverb (255);

    const auto body = bodyOf (patch);
    const auto* bytes = static_cast<const juce::uint8*> (body.getData());
    const auto& current = PatchBodyLayout::current;

    EXPECT_EQ (current.readArpeggioSpeed (bytes), 200);

    int sound1[9], sound3[9];
    current.readSoundBlock (bytes, 1, sound1);
    current.readSoundBlock (bytes, 3, sound3);
    EXPECT_EQ (sound1[PatchBodyLayout::volume], 129);
    EXPECT_EQ (sound1[PatchBodyLayout::reverb], 31);
    EXPECT_EQ (sound3[PatchBodyLayout::volume], 103);
    EXPECT_EQ (sound3[PatchBodyLayout::reverb], 255);

    // The same values as earlier firmware lays them out: no mono/poly byte,
    // everything after byte 8 one place earlier, flags at 119 and 120, no name.
    juce::uint8 older[131] {};
    memcpy (older, bytes, 9);
    // The 45 bytes are the five sound blocks, and the 65 after them are the melody length with its
    // 64 slots. The nine name bytes from 120 on are not copied.
    memcpy (older + 9, bytes + 10, 45);
    memcpy (older + 54, bytes + 55, 65);
    older[119] = bytes[129];
    older[120] = bytes[130];

    const auto& old = PatchBodyLayout::older;
    // An offset of -1 marks a field the layout does not have, so it must be checked before it is
    // used as an index.
    EXPECT_EQ (old.polyForPatch, -1);
    EXPECT_EQ (old.name, -1);
    EXPECT_EQ (old.readArpeggioSpeed (older), 200);
    EXPECT_EQ (older[old.melodyLength], 0);
    EXPECT_EQ (older[old.firstMelodySlot + 5], 5);
    EXPECT_EQ (older[old.splitHighFret], 12);

    for (int block = 0; block < PatchBodyLayout::numSoundBlocks; ++block)
    {
        int a[9], b[9];
        current.readSoundBlock (bytes, block, a);
        old.readSoundBlock (older, block, b);
        EXPECT_TRUE (std::equal (a, a + 9, b)) << "block " << block;
    }
}

TEST_F (PatchHardwareBodyTest, RecordFramesTheBodyWithAChecksum)
{
    juce::MemoryBlock body;
    body.setSize (131);
    // With every body byte at 127 the sum exceeds 14 bits, so the mask takes part in the result.
    memset (body.getData(), 127, 131);

    const auto record = Patch::makeHardwarePatchRecord (1, 0x41, 200, body);
    ASSERT_EQ (record.getSize(), (size_t) 140);
    const auto* r = static_cast<const juce::uint8*> (record.getData());

    // Header 00 01 6E 01 41 01 48 sums to 250, the body to 131 * 127; 16887 & 0x3fff = 503.
    const std::vector<int> header (r, r + 7);
    // The last two header bytes are the patch number in seven-bit halves: 200 is 1 * 128 + 72, so
    // 0x01 and 0x48.
    EXPECT_EQ (header, (std::vector<int> { 0x00, 0x01, 0x6e, 0x01, 0x41, 0x01, 0x48 }));
    EXPECT_EQ (r[138], 503 >> 7);
    EXPECT_EQ (r[139], 503 & 127);
    EXPECT_EQ (Patch::recordChecksum (r), 503);
    EXPECT_EQ (Patch::recordPatchNumber (r), 200);
    EXPECT_TRUE (Patch::hasValidChecksum (r));

    // One byte each from the header, the body and the checksum. Flipping the lowest bit moves the
    // sum or the stored checksum by one.
    for (int changed : { 3, 70, 139 })
    {
        juce::MemoryBlock damaged (record);
        damaged[(size_t) changed] = (char) (damaged[(size_t) changed] ^ 1);
        EXPECT_FALSE (Patch::hasValidChecksum (static_cast<const juce::uint8*> (damaged.getData()))) << changed;
    }
}

TEST_F (PatchHardwareBodyTest, AnEmptyOrShortBodyIsFramedWithZeros)
{
    // An empty block has no data at all: it once reached memcpy as a null pointer.
    juce::MemoryBlock shortBody;
    // The second argument zeroes the new bytes, so the body is 9, 0.
    shortBody.setSize (2, true);
    shortBody[0] = 9;

    for (const auto& body : { juce::MemoryBlock(), shortBody })
    {
        const auto record = Patch::makeHardwarePatchRecord (1, 0x41, 3, body);
        ASSERT_EQ (record.getSize(), (size_t) 140);
        const auto* r = static_cast<const juce::uint8*> (record.getData());

        EXPECT_EQ (r[7], body.isEmpty() ? 0 : 9);
        EXPECT_TRUE (std::all_of (r + 8, r + 138, [] (juce::uint8 b) { return b == 0; }));
        EXPECT_TRUE (Patch::hasValidChecksum (r));
        EXPECT_EQ (Patch::recordPatchNumber (r), 3);
    }
}

TEST_F (PatchHardwareBodyTest, ReceivedRecordsAreKeptInTheLayoutTheyCameIn)
{
    juce::MemoryBlock body;
    body.setSize (131);
    // The 5 tells the two reply buffers apart: the one that was not written must still have 0 at
    // byte 7, right after the header.
    body[0] = 5;
    const auto record = Patch::makeHardwarePatchRecord (1, 0x21, 5, body);

    // Version 225 still belongs to the older layout and 226 to the current one; the forced flag
    // moves 225 there as well.
    struct Case { int version; bool forced; bool toCurrent; };
    const Case cases[] = { { 225, false, false }, { 226, false, true }, { 225, true, true }, { 0, false, false } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.version);
        Patch patch;
        ASSERT_TRUE (patch.storeBodyReply (record.getData(), record.getSize(), c.version, c.forced));

        EXPECT_EQ (patch.getDeviceVersion(), c.version);
        EXPECT_EQ (patch.usesCurrentLayout(), c.toCurrent);
        const auto* kept = c.toCurrent ? patch.getCurrentLayoutReply() : patch.getOlderLayoutReply();
        const auto* other = c.toCurrent ? patch.getOlderLayoutReply() : patch.getCurrentLayoutReply();
        EXPECT_EQ (memcmp (kept, record.getData(), 140), 0);
        EXPECT_EQ (other[7 + 0], 0);

        juce::MemoryBlock copied;
        Patch::copyHardwarePatchRecordTo (copied, kept);
        EXPECT_EQ (copied, record);
    }
}

TEST_F (PatchHardwareBodyTest, ShortOrLongRepliesAreRefusedAndChangeNothing)
{
    juce::MemoryBlock body;
    body.setSize (131);
    const auto record = Patch::makeHardwarePatchRecord (4, 0x21, 300, body);

    Patch patch;
    ASSERT_TRUE (patch.storeNameReply (record.getData(), record.getSize()));
    ASSERT_TRUE (patch.storeBodyReply (record.getData(), record.getSize(), 230, false));

    juce::MemoryBlock longer (record);
    longer.append ("\xf7", 1);

    // A reply is taken only with exactly 140 bytes: 139 is one short, and the 0xf7 appended above
    // makes 141.
    for (size_t size : { (size_t) 0, (size_t) 7, (size_t) 139 })
    {
        // The refused calls carry version 100, so a version still at 230 shows that nothing was
        // taken over.
        EXPECT_FALSE (patch.storeBodyReply (record.getData(), size, 100, false)) << size;
        EXPECT_FALSE (patch.storeNameReply (record.getData(), size)) << size;
    }

    EXPECT_FALSE (patch.storeBodyReply (longer.getData(), longer.getSize(), 100, false));
    EXPECT_FALSE (patch.storeBodyReply (nullptr, 140, 100, false));

    EXPECT_EQ (patch.getDeviceVersion(), 230);
    EXPECT_EQ (memcmp (patch.getNameReply(), record.getData(), 140), 0);
    EXPECT_EQ (memcmp (patch.getCurrentLayoutReply(), record.getData(), 140), 0);

    // Before a new fetch the name and older-layout body are forgotten; the current one stays.
    patch.storeBodyReply (record.getData(), record.getSize(), 200, false);
    // Version 200 has just filled the older-layout reply, so there is something to clear.
    patch.clearFetchState();
    const juce::uint8 zeros[140] {};
    EXPECT_EQ (memcmp (patch.getNameReply(), zeros, 140), 0);
    EXPECT_EQ (memcmp (patch.getOlderLayoutReply(), zeros, 140), 0);
    EXPECT_EQ (memcmp (patch.getCurrentLayoutReply(), record.getData(), 140), 0);
}
