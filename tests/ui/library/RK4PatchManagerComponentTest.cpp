// The hardware patch manager over the real play model, patch store and
// simulated receiver.
#include "PatchTableViewFixture.h"

#include "base/AppSettings.h"
#include "base/SettingsFile.h"
#include "device/models/GuitarStatus.h"
#include "patches/lists/SlottedRefPatchList.h"
#include "ui/look/DefaultDialogWindow.h"
#include "ui/library/windows/PatchPropertiesComponent.h"
#include "ui/library/windows/RK4PatchManagerComponent.h"

namespace
{
    /** The performance view's stand-in, also keeping the progress dialog's life. */
    struct ProgressRecorder : RecordingUIController
    {
        // Joins the six arguments into one text, so a test can check the title, message, button,
        // command word, colour and maximum with a single comparison. The colour comes out as hex
        // with alpha first, such as ff008000.
        void showProgressAlert (const juce::String& message, const juce::String& title, const juce::String& button,
                                const juce::String& word, juce::Colour colour, int maximum) override
        {
            progressAlerts.add (title + ": " + message + " | " + button + " | " + word + " | "
                                + colour.toString() + " | " + juce::String (maximum));
        }

        // Values are kept in the order they arrive, which lets the upload test check that progress
        // does not run backwards.
        void setAlertProgress (int value) override      { progress.add (value); }
        void closeAlert() override                      { ++closes; }

        juce::StringArray progressAlerts;
        juce::Array<int> progress;
        int closes = 0;
    };

    // Passed to playFrom and compared with currentListType to tell which list the current patch
    // was played from.
    constexpr int hardwareListType = 6, userListType = 2;
}

// The base fixture supplies the store, play model, presenter and simulator. This class adds a
// recorder as the processor's listener and helpers that open the manager alone or in a window.
// Many actions run after the call that asks for them, so tests go on with pumpMessages, pumpUntil
// or runUntil before they look at the result.
class RK4PatchManagerComponentTest : public PatchTableViewFixture
{
protected:
    // Tests start out connected. Those that need the opposite call setConnected (false)
    // themselves.
    void SetUp() override
    {
        PatchTableViewFixture::SetUp();
        processor->setListener (&recorder);
        setConnected (true);
    }

    // The recorder is a member of this class and is destroyed before the base class's members, so
    // the processor must let go of it first.
    void TearDown() override
    {
        processor->setListener (nullptr);
        PatchTableViewFixture::TearDown();
    }

    // The caller owns the result, and some tests reset the pointer to see what destruction does.
    // The manager shares the store's undo manager.
    std::unique_ptr<RK4PatchManagerComponent> open()
    {
        return std::make_unique<RK4PatchManagerComponent> (processor.get(), &store().getUndoManager());
    }

    /** The manager shown in a dialog window that owns it, its layout restored. */
    DefaultDialogWindow* openInWindow()
    {
        // Ownership passes to the window through the true argument, so deleting the window deletes
        // the manager as well. The raw pointer stays usable for as long as the window lives.
        auto* manager = open().release();
        auto* window = launchDialogWindow ("Patches", juce::Colour (0xff555555), nullptr, manager, true, 10, false);
        manager->restoreLayout (window);
        return window;
    }

    // For windows from openInWindow: the cast is dereferenced unchecked and relies on the content
    // being the manager.
    static RK4PatchManagerComponent& managerOf (DefaultDialogWindow& window)
    {
        return *dynamic_cast<RK4PatchManagerComponent*> (window.getContentComponent());
    }

    // Sets both versions together, and zero in both stands for a lost connection.
    void setConnected (bool connected)
    {
        status().setReceiverVersion (connected ? 230 : 0);
        status().setControllerVersion (connected ? 230 : 0);
    }

    // Returns text even for numbers, so callers compare with "40" rather than 40.
    static juce::String setting (const juce::String& key)
    {
        return AppSettings::getInstance()->getUserSettings()->getValue (key);
    }

