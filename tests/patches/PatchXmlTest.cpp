/*
 * Checks how a patch is turned into an XML element and read back, mainly through
 * writeToXmlWithState and readFromXml. The fixture's fill gives a patch distinctive values, and
 * the tests then compare attribute text, getters, plug-in state and the hardware body bytes. Other
 * tests feed hand-written XML to the reader to pin down what it does with missing, odd or
 * out-of-range input. The second argument of readFromXml decides whether the element and its mixer
 * state are remembered as the saved version, so the tests pass true only where that is the point
 * or where a refusal must leave nothing behind.
 */
#include "patches/record/Patch.h"
#include "patches/record/PatchMixerState.h"
#include "support/KVTestFixture.h"
#include "support/ManualClock.h"
#include "PatchStoreTestSupport.h"

namespace
{
    // Builds a complete description from the name alone. The identifier and the numeric id are
    // both derived from it, so equal names give equal descriptions and different names differ in
    // more than the name.
    juce::PluginDescription describePlugin (const juce::String& pluginName)
    {
        juce::PluginDescription d;
        d.name = pluginName;
        d.fileOrIdentifier = "/plugins/" + pluginName;
        d.deprecatedUid = pluginName.hashCode();
        d.pluginFormatName = "VST3";
        d.category = "Synth";
        d.manufacturerName = "Maker";
        d.version = "2.1";
        d.isInstrument = true;
        return d;
    }

    // Takes ints so that values above 127, such as 250, can be listed without a narrowing error
    // where char is signed. The cast keeps the low eight bits, so each value should fit in a byte.
    juce::MemoryBlock bytes (std::initializer_list<int> values)
    {
        juce::MemoryBlock block;

        for (auto v : values)
        {
            const auto b = (char) v;
            block.append (&b, 1);
        }

        return block;
    }

    // The caller owns the returned tree. juce::parseXML gives null for malformed text and the
    // tests dereference the result directly, so the literals passed in must be well-formed XML.
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        auto xml = juce::parseXML (text);
        jassert (xml != nullptr);
        return xml;
    }
}

class PatchXmlTest : public KVTestFixture
{
protected:
    // The gap-filling test expects this same number as the creation time of a patch whose XML
    // supplies none, so a change here has to be matched there.
    ManualClock clock { 1700000000000LL };

    /** A patch with something other than the default in every field the XML carries. */
    void fill (Patch& patch)
    {
        patch.setStateFileBaseName ("Warm Pad");
        patch.setDisplayedName ("Warm pad (live)");
        patch.setSlotNumber (17);
        patch.setCreateTime (1700000000000LL);
        // Differs from the creation time so that swapped attributes would show up. The setters
        // that follow must not move it: the written element is expected to carry exactly
        // 18bcfe5ffff.
        patch.setModTime (0x18bcfe5ffffLL);
        patch.setFactoryPatch (true);

        patch.setHoldMode (1);
        // The two split values have different high bits. 0xc3 is 195, which does not fit in seven
        // bits, so a reader or writer that masked it would be caught.
        patch.setSplitLow (0x45);
        patch.setSplitHigh (0xc3);
        patch.setArpeggioMode (2);
        patch.setArpeggioSpeed (150);
        patch.setArpeggioLength (30);
        patch.setPickSensitivity (6);
        patch.setPolyForPatch (1);
        patch.setBendRangeForPatch (7);
        patch.setPatchTempoEnabled (1);
        patch.setPatchTempo (96);
        // The zero sits in the middle on purpose: it is an ordinary entry and must not end the
        // melody early. 127 covers the top of the 7-bit range.
        patch.setMelody ({ 60, 64, 67, 0, 127 });

        const auto synth = hardwareSynthReference();
        patch.setSoundSlotPlugin (Patch::sound1Slot, &synth);
        auto& sound1 = patch.getSlot (Patch::sound1Slot);
        sound1.setProgramNumber (40);
        sound1.setMidiLSB (1);
        sound1.setTranspose (30);
        // Above 127, so the round trip shows that volume keeps all eight bits, unlike
        // dynamicOffset, which comes out as 127 when clamped from a huge number.
        sound1.setVolume (200);
        sound1.setReverb (12);

        const auto pad = describePlugin ("Pad Machine");
        patch.setSoundSlotPlugin (Patch::sound3Slot, &pad);
        // The two state blocks differ in length and content, so the tests can tell whether each
        // one returned to its own slot.
        patch.setSoundSlotState (Patch::sound3Slot, bytes ({ 1, 2, 3, 250 }));

        const auto sustainer = describePlugin ("Sustainer");
        patch.setSoundSlotPlugin (Patch::holdSlot, &sustainer);

        const auto amp = describePlugin ("Amp Sim");
        patch.setSoundSlotPlugin (Patch::vgrSlot, &amp);
        patch.setSoundSlotState (Patch::vgrSlot, bytes ({ 9, 8, 7 }));

        patch.applyMixerState (PatchMixerState::getDefaultState());
    }
};

