/*
 * Exercises one Patch at a time, without a patch store: its defaults, copies, comparison, hold
 * modes, property texts, undo, pending device changes and reload. The same setting appears in
 * several forms, namely the value the getters return, the form the device uses and the text stored
 * under a property key, and many expected numbers are conversions between them. Setters that stand
 * for device reports take the device form. Undoable changes go through an undo manager, and some
 * effects arrive through the message queue, so those tests pump messages before they look.
 */
#include "patches/record/Patch.h"
#include "patches/properties/PatchPropertyTable.h"
#include "support/KVTestFixture.h"
#include "support/ManualClock.h"

namespace
{
    // Derives the file and the unique id from the name, so two names give two distinct plug-ins
    // and the same name gives the same one again.
    juce::PluginDescription describePlugin (const juce::String& pluginName)
    {
        juce::PluginDescription d;
        d.name = pluginName;
        d.fileOrIdentifier = "/plugins/" + pluginName;
        d.pluginFormatName = "VST3";
        d.uniqueId = pluginName.hashCode();
        return d;
    }

    // JUCE lists the undo descriptions from the newest transaction back, since that is the order
    // undo() takes them. Turning the list round lets the tests write their expected names in the
    // order the changes were made.
    juce::StringArray undoNamesOldestFirst (juce::UndoManager& manager)
    {
        auto names = manager.getUndoDescriptions();
        juce::StringArray reversed;

        for (int i = names.size(); --i >= 0;)
            reversed.add (names[i]);

        return reversed;
    }

    struct CountingListener : juce::ChangeListener
    {
        // Counts the calls rather than noting that one came, so a test can tell a single merged
        // notification from two.
        void changeListenerCallback (juce::ChangeBroadcaster*) override   { ++calls; }
        int calls = 0;
    };
}

// Adds a clock that stands still until a test advances it, so creation and modification times can
// be compared with exact numbers. As a member it exists before the test body makes its first
// patch.
class PatchTest : public KVTestFixture
{
protected:
    ManualClock clock { 1700000000000LL };
};

//==============================================================================
TEST_F (PatchTest, NewPatchHasTheDefaultsOfTheValueTable)
{
    Patch patch;

    // A split point packs string and fret as string * 32 + fret: 137 is 4 * 32 + 9, and 138 is one
    // fret higher.
    EXPECT_EQ (patch.getSplitLow(), 137);
    EXPECT_EQ (patch.getSplitLowString(), 4);
    EXPECT_EQ (patch.getSplitLowFret(), 9);
    EXPECT_EQ (patch.getSplitHigh(), 138);
    EXPECT_EQ (patch.getSplitHighFret(), 10);
    EXPECT_TRUE (patch.getSplitLowValue().isValid());
    EXPECT_EQ (patch.getBendRangeForPatch(), 12);
    EXPECT_TRUE (patch.getBendRangeForPatchValue().isValid());
    EXPECT_EQ (patch.getPolyForPatch(), 0);
    EXPECT_TRUE (patch.getPolyForPatchValue().isValid());
    EXPECT_EQ (patch.getPatchTempo(), 120);
    EXPECT_EQ (patch.getPatchTempoEnabled(), 0);

    // These settings return a number although they are not valid yet. A caller that must know
    // whether a setting was ever given has to ask isValid(), not compare the number.
    EXPECT_EQ (patch.getHoldMode(), 3);
    EXPECT_FALSE (patch.getHoldModeValue().isValid());
    EXPECT_FALSE (patch.getArpeggioModeValue().isValid());
    EXPECT_FALSE (patch.getArpeggioSpeedValue().isValid());
    EXPECT_FALSE (patch.getArpeggioLengthValue().isValid());
    EXPECT_EQ (patch.getPickSensitivity(), 1);
    EXPECT_FALSE (patch.getPickSensitivityValue().isValid());

    EXPECT_EQ (patch.getSelectedSlot(), -1);
    EXPECT_EQ (patch.getSlotNumber(), -1);
    EXPECT_EQ (patch.getDeviceVersion(), 226);
    EXPECT_EQ (patch.getFormatVersion(), 0);
    EXPECT_EQ (patch.getCreateTime(), 1700000000000LL);
    EXPECT_EQ (patch.getModTime(), 1700000000000LL);
    EXPECT_FALSE (patch.isModified());
    EXPECT_EQ (patch.getCommandChannel(), nullptr);

    // Parameter numbers and device forms of the offset values.
    EXPECT_EQ (patch.getSplitLowValue().getParameterNumber(), 71);
    EXPECT_EQ (patch.getSplitLowValue().getSecondParameterNumber(), 72);
    EXPECT_EQ (patch.getArpeggioSpeedValue().getSecondParameterNumber(), 77);
    EXPECT_EQ (patch.getBendRangeForPatchValue().getParameterNumber(), 112);
    // The device form of the arpeggio speed is the value less 10, so 130 is sent as 120 and the
    // smallest value is 10.
    patch.putArpeggioSpeed (130);
    EXPECT_EQ (patch.getArpeggioSpeedValue().getDeviceValue(), 120);
    EXPECT_EQ (patch.getArpeggioSpeedValue().getMin(), 10);
    EXPECT_EQ (patch.getArpeggioSpeedValue().getMax(), 255);

    for (int slot = 0; slot <= 4; ++slot)
        EXPECT_EQ (patch.getSlot (slot).getSlotNumber(), slot);

    // The sixth sound has its own accessor and takes number 5, after the slots 0 to 4.
    EXPECT_EQ (patch.getVgrSound().getSlotNumber(), 5);
}