    /** Runs blocks and the message loop until the condition holds. */
    bool runUntil (std::function<bool()> condition, int timeoutMs = 30000)
    {
        // The deadline is fixed once, so time spent in the message loop and in blocks counts
        // towards it.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        // The condition is tested before the clock, so one that already holds returns true without
        // running a block. Callers must check the result, because a timeout is reported only by
        // returning false.
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            pumpMessages (1);
            block();
        }

        return true;
    }

    /** A comma-separated file of the hardware patches as they are now. */
    juce::File exportHardwareCsv (const juce::String& name)
    {
        const auto file = root.getChildFile (name);
        juce::String message;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a file. The store's own message is printed on failure.
        EXPECT_TRUE (store().exportHardwarePatchesCsv (message, file)) << message;
        return file;
    }

    ProgressRecorder recorder;
};

//==============================================================================
TEST_F (RK4PatchManagerComponentTest, MenusOfferDebugOnlyWithCtrlAndHardwareFilesOnlyWhileConnected)
{
    // The number before each text is the item's id. The comparison covers the order too, and
    // positions 3 and 4 are the hardware export and import items that the loop below marks as off.
    const juce::StringArray patchOptions {
        "20 Resend Hardware Patches to Controller", "3 Export User Patches...", "4 Import User Patches...",
        "1 Export Hardware Patches...", "2 Import Hardware Patches...", "10 Show/Hide Large Patch Name",
        "11 Show/Hide Factory Patches", "12 Install Patch Library...", "13 Refresh Patch Libraries",
        "14 Delete All User Patches...", "17 Zoom In", "18 Zoom Out", "19 Reset Zoom" };

    struct Case { bool ctrl; bool connected; };

    // Each case changes one condition from the case before: first Ctrl goes down, then the
    // connection goes.
    for (auto c : { Case { false, true }, Case { true, true }, Case { true, false } })
    {
        SCOPED_TRACE (juce::String ("ctrl ") + (c.ctrl ? "held" : "up") + (c.connected ? ", connected" : ", not connected"));
        presenter.ctrlHeld = c.ctrl;
        setConnected (c.connected);
        auto manager = open();
        // The key is flipped before any menu is read, so a manager that looked at the key while
        // building its menus would fail both halves of the check.
        presenter.ctrlHeld = ! c.ctrl;   // only the moment of opening counts

        EXPECT_EQ (manager->getMenuBarNames(),
                   c.ctrl ? juce::StringArray ("Patch Options", "Debug") : juce::StringArray ("Patch Options"));

        auto expected = patchOptions;

        // Without a connection, entry 3 becomes "1 Export Hardware Patches... (off)". The items
        // stay in the menu and in their places.
        if (! c.connected)
            for (int i = 3; i <= 4; ++i)
                expected.set (i, expected[i] + " (off)");

        EXPECT_EQ (itemsOf (manager->getMenuForIndex (0, "Patch Options")), expected);
        // Asking for the second menu when it is not offered must give an empty menu.
        EXPECT_EQ (itemsOf (manager->getMenuForIndex (1, "Debug")),
                   c.ctrl ? juce::StringArray ({ "23 Send OFF to all notes", "15 Reset all Hardware Patches",
                                                 "16 Request Patches from Korvelline Controller", "30 Toggle Auto-test" })
                          : juce::StringArray());
    }
}

