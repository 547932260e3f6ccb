/*
 * Checks what a newly made patch contains and when its mixer counts as modified. The mixer state
 * is a block of bytes, which the helpers build from XML text, either the default or the default
 * with one attribute edited. Applying a block answers two separate questions: whether it was
 * taken, which depends on its bytes, and whether the mixer is modified, which depends on the
 * values of the known keys. Patches are marked as saved before a block is applied, so the flags
 * show what the block did.
 */
#include "patches/record/Patch.h"
#include "patches/record/PatchMixerState.h"
#include "support/KVTestFixture.h"
#include "support/ManualClock.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
    // Six channels with four attributes each and two master attributes make 26. Their order and
    // number format count, because the text is compared byte for byte with the built-in state.
    const char* const defaultMixerText =
        "<PATCHMIXERSETTINGS channel1Volume=\"1\" channel1Pan=\"0.5\" channel1Mute=\"0\" channel1Solo=\"0\""
        " channel2Volume=\"1\" channel2Pan=\"0.5\" channel2Mute=\"0\" channel2Solo=\"0\""
        " channel3Volume=\"1\" channel3Pan=\"0.5\" channel3Mute=\"0\" channel3Solo=\"0\""
        " channel4Volume=\"1\" channel4Pan=\"0.5\" channel4Mute=\"0\" channel4Solo=\"0\""
        " channelHoldVolume=\"1\" channelHoldPan=\"0.5\" channelHoldMute=\"0\" channelHoldSolo=\"0\""
        " channelVgrVolume=\"1\" channelVgrPan=\"0.5\" channelVgrMute=\"1\" channelVgrSolo=\"0\""
        " masterVolume=\"1\" masterMute=\"0\"/>";

    /** Binary XML as the patch mixer stores it: magic, length, text, a zero. */
    juce::MemoryBlock binaryXml (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        // The length covers the text alone, without the eight bytes before it or the zero after
        // it. It counts UTF-8 bytes, not characters, and writeInt() stores it in little-endian
        // order.
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    /** The default state with one attribute's text replaced, or one added. */
    juce::MemoryBlock defaultWith (const juce::String& from, const juce::String& to)
    {
        auto text = juce::String (defaultMixerText);
        // Text that is not found would leave the default state unchanged and make a case
        // meaningless. Since replace() changes every match, the text to look for must also occur
        // just once.
        jassert (text.contains (from));
        return binaryXml (text.replace (from, to));
    }
}

class PatchDefaultTest : public KVTestFixture
{
protected:
    ManualClock clock { 1700000000000LL };
};

TEST_F (PatchDefaultTest, DefaultMixerStateHasItsBytesAndValues)
{
    const auto& block = PatchMixerState::getDefaultState();
    const auto expected = binaryXml (defaultMixerText);

    // Four bytes of magic, four of length, 499 of text and the final zero make 508.
    ASSERT_EQ (block.getSize(), (size_t) 508);
    EXPECT_EQ (block, expected);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4)), 499u);

    // Reading the block with JUCE's own function shows that it has the framework's form and does
    // not merely equal what the helper builds.
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PATCHMIXERSETTINGS");
    ASSERT_EQ (xml->getNumAttributes(), 26);
    // With four attributes per channel the sixth channel has the indices 20 to 23, and its mute is
    // the third of them.
    EXPECT_EQ (xml->getAttributeName (22), "channelVgrMute");
    EXPECT_EQ (xml->getIntAttribute ("channelVgrMute"), 1);
    EXPECT_EQ (xml->getDoubleAttribute ("channelHoldPan"), 0.5);

    // The key list has to follow the order in which the attributes are written.
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        EXPECT_EQ (xml->getAttributeName (i), PatchMixerState::getKeys()[i]);
}

