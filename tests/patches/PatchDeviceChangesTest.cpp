/*
 * Checks how a patch is compared with the device's copy of it and how the differences are taken
 * over. A test fills a patch, lets it write its own hardware body, alters single bytes and stores
 * the result as the device's reply, with a second reply for the name and bend range. From these
 * collectDeviceChanges() fills the list of pending changes in the patch's edit state, and applying
 * the list writes the values into the patch. The replies stay stored, so collecting again shows
 * what still differs.
 */
#include "patches/record/Patch.h"
#include "patches/record/PatchBodyLayout.h"
#include "support/KVTestFixture.h"
#include "PatchStoreTestSupport.h"

namespace
{
    using Body = std::vector<juce::uint8>;

    // The values set here are the patch side of the change lists expected below, so altering one
    // also alters those texts.
    void fillPatch (Patch& patch)
    {
        patch.setStateFileBaseName ("Lead");
        patch.setDisplayedName ("Lead");
        patch.setPropertyFromText ("holdMode", "1", {});
        // A split is stored as string * 32 + fret, so this is 2 * 32 + 5 = 69 and the next one 4 *
        // 32 + 12 = 140.
        patch.setPropertyFromText ("splitLow", "69", {});      // string 2, fret 5
        patch.setPropertyFromText ("splitHigh", "140", {});    // string 4, fret 12
        patch.setPropertyFromText ("arpeggioMode", "2", {});
        patch.setPropertyFromText ("arpeggioSpeed", "60", {});
        patch.setPropertyFromText ("arpeggioLength", "20", {});
        patch.setPropertyFromText ("pickSensitivity", "3", {});
        patch.setPropertyFromText ("polyForPatch", "1", {});
        patch.setPropertyFromText ("bendRangeForPatch", "12", {});

        const auto synth = hardwareSynthReference();
        // The plug-in has to come before the sound values, because changing it resets the values
        // of its slot.
        patch.setSoundSlotPlugin (Patch::sound1Slot, &synth);

        for (auto* section : { "sound1", "sound2", "sound3", "sound4", "holdSound" })
        {
            patch.setPropertyFromText ("programNumber", "12", section);
            patch.setPropertyFromText ("volume", "100", section);
            patch.setPropertyFromText ("reverb", "20", section);
        }

        patch.setMelody ({ 60, 64, 67 });
    }

    Body bodyOf (Patch& patch)
    {
        juce::MemoryBlock block;
        patch.writeHardwareBody (block);
        auto* bytes = static_cast<const juce::uint8*> (block.getData());
        // The bytes are copied because the block that owns them ends with this function.
        return Body (bytes, bytes + block.getSize());
    }

    /** The same fields moved to where firmware of the older layout sends them. */
    Body toOlderLayout (const Body& current)
    {
        const auto& from = PatchBodyLayout::current;
        const auto& to = PatchBodyLayout::older;
        // Bytes that are not moved below keep 0x55. A comparison that looked in a wrong place
        // would then most likely list a difference instead of meeting a matching zero.
        Body older (current.size(), 0x55);

        // The first nine bytes have the same offsets in both layouts.
        std::copy (current.begin(), current.begin() + 9, older.begin());
        // Five sound blocks of nine bytes move as one piece. The order inside a block does not
        // depend on the layout, so offsets such as PatchBodyLayout::volume serve both.
        std::copy (current.begin() + from.firstSoundBlock, current.begin() + from.firstSoundBlock + 45,
                   older.begin() + to.firstSoundBlock);
        older[(size_t) to.melodyLength] = current[(size_t) from.melodyLength];
        std::copy (current.begin() + from.firstMelodySlot, current.begin() + from.firstMelodySlot + 64,
                   older.begin() + to.firstMelodySlot);
        // The flag bytes carry the eighth bit of values that have seven bits in their own byte, so
        // they have to move along with them.
        older[(size_t) to.flagA] = current[(size_t) from.flagA];
        older[(size_t) to.flagB] = current[(size_t) from.flagB];
        return older;
    }

    void storeBody (Patch& patch, const Body& body, bool currentLayout)
    {
        const auto record = Patch::makeHardwarePatchRecord (1, 0x21, 5, juce::MemoryBlock (body.data(), body.size()));
        // The 226 or 225 decides which layout the bytes are read by and must agree with how the
        // body was built. A failed ASSERT_TRUE leaves this helper, not the test that called it.
        ASSERT_TRUE (patch.storeBodyReply (record.getData(), record.getSize(), currentLayout ? 226 : 225, false));
    }