TEST_F (RK4PatchManagerComponentTest, ZoomStaysWithinNineToNinetyNineAndResetsTo25)
{
    auto manager = open();
    ASSERT_EQ (manager->getZoom(), 25);

    struct Step { int menuId; int expected; };
    // Steps are 5 wide: 25 goes up to 30, is reset to 25, then falls through 20 and 15 to 10. The
    // next step would give 5, which is under 9, so the zoom stays at 10 and is not clamped to 9.
    const Step steps[] = {
        { RK4PatchManagerComponent::zoomInId, 30 },
        { RK4PatchManagerComponent::resetZoomId, 25 },
        { RK4PatchManagerComponent::zoomOutId, 20 },
        { RK4PatchManagerComponent::zoomOutId, 15 },
        { RK4PatchManagerComponent::zoomOutId, 10 },
        { RK4PatchManagerComponent::zoomOutId, 10 },    // 5 is refused
    };

    for (auto& s : steps)
    {
        manager->menuItemSelected (s.menuId, 0);
        EXPECT_EQ (manager->getZoom(), s.expected);
        // The zoom is also the row height, and all three panes have to follow it at once.
        EXPECT_EQ (manager->getUserPatches().getRowHeight(), s.expected);
        EXPECT_EQ (manager->getHardwarePatches().getRowHeight(), s.expected);
        EXPECT_EQ (manager->getLibraryTree().getRowHeight(), s.expected);
    }

    // 95 is within range, but a step from it is not. The refused step leaves 95 and does not stop
    // at 99.
    manager->setZoom (95);
    manager->menuItemSelected (RK4PatchManagerComponent::zoomInId, 0);
    EXPECT_EQ (manager->getZoom(), 95) << "100 is refused";
    manager->menuItemSelected (RK4PatchManagerComponent::resetZoomId, 0);
    EXPECT_EQ (manager->getZoom(), 25);
}

TEST_F (RK4PatchManagerComponentTest, PanesFillTheWidthAndMoveDownForTheLargeNameWhichIsKept)
{
    auto manager = open();
    manager->setSize (1000, 600);

    // Takes the top edge of the panes, the one thing that moves with the large name. The margins
    // of 10 put the bottom at 590 and the right edge at 990 whatever the header's height.
    auto expectPanesAt = [&manager] (int y)
    {
        auto& tree = manager->getLibraryTree();
        auto& hardware = manager->getHardwarePatches();
        EXPECT_EQ (tree.getX(), 10);
        EXPECT_EQ (tree.getY(), y);
        EXPECT_EQ (tree.getBottom(), 600 - 10);
        EXPECT_EQ (hardware.getRight(), 1000 - 10);
        EXPECT_EQ (hardware.getY(), y);
        EXPECT_EQ (manager->getUserPatches().getX(), tree.getRight() + 8) << "a bar of 8 between the panes";
        // The panes share the width in whole pixels, so equal shares may differ by a pixel or two.
        EXPECT_NEAR (tree.getWidth(), hardware.getWidth(), 2);
    };

    expectPanesAt (59);

    manager->menuItemSelected (RK4PatchManagerComponent::largeNameId, 0);
    // The header grows from 24 to 86, which is 62 more, and 59 + 62 = 121.
    expectPanesAt (121);
    EXPECT_EQ (setting ("showLargePatchNamePatches"), "1");

    // A manager opened later shows the name too, until the item is chosen again.
    auto second = open();
    // The first manager is still open here, so the setting has to be written when the item is
    // chosen and not when a manager closes.
    EXPECT_EQ (second->getHeaderHeight(), 86);
    second->menuItemSelected (RK4PatchManagerComponent::largeNameId, 0);
    EXPECT_EQ (second->getHeaderHeight(), 24);
    EXPECT_EQ (setting ("showLargePatchNamePatches"), "0");
}

TEST_F (RK4PatchManagerComponentTest, FactoryPaneItemCollapsesTheLibrariesAndBringsThemBackAtAThird)
{
    auto manager = open();
    manager->setSize (900, 544);
    // Makes sure the pane is open to begin with; otherwise the collapse checks below would prove
    // nothing.
    ASSERT_GT (manager->getLibraryTree().getWidth(), 1);

    manager->menuItemSelected (RK4PatchManagerComponent::factoryPaneId, 0);
    EXPECT_LE (manager->getLayout().getItemCurrentAbsoluteSize (0), 1);
    EXPECT_LE (manager->getLibraryTree().getWidth(), 1);

    manager->menuItemSelected (RK4PatchManagerComponent::factoryPaneId, 0);
    // Item 0 is the libraries pane and item 1 the bar after it. The bar's position counts from the
    // pane's left edge, so 300 is both the position and the pane's width.
    EXPECT_EQ (manager->getLayout().getItemCurrentPosition (1), 900 / 3);
    EXPECT_EQ (manager->getLibraryTree().getWidth(), 900 / 3);
}

