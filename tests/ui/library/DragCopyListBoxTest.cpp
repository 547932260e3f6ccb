// The user patches and the hardware patch list as drag-and-copy lists over
// the real processor, play model and store, with the simulated receiver (and
// the simulated RK-4 where its display matters): row clicks at release with
// their pause, the row menu, renaming in place, deleting, drops and their
// refusals, and files dropped on the hardware list.
#include "LibraryViewFixture.h"

#include "base/AppSettings.h"
#include "firmware/RK4Processor.h"
#include "patches/store/KVUndoManager.h"
#include "patches/lists/SlottedRefPatchList.h"
#include "play/PatchChangeQueue.h"
#include "ui/library/lists/FactoryHardwarePatchListBox.h"
#include "ui/library/lists/FavoritesListBox.h"
#include "ui/library/lists/ListBoxItemField.h"
#include "ui/library/lists/ListBoxItemTextEditor.h"
#include "ui/library/lists/PatchListBox.h"
#include "ui/library/lists/RK4PatchListBox.h"
#include "ui/library/trees/LibraryPatchItemField.h"

namespace
{
    const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);

    // The press position and press time passed in equal those of the event itself, so the event
    // counts as a single click without a drag. Its timestamp is the real time, while the pauses
    // between clicks in the tests come from advancing `clock`.
    juce::MouseEvent mouseAt (juce::Component& target, juce::Point<int> position, juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        const auto p = position.toFloat();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, now, p, now, 1, false);
    }

    // Fills in a description only; nothing is loaded from this path. It serves to make a patch
    // that needs more than the hardware synth.
    juce::PluginDescription softwareSynth()
    {
        juce::PluginDescription d;
        d.name = "Big Synth";
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = "/plugins/Big Synth.vst3";
        return d;
    }

    // Copies the bytes out of the local block, which dies on return, so that they can be compared
    // with the body the simulated receiver got.
    std::vector<juce::uint8> bodyOf (Patch& patch)
    {
        juce::MemoryBlock block;
        patch.writeHardwareBody (block);
        auto* bytes = static_cast<const juce::uint8*> (block.getData());
        return { bytes, bytes + block.getSize() };
    }
}

class DragCopyListBoxTest : public LibraryViewFixture
{
protected:
    void SetUp() override
    {
        LibraryViewFixture::SetUp();
        // Lists built with `&opener` as their owner record renames and drops in `undo`, where the
        // tests read the description of the latest step and take it back.
        opener.setUndoManager (&undo);
    }

    /** The lists as their windows show them: visible, so that they build their rows. */
    std::unique_ptr<FavoritesListBox> makeUserList()
    {
        auto list = std::make_unique<FavoritesListBox> (&opener, processor.get(), 524, "User Patches");
        list->setVisible (true);
        return list;
    }

    // `owner` may be null: such a list sends no commands when files are dropped on it or it is
    // double-clicked.
    std::unique_ptr<RK4PatchListBox> makeHardwareList (KVCommandClient* owner)
    {
        auto list = std::make_unique<RK4PatchListBox> (owner, processor.get(), "Hardware Patches");
        list->setVisible (true);
        return list;
    }

    /** Controller and receiver versions known: the hardware list takes drops. */
    void connect()
    {
        // Sets the two versions in the status directly, without any exchange with the simulated
        // receiver. The upload test leaves this out and lets the link come up through the
        // simulator instead.
        status().setReceiverVersion (188);
        status().setControllerVersion (282);
    }

    // A ListBox keeps components only for rows in view, so the row is scrolled in first. While a
    // row is being renamed its component is a ListBoxItemTextEditor and the cast gives null, so
    // ask only for rows that are not in edit.
    static ListBoxItemField& field (KVDragCopyListBox& list, int row)
    {
        list.scrollToEnsureRowIsOnscreen (row);
        auto* f = dynamic_cast<ListBoxItemField*> (list.getComponentForRowNumber (row));
        EXPECT_NE (f, nullptr) << "row " << row;
        return *f;
    }

    /** A press on the row's field and a release at an offset from the press. */
    static void click (KVDragCopyListBox& list, int row, juce::Point<int> releaseOffset = {},
                       juce::ModifierKeys mods = leftButton)
    {
        // Press and release both go to this field, even if the offset lies outside it, because
        // JUCE sends the mouse-up to the component that took the press.
        auto& f = field (list, row);
        f.mouseDown (mouseAt (f, { 10, 10 }, mods));
        f.mouseUp (mouseAt (f, juce::Point<int> (10, 10) + releaseOffset, mods));
    }

