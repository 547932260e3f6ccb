/*
 * Exercises the play model as a client of the patch store: list names, song edits, favourites and
 * hardware slots, selection, and undo. The tests act on the model or on the store singleton and
 * check the effect on the other side, in the saved settings, or in the change messages sent out.
 * The store keeps the client's position as a list type, a set index and an entry, and many calls
 * work on whatever that position points to, so tests set it first. The model is destroyed before
 * the store. The undo fixture prepares its own factory patches before the model starts.
 */
#include "support/ChannelStandIns.h"
#include "support/KVTestFixture.h"

#include "base/AppSettings.h"
#include "base/SettingsFile.h"
#include "device/models/GuitarStatus.h"
#include "audio/graphs/MidiPlayerOutput.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/RefPatchList.h"
#include "play/PlayModel.h"

#include <functional>

namespace
{
    /** Writes down, in arrival order, which of the play model's broadcasters spoke. */
    struct BroadcastLog : juce::ChangeListener
    {
        // Holds a plain reference and registers with every broadcaster in the model's array, so
        // the model must outlive the log.
        explicit BroadcastLog (PlayModel& m) : model (m)
        {
            for (auto& b : model.broadcasters)
                b.addChangeListener (this);
        }

        ~BroadcastLog() override
        {
            // Broadcasters keep raw listener pointers, so a log that went away without this would
            // be called after its end.
            for (auto& b : model.broadcasters)
                b.removeChangeListener (this);
        }

        void changeListenerCallback (juce::ChangeBroadcaster* source) override
        {
            // Comparing addresses turns the source into its position in the array, which the enum
            // below gives names to.
            for (size_t i = 0; i < model.broadcasters.size(); ++i)
                if (&model.broadcasters[i] == source)
                    heard.add ((int) i);
        }

        /** What was heard once the pending messages are delivered; then forgets it. */
        juce::Array<int> take()
        {
            // Change messages are posted, not delivered at once, so nothing is heard until the
            // loop runs. Several sends by one broadcaster before delivery arrive as a single
            // message, which is why an expected list names a broadcaster once.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
            auto result = heard;
            heard.clear();
            return result;
        }

        PlayModel& model;
        juce::Array<int> heard;
    };

    // Broadcaster positions, in member order.
    enum { factoryB, masterB, patchB, userPatchesB, userListsB, currentListB, preSwitchB, tempoB, activeB, hardwareListB };

    // Reads the settings held in memory, so it shows that a value was handed over for saving, not
    // that the file has been written. A missing key gives an empty string.
    juce::String stored (const juce::String& key)
    {
        return AppSettings::getInstance()->getUserSettings()->getValue (key);
    }
}

class PlayModelStoreClientTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        model = std::make_unique<PlayModel> (&context);
        model->initialise (nullptr, nullptr, &context);

        // A first start fills every hardware slot, and a selection notice then
        // falls back to the last one (the live interface plays it). These tests
        // follow the store's own selections, so that slot starts empty here.
        store().getRk4List().clearSlot (239);
    }

    void TearDown() override
    {
        // The model is the store's client, so it goes before the store does. Deleting the
        // singleton keeps songs and slots from leaking into the next test.
        model = nullptr;
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    static PatchPersistence& store()    { return *PatchPersistence::getInstance(); }
    PlayModel& pm()                     { return *model; }
    // Store calls take this pointer to know whose position they should read or move. It becomes
    // invalid with the model.
    IPatchPersistenceClient* client()   { return model->getStoreClient(); }

    /** A song of those factory patches, with the play model on its entry. */
    RefPatchList& songOnEntry (const juce::String& name, juce::StringArray entries, int entry)
    {
        // Creation gives null for a name already in use or reserved, so a test must pass a fresh
        // name. The reference returned below is to an object in the store's song lists and ends
        // when that song is removed.
        auto* song = pm().createSong (name);
        jassert (song != nullptr);

        for (auto& e : entries)
            song->add (e, false);

        // The braces hold list type, set index and entry. The index is looked up because other
        // songs may have been created earlier.
        store().setClientData (client(), { songListType, store().getUserLists().indexOf (song), entry });
        return *song;
    }

    GuitarStatus status;
    ModelContext context { &status };
    std::unique_ptr<PlayModel> model;
};