TEST_F (PatchXmlTest, WrittenElementHasTheStoredForms)
{
    Patch patch;
    fill (patch);

    const auto xml = patch.writeToXmlWithState();
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (xml->getTagName(), "patch");
    EXPECT_EQ (xml->getStringAttribute ("name"), "Warm Pad");
    EXPECT_EQ (xml->getStringAttribute ("formatversion"), "4");
    // Times are stored as lower-case hex without a prefix: 1700000000000 is 0x18bcfe56800. The
    // other numeric attributes checked here are decimal, so splitHigh, set as 0xc3, appears as
    // 195.
    EXPECT_EQ (xml->getStringAttribute ("createTime"), "18bcfe56800");
    EXPECT_EQ (xml->getStringAttribute ("modTime"), "18bcfe5ffff");
    EXPECT_EQ (xml->getStringAttribute ("arpeggioSpeed"), "150");
    EXPECT_EQ (xml->getStringAttribute ("pickSensitivity"), "6");
    EXPECT_EQ (xml->getStringAttribute ("splitHigh"), "195");
    EXPECT_EQ (xml->getStringAttribute ("factoryPatch"), "1");
    EXPECT_EQ (xml->getStringAttribute ("tapTempoEnabled"), "1");
    EXPECT_EQ (xml->getStringAttribute ("patchTempo"), "96");
    EXPECT_EQ (xml->getStringAttribute ("displayedName"), "Warm pad (live)");
    EXPECT_EQ (xml->getStringAttribute ("slotNumber"), "17");
    // Attribute order is part of the stored form, so the first and last positions are pinned as
    // well as the values.
    EXPECT_EQ (xml->getAttributeName (0), "name");
    EXPECT_EQ (xml->getAttributeName (xml->getNumAttributes() - 1), "slotNumber");

    juce::StringArray children;
    for (auto* child : xml->getChildIterator())
        children.add (child->getTagName());
    EXPECT_EQ (children.joinIntoString (","), "melody,sounds,mixerstate,vgrsound");

    auto* melody = xml->getChildByName ("melody");
    EXPECT_EQ (melody->getStringAttribute ("melodyLen"), "5");
    // The entries are two-digit hex separated by spaces, so 60, 64, 67, 0, 127 becomes 3c 40 43 00
    // 7f, while melodyLen beside it is decimal.
    EXPECT_EQ (melody->getAllSubText(), "3c 40 43 00 7f");

    // Every slot, with or without a plug-in, in the order sound1..sound4, hold.
    juce::StringArray ids;
    for (auto* sound : xml->getChildByName ("sounds")->getChildIterator())
        ids.add (sound->getStringAttribute ("mySoundId"));
    EXPECT_EQ (ids.joinIntoString (","), "1,2,3,4,0");

    const auto mixerText = xml->getChildByName ("mixerstate")->getAllSubText();
    // JUCE's own base64 form starts with the decoded byte count and a dot, so this also fixes the
    // block's size at 508 bytes. It must be decoded with MemoryBlock, not with a standard base64
    // decoder.
    EXPECT_TRUE (mixerText.startsWith ("508."));
    juce::MemoryBlock decoded;
    ASSERT_TRUE (decoded.fromBase64Encoding (mixerText));
    EXPECT_EQ (decoded, PatchMixerState::getDefaultState());

    // Writing alone does not count as saving; the kept element stays null until markAsSaved or a
    // read that asks to keep.
    EXPECT_EQ (patch.getKeptXml(), nullptr);
}

