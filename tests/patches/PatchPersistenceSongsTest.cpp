/*
 * Checks how the patch store creates, copies, edits, selects and removes songs (user lists) and
 * libraries. The tests act on the store through registered recording clients, then compare the
 * list in memory, the XML in the settings, the clients' position records and the calls they
 * received. The edit fixture starts the store, builds two songs and registers four clients;
 * placeClients then sets positions and empties the recordings, so it has to come before the call
 * under test. Recorded calls are compared in order, and a "goto" carries an entry index followed
 * by a list type.
 */
#include "PatchStoreTestSupport.h"

#include "support/ManualClock.h"

#include <set>

namespace
{
    /** The names of the songs (or libraries) as the settings file holds them. */
    juce::StringArray storedListNames (const juce::String& xmlText)
    {
        juce::StringArray names;

        // parseXML gives null for text that is not well-formed XML, so a missing or broken setting
        // yields an empty array and shows up as a failed comparison rather than a crash.
        if (auto xml = juce::parseXML (xmlText))
            for (auto* child : xml->getChildIterator())
                names.add (child->getStringAttribute ("listname"));

        return names;
    }

    /** Call records where some lines are built from numbers. */
    juce::StringArray lines (std::initializer_list<juce::String> items)
    {
        // StringArray's own initializer list takes plain C strings, so a list that mixes literals
        // with joined juce::String values has to be built here, item by item.
        juce::StringArray result;

        for (auto& item : items)
            result.add (item);

        return result;
    }
}

// Adds nothing to the base fixture and, unlike PatchStoreSongEditTest, builds no songs. The first
// test compares whole stored lists, so it needs a store that begins without any song or library.
class PatchStoreSongsTest : public PatchStoreTest
{
};

