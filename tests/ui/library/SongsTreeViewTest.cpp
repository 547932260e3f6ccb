// The songs tree over the real store and play model: its buttons and their
// enable rules, renaming with the uniqueness alert, deleting a song, drops
// on a song and the open state kept in the songs' flags.
#include "LibraryViewFixture.h"

#include "ui/library/dialogs/SongSaveComponent.h"
#include "ui/library/trees/PatchItem.h"
#include "ui/library/trees/SongItem.h"
#include "ui/library/trees/SongsTreeView.h"

// Each test starts with a fresh tree in a 400 by 600 parent. It puts a selection for client() into
// the store, works the tree through its buttons, editor or items, and reads the result back from
// the store or the play model. Button clicks arrive as messages, so pumpMessages() has to run
// between a click and the check of its effect.
class SongsTreeViewTest : public LibraryViewFixture
{
protected:
    void SetUp() override
    {
        LibraryViewFixture::SetUp();
        tree = std::make_unique<SongsTreeView> (processor.get(), "songs");
        parent.setSize (400, 600);
        tree->addToParent (parent);
    }

    // Runs in the reverse order of SetUp(), so the tree goes while the fixture it was built on
    // still stands. Two tests reset the tree themselves; a second reset() on the empty pointer
    // does nothing.
    void TearDown() override
    {
        tree.reset();
        LibraryViewFixture::TearDown();
    }

    juce::StringArray songNames()
    {
        juce::StringArray names;
        for (auto* song : store().getUserLists())
            names.add (song->getListName());
        return names;
    }

    /** Puts the seeded entries back into both songs. */
    static void resetSongs()
    {
        // The position in this array is the song's index in the store. Only entries are restored,
        // so this doesn't undo a rename or a deleted song.
        const juce::StringArray seeded[] = { { "Alpha Lead", "Bass Pad", "Choir Wash" }, { "Drone", "Alpha Lead" } };

        for (int i = 0; i < 2; ++i)
        {
            auto* song = store().getUserLists()[i];
            song->clear();
            for (auto& name : seeded[i])
                song->add (name, false);
        }
    }

    // Gives null when the index has no item or the item is no SongItem. After a rebuild() the
    // tests ask again by index instead of keeping an earlier pointer.
    SongItem* songItem (int index)
    {
        return dynamic_cast<SongItem*> (tree->getRootItem()->getSubItem (index));
    }

    // Takes the path of a user: click, type, Return. The current song must already be set, since
    // updateButtons() enables the button from it. A failed ASSERT here leaves only this helper,
    // not the test that called it.
    void rename (const juce::String& newName)
    {
        tree->updateButtons();
        tree->getRenameButton().triggerClick();
        pumpMessages (10);
        auto* editor = tree->getRenameEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (newName, false);
        tree->textEditorReturnKeyPressed (*editor);
    }

    juce::Component parent;
    std::unique_ptr<SongsTreeView> tree;
};

//==============================================================================
TEST_F (SongsTreeViewTest, ShowsTheSongsAndTheirEntries)
{
    auto* root = tree->getRootItem();
    ASSERT_EQ (root->getNumSubItems(), 2);
    EXPECT_EQ (root->getSubItem (0)->getUniqueName(), "Live Set");
    EXPECT_EQ (root->getSubItem (1)->getUniqueName(), "Rehearsal");

    root->getSubItem (1)->setOpen (true);
    ASSERT_EQ (root->getSubItem (1)->getNumSubItems(), 2);
    EXPECT_EQ (root->getSubItem (1)->getSubItem (0)->getUniqueName(), "Drone");
    EXPECT_EQ (root->getSubItem (1)->getSubItem (1)->getUniqueName(), "Alpha Lead");
}

TEST_F (SongsTreeViewTest, ButtonsAreEnabledByTheCurrentSongAndWhoElseIsOnIt)
{
    RecordingStoreClient other;   // another window on the store, holding a song as its current list
    // The store is given the address of a local object, so the client has to be removed before the
    // test ends. The checks in the loop are EXPECTs, which go on after a failure, so
    // removeClient() is still reached.
    store().addClient (&other);

    // Renaming needs a current song that exists; deleting also needs that no other client is on
    // that song. An otherSong of -1 puts the other client on the favorites, thus on no song.
    struct Case { int listType, song, otherSong; bool rename, remove; };
    const Case cases[] = {
        { songListType,      0, -1, true,  true  },   // a song of our own
        { songListType,      1,  1, true,  false },   // another view is on the same song
        { songListType,      1,  0, true,  true  },   // another view is on another song
        { favoritesListType, -1, -1, false, false },  // no current song
        { songListType,      7, -1, false, false },   // a song index that names no song
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.listType) + "/" + juce::String (c.song) + "/" + juce::String (c.otherSong));
        store().setClientData (client(), { c.listType, c.song, 0 });
        store().setClientData (&other, c.otherSong >= 0 ? PatchSelection { songListType, c.otherSong, 0 }
                                                        : PatchSelection { favoritesListType, -1, 0 });
        tree->updateButtons();

        EXPECT_TRUE (tree->getCreateButton().isEnabled());
        EXPECT_EQ (tree->getRenameButton().isEnabled(), c.rename);
        EXPECT_EQ (tree->getDeleteButton().isEnabled(), c.remove);
    }

    store().removeClient (&other);
}

