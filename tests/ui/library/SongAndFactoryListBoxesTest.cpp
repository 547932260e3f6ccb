// The factory, song and slot picker list boxes over the real store and play
// model: what a click queues, the song's drops and its "Remove Patch" button,
// the "New Song" question and the picker's report to its owner.
#include "LibraryViewFixture.h"

#include "patches/lists/SlottedRefPatchList.h"
#include "play/PatchChangeQueue.h"
#include "ui/library/lists/FactoryHardwarePatchListBox.h"
#include "ui/library/lists/MasterPatchListBox.h"
#include "ui/library/lists/FavoritesListBox.h"
#include "ui/library/lists/PatchListBox.h"
#include "ui/library/lists/PatchPickerListBox.h"
#include "ui/library/dialogs/SongSaveComponent.h"

namespace
{
    // Calls the list boxes' mouse and drag handlers directly, with made-up events like this left
    // click, and checks what reaches the play model's queue, the store or the owner. Tests first
    // choose the current list and entry with playFrom, because a list's selection, its click
    // handling and its remove button depend on them. They then add a list to a shared parent and
    // refresh it. Clicks on patches only queue a change, whereas drops and removals alter the
    // client's song at once.
    juce::MouseEvent leftClickAt (juce::Component& target, juce::Point<int> position)
    {
        const auto now = juce::Time::getCurrentTime();
        const auto p = position.toFloat();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, now, p, now, 1, false);
    }
}

class SongAndFactoryListBoxesTest : public LibraryViewFixture
{
protected:
    void SetUp() override
    {
        LibraryViewFixture::SetUp();
        parent.setSize (400, 600);
    }

    // Writes each waiting change as "kind value extra", so that a test can compare a whole change
    // with one string.
    juce::StringArray queued()
    {
        juce::StringArray items;

        for (auto& item : playModel().getQueuedChanges())
            items.add (juce::String (item.kind) + " " + juce::String (item.value) + " " + juce::String (item.extra));

        return items;
    }

    // playFrom takes a song by its index, so tests look the index up by name and do not depend on
    // the order in which the library was seeded.
    int songIndex (const juce::String& name)    { return store().getUserLists().indexOf (store().findUserList (name)); }

    // With no song for this client the result is an empty array, so callers can compare names
    // without a null check.
    juce::StringArray songNames()
    {
        auto* song = store().getClientSong (client());
        return song != nullptr ? song->getNames() : juce::StringArray();
    }

    // The refresh fills the rows from the song being played at that moment, so playFrom has to
    // come before this call.
    std::unique_ptr<PatchListBox> makeSongList()
    {
        auto list = std::make_unique<PatchListBox> (processor.get(), "song");
        list->addToParent (parent);
        list->refresh();
        return list;
    }

    /** A drag from the source over that row of the list (-1: below every row), then the drop. */
    void dropOn (PatchListBox& list, juce::Component& source, const juce::String& description, int row, int originRow = -1)
    {
        const int h = list.getRowHeight();
        // Aims at the middle of a row: with rows 22 pixels high, row 1 gives y = 22 + 11 = 33. For
        // -1 the point is 2 pixels above the list's lower edge, which is below the rows only while
        // they do not fill the list.
        const juce::Point<int> over (20, row >= 0 ? row * h + h / 2 : list.getHeight() - 2);
        const juce::Point<int> origin (20, originRow * h + h / 2);
        // A drag that begins inside the list enters at its starting row, from which the list can
        // tell the origin, and only the move goes to the target. Without an origin row, entry and
        // target are the same point and the negative origin is not used.
        const juce::DragAndDropTarget::SourceDetails enter (description, &source, originRow >= 0 ? origin : over);
        const juce::DragAndDropTarget::SourceDetails at (description, &source, over);

        // A failed ASSERT leaves only this helper, so the calling test still goes on to its own
        // checks.
        ASSERT_TRUE (list.isInterestedInDragSource (at));
        list.itemDragEnter (enter);
        list.itemDragMove (at);
        list.itemDropped (at);
    }

    // The lists are locals of the tests, so they are destroyed and detached before this fixture
    // member goes.
    juce::Component parent;
};