TEST_F (PatchStoreSongsTest, BuiltInAndExistingNamesCannotBeCreated)
{
    auto& s = store();
    RecordingStoreClient a, b;
    s.addClient (&a);
    s.addClient (&b);

    struct Case { const char* name; bool builtIn; };
    // Built-in names are matched without regard to case but not trimmed: "master list" is refused,
    // while "Master List " with its trailing blank is an ordinary name.
    const Case cases[] = {
        { "Master List", true },
        { "master list", true },
        { "FACTORY LIST", true },
        { "Favorites List", true },
        { "favorite hardware list", true },
        { "RK-4 Patches", true },
        { "Factory Hardware List", false },
        { "Master List ", false },
        { "Gig", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (PatchPersistence::isBuiltInListName (c.name), c.builtIn);
        // A refused name gives null, so "is null" must equal builtIn. The three accepted names
        // really are created here, as a song and again as a library, and the checks after the loop
        // depend on that.
        EXPECT_EQ (s.createUserList (c.name) == nullptr, c.builtIn);
        EXPECT_EQ (s.createLibrary (c.name) == nullptr, c.builtIn);
    }

    // The accepted names in table order, which is also the order in which they must be stored.
    const juce::StringArray created { "Factory Hardware List", "Master List ", "Gig" };
    EXPECT_EQ (storedListNames (stored ("userLists")), created);
    EXPECT_EQ (storedListNames (stored ("LibraryLists")), created);
    // Six lists were created, three songs and three libraries, yet there are three calls: one per
    // name, not one per list.
    EXPECT_EQ (a.calls, juce::StringArray ({ "songCreated Factory Hardware List", "songCreated Master List ", "songCreated Gig" }));
    EXPECT_EQ (b.calls, a.calls);

    // Names are compared exactly: another letter case is another song.
    a.calls.clear();
    // A name that is already taken gives null, not the existing song, and the clients hear nothing
    // about it.
    EXPECT_EQ (s.createUserList ("Gig"), nullptr);
    EXPECT_EQ (s.createLibrary ("Gig"), nullptr);
    EXPECT_TRUE (a.calls.isEmpty());
    auto* other = s.createUserList ("gig");
    ASSERT_NE (other, nullptr);
    EXPECT_EQ (s.findUserList ("gig"), other);
    // "Gig" was the third accepted name, hence index 2. With both "Gig" and "gig" present, each
    // lookup must find its own song, and "GIG" must find neither.
    EXPECT_EQ (s.findUserList ("Gig"), s.getUserLists()[2]);
    EXPECT_EQ (s.findUserList ("GIG"), nullptr);
    EXPECT_EQ (s.findLibrary ("Gig"), s.getLibraryLists()[2]);
    EXPECT_EQ (s.findLibrary ("gig"), nullptr);

    // Refusing an existing song still writes the songs.
    AppSettings::getInstance()->getUserSettings()->removeValue ("userLists");
    EXPECT_EQ (s.createUserList ("Gig"), nullptr);
    // The setting was just removed, so the names can only be back because the refused call wrote
    // them: the three from the table plus "gig".
    EXPECT_EQ (storedListNames (stored ("userLists")).size(), 4);

    // Both clients are locals that end with this test, so they are taken out of the store while
    // their addresses are still valid.
    s.removeClient (&a);
    s.removeClient (&b);
}

TEST_F (PatchStoreSongsTest, CopyNamesCutAnEarlierCopyAndEndInAHexNumber)
{
    struct Case { const char* name; const char* base; };
    // The name is cut at its first " copy " unless that stands at the very start. "Bass copy 1
    // copy 2" therefore becomes "Bass copy " plus a new number, not a longer chain of copies. An
    // empty name simply gives " copy " plus the number.
    const Case cases[] = {
        { "Bass", "Bass" },
        { "Bass copy 1a2b3c4d", "Bass" },
        { "Bass copy 1 copy 2", "Bass" },
        { " copy Bass", " copy Bass" },      // a name that starts with it keeps it
        { "Bass copy", "Bass copy" },        // no blank after "copy": not a copy name
        { "", "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto copy = PatchPersistence::makeCopyName (c.name);
        const juce::String prefix = juce::String (c.base) + " copy ";
        ASSERT_TRUE (copy.startsWith (prefix)) << copy;

        // What follows the prefix is a lower-case hex number of one to eight digits, so it fits 32
        // bits. It has no leading zeros; a lone "0" is still allowed.
        const auto digits = copy.substring (prefix.length());
        EXPECT_TRUE (digits.isNotEmpty());
        EXPECT_LE (digits.length(), 8);
        EXPECT_TRUE (digits.containsOnly ("0123456789abcdef")) << digits;
        EXPECT_TRUE (digits == "0" || ! digits.startsWith ("0")) << digits;
    }
}

TEST_F (PatchStoreSongsTest, CopiesMadeInTheSameMillisecondGetDifferentNames)
{
    ManualClock clock;   // stands still: every copy is made at the same time
    std::set<juce::String> names;

    for (int i = 0; i < 1000; ++i)
        names.insert (PatchPersistence::makeCopyName ("Bass"));

    // The set drops duplicates, so a single repeated name would leave 999. With the clock standing
    // still, the number in the name cannot come from the time alone.
    EXPECT_EQ (names.size(), 1000u);
}

//==============================================================================
/** A store with the eight factory patches, a five-entry song "Set"
    (Factory1 .. Factory5) and a second song "Other"; three clients on "Set"
    (the caller and two more) and one on "Other".
*/
class PatchStoreSongEditTest : public PatchStoreTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and startUp comes before the songs, because the entries
        // added below name factory patches that the store must already hold.
        PatchStoreTest::SetUp();
        startUp();

        auto& s = store();
        // The order of creation fixes the indices used throughout the tests: "Set" is song 0 and
        // "Other" is song 1.
        set = s.createUserList ("Set");
        other = s.createUserList ("Other");

        for (auto* name : { "Factory1", "Factory2", "Factory3", "Factory4", "Factory5" })
            set->add (name, false);

        other->add ("Factory1", false);
        other->add ("Factory2", false);

        // The clients join after the songs are built, so the creation of the songs does not appear
        // in their recordings.
        for (auto* c : { &caller, &b, &c, &elsewhere })
            s.addClient (c);

        // The record holds list type, song index and entry index: this client stands on the second
        // entry of "Other", and placeClients does not move it.
        s.setClientData (&elsewhere, { songListType, 1, 1 });
    }

    void TearDown() override
    {
        // The clients leave before the base fixture tears down, the reverse of the order in SetUp.
        for (auto* c : { &caller, &b, &c, &elsewhere })
            store().removeClient (c);

        PatchStoreTest::TearDown();
    }

    // Puts the caller, b and c on the given entries of song 0. The indices are not checked against
    // the song, so a test may place clients on an empty one.
    void placeClients (int callerIndex, int bIndex, int cIndex)
    {
        store().setClientData (&caller, { songListType, 0, callerIndex });
        store().setClientData (&b, { songListType, 0, bIndex });
        store().setClientData (&c, { songListType, 0, cIndex });
        store().setCurrentList (songListType, &caller);

        // Cleared last, because the placing above can itself cause calls. What a test finds
        // afterwards comes from the call it makes.
        for (auto* client : { &caller, &b, &c, &elsewhere })
            client->calls.clear();
    }

    // Gives the position within whatever list the client is on; it does not tell which list that
    // is.
    int indexOf (RecordingStoreClient& client)  { return store().getClientData (&client).setPatchIndex; }

    // Reads the entry names of one song back from the settings, so a test can tell a change that
    // was saved from one made only in memory. An index with no song gives an empty array.
    juce::StringArray storedSong (int index)
    {
        juce::StringArray names;

        if (auto xml = juce::parseXML (stored ("userLists")))
            if (auto* song = xml->getChildElement (index))
                for (auto* entry : song->getChildIterator())
                    names.add (entry->getStringAttribute ("name"));

        return names;
    }

    // Borrowed from the store, which hands them out in createUserList; the fixture does not delete
    // them. A test that removes a song must not use its pointer afterwards.
    RefPatchList* set = nullptr;
    RefPatchList* other = nullptr;
    RecordingStoreClient caller, b, c, elsewhere;
};