//==============================================================================
TEST_F (PlayModelStoreClientTest, ListsAreShownUnderTheirOwnNames)
{
    // The first start installs the factory library; there is no song yet,
    // so type 3 has its stand-in name.
    const char* const fixedNames[] = { "Factory Patches", "Master List", "User Patches", "Current Song",
                                       "Factory Hardware", "User Hardware Patches", "Hardware Patches",
                                       "Factory Patches", "", "" };

    // Types -1 and 8 lie just outside the known range of 0 to 7. Type -1 is looked up at position
    // 8 of the table, so both expect an empty name.
    for (int type = -1; type <= 8; ++type)
        EXPECT_EQ (pm().getListDisplayName (type), fixedNames[type < 0 ? 8 : type]) << type;

    // "Warm-up" is there to push "Gig" to index 1 among the songs, the index "Strings" has among
    // the libraries after the factory one. A set index of 1 then names "Gig" for type 3 and
    // "Strings" for type 7.
    store().createLibrary ("Strings");
    pm().createSong ("Warm-up");
    songOnEntry ("Gig", { "Factory1" }, 0);
    EXPECT_EQ (pm().getListDisplayName (3), "Gig");
    EXPECT_EQ (pm().getListDisplayName (7), "Strings") << "song and library share the client's set index";
    EXPECT_EQ (pm().getCurrentListDisplayName(), "Gig");

    // The current name follows the client's list type, even though a song was selected just
    // before.
    store().setCurrentList (favoritesListType, client());
    EXPECT_EQ (pm().getCurrentListDisplayName(), "User Patches");
}

TEST_F (PlayModelStoreClientTest, UniqueSongNamesTakeTheFirstFreeNumber)
{
    struct Case { juce::StringArray songs; const char* expected; };
    // The third case shows that a gap is filled before counting on, and that the bare name takes
    // up no number: with "Set #2" and "Set" present, 1 is still free.
    const Case cases[] = {
        { {},                       "Set #1" },
        { { "Set #1", "Set #2" },   "Set #3" },
        { { "Set #2", "Set" },      "Set #1" },
        { { "set #1" },             "Set #1" },     // song names are compared exactly
    };

    for (auto& c : cases)
    {
        // Each case starts without songs, or names left by the one before would take numbers.
        store().getUserLists().clear();

        for (auto& s : c.songs)
            ASSERT_NE (pm().createSong (s), nullptr);

        EXPECT_EQ (pm().makeUniqueSongName ("Set"), c.expected) << c.songs.joinIntoString (",");
    }
}

TEST_F (PlayModelStoreClientTest, SongsAreCreatedUnlessTheNameIsTakenOrBuiltIn)
{
    ASSERT_NE (pm().createSong ("Gig"), nullptr);
    EXPECT_EQ (pm().findUserList ("Gig"), store().getUserLists()[0]);

    // Built-in names are refused whatever their case, as the lower-case second name shows, whereas
    // songs are compared exactly. Flags other than 0 mark a built-in name.
    for (auto* name : { "Master List", "rk-4 patches" })
        EXPECT_EQ (pm().createSong (name), nullptr) << name;

    EXPECT_EQ (store().getUserLists().size(), 1);
    EXPECT_NE (pm().getListFlags ("favorites list"), 0);
    EXPECT_EQ (pm().getListFlags ("Gig"), 0);

    // An existing name writes the songs again and makes nothing.
    AppSettings::getInstance()->getUserSettings()->removeValue ("userLists");
    // The saved value was removed just above, so finding "Gig" in it again proves that this call
    // wrote the songs although it returned null.
    EXPECT_EQ (pm().createSong ("Gig"), nullptr);
    EXPECT_TRUE (stored ("userLists").contains ("Gig"));
}

