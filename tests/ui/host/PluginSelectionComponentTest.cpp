// The plug-in manager over the settings object's real lists, filled by real
// scans of a folder that holds the in-tree test instruments and a junk file
// that only looks like a plug-in; choosing "None" clears a slot of the
// current patch of the real processor.
#include "support/EngineTestSupport.h"
#include "support/ScopedVirtualMidiDevices.h"
#include "support/ScriptedPresenter.h"
#include "support/SettingsFiles.h"

#include "engine/KVAudioProcessor.h"
#include "audio/graphs/PatchGraphSlots.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"
#include "ui/host/plugin/PluginLocationComponent.h"
#include "ui/host/plugin/PluginSelectionComponent.h"

#include <cstdlib>

namespace
{
    /** Stands where the selection button will: records the command messages
        the manager posts and can act on them.
    */
    struct OwnerButton : juce::Component
    {
        // The id is recorded before the callback runs, so a test can rely on commands even from
        // within onCommand.
        void handleCommandMessage (int id) override
        {
            commands.add (id);

            if (onCommand != nullptr)
                onCommand (id);
        }

        juce::Array<int> commands;
        std::function<void (int)> onCommand;
    };

    juce::MouseEvent clickOn (juce::Component& c, int clicks)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> p (20.0f, 5.0f);
        // The same component is both receiver and origin, and the press has the same place and
        // time as the event, so the list box sees a click and no drag.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, p, now, clicks, false);
    }

    /** Two clicks on a row as the list box receives them. */
    void doubleClickRow (juce::ListBox& list, int row)
    {
        // The list box keeps components only for the rows in view, so the row has to be visible to
        // be found.
        juce::Component* rowComponent = nullptr;

        for (auto* child : list.getViewport()->getViewedComponent()->getChildren())
            if (list.getRowNumberOfComponent (child) == row)
                rowComponent = child;

        // A failure here leaves only this helper; the calling test goes on and fails at its own
        // checks.
        ASSERT_NE (rowComponent, nullptr) << row;

        // Follows the order in which JUCE delivers a real double click: the double-click call
        // comes last, after the second release.
        rowComponent->mouseDown (clickOn (*rowComponent, 1));
        rowComponent->mouseUp (clickOn (*rowComponent, 1));
        rowComponent->mouseDown (clickOn (*rowComponent, 2));
        rowComponent->mouseUp (clickOn (*rowComponent, 2));
        rowComponent->mouseDoubleClick (clickOn (*rowComponent, 2));
    }

    /** Pixels of a row drawn on white that are close to the colour. */
    int pixelsOfColour (PluginSelectionComponent& manager, int row, juce::Colour colour)
    {
        juce::Image image (juce::Image::RGB, 568, 22, true);
        {
            // The inner scope ends the drawing before the pixels are read.
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            manager.paintListBoxItem (row, g, image.getWidth(), image.getHeight(), false);
        }

        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Each channel may differ by up to 23, which lets in slightly blended text pixels:
                // the grey 0x80 accepts 105 to 151, black accepts 0 to 23. The two ranges do not
                // meet.
                if (std::abs (c.getRed() - colour.getRed()) < 24 && std::abs (c.getGreen() - colour.getGreen()) < 24
                     && std::abs (c.getBlue() - colour.getBlue()) < 24)
                    ++count;
            }

        return count;
    }

    // Reads the names through the selection, as there is one selected plug-in at a time. Row 0 is
    // "None", so plug-ins start at 1. No row is selected afterwards, and callers have to select
    // again.
    juce::StringArray namesOf (PluginSelectionComponent& manager)
    {
        juce::StringArray names;
        auto& list = manager.getListBox();

        for (int row = 1; row <= manager.getNumListedPlugins(); ++row)
        {
            list.selectRow (row);
            names.add (manager.getSelectedPlugin()->pluginFormatName + ":" + manager.getSelectedPlugin()->name);
        }

        list.deselectAllRows();
        return names;
    }

    /** The folder list inside a folder question, or null. */
    PluginLocationComponent* foldersOf (const UserPresenter::Question& question)
    {
        // Looks only at the direct children of the question's extra component.
        if (question.extraComponent != nullptr)
            for (auto* child : question.extraComponent->getChildren())
                if (auto* folders = dynamic_cast<PluginLocationComponent*> (child))
                    return folders;

        return nullptr;
    }
}