TEST_F (PatchStoreSongEditTest, MovingAnEntryKeepsEveryClientOnItsEntry)
{
    // Factory1 .. Factory5 are A .. E.
    struct Case { int from, to; const char* order; int callerAt, bAt, cAt; int callerTo, bTo, cTo; };
    // 'to' counts positions before the entry is taken out. In the first row A leaves 0 and goes in
    // front of D at 3, which gives BCADE with A at 2. The caller on A goes from 0 to 2, b on D
    // stays at 3, and c on C slips from 2 to 1.
    const Case cases[] = {
        { 0, 3,  "BCADE",  0, 3, 2,   2, 3, 1 },     // towards the end: in front of the entry at 'to'
        { 4, 1,  "AEBCD",  1, 4, 0,   2, 1, 0 },     // towards the start
        { 1, 5,  "ACDEB",  4, 1, 0,   3, 4, 0 },     // 'to' at the end appends
        { 1, 9,  "ACDEB",  1, 2, 4,   4, 1, 3 },     // and so does one beyond it
        { 2, 3,  "ABCDE",  2, 3, 0,   2, 3, 0 },     // in front of the next one: no change
        { 5, 0,  "ABCDE",  1, 2, 3,   1, 2, 3 },     // 'from' outside the song
        { -1, 0, "ABCDE",  1, 2, 3,   1, 2, 3 },
        { 1, -1, "ABCDE",  1, 2, 3,   1, 2, 3 },
        { 2, 2,  "ABCDE",  1, 2, 3,   1, 2, 3 },
    };

    auto letters = [this]
    {
        juce::String s;

        // The number at the end of the name selects the letter: "Factory3" gives 'A' + 3 - 1,
        // which is 'C'.
        for (auto& name : set->getNames())
            s << juce::String::charToString ((juce::juce_wchar) ('A' + name.getTrailingIntValue() - 1));

        return s;
    };

    // Both entry points run through the same table. They must reorder the song alike and differ
    // only in what happens to the caller.
    for (bool callerOwnSong : { true, false })
    {
        for (auto& t : cases)
        {
            SCOPED_TRACE (juce::String (callerOwnSong ? "moveClientSongEntry " : "moveSongEntry ")
                          + juce::String (t.from) + " -> " + juce::String (t.to));
            // Earlier rows have changed the order, so the song is rebuilt from scratch for each
            // row.
            set->clear();

            for (auto* name : { "Factory1", "Factory2", "Factory3", "Factory4", "Factory5" })
                set->add (name, false);

            // Adding to the list directly goes past the store's own editing calls. Saving here
            // makes the settings match, so the later comparison also holds for rows in which the
            // move is refused.
            store().saveUserLists();
            placeClients (t.callerAt, t.bAt, t.cAt);

            if (callerOwnSong)
                store().moveClientSongEntry (t.from, t.to, &caller);
            else
                store().moveSongEntry (0, t.from, t.to, &caller);

            EXPECT_EQ (letters(), t.order);
            EXPECT_EQ (storedSong (0), set->getNames());
            // A move takes the entry out and puts it back; the patch must end with one reference
            // from this song, neither zero nor two.
            EXPECT_EQ (store().findPatch ("Factory2")->getReferenceCount ("Set"), 1);

            // The caller of moveSongEntry is left alone; its view moved the entry itself.
            const int callerTo = callerOwnSong ? t.callerTo : t.callerAt;
            EXPECT_EQ (indexOf (caller), callerTo);
            EXPECT_EQ (indexOf (b), t.bTo);
            EXPECT_EQ (indexOf (c), t.cTo);
            EXPECT_EQ (indexOf (elsewhere), 1);

            // This asks whether the arguments are acceptable, not whether the order changes.
            // Moving 2 to 3 leaves ABCDE as it was, yet it counts as a move and the clients are
            // still sent to their entries.
            const bool moved = t.from >= 0 && t.to >= 0 && t.from != t.to && t.from < 5;
            auto expectCalls = [&] (RecordingStoreClient& client, int index, bool told)
            {
                juce::StringArray want;

                if (moved && told)
                    want.add ("goto " + juce::String (index) + " 3");

                // Expected for all four clients once per call, even when the move is refused or
                // the client is on another song.
                want.add ("currentListChanged");
                EXPECT_EQ (client.calls, want);
            };

            // With moveSongEntry the caller gets no "goto" and keeps its old index, while b and c
            // are treated the same way by both entry points.
            expectCalls (caller, callerTo, callerOwnSong);
            expectCalls (b, t.bTo, true);
            expectCalls (c, t.cTo, true);
            expectCalls (elsewhere, 1, false);
        }
    }
}

TEST_F (PatchStoreSongEditTest, AnEntryThatCannotBePlacedAgainIsNotTakenOut)
{
    set->add ("Gone", true);   // names a patch the store no longer has
    placeClients (5, 1, 2);

    // The two targets cover both ways of putting an entry back: in front of another one, and at
    // the end because 7 lies beyond the song. In both cases the entry must stay at 5, since taking
    // it out first would lose it.
    store().moveClientSongEntry (5, 0, &caller);
    store().moveClientSongEntry (5, 7, &caller);
    EXPECT_EQ (set->getNames(), juce::StringArray ({ "Factory1", "Factory2", "Factory3", "Factory4", "Factory5", "Gone" }));
    EXPECT_EQ (indexOf (caller), 5);
    EXPECT_EQ (indexOf (b), 1);
    EXPECT_EQ (caller.calls, juce::StringArray ({ "currentListChanged", "currentListChanged" }));
}