//==============================================================================
TEST_F (PlayModelStoreClientTest, StoreNotificationsReachTheirBroadcasters)
{
    BroadcastLog log (pm());
    // Throws away messages still pending from start-up, which would otherwise be counted for the
    // first case.
    log.take();

    // The expected positions are compared in order, so a case with several broadcasters also fixes
    // the sequence in which they speak. A stored patch given as null still reaches all four of its
    // broadcasters.
    struct Case { const char* what; std::function<void()> call; juce::Array<int> expected; };
    const Case cases[] = {
        { "song created",       [this] { pm().songCreated ("S"); },         { userListsB } },
        { "song removed",       [this] { pm().songRemoved ("S"); },         { userListsB } },
        { "songs changed",      [this] { pm().songsChanged(); },            { userListsB } },
        { "current list",       [this] { pm().currentListChanged(); },      { currentListB } },
        { "patches added",      [this] { pm().patchesAdded(); },            { masterB } },
        { "favourites",         [this] { pm().favoritesChanged(); },        { userPatchesB } },
        { "hardware list",      [this] { pm().hardwareListChanged(); },     { hardwareListB } },
        { "active",             [this] { pm().activeUpdate (true); },       { activeB } },
        { "settings",           [this] { pm().settingsChanged(); },         { patchB } },
        { "patch stored",       [this] { pm().patchStored (nullptr); },     { patchB, masterB, userPatchesB, hardwareListB } },
        // Through the store itself.
        { "store: new song",    [] { store().createUserList ("New"); }, { userListsB } },
        { "store: rk4 saved",   [] { store().saveRk4List(); },          { hardwareListB } },
    };

    for (auto& c : cases)
    {
        c.call();
        // Taking the messages after every call also empties the log, so one case cannot spill into
        // the next.
        EXPECT_EQ (log.take(), c.expected) << c.what;
    }
}

TEST_F (PlayModelStoreClientTest, AChangedPatchIsAnnouncedToEveryListThatHoldsIt)
{
    BroadcastLog log (pm());
    store().putInSlot (favoritesListType, "Factory1", 3);
    store().putInSlot (rk4ListType, "Factory1", 17);
    // Filling the slots may itself send messages, and these must not count as announcements of the
    // patch.
    log.take();

    // The lists that hold the patch speak first, then the master list and the patch broadcaster,
    // which are told in both cases.
    struct Case { const char* patch; juce::Array<int> expected; };
    const Case cases[] = {
        { "Factory1", { userPatchesB, hardwareListB, masterB, patchB } },
        { "Factory2", { masterB, patchB } },
    };

    for (auto& c : cases)
    {
        pm().notifyListsOfPatch (pm().findPatchByName (c.patch));
        EXPECT_EQ (log.take(), c.expected) << c.patch;
    }

    // Without a patch there is nothing to announce, unlike the stored notice above, which speaks
    // even for null.
    pm().notifyListsOfPatch (nullptr);
    EXPECT_TRUE (log.take().isEmpty());
}