TEST_F (PatchDefaultTest, DefaultPatchForASlot)
{
    struct Case { int slot; int program; int bankLsb; };
    // A bank holds 128 programs, so slot 133 becomes program 133 - 128 = 5 in bank 1. Slots 127
    // and 128 lie on either side of the step.
    const Case cases[] = { { 0, 0, 0 }, { 5, 5, 0 }, { 127, 127, 0 }, { 128, 0, 1 }, { 133, 5, 1 }, { 239, 111, 1 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.slot);
        Patch patch;
        // The name is set before the patch is made because createDefaultPatch() has to pass it on
        // to the sound that getVgrSound() returns.
        patch.setStateFileBaseName ("Slot patch");
        auto& sound1 = patch.getSlot (Patch::sound1Slot);

        patch.createDefaultPatch (c.slot);

        EXPECT_EQ (sound1.getProgramNumber(), c.program);
        EXPECT_EQ (sound1.getMidiLSB(), c.bankLsb);
        EXPECT_EQ (sound1.getMidiMSB(), 0);
        // These are stored forms. A CSV row would show the transpose of 24 as 0, the sensitivity
        // of 20 as 10 and the offset of 10 as 0.
        EXPECT_EQ (sound1.getPropertyText ("transpose"), "24");
        EXPECT_EQ (sound1.getPropertyText ("volume"), "128");
        EXPECT_EQ (sound1.getPropertyText ("dynamicSensitivity"), "20");
        EXPECT_EQ (sound1.getPropertyText ("dynamicOffset"), "10");
        EXPECT_EQ (sound1.getPropertyText ("reverb"), "15");

        const auto& plugin = sound1.getPluginRef();
        EXPECT_EQ (plugin.name, "Hardware Synth Plugin");
        EXPECT_EQ (plugin.pluginFormatName, "Internal");
        EXPECT_EQ (plugin.category, "internal");
        EXPECT_EQ (plugin.manufacturerName, "Lanterfield");
        EXPECT_EQ (plugin.version, "1.0");
        EXPECT_EQ (plugin.deprecatedUid, -1);
        EXPECT_TRUE (plugin.isInstrument);
        EXPECT_FALSE (patch.getSlot (Patch::sound2Slot).getPluginRef().hasName());

        EXPECT_EQ (patch.getSlotNumber(), c.slot);
        EXPECT_EQ (patch.getFormatVersion(), 4);
        EXPECT_EQ (patch.getHoldMode(), 0);
        EXPECT_EQ (patch.getSplitLow(), 223);
        EXPECT_EQ (patch.getSplitHigh(), 223);
        EXPECT_EQ (patch.getArpeggioMode(), 0);
        EXPECT_EQ (patch.getArpeggioSpeed(), 30);
        EXPECT_EQ (patch.getArpeggioLength(), 0);
        EXPECT_EQ (patch.getPickSensitivity(), 5);
        EXPECT_EQ (patch.getPolyForPatch(), 0);
        EXPECT_EQ (patch.getBendRangeForPatch(), 12);
        EXPECT_EQ (patch.getPatchTempoEnabled(), 0);
        EXPECT_EQ (patch.getPatchTempo(), 120);
        EXPECT_FALSE (patch.isFactoryPatch());
        EXPECT_EQ (patch.getMixerState(), PatchMixerState::getDefaultState());
        EXPECT_EQ (patch.getVgrSound().getPatchName(), "Slot patch");

        // Oldest first; the two send keys are not in the property table and leave nothing.
        const auto names = patch.getUndoManager().getUndoDescriptions();
        // Index 0 is the latest step: holdMode at 22 was set first, patchTempo at 11 comes right
        // before the program number at 10, and reverbUI closes the sequence. Adding or moving a
        // setting in createDefaultPatch() shifts these indices.
        ASSERT_EQ (names.size(), 23);
        EXPECT_EQ (names[22], "Setting property: holdMode to 0");
        EXPECT_EQ (names[21], "Setting property: splitLow to 223");
        EXPECT_EQ (names[11], "Setting property: patchTempo to 120");
        EXPECT_EQ (names[10], "Setting property: programNumber to " + juce::String (c.program));
        EXPECT_EQ (names[9], "Setting property: midiLSB to " + juce::String (c.bankLsb));
        // The levels shown are one below the stored ones: 128 - 1 = 127 here and 15 - 1 = 14 for
        // the reverb.
        EXPECT_EQ (names[4], "Setting property: volumeUI to 127");
        EXPECT_EQ (names[0], "Setting property: reverbUI to 14");
        EXPECT_FALSE (names.joinIntoString ("|").contains ("SendUI"));
    }
}

TEST_F (PatchDefaultTest, ApplyingAMixerStateMarksTheMixerOnlyWhenAKeyDiffers)
{
    struct Case { const char* what; juce::MemoryBlock block; bool taken; bool mixerModified; };
    // Writing "1.0" for "1" changes the bytes but no value, so the block is taken and the mixer
    // stays unmodified. A missing channel2Pan falls back to 0.5, which is also its saved value. In
    // the unreadable block every key falls back, and at least one of them then differs from the
    // saved state.
    const Case cases[] =
    {
        { "the saved state again", PatchMixerState::getDefaultState(), false, false },
        { "guitar effects unmuted", defaultWith ("channelVgrMute=\"1\"", "channelVgrMute=\"0\""), true, true },
        { "master level lowered", defaultWith ("masterVolume=\"1\"", "masterVolume=\"0.25\""), true, true },
        { "an attribute outside the keys", defaultWith ("/>", " extra=\"7\"/>"), true, false },
        { "the same number written differently", defaultWith ("channel1Volume=\"1\"", "channel1Volume=\"1.0\""), true, false },
        { "a key left out, at its default", defaultWith (" channel2Pan=\"0.5\"", ""), true, false },
        { "an unreadable block reads every key at its default", binaryXml ("not xml"), true, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Patch patch;
        patch.createDefaultPatch (3);
        // From here on the mixer is the one thing that changes, which is why isModified() can be
        // expected to equal the mixer flag.
        patch.markAsSaved();

        EXPECT_EQ (patch.applyMixerState (c.block), c.taken);
        // The block is kept byte for byte, even if it cannot be read or has an unknown attribute.
        EXPECT_EQ (patch.getMixerState(), c.block);
        EXPECT_EQ (patch.isMixerModified(), c.mixerModified);
        EXPECT_EQ (patch.isModified(), c.mixerModified);

        // Again: nothing happens and the flag stays as it was.
        EXPECT_FALSE (patch.applyMixerState (c.block));
        EXPECT_EQ (patch.isMixerModified(), c.mixerModified);
    }
}

TEST_F (PatchDefaultTest, MixerModifiedStaysUntilClearedEvenWhenTheSavedStateComesBack)
{
    Patch patch;
    patch.createDefaultPatch (0);
    patch.markAsSaved();

    EXPECT_TRUE (patch.applyMixerState (defaultWith ("channel3Solo=\"0\"", "channel3Solo=\"1\"")));
    EXPECT_TRUE (patch.isMixerModified());
    // The block is taken because it differs from the one held now, although it equals the saved
    // one. Applying a block can raise the flag but does not lower it; that is left to
    // clearModified().
    EXPECT_TRUE (patch.applyMixerState (PatchMixerState::getDefaultState()));
    EXPECT_TRUE (patch.isMixerModified());

    patch.clearModified();
    EXPECT_FALSE (patch.isMixerModified());
}