/** A VST folder with both test instruments and a junk module, and a home
    folder whose ".vst3" the VST3 pass searches, with the VST3 test synth.
*/
class PluginSelectionComponentTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();

        // Copied into a string before setenv below, which may invalidate the pointer; getenv gives
        // null when the variable is unset.
        if (auto* previous = std::getenv ("HOME"))
            savedHome = previous;

        const auto home = root.getChildFile ("home");
        vstFolder = root.getChildFile ("vst");
        ASSERT_TRUE (home.getChildFile (".vst3").createDirectory());
        ASSERT_TRUE (vstFolder.createDirectory());
        // Changes the environment of the whole test process, which is why TearDown puts the saved
        // value back.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        // Links instead of copies: a test may delete an entry from the folder without touching the
        // module it points to.
        ASSERT_TRUE (testVst2Module().createSymbolicLink (vstFolder.getChildFile ("KVTestSynth.so"), true));
        ASSERT_TRUE (testPlainVst2Module().createSymbolicLink (vstFolder.getChildFile ("KVPlainSynth.so"), true));
        ASSERT_TRUE (testVst3Bundle().createSymbolicLink (home.getChildFile (".vst3/KVTestSynth.vst3"), true));
        // The name ends like a VST module, so the scan tries the file and fails on it.
        ASSERT_TRUE (junk().replaceWithText ("not a plug-in at all"));
    }

    void TearDown() override
    {
        setenv ("HOME", savedHome.toRawUTF8(), 1);
        KVTestFixture::TearDown();
    }

    juce::File junk() const             { return vstFolder.getChildFile ("KVJunk.so"); }
    static AppSettings& settings()      { return *AppSettings::getInstance(); }

    // Reads the settings file and not the settings object, so a value shows up here only once it
    // has been saved.
    juce::String storedScanPath()
    {
        return SettingsFileContents::read (settings().getUserSettingsFile(), AppSettings::getLastPluginScanPathKey());
    }

    std::unique_ptr<PluginSelectionComponent> makeManager (int kind)
    {
        auto manager = std::make_unique<PluginSelectionComponent> (&owner, &context, kind);
        manager->setVisible (true);
        // Brings the list box in line with the current number of rows before a test selects or
        // clicks one.
        manager->getListBox().updateContent();
        return manager;
    }

    juce::File vstFolder;
    juce::String savedHome;
    ScriptedPresenter presenter;
    SettingsContext context;
    // The manager keeps a pointer to this for its messages; as a fixture member it outlives the
    // managers the tests create locally.
    OwnerButton owner;
};

