/*
 * Drives a GuitarNavigation through its menu tree, direct buttons, split learning and press
 * timing, and checks what reaches the values it edits. Presses enter through handleButton, or
 * through buttonPressed, buttonReleased and queueButton, and results are read back from the patch
 * table, the global settings, the status and the steps recorded by the play model. SetUp connects
 * the settings and the play model before a test presses anything. Menu walks need enterMenuMode
 * first, because outside the menu the same buttons act on the patch. Change messages arrive later,
 * so tests pump the message loop before they look at a counter.
 */
#include "support/ChannelStandIns.h"
#include "support/KVTestFixture.h"

#include "device/models/GlobalSettings.h"
#include "device/models/GuitarNavigation.h"
#include "device/models/GuitarStatus.h"
#include "play/PlayModel.h"
#include "device/values/ZIntWithValid.h"
#include "patches/record/Patch.h"

#include <map>

namespace
{
    /** Remote values by key, and by key within a sound slot. */
    class ValueTable : public KVModel
    {
    public:
        // Creates the value or replaces the one stored under the same key and sound. A reference
        // from an earlier add for that pair dangles after a replacement, so values are fetched
        // again with get.
        ZIntWithValid& add (const juce::String& key, int value, int lo, int hi, int sound = -1)
        {
            // Keys are lower-cased here and in each lookup, so "splitLow" and "splitlow" name the
            // same entry.
            auto& v = values[{ key.toLowerCase(), sound }];
            v = std::make_unique<ZIntWithValid> (value, 0);
            v->setRange (lo, hi);
            return *v;
        }

        // For tests that know the value exists: at() throws std::out_of_range on a missing entry,
        // where the find methods return nullptr.
        ZIntWithValid& get (const juce::String& key, int sound = -1)
        {
            return *values.at ({ key.toLowerCase(), sound });
        }

        ZIntWithValid* findValue (const juce::String& key) override
        {
            // Sound -1 marks a value that belongs to no sound. "quantMode" is stored under sounds
            // 0 to 4 only, so looking it up without a sound gives nullptr.
            return findSoundValue (key, -1);
        }

        ZIntWithValid* findSoundValue (const juce::String& key, int sound) override
        {
            auto it = values.find ({ key.toLowerCase(), sound });
            return it != values.end() ? it->second.get() : nullptr;
        }

    private:
        // Each value lives in its own allocation, so pointers handed out by the find methods stay
        // valid while other entries are added.
        std::map<std::pair<juce::String, int>, std::unique_ptr<ZIntWithValid>> values;
    };

    /** The current patch's values as the tree and the direct buttons use them. */
    struct PatchValues : ValueTable
    {
        // Values start at 0. The ranges matter because a test can only set and step a value within
        // them; a key the menu uses but this list lacks would be looked up as nullptr.
        PatchValues()
        {
            add ("polyForPatch", 0, 0, 1);
            add ("splitLow", 0, 0, 255);
            add ("splitHigh", 0, 0, 255);
            add ("sustainMode", 0, 0, 3);
            add ("pickSensitivity", 0, 0, 10);

            // Slots 0 to 4 are five sounds. The menu reaches slot 0 as "Pedal Sound" and slot 3 as
            // "Sound 3".
            for (int sound = 0; sound <= 4; ++sound)
            {
                add ("dynamicSensitivity", 0, 0, 9, sound);
                add ("dynamicOffset", 0, 0, 9, sound);
                add ("transpose", 0, -24, 24, sound);
                add ("quantMode", 0, 0, 4, sound);
            }

            // Stored for slot 0 alone, so asking for the pedal mode of sounds 1 to 4 gives
            // nullptr.
            add ("pedalMode", 0, 0, 3, 0);
        }
    };

    /** Counts the progress windows the context is asked to close. */
    struct ProgressContext : ModelContext
    {
        using ModelContext::ModelContext;
        void closeProgress() override             { ++progressClosed; }
        // Counts calls instead of setting a flag, so a test can tell one close from several.
        int progressClosed = 0;
    };