TEST_F (RK4PatchManagerComponentTest, LayoutIsRestoredOnReopeningAndDamagedValuesKeepTheDefaults)
{
    // Kept outside the blocks so that the second session can be compared with where the bars
    // really ended up in the first.
    int bar1 = 0, bar2 = 0;

    {
        auto* window = openInWindow();
        auto& manager = managerOf (*window);
        window->setTopLeftPosition (130, 140);
        // setSize lays the panes out again through resized(), so it has to come before the bars
        // are moved.
        manager.setSize (1000, 620);

        // Moving a bar re-fits the panes on both of its sides.
        manager.getLayout().setItemPosition (3, 520);
        // Bar 1 goes last so that it lands on exactly 200. This may shift bar 2 from 520, so bar
        // 2's real position is read back and only a lower bound is asserted for it.
        manager.getLayout().setItemPosition (1, 200);
        manager.resized();
        bar1 = manager.getLayout().getItemCurrentPosition (1);
        bar2 = manager.getLayout().getItemCurrentPosition (3);
        ASSERT_EQ (bar1, 200);
        ASSERT_GT (bar2, 300);

        manager.setZoom (40);
        // Deletes the manager too. The settings are read after this, so the whole layout must have
        // been saved by the time the window is gone.
        delete window;
    }

    EXPECT_EQ (setting ("Component.RK4PatchManagerZoom"), "40");
    EXPECT_EQ (setting ("Component.RK4PatchManagerSplitter1"), "200");
    EXPECT_EQ (setting ("Component.RK4PatchManagerSplitter2"), juce::String (bar2));

    {
        auto* window = openInWindow();
        auto& manager = managerOf (*window);
        EXPECT_EQ (window->getPosition(), juce::Point<int> (130, 140));
        EXPECT_EQ (manager.getWidth(), 1000);
        EXPECT_EQ (manager.getHeight(), 620);
        EXPECT_EQ (manager.getZoom(), 40);
        EXPECT_EQ (manager.getHardwarePatches().getRowHeight(), 40);
        EXPECT_EQ (manager.getLayout().getItemCurrentPosition (1), bar1);
        EXPECT_EQ (manager.getLayout().getItemCurrentPosition (3), bar2);
        EXPECT_EQ (manager.getLibraryTree().getWidth(), bar1);
        delete window;
    }

    auto* settings = AppSettings::getInstance()->getUserSettings();
    // The damaged values are written while no manager is open, so a closing one cannot save over
    // them. A negative width and a zoom of 100, one past the highest allowed, must each fall back
    // to the default.
    settings->setValue ("Component.RK4PatchManagerW", -5);
    settings->setValue ("Component.RK4PatchManagerZoom", 100);
    // Bar 1 is still stored at 200, so this puts bar 2 to its left. The equal shares expected
    // below mean that bar 1's own valid position is not used either.
    settings->setValue ("Component.RK4PatchManagerSplitter2", 100);   // before bar 1

    auto* window = openInWindow();
    auto& manager = managerOf (*window);
    EXPECT_EQ (manager.getWidth(), 800);
    EXPECT_EQ (manager.getZoom(), 25);
    EXPECT_NEAR (manager.getLibraryTree().getWidth(), manager.getUserPatches().getWidth(), 2) << "the panes keep equal shares";
    delete window;
}