TEST_F (PatchStoreSongEditTest, InsertingMovesTheClientsBehindTheNewEntry)
{
    struct Case { const char* name; int position; bool inserted, handled; int callerAt, bAt, cAt; int callerTo, bTo, cTo; };
    // Clients at or behind the new entry move up by one. Inserting at 2 takes the caller from 2 to
    // 3 and c from 4 to 5, while b stays at 1. 'handled' is separate from 'inserted': position 5
    // equals the size, so nothing goes in but the clients are still shown their entries; 6 is past
    // that.
    const Case cases[] = {
        { "Factory6", 2, true, true,     2, 1, 4,   3, 1, 5 },
        { "Factory6", 0, true, true,     0, 4, 2,   1, 5, 3 },
        { "Factory6", 5, false, true,    4, 0, 2,   4, 0, 2 },  // only before an entry; nothing is appended
        { "Factory6", 6, false, false,   4, 0, 2,   4, 0, 2 },  // beyond the end: only the notifications
        { "Nobody", 1, false, true,      1, 2, 3,   1, 2, 3 },  // the store has no such patch
        { "Factory6", -1, false, true,   1, 2, 3,   1, 2, 3 },
    };

    for (bool callerOwnSong : { true, false })
    {
        for (auto& t : cases)
        {
            SCOPED_TRACE (juce::String (callerOwnSong ? "insertIntoClientSong " : "insertIntoSong ")
                          + t.name + " at " + juce::String (t.position));
            set->clear();

            for (auto* name : { "Factory1", "Factory2", "Factory3", "Factory4", "Factory5" })
                set->add (name, false);

            store().saveUserLists();
            placeClients (t.callerAt, t.bAt, t.cAt);
            // The caller is put on another list so that the check of its list type can tell
            // whether the call switched it to the song. The switch made here is then cleared from
            // its recording.
            store().setCurrentList (favoritesListType, &caller);
            caller.calls.clear();

            if (callerOwnSong)
                store().insertIntoClientSong (t.name, t.position, &caller);
            else
                store().insertIntoSong (0, t.name, t.position, &caller);

            EXPECT_EQ (set->size(), t.inserted ? 6 : 5);
            // The position is also asked for when it lies outside the song, as with -1 and 6; the
            // name found there must then not be the new patch.
            EXPECT_EQ (set->getName (t.position) == "Factory6", t.inserted);
            EXPECT_EQ (storedSong (0), set->getNames());
            EXPECT_EQ (indexOf (caller), t.callerTo);
            EXPECT_EQ (indexOf (b), t.bTo);
            EXPECT_EQ (indexOf (c), t.cTo);
            EXPECT_EQ (store().getClientListType (&caller), t.handled ? songListType : favoritesListType);

            if (t.handled)
            {
                // The order matters: the caller's list becomes the song, it is shown its entry,
                // and the general notifications follow. The "goto" comes even when the index is
                // unchanged, and with insertIntoSong as well, unlike moveSongEntry.
                EXPECT_EQ (caller.calls, lines ({ "currentListChanged", "goto " + juce::String (t.callerTo) + " 3",
                                                              "currentListChanged", "songsChanged" }));
                EXPECT_EQ (b.calls, lines ({ "goto " + juce::String (t.bTo) + " 3", "songsChanged" }));
            }
            else
            {
                EXPECT_EQ (caller.calls, juce::StringArray ({ "currentListChanged", "songsChanged" }));
                EXPECT_EQ (b.calls, juce::StringArray ({ "songsChanged" }));
            }

            // A client on the other song learns that songs changed, even in the rows where nothing
            // was inserted, but is not sent to an entry.
            EXPECT_EQ (elsewhere.calls, juce::StringArray ({ "songsChanged" }));
            elsewhere.calls.clear();
        }
    }
}

TEST_F (PatchStoreSongEditTest, InsertingIntoAnEmptySongAppendsAndShowsOnlyTheCaller)
{
    set->clear();
    placeClients (0, 0, 0);

    // Position 0 equals the size here, as 5 did in the five-entry song, but an empty song takes
    // the patch instead of ignoring it. Client b is on the same song and still gets no "goto".
    store().insertIntoClientSong ("Factory6", 0, &caller);
    EXPECT_EQ (set->getNames(), juce::StringArray ({ "Factory6" }));
    EXPECT_EQ (storedSong (0), juce::StringArray ({ "Factory6" }));
    EXPECT_EQ (caller.calls, juce::StringArray ({ "currentListChanged", "goto 0 3", "currentListChanged", "songsChanged" }));
    EXPECT_EQ (b.calls, juce::StringArray ({ "songsChanged" }));

    // Naming the song by its index shows nobody anything; a name the store
    // does not hold is not appended either.
    set->clear();
    caller.calls.clear();
    store().insertIntoSong (0, "Nobody", 0, &caller);
    EXPECT_EQ (set->size(), 0);
    store().insertIntoSong (0, "Factory6", 0, &caller);
    EXPECT_EQ (set->getNames(), juce::StringArray ({ "Factory6" }));
    // Each call gives the same three notifications, so the refused "Nobody" cannot be told from
    // the accepted "Factory6" by listening alone.
    EXPECT_EQ (caller.calls, juce::StringArray ({ "currentListChanged", "currentListChanged", "songsChanged",
                                                  "currentListChanged", "currentListChanged", "songsChanged" }));

    // Nor does a client on no song get anything but the notifications.
    RecordingStoreClient lost;
    store().addClient (&lost);
    // Song 7 does not exist, so the calls below find no song to work on. The record itself is
    // accepted as it is.
    store().setClientData (&lost, { songListType, 7, 0 });
    lost.calls.clear();
    store().insertIntoClientSong ("Factory6", 0, &lost);
    store().moveClientSongEntry (0, 1, &lost);
    EXPECT_EQ (lost.calls, juce::StringArray ({ "currentListChanged", "songsChanged" }));
    // Removal reports the name of the removed entry, so an empty string means that nothing was
    // removed.
    EXPECT_EQ (store().removeClientSongEntry (0, &lost), juce::String());
    store().removeClient (&lost);
}