    /** Records what the navigation asks of the play model. */
    struct RecordingPlayModel : PlayModel
    {
        explicit RecordingPlayModel (KVContext* c) : PlayModel (c, DetachedFromStore {})
        {
            // The patch number belongs to the play model's own table, not to the patch, so
            // "Current Patch" in the menu still resolves through findValue below.
            values.add ("patchNum", 0, 0, 239);
        }

        // Hands out whatever the test put in patch, including nullptr for the case of no current
        // patch.
        KVModel* getCurrentPatchValues() override { return patch; }
        void triggerPatchChangeUpdate() override  { ++updatesTriggered; }

        // Keeps the step amount, which arrives as the last argument, and ignores other kinds of
        // change. The order of steps is therefore the order in which the navigation asked for
        // them.
        void queueChange (int kind, int, int extra) override
        {
            if (kind == PatchChangeQueue::stepPatch)
                steps.push_back (extra);
        }

        ZIntWithValid* findValue (const juce::String& key) override               { return values.findValue (key); }
        ZIntWithValid* findSoundValue (const juce::String& k, int s) override     { return values.findSoundValue (k, s); }

        // Not owned. SetUp points it at the fixture's table, and tests replace it with a real
        // Patch or with nullptr.
        KVModel* patch = nullptr;
        ValueTable values;
        std::vector<int> steps;
        int updatesTriggered = 0;
    };

    // Counts callbacks, not sends: JUCE merges change messages that are still pending into one
    // callback. Tests therefore check for zero or more than zero, not for an exact count.
    struct MessageCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override  { ++count; }
        int count = 0;
    };

    constexpr auto click = GuitarNavigation::click;
    constexpr auto queued = GuitarNavigation::queuedPress;
    constexpr auto hold = GuitarNavigation::hold;
}

class GuitarNavigationTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        playModel.patch = &patch;
        navigation.setGlobalSettings (&globals);
        navigation.setPlayModel (&playModel);
    }

    /** Walks from the selected entry through the named children with the
        buttons: down to the child, then enter.
    */
    void walk (std::initializer_list<const char*> path)
    {
        // Each name is looked up below the entry reached by the previous one, so the path starts
        // at the current selection and not at the root. Menu mode must be on: outside it, the
        // buttons would step the patch and the loops below would not end.
        for (auto* name : path)
        {
            auto* from = navigation.getSelectedNode();
            auto* child = from->findChild (name);
            // ASSERT ends only this helper, and the calling test goes on. The check also keeps the
            // second loop from searching for a child that does not exist.
            ASSERT_NE (child, nullptr) << name;

            // An entry may still have a highlight from an earlier visit. Going to the top first
            // lets the downward search below find children above it too.
            while (from->highlight > 0)
                navigation.handleButton (3, click);

            while (from->getChild (from->highlight) != child)
                navigation.handleButton (2, click);

            navigation.handleButton (0, click);
            ASSERT_EQ (navigation.getSelectedNode(), child);
        }
    }

    juce::String valueText()
    {
        // A failed lookup is reported here and the text stays empty, so the caller's comparison
        // fails as well.
        juce::String text;
        EXPECT_TRUE (navigation.getNodeValueText (text));
        return text;
    }

    int quantModes (int sound)  { return patch.get ("quantMode", sound).getValue(); }

    // Declaration order matters: the context, the settings, the play model and the navigation are
    // built from objects declared above them. Destruction runs in reverse, so the navigation goes
    // before everything it points to.
    GuitarStatus status;
    ProgressContext context { &status };
    GlobalSettings globals { context };
    PatchValues patch;
    RecordingPlayModel playModel { &context };
    GuitarNavigation navigation { &status };
};