TEST_F (PatchXmlTest, RoundTripKeepsEveryStoredField)
{
    Patch original;
    fill (original);
    const auto xml = original.writeToXmlWithState();

    Patch copy;
    ASSERT_TRUE (copy.readFromXml (*xml, false));

    EXPECT_TRUE (copy.isSameAs (original));
    EXPECT_EQ (copy.getName(), "Warm Pad");
    EXPECT_EQ (copy.getDisplayedName(), "Warm pad (live)");
    EXPECT_EQ (copy.getSlotNumber(), 17);
    EXPECT_EQ (copy.getFormatVersion(), 4);
    EXPECT_EQ (copy.getCreateTime(), 1700000000000LL);
    EXPECT_EQ (copy.getModTime(), 0x18bcfe5ffffLL);
    EXPECT_TRUE (copy.isFactoryPatch());
    // The value set in fill and written as 150 is reported as 160 after reading, so the text and
    // the getter's result are not interchangeable. The table of gaps below shows the same step,
    // from 120 to 130.
    EXPECT_EQ (copy.getArpeggioSpeed(), 160);
    EXPECT_EQ (copy.getSplitHigh(), 0xc3);
    EXPECT_EQ (copy.getBendRangeForPatch(), 7);
    EXPECT_EQ (copy.getPatchTempoEnabled(), 1);
    EXPECT_EQ (copy.getPatchTempo(), 96);
    EXPECT_EQ (copy.getMelody(), original.getMelody());
    EXPECT_EQ (copy.getMixerState(), PatchMixerState::getDefaultState());

    auto& sound1 = copy.getSlot (Patch::sound1Slot);
    EXPECT_EQ (sound1.getProgramNumber(), 40);
    EXPECT_EQ (sound1.getPropertyText ("volume"), "200");
    EXPECT_EQ (copy.getSlot (Patch::sound3Slot).getPluginRef().name, "Pad Machine");
    EXPECT_EQ (copy.getSlot (Patch::holdSlot).getPluginRef().name, "Sustainer");
    EXPECT_EQ (copy.getVgrSound().getPluginRef().name, "Amp Sim");

    juce::MemoryBlock state;
    copy.getSoundSlotState (Patch::sound3Slot, state);
    EXPECT_EQ (state, bytes ({ 1, 2, 3, 250 }));
    // The same block is reused. Expecting just three bytes after the earlier four shows that the
    // call replaces the contents and does not append.
    copy.getSoundSlotState (Patch::vgrSlot, state);
    EXPECT_EQ (state, bytes ({ 9, 8, 7 }));

    // The body the hardware would get is the same too.
    juce::MemoryBlock a, b;
    original.writeHardwareBody (a);
    copy.writeHardwareBody (b);
    EXPECT_EQ (a, b);
}