TEST_F (PlayModelStoreClientTest, DuplicatingTellsEditorsFirstAndSavesTheCopy)
{
    const int before = store().getMasterPatches().size();
    // No patch count can be -1, so this value left over at the end would mean that the listener
    // was not called at all.
    int countAtPreSwitch = -1;

    // No message loop runs between the duplication and the removal of this listener. It can
    // therefore hear only a message sent synchronously, and that is what editors need to act
    // before the copy appears.
    struct SyncListener : juce::ChangeListener
    {
        std::function<void()> onChange;
        void changeListenerCallback (juce::ChangeBroadcaster*) override   { onChange(); }
    } editor;

    editor.onChange = [&] { countAtPreSwitch = store().getMasterPatches().size(); };
    pm().preSwitchBroadcaster.addChangeListener (&editor);

    juce::String copyName;
    EXPECT_TRUE (pm().duplicatePatch ("Factory3", copyName));
    pm().preSwitchBroadcaster.removeChangeListener (&editor);

    EXPECT_EQ (countAtPreSwitch, before) << "the editors hear of it before the copy exists";
    EXPECT_TRUE (copyName.startsWith ("Factory3 copy "));
    EXPECT_NE (pm().findPatchByName (copyName), nullptr);
    EXPECT_TRUE (stored ("masterPatchList").contains (copyName));

    // An unknown source name makes no copy. The count of before + 1 comes from the first
    // duplication alone.
    EXPECT_FALSE (pm().duplicatePatch ("Nobody", copyName));
    EXPECT_EQ (store().getMasterPatches().size(), before + 1);
}

//==============================================================================
TEST_F (PlayModelStoreClientTest, TheStoresSelectionNoticeReturnsToTheEditedHardwarePatch)
{
    // Favourites serve as the starting point: as long as the client is still there, the notice has
    // not moved it.
    store().setCurrentList (favoritesListType, client());

    // An audition melody whose note falls due in a minute.
    MidiPlayerOutput player;
    pm().setMidiPlayer (&player);
    juce::MidiBuffer melody;
    melody.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    player.startBackgroundThread();
    // With the note a minute away, the queue cannot run empty by playing. If it is empty later,
    // the melody was stopped.
    player.sendBlockOfMessages (melody, juce::Time::getMillisecondCounterHiRes() + 60000.0, 1000.0);
    ASSERT_TRUE (player.isThreadRunning());

    // Nothing in the last hardware slot: the notice changes no list, but the
    // melody of the patch being left stops.
    pm().gotoListPatch (2, 0);
    EXPECT_EQ (pm().getClientListType(), favoritesListType);
    EXPECT_FALSE (player.isThreadRunning());
    EXPECT_TRUE (player.getPendingDueTimes().empty());
    // The player is local to this test while the model lives until TearDown, so the model must let
    // go of it first.
    pm().setMidiPlayer (nullptr);

    // From now on the last slot offers a patch to move to, so a client that stays on the
    // favourites is being held there by something else.
    store().putInSlot (rk4ListType, "Factory2", 239);

    pm().setSelectionLocked (2);
    store().selectNoSoundPatch (client());
    EXPECT_EQ (pm().getClientListType(), favoritesListType) << "a patch manager holds the selection";

    pm().setSelectionLocked (0);
    // No device answers, but the upload counts as running until the message loop has let it give
    // up. The notice sent right after it falls into that time.
    pm().sendHardwarePatches (nullptr);
    store().selectNoSoundPatch (client());
    EXPECT_EQ (pm().getClientListType(), favoritesListType) << "an upload holds the selection";
    ASSERT_TRUE (pumpUntil ([this] { return ! pm().isUploading(); })) << "no device: the upload gives up";

    // The same call as twice before, now without lock or upload, finally moves the client. This
    // shows that the two holds, and not an empty slot, stopped it earlier.
    store().selectNoSoundPatch (client());
    EXPECT_EQ (pm().getClientListType(), rk4ListType);
}

