/*
 * Checks the view that lists, one row per property, where a stored patch and the version read back
 * from the device differ, and lets the user keep either value. The fixture stores a patch in slot
 * 9, reads the device's version back and then opens the view on it. The tests drive the view
 * through its menu, cell and key entry points and judge most results by the `selected` flags in
 * the patch's edit state. That edit state also holds the undo manager, so view and test work on
 * the same history.
 */
#include "PatchTableViewFixture.h"

#include "ui/library/windows/PatchDiffComponent.h"
#include "ui/library/windows/PatchDiffUndoableAction.h"

class PatchDiffComponentTest : public PatchTableViewFixture
{
protected:
    void SetUp() override
    {
        PatchTableViewFixture::SetUp();
        patch = storeTwelveDifferences (9);
        // A failed ASSERT leaves SetUp early and googletest then skips the test body, so the tests
        // can use patch and view without checking them; TearDown still runs.
        ASSERT_NE (patch, nullptr);
        ASSERT_TRUE (readBack ({ 9 }));
        view = std::make_unique<PatchDiffComponent> (&opener, patch);
    }

    void TearDown() override
    {
        // The view was handed pointers to the opener and the patch, so it goes before the base
        // fixture is taken down.
        view = nullptr;
        PatchTableViewFixture::TearDown();
    }

    // Spells the choices in row order, one letter per pending change: twelve rows on New with the
    // last on Previous give "NNNNNNNNNNNP".
    juce::String choices()
    {
        juce::String text;
        auto& state = patch->getEditState();

        for (int i = 0; i < state.getNumPendingChanges(); ++i)
            text << (state.getPendingChange (i)->selected ? "N" : "P");

        return text;
    }

    // Writes the flags directly instead of through undoable actions and then empties the history,
    // so a later undo can reach just the steps the test makes itself.
    void setAll (bool keepNew)
    {
        auto& state = patch->getEditState();

        for (int i = 0; i < state.getNumPendingChanges(); ++i)
            state.getPendingChange (i)->selected = keepNew;

        state.getUndoManager().clearUndoHistory();
    }

    Patch* patch = nullptr;
    std::unique_ptr<PatchDiffComponent> view;
};

TEST_F (PatchDiffComponentTest, FrameColumnsAndAutoSizeWidths)
{
    EXPECT_EQ (view->getBounds(), juce::Rectangle<int> (0, 0, 600, 544));
    EXPECT_EQ (view->getTable().getBounds(), juce::Rectangle<int> (10, 94, 580, 400));
    EXPECT_EQ (view->getTable().getRowHeight(), 25);

    auto& header = view->getTable().getHeader();
    ASSERT_EQ (header.getNumColumns (true), 3);

    juce::StringArray names;
    for (int i = 0; i < 3; ++i)
        names.add (juce::String (header.getColumnIdOfIndex (i, true)) + " " + header.getColumnName (header.getColumnIdOfIndex (i, true)));

    EXPECT_EQ (names, juce::StringArray ({ "1 Property Name", "2 Previous", "3 New" }));
    EXPECT_TRUE (header.isStretchToFitActive());

    struct Case { int viewWidth, columnId, expected; };

    // The widths fit (view width - 20 - 50) / 3 in whole numbers, the 20 being the table's two
    // side margins: 530 / 3 gives 176 and 631 / 3 gives 210.
    for (auto c : { Case { 600, 1, 50 }, Case { 600, 2, 176 }, Case { 600, 3, 176 }, Case { 701, 3, 210 } })
    {
        view->setSize (c.viewWidth, 544);
        EXPECT_EQ (view->getColumnAutoSizeWidth (c.columnId), c.expected) << c.viewWidth << " " << c.columnId;
    }

    // The Ok button stays centred at the bottom.
    view->setSize (700, 600);
    juce::Rectangle<int> okBounds;
    for (auto* child : view->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            okBounds = button->getBounds();

    EXPECT_EQ (okBounds, juce::Rectangle<int> (285, 560, 130, 30));
}

TEST_F (PatchDiffComponentTest, RowsAreTheDifferencesReadBackFromTheDevice)
{
    ASSERT_EQ (view->getNumRows(), 12);

    auto& state = patch->getEditState();
    auto* first = state.getPendingChange (0);
    EXPECT_EQ (PatchDiffComponent::propertyNameOf (first->section, first->label), "Name");
    EXPECT_EQ (first->patchValue, "Mine");
    EXPECT_EQ (first->deviceValue, "Solo");

    juce::StringArray names;
    for (int i = 0; i < state.getNumPendingChanges(); ++i)
        names.add (PatchDiffComponent::propertyNameOf (state.getPendingChange (i)->section, state.getPendingChange (i)->label));

    EXPECT_TRUE (names.contains ("sound1 - Program Number")) << names.joinIntoString (", ").toStdString();
    EXPECT_TRUE (names.contains ("Hold Mode"));

    // A new row keeps "New": its New cell has the choice colour, Previous is black.
    EXPECT_EQ (cellColour (*view, 0, 3), juce::Colour (0xff883300));
    EXPECT_EQ (cellColour (*view, 0, 2), juce::Colour (0xff000000));
    EXPECT_EQ (cellColour (*view, 0, 1), juce::Colour (0xff000000));
    EXPECT_EQ (cellColour (*view, 40, 3), juce::Colour (0xff000000)) << "a row past the end";
}

TEST_F (PatchDiffComponentTest, SelectAllNewIsOneUndoStepPerRowAndUndoTurnsBackOnlyTheLast)
{
    // New rows start on New, so without this the menu item would have nothing visible to change.
    setAll (false);

    view->menuItemSelected (3, 0);
    EXPECT_EQ (choices(), "NNNNNNNNNNNN");

    auto& undo = patch->getEditState().getUndoManager();
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (choices(), "NNNNNNNNNNNP");

    int steps = 1;
    while (undo.undo())
        ++steps;

    EXPECT_EQ (steps, 12);
    EXPECT_EQ (choices(), "PPPPPPPPPPPP");

    // Menu items 4 and 5 follow the same manager.
    EXPECT_EQ (itemsOf (view->getMenuForIndex (0, "Options")),
               juce::StringArray ({ "1 Pick Selection color", "2 Select all Previous", "3 Select all New",
                                    "4 Undo (off)", "5 Redo" }));
    // With everything undone, one redo brings back the step of row 0, which shows that the steps
    // were made from the first row down.
    view->menuItemSelected (5, 0);
    EXPECT_EQ (choices(), "NPPPPPPPPPPP");
}

TEST_F (PatchDiffComponentTest, UndoRestoresTheChoiceTheRowHeldBeforeTheClick)
{
    struct Case { bool before; int column; const char* afterClick; const char* afterUndo; const char* afterRedo; };

    const Case cases[] = {
        { true,  3, "N", "N", "N" },    // choosing "New" again: undo leaves "New", never the unchosen "Previous"
        { true,  2, "P", "N", "P" },
        { false, 2, "P", "P", "P" },
        { false, 3, "N", "P", "N" },
    };

    auto choiceOfRow2 = [this] { return juce::String (patch->getEditState().getPendingChange (2)->selected ? "N" : "P"); };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.before ? "New" : "Previous") + ", column " + juce::String (c.column));
        setAll (c.before);

        view->cellClicked (2, c.column, clickOn (*view));
        EXPECT_EQ (choiceOfRow2(), c.afterClick);

        EXPECT_TRUE (view->keyPressed (ctrl ('z')));
        EXPECT_EQ (choiceOfRow2(), c.afterUndo);

        EXPECT_TRUE (view->keyPressed (ctrl ('Y')));
        EXPECT_EQ (choiceOfRow2(), c.afterRedo);
    }

    EXPECT_FALSE (view->keyPressed (juce::KeyPress ('z')));
}