TEST_F (PatchTest, CopyTakesNamesValuesSoundsAndMixerButNotMelodyOrSlot)
{
    Patch original;
    original.setStateFileBaseName ("Strings");
    // An empty displayed name falls back to the name, so the copy is expected to show "Strings".
    original.setDisplayedName ("");
    original.setAuditionText ("listen");
    original.setMelody ({ 60, 64, 67 });
    original.setSlotNumber (12);
    original.setFactoryPatch (true);
    original.setPropertyFromText ("arpeggioSpeed", "140", {});
    // 9 lies outside the hold modes 0 to 8 and leaves the value invalid. The copy has to take over
    // that state too, not just a number.
    original.setPropertyFromText ("holdMode", "9", {});
    original.setPropertyFromText ("programNumber", "33", "sound2");
    original.applyMixerState (juce::MemoryBlock ("mix", 3));
    // Added twice under one name, to show that a copy carries the count and not merely the name.
    original.addReference ("favoriteList");
    original.addReference ("favoriteList");
    original.markModified();
    // Moves time on before copying. The equal creation times below then prove that the copy took
    // the original's time instead of reading the clock.
    clock.advance (5000);

    Patch copy (original);

    EXPECT_EQ (copy.getName(), "Strings");
    EXPECT_EQ (copy.getDisplayedName(), "Strings");
    EXPECT_EQ (copy.getAuditionText(), "listen");
    EXPECT_TRUE (copy.getMelody().isEmpty());
    EXPECT_EQ (copy.getSlotNumber(), -1);
    EXPECT_EQ (copy.getFormatVersion(), 0);
    EXPECT_EQ (copy.getArpeggioSpeed(), 140);
    EXPECT_FALSE (copy.getHoldModeValue().isValid());
    EXPECT_EQ (copy.getSlot (2).getProgramNumber(), 33);
    EXPECT_EQ (copy.getMixerState(), original.getMixerState());
    // The mixer state was applied to the original, and the copy holds it both as its current and
    // as its saved state.
    EXPECT_EQ (copy.getSavedMixerState(), original.getMixerState());
    EXPECT_EQ (copy.getCreateTime(), original.getCreateTime());
    EXPECT_EQ (copy.getReferenceCount ("favoriteList"), 2);
    EXPECT_TRUE (copy.isFactoryPatch());
    EXPECT_TRUE (copy.isModified());
    EXPECT_TRUE (copy.isSameAs (original));

    // The copy's readouts come from the copy, not from the original.
    copy.putSplitLowText (40);
    // 40 is 1 * 32 + 8, hence string 1, fret 8. The original keeps its default 137.
    EXPECT_EQ (copy.getSplitLowValue().toText(), "String: 1 Fret: 8");
    EXPECT_EQ (original.getSplitLowValue().toText(), "String: 4 Fret: 9");

    // Assignment keeps the target's melody and slot number.
    Patch target;
    target.setStateFileBaseName ("strings");   // assignment leaves the slots' state-file names alone
    target.setMelody ({ 1 });
    target.setSlotNumber (7);
    // The target was named "strings" beforehand. As names are compared without case, it still
    // counts as the same patch as "Strings" after the assignment.
    target = original;
    EXPECT_EQ (target.getMelody().size(), 1);
    EXPECT_EQ (target.getSlotNumber(), 7);
    EXPECT_TRUE (target.isSameAs (original));
    EXPECT_EQ (target.getSavedMixerState(), original.getMixerState());
}

TEST_F (PatchTest, SameNamesIgnoreCaseButMixerBytesMustMatch)
{
    Patch a, b;
    a.setStateFileBaseName ("Bright Piano");
    b.setStateFileBaseName ("BRIGHT piano");
    EXPECT_TRUE (a.isSameAs (b));

    // An empty displayed name stands for the name, on either side.
    b.setDisplayedName ("Bright Piano");
    EXPECT_TRUE (a.isSameAs (b));
    EXPECT_TRUE (b.isSameAs (a));
    b.setDisplayedName ("Dark Piano");
    EXPECT_FALSE (a.isSameAs (b));
    b.setDisplayedName ({});

    // Both states are three bytes long and differ in the last one, so comparing sizes or the
    // beginning would not tell them apart.
    a.applyMixerState (juce::MemoryBlock ("abc", 3));
    b.applyMixerState (juce::MemoryBlock ("abd", 3));
    EXPECT_FALSE (a.isSameAs (b));

    // The stored bend ranges differ, 12 and 0, but 0 stands for the default of 12 semitones and
    // the patches compare as equal.
    Patch c, d;
    d.setPropertyFromText ("bendRangeForPatch", "0", {});
    c.setPropertyFromText ("bendRangeForPatch", "12", {});
    EXPECT_TRUE (c.isSameAs (d)) << "the other's bend range 0 reads as 12";

    // One program number in one slot is enough to make two patches differ, and the hold sound
    // counts like the others.
    d.setPropertyFromText ("programNumber", "1", "holdSound");
    EXPECT_FALSE (c.isSameAs (d));
}

TEST_F (PatchTest, TemplateCopyStartsAUserPatchUnderTheNewName)
{
    Patch factory;
    // Everything the template copy should drop is set here first: the audition text, the factory
    // mark and a reference. The displayed name is set as well, but that one is kept.
    factory.setStateFileBaseName ("Factory Pad");
    factory.setDisplayedName ("Pad");
    factory.setAuditionText ("audition");
    factory.setFactoryPatch (true);
    factory.addReference ("factoryPatchList");

    auto copy = factory.makeTemplateCopy ("My Pad");

    EXPECT_EQ (copy->getName(), "My Pad");
    EXPECT_EQ (copy->getDisplayedName(), "Pad");
    EXPECT_FALSE (copy->isFactoryPatch());
    EXPECT_TRUE (copy->getAuditionText().isEmpty());
    EXPECT_EQ (copy->getNumReferenceNames(), 0);
    // The slots carry the patch name themselves, so the new name has to reach them as well,
    // including the sixth sound.
    EXPECT_EQ (copy->getSlot (0).getPatchName(), "My Pad");
    EXPECT_EQ (copy->getVgrSound().getPatchName(), "My Pad");
    EXPECT_EQ (factory.getName(), "Factory Pad");
}

TEST_F (PatchTest, ReferenceCountsDropOneAtATime)
{
    Patch patch;
    patch.addReference ("rk4List");
    // The result says whether the patch is now free of references under that name: true when the
    // last one goes, false while some remain.
    EXPECT_TRUE (patch.removeReference ("rk4List"));
    EXPECT_EQ (patch.getNumReferenceNames(), 0);

    for (int i = 0; i < 3; ++i)
        patch.addReference ("favoriteList");

    patch.addReference ("Song A");
    // Three references less one leaves two, so the name stays listed and the result is false.
    EXPECT_FALSE (patch.removeReference ("favoriteList"));
    EXPECT_EQ (patch.getReferenceCount ("favoriteList"), 2);
    EXPECT_EQ (patch.getNumReferenceNames(), 2);
    // A name that was never added also gives true, because nothing is left under it.
    EXPECT_TRUE (patch.removeReference ("never named"));

    Patch other;
    other.copyNameMap (patch);
    EXPECT_EQ (other.getReferenceCount ("favoriteList"), 2);
    EXPECT_EQ (other.getReferenceCount ("Song A"), 1);
    other.clearReferences();
    EXPECT_EQ (other.getNumReferenceNames(), 0);
}