    /** The row editor after "Rename Patch" was chosen from the row's menu. */
    ListBoxItemTextEditor* renameFromMenu (KVDragCopyListBox& list, int row)
    {
        // The answer has to be set before the press, because the right press itself opens the menu
        // and acts on the choice.
        presenter.answerMenuWith (6);
        auto& f = field (list, row);
        f.mouseDown (mouseAt (f, { 10, 10 }, rightButton));

        // The editor takes its text through the message loop before the user can type.
        pumpMessages (20);
        // Null when the row is still a plain field, that is, when no rename has begun; callers
        // check for this before they type.
        return dynamic_cast<ListBoxItemTextEditor*> (list.getComponentForRowNumber (row));
    }

    // Sends one key press per character, so the text passes the editor's own handling of typed
    // keys. It goes in at the caret: typing " B" into a fresh editor holding "HW Two" gives "HW
    // Two B". Select all first to replace the text.
    static void type (juce::TextEditor& editor, const juce::String& text)
    {
        for (auto c : text)
            editor.keyPressed (juce::KeyPress ((int) c, 0, c));
    }

    /** A drag of the named patch from the source over the row, then the drop. */
    static void dropOn (KVDragCopyListBox& list, juce::Component& source, const juce::String& name, int row)
    {
        // Scrolling comes first because the position is taken relative to the list's visible area;
        // a row out of view would give a point outside it.
        list.scrollToEnsureRowIsOnscreen (row);
        const auto over = list.getRowPosition (row, true).getCentre();
        // The drag description is the patch name alone; which kind of list it came from is told by
        // the source component.
        const juce::DragAndDropTarget::SourceDetails details (name, &source, over);

        // A failed ASSERT leaves only this helper, not the calling test, so later checks in the
        // test may fail as a consequence.
        ASSERT_TRUE (list.isInterestedInDragSource (details));
        list.itemDragEnter (details);
        list.itemDragMove (details);
        // The move, not the drop, fixes the target row, so it must be right before `itemDropped`
        // is called.
        ASSERT_EQ (list.getDropRow(), row);
        list.itemDropped (details);
    }

    /** Entries selected through the play model's queue so far (not yet applied). */
    int activations()
    {
        // The count is a running total: nothing here empties the queue, so tests compare it with
        // an expected sum or with its value before the step.
        int count = 0;

        for (auto& item : playModel().getQueuedChanges())
            count += item.kind == PatchChangeQueue::selectEntry ? 1 : 0;

        return count;
    }

    juce::String slotName (int listType, int slot)
    {
        // Works only for list types backed by a SlottedRefPatchList, such as the user patches and
        // the hardware list. An empty slot gives an empty string, whereas the row of an empty slot
        // reads "empty".
        return dynamic_cast<SlottedRefPatchList*> (playModel().getList (listType))->getSlotName (slot);
    }

    Patch& addSoftwarePatch (const juce::String& name, int userSlot)
    {
        Patch patch;
        patch.setStateFileBaseName (name);
        patch.setDisplayedName (name);
        const auto synth = softwareSynth();
        // One software plug-in in a single sound slot is enough for the hardware list to refuse
        // the patch.
        patch.setSoundSlotPlugin (Patch::sound2Slot, &synth);
        // The patch goes into the store before the slot, since the slot refers to it by name.
        store().addOrUpdatePatch (patch, true, false);
        store().putInSlot (favoritesListType, name, userSlot);
        // Returns the store's own patch, not the local one, which ends with this function.
        return *store().findPatch (name);
    }

    KVUndoManager undo;
};

//==============================================================================
TEST_F (DragCopyListBoxTest, RowsAreSlotsAndTheHardwareListIsDeafWhileDisconnected)
{
    auto userList = makeUserList();
    auto& user = *userList;
    auto hardwareList = makeHardwareList (&opener);
    auto& hardware = *hardwareList;

    EXPECT_EQ (user.getNumRows(), 2048);
    EXPECT_EQ (hardware.getNumRows(), 240);
    EXPECT_EQ (hardware.getHeight(), 524);
    EXPECT_EQ (user.getRowName (1), "Bass Pad");
    EXPECT_EQ (user.getRowName (4), "empty");
    EXPECT_EQ (hardware.getRowName (0), "HW One");

    // Disconnected: a click on a hardware row, and its menu, do nothing.
    EXPECT_FALSE (hardware.isListEnabled());
    click (hardware, 0);
    click (hardware, 0, {}, rightButton);
    EXPECT_EQ (activations(), 0);
    // A disabled list does not even note the row, so a press made while disconnected leaves
    // nothing behind for a later release.
    EXPECT_EQ (hardware.getClickedRow(), -1);
    EXPECT_TRUE (presenter.menus.empty());

    connect();
    // This list was built while disconnected, so it is placed again after the versions become
    // known. Where a test connects before building the list, this call is not needed.
    hardware.listPlaced();
    EXPECT_TRUE (hardware.isListEnabled());
    click (hardware, 1);
    ASSERT_EQ (activations(), 1);
    EXPECT_TRUE (user.isListEnabled()) << "the user patches never depend on the controller";
}