TEST_F (SongAndFactoryListBoxesTest, FactoryRowQueuesAChangeOnlyWhenItIsNotCurrent)
{
    playFrom (factoryListType, -1, 2);
    FactoryPatchListBox list (processor.get(), "factory");
    list.addToParent (parent);

    list.listBoxItemClicked (2, leftClickAt (list, { 10, 10 }));
    EXPECT_TRUE (queued().isEmpty());

    list.listBoxItemClicked (4, leftClickAt (list, { 10, 10 }));
    EXPECT_FALSE (queued().isEmpty());

    // The click on row 4 only queued a change. The current entry is still row 2, so refreshing
    // selects that row and the drag text carries its name.
    list.refresh();
    EXPECT_TRUE (list.isRowSelected (2)) << "the current factory entry is selected";
    EXPECT_EQ (list.getDragSourceDescription (list.getSelectedRows()).toString(),
               playModel().getList (factoryListType)->getName (2));
}

TEST_F (SongAndFactoryListBoxesTest, SongRowsShowTheirSlotInTheUserPatches)
{
    playFrom (songListType, songIndex ("Live Set"), 0);
    auto list = makeSongList();

    EXPECT_EQ (list->getNumRows(), 4) << "three entries and the insertion row";
    // Slots are shown counted from one: "Bass Pad" is at index 1 of the user patches and reads
    // "(2) ". A name without a slot there gets a dash.
    EXPECT_EQ (list->getSlotText ("Bass Pad"), "(2) ");
    EXPECT_EQ (list->getSlotText ("Not Stored"), "(-) ");
}

TEST_F (SongAndFactoryListBoxesTest, UserPatchesDroppedOnTheSongInsertOrAppend)
{
    struct Case { int row; juce::StringArray expected; };
    const Case cases[] = {
        { 3,  { "Alpha Lead", "Bass Pad", "Choir Wash", "Drone" } },   // the insertion row appends
        { -1, { "Alpha Lead", "Bass Pad", "Choir Wash", "Drone" } },   // below every row too
        { 1,  { "Alpha Lead", "Drone", "Bass Pad", "Choir Wash" } },   // on an entry: before it
        { 0,  { "Drone", "Alpha Lead", "Bass Pad", "Choir Wash" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.row);
        playFrom (songListType, songIndex ("Live Set"), 0);
        // Confirms that the clean-up at the end of the previous round has restored the three
        // seeded entries.
        ASSERT_EQ (songNames(), juce::StringArray ({ "Alpha Lead", "Bass Pad", "Choir Wash" }));

        auto list = makeSongList();
        // A different list as the source makes the drop add an entry. The reordering test passes
        // the song list itself as the source.
        FavoritesListBox source (nullptr, processor.get(), 300, "user");
        dropOn (*list, source, "Drone", c.row);

        EXPECT_EQ (songNames(), c.expected);
        EXPECT_EQ (list->getDropRow(), -1);
        EXPECT_EQ (list->getDragOriginRow(), -1);

        // Looks up where "Drone" landed, as the index differs by case (3, 3, 1 and 0), and takes
        // it out for the next round.
        store().removeClientSongEntry (songNames().indexOf ("Drone"), client());
    }
}

TEST_F (SongAndFactoryListBoxesTest, SongRowsDraggedWithinTheSongAreReordered)
{
    playFrom (songListType, songIndex ("Live Set"), 0);
    auto list = makeSongList();

    // Dropping on row 2 means in front of "Choir Wash". Once "Alpha Lead" has left row 0 that
    // place is index 1, not 2.
    dropOn (*list, *list, "Alpha Lead", 2, 0);
    EXPECT_EQ (songNames(), juce::StringArray ({ "Bass Pad", "Alpha Lead", "Choir Wash" }));

    // Dropped on its own row: nothing moves.
    dropOn (*list, *list, "Bass Pad", 0, 0);
    EXPECT_EQ (songNames(), juce::StringArray ({ "Bass Pad", "Alpha Lead", "Choir Wash" }));
}

TEST_F (SongAndFactoryListBoxesTest, RemovePatchIsEnabledOnlyForASelectedEntryNoOtherClientShows)
{
    playFrom (favoritesListType, -1, 0);
    {
        auto list = makeSongList();
        list->deselectAllRows();
        list->syncSelection();
        EXPECT_FALSE (list->getRemoveButton().isEnabled()) << "no selection";
        EXPECT_EQ (list->getRemoveButton().getButtonText(), "Remove Patch");
    }

    playFrom (songListType, songIndex ("Live Set"), 1);
    auto list = makeSongList();
    EXPECT_TRUE (list->isRowSelected (1));
    EXPECT_TRUE (list->getRemoveButton().isEnabled());

    // A click on the insertion row goes back to the current entry.
    list->listBoxItemClicked (3, leftClickAt (*list, { 10, 10 }));
    EXPECT_TRUE (list->isRowSelected (1));
    EXPECT_FALSE (list->isRowSelected (3));

    RecordingStoreClient other;   // another window on the store
    store().addClient (&other);
    // The other client is on entry 0 while this list is on entry 1: showing the same song is
    // enough to block removal, whichever entry is current there.
    store().setClientData (&other, { songListType, songIndex ("Live Set"), 0 });
    list->syncSelection();
    EXPECT_FALSE (list->getRemoveButton().isEnabled()) << "another client shows the song";
    // Has to happen before the button can be enabled again, and before the local client,
    // registered by its address, goes out of scope.
    store().removeClient (&other);

    list->syncSelection();
    ASSERT_TRUE (list->getRemoveButton().isEnabled());
    // Calling the handler directly skips the posted click, so the song can be checked without
    // running messages. Row 1, "Bass Pad", is the entry removed.
    list->buttonClicked (&list->getRemoveButton());
    EXPECT_EQ (songNames(), juce::StringArray ({ "Alpha Lead", "Choir Wash" }));
}

TEST_F (SongAndFactoryListBoxesTest, DropWithNoSongAsksForANewSong)
{
    for (bool create : { false, true })
    {
        SCOPED_TRACE (create);
        // Each round deletes all the songs, so the library is seeded again before the next one.
        seedLibrary();
        playFrom (favoritesListType, -1, 0);

        // The index stays at 0 because the remaining songs move down after each removal.
        while (store().getUserLists().size() > 0)
            store().removeUserList (0, client());

        auto list = makeSongList();
        EXPECT_EQ (list->getNumRows(), 1);
        EXPECT_FALSE (list->getRemoveButton().isEnabled());

        FavoritesListBox source (nullptr, processor.get(), 300, "user");
        // With no song, row 0 is the insertion row. The drop cannot be stored yet, so the patch
        // waits for the answer: Save creates the song with "Bass Pad" in it, Cancel leaves the
        // store without songs.
        dropOn (*list, source, "Bass Pad", 0);

        auto* window = list->getNewSongWindow();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "New Song");
        auto* content = dynamic_cast<SongSaveComponent*> (window->getContentComponent());
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->getNameField().getText(), "New Song #1");

        if (create)
            content->getSaveButton().triggerClick();
        else
            content->getCancelButton().triggerClick();

        // The window closes while these messages run, so neither the window nor the content
        // pointer may be used after this line.
        pumpMessages (40);
        EXPECT_EQ (list->getNewSongWindow(), nullptr);

        if (create)
        {
            ASSERT_NE (store().findUserList ("New Song #1"), nullptr);
            EXPECT_TRUE (store().findUserList ("New Song #1")->getNames().contains ("Bass Pad"));
        }
        else
        {
            EXPECT_EQ (store().getUserLists().size(), 0);
        }
    }
}