TEST_F (PatchStoreSongEditTest, RemovingAnEntryMovesTheClientsBehindItBack)
{
    struct Case { int index; int callerAt, bAt, cAt; const char* removed; int callerTo, bTo, cTo; };
    // Clients behind the removed entry go one back, and so does a client on it unless it is at 0.
    // Removing index 2 takes the caller from 2 to 1 and c from 3 to 2. The fourth row is refused
    // because b shares entry 3 with the caller, although the entry to be removed is 1: it is the
    // caller's own position that counts.
    const Case cases[] = {
        { 2,   2, 1, 3,   "Factory3",   1, 1, 2 },   // the caller goes to the entry before
        { 0,   0, 3, 1,   "Factory1",   0, 2, 0 },   // at the first entry it stays on the new first
        { 4,   4, 0, 2,   "Factory5",   3, 0, 2 },
        { 1,   3, 3, 0,   "",           3, 3, 0 },   // another client is on the caller's entry
        { 5,   3, 0, 1,   "",           3, 0, 1 },   // no such entry
        { -1,  3, 0, 1,   "",           3, 0, 1 },
    };

    for (auto& t : cases)
    {
        SCOPED_TRACE (t.index);
        set->clear();

        for (auto* name : { "Factory1", "Factory2", "Factory3", "Factory4", "Factory5" })
            set->add (name, false);

        store().saveUserLists();
        placeClients (t.callerAt, t.bAt, t.cAt);

        EXPECT_EQ (store().removeClientSongEntry (t.index, &caller), t.removed);
        const bool removed = juce::String (t.removed).isNotEmpty();
        EXPECT_EQ (set->size(), removed ? 4 : 5);

        if (removed)
        {
            EXPECT_LT (set->indexOf (t.removed), 0);
        }

        EXPECT_EQ (storedSong (0), set->getNames());
        EXPECT_EQ (indexOf (caller), t.callerTo);
        EXPECT_EQ (indexOf (b), t.bTo);
        EXPECT_EQ (indexOf (c), t.cTo);

        auto expectCalls = [&] (RecordingStoreClient& client, int from, int to)
        {
            juce::StringArray want;

            // A client is sent somewhere only if its index changed. When the caller stands on 0
            // and entry 0 goes, it now has Factory2 under the same index and gets no "goto".
            if (from != to)
                want.add ("goto " + juce::String (to) + " 3");

            // A refused removal is silent for all four clients, whereas a refused move or
            // insertion still notifies them.
            if (removed)
                want.add ("songsChanged");

            EXPECT_EQ (client.calls, want);
        };

        expectCalls (caller, t.callerAt, t.callerTo);
        expectCalls (b, t.bAt, t.bTo);
        expectCalls (c, t.cAt, t.cTo);
        EXPECT_EQ (elsewhere.calls, removed ? juce::StringArray ({ "songsChanged" }) : juce::StringArray());
        EXPECT_EQ (indexOf (elsewhere), 1);
    }
}

TEST_F (PatchStoreSongEditTest, RemovingDownToOneEntryLeavesTheSongForTheStartList)
{
    for (bool favourites : { false, true })
    {
        SCOPED_TRACE (favourites ? "with favourites" : "without favourites");
        set->clear();
        set->add ("Factory1", false);
        set->add ("Factory2", false);
        store().getFavoritesList().clear();

        if (favourites)
            store().getFavoritesList().putNames ("Factory7", 3, false);

        placeClients (1, 0, 0);
        store().setClientData (&b, { songListType, 0, 1 });
        // The store remembers a position for each list type. These steps leave 3 for the
        // favourites and 6 for the factory list, then put the caller back on entry 1 of the song.
        // The remembered numbers are what the caller must be shown when it leaves the song.
        store().setClientData (&caller, { favoritesListType, -1, 3 });
        store().setClientData (&caller, { factoryListType, -1, 6 });
        store().setClientData (&caller, { songListType, 0, 1 });
        caller.calls.clear();
        b.calls.clear();

        EXPECT_EQ (store().removeClientSongEntry (0, &caller), juce::String());   // b shares the entry

        // Moving b off the caller's entry lifts the refusal. It now stands on the entry being
        // removed, which does not prevent the removal.
        store().setClientData (&b, { songListType, 0, 0 });
        b.calls.clear();
        EXPECT_EQ (store().removeClientSongEntry (0, &caller), "Factory1");
        EXPECT_EQ (set->getNames(), juce::StringArray ({ "Factory2" }));

        // With one entry left the caller goes to the favourites if they hold anything, otherwise
        // to the factory list.
        const int type = favourites ? favoritesListType : factoryListType;
        EXPECT_EQ (store().getClientListType (&caller), type);
        EXPECT_EQ (caller.calls, lines ({ "currentListChanged", "goto " + juce::String (favourites ? 3 : 6) + " " + juce::String (type),
                                                      "songsChanged" }));
        EXPECT_EQ (b.calls, juce::StringArray ({ "songsChanged" }));
    }
}

