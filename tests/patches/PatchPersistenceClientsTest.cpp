/*
 * Checks how the patch store keeps one selection record per registered client and what becomes of
 * it over time. A client is added, given a selection through setClientData and removed, and the
 * tests then read the result from the store, from the user settings and from the calls the client
 * received. The last selection also passes through the settings to a store created later, which
 * seeds the next client with it. Clients are local objects registered by address, so each test
 * removes those it added before they go out of scope.
 */
#include "PatchStoreTestSupport.h"

namespace
{
    /** A store client that writes down the calls that concern its selection. */
    struct SelectionClient : public IPatchPersistenceClient
    {
        void activeUpdate (bool) override                       {}
        void songCreated (const juce::String&) override         {}
        void songRemoved (const juce::String&) override         {}
        void songsChanged() override                            {}
        void currentListChanged() override                      { calls.add ("currentListChanged"); }
        void patchesAdded() override                            {}
        void favoritesChanged() override                        {}
        void hardwareListChanged() override                     {}
        void gotoListPatch (int index, int type) override       { calls.add ("goto " + juce::String (index) + " " + juce::String (type)); }
        void changePatch (int, int, bool) override              {}
        void patchStored (Patch*) override                      {}
        void patchDeleted (const juce::String&) override        {}
        void settingsChanged() override                         {}

        // Holds the recorded callbacks in order of arrival. The overrides with empty bodies add
        // nothing, so comparing the whole array checks both recorded callbacks, their order and
        // that neither came too often.
        juce::StringArray calls;
    };
}

class PatchStoreClientsTest : public PatchStoreTest
{
protected:
    static SettingsFile& settings()  { return *AppSettings::getInstance()->getUserSettings(); }
};

TEST_F (PatchStoreClientsTest, RegistrationKeepsTheFirstRecordAndPassesTheActiveRole)
{
    SelectionClient a, b, stranger;
    auto& s = store();

    // A client that was not added reads as a default record: list type 0 and -1 for both set
    // fields. Type 0 is also the factory list's, so the type alone does not tell an unknown client
    // from one on the factory list.
    const auto unregistered = s.getClientData (&stranger);
    EXPECT_EQ (unregistered.listType, 0);
    EXPECT_EQ (unregistered.setIndex, -1);
    EXPECT_EQ (unregistered.setPatchIndex, -1);
    EXPECT_EQ (s.getClientSetIndex (&stranger), -1);
    EXPECT_EQ (s.getClientSong (&stranger), nullptr);
    s.setCurrentList (masterListType, nullptr);
    // A null client must not create a record, which the count of 0 confirms.
    s.setClientData (nullptr, { masterListType, -1, 1 });
    EXPECT_EQ (s.getClientCount(), 0);

    s.addClient (&a);
    EXPECT_TRUE (s.isActiveClient (&a));
    // The 9 marks the record. If adding the same client again replaced or duplicated it, the value
    // or the client count below would change.
    s.setClientData (&a, { masterListType, -1, 9 });
    s.addClient (&a);
    EXPECT_EQ (s.getClientValue (&a), 9);
    EXPECT_TRUE (s.hasAtMostOneClient());

    s.addClient (&b);
    EXPECT_FALSE (s.hasAtMostOneClient());
    EXPECT_FALSE (s.isActiveClient (&b));
    EXPECT_EQ (s.getClientListType (&b), masterListType);  // seeded by a's remembered choice
    EXPECT_EQ (s.getClientValue (&b), 9);

    // Removing the active client hands the role to the one that is left, and a's record goes back
    // to the unregistered default.
    s.removeClient (&a);
    EXPECT_TRUE (s.isActiveClient (&b));
    EXPECT_EQ (s.getClientListType (&a), 0);
    s.removeClient (&b);
}

