/*
 * Checks the view that lists the hardware slots whose stored patch differs from the device's
 * version and lets the user choose one of the two per slot. The fixture stores and offers the
 * patches, reads them back and builds the view last, so the differences are known when it opens.
 * Choices live in the patches and their undo steps in a manager handed in from outside, so both
 * outlast the view. Double-clicking a row opens the difference view in a window that the sync view
 * closes again itself.
 */
#include "PatchTableViewFixture.h"

#include "support/ScriptedPresenter.h"
#include "base/AppSettings.h"
#include "ui/look/DefaultDialogWindow.h"
#include "ui/library/windows/PatchDiffComponent.h"
#include "ui/library/windows/PatchSyncComponent.h"

class PatchSyncComponentTest : public PatchTableViewFixture
{
protected:
    void SetUp() override
    {
        PatchTableViewFixture::SetUp();

        storeRenamedOnDevice ("Alpha", 5);
        storeRenamedOnDevice ("Bravo", 17);
        storeSameOnDevice ("Same", 30);
        storeRenamedOnDevice ("Charlie", 42);
        storeRenamedOnDevice ("Delta", 120);
        storeTwelveDifferences (238);

        // Slot 30 holds equal versions and gives no row, so six slots make five rows: row 0 is
        // slot 5, row 2 is slot 42 and row 4 is slot 238 with its twelve differences.
        ASSERT_TRUE (readBack ({ 5, 17, 30, 42, 120, 238 }));
        view = std::make_unique<PatchSyncComponent> (&opener, &undoManager);
    }

    void TearDown() override
    {
        view = nullptr;
        PatchTableViewFixture::TearDown();
    }

    juce::String syncChoices()
    {
        juce::String text;

        for (int row = 0; row < view->getNumRows(); ++row)
            text << (view->getRowPatch (row)->getSyncChoice() ? "N" : "P");

        return text;
    }

    // Declared before the view, which is given a pointer to it, so it is destroyed after the view.
    juce::UndoManager undoManager;
    std::unique_ptr<PatchSyncComponent> view;
};

TEST_F (PatchSyncComponentTest, ARowPerDifferingSlotInSlotOrder)
{
    EXPECT_EQ (view->getRows(), juce::Array<int> ({ 5, 17, 42, 120, 238 }));
    EXPECT_EQ (view->getRowPatch (4)->getDisplayedName(), "Mine");
    EXPECT_EQ (view->getRowPatch (4)->getEditState().getDeviceName(), "Solo");
    EXPECT_EQ (view->getRowPatch (9), nullptr);

    EXPECT_EQ (view->getTable().getRowHeight(), 35);
    EXPECT_EQ (view->getTable().getBounds(), juce::Rectangle<int> (10, 144, 580, 350));
    EXPECT_EQ (view->getColumnAutoSizeWidth (1), 50);
    EXPECT_EQ (view->getColumnAutoSizeWidth (2), 176);
}

TEST_F (PatchSyncComponentTest, ChoiceCellColours)
{
    struct Case { bool syncNew; bool oneRowPrevious; juce::uint32 previousCell, newCell; };

    // With Previous chosen for the slot, the single rows do not matter. With New chosen, one row
    // left on Previous makes the slot mixed, and both cells take the colour 0xff661166.
    const Case cases[] = {
        { false, false, 0xff660000, 0xff000000 },
        { false, true,  0xff660000, 0xff000000 },
        { true,  true,  0xff661166, 0xff661166 },
        { true,  false, 0xff000000, 0xff660000 },
    };

    auto* patch = view->getRowPatch (4);

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.syncNew ? "New" : "Previous") + (c.oneRowPrevious ? ", a row on Previous" : ""));
        patch->setSyncChoice (c.syncNew);
        // Set afresh in each round, so no round depends on the row choice left by the one before.
        // One row out of twelve is enough to make the slot mixed.
        patch->getEditState().getPendingChange (3)->selected = ! c.oneRowPrevious;

        EXPECT_EQ (cellColour (*view, 4, 2), juce::Colour (c.previousCell));
        EXPECT_EQ (cellColour (*view, 4, 3), juce::Colour (c.newCell));
        EXPECT_EQ (cellColour (*view, 4, 1), juce::Colour (0xff000000));
    }
}