TEST_F (SongsTreeViewTest, RenameRefusesAnotherSongsNameInAnyCaseAndAllowsItsOwn)
{
    struct Case { const char* newName; bool refused; };
    // The cases run in a row on one store and build on each other: two refusals leave "Live Set",
    // the third makes it "LIVE SET" and the fourth turns that into "Encore". Reordering them
    // changes what counts as the song's own name.
    const Case cases[] = {
        { "rEHEARSAL", true  },
        { "Rehearsal", true  },
        { "LIVE SET",  false },   // its own name in other letters
        { "Encore",    false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.newName);
        store().setClientData (client(), { songListType, 0, 0 });
        const auto before = songNames();
        const auto questionsBefore = presenter.questions.size();

        rename (c.newName);

        if (c.refused)
        {
            ASSERT_EQ (presenter.questions.size(), questionsBefore + 1);
            EXPECT_EQ (presenter.questions.back().title, "New Song Name Must Be Unique");
            EXPECT_EQ (presenter.questions.back().message, "New name is the same as some other Song name.");
            EXPECT_EQ (presenter.questions.back().buttons, juce::StringArray ("Okay"));
            EXPECT_EQ (songNames(), before);
        }
        else
        {
            EXPECT_EQ (presenter.questions.size(), questionsBefore);
            EXPECT_EQ (songNames()[0], c.newName);
            EXPECT_EQ (songNames()[1], "Rehearsal");
        }

        EXPECT_EQ (tree->getRenameEditor()->getWidth(), 0);   // hidden in every case
    }
}

TEST_F (SongsTreeViewTest, RenameEditorTakesOnlyTheAllowedCharacters)
{
    store().setClientData (client(), { songListType, 1, 0 });
    tree->updateButtons();
    tree->getRenameButton().triggerClick();
    pumpMessages (10);

    auto* editor = tree->getRenameEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "Rehearsal");
    EXPECT_TRUE (editor->isVisible());

    // With everything selected, the inserted text replaces the old name, so its nine letters don't
    // use up the length limit.
    editor->selectAll();
    // Of the 47 characters the slash and the colon are filtered out, which leaves 45. The text is
    // then cut to 36: the five of "Set2 " and 31 of the x's.
    editor->insertTextAtCaret ("Set/2: " + juce::String::repeatedString ("x", 40));
    EXPECT_EQ (editor->getText(), "Set2 " + juce::String::repeatedString ("x", 31));
}

TEST_F (SongsTreeViewTest, DeletingTheCurrentSongRemovesItAndLeavesNoControllerBehind)
{
    store().setClientData (client(), { songListType, 0, 0 });
    tree->updateButtons();
    ASSERT_TRUE (tree->getDeleteButton().isEnabled());

    tree->getDeleteButton().triggerClick();
    pumpMessages (20);

    EXPECT_EQ (songNames(), juce::StringArray ("Rehearsal"));
    // The cast converts the tree to its Controller base, so that the two pointers can be compared.
    EXPECT_NE (playModel().getUploadController(), static_cast<PlayModel::Controller*> (tree.get()));

    // Closing the tree right after leaves the play model nothing to call.
    tree.reset();
    EXPECT_EQ (playModel().getUploadController(), nullptr);
}

TEST_F (SongsTreeViewTest, ClosingTheTreeWhileItIsTheControllerClearsIt)
{
    playModel().setUploadController (tree.get());
    tree.reset();
    EXPECT_EQ (playModel().getUploadController(), nullptr);
}

TEST_F (SongsTreeViewTest, CreateSongOpensTheNewSongDialogWithAFreeName)
{
    tree->getCreateButton().triggerClick();
    pumpMessages (10);

    auto* dialog = dynamic_cast<juce::DialogWindow*> (tree->getSongDialog());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "New Song");

    auto* content = dynamic_cast<SongSaveComponent*> (dialog->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getNameField().getText(), playModel().makeUniqueSongName ("New Song"));

    // Called directly while the window still exists: the tree drops its pointer but doesn't delete
    // the window, so the test deletes it through the pointer it took earlier.
    tree->handleCommandMessage (0);
    EXPECT_EQ (tree->getSongDialog(), nullptr);
    delete dialog;
}