TEST_F (PatchXmlTest, KeepRemembersTheElementAndTheSavedMixerState)
{
    Patch patch;
    fill (patch);

    // fill has already applied a mixer state, so an empty saved state shows that applying one does
    // not mark it as saved.
    EXPECT_EQ (patch.getSavedMixerState().getSize(), (size_t) 0);
    patch.markAsSaved();
    ASSERT_NE (patch.getKeptXml(), nullptr);
    EXPECT_EQ (patch.getKeptXml()->getStringAttribute ("name"), "Warm Pad");
    EXPECT_EQ (patch.getSavedMixerState(), patch.getMixerState());

    const auto other = bytes ({ 'V', 'C', '2', '!', 1, 0, 0, 0, 'x', 0 });
    // The upper-case tag is deliberate: the reader must accept PATCH as well as patch. The text is
    // in JUCE's length-prefixed form, which the reader can decode.
    auto xml = parse ("<PATCH name=\"Other\"><mixerstate>" + other.toBase64Encoding() + "</mixerstate></PATCH>");

    Patch reader;
    ASSERT_TRUE (reader.readFromXml (*xml, true));
    EXPECT_EQ (reader.getMixerState(), other);
    EXPECT_EQ (reader.getSavedMixerState(), other);
    ASSERT_NE (reader.getKeptXml(), nullptr);
    // With false, attribute order matters in the comparison, so the kept element has to match the
    // source in order too.
    EXPECT_TRUE (reader.getKeptXml()->isEquivalentTo (xml.get(), false));
}

