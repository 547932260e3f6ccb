// The songs, patches and debug windows over the real store and play model:
// which list is marked as the active one, the large patch name and the song
// title, drops from the user patches into the song, the words the songs
// window ignores, and the resizer bar that tells its owner of a move.
#include "LibraryViewFixture.h"

#include "ui/look/DefaultDialogWindow.h"
#include "ui/library/windows/KVStretchableLayoutResizerBar.h"
#include "ui/library/windows/PatchesComponent.h"
#include "ui/library/windows/PatchesDebugComponent.h"
#include "ui/library/windows/SongsComponent.h"

class LibraryWindowsTest : public LibraryViewFixture
{
protected:
    int songIndex (const juce::String& name)    { return store().getUserLists().indexOf (store().findUserList (name)); }

    /** Makes that entry of that list (of that song for list type 3) current
        and lets the windows hear of it through the store's notice of a new
        selection.
    */
    void playAndSettle (int listType, const juce::String& song, int entry)
    {
        // An empty song name stands for a list that is not a song and is passed on as index -1.
        playFrom (listType, song.isEmpty() ? -1 : songIndex (song), entry);
        store().notifyCurrentListChanged();
        // Gives notices that arrive through the message queue time to reach the windows before a
        // test looks at them.
        pumpMessages (40);
    }

    /** The user patches keep their entry while a user patch plays (the list
        draws it as current) and have no row selected otherwise.
    */
    static void expectUserPatchesMark (FavoritesListBox& list, int row)
    {
        // A row of -1 means that no user patch is playing, and then no row may stay selected.
        if (row >= 0)
            EXPECT_EQ (list.getLastSelectedRow(), row);
        else
            EXPECT_EQ (list.getNumSelectedRows(), 0);
    }

    // Without a current song this gives an empty list, so a comparison fails plainly where a null
    // pointer would crash.
    juce::StringArray songNames()
    {
        auto* song = store().getClientSong (client());
        return song != nullptr ? song->getNames() : juce::StringArray();
    }
};

//==============================================================================
TEST_F (LibraryWindowsTest, SongsWindowMarksTheSongListUnlessAUserPatchPlays)
{
    struct Case { int listType; const char* song; int entry; bool songMarked; int userRow; };
    // The song list is marked for a factory patch too, not just for a song. The table starts and
    // ends with a user patch, so the one window has to move its marks in both directions.
    const Case cases[] = {
        { favoritesListType, "",         1, false, 1 },     // the user patch's row stays selected
        { songListType,      "Live Set", 2, true,  -1 },
        { factoryListType,   "",         0, true,  -1 },
        { favoritesListType, "",         3, false, 3 },
    };

    // The window exists before anything is played, so its marks must follow the notices and not
    // just the state found at construction.
    SongsComponent window (processor.get());

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.listType) + " " + juce::String (c.entry));
        playAndSettle (c.listType, c.song, c.entry);

        EXPECT_EQ (window.getSongList().isHighlighted(), c.songMarked);
        expectUserPatchesMark (window.getUserPatchesList(), c.userRow);
    }
}

TEST_F (LibraryWindowsTest, PatchesWindowMarksTheFactoryListOnlyWhileAFactoryPatchPlays)
{
    struct Case { int listType; const char* song; int entry; bool factoryMarked; int userRow; };
    // In the last row a song plays, and then neither list of this window is marked.
    const Case cases[] = {
        { factoryListType,   "",          2, true,  -1 },
        { favoritesListType, "",          2, false, 2 },
        { songListType,      "Rehearsal", 0, false, -1 },
    };

    PatchesComponent window (processor.get());
    // The factory list has exactly one row per patch, unlike the song list, which shows an extra
    // insertion row.
    EXPECT_EQ (window.getFactoryList().getNumRows(), store().getList (factoryListType, client())->size());

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.listType));
        playAndSettle (c.listType, c.song, c.entry);

        EXPECT_EQ (window.getFactoryList().isHighlighted(), c.factoryMarked);
        expectUserPatchesMark (window.getUserPatchesList(), c.userRow);
    }
}