//==============================================================================
TEST_F (GuitarNavigationTest, WalkingReachesEachKindOfValue)
{
    // The expected value is compared by address, so reaching a different value that happens to
    // hold the same number does not pass.
    struct Case { std::vector<const char*> path; ZIntWithValid* expected; };

    const std::vector<Case> cases {
        { { "Tuner" },                                                            status.findValue ("showTuner") },
        { { "Global Parameters", "Sensitivity", "Low E" },                        &globals.getGlobal (GlobalSettings::sensitivityLowE) },
        { { "Global Parameters", "Bend Range" },                                  &globals.getGlobal (GlobalSettings::bendRange) },
        { { "Patch Parameters", "Touch Sensitivity" },                            &patch.get ("pickSensitivity") },
        { { "Patch Parameters", "Sound Parameters", "Sound 3", "Transpose" },     &patch.get ("transpose", 3) },
        { { "Patch Parameters", "Sound Parameters", "Pedal Sound", "Pitchbend" }, &patch.get ("quantMode", 0) },
        { { "Patch Parameters", "Sound Parameters", "Pedal Sound", "Pedal Mode" },&patch.get ("pedalMode", 0) },
        { { "Current Patch", "Patch" },                                           &playModel.values.get ("patchNum") },
    };

    for (auto& c : cases)
    {
        // A new navigation for each case starts with its highlights at the top, which the search
        // below relies on because it only moves down.
        GuitarNavigation nav { &status };
        nav.setGlobalSettings (&globals);
        nav.setPlayModel (&playModel);
        nav.enterMenuMode();

        for (auto* name : c.path)
        {
            auto* from = nav.getSelectedNode();
            auto* child = from->findChild (name);
            ASSERT_NE (child, nullptr) << name;

            while (from->getChild (from->highlight) != child)
                nav.handleButton (2, click);

            nav.handleButton (0, click);
        }

        // Without this check, a failed status lookup in the table would equal a missing selection,
        // and nullptr would match nullptr.
        ASSERT_NE (c.expected, nullptr);
        EXPECT_EQ (nav.getSelectedValue(), c.expected) << c.path.back();

        // Back out to the root with button 1, one level per press, and no further.
        for (size_t i = 0; i < c.path.size() + 2; ++i)
            nav.handleButton (1, click);

        // Two presses more than the path is long: a path of three names gets five, and the last
        // two must leave both the root selection and menu mode as they are.
        EXPECT_EQ (nav.getSelectedNode(), &nav.getRoot());
        EXPECT_TRUE (nav.isMenuMode());
    }
}

TEST_F (GuitarNavigationTest, EveryLeafEditsAValueOfTheRealModels)
{
    // The real Patch replaces the table here, so a key in the menu tree that the patch does not
    // know shows up as a null selected value.
    Patch realPatch;
    playModel.patch = &realPatch;

    std::vector<std::vector<int>> leafPaths;
    // Collects the child indices from the root to each entry without children. It is a
    // std::function because the lambda calls itself by name, and path is taken by value so
    // siblings do not see each other's indices.
    std::function<void (NavigationNode&, std::vector<int>)> collect = [&] (NavigationNode& node, std::vector<int> path)
    {
        if (! node.hasChildren())
            leafPaths.push_back (path);

        for (int i = 0; i < node.getNumChildren(); ++i)
        {
            auto childPath = path;
            childPath.push_back (i);
            collect (*node.getChild (i), childPath);
        }
    };
    collect (navigation.getRoot(), {});
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE (leafPaths.empty());

    for (auto& path : leafPaths)
    {
        // The indices were collected from the fixture's navigation and are replayed on a new one,
        // whose tree has the same shape and whose highlights have not been moved.
        GuitarNavigation nav { &status };
        nav.setGlobalSettings (&globals);
        nav.setPlayModel (&playModel);
        nav.enterMenuMode();

        // A group with a single leaf already stands for it; entering stops there.
        for (int index : path)
        {
            if (! nav.getEffectiveNode()->hasChildren())
                break;

            // The highlight starts at 0, so pressing button 2 as many times as the index lands on
            // that child; index 2 takes two presses.
            for (int i = 0; i < index; ++i)
                nav.handleButton (2, click);

            nav.handleButton (0, click);
        }

        auto* leafNode = nav.getEffectiveNode();
        ASSERT_FALSE (leafNode->hasChildren());

        // Key and name go into the message because the same check runs for each leaf, and the path
        // of indices alone would be hard to read.
        EXPECT_NE (nav.getSelectedValue(), nullptr) << leafNode->name << " (" << leafNode->key << ")";

        juce::String text;
        EXPECT_TRUE (nav.getNodeValueText (text)) << leafNode->name;
        // Entering a split entry starts learning, so it is ended before this navigation goes out
        // of scope.
        nav.setSplitLearning (false);
    }

    // The direct buttons reach the real patch's sounds and poly flag.
    navigation.handleButton (4, click);
    // The real patch's starting mode is not assumed. Sound 1 is read after the press and serves as
    // the reference for the other sounds.
    const int mode = realPatch.findSoundValue ("quantMode", 1)->getValue();

    for (int sound = 0; sound <= 4; ++sound)
        EXPECT_EQ (realPatch.findSoundValue ("quantMode", sound)->getValue(), mode) << sound;

    navigation.handleButton (0, click);
    // Button 0 moves to the next mode and wraps after 3: from 0 it gives 1, from 3 it gives 0.
    EXPECT_EQ (realPatch.findSoundValue ("quantMode", 0)->getValue(), mode == 3 ? 0 : mode + 1);

    auto* poly = realPatch.findValue ("polyForPatch");
    ASSERT_NE (poly, nullptr);
    const int polyBefore = poly->getValue();
    navigation.handleButton (1, click);
    EXPECT_EQ (poly->getValue(), polyBefore == 0 ? 1 : 0);
}