TEST_F (PluginSelectionComponentTest, AScanForNewListsTheFoundPluginsAfterNoneAndTheFailedFileInRed)
{
    const auto gone = root.getChildFile ("gone");
    // Folders are joined with a semicolon. The second was never created, so the scan has something
    // to drop.
    settings().setValue (AppSettings::getLastPluginScanPathKey(), vstFolder.getFullPathName() + ";" + gone.getFullPathName());

    auto manager = makeManager (PluginSelectionComponent::instrumentList);
    EXPECT_EQ (manager->getNumRows(), 1) << "only \"None\" with empty lists";

    juce::String foldersShown;
    // The folder list is read while the question is being asked and only its text is kept, so
    // nothing depends on how long the component lives.
    presenter.onAsk = [&] (const UserPresenter::Question& q)
    {
        if (auto* folders = foldersOf (q))
            foldersShown = folders->getPath().toString();
    };

    // The answers are queued in advance: the first is for the confirmation, the second for the
    // folder question.
    presenter.answerWith ("Scan");
    presenter.answerWith ("Scan");
    // The click is delivered through the message loop, so nothing has happened until the pump
    // below.
    manager->getScanForNewButton().triggerClick();
    pumpMessages (50);

    // A lower bound, because the scan itself may put up further questions after these two.
    ASSERT_GE (presenter.questions.size(), 2u);
    const auto& confirm = presenter.questions[0];
    EXPECT_EQ (confirm.title, "Scan for new Plugins?");
    EXPECT_EQ (confirm.message, "This will refresh the list of available plugins. Previously failed plugins will not be rescanned.");
    EXPECT_EQ (confirm.buttons, (juce::StringArray { "Scan", "Cancel" }));
    EXPECT_EQ (confirm.icon, juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ (confirm.outlineColour, juce::Colour (0xff008000));
    EXPECT_EQ (confirm.backgroundColour, juce::Colour (0xff000000));
    EXPECT_EQ (confirm.textColour, juce::Colour (0xffd3d3d3));
    // Indices into the buttons above: return means "Scan" and escape means "Cancel".
    EXPECT_EQ (confirm.returnButton, 0);
    EXPECT_EQ (confirm.escapeButton, 1);

    const auto& folderQuestion = presenter.questions[1];
    EXPECT_EQ (folderQuestion.title, "Select 64-bit VST folders to scan...");
    EXPECT_EQ (folderQuestion.buttons, (juce::StringArray { "Scan", "Cancel" }));
    EXPECT_EQ (foldersShown, vstFolder.getFullPathName()) << "the folder that no longer exists is dropped";
    // The cleaned path is what gets stored, not the one with the missing folder.
    EXPECT_EQ (storedScanPath(), vstFolder.getFullPathName());

    // The manager shows the settings object's list, in its order, then the failed file.
    auto& list = settings().getPluginList (0);
    juce::StringArray expected;
    for (auto& type : list.getTypes())
        expected.add (type.pluginFormatName + ":" + type.name);

    // Compared before the sort below, because the rows must follow the order of the list itself.
    EXPECT_EQ (namesOf (*manager), expected);
    // Sorting makes the next check independent of the order in which files were found. "VST3:"
    // comes before "VST:" because the character 3 sorts before the colon.
    expected.sort (false);
    EXPECT_EQ (expected, (juce::StringArray { "VST3:KVTestSynth", "VST:KVPlainSynth", "VST:KVTestSynth" }));
    EXPECT_EQ (list.getBlacklistedFiles(), juce::StringArray { junk().getFullPathName() });
    // One row for "None", three plug-ins and one failed file.
    ASSERT_EQ (manager->getNumRows(), 5);

    // The names start at index 0 but their rows at 1, after "None". The row is looked up because
    // the list order is not fixed here.
    const int plain = namesOf (*manager).indexOf ("VST:KVPlainSynth") + 1;
    manager->getListBox().selectRow (plain);
    EXPECT_EQ (PluginSelectionComponent::describe (*manager->getSelectedPlugin()),
               "VST instrument - 1 in / 2 outs - Korvelline Tests");

    // The failed file in red, a plug-in row in black and grey without red.
    const juce::Colour red (0xffff0000), grey (0xff808080);
    // With five rows, row 4 is the last one and so the failed file.
    EXPECT_GT (pixelsOfColour (*manager, 4, red), 20);
    EXPECT_EQ (pixelsOfColour (*manager, plain, red), 0);
    EXPECT_GT (pixelsOfColour (*manager, plain, grey), 20);
    EXPECT_GT (pixelsOfColour (*manager, plain, juce::Colours::black), 20);
}

TEST_F (PluginSelectionComponentTest, DescriptionsNameChannelsMakerAndAnEffectsCategory)
{
    auto plugin = [] (bool instrument, int ins, int outs, const char* maker, const char* category)
    {
        juce::PluginDescription d;
        d.pluginFormatName = "VST3";
        d.isInstrument = instrument;
        d.numInputChannels = ins;
        d.numOutputChannels = outs;
        d.manufacturerName = maker;
        d.category = category;
        return d;
    };

    struct Case { juce::PluginDescription plugin; const char* text; };
    // Only a count of 1 is singular, so 0 reads "ins". The category "Synth" of the instruments is
    // left out, "Fx" of an effect is shown, and an empty maker or category leaves no dash behind.
    const Case cases[] = {
        { plugin (true, 0, 1, "", "Synth"),     "VST3 instrument - 0 ins / 1 out" },
        { plugin (true, 1, 2, "Maker", "Synth"), "VST3 instrument - 1 in / 2 outs - Maker" },
        { plugin (false, 2, 2, "Maker", "Fx"),   "VST3 effect - 2 ins / 2 outs - Maker - category: 'Fx'" },
        { plugin (false, 2, 2, "", ""),          "VST3 effect - 2 ins / 2 outs" },
    };

    for (auto& c : cases)
        EXPECT_EQ (PluginSelectionComponent::describe (c.plugin), c.text);
}

TEST_F (PluginSelectionComponentTest, PluginsFoundDuringAScanJoinTheViewOfTheirKind)
{
    // Describes a plug-in that exists nowhere on disk. The id is derived from the name, so the two
    // made below count as different plug-ins and neither replaces the other.
    auto found = [] (const char* name, bool instrument)
    {
        juce::PluginDescription d;
        d.name = name;
        d.pluginFormatName = "VST";
        d.fileOrIdentifier = "/nowhere/" + juce::String (name) + ".so";
        d.isInstrument = instrument;
        d.uniqueId = d.deprecatedUid = (int) juce::String (name).hashCode();
        return d;
    };

    struct Case { int kind; int listed; };
    for (auto c : { Case { PluginSelectionComponent::instrumentList, 1 }, Case { PluginSelectionComponent::effectList, 1 },
                    Case { PluginSelectionComponent::anyPlugin, 2 } })
    {
        SCOPED_TRACE (c.kind);
        // The settings object is shared by the passes, so what the previous kind added has to go
        // before the counts are taken.
        settings().clearPluginLists();
        auto manager = makeManager (c.kind);

        // The same instrument and effect go to each view; the expected count is 1 for the two
        // single kinds and 2 for the view of any plug-in.
        manager->addScannedPlugin (found ("Synth", true));
        manager->addScannedPlugin (found ("Delay", false));

        EXPECT_EQ (manager->getNumListedPlugins(), c.listed);
        // The extra row is "None", which is there whatever the view lists.
        EXPECT_EQ (manager->getNumRows(), 1 + c.listed);
        manager->getListBox().selectRow (1);
        ASSERT_NE (manager->getSelectedPlugin(), nullptr);
        // Row 1 is the effect only in the effect view, where the synth is filtered out. The view
        // of any plug-in shows the synth there.
        EXPECT_EQ (manager->getSelectedPlugin()->name, c.kind == PluginSelectionComponent::effectList ? "Delay" : "Synth");

        // Whatever the view shows, the settings object keeps both.
        EXPECT_EQ (settings().getPluginList (0).getNumTypes(), 1);
        EXPECT_EQ (settings().getPluginList (1).getNumTypes(), 1);
    }
}

TEST_F (PluginSelectionComponentTest, CancelInTheFolderQuestionScansAndStoresNothing)
{
    const auto synth = scanTestSynth (1, testVst3Bundle());
    ASSERT_EQ (synth.name, "KVTestSynth");
    settings().addScannedPlugin (synth);
    settings().addPluginToBlacklist (junk().getFullPathName());

    // Holds a folder that does not exist. A scan would drop it and store a shorter path, so an
    // unchanged value shows that nothing was stored.
    const auto stored = vstFolder.getFullPathName() + ";" + root.getChildFile ("gone").getFullPathName();
    settings().setValue (AppSettings::getLastPluginScanPathKey(), stored);
    // The later checks read the file, so the value has to be on disk beforehand.
    ASSERT_TRUE (settings().saveNow());

    auto manager = makeManager (PluginSelectionComponent::instrumentList);
    // "None", the synth and the failed file.
    ASSERT_EQ (manager->getNumRows(), 3);

    for (auto* button : { &manager->getScanForNewButton(), &manager->getRescanAllButton() })
    {
        SCOPED_TRACE (button->getButtonText());
        // Each pass starts with an empty record, so index 1 is the folder question of this button.
        presenter.questions.clear();
        // The confirmation names its accepting button differently for the two scans; the folder
        // question after it is cancelled in both.
        presenter.answerWith (button == &manager->getRescanAllButton() ? "Rescan all" : "Scan");
        presenter.answerWith ("Cancel");
        button->triggerClick();
        pumpMessages (50);

        // Exactly two here, since a running scan would add another.
        ASSERT_EQ (presenter.questions.size(), 2u) << "no scan runs";
        EXPECT_EQ (presenter.questions[1].title, "Select 64-bit VST folders to scan...");
        EXPECT_EQ (storedScanPath(), stored);
        // Matters most for the rescan of everything: the known plug-ins and the blacklist must
        // survive a cancel made after the first question was accepted.
        EXPECT_EQ (settings().getPluginList (0).getNumTypes(), 1);
        EXPECT_EQ (settings().getPluginList (0).getBlacklistedFiles(), juce::StringArray { junk().getFullPathName() });
        EXPECT_EQ (manager->getNumRows(), 3) << "the view shows the lists again";
    }

    // Cancel in the first question asks nothing more.
    presenter.questions.clear();
    presenter.answerWith ("Cancel");
    manager->getRescanAllButton().triggerClick();
    pumpMessages (50);
    EXPECT_EQ (presenter.questions.size(), 1u);
    EXPECT_EQ (presenter.questions[0].title, "Rescan all Plugins?");
    EXPECT_EQ (presenter.questions[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (presenter.questions[0].outlineColour, juce::Colour (0xffff0000));
    EXPECT_EQ (manager->getNumRows(), 3);
}

TEST_F (PluginSelectionComponentTest, RescanSelectedAsksForTheRowShownAndScansIt)
{
    // A single rescan still looks for new files in the folders: only the
    // VST2 synth and the junk are left to find.
    ASSERT_TRUE (vstFolder.getChildFile ("KVPlainSynth.so").deleteFile());
    // Deletes the link only, so the bundle stays available to other tests.
    ASSERT_TRUE (root.getChildFile ("home/.vst3/KVTestSynth.vst3").deleteFile());

    settings().setValue (AppSettings::getLastPluginScanPathKey(), vstFolder.getFullPathName());
    // Scanned by its path in the folder that the manager searches later, so the rescan meets the
    // same file again.
    settings().addScannedPlugin (scanTestSynth (0, vstFolder.getChildFile ("KVTestSynth.so")));
    settings().addPluginToBlacklist (junk().getFullPathName());

    auto manager = makeManager (PluginSelectionComponent::instrumentList);
    // Row 0 is "None", row 1 the synth and row 2 the junk, which the cases below rely on.
    ASSERT_EQ (manager->getNumRows(), 3);

    // Nothing selected, or "None": no question.
    for (int row : { -1, 0 })
    {
        manager->getListBox().selectRow (row);
        manager->getRescanSelectedButton().triggerClick();
        pumpMessages (20);
        EXPECT_TRUE (presenter.questions.empty()) << row;
    }

    struct Case { int row; const char* question; };
    // The row decides the wording: a file from the blacklist is called failed, a listed plug-in
    // existing.
    for (auto c : { Case { 2, "Rescan this failed Plugin?" }, Case { 1, "Rescan this existing Plugin?" } })
    {
        SCOPED_TRACE (c.question);
        presenter.questions.clear();
        presenter.answerWith ("Rescan");
        presenter.answerWith ("Scan");
        // The row is selected anew in each pass, because namesOf at the end of the previous one
        // clears the selection.
        manager->getListBox().selectRow (c.row);
        manager->getRescanSelectedButton().triggerClick();
        pumpMessages (50);

        // The third entry comes from the running scan, so reaching it shows that both answers were
        // accepted.
        ASSERT_GE (presenter.questions.size(), 3u);
        EXPECT_EQ (presenter.questions[0].title, c.question);
        EXPECT_EQ (presenter.questions[0].buttons, (juce::StringArray { "Rescan", "Cancel" }));
        EXPECT_EQ (presenter.questions[2].title, "Rescanning selected plugin") << "one plug-in, not the folder";

        // The junk fails again and stays on the blacklist; the synth is still listed.
        EXPECT_EQ (settings().getPluginList (0).getBlacklistedFiles(), juce::StringArray { junk().getFullPathName() });
        EXPECT_EQ (namesOf (*manager), juce::StringArray { "VST:KVTestSynth" });
    }
}

//==============================================================================
/** The manager over the real processor with a current patch that plays the
    VST3 test synth in sound 1.
*/
class PluginSelectionChoiceTest : public PluginSelectionComponentTest
{
protected:
    // The settings lists are filled before the processor exists. Afterwards a patch is stored, put
    // into a song and made current, each step needing the one before.
    void SetUp() override
    {
        PluginSelectionComponentTest::SetUp();
        // Format 1 goes with the VST3 bundle; the VST2 modules are scanned with 0.
        synth = scanTestSynth (1, testVst3Bundle());
        ASSERT_EQ (synth.name, "KVTestSynth");
        settings().addScannedPlugin (synth);
        settings().addPluginToBlacklist (junk().getFullPathName());

        processor = std::make_unique<KVAudioProcessor> (nullptr);
        processor->prepareToPlay (44100.0, 512);
        auto& store = *PatchPersistence::getInstance();

        // The first start fills the hardware slots, whose last one every
        // selection notice would fall back to; this test selects in a song.
        store.getRk4List().clearSlot (239);

        Patch patch;
        // This name is what appendToSong uses below to find the patch.
        patch.setStateFileBaseName ("Pad");
        // The description is read from the fixture's member, which was filled by the scan above.
        patch.setSoundSlotPlugin (Patch::sound1Slot, &synth);
        store.addOrUpdatePatch (patch, true, false);

        auto* song = store.createUserList ("Set");
        // The store addresses its lists by index, so the position of the new song is looked up,
        // not assumed.
        const int index = store.getUserLists().indexOf (song);
        store.appendToSong (index, "Pad");
        store.selectUserList (index, model().getStoreClient());
        // Entry 0 is "Pad", the only patch in the new song.
        model().setCurrentPatch (0);
    }

    void TearDown() override
    {
        // The processor works on the store, so it goes before the store is deleted, and both go
        // before the base fixture cleans up.
        processor = nullptr;
        PatchPersistence::deleteInstance();
        PluginSelectionComponentTest::TearDown();
    }

    PlayModel& model()      { return *processor->getPlayModel(); }

    juce::PluginDescription synth;
    // Declared above the processor, so the virtual devices exist before it and are destroyed after
    // it.
    ScopedVirtualMidiDevices devices;
    std::unique_ptr<KVAudioProcessor> processor;
};

TEST_F (PluginSelectionChoiceTest, DoubleClickingNoneClearsTheSlotThroughTheOwnerAndAFailedFileChoosesNothing)
{
    // Kept for the end of the test, where the same patch must have lost its plug-in.
    auto* patch = model().getCurrentPatch();
    ASSERT_NE (patch, nullptr);
    ASSERT_NE (model().getCurrentPatchGraph(), nullptr);
    // The synth has to be running in the graph first, otherwise the null check at the end would
    // prove nothing.
    ASSERT_NE (model().getCurrentPatchGraph()->getPluginInstance (Patch::sound1Slot), nullptr);

    // Built by hand because makeManager passes the settings context, while here the processor
    // takes that place.
    auto manager = std::make_unique<PluginSelectionComponent> (&owner, processor.get(), PluginSelectionComponent::instrumentList);
    manager->setVisible (true);
    manager->getListBox().updateContent();
    ASSERT_EQ (manager->getNumRows(), 3);

    // What the selection button does with the command: the selected row's plug-in goes into its slot.
    const juce::PluginDescription* chosen = nullptr;
    bool chose = false;
    // Captures the locals by reference, so the manager has to be alive whenever a command arrives.
    // The selection is read on arrival, as the message carries only an id.
    owner.onCommand = [&] (int)
    {
        chosen = manager->getSelectedPlugin();
        chose = true;
        model().setPlugin (model().getCurrentPatch(), Patch::sound1Slot, chosen);
    };

    // The failed file: no command.
    doubleClickRow (manager->getListBox(), 2);
    // Gives a wrongly posted command the time to arrive before the list of commands is checked.
    pumpMessages (30);
    EXPECT_TRUE (owner.commands.isEmpty());

    // The synth's row: the command, and the synth is the choice.
    doubleClickRow (manager->getListBox(), 1);
    // The command is posted and not called, so the test waits for the callback.
    ASSERT_TRUE (pumpUntil ([&] { return chose; }));
    EXPECT_EQ (owner.commands, juce::Array<int> { 101 });
    ASSERT_NE (chosen, nullptr);
    EXPECT_EQ (chosen->name, "KVTestSynth");

    // "None": the slot of the current patch is emptied.
    chose = false;
    doubleClickRow (manager->getListBox(), 0);
    ASSERT_TRUE (pumpUntil ([&] { return chose; }));
    EXPECT_EQ (owner.commands, (juce::Array<int> { 101, 101 }));
    EXPECT_EQ (chosen, nullptr);
    // The patch record and the sounding graph are checked separately, since clearing one does not
    // by itself prove the other was rebuilt.
    EXPECT_FALSE (patch->getSlot (Patch::sound1Slot).getPluginRef().hasName());
    ASSERT_NE (model().getCurrentPatchGraph(), nullptr);
    // The graph is fetched again instead of being kept from the start, as the change may have
    // replaced it.
    EXPECT_EQ (model().getCurrentPatchGraph()->getPluginInstance (Patch::sound1Slot), nullptr);
}

//==============================================================================
TEST_F (PluginSelectionComponentTest, TheTestInstrumentsOpenWithTheirEditorOrWithout)
{
    struct Case { int format; juce::File module; bool editor; int ins; };
    // The first number is the format, the last the number of inputs: only the plain module has
    // one, and only it comes without an editor.
    const Case cases[] = {
        { 1, testVst3Bundle(), true, 0 },
        { 0, testVst2Module(), true, 0 },
        { 0, testPlainVst2Module(), false, 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.module.getFileName());
        const auto description = scanTestSynth (c.format, c.module);
        ASSERT_TRUE (description.name.isNotEmpty());
        EXPECT_EQ (description.numInputChannels, c.ins);
        EXPECT_EQ (description.numOutputChannels, 2);

        juce::String error;
        // On failure the instance is null and the reason is in error, which the assertion prints.
        auto instance = settings().createPluginInstance (description, 44100.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
        EXPECT_EQ (instance->hasEditor(), c.editor);

        if (c.editor)
        {
            // JUCE hands over ownership of the editor. This scope ends before the instance goes,
            // which matters because an editor must not outlive its processor.
            std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            EXPECT_EQ (editor->getWidth(), 240);
            EXPECT_EQ (editor->getHeight(), 90);
        }
        else
        {
            // The plain one plays its input on both outputs.
            instance->prepareToPlay (44100.0, 64);
            // Two channels for the two outputs; the single input arrives in channel 0 and is
            // overwritten in place.
            juce::AudioBuffer<float> buffer (2, 64);
            buffer.clear();
            // Only channel 0 is filled. Channel 1 starts silent, so the 0.25 found there
            // afterwards must have been written by the plug-in.
            juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.25f, 64);
            juce::MidiBuffer midi;
            instance->processBlock (buffer, midi);
            // Looks at the last of the 64 samples, so a block processed only in part would be
            // noticed.
            EXPECT_FLOAT_EQ (buffer.getSample (0, 63), 0.25f);
            EXPECT_FLOAT_EQ (buffer.getSample (1, 63), 0.25f);
            instance->releaseResources();
        }
    }
}