TEST_F (PlayModelStoreClientTest, SongEditsGoToTheClientsSong)
{
    auto& song = songOnEntry ("Gig", { "Factory1", "Factory2", "Factory3" }, 1);

    // Replacing an entry moves the song's reference to the new name.
    EXPECT_TRUE (pm().setCurrentListEntry ("Factory5", 1));
    // Index 3 is one past the end of a song with three entries. Both refused calls must leave the
    // song as it was, which the list of names below confirms.
    EXPECT_FALSE (pm().setCurrentListEntry ("Nobody", 1));
    EXPECT_FALSE (pm().setCurrentListEntry ("Factory6", 3));
    EXPECT_EQ (song.getNames(), juce::StringArray ({ "Factory1", "Factory5", "Factory3" }));
    EXPECT_EQ (pm().findPatchByName ("Factory2")->getReferenceCount ("Gig"), 0);
    EXPECT_EQ (pm().findPatchByName ("Factory5")->getReferenceCount ("Gig"), 1);
    EXPECT_TRUE (stored ("userLists").contains ("Factory5"));

    // Insertion only before an existing entry, and only of a stored patch.
    pm().insertIntoCurrentSong ("Factory4", 3);
    pm().insertIntoCurrentSong ("Nobody", 0);
    pm().insertIntoCurrentSong ("Factory4", 0);
    // Only the third insertion took effect: 3 is again past the end, and "Nobody" is not stored.
    // It pushed "Factory5" from entry 1 to 2, and the client's index moved along with it.
    EXPECT_EQ (song.getNames(), juce::StringArray ({ "Factory4", "Factory1", "Factory5", "Factory3" }));
    EXPECT_EQ (pm().getClientValue(), 2) << "the client stays on its entry";

    // Four entries allow the indices 0 to 3, so 4 is the first one refused.
    EXPECT_TRUE (pm().selectPatchInCurrentList (3));
    EXPECT_FALSE (pm().selectPatchInCurrentList (4));

    EXPECT_TRUE (pm().removeCurrentListEntry (0));
    EXPECT_FALSE (pm().removeCurrentListEntry (9));
    EXPECT_EQ (song.getNames(), juce::StringArray ({ "Factory1", "Factory5", "Factory3" }));

    // The target is an insertion point counted before the entry is taken out. Moving 0 to 3 in a
    // song of three therefore puts "Factory1" behind the last entry, not beyond the list.
    pm().moveListEntry (0, 3);
    EXPECT_EQ (song.getNames(), juce::StringArray ({ "Factory5", "Factory3", "Factory1" }));

    auto state = pm().getClientState();
    EXPECT_EQ (state.listType, songListType);
    EXPECT_EQ (state.listName, "Gig");
    // The state repeats the client's live position, whatever the removal and the move made of it.
    EXPECT_EQ (state.index, pm().getClientValue());
    EXPECT_EQ (pm().getClientUserListIndex(), 0);
    EXPECT_EQ (pm().getClientPatchIndex ("Factory3"), 1);
}

TEST_F (PlayModelStoreClientTest, RenamingASongKeepsThePatchesCountingIt)
{
    auto& song = songOnEntry ("Gig", { "Factory1" }, 0);

    // Patches count their uses under the list's name, so a rename has to carry the count from
    // "Gig" over to "Tour" as well as change the title.
    pm().updateSongList (0, "Tour");
    auto* patch = pm().findPatchByName ("Factory1");
    EXPECT_EQ (song.getListName(), "Tour");
    EXPECT_EQ (patch->getReferenceCount ("Gig"), 0);
    EXPECT_EQ (patch->getReferenceCount ("Tour"), 1);
    EXPECT_TRUE (stored ("userLists").contains ("Tour"));

    // Taking the entry out again leaves no count behind.
    song.removeAt (0);
    // This works only if the song counts down under its new name; under the old one, "Tour" would
    // stay at 1.
    EXPECT_EQ (patch->getReferenceCount ("Tour"), 0);

    juce::StringArray lists;
    EXPECT_TRUE (pm().getPatchUse ("Factory1", lists));
    EXPECT_FALSE (lists.contains ("Tour"));
    // An unknown patch leaves the array empty, even though it has been through an earlier call.
    EXPECT_FALSE (pm().getPatchUse ("Nobody", lists));
    EXPECT_TRUE (lists.isEmpty());
}