TEST_F (PatchSyncComponentTest, SelectAllNewNamesOneUndoStepPerRowNumber)
{
    EXPECT_EQ (syncChoices(), "PPPPP") << "a new patch keeps Previous";

    view->menuItemSelected (4, 0);
    EXPECT_EQ (syncChoices(), "NNNNN");

    // Newest step first. The names count rows from 1 and do not use the hardware slot: the row for
    // slot 238 is "slot 5".
    EXPECT_EQ (undoManager.getUndoDescriptions(),
               juce::StringArray ({ "Selecting device patch for slot 5", "Selecting device patch for slot 4",
                                    "Selecting device patch for slot 3", "Selecting device patch for slot 2",
                                    "Selecting device patch for slot 1" }));

    EXPECT_EQ (itemsOf (view->getMenuForIndex (0, "Options")),
               juce::StringArray ({ "1 Save New patches", "2 Save Previous patches", "3 Select all Previous",
                                    "4 Select all New", "5 Undo - Selecting device patch for slot 5", "6 Redo (off)" }));

    // Undo gives back what the slot held before: choosing "New" again and undoing leaves "New".
    view->cellClicked (1, 3, clickOn (*view));
    EXPECT_EQ (undoManager.getUndoDescription(), "Selecting device patch for slot 2");
    EXPECT_TRUE (view->keyPressed (ctrl ('Z')));
    EXPECT_EQ (syncChoices(), "NNNNN");

    view->cellClicked (1, 2, clickOn (*view));
    EXPECT_EQ (undoManager.getUndoDescription(), "Selecting saved patch for slot 2");
    EXPECT_EQ (syncChoices(), "NPNNN");
    // Items 5 and 6 are Undo and Redo; they move row 1 from Previous back to New and then to
    // Previous again.
    view->menuItemSelected (5, 0);
    EXPECT_EQ (syncChoices(), "NNNNN");
    view->menuItemSelected (6, 0);
    EXPECT_EQ (syncChoices(), "NPNNN");

    // Steps of other views in the same manager show in this view's Undo item.
    struct OtherStep : juce::UndoableAction
    {
        bool perform() override     { return true; }
        bool undo() override        { return true; }
    };

    undoManager.beginNewTransaction ("Copy Alpha to empty slot");
    undoManager.perform (new OtherStep());
    EXPECT_TRUE (itemsOf (view->getMenuForIndex (0, "Options")).contains ("5 Undo - Copy Alpha to empty slot"));
}

TEST_F (PatchSyncComponentTest, DoubleClickOpensTheDifferenceViewAndOkClosesAndDeletesIt)
{
    view->cellDoubleClicked (4, 2, clickOn (*view));

    // A SafePointer turns null when its component is deleted, so the checks below can tell a
    // deleted window from one the sync view has merely let go of.
    juce::Component::SafePointer<juce::Component> firstView (view->getOpenDiffView());
    juce::Component::SafePointer<juce::Component> firstWindow (view->getOpenDiffWindow());
    ASSERT_NE (firstView, nullptr);
    ASSERT_NE (firstWindow, nullptr);
    EXPECT_EQ (view->getOpenDiffWindow()->getName(), "Patch Diff");
    EXPECT_TRUE (firstWindow->isCurrentlyModal());
    EXPECT_EQ (view->getOpenDiffView()->getNumRows(), 12);

    // A second row replaces the first: its window goes, then its view.
    view->cellDoubleClicked (0, 2, clickOn (*view));
    ASSERT_NE (view->getOpenDiffView(), nullptr);
    // Row 0 is slot 5, which differs in its name alone.
    EXPECT_EQ (view->getOpenDiffView()->getNumRows(), 1);
    pumpMessages (50);
    EXPECT_EQ (firstWindow, nullptr);
    EXPECT_EQ (firstView, nullptr);
    EXPECT_NE (view->getOpenDiffWindow(), nullptr) << "the first window's closing must not forget the second";

    juce::Component::SafePointer<juce::Component> secondView (view->getOpenDiffView());

    clickOk (*view->getOpenDiffView());
    // Ok travels as a message to the sync view, so the window and its content go while messages
    // are being pumped.
    pumpMessages (50);
    EXPECT_EQ (view->getOpenDiffView(), nullptr);
    EXPECT_EQ (view->getOpenDiffWindow(), nullptr);
    EXPECT_EQ (secondView, nullptr);
    EXPECT_TRUE (opener.commands.isEmpty()) << "the difference view reports to the sync view";
}