//==============================================================================
TEST_F (PatchTest, ReadoutTexts)
{
    Patch patch;

    struct Case { const char* key; int value; const char* text; };
    // The numbers are the values themselves, not property texts: pick sensitivity 5 reads "5"
    // here, although its stored text would be "4". The split point 223 is 6 * 32 + 31. Some modes
    // in the tables have no words and give an empty text, such as hold mode 5, which differs from
    // "Not Set" for mode 7.
    const Case cases[] = {
        { "splitLow",          223, "String: 6 Fret: 31" },
        { "splitHigh",         32,  "String: 1 Fret: 0" },
        { "arpeggioMode",      0,   "Sequential" },
        { "arpeggioMode",      3,   "Up Down" },
        { "arpeggioMode",      5,   "Not Set" },
        { "arpeggioMode",      6,   "" },
        { "polyForPatch",      0,   "Off" },
        { "polyForPatch",      1,   "On" },
        { "bendRangeForPatch", 1,   "1 semitone" },
        { "bendRangeForPatch", 24,  "24 semitone" },
        { "holdMode",          0,   "Block new MIDI notes" },
        { "holdMode",          2,   "Hold (down)" },
        { "holdMode",          5,   "" },
        { "holdMode",          7,   "Not Set" },
        { "arpeggioSpeed",     130, "130" },
        { "pickSensitivity",   5,   "5" },
    };

    for (const auto& c : cases)
    {
        // Setting and reading go through the value found by its key, so each case also checks that
        // the key leads to the value with the right readout.
        auto* value = patch.findValue (c.key);
        ASSERT_NE (value, nullptr) << c.key;
        value->setValue (c.value);
        EXPECT_EQ (value->toText(), c.text) << c.key << " " << c.value;
    }
}

TEST_F (PatchTest, PedalAndSustainPresentTheHoldMode)
{
    struct Case { int hold; int pedal; int sustain; const char* pedalText; const char* sustainText; };
    // One hold mode is shown through two values. Modes 0 and 1 belong to the sustain value, while
    // the pedal rests at 3 and reads "Unavailable". Modes 2, 3, 4 and 6 are the pedal's positions
    // 0 to 3, while the sustain value rests at 0. Mode 7 reads "Not Set" on both.
    const Case cases[] = {
        { 0, 3, 0, "Unavailable",  "Block new MIDI notes" },
        { 1, 3, 1, "Unavailable",  "Standard" },
        { 2, 0, 0, "Hold (down)",  "Unavailable" },
        { 3, 1, 0, "Hold (up)",    "Unavailable" },
        { 4, 2, 0, "Alternate",    "Unavailable" },
        { 6, 3, 0, "Loop",         "Unavailable" },
        { 7, 3, 0, "Not Set",      "Not Set" },
    };

    Patch patch;
    auto& pedal = *patch.findValue ("pedalMode");
    auto& sustain = *patch.findValue ("sustainMode");

    for (const auto& c : cases)
    {
        // Only the hold mode is written; pedal and sustain have to follow without being set
        // themselves.
        patch.putHoldMode (c.hold);
        EXPECT_EQ (pedal.getValue(), c.pedal) << c.hold;
        EXPECT_EQ (sustain.getValue(), c.sustain) << c.hold;
        EXPECT_EQ (pedal.toText(), c.pedalText) << c.hold;
        EXPECT_EQ (sustain.toText(), c.sustainText) << c.hold;
        EXPECT_TRUE (pedal.isValid());
    }

    // 9 is beyond the last hold mode, and both values derived from it become invalid along with
    // it.
    patch.putHoldMode (9);
    EXPECT_FALSE (pedal.isValid());
    EXPECT_FALSE (sustain.isValid());

    // Without a hold plug-in only the sustain shape can be changed.
    patch.putHoldMode (0);
    // Equal limits leave the pedal no room to move, so the write of 1 below changes nothing. The
    // sustain value has the range 0 to 1 and can be moved.
    EXPECT_EQ (pedal.getMin(), 7);
    EXPECT_EQ (pedal.getMax(), 7);
    EXPECT_EQ (sustain.getMin(), 0);
    EXPECT_EQ (sustain.getMax(), 1);
    pedal.setValue (1);
    EXPECT_EQ (patch.getHoldMode(), 0);
    sustain.setValue (1);
    EXPECT_EQ (patch.getHoldMode(), 1);
    // A sustain value outside 0 to 1 selects hold mode 0; it is not limited to 1.
    sustain.setValue (5);
    EXPECT_EQ (patch.getHoldMode(), 0);

    // Giving the hold slot a plug-in while the hold mode is 0 makes it "Hold (up)".
    auto holdPlugin = describePlugin ("Sustainer");
    // Clears the earlier marks, so the modified state checked below can only come from giving the
    // slot its plug-in.
    patch.clearModified();
    patch.setSoundSlotPlugin (Patch::holdSlot, &holdPlugin);
    EXPECT_EQ (patch.getHoldMode(), 3);
    EXPECT_TRUE (patch.isModified());
    EXPECT_EQ (pedal.getMin(), 0);
    EXPECT_EQ (pedal.getMax(), 3);
    EXPECT_EQ (sustain.getMin(), 7);
    EXPECT_EQ (sustain.getMax(), 7);

    // Pairs of pedal position and resulting hold mode, the reverse of the table above. Mode 5 is
    // left out, so position 3 gives 6. Position 9 does not exist and falls back to 3, "Hold (up)".
    const int holdForPedal[][2] = { { 0, 2 }, { 1, 3 }, { 2, 4 }, { 3, 6 }, { 9, 3 } };

    for (const auto& p : holdForPedal)
    {
        pedal.setValue (p[0]);
        EXPECT_EQ (patch.getHoldMode(), p[1]) << p[0];
    }

    // The last pair left the hold mode at 3. Had the write been taken, the mode would now be 1.
    sustain.setValue (1);
    EXPECT_EQ (patch.getHoldMode(), 3) << "sustain writes are ignored with a hold plug-in";

    // A device report of a mode the pedal cannot show is turned into "Loop".
    EXPECT_TRUE (patch.setHoldMode (1));
    // The pedal positions cover the modes 2, 3, 4 and 6, so the reported 1 has no position to
    // show.
    EXPECT_EQ (patch.getHoldMode(), 6);

    // Removing the plug-in turns a pedal-only mode into 0.
    patch.setSoundSlotPlugin (Patch::holdSlot, nullptr);
    // Loop needs the hold plug-in, so mode 6 cannot stay once the slot is empty.
    EXPECT_EQ (patch.getHoldMode(), 0);

    // Without a plug-in a reported pedal mode falls back to 0.
    EXPECT_TRUE (patch.setHoldMode (4));
    EXPECT_EQ (patch.getHoldMode(), 0);
    // An unknown mode is treated differently from one that does not fit: 9 makes the value
    // invalid, while 4 was replaced by 0. Both calls return true.
    EXPECT_TRUE (patch.setHoldMode (9));
    EXPECT_FALSE (patch.getHoldModeValue().isValid());
}