TEST_F (DragCopyListBoxTest, AReleaseActivatesOnlyAfterAPauseOrAwayFromTheLastActivation)
{
    auto userList = makeUserList();
    auto& list = *userList;

    struct Step { juce::int64 waitMs; juce::Point<int> offset; bool activates; };
    // A release activates when more than 2000 ms have passed since the last activation, or when it
    // is more than 8 pixels from it. Refused releases do not restart the pause: the third step
    // comes 1 ms after a refused click, yet activates because 2000 + 1 = 2001 ms have passed since
    // the first. The last step is measured from the fifth, 9 - 1 = 8 pixels, and is refused.
    const Step steps[] = {
        { 0,    { 0, 0 }, true },     // the first click
        { 2000, { 0, 0 }, false },    // 2000 ms later, at the same place
        { 1,    { 0, 0 }, true },     // 2001 ms after the first
        { 100,  { 8, 0 }, false },    // 8 pixels away is still the same place
        { 0,    { 0, 9 }, true },     // 9 pixels is far enough
        { 0,    { 0, 1 }, false },    // 8 pixels from that one
    };

    int expected = 0;

    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.waitMs) + " ms, " + s.offset.toString());
        clock.advance (s.waitMs);

        // Each press at the row's point, released at the offset.
        auto& f = field (list, 1);
        // The press is at y 5, not 10 as in `click`, so that the offset of 9 ends at y 14 and the
        // release still counts as on row 1.
        f.mouseDown (mouseAt (f, { 10, 5 }, leftButton));
        f.mouseUp (mouseAt (f, juce::Point<int> (10, 5) + s.offset, leftButton));

        expected += s.activates ? 1 : 0;
        EXPECT_EQ (activations(), expected);
        // Both rows are reset by each release, whether or not it activated; only the last selected
        // row outlives the click.
        EXPECT_EQ (list.getClickedRow(), -1);
        EXPECT_EQ (list.getPressedRow(), -1);
    }

    EXPECT_EQ (list.getLastSelectedRow(), 1);
}

TEST_F (DragCopyListBoxTest, PressOnOneRowAndReleaseOnAnotherActivatesNothing)
{
    auto userList = makeUserList();
    auto& list = *userList;
    auto& f = field (list, 1);

    f.mouseDown (mouseAt (f, { 10, 10 }, leftButton));
    EXPECT_EQ (list.getClickedRow(), 1);
    EXPECT_EQ (list.getPressedRow(), 1);

    // The event still goes to row 1's field, but its position is two row heights further down, on
    // row 3. The row of the release comes from that position, not from the field that receives it.
    f.mouseUp (mouseAt (f, { 10, 10 + 2 * list.getRowHeight() }, leftButton));
    EXPECT_EQ (activations(), 0);
    EXPECT_EQ (list.getClickedRow(), -1);

    // While a sound is imported from a patch, a click changes no patch.
    playModel().setSoundImportTarget (2);
    click (list, 2);
    EXPECT_EQ (activations(), 0);
    // Selecting a row and activating its patch are separate: the import target holds back only the
    // activation.
    EXPECT_EQ (list.getLastSelectedRow(), 2);
    // Zero ends the import, so that clicks would change patches again.
    playModel().setSoundImportTarget (0);
}