TEST_F (RK4PatchManagerComponentTest, MenuItemsReachThePlayModelAndItsFiles)
{
    auto manager = open();
    // Gives an empty text while nothing has been asked, so a case can be tested before its first
    // file question.
    auto lastFileQuestion = [this] { return presenter.fileQuestions.empty() ? juce::String() : presenter.fileQuestions.back().title; };

    struct Case
    {
        int id;
        // Optional preparation, run just before the first check of done.
        std::function<void()> before;
        std::function<bool()> done;
    };

    // The order matters, because the recorder's status texts and the presenter's questions build
    // up over the cases. Resetting the hardware patches comes last since it leaves an upload
    // running, which would break the import case's check that none is.
    const Case cases[] = {
        { RK4PatchManagerComponent::exportHardwareId, {}, [&] { return lastFileQuestion() == "Export Hardware Patches"; } },
        { RK4PatchManagerComponent::importHardwareId, {},
          [&] { return lastFileQuestion() == "Please select a file to import"
                       && recorder.statusTexts.contains ("Importing from CSV..")
                       && recorder.statusTexts.contains ("Importing from CSV..done") && ! playModel().isUploading(); } },
        { RK4PatchManagerComponent::exportUserId, {}, [&] { return lastFileQuestion() == "Export User Patches"; } },
        { RK4PatchManagerComponent::importUserId, {}, [&] { return lastFileQuestion() == "Import User Patches"; } },
        { RK4PatchManagerComponent::installLibraryId, {},
          [&] { return lastFileQuestion() == "Install Additional Factory Patches"
                       && recorder.posted.contains ("closePatchManager"); } },
        { RK4PatchManagerComponent::refreshLibrariesId,
          [] { store().findLibrary ("Factory Patches")->getNames().clear(); },
          [&] { return store().findLibrary ("Factory Patches")->size() > 0
                       && recorder.posted.contains ("closePatchManager"); } },
        { RK4PatchManagerComponent::autoTestId, {}, [this] { return playModel().autoTest_.load(); } },
        { RK4PatchManagerComponent::resetHardwareId, {},
          [this] { return playModel().isUploading() && store().getPatchInHardwareSlot (0)->getDisplayedName() != "HW One"; } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Installing and refreshing both wait for closePatchManager. Without this, the word posted
        // by the first would also satisfy the second.
        recorder.posted.clear();

        if (c.before != nullptr)
            c.before();

        // Must be false first, which shows that the menu item caused the change. The second check
        // follows with no message loop between, so these items have to act inside the call.
        EXPECT_FALSE (c.done());
        manager->menuItemSelected (c.id, 0);
        EXPECT_TRUE (c.done());
    }
}

//==============================================================================
TEST_F (RK4PatchManagerComponentTest, AnUploadOfEveryHardwarePatchShowsItsProgressAndClosesIt)
{
    auto manager = open();
    manager->menuItemSelected (RK4PatchManagerComponent::resendHardwareId, 0);

    ASSERT_TRUE (runUntil ([this] { return ! playModel().isUploading(); })) << recorder.statusTexts.joinIntoString ("\n");

    ASSERT_FALSE (recorder.progressAlerts.isEmpty());
    // The whole set has 240 slots, numbered 0 to 239, and that count is the dialog's maximum.
    EXPECT_EQ (recorder.progressAlerts.strings.getLast(),
               "Patch transfer: Sending patches to the Controller.. | Cancel | cancelPatchUpload | ff008000 | 240");
    EXPECT_EQ (manager->getUploadsLeft(), 0);
    EXPECT_GE (recorder.closes, 1);

    // With at least two values, the loop below has something to compare.
    ASSERT_GE (recorder.progress.size(), 2);
    for (int i = 1; i < recorder.progress.size(); ++i)
        ASSERT_GE (recorder.progress[i], recorder.progress[i - 1]) << i;

    // The dialog may close when one patch is still outstanding, so the last value shown can fall
    // short of 240.
    EXPECT_GE (recorder.progress.getLast(), 238);
    // Slot 239 is the last of the set, and it must arrive exactly once.
    EXPECT_EQ (simulator.receiver.countUploads (239), 1);
}

TEST_F (RK4PatchManagerComponentTest, ProgressIsShownOnlyAboveSevenPatches)
{
    struct Case { int count; bool shown; };

    // The two sides of the limit: 7 patches go without a dialog and 8 get one.
    for (auto c : { Case { 7, false }, Case { 8, true } })
    {
        SCOPED_TRACE (c.count);
        auto manager = open();
        // The recorder outlives each manager, so both counts start again for every case.
        recorder.progressAlerts.clear();
        recorder.closes = 0;

        // The callbacks are called directly, so the counting is tested without a real transfer.
        manager->uploadStarted (c.count);
        EXPECT_EQ (recorder.progressAlerts.size(), c.shown ? 1 : 0);

        // For 8 patches this reports 7, which leaves one outstanding and must already have closed
        // the dialog. The report after the loop must not close it a second time.
        for (int i = 0; i < c.count - 1; ++i)
            manager->patchUploaded();

        EXPECT_EQ (recorder.closes, c.shown ? 1 : 0) << "closed with the last patch but one reported";
        manager->patchUploaded();
        EXPECT_EQ (recorder.closes, c.shown ? 1 : 0);
    }
}

//==============================================================================
TEST_F (RK4PatchManagerComponentTest, DeleteAllUserPatchesAsksWithReturnOnCancel)
{
    auto manager = open();
    auto& favorites = store().getFavoritesList();
    // The first slot must be filled, or finding it empty after the deletion would mean nothing.
    ASSERT_TRUE (favorites.getSlotName (0).isNotEmpty());

    // Nothing scripted: the last button, "Cancel", is the answer.
    manager->deleteAllUserPatches();
    ASSERT_EQ (presenter.questions.size(), 1u);
    auto& question = presenter.questions.back();
    EXPECT_EQ (question.title, "Delete All User Patches?");
    EXPECT_EQ (question.message, "Are you sure you want to delete all User Patches?");
    EXPECT_EQ (question.buttons, juce::StringArray ("Delete", "Cancel"));
    // An index into the buttons: 1 is "Cancel", so pressing Return by habit deletes nothing.
    EXPECT_EQ (question.returnButton, 1);
    EXPECT_EQ (question.escapeButton, -1);
    EXPECT_EQ (question.outlineColour, juce::Colour (0xffff0000));
    EXPECT_TRUE (favorites.getSlotName (0).isNotEmpty());

    // The answer is lined up before the call, because the slots are checked straight after it.
    // This time the request goes through the menu, which covers the item as well as the method.
    presenter.answerWith ("Delete");
    manager->menuItemSelected (RK4PatchManagerComponent::deleteUserPatchesId, 0);

    for (int slot = 0; slot < favorites.getSlotCount(); ++slot)
        ASSERT_TRUE (favorites.getSlotName (slot).isEmpty()) << slot;

    EXPECT_FALSE (setting ("favoriteList").contains ("Alpha Lead")) << "the emptied list is saved";
    EXPECT_NE (store().findPatch ("Alpha Lead"), nullptr) << "the patches themselves stay";

    // With the list already empty there is nothing to confirm, so a notice takes the place of the
    // question. It is the third question, after the cancelled one and the accepted one.
    manager->deleteAllUserPatches();
    ASSERT_EQ (presenter.questions.size(), 3u);
    EXPECT_EQ (presenter.questions.back().title, "No User Patches found");
    EXPECT_EQ (presenter.questions.back().message, "No User Patches are found to delete");
    EXPECT_EQ (presenter.questions.back().buttons, juce::StringArray ("Okay"));
}

//==============================================================================
TEST_F (RK4PatchManagerComponentTest, ADroppedCsvFileIsImportedAfterTenMillisecondsAndThenSent)
{
    // A fresh export gives the import a file in the store's own format.
    const auto file = exportHardwareCsv ("hardware.csv");
    auto manager = open();

    manager->handleCommand ("importCsvFile", file.getFullPathName());
    EXPECT_FALSE (recorder.alerts.contains ("Patch Import: Success! Imported hardware.csv")) << "not inside the call";

    ASSERT_TRUE (pumpUntil ([this] { return playModel().isUploading(); }));
    EXPECT_TRUE (recorder.alerts.contains ("Patch Import: Success! Imported hardware.csv"));
    // Waits for the upload to end, or the checks below that nothing is being sent would see this
    // one.
    ASSERT_TRUE (runUntil ([this] { return ! playModel().isUploading(); }));

    // A refused import sends nothing: a path that is not a full one, a disconnected controller.
    struct Case { juce::String path; bool connected; };

    // Each case spoils one condition and keeps the other good: a bare file name while connected,
    // then the full path while disconnected.
    for (auto c : { Case { "hardware.csv", true }, Case { file.getFullPathName(), false } })
    {
        SCOPED_TRACE (c.path);
        setConnected (c.connected);
        manager->handleCommand ("importCsvFile", c.path);
        // Nothing signals that an import was refused, so the test waits far longer than the ten
        // milliseconds an accepted one takes to start.
        pumpMessages (400);
        EXPECT_FALSE (playModel().isUploading());
    }
}

TEST_F (RK4PatchManagerComponentTest, CommandWordsActOnlyAfterTheCallerHasReturned)
{
    auto manager = open();
    // Read before any command runs, because the editing case expects the status text to name the
    // list that was current when the editor was opened.
    const int listTypeBefore = currentListType();

    struct Case
    {
        const char* word;
        const char* argument;
        std::function<bool()> done;
    };

    // Numbers in names count from one while slots count from zero: clearing slot 5 gives "Poly
    // Program 6", and [n] becomes 1 in slot 0 and 240 in slot 239. Editing passes with the patch
    // change either still queued or already made. Renaming comes last because it starts an upload.
    const Case cases[] = {
        { "close", "", [this] { return recorder.posted.contains ("closePatchManager"); } },
        { "clearPatch", "5", [] { return store().getPatchInHardwareSlot (5)->getDisplayedName() == "Poly Program 6"; } },
        { "editPatch", "1",
          [this, listTypeBefore] { return recorder.statusTexts.contains ("Opening patch editor with patchListType: " + juce::String (listTypeBefore))
                          && (! playModel().getQueuedChanges().isEmpty()
                               || (currentListType() == hardwareListType && currentEntry() == 1)); } },
        { "renamePatchesInSet", "Set [n]",
          [this] { return store().getPatchInHardwareSlot (0)->getDisplayedName() == "Set 1"
                          && store().getPatchInHardwareSlot (239)->getDisplayedName() == "Set 240"
                          && playModel().isUploading(); } },
    };

    // Gives slot 5 a name other than the one clearing restores, so that case cannot look done
    // before it starts.
    store().getPatchInHardwareSlot (5)->setDisplayedName ("Edited");

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.word);
        manager->handleCommand (c.word, c.argument);
        EXPECT_FALSE (c.done()) << "acted inside the call";
        EXPECT_TRUE (pumpUntil (c.done));
    }
}