TEST_F (PatchTest, HoldPresentationSyncsWithoutMarkingTheChange)
{
    struct Case { bool plugin; int hold; int result; };
    // Without a plug-in the pedal modes and 7 fall to 0, while 1 and 8 stay. With one, 2 and 6
    // stay, and 0 and 5 become 3.
    const Case cases[] = {
        { false, 1, 1 }, { false, 4, 0 }, { false, 7, 0 }, { false, 8, 8 },
        { true,  2, 2 }, { true,  6, 6 }, { true,  0, 3 }, { true,  5, 3 },
    };

    for (const auto& c : cases)
    {
        Patch patch;
        auto d = juce::PluginDescription();
        d.name = "Holder";
        d.fileOrIdentifier = "/plugins/Holder";

        if (c.plugin)
            patch.setSoundSlotPlugin (Patch::holdSlot, &d);

        // Writes the number straight into the value and after the plug-in is set, because setting
        // the plug-in can itself change the hold mode.
        patch.getHoldModeValue().setValue (c.hold);
        // Cleared just before the sync, so a mark seen afterwards would be the work of
        // syncHoldPresentation().
        patch.clearModified();
        patch.syncHoldPresentation();
        EXPECT_EQ (patch.getHoldMode(), c.result) << c.plugin << " " << c.hold;
        EXPECT_FALSE (patch.isModified());
    }
}

TEST_F (PatchTest, ValuesByKey)
{
    Patch patch;

    // The lookup ignores case and must return the very object the getter returns, so addresses are
    // compared and not contents.
    EXPECT_EQ (patch.findValue ("HOLDMODE"), &patch.getHoldModeValue());
    EXPECT_EQ (patch.findValue ("arpeggiospeed"), &patch.getArpeggioSpeedValue());
    EXPECT_EQ (patch.findValue ("patchTempo"), &patch.getPatchTempoValue());
    // Not every property key has a value behind it here: tapTempoEnabled can be set as a property
    // text but is not found. The volume belongs to a sound and needs findSoundValue().
    EXPECT_EQ (patch.findValue ("tapTempoEnabled"), nullptr);
    EXPECT_EQ (patch.findValue ("volume"), nullptr);

    // The pedal mode exists once per patch, so asking for it under a slot number still gives the
    // patch's own value.
    EXPECT_EQ (patch.findSoundValue ("pedalMode", 2), &patch.getPedalModeValue());
    EXPECT_EQ (patch.findSoundValue ("transpose", 2), &patch.getSlot (2).getTransposeValue());
    EXPECT_EQ (patch.findSoundValue ("lsb", 0), &patch.getSlot (0).getMidiLSBValue());
    // Slot numbers run from 0 to 4 here. The sixth sound has number 5 but is not reached by this
    // lookup.
    EXPECT_EQ (patch.findSoundValue ("transpose", 5), nullptr);
    EXPECT_EQ (patch.findSoundValue ("transpose", -1), nullptr);

    // A stored 0 means that the patch gives no range of its own, and getBendRange() answers with
    // 12. Any code that needs the range in effect should use it rather than the stored number.
    patch.setPropertyFromText ("bendRangeForPatch", "0", {});
    EXPECT_EQ (patch.getBendRange(), 12);
    patch.setPropertyFromText ("bendRangeForPatch", "2", {});
    EXPECT_EQ (patch.getBendRange(), 2);
}

TEST_F (PatchTest, DeviceSideSettersMarkTheChangeOnly)
{
    Patch patch;

    // The argument is the device form, so 120 becomes the value 130. The result tells whether
    // anything changed.
    EXPECT_TRUE (patch.setArpeggioSpeed (120));
    EXPECT_EQ (patch.getArpeggioSpeed(), 130);
    EXPECT_TRUE (patch.isModified());

    patch.clearModified();
    // The same report again returns false and leaves the mark clear; a device that repeats itself
    // does not make the patch look edited.
    EXPECT_FALSE (patch.setArpeggioSpeed (120));
    EXPECT_FALSE (patch.isModified());

    EXPECT_TRUE (patch.setSplitLow (223));
    EXPECT_EQ (patch.getSplitLowString(), 6);
    // The tempo is limited to 127 rather than refused.
    EXPECT_TRUE (patch.setPatchTempo (300));
    EXPECT_EQ (patch.getPatchTempo(), 127);

    EXPECT_TRUE (patch.setArpeggioMode (4));
    // Mode 6 is accepted as a change, as the true result shows, but it leaves the value invalid.
    EXPECT_TRUE (patch.setArpeggioMode (6));
    EXPECT_FALSE (patch.getArpeggioModeValue().isValid());

    // The fret comes first, then the string. Frets run from 0 to 31 and strings from 1 to 6;
    // anything else is refused and the stored split point stays at 223.
    EXPECT_FALSE (patch.setSplitLowPosition (32, 3));
    EXPECT_FALSE (patch.setSplitLowPosition (5, 0));
    EXPECT_FALSE (patch.setSplitHighPosition (5, 7));
    EXPECT_EQ (patch.getSplitLow(), 223);
    EXPECT_TRUE (patch.setSplitHighPosition (5, 2));
    EXPECT_EQ (patch.getSplitHighString(), 2);
    EXPECT_EQ (patch.getSplitHighFret(), 5);

    EXPECT_FALSE (patch.putSplitLowFret (32));
    EXPECT_TRUE (patch.putSplitLowFret (3));
    // 131 is 4 * 32 + 3. Setting fret 3 while 223 is stored lands on string 4, although 223 itself
    // reads as string 6.
    EXPECT_EQ (patch.getSplitLow(), 131);
}