TEST_F (SongsTreeViewTest, DropsAppendInsertMoveAndCopy)
{
    // Live Set: Alpha Lead, Bass Pad, Choir Wash. Rehearsal: Drone, Alpha Lead.
    store().setClientData (client(), { songListType, 0, 0 });
    tree->rebuild();
    songItem (0)->setOpen (true);
    songItem (1)->setOpen (true);

    // The drop is a callable because each pass rebuilds the tree first, and songItem() must then
    // be looked up in the new tree. The song field is the list to check; the current song stays 0
    // throughout.
    struct Case { const char* what; std::function<void()> drop; int song; juce::StringArray expected; };
    // An insert index counts positions before the drop. For moveEntry (0, 2), position 2 is the
    // gap before "Choir Wash"; once "Alpha Lead" has left position 0, that gap is position 1. An
    // index equal to the size, such as 3 in the first song, appends.
    const std::vector<Case> cases = {
        { "append below the current song's last entry", [this] { songItem (0)->dropPatchName ("Drone", 3); },
          0, { "Alpha Lead", "Bass Pad", "Choir Wash", "Drone" } },
        { "insert on an entry of the current song", [this] { songItem (0)->dropPatchName ("Drone", 1); },
          0, { "Alpha Lead", "Drone", "Bass Pad", "Choir Wash" } },
        { "append to another song", [this] { songItem (1)->dropPatchName ("Bass Pad", 2); },
          1, { "Drone", "Alpha Lead", "Bass Pad" } },
        { "insert into another song", [this] { songItem (1)->dropPatchName ("Bass Pad", 0); },
          1, { "Bass Pad", "Drone", "Alpha Lead" } },
        { "move inside the current song", [this] { songItem (0)->moveEntry (0, 2); },
          0, { "Bass Pad", "Alpha Lead", "Choir Wash" } },
        { "move inside another song", [this] { songItem (1)->moveEntry (1, 0); },
          1, { "Alpha Lead", "Drone" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        resetSongs();
        tree->rebuild();
        c.drop();
        pumpMessages (10);
        EXPECT_EQ (store().getUserLists()[c.song]->getNames(), c.expected);
    }
}

TEST_F (SongsTreeViewTest, DraggedPatchItemIsMovedInsideItsSongAndCopiedToAnother)
{
    store().setClientData (client(), { songListType, 0, 0 });
    tree->rebuild();
    songItem (0)->setOpen (true);

    auto* dragged = dynamic_cast<PatchItem*> (songItem (0)->getSubItem (2));   // Choir Wash
    ASSERT_NE (dragged, nullptr);
    juce::DragAndDropTarget::SourceDetails details (dragged->getDragSourceDescription(), tree.get(), {});

    ASSERT_TRUE (songItem (1)->isInterestedInDragSource (details));
    // Index 1 puts the entry between "Drone" and "Alpha Lead". The source song keeps its three
    // entries, which makes this a copy.
    songItem (1)->itemDropped (details, 1);
    pumpMessages (10);
    EXPECT_EQ (store().getUserLists()[1]->getNames(), juce::StringArray ("Drone", "Choir Wash", "Alpha Lead"));
    EXPECT_EQ (store().getUserLists()[0]->size(), 3);

    tree->rebuild();
    songItem (0)->setOpen (true);
    dragged = dynamic_cast<PatchItem*> (songItem (0)->getSubItem (2));
    juce::DragAndDropTarget::SourceDetails again (dragged->getDragSourceDescription(), tree.get(), {});
    // The same drag onto its own song is a move: "Choir Wash" goes from position 2 to 0 and the
    // size stays 3.
    songItem (0)->itemDropped (again, 0);
    pumpMessages (10);
    EXPECT_EQ (store().getUserLists()[0]->getNames(), juce::StringArray ("Choir Wash", "Alpha Lead", "Bass Pad"));

    // A stale description (the item is gone) does nothing.
    juce::DragAndDropTarget::SourceDetails stale (juce::var ((juce::int64) 12345), tree.get(), {});
    songItem (0)->itemDropped (stale, 0);
    EXPECT_EQ (store().getUserLists()[0]->size(), 3);
}

TEST_F (SongsTreeViewTest, OpenStateIsKeptInTheSongsFlagAcrossRebuilds)
{
    songItem (1)->setOpen (true);
    EXPECT_TRUE (store().getUserLists()[1]->isOpen());
    EXPECT_FALSE (store().getUserLists()[0]->isOpen());

    // The rebuilt items have to take their open state from the songs' flags, so song 1 comes back
    // open and song 0 closed.
    tree->rebuild();
    EXPECT_TRUE (songItem (1)->isOpen());
    EXPECT_FALSE (songItem (0)->isOpen());

    songItem (1)->setOpen (false);
    EXPECT_FALSE (store().getUserLists()[1]->isOpen());
}

TEST_F (SongsTreeViewTest, ClickingASongQueuesTheSwitchToIt)
{
    store().setClientData (client(), { favoritesListType, -1, 0 });
    songItem (1)->itemClicked (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                 tree.get(), tree.get(), juce::Time(), {}, juce::Time(), 1, false));
    // No messages are pumped after the click, so the change is still waiting in the queue. Each
    // change is written as kind, value and extra, and one comparison then covers their number,
    // order and fields.
    juce::StringArray queued;
    for (auto& item : playModel().getQueuedChanges())
        queued.add (juce::String (item.kind) + " " + juce::String (item.value) + " " + juce::String (item.extra));

    EXPECT_EQ (queued, juce::StringArray ("5 0 1"));
}