TEST_F (LibraryWindowsTest, LargeNameIsTheCurrentPatchInRedWhileASoundIsMissing)
{
    SongsComponent window (processor.get());

    struct Case { int entry; const char* name; juce::uint32 colour; };
    // The colour depends on the patch: light grey normally, and red for "Drone", whose name stays
    // readable in the same place.
    const Case cases[] = {
        { 0, "Alpha Lead", 0xffd3d3d3 },
        { 3, "Drone",      0xffff0000 },    // its second sound did not load
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        playAndSettle (favoritesListType, "", c.entry);
        EXPECT_EQ (window.getLargeName(), c.name);
        EXPECT_EQ (window.getLargeNameColour(), juce::Colour (c.colour));
    }

    // A new name shows as soon as the play model announces it.
    ASSERT_TRUE (playModel().setCurrentPatchDisplayedName ("Drone Two"));
    // No messages are pumped before this check, so the window has to take the new name during the
    // call itself.
    EXPECT_EQ (window.getLargeName(), "Drone Two");
}

TEST_F (LibraryWindowsTest, SongTitleIsTheSongNameUnlessItIsNamedLikeABuiltInList)
{
    SongsComponent window (processor.get());
    // The index is taken once, while the song still has its first name. Renaming does not move the
    // song, so the index stays good for the whole loop.
    const int live = songIndex ("Live Set");

    struct Case { const char* songName; const char* title; };
    // The comparison ignores case but needs the whole name: "FACTORY LIST" gives an empty title,
    // while "Favorites Lists", one letter longer than the built-in name, is shown as it is.
    const Case cases[] = {
        { "Live Set",        "Live Set" },
        { "favorites list",  "" },
        { "FACTORY LIST",    "" },
        { "Favorites Lists", "Favorites Lists" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.songName);
        store().getUserLists()[live]->setListName (c.songName);
        // The song is found by the name it was just given, so the rename has to come before this
        // call.
        playAndSettle (songListType, c.songName, 0);
        EXPECT_EQ (window.getSongTitle(), c.title);
    }
}

TEST_F (LibraryWindowsTest, UserPatchDroppedOnTheSongsInsertionRowIsAppended)
{
    SongsComponent window (processor.get());
    playAndSettle (songListType, "Live Set", 0);

    auto& song = window.getSongList();
    auto& user = window.getUserPatchesList();
    // Two pixels above the list's lower edge, past its rows, in the song list's own coordinates as
    // a drop target expects.
    const juce::Point<int> below (20, song.getHeight() - 2);
    // A press on the row of "Drone" picks what a drag would carry.
    user.scrollToEnsureRowIsOnscreen (3);
    auto* row = user.getComponentForRowNumber (3);
    ASSERT_NE (row, nullptr);
    const juce::Point<float> p (10.0f, 10.0f);
    const auto now = juce::Time::getCurrentTime();
    row->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                      juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      row, row, now, p, now, 1, false));
    // The description is made from the selected rows, so it must come after the press that selects
    // "Drone".
    const juce::DragAndDropTarget::SourceDetails at (user.getDragSourceDescription (user.getSelectedRows()), &user, below);

    ASSERT_EQ (at.description.toString(), "Drone");
    ASSERT_TRUE (song.isInterestedInDragSource (at));
    // Enter, move and drop follow the order of a real drag, so the list can work out its insertion
    // place before it receives the drop.
    song.itemDragEnter (at);
    song.itemDragMove (at);
    song.itemDropped (at);
    pumpMessages (20);

    EXPECT_EQ (songNames(), juce::StringArray ({ "Alpha Lead", "Bass Pad", "Choir Wash", "Drone" }));
    // Four names and the insertion row make five.
    EXPECT_EQ (song.getNumRows(), 5);
}

TEST_F (LibraryWindowsTest, SongsWindowIgnoresTheWordsOfItsLists)
{
    auto* window = launchDialogWindow ("Songs", juce::Colour (0xff555555), nullptr,
                                       new SongsComponent (processor.get()), true, 7, false);
    // A safe pointer turns null when its component is deleted, which is how the check further down
    // notices a window that closed itself.
    juce::Component::SafePointer<juce::Component> open (window);
    auto* songs = dynamic_cast<SongsComponent*> (window->getContentComponent());
    ASSERT_NE (songs, nullptr);
    const auto songsBefore = store().getUserLists().size();

    // A double click on a user patch sends "close" to the window.
    auto& user = songs->getUserPatchesList();
    user.listBoxItemDoubleClicked (0, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                                        0.0f, 0.0f, 0.0f, &user, &user, juce::Time::getCurrentTime(), {},
                                                        juce::Time::getCurrentTime(), 2, false));

    // The words are also sent directly to the component, to show that none of them closes the
    // window or, in the case of "importCsvFile", adds a song.
    for (auto* word : { "close", "splitterMoved", "importCsvFile", "closePatchManager" })
        songs->handleCommand (word, "1");

    // A close or an import could be carried out later through the message queue, so messages are
    // pumped before the checks.
    pumpMessages (40);
    EXPECT_NE (open.getComponent(), nullptr);
    EXPECT_EQ (store().getUserLists().size(), songsBefore);

    // Deleting through the safe pointer does no harm if the window has already gone, since it then
    // deletes null.
    delete open.getComponent();
    pumpMessages (10);
}