TEST_F (PatchTest, DeviceReportsFromAnotherThreadReachTheMessageThread)
{
    Patch patch;
    CountingListener listener;
    juce::ChangeBroadcaster target;
    target.addChangeListener (&listener);
    patch.setChangeTarget (&target);

    // Sends 200 reports for each of two settings from a thread that is not the message thread, as
    // a device connection may do.
    std::thread reporter ([&patch]
    {
        for (int form = 0; form < 200; ++form)
        {
            patch.setArpeggioSpeed (form);
            patch.setSplitLow (form);
        }
    });
    // Waiting for the thread to end comes first, so the checks read the outcome of the last
    // reports and nothing is still being written.
    reporter.join();

    // The last form sent is 199. As an arpeggio speed it is the value 199 + 10 = 209, while the
    // split point has no offset.
    EXPECT_EQ (patch.getArpeggioSpeed(), 209);
    EXPECT_EQ (patch.getSplitLow(), 199);
    EXPECT_TRUE (patch.isModified());

    // A slot change reaches the change target once, on the message thread.
    patch.clearModified();
    patch.instrumentChanged (true);
    // Repeated before any message has run, so both changes are pending together and should lead to
    // one notification.
    patch.instrumentChanged (true);
    EXPECT_TRUE (pumpUntil ([&] { return listener.calls > 0; }));
    // Pumps on after the first call has come; a second notification still in the queue would
    // otherwise go unseen.
    pumpMessages (20);
    EXPECT_EQ (listener.calls, 1);
    EXPECT_TRUE (patch.isModified());
    // Taking the mark also clears it, so the second call returns false. Whoever takes it first is
    // the one who has to act on it.
    EXPECT_TRUE (patch.takeSoundsChanged());
    EXPECT_FALSE (patch.takeSoundsChanged());

    // The listener lives on the stack of this test, so it is taken off the broadcaster before both
    // go out of scope.
    target.removeChangeListener (&listener);
}

TEST_F (PatchTest, AfterItsChangeMarksAreClearedAPatchIsNotModified)
{
    // A sound slot told of a change, as a plug-in or a device report does;
    // then the store writes the patch and clears its marks.
    Patch patch;
    patch.instrumentChanged (true);
    // The mark arrives by way of the message queue. Clearing before it has arrived would leave it
    // to turn up afterwards, and the check below would prove nothing.
    ASSERT_TRUE (pumpUntil ([&] { return patch.isModified(); }));

    patch.clearModified();
    EXPECT_FALSE (patch.isModified());
}

TEST_F (PatchTest, SoundLabels)
{
    Patch patch;

    struct Case { const char* pluginName; bool ready; const char* label; };
    // Known product names are found inside the plug-in name, without regard to case and version
    // number. Other names are shown as they are, and a slot whose flag is off reports its plug-in
    // as missing.
    const Case cases[] = {
        { "NI Guitar Rig 6",   true,  "Guitar Rig" },
        { "GUITAR RIG",        true,  "Guitar Rig" },
        { "SampleTank 4",      true,  "SampleTank" },
        { "No Sound",          true,  "No Sound" },
        { "Organ",             true,  "Organ" },
        { "Organ",             false, "Plugin missing" },
    };

    for (const auto& c : cases)
    {
        auto d = describePlugin (c.pluginName);
        patch.setSoundSlotPlugin (Patch::sound3Slot, &d);
        patch.setSoundSlotFlag (Patch::sound3Slot, c.ready);
        EXPECT_EQ (patch.getSoundLabel (Patch::sound3Slot), c.label) << c.pluginName;
    }

    // From here on sound 3 still holds the last case, Organ with its flag off, which is why not
    // all sounds count as loaded. The empty sound 2 has an empty label, not "Plugin missing".
    EXPECT_EQ (patch.getSoundLabel (Patch::sound2Slot), "");
    EXPECT_TRUE (patch.usesPlugin ("Organ"));
    EXPECT_FALSE (patch.allSoundsLoaded());
    EXPECT_FALSE (patch.allSoundsHardwareSynth());
    // A slot type that does not exist gives a null pointer, so callers must check before they read
    // the name.
    EXPECT_EQ (patch.getSoundPluginName (9), nullptr);
    EXPECT_EQ (*patch.getSoundPluginName (Patch::sound3Slot), "Organ");
}