    // Byte 0 is the length of the name, its characters start at byte 1, and byte 33 is the bend
    // range. The bend range is written last, so it holds even if a long name reaches that far.
    Body nameBody (const juce::String& name, int bendRange)
    {
        Body body (Patch::hardwareBodySize, 0);
        body[0] = (juce::uint8) name.length();

        for (int i = 0; i < name.length(); ++i)
            body[(size_t) (1 + i)] = (juce::uint8) name[i];

        body[33] = (juce::uint8) bendRange;
        return body;
    }

    void storeName (Patch& patch, const Body& body)
    {
        // The name record carries 256 + 5 where the body record of the same patch carries 5.
        const auto record = Patch::makeHardwarePatchRecord (1, 0x21, 256 + 5, juce::MemoryBlock (body.data(), body.size()));
        ASSERT_TRUE (patch.storeNameReply (record.getData(), record.getSize()));
    }

    juce::String nameFrom (const Body& body)
    {
        std::vector<juce::uint8> reply (Patch::deviceRecordSize, 0);
        // The decoder is given a whole reply, so the body is placed behind a header, which stays
        // zero here.
        std::copy (body.begin(), body.end(), reply.begin() + Patch::recordHeaderSize);

        // The old text shows whether an empty device name really clears the string or merely
        // leaves it untouched.
        juce::String name ("left over");
        patchNameFromBytes (reply.data(), name);
        return name;
    }

    // Gives one line per pending change in list order, so comparing the text checks the order too.
    // A change without a section ends in a bar. The expected lists never say "unselected", so a
    // collected change must start out selected.
    juce::StringArray changesOf (Patch& patch)
    {
        juce::StringArray lines;
        auto& state = patch.getEditState();

        for (int i = 0; i < state.getNumPendingChanges(); ++i)
        {
            auto* c = state.getPendingChange (i);
            lines.add (c->key + "|" + c->label + "|" + c->fieldType + "|" + c->patchValue + "|"
                       + c->deviceValue + "|" + c->section + (c->selected ? "" : "|unselected"));
        }

        return lines;
    }
}

class PatchDeviceChangesTest : public KVTestFixture {};