TEST_F (DragCopyListBoxTest, TheRowMenuOffersDeletingOnlyInTheUserPatches)
{
    // Connecting comes before the hardware list is built, so that the list is enabled from the
    // start and its menu can open.
    connect();
    auto userList = makeUserList();
    auto& user = *userList;
    auto hardwareList = makeHardwareList (&opener);
    auto& hardware = *hardwareList;

    struct Case { KVDragCopyListBox* list; int row; juce::StringArray items; };
    const Case cases[] = {
        { &user,     0,  { "Rename Patch", "Delete Patch" } },
        { &hardware, 1,  { "Rename Patch" } },
        { &user,     9,  {} },                  // an empty slot has no menu
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.list->getName() + " row " + juce::String (c.row));
        // Menus pile up in the presenter, and `at (0)` below has to be the one opened by this
        // press.
        presenter.menus.clear();
        auto& f = field (*c.list, c.row);
        f.mouseDown (mouseAt (f, { 10, 10 }, rightButton));

        if (c.items.isEmpty())
            EXPECT_TRUE (presenter.menus.empty());
        else
            EXPECT_EQ (presenter.menus.at (0), c.items);

        // A right press notes the clicked row, even on an empty slot without a menu, but not the
        // pressed row, which is kept for left presses.
        EXPECT_EQ (c.list->getClickedRow(), c.row);
        EXPECT_EQ (c.list->getPressedRow(), -1);
    }

    // "Delete Patch" from the menu asks first.
    presenter.answerMenuWith (7);
    // Both answers must be in place before the click, because the menu and the question that
    // follows it are answered during the press.
    presenter.answerWith ("Delete");
    click (user, 3, {}, rightButton);
    EXPECT_EQ (slotName (favoritesListType, 3), "");
}

TEST_F (DragCopyListBoxTest, RenamingKeepsAllowedCharactersAndReturnStoresTheDisplayedNameUndoably)
{
    auto userList = makeUserList();
    auto& list = *userList;
    auto* patch = store().findPatch ("Bass Pad");

    auto* editor = renameFromMenu (list, 1);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getName(), "listItemEditor_");
    EXPECT_EQ (editor->getText(), "Bass Pad");
    EXPECT_TRUE (list.isRenaming());

    // With everything selected, the first typed character replaces the old name instead of adding
    // to it.
    editor->selectAll();
    // The editor drops "!" and "_" and keeps the other characters. That leaves 19 characters
    // before the run of x, and the limit of 32 then lets in 13 of the 40.
    type (*editor, "Deep!Bass_#2 ' + , . " + juce::String::repeatedString ("x", 40));
    const auto expected = ("DeepBass#2 ' + , . " + juce::String::repeatedString ("x", 40)).substring (0, 32);
    EXPECT_EQ (editor->getText(), expected);
    EXPECT_EQ (list.getEditText(), expected);
    // Typing starts the timer that shows the unfinished name on the RK-4 after a 500 ms pause.
    EXPECT_TRUE (list.isTimerRunning (KVDragCopyListBox::displayPreviewTimer));
    EXPECT_EQ (list.getTimerInterval (KVDragCopyListBox::displayPreviewTimer), 500);

    // Return ends the edit and puts a field in the row's place, so `editor` must not be used after
    // this.
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_FALSE (list.isRenaming());
    EXPECT_NE (dynamic_cast<ListBoxItemField*> (list.getComponentForRowNumber (1)), nullptr) << "the row is a field again";
    EXPECT_EQ (patch->getDisplayedName(), expected);
    // Slots and the store find a patch by this name, so a rename that changes only the displayed
    // name leaves those references intact. The patch is changed in place, which is why the pointer
    // taken before the rename shows the new name.
    EXPECT_EQ (patch->getName(), "Bass Pad") << "the name itself stays";
    EXPECT_EQ (list.getRowName (1), expected);

    ASSERT_TRUE (undo.canUndo());
    undo.undo();
    EXPECT_EQ (patch->getDisplayedName(), "Bass Pad");
}