TEST_F (SongAndFactoryListBoxesTest, PickerNamesTheSlotsAndReportsTheChosenRow)
{
    PatchPickerListBox picker (processor.get(), &opener, favoritesListType, "listItemSelected");
    picker.setSize (300, 246);
    // Runs the update by hand instead of waiting for the message loop, so the rows are there for
    // the checks that follow.
    picker.handleAsyncUpdate();

    ASSERT_GT (picker.getNumRows(), 5);
    EXPECT_EQ (picker.getRowName (1), "Bass Pad");
    EXPECT_EQ (picker.getRowName (5), "") << "an empty slot";

    // Selecting a row is enough to report it: the owner gets the word given to the constructor
    // followed by the row, here "listItemSelected 5". An empty slot can be chosen too.
    picker.selectRow (5);
    EXPECT_TRUE (opener.commands.contains ("listItemSelected 5"));
}

TEST_F (SongAndFactoryListBoxesTest, FactoryEntryWithoutAStoredPatchIsRed)
{
    // Adds only a name to the factory list and stores no patch for it, so the last row is one
    // whose patch cannot be found.
    playModel().getList (factoryListType)->getNames().add ("Not Stored");
    FactoryPatchListBox list (processor.get(), "factory");
    const int row = list.getNumRows() - 1;

    // Paints one row on black and counts the clearly red pixels. The limits on green and blue keep
    // white or grey text out of the count.
    auto redPixels = [&] (int r)
    {
        juce::Image image (juce::Image::ARGB, 292, 22, true);
        {
            // The inner braces end the Graphics object before any pixel is read, so that drawing
            // to the image is complete.
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            list.paintListBoxItem (r, g, 292, 22, false);
        }

        int count = 0;

        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 292; ++x)
                if (auto c = image.getPixelAt (x, y); c.getRed() > 180 && c.getGreen() < 80 && c.getBlue() < 80)
                    ++count;

        return count;
    };

    // A lower limit is used instead of an exact count, because the number of pixels in the text
    // varies with the font and its smoothing.
    EXPECT_GT (redPixels (row), 20);
    EXPECT_EQ (redPixels (0), 0) << "a stored factory patch with its sounds";
}