TEST_F (PatchDiffComponentTest, ARowAbove2047AndTheNameColumnChangeNothing)
{
    auto& undo = patch->getEditState().getUndoManager();
    undo.clearUndoHistory();
    const auto before = choices();

    undo.beginNewTransaction();
    // The undo manager takes ownership of the action and deletes it when perform() fails, so no
    // step is recorded. 2048 is the first index above the limit of 2047.
    EXPECT_FALSE (undo.perform (new PatchDiffUndoableAction (2048, view.get(), false)));
    EXPECT_FALSE (undo.canUndo());

    view->cellClicked (4, 1, clickOn (*view));
    EXPECT_EQ (view->getLastClickedRow(), 4);
    EXPECT_EQ (view->getLastClickedColumn(), 1);
    EXPECT_FALSE (undo.canUndo());
    EXPECT_EQ (choices(), before);
}

TEST_F (PatchDiffComponentTest, PickedColourPaintsTheChosenCellsWithItsAlpha)
{
    view->menuItemSelected (1, 0);
    auto* selector = view->getColourSelector();
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getName(), "chosenItemColour");

    // The selector reports a new colour through an asynchronous change message, so the view learns
    // of it during the pumping that follows.
    selector->setCurrentColour (juce::Colour (0xff2060a0));
    pumpMessages (30);
    EXPECT_EQ (cellColour (*view, 0, 3), juce::Colour (0xff2060a0));

    selector->setCurrentColour (juce::Colour (0x802060a0));
    pumpMessages (30);
    // A half-transparent colour is compared through the getter, because a painted pixel would be
    // blended with whatever lies beneath it.
    EXPECT_EQ (view->getChoiceColour(), juce::Colour (0x802060a0));

    // The picker outlives a closed view without calling it.
    view = nullptr;
    selector->setCurrentColour (juce::Colour (0xff00ff00));
    pumpMessages (30);
    // The picker is still there after the view has gone, so the test deletes the outermost
    // component around it.
    delete selector->getTopLevelComponent();
}

TEST_F (PatchDiffComponentTest, OkAsksTheOwnerToClose)
{
    clickOk (*view);
    EXPECT_EQ (opener.commands, juce::StringArray ({ "closePatchDiffComponent" }));
}

class PatchDiffComponentWithoutDifferences : public KVTestFixture {};

TEST_F (PatchDiffComponentWithoutDifferences, ShowsAnEmptyTableAndSelectAllDoesNothing)
{
    Patch patch;
    PatchDiffComponent view (nullptr, &patch);

    EXPECT_EQ (view.getNumRows(), 0);
    // With no rows, neither item may record a step, or Undo would be enabled with nothing to turn
    // back.
    view.menuItemSelected (3, 0);
    view.menuItemSelected (2, 0);
    EXPECT_FALSE (patch.getEditState().getUndoManager().canUndo());
}