TEST_F (DragCopyListBoxTest, EscapeOrAClickElsewhereEndsARenameWithoutStoring)
{
    auto userList = makeUserList();
    auto& list = *userList;
    auto* patch = store().findPatch ("Alpha Lead");

    auto* editor = renameFromMenu (list, 0);
    ASSERT_NE (editor, nullptr);
    type (*editor, "Zed");
    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (list.isRenaming());
    // The timer has to stop with the edit; otherwise it could still preview a name that was given
    // up.
    EXPECT_FALSE (list.isTimerRunning (KVDragCopyListBox::displayPreviewTimer));

    // A second rename has its own editor, so the pointer is fetched again rather than reused.
    editor = renameFromMenu (list, 0);
    ASSERT_NE (editor, nullptr);
    type (*editor, "Zed");
    // Longer than the 2000 ms pause, so the click that follows is not one that the pause rule
    // would hold back.
    clock.advance (3000);
    click (list, 2);
    EXPECT_FALSE (list.isRenaming());
    EXPECT_EQ (patch->getDisplayedName(), "Alpha Lead");
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (DragCopyListBoxTest, TheDeleteKeyDeletesTheCurrentUserPatchNotTheClickedRow)
{
    // Makes slot 2, "Choir Wash", the current one, so that it differs from the row pressed below.
    playFrom (favoritesListType, -1, 2);
    auto userList = makeUserList();
    auto& list = *userList;
    auto hardwareList = makeHardwareList (&opener);
    auto& hardware = *hardwareList;

    auto& f = field (list, 0);
    // Pressed but not released: this marks row 0 as clicked, while a release would activate it and
    // could make it the current patch.
    f.mouseDown (mouseAt (f, { 10, 10 }, leftButton));

    presenter.answerWith ("Cancel");
    // The key is reported as unhandled even though it brought up the question, so a parent gets to
    // see it too.
    EXPECT_FALSE (list.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey))) << "passed on to the parent";
    ASSERT_EQ (presenter.questions.size(), 1u);
    // A reference into the presenter's vector, which is good only until the next question is
    // added; it is not used after the second key press.
    const auto& q = presenter.questions[0];
    EXPECT_EQ (q.title, "Delete Patch");
    EXPECT_EQ (q.message, "Are you sure you want to delete Choir Wash?");
    EXPECT_EQ (q.buttons, juce::StringArray ({ "Delete", "Cancel" }));
    EXPECT_EQ (q.outlineColour, juce::Colour (0xffff0000));
    EXPECT_EQ (slotName (favoritesListType, 2), "Choir Wash");

    presenter.answerWith ("Delete");
    list.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_EQ (slotName (favoritesListType, 2), "");
    EXPECT_EQ (slotName (favoritesListType, 0), "Alpha Lead");
    EXPECT_NE (store().findPatch ("Choir Wash"), nullptr) << "only the slot is emptied";
    // The saved user list in the settings follows the deletion at once, without a separate save.
    EXPECT_FALSE (AppSettings::getInstance()->getValue ("favoriteList").contains ("Choir Wash"));

    // Now the current slot is empty: logged, not asked.
    list.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    // Two questions so far, one cancelled and one confirmed; the third key press added none.
    EXPECT_EQ (presenter.questions.size(), 2u);
    EXPECT_TRUE (ui.statusTexts.contains ("Can't delete an empty patch"));

    // The hardware list deletes nothing.
    hardware.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_EQ (presenter.questions.size(), 2u);
}