TEST_F (GuitarNavigationTest, HighlightStaysWithinTheChildren)
{
    navigation.enterMenuMode();

    // Already at the top, so this press must neither go below 0 nor wrap to the last entry.
    navigation.handleButton (3, click);
    EXPECT_EQ (navigation.getRoot().highlight, 0);

    for (int i = 0; i < 10; ++i)
        navigation.handleButton (2, click);

    // The root's last child has index 3, so ten presses stop there and do not wrap.
    EXPECT_EQ (navigation.getRoot().highlight, 3);

    // Button 4 must leave the highlight alone in the menu; otherwise the next press would enter
    // something other than the last entry.
    navigation.handleButton (4, click);
    navigation.handleButton (0, click);
    EXPECT_EQ (navigation.getSelectedNode()->name, "Current Patch");
    EXPECT_EQ (navigation.getSelectedNode()->highlight, 0);
}

TEST_F (GuitarNavigationTest, SensitivityGroupStandsForItsLeafAndStepsClamped)
{
    navigation.enterMenuMode();
    walk ({ "Global Parameters", "Sensitivity", "High E" });

    // "High E" is the selected node, but the effective node is the leaf it stands for. The value
    // and its steps come from that leaf.
    ASSERT_EQ (navigation.getEffectiveNode()->name, "Sensitivity - High E");
    auto& value = globals.getGlobal (GlobalSettings::sensitivityHighE);
    ASSERT_EQ (navigation.getSelectedValue(), &value);

    const int lo = value.getMin(), hi = value.getMax();
    // The start values below reach from lo + 2 to hi - 1. More than three steps of range keep
    // cases from the low end clear of the upper limit.
    ASSERT_GT (hi - lo, 3);

    struct Case { int start, button, action, expected; };

    // A click moves by one and a queued press by two, limited to the range: from hi - 1 a queued
    // step would give hi + 1 and stops at hi. Button 4 leaves the value unchanged.
    const Case cases[] = {
        { lo,      2, click,  lo + 1 },
        { lo,      2, queued, lo + 2 },
        { hi - 1,  2, click,  hi },
        { hi - 1,  2, queued, hi },
        { hi,      2, queued, hi },
        { lo + 2,  3, click,  lo + 1 },
        { lo + 2,  3, queued, lo },
        { lo + 1,  3, queued, lo },
        { lo,      3, click,  lo },
        { lo + 1,  4, click,  lo + 1 },
    };

    for (auto& c : cases)
    {
        value.setValue (c.start);
        navigation.handleButton (c.button, c.action);
        EXPECT_EQ (value.getValue(), c.expected) << "from " << c.start << " button " << c.button << " action " << c.action;
    }

    // Button 1 leaves the group that stood for the value.
    navigation.handleButton (1, click);
    EXPECT_EQ (navigation.getSelectedNode()->name, "Sensitivity");
}