TEST_F (PatchStoreSongEditTest, RemovingDownToOneEntryKeepsTheOthersOnTheirEntry)
{
    // The caller leaves the song; the other clients are not told, yet their
    // records must still name the entry they play.
    struct Case { int index; const char* kept; };
    // Both rows end with b and c at index 0, so the index alone cannot tell them apart; the name
    // of the remaining entry does.
    const Case cases[] = {
        { 0, "Factory2" },   // behind the removed entry: one back
        { 1, "Factory1" },   // on the removed entry: the entry before
    };

    for (auto& t : cases)
    {
        SCOPED_TRACE (t.index);
        set->clear();
        set->add ("Factory1", false);
        set->add ("Factory2", false);
        placeClients (0, 1, 1);

        EXPECT_NE (store().removeClientSongEntry (t.index, &caller), juce::String());
        EXPECT_EQ (set->size(), 1);
        EXPECT_NE (store().getClientListType (&caller), songListType);

        // Inside this loop 'other' is a client and hides the fixture's song of the same name.
        for (auto* other : { &b, &c })
        {
            EXPECT_EQ (indexOf (*other), 0);
            EXPECT_EQ (set->getName (indexOf (*other)), t.kept);
            EXPECT_EQ (other->calls, juce::StringArray ({ "songsChanged" }));
        }
    }
}

TEST_F (PatchStoreSongEditTest, AppendingToASongWritesItAndTellsEveryClient)
{
    placeClients (0, 1, 2);
    store().appendToSong (1, "Factory8");
    store().appendToSong (1, "Nobody");    // not a stored patch: not appended
    store().appendToSong (2, "Factory8");  // no such song
    EXPECT_EQ (other->getNames(), juce::StringArray ({ "Factory1", "Factory2", "Factory8" }));
    EXPECT_EQ (storedSong (1), other->getNames());
    // Three calls give two notifications, so one of the two calls that append nothing still tells
    // the clients.
    EXPECT_EQ (elsewhere.calls, juce::StringArray ({ "songsChanged", "songsChanged" }));
    EXPECT_EQ (store().findPatch ("Factory8")->getReferenceCount ("Other"), 1);

    // Appending to the caller's own song makes the song its list; an empty
    // song also shows the caller the new first entry.
    set->clear();
    placeClients (0, 0, 0);
    // Starting from another list makes it visible that appendToClientSong switches the caller to
    // its song.
    store().setCurrentList (masterListType, &caller);
    caller.calls.clear();
    store().appendToClientSong ("Factory6", &caller);
    store().appendToClientSong ("Factory7", &caller);
    EXPECT_EQ (set->getNames(), juce::StringArray ({ "Factory6", "Factory7" }));
    EXPECT_EQ (storedSong (0), set->getNames());
    EXPECT_EQ (store().getClientListType (&caller), songListType);
    // The first append fills an empty song and shows entry 0. The second finds an entry already
    // there, so it brings no "goto" and the caller is not pulled to the new patch.
    EXPECT_EQ (caller.calls, juce::StringArray ({ "currentListChanged", "goto 0 3", "songsChanged",
                                                  "currentListChanged", "songsChanged" }));
    EXPECT_EQ (b.calls, juce::StringArray ({ "songsChanged", "songsChanged" }));
}

TEST_F (PatchStoreSongEditTest, SelectingASongChoosesTheListThatHasEntries)
{
    struct Case { bool songEntries, favourites; int type; int shown; };
    // The song wins if it has entries, then the favourites, then the factory list. A song is shown
    // from entry 0, while the other two are shown at the position remembered for them, 9 and 4 as
    // seeded below.
    const Case cases[] = {
        { true, true, songListType, 0 },
        { false, true, favoritesListType, 9 },
        { false, false, factoryListType, 4 },
    };

    for (auto& t : cases)
    {
        SCOPED_TRACE (t.type);
        store().getFavoritesList().clear();
        other->clear();

        if (t.favourites)
            store().getFavoritesList().putNames ("Factory3", 9, false);

        if (t.songEntries)
            other->add ("Factory5", false);

        store().setClientData (&caller, { favoritesListType, -1, 9 });
        store().setClientData (&caller, { factoryListType, -1, 4 });
        store().setClientData (&caller, { songListType, 0, 3 });
        caller.calls.clear();

        store().selectUserList (1, &caller);
        const auto data = store().getClientData (&caller);
        EXPECT_EQ (data.listType, t.type);
        // The chosen song stays in the record even when another list is shown instead, and the
        // entry index is reset from 3 to 0.
        EXPECT_EQ (data.setIndex, 1);
        EXPECT_EQ (data.setPatchIndex, 0);
        EXPECT_EQ (caller.calls, lines ({ "currentListChanged", "songsChanged", "currentListChanged",
                                          "goto " + juce::String (t.shown) + " " + juce::String (t.type) }));
    }

    // The whole record is kept for comparison: a song index outside the range must change no part
    // of it and cause no call.
    const auto before = store().getClientData (&caller);
    caller.calls.clear();
    store().selectUserList (2, &caller);
    store().selectUserList (-1, &caller);
    EXPECT_TRUE (caller.calls.isEmpty());
    EXPECT_EQ (store().getClientData (&caller), before);
}