//==============================================================================
TEST_F (PatchTest, PropertyTextsReadBackForEveryKey)
{
    struct Case { const char* key; const char* slot; const char* text; };
    // One patch goes through all the cases in turn, so where a key comes twice the later text
    // stays, and the checks at the end build on that.
    const Case cases[] = {
        { "displayedName",     "", "Shown Name" },
        { "holdMode",          "", "4" },
        { "splitLow",          "", "200" },
        { "splitHigh",         "", "223" },
        { "arpeggioMode",      "", "3" },
        { "arpeggioSpeed",     "", "30" },
        { "arpeggioSpeed",     "", "140" },
        { "arpeggioLength",    "", "0" },
        { "arpeggioLength",    "", "40" },
        { "pickSensitivity",   "", "4" },
        { "polyForPatch",      "", "1" },
        { "bendRangeForPatch", "", "7" },
        { "factoryPatch",      "", "1" },
        { "tapTempoEnabled",   "", "1" },
        { "patchTempo",        "", "96" },
    };

    Patch patch;

    for (const auto& c : cases)
    {
        ASSERT_TRUE (patch.setPropertyFromText (c.key, c.text, c.slot)) << c.key;
        EXPECT_EQ (patch.getPropertyText (c.key, c.slot), c.text) << c.key;
    }

    // Every sound row of the property table, in every slot.
    const std::pair<const char*, const char*> soundCases[] = {
        { "programNumber", "33" }, { "midiMSB", "2" }, { "midiLSB", "5" }, { "quantMode", "3" },
        { "transpose", "36" }, { "volume", "90" }, { "dynamicSensitivity", "15" },
        { "dynamicOffset", "4" }, { "reverb", "120" }, { "reverbUI", "50" }, { "volumeUI", "60" },
    };

    // Five slots with 11 keys each cover the 55 sound rows of the property table.
    for (auto* slot : { "sound1", "sound2", "sound3", "sound4", "holdSound" })
    {
        for (const auto& [key, text] : soundCases)
        {
            ASSERT_TRUE (patch.setPropertyFromText (key, text, slot));
            EXPECT_EQ (patch.getPropertyText (key, slot), text) << slot << " " << key;
        }
    }

    // The forms behind the texts.
    EXPECT_EQ (patch.getArpeggioLength(), 40);
    // The arpeggio length has an offset of 5 towards the device: 40 - 5 = 35. Its property text
    // holds the value, not the device form.
    EXPECT_EQ (patch.getArpeggioLengthValue().getDeviceValue(), 35);
    // The stored text counts from 0 and the getter from 1, so "4" is sensitivity 5.
    EXPECT_EQ (patch.getPickSensitivity(), 5);
    EXPECT_EQ (patch.getDisplayedName(), "Shown Name");
    EXPECT_TRUE (patch.isFactoryPatch());
    // The stored transpose is shifted by 24 to stay positive: 36 - 24 = 12 semitones up.
    EXPECT_EQ (patch.getSlot (4).getTranspose(), 12);
}

TEST_F (PatchTest, PropertyTextEdges)
{
    Patch patch;

    struct Case { const char* key; const char* text; const char* readBack; };
    // Split points start at 32, the open first string; lower numbers become 223, the off value.
    // Digits are read up to the first other character, so "64x" is 64. A flag is on for "1" and
    // not for "2", and the tempo stops at 127.
    const Case cases[] = {
        { "splitLow",        "31",   "223" },
        { "splitLow",        "32",   "32" },
        { "splitHigh",       "-5",   "223" },
        { "splitHigh",       "64x",  "64" },
        { "holdMode",        "+2",   "2" },
        { "arpeggioSpeed",   "abc",  "0" },
        { "factoryPatch",    "2",    "0" },
        { "patchTempo",      "400",  "127" },
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (patch.setPropertyFromText (c.key, c.text, {}));
        EXPECT_EQ (patch.getPropertyText (c.key, {}), c.readBack) << c.key << " " << c.text;
    }

    patch.setPropertyFromText ("holdMode", "9", {});
    EXPECT_FALSE (patch.getHoldModeValue().isValid());
    patch.setPropertyFromText ("arpeggioMode", "6", {});
    EXPECT_FALSE (patch.getArpeggioModeValue().isValid());

    patch.setStateFileBaseName ("Keys");
    EXPECT_EQ (patch.getPropertyText ("name", {}), "Keys");
    EXPECT_EQ (patch.getPropertyText ("displayedName", {}), "Keys");
    EXPECT_EQ (patch.getPropertyText ("HOLDMODE", {}), "0");
    // An unknown slot name reads as an empty text but does not refuse a write, so the true result
    // below does not mean that a value was stored under that name.
    EXPECT_EQ (patch.getPropertyText ("programNumber", "sound9"), "");
    // The name is readable as a property but cannot be changed this way.
    EXPECT_FALSE (patch.setPropertyFromText ("name", "Other", {}));
    // Writing needs the exact case of the key, unlike findValue().
    EXPECT_FALSE (patch.setPropertyFromText ("HoldMode", "1", {}));
    EXPECT_TRUE (patch.setPropertyFromText ("programNumber", "5", "sound9"));
    EXPECT_EQ (patch.getName(), "Keys");
}

TEST_F (PatchTest, PropertyListFollowsTheTable)
{
    Patch patch;
    // The list is empty until it is built, and lookups in it give null before that.
    EXPECT_EQ (patch.getPropertyCount(), 0);
    EXPECT_EQ (patch.findProperty ("holdMode", {}), nullptr);

    patch.buildPropertyList();
    ASSERT_EQ (patch.getPropertyCount(), Patch::getPropertyTable().getNumRows());

    patch.setPropertyFromText ("pickSensitivity", "9", {});
    patch.setPropertyFromText ("arpeggioSpeed", "30", {});
    patch.setPropertyFromText ("volume", "128", "sound3");
    // Brings the entries up to date with the values set above, before their texts are read.
    patch.refreshPropertyValues();

    juce::String text;
    // Row 8 of the property table is pickSensitivity, and the list keeps the same order. A row
    // inserted before it would shift this index.
    EXPECT_TRUE (patch.getPropertyValue (8, text));
    EXPECT_EQ (text, "9");

    juce::String display;
    patch.findProperty ("pickSensitivity", {})->getDisplayText (display);
    // Stored "9" is the tenth step and is shown as "P10".
    EXPECT_EQ (display, "P10");
    EXPECT_EQ (patch.findProperty ("arpeggioSpeed", {})->getValueText(), "30");
    EXPECT_EQ (patch.findProperty ("volume", "sound3")->getValueText(), "128");
    // The count is one past the last index and has to be refused.
    EXPECT_FALSE (patch.getPropertyValue (patch.getPropertyCount(), text));
    EXPECT_EQ (patch.findProperty ("volumeSendUI", "sound1"), nullptr);
}