// A change made directly on the value, without a button, has to reach listeners of the navigation
// while that value is selected.
TEST_F (GuitarNavigationTest, SelectedValueChangesAreAnnounced)
{
    MessageCounter counter;
    navigation.addChangeListener (&counter);
    navigation.enterMenuMode();
    walk ({ "Patch Parameters", "Sustain" });
    // Delivers the messages caused by the walk itself, so that the reset counter sees only the
    // change made next.
    pumpMessages (20);
    counter.count = 0;

    patch.get ("sustainMode").setValue (2);
    EXPECT_TRUE (pumpUntil ([&] { return counter.count > 0; }));

    // Once left, the value is no longer listened to.
    navigation.handleButton (1, click);
    pumpMessages (20);
    counter.count = 0;
    patch.get ("sustainMode").setValue (3);
    // Absence cannot be waited for with a condition, so the loop runs for a fixed time in which a
    // stray message would arrive.
    pumpMessages (50);
    EXPECT_EQ (counter.count, 0);

    navigation.removeChangeListener (&counter);
}

TEST_F (GuitarNavigationTest, ValueTexts)
{
    navigation.enterMenuMode();
    walk ({ "Patch Parameters", "Touch Sensitivity" });

    // The text changes at 6: values up to 5 show their own number, and from 6 on the count
    // restarts at 1, so 7 reads as "Fingerstyle 2".
    const std::pair<int, const char*> touch[] = {
        { 0, "Pick 0" }, { 3, "Pick 3" }, { 5, "Pick 5" }, { 6, "Fingerstyle 1" }, { 7, "Fingerstyle 2" },
    };

    for (auto& [v, text] : touch)
    {
        patch.get ("pickSensitivity").setValue (v);
        EXPECT_EQ (valueText(), text) << v;
    }

    // Without a current patch there is nothing to show.
    playModel.patch = nullptr;
    juce::String text = "unchanged";
    // The entry stays selected while its model disappears, so the text is looked up from the
    // current patch at each call and the method returns false.
    EXPECT_FALSE (navigation.getNodeValueText (text));

    // Other values show their own text: the tuner entry reads "On" or "Off".
    navigation.handleButton (1, click);
    navigation.handleButton (1, click);
    // Two presses have gone from the value to "Patch Parameters" and on to the root, where "Tuner"
    // is a child.
    walk ({ "Tuner" });
    status.findValue ("showTuner")->setValue (1);
    EXPECT_EQ (valueText(), status.formatValue (*status.findValue ("showTuner")));
    EXPECT_EQ (valueText(), "On");
}

//==============================================================================
TEST_F (GuitarNavigationTest, DirectButtonsCycleAndToggleQuantizeModeOfAllSounds)
{
    struct Case { int button, sound1Before, expected; };

    // Button 0 cycles 0, 1, 2, 3 and back to 0. Button 4 switches between 3 and 0, and goes to 3
    // from a mode that is neither, as the case starting at 1 shows.
    const Case cases[] = {
        { 0, 0, 1 }, { 0, 1, 2 }, { 0, 2, 3 }, { 0, 3, 0 },
        { 4, 3, 0 }, { 4, 0, 3 }, { 4, 1, 3 },
    };

    for (auto& c : cases)
    {
        patch.get ("quantMode", 1).setValue (c.sound1Before);

        // Sound 1 alone decides the new mode. The others start at 4, which no case expects, so a
        // sound that is skipped fails its check.
        for (int sound : { 0, 2, 3, 4 })
            patch.get ("quantMode", sound).setValue (4);

        navigation.handleButton (c.button, click);

        for (int sound = 0; sound <= 4; ++sound)
            EXPECT_EQ (quantModes (sound), c.expected) << "button " << c.button << " from " << c.sound1Before << " sound " << sound;
    }

    // Button 4 acts on any action; button 0 held shows the tuner instead.
    patch.get ("quantMode", 1).setValue (3);
    navigation.handleButton (4, queued);
    EXPECT_EQ (quantModes (0), 0);

    navigation.handleButton (0, hold);
    // Holding button 0 must not also count as a click, which would have moved the mode from 0 to
    // 1.
    EXPECT_EQ (quantModes (1), 0);
    EXPECT_EQ (status.findValue ("showTuner")->getValue(), 1);

    navigation.handleButton (1, hold);
    EXPECT_EQ (status.findValue ("showTuner")->getValue(), 0);
}