TEST_F (LibraryWindowsTest, EachPartOfTheSongsWindowSitsWhereAClickFindsIt)
{
    SongsComponent window (processor.get());
    // The component sets its own size when constructed, and the fixed points below are valid for
    // this size alone.
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 1030, 624));
    // getComponentAt finds nothing in a component that is not visible, so this must come before
    // the lookups.
    window.setVisible (true);

    auto isUnder = [&window] (juce::Point<int> p, juce::Component& expected)
    {
        // Starts at the innermost component under the point and climbs through its parents, so a
        // hit on a row or a label inside a list counts as a hit on the list.
        for (auto* c = window.getComponentAt (p); c != nullptr; c = c->getParentComponent())
            if (c == &expected)
                return true;

        return false;
    };

    auto& tree = window.getSongsTree();
    auto& song = window.getSongList();

    EXPECT_TRUE (isUnder ({ 20, 110 }, window.getUserPatchesList()));
    EXPECT_TRUE (isUnder ({ 312, 610 }, window.getUserPatchesList()));
    EXPECT_TRUE (isUnder ({ 370, 170 }, song));
    EXPECT_TRUE (isUnder ({ 720, 110 }, tree));
    EXPECT_TRUE (isUnder ({ 730, 590 }, tree.getCreateButton()));
    EXPECT_TRUE (isUnder ({ 822, 590 }, tree.getRenameButton()));
    EXPECT_TRUE (isUnder ({ 914, 590 }, tree.getDeleteButton()));
    // This point is worked out from the song list's bounds: the remove button is expected 12 px
    // below the list, at its horizontal centre.
    EXPECT_TRUE (isUnder ({ song.getX() + song.getWidth() / 2, song.getBottom() + 12 }, song.getRemoveButton()));
}

TEST_F (LibraryWindowsTest, DebugWindowListsEveryStoredPatchWithItsDetails)
{
    // Played before the window is made, so the window has to pick up the current patch while it is
    // being constructed.
    playAndSettle (masterListType, "", 1);

    PatchesDebugComponent window (processor.get());
    auto& master = window.getMasterList();

    EXPECT_EQ (master.getNumRows(), store().getMasterList().size());
    EXPECT_TRUE (master.isShowingDetails());
    // The star marks the current patch. Entry 1 is playing, so row 1 has it and row 0 must not.
    EXPECT_TRUE (master.getRowText (1).startsWith ("* "));
    EXPECT_FALSE (master.getRowText (0).startsWith ("* "));
}

//==============================================================================
TEST (KVStretchableLayoutResizerBarTest, TellsItsOwnerAfterTheParentIsLaidOutAgain)
{
    // The window is both the bar's parent and its owner, so a single log shows the layout and the
    // command in the order they happen.
    struct Window : juce::Component, CommandClient
    {
        void resized() override                                 { log.add ("layout"); }
        void handleCommand (juce::String word, juce::String argument) override
        {
            log.add (word + "[" + argument + "]");
        }

        juce::StringArray log;
    };

    Window window;
    juce::StretchableLayoutManager layout;
    // The two panes may take 10 to 200 px and prefer 100, while the bar between them is fixed at
    // 8. Together they prefer 100 + 8 + 100 = 208, the width the window is given below.
    layout.setItemLayout (0, 10, 200, 100);
    layout.setItemLayout (1, 8, 8, 8);
    layout.setItemLayout (2, 10, 200, 100);

    KVStretchableLayoutResizerBar bar (&layout, 1, true);
    bar.setOwner (window);
    window.addAndMakeVisible (bar);
    window.setSize (208, 50);
    // Setting the size has already logged a "layout", which is dropped here so that only the
    // effects of the move are compared.
    window.log.clear();

    bar.hasBeenMoved();
    // The layout must come first, so that an owner reacting to "splitterMoved" finds the new
    // bounds in place. The command's argument is empty.
    EXPECT_EQ (window.log, juce::StringArray ({ "layout", "splitterMoved[]" }));
}