//==============================================================================
TEST_F (PatchTest, UndoableSettingsRecordTheirTextsAndNames)
{
    Patch patch;
    auto& undo = patch.getUndoManager();
    // Starts from a known state through the plain setter, which records nothing: "0" is below 32
    // and turns into 223. The last undo has to come back to this number.
    patch.setPropertyFromText ("splitLow", "0", {});
    ASSERT_EQ (patch.getSplitLow(), 223);

    EXPECT_TRUE (patch.setPropertyUndoable ("splitLow", "200", {}, nullptr));
    EXPECT_TRUE (patch.setPropertyUndoable ("holdMode", "SUSTAIN", {}, nullptr));
    EXPECT_TRUE (patch.setPropertyUndoable ("splitHigh", "off", {}, nullptr));
    pumpMessages (10);

    EXPECT_EQ (patch.getSplitLow(), 200);
    EXPECT_EQ (patch.getHoldMode(), 1);
    EXPECT_EQ (patch.getSplitHigh(), 223);
    // The names quote the text as it was given, "SUSTAIN" and "off", and not the 1 and 223 it was
    // converted to.
    EXPECT_EQ (undoNamesOldestFirst (undo),
               juce::StringArray ({ "Setting property: splitLow to 200",
                                    "Setting property: holdMode to SUSTAIN",
                                    "Setting property: splitHigh to off" }));

    // Not listed in the property table, or refused by the patch: nothing is recorded.
    EXPECT_FALSE (patch.setPropertyUndoable ("volumeSendUI", "1", "sound1", nullptr));
    EXPECT_FALSE (patch.setPropertyUndoable ("name", "Renamed", {}, nullptr));
    // A refused setting must not leave an action behind, or the next undo would seem to do
    // nothing.
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 0);
    EXPECT_EQ (undoNamesOldestFirst (undo).size(), 3);
    EXPECT_EQ (patch.getSlot (1).getVolumeSendUIValue().getValue(), 0);

    ASSERT_TRUE (undo.undo());
    // The first undo takes back splitHigh, the second holdMode; splitLow is still 200 until the
    // third.
    ASSERT_TRUE (undo.undo());
    pumpMessages (10);
    EXPECT_EQ (patch.getHoldMode(), 3) << "the old text of an unset hold mode is its number";
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (patch.getSplitLow(), 223);

    ASSERT_TRUE (undo.redo());
    // Two redos bring back splitLow and holdMode. The splitHigh change stays undone.
    ASSERT_TRUE (undo.redo());
    pumpMessages (10);
    EXPECT_EQ (patch.getSplitLow(), 200);
    EXPECT_EQ (patch.getHoldMode(), 1);
}

TEST_F (PatchTest, UndoOfArpeggioAndSoundPropertiesKeepsTheirForms)
{
    Patch patch;
    auto& undo = patch.getUndoManager();

    struct Case { const char* key; const char* slot; const char* before; const char* after; };
    // Each setting stores its text in another form, plain, counted from 0 or shifted by 24, so an
    // undo that mixed up text and value would come back with a wrong number.
    const Case cases[] = {
        { "arpeggioSpeed",   "",          "30",  "140" },
        { "arpeggioLength",  "",          "0",   "20" },
        { "pickSensitivity", "",          "4",   "P8" },
        { "transpose",       "sound2",    "24",  "30" },
        { "volume",          "holdSound", "128", "0" },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (patch.setPropertyUndoable (c.key, c.before, c.slot, nullptr)) << c.key;
        // Compares with the text the patch reports and not with the one given, because words are
        // converted: "P8" reads back as "7".
        const auto stored = patch.getPropertyText (c.key, c.slot);
        ASSERT_TRUE (patch.setPropertyUndoable (c.key, c.after, c.slot, nullptr)) << c.key;
        const auto changed = patch.getPropertyText (c.key, c.slot);
        EXPECT_NE (changed, stored) << c.key;

        // Setting before and after are two transactions, so one undo returns to the first text and
        // not to the state before the case.
        ASSERT_TRUE (undo.undo());
        pumpMessages (5);
        EXPECT_EQ (patch.getPropertyText (c.key, c.slot), stored) << c.key;
        ASSERT_TRUE (undo.redo());
        EXPECT_EQ (patch.getPropertyText (c.key, c.slot), changed) << c.key;
    }

    // The last step of each case was a redo, so the second texts are in effect: "P8" gives
    // sensitivity 8, and transpose "30" gives 30 - 24 = 6.
    EXPECT_EQ (patch.getArpeggioSpeed(), 140);
    EXPECT_EQ (patch.getArpeggioLength(), 20);
    EXPECT_EQ (patch.getPickSensitivity(), 8);
    EXPECT_EQ (patch.getSlot (2).getTranspose(), 6);
}

TEST_F (PatchTest, ValueChangesThroughTheValueAreUndoable)
{
    Patch patch;
    patch.setPropertyFromText ("arpeggioSpeed", "30", {});
    patch.setPropertyFromText ("splitLow", "223", {});
    auto& undo = patch.getUndoManager();

    patch.getArpeggioSpeedValue().setValueUndoable (130);
    // Fret 3 on string 2 is 2 * 32 + 3 = 67. This setter is undoable as well and is recorded under
    // the property key splitLow.
    EXPECT_TRUE (patch.setSplitLowPosition (3, 2));
    EXPECT_EQ (patch.getArpeggioSpeed(), 130);
    EXPECT_EQ (patch.getSplitLow(), 67);
    EXPECT_EQ (undoNamesOldestFirst (undo),
               juce::StringArray ({ "Setting property: arpeggioSpeed to 130",
                                    "Setting property: splitLow to 67" }));

    ASSERT_TRUE (undo.undo());
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (patch.getSplitLow(), 223);
    EXPECT_EQ (patch.getArpeggioSpeed(), 30);

    // Redo starts with the change undone last, which is the older one, the arpeggio speed.
    ASSERT_TRUE (undo.redo());
    EXPECT_EQ (patch.getArpeggioSpeed(), 130);

    // A sound's value records its device form under its slot.
    patch.getSlot (2).getTransposeValue().setValueUndoable (6);
    EXPECT_EQ (patch.getSlot (2).getTranspose(), 6);
    // The newest description comes first. The value 6 is recorded as 6 + 24 = 30, the form that
    // the property text uses.
    EXPECT_EQ (undo.getUndoDescriptions()[0], "Setting property: transpose to 30");
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (patch.getSlot (2).getTranspose(), 0);
}

TEST_F (PatchTest, ThreeChangesMakeThreeTransactionsOnTheGivenManager)
{
    Patch patch;
    juce::UndoManager storeManager;

    // A null manager stands for the patch's own one; a given manager receives the change instead.
    // The two histories stay apart, so the patch's own manager cannot undo the two changes below.
    patch.setPropertyUndoable ("polyForPatch", "1", {}, nullptr);
    patch.setPropertyUndoable ("arpeggioMode", "UP_DOWN", {}, &storeManager);
    patch.setPropertyUndoable ("quantMode", "Trigger", "sound4", &storeManager);

    EXPECT_EQ (undoNamesOldestFirst (patch.getUndoManager()),
               juce::StringArray ({ "Setting property: polyForPatch to 1" }));
    EXPECT_EQ (undoNamesOldestFirst (storeManager),
               juce::StringArray ({ "Setting property: arpeggioMode to UP_DOWN",
                                    "Setting property: quantMode to Trigger" }));
    EXPECT_EQ (patch.getArpeggioMode(), 3);
    EXPECT_EQ (patch.getSlot (4).getQuantMode(), 3);
}