TEST_F (GuitarNavigationTest, DirectButtonsTogglePolyModeAndStepThePatch)
{
    auto& poly = patch.get ("polyForPatch");

    // Both directions are run, and the second ends with the flag at 0, which the check without a
    // patch further down depends on.
    for (auto [before, after] : { std::pair { 0, 1 }, { 1, 0 } })
    {
        poly.setValue (before);
        navigation.handleButton (1, click);
        EXPECT_EQ (poly.getValue(), after);
    }

    navigation.handleButton (2, click);
    navigation.handleButton (2, queued);
    navigation.handleButton (2, hold);
    navigation.handleButton (3, click);
    navigation.handleButton (3, queued);
    // A click steps by one, a queued press by two, and a held button 2 by one again. Button 3
    // gives the same amounts with a negative sign.
    EXPECT_EQ (playModel.steps, (std::vector<int> { 1, 2, 1, -1, -2 }));

    // Without a current patch the patch buttons do nothing, stepping still works.
    playModel.patch = nullptr;
    // The table itself still exists although the play model no longer hands it out, so the test
    // can read it to see that nothing was written.
    patch.get ("quantMode", 1).setValue (3);
    navigation.handleButton (0, click);
    navigation.handleButton (1, click);
    navigation.handleButton (4, click);
    navigation.handleButton (2, click);
    EXPECT_EQ (quantModes (1), 3);
    EXPECT_EQ (poly.getValue(), 0);
    // The last recorded step was -2 before this press, so a final 1 proves that a new step was
    // added.
    EXPECT_EQ (playModel.steps.back(), 1);
    EXPECT_FALSE (navigation.isMenuMode());
}

TEST_F (GuitarNavigationTest, MenuModeIsLeftByHoldsAndQueuedExit)
{
    MessageCounter menuMessages;
    navigation.menuBroadcaster.addChangeListener (&menuMessages);

    struct Case { int button, action; bool stillInMenu; int showTuner; };

    // A showTuner of -1 means the tuner value must stay as it was. Holding buttons 0 and 1 leaves
    // the menu and sets it to 1 and 0, while a queued button 1 leaves the menu without touching
    // it.
    const Case cases[] = {
        { 0, hold,   false, 1 },
        { 1, hold,   false, 0 },
        { 1, queued, false, -1 },
        { 2, hold,   true,  -1 },
        { 4, hold,   true,  -1 },
    };

    for (auto& c : cases)
    {
        // Starts from the opposite of the expected value, so a press that writes nothing cannot
        // pass by chance.
        status.findValue ("showTuner")->setValue (c.showTuner == 1 ? 0 : 1);
        const int tunerBefore = status.findValue ("showTuner")->getValue();
        // Entered again for each case because most of them leave the menu. The pump after it
        // delivers any message from entering, so only the press is counted.
        navigation.enterMenuMode();
        pumpMessages (20);
        menuMessages.count = 0;

        navigation.handleButton (c.button, c.action);
        pumpMessages (20);

        EXPECT_EQ (navigation.isMenuMode(), c.stillInMenu) << c.button << "/" << c.action;
        // Listeners of the menu broadcaster must hear of it exactly when the press ended menu
        // mode.
        EXPECT_EQ (menuMessages.count > 0, ! c.stillInMenu) << c.button << "/" << c.action;
        EXPECT_EQ (status.findValue ("showTuner")->getValue(), c.showTuner >= 0 ? c.showTuner : tunerBefore);
    }

    navigation.menuBroadcaster.removeChangeListener (&menuMessages);
}