TEST_F (PatchStoreClientsTest, SelectionsAreRememberedAcrossRuns)
{
    struct Case { PatchSelection selection; const char* key; };
    // The third number of each selection is what its key should hold. Songs and libraries share
    // one key for the position inside the set, so { songListType, 2, 5 } stores 5 there, and the
    // set number 2 is checked after the restart.
    const Case cases[] = {
        { { factoryListType, -1, 4 }, "LastSelectedFactory" },
        { { masterListType, -1, 11 }, "LastSelectedMaster" },
        { { favoritesListType, -1, 2047 }, "LastSelectedFavorite" },
        { { songListType, 2, 5 }, "LastSelectedSetIndex" },
        { { favoriteHardwareListType, -1, 7 }, "LastSelectedFavoriteHardware" },
        { { rk4ListType, -1, 239 }, "LastSelectedRk4" },
        { { libraryListType, 3, 1 }, "LastSelectedSetIndex" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        SelectionClient client;
        store().addClient (&client);
        store().setClientData (&client, c.selection);
        store().removeClient (&client);

        // No case uses -99, so a key that was not written fails here instead of matching by
        // chance.
        EXPECT_EQ (settings().getIntValue (c.key, -99), c.selection.index);
        EXPECT_EQ (settings().getIntValue ("LastSelectedList", -99), c.selection.type);

        // The first client is already unregistered at this point. The code below asks for store()
        // again each time, as a reference must not be kept across the restart.
        restart();
        SelectionClient next;
        store().addClient (&next);
        const auto data = store().getClientData (&next);
        EXPECT_EQ (data.listType, c.selection.type);
        EXPECT_EQ (store().getClientValue (&next), c.selection.index);

        if (c.selection.type == songListType || c.selection.type == libraryListType)
        {
            EXPECT_EQ (data.setIndex, c.selection.setIndex);
        }

        EXPECT_EQ (store().getLastSelection(), data);
        store().removeClient (&next);
    }

    // The factory hardware list keeps no index: only the list type changes.
    SelectionClient client;
    store().addClient (&client);
    const auto before = store().getClientData (&client);
    // Both nines must be dropped. The client's value reads 0, and once the old list type is put
    // back the whole record equals the one taken before.
    store().setClientData (&client, { factoryHardwareListType, 9, 9 });
    auto after = store().getClientData (&client);
    EXPECT_EQ (after.listType, factoryHardwareListType);
    EXPECT_EQ (store().getClientValue (&client), 0);
    after.listType = before.listType;
    EXPECT_EQ (after, before);
    EXPECT_EQ (settings().getIntValue ("LastSelectedList"), factoryHardwareListType);
    store().removeClient (&client);
}

TEST_F (PatchStoreClientsTest, ARememberedTemplatePatchMovesToSomethingThatPlays)
{
    // Positions count from 0: "Hardware Synth" is 0, "Notation" 1, "Piano" 2 and "No Sound" 3.
    // Piano is the entry the moves are expected to reach, hence the wanted index 2.
    const juce::String factory ("<patchlist><patch name=\"Hardware Synth\"/><patch name=\"Notation\"/>"
                                "<patch name=\"Piano\"/><patch name=\"No Sound\"/></patchlist>");
    // The combi library stands second, so a move to it must give set 1 and not simply the first
    // library.
    const juce::String libraries ("<RefListArray><RefPatchList listname=\"Other\"/>"
                                  "<RefPatchList listname=\"RerarUrozavEdo Combis\"/></RefListArray>");

    // The first four numbers are written to the settings and the want fields are read back. In the
    // second row, factory entry 0 with the libraries present becomes list 7, set 1, position 0,
    // while the factory index keeps its 0.
    struct Case { int list, set, setIndex, factoryIndex; bool withLibrary; int wantList, wantSet, wantSetIndex, wantFactory; };
    const Case cases[] = {
        { 0, 0, 0, 3, false,   0, 0, 0, 2 },    // "No Sound": the first ordinary factory patch
        { 0, 0, 0, 0, true,    7, 1, 0, 0 },    // the combi library when there is one
        { 0, 0, 0, 2, true,    0, 0, 0, 2 },    // an ordinary patch stays
        { 7, 0, 1, 0, false,   7, 0, 2, 0 },    // the first library counts as the factory list
        { 2, 0, 0, 3, true,    2, 0, 0, 3 },    // other lists are left alone
        { 0, 0, 0, 9, true,    0, 0, 0, 9 },    // past the end: nothing to move from
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.list) + "/" + juce::String (c.factoryIndex) + (c.withLibrary ? " lib" : ""));
        settings().setValue ("factoryPatchList", factory);
        settings().setValue ("LibraryLists", c.withLibrary ? libraries : juce::String());
        settings().setValue ("LastSelectedList", c.list);
        settings().setValue ("LastSelectedSet", c.set);
        settings().setValue ("LastSelectedSetIndex", c.setIndex);
        settings().setValue ("LastSelectedFactory", c.factoryIndex);

        const auto last = store().getLastSelection();
        EXPECT_EQ (last.listType, c.wantList);
        EXPECT_EQ (last.setIndex, c.wantSet);
        EXPECT_EQ (last.setPatchIndex, c.wantSetIndex);
        EXPECT_EQ (last.factoryIndex, c.wantFactory);
        // Without an instance, the next row's settings are written before store() builds a new
        // one, so no row sees the selection of the row before.
        PatchPersistence::deleteInstance();
    }
}