TEST_F (PlayModelStoreClientTest, ActivatingASongAppendsAndMakesItCurrent)
{
    // The client's set index stays on this empty song when the next line switches to the
    // favourites, so the activation has a song to return to.
    auto& song = songOnEntry ("Gig", {}, 0);
    store().setCurrentList (favoritesListType, client());

    // The argument is a patch name, despite the method's name. The patch is appended to the
    // client's song and the client's list type becomes the song list; the call after it appends in
    // the same way.
    pm().activateSong ("Factory2");
    pm().addToCurrentSong ("Factory4");
    EXPECT_EQ (song.getNames(), juce::StringArray ({ "Factory2", "Factory4" }));
    EXPECT_EQ (pm().getClientListType(), songListType);
    EXPECT_TRUE (stored ("userLists").contains ("Factory4"));

    // These two name the song by its index and do not depend on the client's position. The last
    // argument of the insertion is the entry to insert before.
    pm().appendToSong (0, "Factory1");
    pm().insertIntoSong (0, "Factory3", 0);
    EXPECT_EQ (song.getNames(), juce::StringArray ({ "Factory3", "Factory2", "Factory4", "Factory1" }));

    // The result is the number of songs removed, so an index without a song gives 0. Once song 0
    // is gone, the reference taken at the top must no longer be used.
    EXPECT_EQ (pm().removeSong (5), 0);
    EXPECT_EQ (pm().removeSong (0), 1);
    EXPECT_EQ (store().getUserLists().size(), 0);
}

//==============================================================================
TEST_F (PlayModelStoreClientTest, SlotsFavouritesAndHardwareNames)
{
    store().putInSlot (favoritesListType, "Factory1", 0);

    // Slot 0 is taken, so the two names go to the next free slots, 1 and 2, and the result counts
    // them. Songs have no slots, hence 0 for the song list.
    EXPECT_EQ (pm().assignSlots (favoritesListType, { "Factory2", "Factory3" }), 2);
    EXPECT_EQ (pm().assignSlots (songListType, { "Factory4" }), 0);
    EXPECT_EQ (store().getFavoritesList().getSlotName (1), "Factory2");
    EXPECT_EQ (store().getFavoritesList().getSlotName (2), "Factory3");
    EXPECT_TRUE (stored ("favoriteList").contains ("Factory3"));

    // A stored patch joins the favourites once; a new one is stored as well.
    EXPECT_TRUE (pm().addToFavorites (pm().findPatchByName ("Factory5")));
    EXPECT_FALSE (pm().addToFavorites (pm().findPatchByName ("Factory5")));
    Patch fresh;
    fresh.setStateFileBaseName ("Fresh");
    EXPECT_TRUE (pm().addToFavorites (&fresh));
    EXPECT_NE (pm().findPatchByName ("Fresh"), nullptr);
    EXPECT_GE (store().getFavoritesList().indexOf ("Fresh"), 0);

    // Favourites need no set index, so -1 is passed for it.
    store().setClientData (client(), { favoritesListType, -1, 2 });
    EXPECT_EQ (pm().getClientPatchIndex ("Factory3"), 2) << "a favourite is found by its slot";
    // Slot 7 can be filled directly, though nothing was placed there before. In a song, an index
    // past the last entry is refused.
    EXPECT_TRUE (pm().setCurrentListEntry ("Factory6", 7));
    EXPECT_EQ (store().getFavoritesList().getSlotName (7), "Factory6");

    store().putInSlot (rk4ListType, "Factory7", 238);
    juce::StringArray names;
    store().getHardwareSlotNames (names);
    // Empty slots stay in the array as empty strings, so a position in it is the slot number. Slot
    // 239 is the one that SetUp cleared.
    ASSERT_EQ (names.size(), 240);
    EXPECT_EQ (names[238], "Factory7");
    EXPECT_EQ (names[239], "") << "an empty slot has no name";

    store().setCurrentList (masterListType, client());
    EXPECT_FALSE (pm().setCurrentListEntry ("Factory6", 0)) << "the master list follows the stored patches";
}