TEST_F (RK4PatchManagerComponentTest, PropertiesWindowOpensOnceAndIsDeletedOnceWhicheverGoesFirst)
{
    struct Case { const char* name; std::function<void (RK4PatchManagerComponent&, juce::Component*)> close; };

    // Three ways for the window to end: by command, by itself, and with its owner. The last
    // function is empty because the loop deletes the manager itself.
    const Case cases[] = {
        { "its closing word", [] (RK4PatchManagerComponent& m, juce::Component*) { m.handleCommand ("closePatchPropertiesComponent", {}); } },
        { "its modal state ending", [] (RK4PatchManagerComponent&, juce::Component* w) { w->exitModalState (0); } },
        { "the manager going", [] (RK4PatchManagerComponent&, juce::Component*) {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto manager = open();
        manager->handleCommand ("viewPatchProperties", "1");
        // The window opens from the message loop, not inside the command.
        EXPECT_EQ (manager->getPropertiesWindow(), nullptr);
        ASSERT_TRUE (pumpUntil ([&manager] { return manager->getPropertiesWindow() != nullptr; }));

        // A SafePointer turns null when its component is deleted, so it can still be read at the
        // end when a plain pointer could not.
        juce::Component::SafePointer<juce::Component> window (manager->getPropertiesWindow());
        auto* dialog = dynamic_cast<juce::DialogWindow*> (window.getComponent());
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "RK-4 Patch Properties");
        EXPECT_TRUE (dialog->isCurrentlyModal());
        EXPECT_NE (dynamic_cast<PatchPropertiesComponent*> (dialog->getContentComponent()), nullptr);

        // A second request while it is open is ignored.
        manager->handleCommand ("viewPatchProperties", "0");
        pumpMessages (50);
        EXPECT_EQ (manager->getPropertiesWindow(), window.getComponent());

        c.close (*manager, window.getComponent());

        // Once the manager is gone it cannot be asked about its window, so this case relies on the
        // SafePointer check alone.
        if (juce::String (c.name) == "the manager going")
            manager = nullptr;
        else
            EXPECT_TRUE (pumpUntil ([&manager] { return manager->getPropertiesWindow() == nullptr; }));

        // Lets callbacks still waiting in the message loop run, so one that used or deleted the
        // window again would show up here.
        pumpMessages (50);
        EXPECT_EQ (window.getComponent(), nullptr);
    }
}

TEST_F (RK4PatchManagerComponentTest, ChangesRefreshTheListsAndCtrlZAndYAreSwallowed)
{
    auto manager = open();
    // Makes a user list the current one, so the row selected in the hardware list next no longer
    // belongs there and the refresh has to clear it.
    playFrom (userListType, 0, 2);
    manager->getHardwarePatches().selectRow (3);

    // Called directly with the broadcaster as its source, so the result can be checked without
    // waiting for a message.
    manager->changeListenerCallback (&playModel().patchBroadcaster);
    EXPECT_EQ (manager->getHardwarePatches().getNumSelectedRows(), 0) << "the hardware list is not the current list";

    const auto ctrl = juce::ModifierKeys::ctrlModifier;

    // Returning true marks the key as used, which stops it from travelling on to other components.
    // Both letter cases are tried.
    for (int key : { 'z', 'Z', 'y', 'Y' })
        EXPECT_TRUE (manager->keyPressed (juce::KeyPress (key, ctrl, 0))) << (char) key;

    // The same letter without Ctrl, and another letter with it, must be passed on.
    EXPECT_FALSE (manager->keyPressed (juce::KeyPress ('z', 0, 'z')));
    EXPECT_FALSE (manager->keyPressed (juce::KeyPress ('x', ctrl, 0)));
}

TEST_F (RK4PatchManagerComponentTest, IsTheUploadControllerWhileItExistsOnly)
{
    auto manager = open();
    EXPECT_EQ (playModel().getUploadController(), manager.get());
    manager = nullptr;
    EXPECT_EQ (playModel().getUploadController(), nullptr);

    // Another controller that took over stays.
    manager = open();
    // A local object, so the play model must drop it before the test ends; the last line does
    // that.
    PlayModel::Controller other;
    playModel().setUploadController (&other);
    // The manager's destructor may clear the controller only if it is still the manager itself.
    // Clearing it regardless would cut off the one that took over.
    manager = nullptr;
    EXPECT_EQ (playModel().getUploadController(), &other);
    playModel().setUploadController (nullptr);
}