//==============================================================================
TEST_F (GuitarNavigationTest, LearnsSplitPointFromFirstPlayedString)
{
    navigation.enterMenuMode();
    walk ({ "Patch Parameters", "Lower Split" });
    // Entering the entry is enough to start learning; no further press is needed.
    ASSERT_TRUE (navigation.isSplitLearning());

    // Steps do not apply to a learned value.
    patch.get ("splitLow").setValue (10);
    navigation.handleButton (2, click);
    navigation.handleButton (3, queued);
    EXPECT_EQ (patch.get ("splitLow").getValue(), 10);

    // A status change without a note keeps waiting.
    status.stringNotesBroadcaster.sendChangeMessage();
    pumpMessages (30);
    EXPECT_TRUE (navigation.isSplitLearning());

    // Low E (string index 5) is open at 40: note 45 is fret 5.
    status.handleStringNote (5, 45, true);
    status.stringNotesBroadcaster.sendChangeMessage();
    ASSERT_TRUE (pumpUntil ([&] { return ! navigation.isSplitLearning(); }));
    // The value packs string and fret: the string index plus one, times 32, plus the fret. Index 5
    // and fret 45 - 40 = 5 give 6 * 32 + 5 = 197.
    EXPECT_EQ (patch.get ("splitLow").getValue(), 6 * 32 + 5);

    // No longer learning: a later note leaves the value alone.
    status.handleStringNote (5, 45, false);
    status.handleStringNote (4, 47, true);
    status.stringNotesBroadcaster.sendChangeMessage();
    pumpMessages (30);
    EXPECT_EQ (patch.get ("splitLow").getValue(), 197);

    // Button 0 learns again; setSplitPoint sets the value directly and stops.
    navigation.handleButton (0, click);
    EXPECT_TRUE (navigation.isSplitLearning());
    // The string is given directly here, without the one that is added to a played string's index.
    // The 37 ends up as 5 in the lower part, giving 2 * 32 + 5 = 69 and not 101.
    navigation.setSplitPoint (2, 37);
    EXPECT_EQ (patch.get ("splitLow").getValue(), 2 * 32 + 5);
    EXPECT_FALSE (navigation.isSplitLearning());

    // Leaving the entry with button 1 stops learning too.
    navigation.handleButton (0, click);
    // Learning was started again by the press before, so this shows that leaving the entry is what
    // ends it.
    navigation.handleButton (1, click);
    EXPECT_FALSE (navigation.isSplitLearning());
    EXPECT_EQ (navigation.getSelectedNode()->name, "Patch Parameters");
}