TEST_F (SongAndFactoryListBoxesTest, DoubleClickClosesOnlyAnEnclosingDialogWindow)
{
    struct Window : juce::DialogWindow
    {
        Window() : juce::DialogWindow ("w", juce::Colours::black, true, false) {}
        // Counts the request and leaves the window open, so one window can serve both lists.
        void closeButtonPressed() override      { ++closed; }
        int closed = 0;
    };

    playFrom (songListType, songIndex ("Live Set"), 0);

    Window window, elsewhere;
    FactoryPatchListBox factory (processor.get(), "factory");
    PatchListBox song (processor.get(), "song");
    factory.addToParent (parent);
    song.addToParent (parent);

    factory.listBoxItemDoubleClicked (0, leftClickAt (factory, { 10, 10 }));
    song.listBoxItemDoubleClicked (0, leftClickAt (song, { 10, 10 }));
    EXPECT_EQ (elsewhere.closed, 0) << "outside a dialog window nothing happens";

    // Puts the parent, with both lists in it, inside a dialog window, so the same double-clicks
    // now find one above them. The parent is a fixture member, hence the non-owning call.
    window.setContentNonOwned (&parent, true);
    factory.listBoxItemDoubleClicked (0, leftClickAt (factory, { 10, 10 }));
    EXPECT_EQ (window.closed, 1);
    song.listBoxItemDoubleClicked (0, leftClickAt (song, { 10, 10 }));
    EXPECT_EQ (window.closed, 2);
    window.clearContentComponent();
}

TEST_F (SongAndFactoryListBoxesTest, FactoryHardwareRowsStandForTheFactoryPatchOfTheirName)
{
    auto* hardwareList = playModel().getList (factoryHardwareListType);
    ASSERT_NE (hardwareList, nullptr);
    ASSERT_GT (hardwareList->size(), 1);

    // Takes the last row so that row 0 can serve as the different entry further down, which is why
    // the list must have more than one.
    const int row = hardwareList->size() - 1;
    const int factoryRow = playModel().toPrimaryListIndex (row);
    ASSERT_GE (factoryRow, 0);
    EXPECT_EQ (playModel().getList (factoryListType)->getName (factoryRow), hardwareList->getName (row));

    playFrom (factoryListType, -1, factoryRow);
    FactoryHardwarePatchListBox list (processor.get(), "hardware factory");
    list.addToParent (parent);
    list.refresh();
    EXPECT_TRUE (list.isRowSelected (row));

    list.listBoxItemClicked (row, leftClickAt (list, { 10, 10 }));
    EXPECT_TRUE (queued().isEmpty()) << "its factory patch is current already";

    const int otherFactoryRow = playModel().toPrimaryListIndex (0);
    ASSERT_NE (otherFactoryRow, factoryRow);
    // The change must carry the factory list's index and not the clicked hardware row, so the
    // expected text ends with the translated row.
    list.listBoxItemClicked (0, leftClickAt (list, { 10, 10 }));
    // For an empty queue the index is -1, for which StringArray returns an empty string, so the
    // comparison fails without reading out of range.
    EXPECT_EQ (queued()[queued().size() - 1], "3 0 " + juce::String (otherFactoryRow));
}

TEST_F (SongAndFactoryListBoxesTest, MasterRowDetailsMarkTheCurrentEntryAndItsCache)
{
    auto* master = playModel().getList (masterListType);
    ASSERT_NE (master, nullptr);
    const int row = master->indexOf ("Bass Pad");
    ASSERT_GE (row, 0);

    playFrom (masterListType, -1, row);
    MasterPatchListBox list (processor.get(), "master", false);
    EXPECT_EQ (list.getRowText (row), "Bass Pad");

    list.setShowDetails (true);
    const auto text = list.getRowText (row);
    EXPECT_TRUE (text.startsWith ("* Bass Pad"));

    const int cacheIndex = playModel().getCacheIndexOfPatch (playModel().findPatchByName ("Bass Pad"));
    // Compares two truth values: the cache note must appear exactly when the patch has a cache
    // index, so the check holds whether or not it is cached.
    EXPECT_EQ (text.contains ("   cached:" + juce::String (cacheIndex)), cacheIndex >= 0);
    // Looks at a row that is not current: row 1 if the current one is 0, otherwise row 0.
    EXPECT_FALSE (list.getRowText (row == 0 ? 1 : 0).startsWith ("* "));
}