TEST_F (PatchSyncComponentTest, ClosingTheSyncViewClosesItsOpenDifferenceWindow)
{
    view->cellDoubleClicked (2, 3, clickOn (*view));
    juce::Component::SafePointer<juce::Component> window (view->getOpenDiffWindow());
    ASSERT_NE (window, nullptr);

    view = nullptr;
    // Checked before any message is pumped: the window must go in the view's destructor. The
    // pumping afterwards lets late messages arrive with the view already gone.
    EXPECT_EQ (window, nullptr);
    pumpMessages (30);
}

TEST_F (PatchSyncComponentTest, StepsOutliveTheViewInTheOpenersUndoManager)
{
    view->menuItemSelected (4, 0);
    // Fetched while the view still exists; the patch itself does not belong to the view and is
    // used after it.
    auto* last = view->getRowPatch (4);
    view = nullptr;

    // Select all works down the rows, so the newest step, the one undone here, belongs to the last
    // row.
    ASSERT_TRUE (undoManager.undo());
    EXPECT_FALSE (last->getSyncChoice());
    ASSERT_TRUE (undoManager.redo());
    EXPECT_TRUE (last->getSyncChoice());
}

TEST_F (PatchSyncComponentTest, SaveItemsOnlyTellThatSavingComesLater)
{
    ScriptedPresenter presenter;
    // Kept to show that the save items leave the stored patch list setting as it was.
    const auto settingsBefore = AppSettings::getInstance()->getValue ("masterPatchList");

    view->menuItemSelected (1, 0);
    view->menuItemSelected (2, 0);

    ASSERT_EQ (presenter.questions.size(), 2u);
    EXPECT_EQ (presenter.questions[0].title, "Coming soon..");
    EXPECT_EQ (presenter.questions[0].message, "Save will be added soon.");
    EXPECT_EQ (presenter.questions[0].buttons, juce::StringArray ({ "OK" }));
    EXPECT_EQ (presenter.questions[0].outlineColour, juce::Colour (0xffff0000));

    EXPECT_EQ (syncChoices(), "PPPPP");
    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_EQ (AppSettings::getInstance()->getValue ("masterPatchList"), settingsBefore);
}

TEST_F (PatchSyncComponentTest, OkAsksTheOwnerToClose)
{
    clickOk (*view);
    EXPECT_EQ (opener.commands, juce::StringArray ({ "closePatchSyncComponent" }));
}

class PatchSyncComponentWithoutDifferences : public PatchTableViewFixture {};

TEST_F (PatchSyncComponentWithoutDifferences, ShowsAnEmptyTableAndSelectAllDoesNothing)
{
    storeSameOnDevice ("Same", 12);
    ASSERT_TRUE (readBack ({ 12 }));

    juce::UndoManager undoManager;
    PatchSyncComponent view (&opener, &undoManager);

    EXPECT_EQ (view.getNumRows(), 0);
    view.menuItemSelected (4, 0);
    view.menuItemSelected (3, 0);
    EXPECT_FALSE (undoManager.canUndo());
    // The equal patch has no row, so Select all must not reach it through the store either.
    EXPECT_FALSE (store().getPatchInHardwareSlot (12)->getSyncChoice());
}