TEST_F (PlayModelStoreClientTest, FactoryAndFactoryHardwareRowsMapToEachOther)
{
    auto& hardware = store().getFactoryHardwareList();
    // Without this, an empty list would skip the loop and the test would pass having compared
    // nothing.
    ASSERT_GT (hardware.size(), 0);

    for (int row = 0; row < hardware.size(); ++row)
    {
        // The row is matched by patch name and then mapped back, so the two conversions must undo
        // each other for every hardware row.
        const int primary = pm().toPrimaryListIndex (row);
        EXPECT_EQ (store().getFactoryList().getName (primary), hardware.getName (row));
        EXPECT_EQ (pm().toSecondaryListIndex (primary), row);
    }

    // One past the last row has no counterpart and gives -1.
    EXPECT_EQ (pm().toPrimaryListIndex (hardware.size()), -1);
}

//==============================================================================
class PlayModelUndoTest : public PlayModelStoreClientTest
{
protected:
    void SetUp() override
    {
        // Skips the parent's SetUp on purpose: that one would start the model before the factory
        // list below is in the settings. As a result, the last hardware slot is not cleared here
        // either.
        KVTestFixture::SetUp();

        // A factory file with the "No Sound" template, as the program ships it.
        juce::XmlElement list ("patchlist");

        // The shipped display names differ from the base names, so a test can tell a template that
        // was read again from a patch that was edited.
        for (auto* name : { "Lead", "No Sound" })
        {
            Patch patch;
            patch.setStateFileBaseName (name);
            patch.setDisplayedName (juce::String (name) + " shipped");
            // The parent element takes ownership of the child, hence the release.
            list.addChildElement (patch.writeToXml (false, false).release());
        }

        AppSettings::getInstance()->getUserSettings()->setValue ("factoryPatchList",
                                                                 list.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        // Has to follow the setting above, because the start-up reads the factory patches from it.
        model = std::make_unique<PlayModel> (&context);
        model->initialise (nullptr, nullptr, &context);
    }
};

TEST_F (PlayModelUndoTest, UndoWalksTheHistoryAndAnEmptyHistoryFallsBackToNoSound)
{
    auto& history = store().getUndoManager();
    // Gives the final notice a patch in the last slot to move to. The client starts on the factory
    // list, so that move can be seen.
    store().putInSlot (rk4ListType, "Lead", 239);
    store().setCurrentList (factoryListType, client());

    store().replacePatch (&pm(), 1, factoryListType);
    store().replacePatch (&pm(), 0, factoryListType);
    ASSERT_TRUE (history.canUndo());

    // Undoing one of the two changes makes a redo available, and redoing it uses that up again.
    pm().undoPatchChange();
    EXPECT_TRUE (history.canRedo());
    pm().redoPatchChange();
    EXPECT_FALSE (history.canRedo());
    EXPECT_EQ (pm().getClientListType(), factoryListType) << "undoing a recorded change is not the empty-history rule";

    // With nothing to undo, the templates are read again and the store sends
    // the client towards "No Sound", which the play model answers with the
    // edited hardware patch.
    history.clearUndoHistory();
    auto* noSound = pm().findPatchByName ("No Sound");
    ASSERT_NE (noSound, nullptr);
    // Edited directly after the history was cleared, so no undo step could bring the old name
    // back; only reading the template again can.
    noSound->setDisplayedName ("Edited");

    const int leadLists = pm().findPatchByName ("Lead")->getNumReferenceNames();
    pm().undoPatchChange();
    // The pointer was taken before the undo, so this check also relies on the template being read
    // into the existing patch object and not replacing it.
    EXPECT_EQ (noSound->getDisplayedName(), "No Sound shipped");
    EXPECT_EQ (pm().findPatchByName ("Lead")->getNumReferenceNames(), leadLists) << "the lists still count it";
    EXPECT_EQ (pm().findPatchByName ("Lead")->getDisplayedName(), "Lead shipped");
    EXPECT_EQ (pm().getClientListType(), rk4ListType);
}