TEST_F (PatchTest, PendingDeviceChangesApplyOnlyWhenSelected)
{
    Patch patch;
    auto& state = patch.getEditState();

    // Both changes come as device forms with the old and the new text. The last argument is the
    // slot name, which is empty for a setting of the patch itself.
    state.addPendingChange (new PendingPropertyChange ("arpeggioSpeed", "Arp speed", "int", "30", "50", {}));
    state.addPendingChange (new PendingPropertyChange ("volume", "Volume", "int", "0", "100", "sound2"));

    // Starts with nothing selected, so applying has to return false, leave no undo step and not
    // count as applied.
    for (int i = 0; i < state.getNumPendingChanges(); ++i)
        state.getPendingChange (i)->selected = false;

    EXPECT_TRUE (patch.hasUnmatchedFields());
    EXPECT_FALSE (state.applyPendingPropertyChanges());
    EXPECT_FALSE (state.wasApplied());
    EXPECT_EQ (patch.getUndoManager().getUndoDescriptions().size(), 0);

    // Index 1 is the volume of sound 2. The arpeggio speed at index 0 stays unselected and its
    // value must remain invalid.
    state.getPendingChange (1)->selected = true;
    EXPECT_TRUE (state.applyPendingPropertyChanges());
    EXPECT_TRUE (state.wasApplied());
    EXPECT_EQ (patch.getSlot (2).getVolume(), 100);
    EXPECT_FALSE (patch.getArpeggioSpeedValue().isValid());
    EXPECT_EQ (state.getPendingChange (2), nullptr);

    state.getPendingChange (0)->selected = true;
    // True while both changes were unselected, false now that both are selected.
    EXPECT_FALSE (patch.hasUnmatchedFields());
    EXPECT_TRUE (state.applyPendingPropertyChanges());
    EXPECT_EQ (patch.getArpeggioSpeed(), 60) << "the device's form 50 is the value 60";
}

TEST_F (PatchTest, ReloadFromStoredXmlGivesUpUnsavedChanges)
{
    Patch patch;
    EXPECT_FALSE (patch.reloadFromStoredXml()) << "nothing kept yet";

    const auto synth = describePlugin ("Synth A");
    patch.setStateFileBaseName ("Kept");
    patch.setSoundSlotPlugin (Patch::sound1Slot, &synth);
    patch.setSplitLow (100);
    // Keeps the patch's XML at this point; the reload below comes back to it. Whatever is set
    // after this line counts as unsaved.
    patch.markAsSaved();
    patch.clearModified();

    // Unsaved: another plug-in in sound 2, a state in sound 1, a split point, the mixer.
    const auto other = describePlugin ("Synth B");
    patch.setSoundSlotPlugin (Patch::sound2Slot, &other);
    patch.setSoundSlotState (Patch::sound1Slot, juce::MemoryBlock ("abc", 3));
    patch.setSplitLow (140);
    patch.applyMixerState (juce::MemoryBlock ("mix", 3));
    ASSERT_TRUE (patch.isModified());

    EXPECT_TRUE (patch.reloadFromStoredXml());

    EXPECT_FALSE (patch.isModified());
    EXPECT_EQ (patch.getSplitLow(), 100);
    EXPECT_EQ (*patch.getSoundPluginName (Patch::sound1Slot), "Synth A");
    // The pointer is still valid for an empty slot and leads to an empty name, unlike the null
    // given for a slot type that does not exist.
    EXPECT_TRUE (patch.getSoundPluginName (Patch::sound2Slot)->isEmpty());
    EXPECT_TRUE (patch.getMixerState().isEmpty());

    // Sound 1 keeps its plug-in, since that was part of the kept XML, but loses the state that was
    // added later.
    juce::MemoryBlock state;
    patch.getSoundSlotState (Patch::sound1Slot, state);
    EXPECT_TRUE (state.isEmpty());
    EXPECT_NE (patch.getKeptXml(), nullptr) << "the kept XML stays for the next reload";
}

TEST_F (PatchTest, StoringAHostedPluginsStateMarksThePluginDataOnlyWhenItDiffers)
{
    Patch patch;
    const auto synth = describePlugin ("Synth A");
    patch.setSoundSlotPlugin (Patch::vgrSlot, &synth);
    // Sound 1 gets a plug-in too, because the misdirected state at the end of the test is expected
    // to land there.
    patch.setSoundSlotPlugin (Patch::sound1Slot, &synth);
    patch.clearModified();

    const juce::MemoryBlock state ("abc", 3);
    EXPECT_TRUE (patch.storeSoundSlotState (state, Patch::vgrSlot));
    EXPECT_TRUE (patch.hasPluginDataChanged());
    EXPECT_TRUE (patch.isModified());

    // The same state again is no change, and saving clears the mark.
    patch.clearModified();
    // Equal bytes return false and leave both marks clear, so a plug-in that hands over its
    // unchanged state does not make the patch look edited.
    EXPECT_FALSE (patch.storeSoundSlotState (state, Patch::vgrSlot));
    EXPECT_FALSE (patch.hasPluginDataChanged());
    EXPECT_FALSE (patch.isModified());

    // A slot type outside 0..5 goes to sound 1, not past the slots.
    EXPECT_TRUE (patch.storeSoundSlotState (juce::MemoryBlock ("xyz", 3), 9));
    juce::MemoryBlock inSound1, inVgr;
    patch.getSoundSlotState (Patch::sound1Slot, inSound1);
    patch.getSoundSlotState (Patch::vgrSlot, inVgr);
    EXPECT_EQ (inSound1, juce::MemoryBlock ("xyz", 3));
    // The state stored for the sixth sound earlier must survive the call with the wrong slot type.
    EXPECT_EQ (inVgr, state);
}
