/*
 * Checks the queue that carries patch selections to the working selection, a list type, an entry
 * index and a user list number. Each test adds records, applies them in one go and compares the
 * three values that come out. The fixture gives the favourites known gaps, because steps in that
 * list depend on which slots are occupied. The last test covers the static tables between bank
 * numbers, list codes and list types, which need no store.
 */
#include "support/KVTestFixture.h"

#include "patches/store/PatchPersistence.h"
#include "patches/lists/SlottedRefPatchList.h"
#include "play/PatchChangeQueue.h"

namespace
{
    struct Working { int type, index, userList; };

    bool operator== (const Working& a, const Working& b)
    {
        // All three fields count, so a case also fails when a change touches a field it should
        // have left alone.
        return a.type == b.type && a.index == b.index && a.userList == b.userList;
    }

    std::ostream& operator<< (std::ostream& os, const Working& w)
    {
        return os << "type " << w.type << ", index " << w.index << ", user list " << w.userList;
    }
}

/** The queue over the store's favourites, with occupied slots 1, 3 and 6. */
class PatchChangeQueueTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        auto& favourites = PatchPersistence::getInstance()->getFavoritesList();

        // The slots are emptied first, so that 1, 3 and 6 are the only occupied ones whatever the
        // store held before; the stepping cases rely on those gaps.
        for (int slot = 0; slot < favourites.getSlotEntryCount(); ++slot)
            favourites.clearSlot (slot);

        const std::pair<const char*, int> occupied[] = { { "Factory1", 1 }, { "Factory2", 3 }, { "Factory3", 6 } };

        // A fatal failure here makes the test framework skip the test body, so no case runs
        // against half-filled favourites.
        for (auto& entry : occupied)
            ASSERT_TRUE (PatchPersistence::getInstance()->putInSlot (favoritesListType, entry.first, entry.second));
    }

    void TearDown() override
    {
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    Working apply (Working w)
    {
        // applyChanges writes its result back through the three variables. As w is a copy, the
        // caller's starting values stay as they were and the outcome is the return value.
        queue.applyChanges (w.type, w.index, w.userList, PatchPersistence::getInstance()->getFavoritesList());
        return w;
    }

    PatchChangeQueue queue;
};

TEST_F (PatchChangeQueueTest, EachKindMovesTheWorkingSelection)
{
    using Q = PatchChangeQueue;

    struct Case
    {
        const char* what;
        // Each record is kind, value, extra. A list selection carries its code in the second
        // field; steps, entries, programs, songs and libraries carry their number in the third.
        std::vector<PatchChangeQueueItem> items;
        Working from, to;
    };

    // In the favourites a step moves over occupied slots: from 3 one step gives 6, and five back
    // from 6 pass 3, reach 1 and stop there. A program in a song keeps its low 7 bits, so 130
    // gives 2, and 2 * 128 + 5 = 261 gives 5; elsewhere 130 stays 130. Choosing a list, song or
    // library sets the index to 0, and choosing a list keeps the user list number.
    const Case cases[] = {
        { "a step in a plain list",              { { Q::stepPatch, 0, 3 } },            { factoryListType, 2, -1 },   { factoryListType, 5, -1 } },
        { "steps add up",                        { { Q::stepPatch, 0, 1 }, { Q::stepPatch, 0, 1 }, { Q::stepPatch, 0, -3 } },
                                                                                          { masterListType, 4, -1 },    { masterListType, 3, -1 } },
        { "favourites skip empty slots",         { { Q::stepPatch, 0, 1 } },            { favoritesListType, 3, -1 }, { favoritesListType, 6, -1 } },
        { "from the last favourite: stays",      { { Q::stepPatch, 0, 1 } },            { favoritesListType, 6, -1 }, { favoritesListType, 6, -1 } },
        { "back past the first: the last found", { { Q::stepPatch, 0, -5 } },           { favoritesListType, 6, -1 }, { favoritesListType, 1, -1 } },
        { "list code 5 is the hardware list",    { { Q::selectList, hardwareListCode, 0 } }, { songListType, 4, 2 },  { rk4ListType, 0, 2 } },
        { "code 1 is the favourites",            { { Q::selectList, favouritesListCode, 0 } }, { factoryListType, 9, -1 }, { favoritesListType, 0, -1 } },
        { "an unknown code keeps the type",      { { Q::selectList, 9, 0 } },           { masterListType, 4, -1 },    { masterListType, 0, -1 } },
        { "an entry",                            { { Q::selectEntry, 0, 17 } },         { masterListType, 4, -1 },    { masterListType, 17, -1 } },
        { "a program in a song: its low 7 bits", { { Q::selectProgram, 0, 130 } },      { songListType, 0, 1 },       { songListType, 2, 1 } },
        { "a program elsewhere: the whole number", { { Q::selectProgram, 0, 130 } },    { rk4ListType, 0, -1 },       { rk4ListType, 130, -1 } },
        { "a song",                              { { Q::selectSong, 0, 4 } },           { factoryListType, 9, -1 },   { songListType, 0, 4 } },
        { "a library",                           { { Q::selectLibrary, 0, 2 } },        { songListType, 9, 1 },       { libraryListType, 0, 2 } },
        { "bank select for song 2, program 5",   { { Q::selectList, songListCode, 0 }, { Q::selectSong, 0, 2 }, { Q::selectProgram, 0, 2 * 128 + 5 } },
                                                                                          { songListType, 1, 0 },       { songListType, 5, 2 } },
        { "an unknown kind is ignored",          { { 9, 1, 1 } },                       { masterListType, 4, -1 },    { masterListType, 4, -1 } },
    };

    // One queue serves all cases, so the check that it is empty also shows that no record leaks
    // into the next case.
    for (auto& c : cases)
    {
        for (auto& item : c.items)
            ASSERT_TRUE (queue.add (item.kind, item.value, item.extra)) << c.what;

        EXPECT_EQ (apply (c.from), c.to) << c.what;
        EXPECT_TRUE (queue.isEmpty()) << c.what;
    }
}