//==============================================================================
TEST_F (GuitarNavigationTest, PressesBecomeClicksHoldsAndQueuedPresses)
{
    patch.get ("quantMode", 1).setValue (1);

    // A press and release is a click once the release timer fires.
    navigation.buttonPressed (0);
    navigation.buttonReleased();
    // Releasing does not act yet. The press waits in the released state until the release timer
    // fires.
    EXPECT_EQ (navigation.getButtonState(), GuitarNavigation::released);
    // The callback is called by hand, and no messages are pumped until the real timer part, so
    // JUCE's own timers cannot interfere with these steps.
    navigation.timerCallback (GuitarNavigation::releaseTimer);
    EXPECT_EQ (quantModes (1), 2);
    EXPECT_EQ (navigation.getButtonState(), GuitarNavigation::idle);
    EXPECT_EQ (navigation.getPendingButton(), GuitarNavigation::noButton);

    // The release timer does nothing unless a release is pending.
    navigation.timerCallback (GuitarNavigation::releaseTimer);
    navigation.buttonPressed (0);
    // The button is still down, so this call must not turn the press into a click; the mode stays
    // at 2 where a click would make it 3.
    navigation.timerCallback (GuitarNavigation::releaseTimer);
    EXPECT_EQ (quantModes (1), 2);

    // Held: the hold timer shows the tuner, and the release is not a click.
    navigation.timerCallback (GuitarNavigation::holdTimer);
    EXPECT_EQ (navigation.getButtonState(), GuitarNavigation::held);
    EXPECT_EQ (status.findValue ("showTuner")->getValue(), 1);
    navigation.buttonReleased();
    // After a hold, the release only brings the state back to idle.
    navigation.timerCallback (GuitarNavigation::releaseTimer);
    EXPECT_EQ (quantModes (1), 2);
    EXPECT_EQ (navigation.getButtonState(), GuitarNavigation::idle);

    // Real timers: a quick press and release, then a press held past the delay.
    navigation.buttonPressed (2);
    navigation.buttonReleased();
    // Pumps until the real release timer has fired; checking right after the release would find no
    // step.
    ASSERT_TRUE (pumpUntil ([&] { return playModel.steps.size() == 1; }));
    EXPECT_EQ (playModel.steps.back(), 1);

    navigation.buttonPressed (1);
    ASSERT_TRUE (pumpUntil ([&] { return navigation.getButtonState() == GuitarNavigation::held; }));
    // The earlier hold of button 0 had set this to 1, so the 0 comes from holding button 1.
    EXPECT_EQ (status.findValue ("showTuner")->getValue(), 0);
    navigation.buttonReleased();
}

TEST_F (GuitarNavigationTest, QueuedPressesStepTwiceInOrder)
{
    // From another thread, as a device producer would.
    std::thread producer ([this] { navigation.queueButton (2); navigation.queueButton (3); navigation.queueButton (2); });
    // Waiting for the thread first means that all three presses are queued before the message loop
    // handles them on this thread.
    producer.join();
    ASSERT_TRUE (pumpUntil ([&] { return playModel.steps.size() == 3; }));
    // The middle press goes the other way, so a changed order would show in the list.
    EXPECT_EQ (playModel.steps, (std::vector<int> { 2, -2, 2 }));

    // In menu mode a queued press steps the selected value by two.
    navigation.enterMenuMode();
    walk ({ "Global Parameters", "Bend Range" });
    auto& bendRange = globals.getGlobal (GlobalSettings::bendRange);
    bendRange.setValue (5);
    navigation.queueButton (2);
    ASSERT_TRUE (pumpUntil ([&] { return bendRange.getValue() != 5; }));
    // 5 plus one queued step of two. Waiting for a value other than 5 and then checking for 7 also
    // catches a step of the wrong size.
    EXPECT_EQ (bendRange.getValue(), 7);

    // A queued exit leaves menu mode.
    navigation.queueButton (1);
    ASSERT_TRUE (pumpUntil ([&] { return ! navigation.isMenuMode(); }));
}

TEST_F (GuitarNavigationTest, ControllerNotificationIsPassedOnAndShown)
{
    MessageCounter counter;
    navigation.addChangeListener (&counter);

    navigation.uploadFinished();
    // Checked before messages are pumped: the call to the context is made directly, while the
    // change message to listeners follows through the message loop.
    EXPECT_EQ (context.progressClosed, 1);
    EXPECT_TRUE (pumpUntil ([&] { return counter.count > 0; }));

    navigation.removeChangeListener (&counter);
}

TEST_F (GuitarNavigationTest, DisabledNavigationIgnoresTheGuitarsButtons)
{
    navigation.setEnabled (false);
    navigation.handleButton (2, click);
    navigation.handleButton (0, hold);
    EXPECT_TRUE (playModel.steps.empty());
    // Compared with "not 1" because the test sets no starting value for the tuner.
    EXPECT_NE (status.findValue ("showTuner")->getValue(), 1) << "a held button 0 would show the tuner";

    navigation.setEnabled (true);
    navigation.handleButton (2, click);
    // Exactly one step: the click made while disabled was dropped and not kept for later.
    EXPECT_EQ (playModel.steps, (std::vector<int> { 1 }));
}