TEST_F (PatchStoreClientsTest, AClientWithoutAUsableListStartsOnFavouritesOrFactory)
{
    auto& s = store();
    s.loadFactoryPatches (PatchMixerState::getDefaultState());
    s.loadMasterList();
    s.addFactoryPatchesToMaster();

    SelectionClient client;
    s.addClient (&client);
    s.setClientData (&client, { songListType, 0, 3 });   // there are no songs
    // Clears what registration and selection may have recorded, so the comparison below covers
    // ensureClientList alone.
    client.calls.clear();

    s.ensureClientList (&client);
    EXPECT_EQ (client.calls, juce::StringArray ({ "currentListChanged", "goto 0 0" }));
    EXPECT_EQ (settings().getIntValue ("CurrentList", -1), factoryListType);

    // With one favourite present, the fallback becomes the favourites list (type 2) instead of the
    // factory list (type 0). The client's own choice, the master list, is emptied to make it
    // unusable.
    s.getFavoritesList().putNames ("Factory2", 6, false);
    s.setClientData (&client, { masterListType, -1, 1 });
    s.getMasterList().clear();
    client.calls.clear();
    s.ensureClientList (&client);
    EXPECT_EQ (client.calls, juce::StringArray ({ "currentListChanged", "goto 0 2" }));
    EXPECT_EQ (settings().getIntValue ("CurrentList", -1), favoritesListType);

    // A usable list is kept and only shown again.
    client.calls.clear();
    // The calls were cleared before this line, so the exact match also shows that setClientData
    // itself triggers neither recorded callback.
    s.setClientData (&client, { factoryListType, -1, 5 });
    s.ensureClientList (&client);
    EXPECT_EQ (client.calls, juce::StringArray ({ "goto 5 0" }));
    s.removeClient (&client);
}

TEST_F (PatchStoreClientsTest, ClientsOnTheSameListOrEntryAreCounted)
{
    auto& s = store();
    SelectionClient a, b, c, stranger;

    for (auto* client : { &a, &b, &c })
        s.addClient (client);

    // A count leaves out the client it is asked about. With a and b both on set 1, position 4, a's
    // count is 1; c has the same position but in set 2 and matches nobody.
    s.setClientData (&a, { songListType, 1, 4 });
    s.setClientData (&b, { songListType, 1, 4 });
    s.setClientData (&c, { songListType, 2, 4 });

    EXPECT_EQ (s.countClientsOnSameEntry (&a), 1);
    EXPECT_EQ (s.countClientsOnSameList (&a), 1);
    EXPECT_EQ (s.countClientsOnSameList (&c), 0);
    EXPECT_EQ (s.countClientsOnSameEntry (&c), 0);

    s.setClientData (&b, { songListType, 1, 5 });
    EXPECT_EQ (s.countClientsOnSameEntry (&a), 0);
    EXPECT_EQ (s.countClientsOnSameList (&a), 1);

    // c now has the same set number as a and b but another list type, which must be enough to keep
    // them apart.
    s.setClientData (&c, { libraryListType, 1, 4 });
    EXPECT_EQ (s.countClientsOnSameList (&c), 0);

    // For lists without songs the set index does not matter.
    s.setClientData (&a, { masterListType, -1, 0 });
    s.setClientData (&b, { masterListType, -1, 3 });
    EXPECT_EQ (s.countClientsOnSameList (&a), 1);

    // The test gives no client a name, so b and c both match a although c is on a different list.
    // The name "x" matches none of them.
    EXPECT_EQ (s.countClientsSharingName (&a), 2);
    EXPECT_EQ (s.countClientsWithName ("x", &a), 0);
    EXPECT_EQ (s.countClientsOnSameList (&stranger), 0);

    for (auto* client : { &a, &b, &c })
        s.removeClient (client);
}