TEST_F (PatchDeviceChangesTest, DeviceNameIsPrintableAsciiUpToThirtyOneCharacters)
{
    struct Case { Body body; const char* expected; };

    // Sets the length byte independently of the text, to show that the length and not the text
    // decides where the name ends.
    auto withLength = [] (const juce::String& text, int length)
    {
        auto body = nameBody (text, 0);
        body[0] = (juce::uint8) length;
        return body;
    };

    // The index counts from the start of the body, so 1 is the first character of the name.
    auto withByte = [] (const juce::String& text, int index, int byte)
    {
        auto body = nameBody (text, 0);
        body[(size_t) index] = (juce::uint8) byte;
        return body;
    };

    const juce::String forty = juce::String::repeatedString ("abcd", 10);

    // The length byte, limited to 31, bounds the name, and a byte outside 32 to 126 ends it early.
    // In "Lead" the value 127 at index 3 replaces the "a" and leaves "Le"; the value 31 at index 2
    // leaves "L".
    const Case cases[] =
    {
        { nameBody ("Lead", 12),          "Lead" },
        { withLength (forty, 40),         "abcdabcdabcdabcdabcdabcdabcdabc" },
        { withLength ("Lead Guitar", 4),  "Lead" },
        { withByte ("Lead", 1, 0),        "" },
        { withByte ("Lead", 3, 127),      "Le" },
        { withByte ("Lead", 2, 31),       "L" },
        { nameBody ({}, 12),              "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (nameFrom (c.body), c.expected);
}

TEST_F (PatchDeviceChangesTest, MatchingRecordsGiveNoChangesInEitherLayout)
{
    for (bool currentLayout : { true, false })
    {
        Patch patch;
        fillPatch (patch);
        auto body = bodyOf (patch);

        // Bit 7 of the arpeggio speed is not compared.
        body[(size_t) PatchBodyLayout::current.flagA] ^= PatchBodyLayout::arpeggioSpeedFlag;

        // The flag was flipped before the move, so both layouts are tested with the same
        // deviation.
        storeBody (patch, currentLayout ? body : toOlderLayout (body), currentLayout);
        storeName (patch, nameBody ("Lead", 0));   // 0 is the device's way of saying 12

        EXPECT_FALSE (patch.collectDeviceChanges()) << currentLayout;
        EXPECT_TRUE (patch.getEditState().hasNoPendingChanges()) << changesOf (patch).joinIntoString ("\n").toStdString();
        EXPECT_EQ (patch.getDeviceName(), "Lead");
    }
}

TEST_F (PatchDeviceChangesTest, CurrentLayoutListsEachDifferenceInOrder)
{
    Patch patch;
    fillPatch (patch);

    const auto& at = PatchBodyLayout::current;
    auto body = bodyOf (patch);
    body[(size_t) at.holdMode] = 0;
    body[(size_t) at.splitLowFret] = 7;                 // string 2 fret 7 = 71
    body[(size_t) at.arpeggioMode] = 4;
    body[(size_t) at.arpeggioSpeed] ^= 0x01;            // not listed while the modes differ
    body[(size_t) at.polyForPatch] = 0;
    // The byte holds the low seven bits and flagA adds the eighth: 72 + 128 = 200.
    body[(size_t) at.soundBlockOffset (1) + PatchBodyLayout::volume] = 72;
    body[(size_t) at.flagA] |= PatchBodyLayout::soundFlagBit (1);   // sound1 volume 200
    // Block 0 is the hold sound, and blocks 1 to 4 are sound1 to sound4.
    body[(size_t) at.soundBlockOffset (0) + PatchBodyLayout::reverb] = 0;   // hold reverb
    body[(size_t) at.soundBlockOffset (4) + PatchBodyLayout::programNumber] = 99;
    body[(size_t) at.melodyLength] = 5;
    body[(size_t) at.firstMelodySlot] = 1;              // melody and name bytes are not compared
    body[(size_t) at.name] = 'X';
    storeBody (patch, body, true);
    storeName (patch, nameBody ("Lead Solo", 7));

    EXPECT_TRUE (patch.collectDeviceChanges());
    EXPECT_EQ (patch.getDeviceName(), "Lead Solo");

    // The name and bend range from the name reply come first, then the fields of the patch, then
    // the sound blocks with the hold sound ahead of the others, and the melody length last.
    const juce::StringArray expected
    {
        "displayedName|Name|DisplayedName|Lead|Lead Solo|",
        "bendRangeForPatch|Bend Range|BendRange|12|7|",
        "holdMode|Hold Mode|HoldMode|1|0|",
        "splitLow|Split Low|Fret|69|71|",
        "arpeggioMode|Arpeggio Mode|ArpeggioMode|2|4|",
        "polyForPatch|Mono/Poly|Bool|1|0|",
        "reverb|Reverb|Reverb|20|0|holdSound",
        "volume|Volume|Volume|100|200|sound1",
        "programNumber|Program Number|ProgramNumber|12|99|sound4",
        "melodyLen|Actual Melody Length|ActualMelodyLength|3|5|",
    };
    EXPECT_EQ (changesOf (patch).joinIntoString ("\n"), expected.joinIntoString ("\n"));

    // A new comparison starts from an empty list.
    storeBody (patch, bodyOf (patch), true);
    // Collecting did not alter the patch, so its own body and name match again once they replace
    // the earlier replies.
    storeName (patch, nameBody ("Lead", 12));
    EXPECT_FALSE (patch.collectDeviceChanges());
    EXPECT_TRUE (patch.getEditState().hasNoPendingChanges());
}

TEST_F (PatchDeviceChangesTest, OlderLayoutListsSplitPartsAloneAndHasNoMonoPoly)
{
    Patch patch;
    fillPatch (patch);

    const auto& at = PatchBodyLayout::older;
    auto body = toOlderLayout (bodyOf (patch));
    // String and fret are separate entries in this layout, whereas the current one lists a single
    // combined split value.
    body[(size_t) at.splitLowString] = 3;
    body[(size_t) at.splitHighFret] = 2;
    // The patch's speed of 60 is 50 in device form, and flipping the bit worth 4 makes it 54.
    body[(size_t) at.arpeggioSpeed] ^= 0x04;            // same mode: the low bits are listed
    body[(size_t) at.pickSensitivity] = 9;
    body[(size_t) at.soundBlockOffset (2) + PatchBodyLayout::midiMSB] = 1;
    // The low seven bits equal the patch's value, so the difference comes from the flag bit alone:
    // 20 + 128 = 148.
    body[(size_t) at.soundBlockOffset (3) + PatchBodyLayout::reverb] = 20;
    body[(size_t) at.flagB] |= PatchBodyLayout::soundFlagBit (3);   // sound3 reverb 148
    storeBody (patch, body, false);
    storeName (patch, nameBody ("Lead", 12));

    EXPECT_TRUE (patch.collectDeviceChanges());

    const juce::StringArray expected
    {
        "splitHigh|High Fret|Fret|12|2|",
        "LowString|Low String|GuitarString|2|3|",
        "arpeggioSpeed|ArpSpeed Low Bits|ArpSpeedLowBits|50|54|",
        "pickSensitivity|Pick Sensitivity|PickSensitivity|3|9|",
        "midiMSB|Bank MSB|BankMSB|0|1|sound2",
        "reverb|Reverb|Reverb|20|148|sound3",
    };
    EXPECT_EQ (changesOf (patch).joinIntoString ("\n"), expected.joinIntoString ("\n"));
}

TEST_F (PatchDeviceChangesTest, TakingTheChangesOverMakesThePatchMatchTheDevice)
{
    Patch patch;
    fillPatch (patch);

    const auto& at = PatchBodyLayout::current;
    auto body = bodyOf (patch);
    body[(size_t) at.holdMode] = 0;
    // The fret byte stays at 12, so the new split is 5 * 32 + 12 = 172.
    body[(size_t) at.splitHighString] = 5;
    body[(size_t) at.polyForPatch] = 0;
    body[(size_t) at.soundBlockOffset (0) + PatchBodyLayout::transpose] = 30;
    // With the flag bit set on the next line this means 5 + 128 = 133.
    body[(size_t) at.soundBlockOffset (2) + PatchBodyLayout::volume] = 5;
    body[(size_t) at.flagA] |= PatchBodyLayout::soundFlagBit (2);
    body[(size_t) at.soundBlockOffset (3) + PatchBodyLayout::quantMode] = 2;
    storeBody (patch, body, true);
    storeName (patch, nameBody ("Lead 2", 5));

    ASSERT_TRUE (patch.collectDeviceChanges());
    ASSERT_TRUE (patch.getEditState().applyPendingPropertyChanges());

    EXPECT_EQ (patch.getDisplayedName(), "Lead 2");
    EXPECT_EQ (patch.getBendRangeForPatch(), 5);
    EXPECT_EQ (patch.getSplitHigh(), 5 * 32 + 12);
    EXPECT_EQ (patch.getSlot (Patch::sound2Slot).getVolume(), 133);
    // This compares with the same stored replies, so a value that was skipped or wrongly converted
    // would be listed again. It also covers fields without a check of their own, such as the hold
    // sound's transpose.
    EXPECT_FALSE (patch.collectDeviceChanges()) << changesOf (patch).joinIntoString ("\n").toStdString();
}

TEST_F (PatchDeviceChangesTest, DeviceFormsAreConvertedAndWhatThePatchCannotHoldIsSkipped)
{
    // The older layout lists the split's fret and string apart; the arpeggio
    // speed (low bits) and length come in device form; the melody length is no patch value.
    Patch patch;
    fillPatch (patch);

    const auto& at = PatchBodyLayout::older;
    auto body = toOlderLayout (bodyOf (patch));
    // The low split gets two changes, one for the string and one for the fret. Each must replace
    // its own part and keep the other, giving 3 * 32 + 9 = 105.
    body[(size_t) at.splitLowString] = 3;
    body[(size_t) at.splitLowFret] = 9;
    body[(size_t) at.splitHighFret] = 2;
    body[(size_t) at.arpeggioSpeed] ^= 0x04;
    body[(size_t) at.arpeggioLength] = 7;
    body[(size_t) at.melodyLength] = 5;
    storeBody (patch, body, false);
    storeName (patch, nameBody ("Lead", 12));

    ASSERT_TRUE (patch.collectDeviceChanges());
    // Applying reports success even though the melody length is passed over.
    ASSERT_TRUE (patch.getEditState().applyPendingPropertyChanges());

    EXPECT_EQ (patch.getSplitLow(), 3 * 32 + 9);
    EXPECT_EQ (patch.getSplitHigh(), 4 * 32 + 2) << "the string stays the device's (unchanged) one";
    // The device form is ten below the patch's speed, so 54 becomes 64. The length on the next
    // line comes back five higher, 7 as 12.
    EXPECT_EQ (patch.getArpeggioSpeed(), 64);
    EXPECT_EQ (patch.getArpeggioLength(), 12);
    EXPECT_EQ (patch.getMelody().size(), 3);

    ASSERT_TRUE (patch.collectDeviceChanges());
    // The values taken over are gone from the list, while the skipped length turns up again with
    // each new collection.
    EXPECT_EQ (changesOf (patch), juce::StringArray ("melodyLen|Actual Melody Length|ActualMelodyLength|3|5|"));
}