TEST_F (PatchChangeQueueTest, DropsListSelectionsWithoutACodeAndRecordsBeyondItsCapacity)
{
    // The record is refused when it is added, so the queue stays empty and there is nothing to
    // ignore later.
    EXPECT_FALSE (queue.add (PatchChangeQueue::selectList, noListCode, 0));
    EXPECT_TRUE (queue.isEmpty());

    for (int i = 0; i < PatchChangeQueue::capacity; ++i)
        ASSERT_TRUE (queue.add (PatchChangeQueue::stepPatch, 0, 1));

    // A full queue refuses the new record and keeps the old ones. The index then ends at exactly
    // the capacity, one per accepted step from 0, which shows that the refused step left no trace.
    EXPECT_FALSE (queue.add (PatchChangeQueue::stepPatch, 0, 1));
    EXPECT_EQ (queue.getItems().size(), PatchChangeQueue::capacity);
    EXPECT_EQ (apply ({ masterListType, 0, -1 }).index, PatchChangeQueue::capacity);

    queue.add (PatchChangeQueue::stepPatch, 0, 1);
    queue.discard();
    EXPECT_TRUE (queue.isEmpty());
}

TEST (PatchListCodes, BanksListTypesAndCodesMapBothWays)
{
    struct Bank { int msb, code; };
    // Banks 3 and 32 both lead to the song list, while 5 and 127 have no list and give noListCode.
    for (auto b : { Bank { 0, favouritesListCode }, Bank { 1, factoryListCode }, Bank { 2, libraryListCode },
                    Bank { 3, songListCode }, Bank { 32, songListCode }, Bank { 4, hardwareListCode },
                    Bank { 5, noListCode }, Bank { 127, noListCode } })
        EXPECT_EQ (PatchChangeQueue::codeForBank (b.msb), b.code) << b.msb;

    // Every list type but the factory hardware list comes back from its code.
    for (int type = factoryListType; type <= libraryListType; ++type)
    {
        // The loop takes the list types as consecutive numbers from factoryListType to
        // libraryListType; a type added between them is tested without further changes here.
        const int code = PatchChangeQueue::codeForListType (type);
        EXPECT_NE (code, noListCode) << type;
        EXPECT_EQ (PatchChangeQueue::listTypeForCode (code), type == factoryHardwareListType ? factoryListType : type) << type;
    }

    EXPECT_EQ (PatchChangeQueue::codeForListType (8), noListCode);
    EXPECT_EQ (PatchChangeQueue::listTypeForCode (0), -1);
}