TEST_F (PatchStoreSongEditTest, ALibraryIsMadeCurrentOrOnlyShown)
{
    /** Notes which library its record points at while it is told to show one. */
    struct Watcher : RecordingStoreClient
    {
        void gotoListPatch (int index, int type) override
        {
            // The base class still records the call, so this client's recording can be compared
            // like the others.
            RecordingStoreClient::gotoListPatch (index, type);
            setDuringGoto = PatchPersistence::getInstance()->getClientSetIndex (this);
        }

        // A value that is no valid index, so a "goto" that did not arrive cannot pass for a real
        // one.
        int setDuringGoto = -99;
    };

    auto& s = store();
    s.createLibrary ("Empty");
    auto* full = s.createLibrary ("Full");
    full->add ("Factory4", false);
    full->add ("Factory5", false);

    Watcher client;
    s.addClient (&client);
    s.setClientData (&client, { songListType, 1, 1 });
    const auto before = s.getClientData (&client);
    client.calls.clear();

    // With the last argument false the library entry is merely shown: there is one "goto" and no
    // change of list, and afterwards the client's record is exactly what it was.
    s.selectLibrary (1, 1, &client, false);
    EXPECT_EQ (client.calls, juce::StringArray ({ "goto 1 7" }));
    EXPECT_EQ (client.setDuringGoto, 1);
    EXPECT_EQ (s.getClientData (&client), before);

    client.calls.clear();
    // "Empty" is library 0 and "Full" is 1, so 2 is just past the end. Like -1 it is ignored
    // without any call.
    s.selectLibrary (2, 0, &client, true);
    s.selectLibrary (-1, 0, &client, true);
    EXPECT_TRUE (client.calls.isEmpty());

    s.selectLibrary (1, 1, &client, true);
    auto data = s.getClientData (&client);
    EXPECT_EQ (data.listType, libraryListType);
    EXPECT_EQ (data.setIndex, 1);
    EXPECT_EQ (data.setPatchIndex, 1);
    EXPECT_EQ (s.getClientList (&client), full);
    EXPECT_EQ (client.calls, juce::StringArray ({ "currentListChanged", "songsChanged", "currentListChanged", "goto 1 7" }));

    // An empty library falls back to the factory list while there are no favourites.
    client.calls.clear();
    // The requested entry 3 is not carried over to the factory list; the client is shown entry 0
    // there.
    s.selectLibrary (0, 3, &client, true);
    data = s.getClientData (&client);
    EXPECT_EQ (data.listType, factoryListType);
    EXPECT_EQ (data.setIndex, 0);
    EXPECT_EQ (client.calls.strings.getLast(), "goto 0 0");
    s.removeClient (&client);
}

TEST_F (PatchStoreSongEditTest, RemovingASongMovesItsClientsToTheSongBefore)
{
    auto& s = store();
    s.createUserList ("Third")->add ("Factory3", false);
    placeClients (0, 0, 0);
    s.setClientData (&b, { songListType, 2, 0 });
    b.calls.clear();

    EXPECT_FALSE (s.removeUserList (3, &b));
    EXPECT_FALSE (s.removeUserList (-1, &b));
    EXPECT_TRUE (b.calls.isEmpty());

    // Client b is on the last song, index 2, and must be handed on to index 1. It gets the same
    // four calls as when a song is selected, and after them the news of the removal. The caller,
    // on song 0, gets that news alone.
    EXPECT_TRUE (s.removeUserList (2, &b));
    EXPECT_EQ (storedListNames (stored ("userLists")), juce::StringArray ({ "Set", "Other" }));
    EXPECT_EQ (s.findPatch ("Factory3")->getReferenceCount ("Third"), 0);
    EXPECT_EQ (s.getClientSetIndex (&b), 1);
    EXPECT_EQ (b.calls, juce::StringArray ({ "currentListChanged", "songsChanged", "currentListChanged", "goto 0 3",
                                             "songRemoved Third" }));
    EXPECT_EQ (caller.calls, juce::StringArray ({ "songRemoved Third" }));

    // The first song gives way to the one that follows it; the clients on
    // later songs move back with their songs.
    caller.calls.clear();
    s.setClientData (&c, { libraryListType, 1, 0 });
    EXPECT_TRUE (s.removeUserList (0, &caller));
    // The songs are compared by pointer because "Other" has slid from index 1 to 0. Clients that
    // were already on it must follow with their index but keep their entry, as the check on
    // 'elsewhere' shows.
    EXPECT_EQ (s.getClientSong (&caller), other);
    EXPECT_EQ (s.getClientSong (&elsewhere), other);
    EXPECT_EQ (s.getClientData (&elsewhere).setPatchIndex, 1);
    EXPECT_EQ (s.getClientSong (&b), other);
    EXPECT_EQ (s.getClientSetIndex (&c), 1) << "a library's index is not a song's";
    EXPECT_EQ (caller.calls, juce::StringArray ({ "currentListChanged", "songsChanged", "currentListChanged", "goto 0 3",
                                                  "songRemoved Set" }));
}