//==============================================================================
TEST_F (DragCopyListBoxTest, DropsAreTakenFromListsAndLibraryRowsOnly)
{
    auto userList = makeUserList();
    auto& user = *userList;
    auto hardwareList = makeHardwareList (&opener);
    auto& hardware = *hardwareList;
    FactoryPatchListBox factory (processor.get(), "Factory");
    FactoryHardwarePatchListBox factoryHardware (processor.get(), "Factory Hardware");
    PatchListBox song (processor.get(), "Song");
    juce::TreeView tree;
    LibraryPatchItemField libraryRow (nullptr, &playModel(), store().getLibraryLists(), 0, 0);
    // The tree does not own its child. It is declared before the row, so the row is destroyed
    // first and takes itself out of the tree.
    tree.addAndMakeVisible (libraryRow);
    juce::Component plain;

    struct Case { juce::Component* source; bool taken; };
    // A library row is accepted but the tree around it is not, and being a patch list is not
    // enough either: the song list is refused. The name is the same in each case, so only the
    // source component decides.
    const Case cases[] = {
        { &factory, true }, { &factoryHardware, true }, { &user, true }, { &hardware, true },
        { &libraryRow, true }, { &tree, false }, { &song, false }, { &plain, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (user.isInterestedInDragSource ({ "Drone", c.source, {} }), c.taken) << c.source->getName();
}

TEST_F (DragCopyListBoxTest, ADropCopiesIntoTheSlotUnderThePointerAndNamesItsSource)
{
    auto userList = makeUserList();
    auto& user = *userList;
    FactoryPatchListBox factory (processor.get(), "Factory");
    juce::TreeView tree;
    LibraryPatchItemField libraryRow (nullptr, &playModel(), store().getLibraryLists(), 0, 0);
    tree.addAndMakeVisible (libraryRow);
    const auto factoryName = playModel().getList (factoryListType)->getName (1);
    auto gone = std::make_unique<juce::Component>();
    // Used only to build the drag details below, while the component is still alive.
    juce::Component* goneSource = gone.get();

    struct Case { juce::Component* source; juce::String name; int row; juce::String undoName; };
    const Case cases[] = {
        { &factory,    factoryName, 10, "Factory Patches" },
        { &libraryRow, "Drone",     11, playModel().getListDisplayName (libraryListType) },
        { &user,       "Bass Pad",  12, "User Patches" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.undoName);
        dropOn (user, *c.source, c.name, c.row);
        // The slot's own name is read back because a copy need not carry the name of its source;
        // what must match is the displayed name.
        const auto copied = slotName (favoritesListType, c.row);
        EXPECT_TRUE (copied.isNotEmpty());
        EXPECT_EQ (store().findPatch (copied)->getDisplayedName(), store().findPatch (c.name)->getDisplayedName());
        // The text is the source, the displayed name and the target: for the last case, "User
        // Patches Bass Pad to empty slot".
        EXPECT_EQ (undo.getUndoDescription(), c.undoName + " " + store().findPatch (c.name)->getDisplayedName() + " to empty slot");
        EXPECT_EQ (user.getDropRow(), -1);
    }

    // A source gone by the time of the drop counts as the master list.
    {
        const juce::DragAndDropTarget::SourceDetails details ("Alpha Lead", goneSource, user.getRowPosition (13, true).getCentre());
        // Sets the drop row to 13 while the source still exists; without this move the drop would
        // have no target.
        user.itemDragMove (details);
        // JUCE holds the source of a drag through a weak reference, so deleting the component
        // leaves null there, as passed to the drop below.
        gone = nullptr;
        user.itemDropped ({ "Alpha Lead", nullptr, details.localPosition });
        EXPECT_TRUE (undo.getUndoDescription().startsWith ("Master List Alpha Lead"));
    }

    EXPECT_TRUE (ui.alerts.isEmpty()) << ui.alerts.joinIntoString ("\n");
}

TEST_F (DragCopyListBoxTest, APatchDroppedOnItsOwnSlotIsNotCopiedAndLoadsOnlyWhenCurrent)
{
    playFrom (favoritesListType, -1, 1);
    auto userList = makeUserList();
    auto& user = *userList;
    const int stored = store().getMasterPatches().size();

    for (int row : { 0, 1 })
    {
        SCOPED_TRACE (row);
        auto& f = field (user, row);
        f.mouseDown (mouseAt (f, { 10, 10 }, leftButton));
        // The description comes from the row just pressed, not from the set of selected rows,
        // which is empty here. The press must therefore come first.
        const auto name = user.getDragSourceDescription ({}).toString();
        EXPECT_EQ (name, slotName (favoritesListType, row));

        const int before = activations();
        dropOn (user, user, name, row);
        EXPECT_EQ (store().getMasterPatches().size(), stored);
        // No release follows the press, so the one extra activation for row 1 comes from the drop
        // and not from a click.
        EXPECT_EQ (activations() - before, row == 1 ? 1 : 0) << "only the current slot is loaded again";
    }

    EXPECT_TRUE (ui.alerts.isEmpty());
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (DragCopyListBoxTest, DragHoverFollowsThePointerWithinTheRows)
{
    auto userList = makeUserList();
    auto& user = *userList;
    FactoryPatchListBox factory (processor.get(), "Factory");
    auto at = [&] (juce::Point<int> p) { return juce::DragAndDropTarget::SourceDetails ("Drone", &factory, p); };
    const int h = user.getRowHeight();

    // Two pixels below the top edge of row 3, since rows are h pixels high and start at 0.
    user.itemDragMove (at ({ 20, 3 * h + 2 }));
    EXPECT_EQ (user.getDropRow(), 3);
    user.itemDragMove (at ({ user.getWidth() + 5, 5 * h }));
    EXPECT_EQ (user.getDropRow(), 3) << "beyond the list's width the row stays";
    user.itemDragMove (at ({ 20, 2 }));
    EXPECT_EQ (user.getDropRow(), 0);
    user.itemDragExit (at ({}));
    EXPECT_EQ (user.getDropRow(), -1);

    // A drop with no row under the pointer copies nothing.
    const int stored = store().getMasterPatches().size();
    // The point lies on row 0, yet nothing is copied: the drop uses the row kept from the last
    // move, which the exit has reset to -1.
    user.itemDropped (at ({ 20, 2 }));
    EXPECT_EQ (store().getMasterPatches().size(), stored);
}

TEST_F (DragCopyListBoxTest, FilesGoToTheOwnerOnlyFromTheHardwareListAndOnlyTheFirst)
{
    RecordingCommandClient other (processor.get());
    auto userList = makeUserList();
    auto& user = *userList;
    auto hardwareList = makeHardwareList (&opener);
    auto& hardware = *hardwareList;
    auto unownedList = makeHardwareList (nullptr);
    auto& unowned = *unownedList;
    // The first path has a space in it. The command carries it unquoted, so a receiver of the
    // command must take everything after the first space as the path.
    const juce::StringArray files { "/tmp/patches one.csv", "/tmp/two.csv" };

    EXPECT_TRUE (hardware.isInterestedInFileDrag (files));
    user.filesDropped (files, 10, 10);
    unowned.filesDropped (files, 10, 10);
    hardware.filesDropped ({}, 10, 10);
    // Three cases send nothing: a list that is not the hardware list, a list without an owner, and
    // an empty set of files.
    EXPECT_TRUE (opener.commands.isEmpty());

    hardware.filesDropped (files, 10, 10);
    EXPECT_EQ (opener.commands, juce::StringArray ({ "importCsvFile /tmp/patches one.csv" }));

    // A double click asks the owner to close.
    opener.commands.clear();
    user.mouseDoubleClick (mouseAt (user, { 10, 10 }, leftButton));
    unowned.mouseDoubleClick (mouseAt (unowned, { 10, 10 }, leftButton));
    EXPECT_EQ (opener.commands, juce::StringArray ({ "close" }));
}

//==============================================================================
// The road of one drop: a user patch dragged onto slot 17 of the hardware
// list goes to the hardware as an upload, once the controller is linked and
// only for a patch that needs nothing but the hardware synth.
TEST_F (DragCopyListBoxTest, AUserPatchDroppedOnTheHardwareListIsUploadedToItsSlot)
{
    auto userList = makeUserList();
    auto& user = *userList;
    auto hardwareList = makeHardwareList (&opener);
    auto& hardware = *hardwareList;
    addSoftwarePatch ("Soft Strings", 5);
    // The list was built before slot 5 was filled, so it is told to take in the change before that
    // row is used.
    user.updateContent();

    auto dragFromUser = [&] (int userRow)
    {
        auto& f = field (user, userRow);
        f.mouseDown (mouseAt (f, { 10, 10 }, leftButton));
        return user.getDragSourceDescription ({}).toString();
    };

    // Alternates audio blocks with message handling, as the link and the upload need both to move
    // on. It gives up after 400 rounds, about 400 × 5 ms = 2 s of messages, and then returns the
    // condition's last value so that the caller's ASSERT fails instead of hanging.
    auto runBlocks = [this] (std::function<bool()> condition)
    {
        for (int i = 0; i < 400 && ! condition(); ++i)
        {
            block();
            pumpMessages (5);
        }

        return condition();
    };

    // Every hardware slot holds a patch: slot 17 its default one.
    const auto occupant = slotName (rk4ListType, 17);
    ASSERT_TRUE (occupant.isNotEmpty());

    // The receiver answers, but the guitar controller is not linked yet.
    dropOn (hardware, user, dragFromUser (0), 17);
    // The drag over the list is accepted even when disconnected; the refusal comes only with the
    // drop, as an alert, and leaves the slot alone.
    EXPECT_EQ (ui.alerts, juce::StringArray ({ "Could not copy hardware patch: Controller is not connected." }));
    EXPECT_EQ (slotName (rk4ListType, 17), occupant);

    // The controller links up with the firmware the program carries.
    simulator.receiver.setIdentities ({ { 0, 2, 1, 88, 1, 0 }, { 16, 1, 2, 82, 1, 0 } });
    ASSERT_TRUE (runBlocks ([this] { return status().isControllerAndReceiverConnected(); }));
    hardware.listPlaced();
    ASSERT_TRUE (hardware.isListEnabled());

    // Alerts pile up, so they are cleared before each drop whose exact alerts are checked.
    ui.alerts.clear();
    dropOn (hardware, user, dragFromUser (5), 17);
    EXPECT_EQ (ui.alerts, juce::StringArray ({ "Patch not compatible: Hardware patches may only contain hardware synths. " }));
    EXPECT_EQ (slotName (rk4ListType, 17), occupant);
    // The compatibility check comes before the question about replacing, so a patch that cannot be
    // stored is refused without asking.
    EXPECT_TRUE (presenter.questions.empty());

    ui.alerts.clear();
    presenter.answerWith ("Replace");
    dropOn (hardware, user, dragFromUser (0), 17);
    EXPECT_TRUE (ui.alerts.isEmpty()) << ui.alerts.joinIntoString ("\n");
    ASSERT_EQ (presenter.questions.size(), 1u);
    EXPECT_EQ (presenter.questions[0].title, "Replace Patch");

    const auto copy = slotName (rk4ListType, 17);
    // The slot now refers to a different patch from its former occupant, so the replacement was
    // not written over the old patch's name.
    ASSERT_NE (copy, occupant);
    auto* patch = store().findPatch (copy);
    ASSERT_NE (patch, nullptr);

    ASSERT_TRUE (runBlocks ([this] { return simulator.receiver.countUploads (17) > 0; }));
    // The upload is compared with the copy in the slot, not with the user patch it was made from.
    EXPECT_EQ (simulator.receiver.getUploadedBody (17), bodyOf (*patch));
    EXPECT_EQ (simulator.receiver.countUploads (5), 0);

    // The row takes on the new name through the message loop, so it is read only after messages
    // have run.
    pumpMessages (20);
    EXPECT_EQ (hardware.getRowName (17), "Alpha Lead") << "the list shows the copy";
    EXPECT_EQ (undo.getUndoDescription(), "User Patches Alpha Lead to empty slot");
}

//==============================================================================
/** With the simulated RK-4 on its ports: renames are previewed on its display. */
class DragCopyListBoxDisplayTest : public DragCopyListBoxTest
{
protected:
    void SetUp() override
    {
        // The device is plugged in before the base set-up runs, so it is already on its ports when
        // the processor starts.
        simulator.plugInRK4();
        DragCopyListBoxTest::SetUp();
        connect();

        auto* rk4 = processor->getRK4Processor();
        ASSERT_NE (rk4, nullptr);

        // Reaching the running state takes audio blocks and messages in turn; the bound ends the
        // wait if the device does not answer.
        for (int i = 0; i < 400 && ! rk4->isConnectedAndRunning(); ++i)
        {
            block();
            pumpMessages (5);
        }

        ASSERT_TRUE (rk4->isConnectedAndRunning());
        status().setHardwareOwner (true);
        // Lets what the connection itself shows on the display arrive first, so that the clear
        // below removes it and the tests start from an empty record.
        pumpMessages (50);
        simulator.rk4Device.clear();
    }

    /** What the RK-4 showed, after its channel had time to send. */
    juce::StringArray displayed()
    {
        // About 20 × 10 = 200 ms of messages, well under the preview's 500 ms. A call right after
        // typing therefore sees the display before the preview timer would fire.
        for (int i = 0; i < 20; ++i)
        {
            block();
            pumpMessages (10);
        }

        juce::StringArray texts;

        // Returns the texts since the last `clear()` and does not clear them itself, so two calls
        // in a row can report the same text.
        for (auto& d : simulator.rk4Device.getDisplayTexts())
            texts.add (d.text);

        return texts;
    }
};

TEST_F (DragCopyListBoxDisplayTest, TypedNamesArePreviewedWhileThisInstanceOwnsTheHardware)
{
    auto hardwareList = makeHardwareList (&opener);
    auto& hardware = *hardwareList;
    auto* editor = renameFromMenu (hardware, 1);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "HW Two");

    // The RK-4 shows the current patch's name after each connect, so only the
    // typed name is looked for.
    type (*editor, " B");
    ASSERT_TRUE (hardware.isTimerRunning (KVDragCopyListBox::displayPreviewTimer));
    EXPECT_FALSE (displayed().contains ("HW Two B")) << "nothing before the typing pauses";

    // Called by hand instead of waiting out the 500 ms. The callback also stops the timer, so one
    // pause in typing gives one preview.
    hardware.timerCallback (KVDragCopyListBox::displayPreviewTimer);
    const auto shown = displayed();
    ASSERT_FALSE (shown.isEmpty());
    // Only the last text is checked, as the current patch's name may have been shown before it.
    EXPECT_EQ (shown[shown.size() - 1], "HW Two B");
    EXPECT_FALSE (hardware.isTimerRunning (KVDragCopyListBox::displayPreviewTimer));

    // Another instance holds the hardware: no preview.
    simulator.rk4Device.clear();
    status().setHardwareOwner (false);
    type (*editor, "X");
    // The callback runs just as before, so the empty display shows that it checks ownership when
    // it fires, not only when typing starts the timer.
    hardware.timerCallback (KVDragCopyListBox::displayPreviewTimer);
    EXPECT_TRUE (displayed().isEmpty());

    // Return stores the name, sends the patch to its slot and shows the name.
    const int uploadsBefore = simulator.receiver.countUploads (1);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (store().findPatch ("HW Two")->getDisplayedName(), "HW Two BX");
    // The record was cleared before the "X" was typed and the preview added nothing, so this
    // single text comes from storing the name. Ownership is still off here.
    EXPECT_EQ (displayed(), juce::StringArray ({ "HW Two BX" }));

    // Compares with the count taken before Return, so earlier uploads to slot 1 do not count. The
    // wait ends at the first new upload, or after 200 rounds.
    for (int i = 0; i < 200 && simulator.receiver.countUploads (1) == uploadsBefore; ++i)
    {
        block();
        pumpMessages (5);
    }

    EXPECT_GT (simulator.receiver.countUploads (1), uploadsBefore);
}