TEST_F (PatchXmlTest, ReadingFillsGapsWithDefaults)
{
    // Pairs one XML text with the checks to run on the patch that has read it.
    struct Case
    {
        const char* xml;
        std::function<void (Patch&)> check;
    };

    const Case cases[] =
    {
        { "<patch name=\"A\"/>", [] (Patch& p)
          {
              EXPECT_EQ (p.getBendRangeForPatch(), 12);
              EXPECT_EQ (p.getPatchTempo(), 120);
              EXPECT_EQ (p.getPatchTempoEnabled(), 0);
              EXPECT_EQ (p.getFormatVersion(), 0);
              EXPECT_EQ (p.getSlotNumber(), -1);
              // With no displayedName attribute, the name stands in for it.
              EXPECT_EQ (p.getDisplayedName(), "A");
              EXPECT_EQ (p.getCreateTime(), 1700000000000LL);    // absent: kept
              EXPECT_EQ (p.getMelody().size(), 0);
          } },
        { "<patch bendRangeForPatch=\"0\" patchTempo=\"200\" createTime=\"\" modTime=\"0x1F-f\"/>", [] (Patch& p)
          {
              EXPECT_EQ (p.getBendRangeForPatch(), 0);
              // A stored 0 is kept as 0, yet the effective bend range falls back to 12, so the two
              // getters answer different questions.
              EXPECT_EQ (p.getBendRange(), 12);
              EXPECT_EQ (p.getPatchTempo(), 127);
              EXPECT_EQ (p.getCreateTime(), 1700000000000LL);    // empty: kept
              // Characters that are not hex digits are skipped: 0x1F-f leaves 0, 1, F, f, which is
              // 0x1ff.
              EXPECT_EQ (p.getModTime(), 0x1ffLL);
          } },
        { "<patch arpeggioSpeed=\"120\" pickSensitivity=\"4\" arpeggioLength=\"10\"/>", [] (Patch& p)
          {
              EXPECT_EQ (p.getArpeggioSpeed(), 130);
              EXPECT_EQ (p.getPickSensitivity(), 5);
              EXPECT_EQ (p.getArpeggioLength(), 15);
          } },
        { "<patch><melody melodyLen=\"3\">3c 40</melody></patch>", [] (Patch& p)
          {
              // The stated length wins over a shorter text, and the missing third entry is filled
              // with 0.
              EXPECT_EQ (p.getMelody(), (juce::Array<juce::uint8> { 60, 64, 0 }));
          } },
        { "<patch><MELODY melodyLen=\"2\">\n  7F\t\"1a\"  </MELODY></patch>", [] (Patch& p)
          {
              // The tag's case, line breaks, tabs and quotes are all ignored, and upper-case hex
              // is accepted: 7F is 127 and 1a is 26.
              EXPECT_EQ (p.getMelody(), (juce::Array<juce::uint8> { 127, 26 }));
          } },
        { "<patch><melody melodyLen=\"-4\">3c</melody></patch>", [] (Patch& p)
          {
              EXPECT_EQ (p.getMelody().size(), 0);
          } },
        { "<patch name=\"N\"><sounds><sound mySoundId=\"9\" programNumber=\"5\"/><sound mySoundId=\"2\" programNumber=\"33\"/></sounds></patch>", [] (Patch& p)
          {
              // Id 9 matches no slot and is passed over without failing the read, and the element
              // after it is still applied.
              EXPECT_EQ (p.getSlot (Patch::sound2Slot).getProgramNumber(), 33);
              EXPECT_EQ (p.getSlot (Patch::sound1Slot).getProgramNumber(), 0);
              EXPECT_EQ (p.getSlot (Patch::sound2Slot).getPatchName(), "N");
          } },
        { "<patch><mixerstate>not base 64</mixerstate></patch>", [] (Patch& p)
          {
              EXPECT_EQ (p.getMixerState(), bytes ({ 1, 2 }));      // undecodable: kept
          } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        Patch patch;
        // Each case starts from a fresh patch, so nothing carries over. The mixer bytes are set
        // first so that the undecodable case has something recognisable to keep.
        patch.applyMixerState (bytes ({ 1, 2 }));
        auto xml = parse (c.xml);
        ASSERT_TRUE (patch.readFromXml (*xml, false));
        c.check (patch);
    }
}

TEST_F (PatchXmlTest, DamagedNumbersAreClampedNeverWrappedOrAllocated)
{
    // A huge melody length crashed every start when it came from the settings
    // file; numbers beyond the int range overflowed the offset arithmetic.
    Patch patch;
    // Several numbers are 2^32 plus a plausible value, so that truncation to 32 bits would give a
    // believable result: the tempo would become 120, the slot number 3 and the sound id 1. The
    // format version would likewise wrap to 1.
    auto xml = parse ("<patch bendRangeForPatch=\"99999999999\" arpeggioSpeed=\"-99999999999\" splitHigh=\"4294967296\""
                      " patchTempo=\"4294967416\" slotNumber=\"4294967299\" formatversion=\"-4294967295\">"
                      "<melody melodyLen=\"2000000000\">3c 40</melody>"
                      "<sounds><sound mySoundId=\"4294967297\" programNumber=\"5\"/>"
                      "<sound mySoundId=\"2\" transpose=\"-2147483648\" dynamicOffset=\"2147483647\" volume=\"99999999999\"/></sounds></patch>");
    ASSERT_TRUE (patch.readFromXml (*xml, false));

    // Only two entries are present, so the huge stated length is cut to 64 and the rest is zero.
    // Index 1 is 64 because the text there is 40 in hex.
    EXPECT_EQ (patch.getMelody().size(), 64);
    EXPECT_EQ (patch.getMelody()[1], 64);
    EXPECT_EQ (patch.getMelody()[63], 0);

    EXPECT_EQ (patch.getPropertyText ("bendRangeForPatch", {}), "127");   // 255, sent as 7 bits
    EXPECT_EQ (patch.getPropertyText ("arpeggioSpeed", {}), "10");       // device form 0
    EXPECT_EQ (patch.getPropertyText ("splitHigh", {}), "255");
    EXPECT_EQ (patch.getPatchTempo(), 127);                  // wrapped, it was 120
    EXPECT_EQ (patch.getSlotNumber(), std::numeric_limits<int>::max());
    EXPECT_EQ (patch.getFormatVersion(), std::numeric_limits<int>::min());

    // The first sound's id is not 1: wrapped round, it was.
    EXPECT_EQ (patch.getSlot (Patch::sound1Slot).getProgramNumber(), 0);
    auto& sound = patch.getSlot (Patch::sound2Slot);
    EXPECT_EQ (sound.getPropertyText ("transpose"), "0");
    EXPECT_EQ (sound.getPropertyText ("dynamicOffset"), "127");     // 255, a 7-bit value
    EXPECT_EQ (sound.getPropertyText ("volume"), "255");

    // A stated length longer than the device's slots stands when the text holds it.
    juce::StringArray seventy;

    for (int i = 0; i < 70; ++i)
        seventy.add ("01");

    // The limit is the larger of 64 and the number of entries in the text, so 70 entries survive
    // here although the stated length is still absurd.
    auto longMelody = parse ("<patch><melody melodyLen=\"99999999999\">" + seventy.joinIntoString (" ") + "</melody></patch>");
    ASSERT_TRUE (patch.readFromXml (*longMelody, false));
    EXPECT_EQ (patch.getMelody().size(), 70);
}

TEST_F (PatchXmlTest, WrongTagIsRefusedAndAbsentSlotsKeepTheirPlugins)
{
    Patch patch;
    fill (patch);

    auto patches = parse ("<patches name=\"X\" slotNumber=\"3\"/>");
    // Keeping is requested, but a refused element must change nothing: name, slot number and kept
    // element are all checked afterwards.
    EXPECT_FALSE (patch.readFromXml (*patches, true));
    EXPECT_EQ (patch.getName(), "Warm Pad");
    EXPECT_EQ (patch.getSlotNumber(), 17);
    EXPECT_EQ (patch.getKeptXml(), nullptr);

    // XML without an element for sound3 (as older files have for empty
    // slots) leaves this patch's sound3 alone.
    Patch other;
    other.setStateFileBaseName ("Warm Pad");
    const auto synth = hardwareSynthReference();
    other.setSoundSlotPlugin (Patch::sound1Slot, &synth);
    const auto xml = other.writeToXmlWithState();
    auto* sounds = xml->getChildByName ("sounds");
    ASSERT_EQ (sounds->getNumChildElements(), 5);
    EXPECT_EQ (xml->getChildByName ("vgrsound"), nullptr);
    // Removes and deletes the child, leaving ids 1, 2, 4 and 0. Slots 2, 4 and 0 are present but
    // empty, which the reader treats differently from absent.
    sounds->removeChildElement (sounds->getChildByAttribute ("mySoundId", "3"), true);

    ASSERT_TRUE (patch.readFromXml (*xml, false));
    EXPECT_EQ (patch.getSlot (Patch::sound3Slot).getPluginRef().name, "Pad Machine");
    // An empty vgr slot writes no vgrsound element at all, so reading this XML leaves the plug-in
    // set by fill in place.
    EXPECT_EQ (patch.getVgrSound().getPluginRef().name, "Amp Sim");

    // An element for an empty slot empties it.
    EXPECT_FALSE (patch.getSlot (Patch::holdSlot).getPluginRef().hasName());
}

TEST_F (PatchXmlTest, AnEmptySlotKeepsItsHardwareSoundValues)
{
    Patch original;
    original.setStateFileBaseName ("Bare");
    auto& sound2 = original.getSlot (Patch::sound2Slot);
    // Guards the premise: the values set next belong to a slot without a plug-in, which must still
    // be written and read in full.
    ASSERT_FALSE (sound2.getPluginRef().hasName());
    sound2.setProgramNumber (40);
    sound2.setMidiLSB (1);
    sound2.setTranspose (30);

    Patch copy;
    ASSERT_TRUE (copy.readFromXml (*original.writeToXmlWithState(), false));
    EXPECT_EQ (copy.getSlot (Patch::sound2Slot).getProgramNumber(), 40);

    // What an upload would send is unchanged by the save and reload.
    juce::MemoryBlock a, b;
    original.writeHardwareBody (a);
    copy.writeHardwareBody (b);
    EXPECT_EQ (a, b);
}