TEST_F (PatchStoreSongEditTest, RemovingTheOnlySongShowsTheClientsPatchAmongTheFavourites)
{
    struct Case { const char* favourite; bool onSong; int shown; };
    // The client plays entry 1, "Factory2", which is looked up among the favourites. "factory2"
    // sits in slot 9, so 9 is shown; -1 stands for no match. In the last row the client's song
    // index is 4, so it has no entry to look up even though "Factory2" is a favourite.
    const Case cases[] = {
        { "factory2", true, 9 },     // found ignoring case, shown by its slot
        { "Factory7", true, -1 },    // not a favourite
        { "Factory2", false, -1 },   // the client is not on that song
    };

    for (auto& t : cases)
    {
        SCOPED_TRACE (t.favourite + juce::String (t.onSong ? "" : " elsewhere"));
        auto& s = store();
        // The fixture's songs are dropped so that "Only" is the single song left and its removal
        // leaves nothing to move to.
        s.getUserLists().clear();
        auto* only = s.createUserList ("Only");
        only->add ("Factory1", false);
        only->add ("Factory2", false);

        s.getFavoritesList().clear();
        // A second favourite in an earlier slot, so that a match shown as 9 can only be the slot
        // number and not the count of names before it.
        s.getFavoritesList().putNames ("Factory5", 2, false);
        s.getFavoritesList().putNames (t.favourite, 9, false);

        s.setClientData (&caller, { songListType, t.onSong ? 0 : 4, 1 });
        caller.calls.clear();

        EXPECT_TRUE (s.removeUserList (0, &caller));
        EXPECT_TRUE (s.getUserLists().isEmpty());
        // Here the news of the removal comes before the "goto"; when another song takes over, it
        // comes last.
        EXPECT_EQ (caller.calls, lines ({ "songRemoved Only", "goto " + juce::String (t.shown) + " 2" }));
    }

    // A song with no entries leaves the client where it was.
    store().createUserList ("Empty");
    store().setClientData (&caller, { songListType, 0, 0 });
    caller.calls.clear();
    EXPECT_TRUE (store().removeUserList (0, &caller));
    EXPECT_EQ (caller.calls, juce::StringArray ({ "songRemoved Empty" }));
}

TEST_F (PatchStoreSongEditTest, LibrariesAreFilledReplacedAndRemovedByName)
{
    auto& s = store();
    s.fillLibraryFromFactoryList ("Factory Patches");
    auto* library = s.findLibrary ("Factory Patches");
    ASSERT_NE (library, nullptr);
    EXPECT_EQ (library->getNames(), s.getFactoryList().getNames());

    // Filling again replaces the entries rather than adding to them.
    library->removeAt (0);
    // The library now lacks its first entry and names Factory8 twice. Refilling must restore the
    // factory order and bring that patch back to one reference.
    library->add ("Factory8", false);
    s.fillLibraryFromFactoryList ("Factory Patches");
    EXPECT_EQ (library->getNames(), s.getFactoryList().getNames());
    EXPECT_EQ (s.findPatch ("Factory8")->getReferenceCount ("Factory Patches"), 1);

    PatchList imported;

    for (auto* name : { "Factory6", "Nobody", "Factory3", "Factory1" })
    {
        // These are new patch objects that carry only a name, so the entries below have to be
        // matched to the store's own patches by name.
        auto* patch = new Patch();
        patch->setStateFileBaseName (name);
        imported.addIfNew (patch);
    }

    s.setLibraryPatches ("Installed", 3, imported);                 // created when missing
    // The count applies before unknown names are dropped. The first three are Factory6, Nobody and
    // Factory3; Nobody is left out and Factory1 does not move up to fill the place.
    EXPECT_EQ (s.findLibrary ("Installed")->getNames(), juce::StringArray ({ "Factory6", "Factory3" }));
    s.setLibraryPatches ("Factory Patches", 99, imported);          // a count beyond the list
    EXPECT_EQ (library->getNames(), juce::StringArray ({ "Factory6", "Factory3", "Factory1" }));
    EXPECT_EQ (s.findPatch ("Factory8")->getReferenceCount ("Factory Patches"), 0);

    s.setLibraryPatches ("Master List", 2, imported);               // never a built-in name
    EXPECT_EQ (s.findLibrary ("Master List"), nullptr);

    // createLibrary refuses a name that is taken, so a second "Installed" has to be put into the
    // list directly. Creating "Last" afterwards writes the libraries and brings the twin into the
    // settings as well.
    auto* twin = s.getLibraryLists().add (new RefPatchList (&s));
    twin->setListName ("Installed");
    s.createLibrary ("Last");
    EXPECT_EQ (storedListNames (stored ("LibraryLists")), juce::StringArray ({ "Factory Patches", "Installed", "Installed", "Last" }));

    s.removeLibrary ("installed");                                  // compared exactly
    EXPECT_EQ (s.getLibraryLists().size(), 4);

    // Clients on a later library move back with it; a song's index stays.
    s.setClientData (&elsewhere, { libraryListType, 3, 0 });
    s.setClientData (&b, { songListType, 1, 0 });
    // One call removes both libraries of that name. The name belongs to one of them, so the
    // comparison must not depend on that library still being there.
    s.removeLibrary (twin->getListName());                          // the removed library's own name
    EXPECT_EQ (storedListNames (stored ("LibraryLists")), juce::StringArray ({ "Factory Patches", "Last" }));
    ASSERT_NE (s.getList (libraryListType, &elsewhere), nullptr);
    // "Last" moved from index 3 to 1 because two libraries before it went; the client's index has
    // to drop by two with it.
    EXPECT_EQ (s.getList (libraryListType, &elsewhere)->getListName(), "Last");
    EXPECT_EQ (s.getClientSong (&b), other);
    EXPECT_EQ (s.findPatch ("Factory6")->getReferenceCount ("Installed"), 0);
}
