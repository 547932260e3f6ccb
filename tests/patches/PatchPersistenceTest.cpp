/*
 * Drives the patch store through saves and reloads and checks three things: the text in the user
 * settings, the lists in memory and the calls that clients receive. A typical test calls startUp,
 * changes patches or lists through store(), saves, and compares; several then call restart and
 * startUp to see what comes back from the settings. References and patch pointers taken before a
 * restart are not used after it, so the tests ask store() again. Clients are local recorders, and
 * a test that restarts removes its recorder first.
 */
#include "PatchStoreTestSupport.h"
#include "base/XmlLayout.h"

// Adds two shortcuts to the shared fixture: one builds a named list inside the store, the other
// puts text into the settings without going through the store.
class PatchPersistenceTest : public PatchStoreTest
{
protected:
    // The array owns the new list and the returned pointer only borrows it. Names without a master
    // patch are dropped rather than kept as gaps: { "A", "A", "Missing" } gives a list of size 2.
    static RefPatchList* addSet (juce::OwnedArray<RefPatchList>& sets, const juce::String& name, juce::StringArray patches)
    {
        auto* list = sets.add (new RefPatchList (&store()));
        // The name is set before the list is filled because the patches count their references
        // under the list's name.
        list->setListName (name);

        for (auto& p : patches)
            list->add (p, false);

        return list;
    }

    // Bypasses the store, so a test can prepare settings text that the store's next load has to
    // cope with. The value is saved at once rather than left pending.
    static void storeRaw (const juce::String& key, const juce::String& value)
    {
        AppSettings::getInstance()->getUserSettings()->setValue (key, value);
        AppSettings::getInstance()->saveNow();
    }
};

TEST_F (PatchPersistenceTest, FirstStartCreatesAndStoresTheFactoryPatches)
{
    // The test only means something on empty settings; with a stored factory list startUp would
    // read that instead of creating one.
    ASSERT_TRUE (stored ("factoryPatchList").isEmpty());
    startUp();

    const juce::StringArray expected { "Factory1", "Factory2", "Factory3", "Factory4",
                                       "Factory5", "Factory6", "Factory7", "Factory8" };
    EXPECT_EQ (namesOf (store().getFactoryList()), expected);
    EXPECT_EQ (namesOf (store().getFactoryPatches()), expected);
    EXPECT_EQ (namesOf (store().getMasterList()), expected);

    // Default patches play only the hardware synth, so all are hardware-only.
    EXPECT_EQ (namesOf (store().getFactoryHardwareList()), expected);

    // Parses the settings text itself, so this shows that the new patches were stored and not just
    // held in memory.
    auto xml = juce::parseXML (stored ("factoryPatchList"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "patchlist");
    ASSERT_EQ (xml->getNumChildElements(), 8);
    EXPECT_EQ (xml->getChildElement (7)->getStringAttribute ("name"), "Factory8");

    for (int i = 0; i < store().getMasterPatches().size(); ++i)
        EXPECT_TRUE (store().getMasterPatches().getAt (i)->isFactoryPatch());

    // Factory patches never enter the user's master list.
    EXPECT_EQ (store().saveMasterList (false), 0);

    // A second start reads them back rather than making new ones.
    restart();
    // Alters the stored text behind the store's back. Index 7 can only read "Renamed" if the load
    // took the stored list; newly made patches would give "Factory8" again.
    storeRaw ("factoryPatchList", stored ("factoryPatchList").replace ("Factory8", "Renamed"));
    store().loadFactoryPatches (PatchMixerState::getDefaultState());
    EXPECT_EQ (store().getFactoryList().getName (7), "Renamed");
}

TEST_F (PatchPersistenceTest, EveryListSavedAndLoadedAgainIsEqual)
{
    startUp();
    auto& s = store();
    RecordingStoreClient client;
    s.addClient (&client);

    for (auto name : { "User A", "User B", "User C", "User D" })
        addUserPatch (name);

    // Slots 3 and 2047 leave a wide gap between them. The save below must still report 2, the
    // number of named slots and not the highest slot, and both must return to the same places.
    s.getFavoritesList().putNames ("User A", 3, false);
    s.getFavoritesList().putNames ("User D", 2047, false);
    s.getFavoriteHardwareList().putNames ("User C", 1, false);
    s.getRk4List().putNames ("User B", 239, false);
    // "User A" appears twice on purpose: a song may repeat a patch, and both entries and their
    // order must survive the reload.
    addSet (s.getUserLists(), "Song 1", { "User A", "User B", "User A" });
    addSet (s.getUserLists(), "Song 2", { "Factory2" });
    addSet (s.getLibraryLists(), "Lib", { "Factory1", "User C" });

    EXPECT_EQ (s.saveMasterList (true), 4);
    // The recorder was attached before the patches and lists were filled, so this covers
    // everything since then and not just the save.
    EXPECT_EQ (client.calls, juce::StringArray ({ "currentListChanged", "patchesAdded", "favoritesChanged" }));
    client.calls.clear();
    EXPECT_EQ (s.saveFavoriteList(), 2);
    EXPECT_EQ (s.saveFavoriteHardwareList(), 1);
    EXPECT_EQ (s.saveRk4List(), 1);
    // Saves the same list as the line before, this time through the general call that takes a list
    // type, and must report the same count.
    EXPECT_EQ (s.saveSlottedList (rk4ListType), 1);
    EXPECT_EQ (client.calls, juce::StringArray ({ "favoritesChanged", "favoritesChanged", "hardwareListChanged", "favoritesChanged" }));
    EXPECT_EQ (s.saveUserLists(), 2);
    EXPECT_EQ (s.saveLibraryLists(), 1);

    // The order of this array ties the two snapshots together: before[i] belongs to keys[i]. The
    // keys must be spelled as stored, including the capital L in "LibraryLists".
    const juce::StringArray keys { "masterPatchList", "factoryPatchList", "favoriteList", "favoriteHardwareList",
                                   "rk4List", "userLists", "LibraryLists" };
    juce::OwnedArray<juce::XmlElement> before;

    // release() hands the element to the owning array. A key with no valid XML adds a null entry,
    // which keeps the indices aligned and makes the comparison at the end fail for that key.
    for (auto& key : keys)
        before.add (juce::parseXML (stored (key)).release());

    // Sorted copies are compared because the order changes: the factory patches were made first
    // here, but follow the user patches after the reload.
    auto masterBefore = namesOf (s.getMasterList());
    masterBefore.sort (false);
    // The recorder leaves before the store it registered with is restarted.
    s.removeClient (&client);
    restart();
    startUp();

    // Factory patches are not stored with the user's, so they come back last.
    auto masterAfter = namesOf (store().getMasterList());
    masterAfter.sort (false);
    EXPECT_EQ (masterAfter, masterBefore);
    EXPECT_EQ (store().getFavoritesList().getSlotName (3), "User A");
    EXPECT_EQ (store().getFavoritesList().getSlotName (2047), "User D");
    EXPECT_EQ (store().getRk4List().getSlotName (239), "User B");
    // The slot lookup must give the very patch object that the name lookup gives, not a copy of
    // it.
    EXPECT_EQ (store().getPatchInHardwareSlot (239), store().findPatch ("User B"));
    ASSERT_EQ (store().getUserLists().size(), 2);
    EXPECT_EQ (store().getUserLists()[0]->getListName(), "Song 1");
    EXPECT_EQ (namesOf (*store().getUserLists()[0]), juce::StringArray ({ "User A", "User B", "User A" }));
    ASSERT_EQ (store().getLibraryLists().size(), 1);
    EXPECT_EQ (store().getLibraryLists()[0]->getListName(), "Lib");
    EXPECT_EQ (namesOf (*store().getLibraryLists()[0]), juce::StringArray ({ "Factory1", "User C" }));

    // Saving the reloaded store writes exactly what was there.
    store().saveMasterList (true);
    store().saveFavoriteList();
    store().saveFavoriteHardwareList();
    store().saveRk4List();
    store().saveUserLists();
    store().saveLibraryLists();
    store().saveFactoryList();

    for (int i = 0; i < keys.size(); ++i)
    {
        auto after = juce::parseXML (stored (keys[i]));
        ASSERT_NE (after, nullptr) << keys[i];
        // The argument false makes the order of attributes count too, so a save that only shuffled
        // them would fail.
        EXPECT_TRUE (after->isEquivalentTo (before[i], false)) << keys[i];
    }
}

// Gives each kind of list one patch that no other list names, plus one patch that only the master
// list names. The purge happens during startUp after the restart, so the lists must be saved
// first; otherwise the patches they name would look like orphans as well.
TEST_F (PatchPersistenceTest, PurgeDropsUserPatchesNamedOnlyByTheMasterList)
{
    startUp();
    auto& s = store();

    for (auto name : { "Orphan", "In Song", "In Library", "Favourite", "Hardware Favourite", "In Slot" })
        addUserPatch (name);

    addSet (s.getUserLists(), "Song", { "In Song" });
    addSet (s.getLibraryLists(), "Library", { "In Library" });
    s.getFavoritesList().putNames ("Favourite", 0, false);
    s.getFavoriteHardwareList().putNames ("Hardware Favourite", 5, false);
    s.getRk4List().putNames ("In Slot", 17, false);
    s.saveMasterList (false);
    s.saveUserLists();
    s.saveLibraryLists();
    s.saveFavoriteList();
    s.saveFavoriteHardwareList();
    s.saveRk4List();

    restart();
    startUp();

    EXPECT_EQ (store().findPatch ("Orphan"), nullptr);
    EXPECT_EQ (store().getMasterList().indexOf ("Orphan"), -1);

    for (auto kept : { "In Song", "In Library", "Favourite", "Hardware Favourite", "In Slot", "Factory1" })
    {
        EXPECT_NE (store().findPatch (kept), nullptr) << kept;
        EXPECT_GE (store().getMasterList().indexOf (kept), 0) << kept;
    }

    // The purge must reach the stored text too, or the orphan would be loaded again at the next
    // start.
    EXPECT_FALSE (stored ("masterPatchList").contains ("Orphan"));
    EXPECT_TRUE (stored ("masterPatchList").contains ("In Slot"));
    // startUp has already purged, so another run finds nothing to remove and says so by returning
    // false.
    EXPECT_FALSE (store().purgeOrphanPatches());
}

// Loads three stored master lists and checks whether startUp rewrites the text. A "No Sound" entry
// is dropped and an entry of format 3 is brought up to date, both of which change the text; a list
// with neither must stay identical to what was stored.
TEST_F (PatchPersistenceTest, NoSoundAndOldFormatPatchesAreWrittenAgain)
{
    // patches holds only the elements inside the patchlist, and rewrite says whether the stored
    // text must differ after the start.
    struct Case { const char* patches; bool rewrite; };
    const Case cases[] = {
        { "<patch name=\"No Sound\" formatversion=\"4\"/><patch name=\"Kept\" formatversion=\"4\"/>", true },
        { "<patch name=\"Old\" formatversion=\"3\"/><patch name=\"Kept\" formatversion=\"4\"/>", true },
        { "<patch name=\"Kept\" formatversion=\"4\"/>", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.patches);
        // Stored the way the store itself writes it, so an untouched list stays byte for byte.
        juce::String raw;
        {
            auto element = juce::parseXML (juce::String ("<patchlist>") + c.patches + "</patchlist>");
            AppSettings::getInstance()->getUserSettings()->setValue ("masterPatchList", element.get());
            raw = stored ("masterPatchList");
        }
        // Empties the favourites left by the previous case, so each round starts with the same
        // references.
        storeRaw ("favoriteList", {});
        store().loadMasterList();

        // Keep every user patch named somewhere so that only the rewrite is seen.
        for (auto* name : { "Old", "Kept" })
            store().getFavoritesList().addToFreeSlot (name);

        store().saveFavoriteList();
        restart();
        startUp();

        EXPECT_EQ (store().findPatch ("No Sound"), nullptr);
        EXPECT_NE (store().findPatch ("Kept"), nullptr);
        const auto text = stored ("masterPatchList");
        auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (text.contains ("No Sound"), false);
        EXPECT_EQ (text != raw, c.rewrite);

        // This also holds for the list that was not rewritten, so the format 4 in the cases has to
        // be the current one. When the current version goes up, the cases need new numbers.
        for (auto* patch : xml->getChildIterator())
            EXPECT_EQ (patch->getIntAttribute ("formatversion"), Patch::currentFormatVersion);

        // Drops the patches loaded in this round, so that the next case loads its master list into
        // a fresh store.
        restart();
    }
}

// Follows the reference counts that a master patch keeps per list name. Two entries of "A" in one
// song count as 2, and each removal takes off one.
TEST_F (PatchPersistenceTest, ListsCountTheirReferencesOnTheMasterPatches)
{
    startUp();
    auto& s = store();
    addUserPatch ("A");
    auto* song = addSet (s.getUserLists(), "Song", { "A", "A", "Missing" });
    auto* patch = s.findPatch ("A");

    EXPECT_EQ (song->size(), 2);
    EXPECT_EQ (patch->getReferenceCount ("Song"), 2);
    EXPECT_EQ (patch->getReferenceCount ("Master List"), 1);
    // A reference can only be counted on an existing patch, so both calls report false for a name
    // the store doesn't hold.
    EXPECT_FALSE (s.addReference ("Missing", "Song"));
    EXPECT_FALSE (s.removeReference ("Missing", "Song"));

    song->removeAt (0);
    EXPECT_EQ (patch->getReferenceCount ("Song"), 1);
    song->removeAt (0);
    // At a count of zero the name "Song" goes away altogether, leaving "Master List" as the one
    // remaining name.
    EXPECT_EQ (patch->getNumReferenceNames(), 1);

    EXPECT_TRUE (s.hasPatch ("A"));
    // Patch names are matched with regard to case.
    EXPECT_FALSE (s.hasPatch ("a"));
    EXPECT_TRUE (s.isHardwareOnlyPatch ("Factory1"));
    // An unknown name counts as not hardware-only, so false alone does not prove that the patch
    // exists.
    EXPECT_FALSE (s.isHardwareOnlyPatch ("Missing"));
}

// Goes through the meanings of the index given to getPatch. In the hardware and favourites lists
// it is a slot that may be empty; in the factory list and in a song it is a position, so index 2
// of the factory list is "Factory3".
TEST_F (PatchPersistenceTest, GetPatchLooksUpEachListType)
{
    startUp();
    auto& s = store();
    RecordingStoreClient client;
    s.addClient (&client);
    addUserPatch ("A");
    s.getRk4List().putNames ("A", 7, false);
    s.getFavoritesList().putNames ("A", 4, false);

    // Songs are the client's current one, and there is none yet.
    EXPECT_EQ (s.getList (songListType, &client), nullptr);
    addSet (s.getUserLists(), "Song", { "Factory3", "A" });

    // Slot 5 is empty while slot 7 is taken: the index is not moved on to the next used slot.
    EXPECT_EQ (s.getPatch (5, rk4ListType, &client), nullptr);
    EXPECT_EQ (s.getPatch (7, rk4ListType, &client), s.findPatch ("A"));
    EXPECT_EQ (s.getPatch (4, favoritesListType, &client), s.findPatch ("A"));
    EXPECT_EQ (s.getPatch (2, factoryListType, &client), s.findPatch ("Factory3"));
    // A bare 8 as the list type must give no patch, even at index 0.
    EXPECT_EQ (s.getPatch (0, 8, &client), nullptr);

    // Songs are looked up through the client's own data, so this has to be set before the song can
    // be read. Index 1 of { "Factory3", "A" } is then "A".
    s.setClientData (&client, { songListType, 0, 1 });
    EXPECT_EQ (s.getPatch (1, songListType, &client), s.findPatch ("A"));
    // No library list was added, so there is none to return even though the client now has data.
    EXPECT_EQ (s.getList (libraryListType, &client), nullptr);
    s.removeClient (&client);
}

TEST_F (PatchPersistenceTest, ArbitrationOutcomeReachesClientsThroughTheTimer)
{
    auto& s = store();
    RecordingStoreClient first, second;
    s.addClient (&first);
    s.addClient (&second);
    // The client added first becomes the active one without being asked.
    EXPECT_TRUE (s.isActiveClient (&first));

    s.ownershipLost();
    // ownershipLost must not call clients directly. The outcome is passed on later, which is why
    // the test has to pump until the call arrives.
    EXPECT_TRUE (first.calls.isEmpty());
    ASSERT_TRUE (pumpUntil ([&] { return ! first.calls.isEmpty(); }));
    EXPECT_FALSE (s.isActive());
    EXPECT_EQ (first.calls, juce::StringArray ({ "active 0" }));

    s.setActiveClient (&second);
    s.ownershipWon();
    // Waits for two calls, because the second client has a call before the one that reports the
    // win. The ASSERT stops the test if they don't come.
    ASSERT_TRUE (pumpUntil ([&] { return second.calls.size() == 2; }));
    EXPECT_TRUE (s.isActive());
    EXPECT_EQ (second.calls[1], "active 1");
    // Winning makes the store active, but only the active client hears "active 1". The first
    // client gave up that role and is told "active 0".
    EXPECT_EQ (first.calls[1], "active 0");

    // Removing the active client passes the role to the one that is left; removing the last leaves
    // nobody active.
    s.removeClient (&second);
    EXPECT_EQ (s.getActiveClient(), &first);
    s.removeClient (&first);
    EXPECT_EQ (s.getActiveClient(), nullptr);
}

// The result says whether the patch was new: true for an added one, false when a stored patch of
// that name was updated, even if the update changed values.
TEST_F (PatchPersistenceTest, AddOrUpdatePatchPlacesNewPatchesAndUpdatesStoredOnes)
{
    startUp();
    auto& s = store();
    RecordingStoreClient client;
    s.addClient (&client);

    Patch fresh;
    fresh.setStateFileBaseName ("Fresh");
    fresh.setSlotNumber (5);
    EXPECT_TRUE (s.addOrUpdatePatch (fresh, false, true));
    // The store keeps a patch of its own, so the local one may go out of scope without harm.
    EXPECT_NE (s.findPatch ("Fresh"), &fresh);
    EXPECT_GE (s.getMasterList().indexOf ("Fresh"), 0);
    EXPECT_EQ (s.getFavoritesList().getSlotName (5), "Fresh");
    EXPECT_TRUE (stored ("favoriteList").contains ("Fresh"));
    EXPECT_EQ (client.calls, juce::StringArray ({ "favoritesChanged", "favoritesChanged" }));

    Patch listed;
    listed.setStateFileBaseName ("Listed");
    listed.setSlotNumber (6);
    // With the flags true and false the patch lands at the end of the master list and stays out of
    // the favourites, although it carries slot number 6.
    EXPECT_TRUE (s.addOrUpdatePatch (listed, true, false));
    EXPECT_EQ (s.getMasterList().getName (s.getMasterList().size() - 1), "Listed");
    EXPECT_TRUE (s.getFavoritesList().getSlotName (6).isEmpty());

    // An update takes the source's values and its slot; equal values leave the patch unmodified.
    auto* storedPatch = s.findPatch ("Fresh");
    // The mark left by the adding is cleared first, so isModified afterwards speaks only for the
    // update.
    storedPatch->clearModified();
    storedPatch->setSelectedSlot (2);
    Patch same (*storedPatch);
    // Slot 5 is where "Fresh" already sits, so neither the values nor the slot differ from what is
    // stored.
    same.setSlotNumber (5);
    client.calls.clear();
    EXPECT_FALSE (s.addOrUpdatePatch (same, false, true));
    EXPECT_FALSE (storedPatch->isModified());
    EXPECT_EQ (client.calls, juce::StringArray ({ "favoritesChanged" })) << "only the write of the unchanged list";
    client.calls.clear();

    Patch changed (*storedPatch);
    changed.setAuditionText ("new text");
    changed.setSlotNumber (9);
    // The new text marks the patch as modified and the slot moves from 5 to 9, but the selected
    // slot keeps its value 2.
    EXPECT_FALSE (s.addOrUpdatePatch (changed, false, true));
    EXPECT_TRUE (storedPatch->isModified());
    EXPECT_EQ (storedPatch->getAuditionText(), "new text");
    EXPECT_EQ (storedPatch->getSelectedSlot(), 2);
    EXPECT_EQ (storedPatch->getSlotNumber(), 9);
    EXPECT_EQ (s.getFavoritesList().getSlotName (9), "Fresh");
    EXPECT_TRUE (stored ("favoriteList").contains ("slot=\"9\""));
    EXPECT_EQ (client.calls, juce::StringArray ({ "favoritesChanged", "favoritesChanged" })) << "written, then the slot changed";
    s.removeClient (&client);
}

TEST_F (PatchPersistenceTest, UserPatchExportWritesFavouriteUserPatchesWithTheirSlots)
{
    startUp();
    auto& s = store();
    addUserPatch ("Mine");
    // A factory patch among the favourites checks the filter: two slots are used, yet one patch is
    // exported.
    s.getFavoritesList().putNames ("Factory1", 1, false);
    s.getFavoritesList().putNames ("Mine", 4, false);

    juce::PropertiesFile::Options options;
    options.applicationName = "export";
    options.filenameSuffix = ".settings";
    juce::PropertiesFile target (root.getChildFile ("export.settings"), options);

    EXPECT_EQ (s.writeUserPatchList (target), 1);
    // Opens the file a second time instead of asking target, which proves that the export was
    // written to disk and not only set in memory.
    auto xml = juce::parseXML (juce::PropertiesFile (root.getChildFile ("export.settings"), options).getValue ("masterPatchList"));
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 1);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("name"), "Mine");
    EXPECT_EQ (xml->getChildElement (0)->getIntAttribute ("slotNumber"), 4);

    Patch other;
    other.setStateFileBaseName ("Mine");
    // The stored patch is found by the name given as the last argument, not by the name of the
    // patch passed in, so "Nobody" fails although other is called "Mine".
    EXPECT_FALSE (s.updateStoredPatch (s.getMasterPatches(), other, "Nobody"));
    other.setAuditionText ("saved");
    EXPECT_TRUE (s.updateStoredPatch (s.getMasterPatches(), other, "Mine"));
    ASSERT_NE (s.findPatch ("Mine"), nullptr);
    EXPECT_EQ (s.findPatch ("Mine")->getAuditionText(), "saved");
    EXPECT_FALSE (other.isModified());
}

TEST_F (PatchPersistenceTest, SlotsAreReadyOnlyWithoutAPluginOrWithAKnownOne)
{
    addUserPatch ("Empty");
    addUserPatch ("Unknown Plugin");

    auto* empty = store().findPatch ("Empty");
    auto* unknown = store().findPatch ("Unknown Plugin");

    // Clears each slot of both patches, so that later only the plug-in put into sound 3 can make a
    // difference.
    for (int slot = Patch::holdSlot; slot <= Patch::vgrSlot; ++slot)
    {
        empty->setSoundSlotPlugin (slot, nullptr);
        empty->setSoundSlotFlag (slot, false);
        unknown->setSoundSlotPlugin (slot, nullptr);
        unknown->setSoundSlotFlag (slot, false);
    }

    // Describes a plug-in at a path under the test folder where none has been put, so it can't be
    // a known one.
    juce::PluginDescription missing;
    missing.name = "Nowhere";
    missing.pluginFormatName = "VST3";
    missing.fileOrIdentifier = root.getChildFile ("Nowhere.vst3").getFullPathName();
    unknown->setSoundSlotPlugin (Patch::sound3Slot, &missing);

    store().markPluginAvailability (*AppSettings::getInstance());

    for (int slot = Patch::holdSlot; slot <= Patch::vgrSlot; ++slot)
    {
        SCOPED_TRACE (slot);
        // The VGR sound has its own getter and is not fetched with getSlot. The cast gives both
        // arms of the conditional a common type, so a reference can be bound.
        Instrument& e = slot == Patch::vgrSlot ? static_cast<Instrument&> (empty->getVgrSound()) : empty->getSlot (slot);
        Instrument& u = slot == Patch::vgrSlot ? static_cast<Instrument&> (unknown->getVgrSound()) : unknown->getSlot (slot);
        EXPECT_TRUE (e.isPluginAvailable());
        // One missing plug-in affects its own slot only; the other slots of the same patch stay
        // available.
        EXPECT_EQ (u.isPluginAvailable(), slot != Patch::sound3Slot);
    }
}

// Loads the factory patches without startUp, so the master list begins empty and the test can
// watch them join one at a time.
TEST_F (PatchPersistenceTest, FactoryPatchesJoinTheMasterPatchesAndAreResetOnSave)
{
    auto& s = store();
    s.loadFactoryPatches (PatchMixerState::getDefaultState());
    RecordingStoreClient client;
    s.addClient (&client);

    EXPECT_TRUE (s.addFactoryPatchByName ("Factory2", true));
    EXPECT_EQ (namesOf (s.getMasterList()), juce::StringArray ({ "Factory2" }));
    EXPECT_EQ (client.calls, juce::StringArray ({ "patchesAdded" }));
    EXPECT_FALSE (s.addFactoryPatchByName ("Factory2", true));
    EXPECT_FALSE (s.addFactoryPatchByName ("Nobody", true));

    // Seven, not eight, because "Factory2" is already there; a repeated call adds nothing.
    EXPECT_EQ (s.addFactoryPatchesToMaster(), 7);
    EXPECT_EQ (s.getMasterList().size(), 8);
    EXPECT_EQ (s.addFactoryPatchesToMaster(), 0);

    // An edited factory patch goes back to its stored form when the master list is saved with reset.
    auto* factory = s.findPatch ("Factory5");
    // The kept XML is what a reset restores from, so the checks below make no sense without it.
    ASSERT_NE (factory->getKeptXml(), nullptr);
    factory->setAuditionText ("edited");
    // Saving without reset must leave the edit alone; only the save with true puts the patch back.
    s.saveMasterList (false);
    EXPECT_EQ (factory->getAuditionText(), "edited");
    s.saveMasterList (true);
    EXPECT_TRUE (factory->getAuditionText().isEmpty());
    EXPECT_TRUE (factory->isFactoryPatch());

    // The reset takes the audition text the folder holds for the patch.
    const auto info = juce::File (AppSettings::getDataFolder()).getChildFile ("Audition").getChildFile ("Factory5.info");
    ASSERT_TRUE (info.getParentDirectory().createDirectory());
    ASSERT_TRUE (info.replaceWithText ("listen here"));
    factory->setAuditionText ("edited");
    s.saveMasterList (true);
    EXPECT_EQ (factory->getAuditionText(), "listen here");

    Patch mine;
    mine.setStateFileBaseName ("Mine");
    EXPECT_TRUE (s.addToMasterAndFavorites (mine));
    // A second attempt with the same name is refused and leaves the patch in slot 0, the first
    // free one.
    EXPECT_FALSE (s.addToMasterAndFavorites (mine));
    EXPECT_EQ (s.getFavoritesList().getSlotName (0), "Mine");
    EXPECT_TRUE (stored ("masterPatchList").contains ("Mine"));
    s.removeClient (&client);
}

TEST_F (PatchPersistenceTest, HardwareOnlyListsLeaveOutPatchesWithAPlugin)
{
    auto& s = store();
    s.loadFactoryPatches (PatchMixerState::getDefaultState());

    juce::PluginDescription synth;
    synth.name = "Some Synth";
    synth.pluginFormatName = "VST3";
    synth.fileOrIdentifier = "/plugins/SomeSynth.vst3";
    // One plug-in goes into a sound slot and one into the hold slot, since either is enough to
    // keep a patch out of the hardware-only list.
    s.getFactoryPatches().getByName ("Factory3")->setSoundSlotPlugin (Patch::sound2Slot, &synth);
    s.getFactoryPatches().getByName ("Factory8")->setSoundSlotPlugin (Patch::holdSlot, &synth);

    s.rebuildHardwareOnlyList (s.getFactoryPatches(), s.getFactoryHardwareList());
    EXPECT_EQ (namesOf (s.getFactoryHardwareList()),
               juce::StringArray ({ "Factory1", "Factory2", "Factory4", "Factory5", "Factory6", "Factory7" }));
}

// Compares the stored master list, after many kinds of change, with one built afresh from the
// patches. A save that reused old text for a patch that has changed since would show up as a
// difference.
TEST_F (PatchPersistenceTest, MasterSavesWriteEveryPatchAsItIsNow)
{
    startUp();
    auto& s = store();

    for (auto* name : { "A", "B", "C" })
    {
        addUserPatch (name);
        s.getFavoritesList().addToFreeSlot (name);
    }

    s.saveFavoriteList();

    // What the master list is when every patch writes its element afresh.
    auto fromScratch = [&]
    {
        // This local element hides the fixture's root folder inside the lambda.
        juce::XmlElement root ("patchlist");

        // Walking from the back and prepending keeps the patches in their order in the master
        // list. Factory patches are skipped, as the save does.
        for (int i = s.getMasterPatches().size(); --i >= 0;)
            if (auto* patch = s.getMasterPatches().getAt (i); ! patch->isFactoryPatch())
                root.prependChildElement (patch->writeToXml (false, false).release());

        // One line without an XML header is the form in which the settings value is kept, so the
        // two strings can be compared directly.
        return root.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    };

    EXPECT_EQ (s.saveMasterList (false), 3);
    EXPECT_EQ (stored ("masterPatchList"), fromScratch());

    // Changes that mark nothing as modified are written all the same.
    s.findPatch ("A")->setDisplayedName ("Shown A");
    s.findPatch ("C")->setSlotNumber (7);
    s.findPatch ("B")->setMelody ({ 0x12 });
    s.saveMasterList (false);
    EXPECT_EQ (stored ("masterPatchList"), fromScratch());
    EXPECT_TRUE (stored ("masterPatchList").contains ("Shown A"));

    // So are changes inside the sounds, the mixer state and a slot's plug-in,
    // after a save that found every patch as it was; a slot's new state
    // reaches its file with the save.
    s.saveMasterList (false);
    auto& a = *s.findPatch ("A");
    a.getSlot (Patch::sound2Slot).setTranspose (30);
    auto mixer = a.getMixerState();
    mixer.append ("x", 1);
    a.applyMixerState (mixer);
    const auto synth = hardwareSynthReference();
    a.setSoundSlotPlugin (Patch::sound3Slot, &synth);
    ASSERT_TRUE (a.setSoundSlotState (Patch::sound3Slot, juce::MemoryBlock ("state", 5)));
    // Taken after the changes but before the save, so a difference afterwards shows that the save
    // picked them up.
    const auto before = stored ("masterPatchList");
    s.saveMasterList (false);
    const auto stateFile = AppSettings::getInstance()->getPluginStateFile (a.getSlot (Patch::sound3Slot).getStateFileName());
    EXPECT_EQ (stateFile.loadFileAsString(), "state");
    EXPECT_NE (stored ("masterPatchList"), before);
    EXPECT_EQ (stored ("masterPatchList"), fromScratch());

    // One patch gone, one stored anew.
    s.getFavoritesList().clearSlot (s.getFavoritesList().findSlotOf ("C"));
    EXPECT_TRUE (s.deletePatchByName ("C", nullptr));
    EXPECT_EQ (s.findPatch ("C"), nullptr);
    s.findPatch ("B")->setDisplayedName ("Stored B");
    // No saveMasterList follows: storing a single patch must update the stored list by itself,
    // including the deletion of "C".
    s.storePatch (s.findPatch ("B"));
    EXPECT_EQ (stored ("masterPatchList"), fromScratch());

    // And the file holds the same as a save by juce::PropertiesFile would.
    const auto file = AppSettings::getInstance()->getUserSettingsFile();
    const auto onDisk = file.loadFileAsString();
    restart();
    {
        // The braces end the life of this second settings object before the comparison and before
        // startUp opens the settings again.
        juce::PropertiesFile plain (file, AppSettings::getPropertiesOptions());
        plain.setNeedsToBeSaved (true);
        ASSERT_TRUE (plain.save());
    }
    EXPECT_EQ (file.loadFileAsString(), onDisk);

    startUp();
    EXPECT_EQ (store().findPatch ("A")->getDisplayedName(), "Shown A");
    EXPECT_EQ (store().findPatch ("B")->getDisplayedName(), "Stored B");
    EXPECT_EQ (store().findPatch ("B")->getMelody(), juce::Array<juce::uint8> ({ 0x12 }));
    EXPECT_EQ (store().findPatch ("A")->getSlot (Patch::sound2Slot).getTransposeValue().getDeviceValue(), 30);
    EXPECT_EQ (store().findPatch ("A")->getSlot (Patch::sound3Slot).getPluginRef().name, synth.name);
}

// Inside a batch the saves still return their usual counts, but the file stays as it was and
// clients hear nothing. Both are made up for when the batch object is destroyed at the end of the
// inner scope.
TEST_F (PatchPersistenceTest, ABatchWritesAndNotifiesOnceAtItsEnd)
{
    startUp();
    auto& s = store();
    RecordingStoreClient client;
    s.addClient (&client);
    const auto file = AppSettings::getInstance()->getUserSettingsFile();

    {
        const PatchPersistence::ScopedBatch batch (s);

        for (int i = 0; i < 3; ++i)
        {
            Patch patch;
            patch.setStateFileBaseName ("Batch " + juce::String (i));
            patch.setSlotNumber (i);
            EXPECT_TRUE (s.addOrUpdatePatch (patch, false, true));
        }

        EXPECT_EQ (s.saveMasterList (false), 3);
        EXPECT_EQ (s.saveFavoriteList(), 3);
        EXPECT_TRUE (client.calls.isEmpty());
        EXPECT_FALSE (file.loadFileAsString().contains ("Batch 0"));
        // The list in memory can't wait for the end of the batch, since callers may look up a
        // patch they have just added.
        EXPECT_GE (s.getList (masterListType, nullptr)->indexOf ("Batch 2"), 0) << "the master list is whole when asked for";
    }

    // One call of each kind for three patches and two saves. Without a batch, adding a single
    // patch this way already gives two calls of favoritesChanged.
    EXPECT_EQ (client.calls, juce::StringArray ({ "currentListChanged", "patchesAdded", "favoritesChanged" }));
    EXPECT_EQ (namesOf (s.getMasterList()), namesOf (s.getMasterPatches()));

    const auto text = file.loadFileAsString();

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (text.contains ("Batch " + juce::String (i)));

    s.removeClient (&client);
    restart();
    startUp();
    EXPECT_EQ (store().getFavoritesList().getSlotName (2), "Batch 2");
    EXPECT_NE (store().findPatch ("Batch 1"), nullptr);
}

TEST_F (PatchPersistenceTest, SavesAPatchInTheLinesEarlierVersionsWrote)
{
    // A stored patch exactly as earlier versions of the program laid it out
    // in the settings file; reading and saving it again gives the same bytes.
    const juce::String lines =
        "<patch name=\"User 3\" formatversion=\"4\" createTime=\"1a2865e7ee6\" modTime=\"1a2865e7ee6\"\r\n"
        "             holdMode=\"3\" splitLow=\"137\" splitHigh=\"138\" arpeggioMode=\"0\"\r\n"
        "             arpeggioSpeed=\"246\" arpeggioLength=\"123\" pickSensitivity=\"0\"\r\n"
        "             polyForPatch=\"0\" bendRangeForPatch=\"12\" factoryPatch=\"0\" tapTempoEnabled=\"0\"\r\n"
        "             patchTempo=\"120\" displayedName=\"User 3\" slotNumber=\"-1\">\r\n"
        "        <melody melodyLen=\"0\"/>\r\n"
        "        <sounds>\r\n"
        "          <sound mySoundId=\"1\" programNumber=\"0\" midiMSB=\"0\" midiLSB=\"0\" quantMode=\"0\"\r\n"
        "                 transpose=\"24\" volume=\"0\" dynamicSensitivity=\"20\" dynamicOffset=\"10\"\r\n"
        "                 reverb=\"0\" volumeUI=\"0\" reverbUI=\"0\" volumeSendUI=\"0\" reverbSendUI=\"0\">\r\n"
        "            <vi>\r\n"
        "              <pluginRef name=\"\" format=\"\" type=\"\" vendor=\"\" version=\"\"/>\r\n"
        "            </vi>\r\n"
        "          </sound>\r\n"
        "          <sound mySoundId=\"2\" programNumber=\"0\" midiMSB=\"0\" midiLSB=\"0\" quantMode=\"0\"\r\n"
        "                 transpose=\"24\" volume=\"0\" dynamicSensitivity=\"20\" dynamicOffset=\"10\"\r\n"
        "                 reverb=\"0\" volumeUI=\"0\" reverbUI=\"0\" volumeSendUI=\"0\" reverbSendUI=\"0\">\r\n"
        "            <vi>\r\n"
        "              <pluginRef name=\"\" format=\"\" type=\"\" vendor=\"\" version=\"\"/>\r\n"
        "            </vi>\r\n"
        "          </sound>\r\n"
        "          <sound mySoundId=\"3\" programNumber=\"0\" midiMSB=\"0\" midiLSB=\"0\" quantMode=\"0\"\r\n"
        "                 transpose=\"24\" volume=\"0\" dynamicSensitivity=\"20\" dynamicOffset=\"10\"\r\n"
        "                 reverb=\"0\" volumeUI=\"0\" reverbUI=\"0\" volumeSendUI=\"0\" reverbSendUI=\"0\">\r\n"
        "            <vi>\r\n"
        "              <pluginRef name=\"\" format=\"\" type=\"\" vendor=\"\" version=\"\"/>\r\n"
        "            </vi>\r\n"
        "          </sound>\r\n"
        "          <sound mySoundId=\"4\" programNumber=\"0\" midiMSB=\"0\" midiLSB=\"0\" quantMode=\"0\"\r\n"
        "                 transpose=\"24\" volume=\"0\" dynamicSensitivity=\"20\" dynamicOffset=\"10\"\r\n"
        "                 reverb=\"0\" volumeUI=\"0\" reverbUI=\"0\" volumeSendUI=\"0\" reverbSendUI=\"0\">\r\n"
        "            <vi>\r\n"
        "              <pluginRef name=\"\" format=\"\" type=\"\" vendor=\"\" version=\"\"/>\r\n"
        "            </vi>\r\n"
        "          </sound>\r\n"
        "          <sound mySoundId=\"0\" programNumber=\"0\" midiMSB=\"0\" midiLSB=\"0\" quantMode=\"0\"\r\n"
        "                 transpose=\"24\" volume=\"0\" dynamicSensitivity=\"20\" dynamicOffset=\"10\"\r\n"
        "                 reverb=\"0\" volumeUI=\"0\" reverbUI=\"0\" volumeSendUI=\"0\" reverbSendUI=\"0\">\r\n"
        "            <vi>\r\n"
        "              <pluginRef name=\"\" format=\"\" type=\"\" vendor=\"\" version=\"\"/>\r\n"
        "            </vi>\r\n"
        "          </sound>\r\n"
        "        </sounds>\r\n"
        "        <mixerstate>0.</mixerstate>\r\n"
        "      </patch>";

    // The laid-out text is squeezed into one line before it is stored, so finding the original
    // lines in the file later shows that the save produced the layout itself.
    auto element = juce::parseXML (lines);
    ASSERT_NE (element, nullptr);
    storeRaw ("masterPatchList", "<patchlist>" + XmlLayout::singleLine (*element) + "</patchlist>");
    // The patch needs a list that names it, or the purge at startup would remove it. Its slot 0
    // here must not change the slotNumber of -1 in the saved patch.
    storeRaw ("favoriteList", "<RefPatchList listname=\"Favorites List\"><patchRef name=\"User 3\" slot=\"0\"/></RefPatchList>");

    startUp();
    ASSERT_NE (store().findPatch ("User 3"), nullptr);

    // Twice: the second save takes the text the first one made.
    for (int save = 0; save < 2; ++save)
    {
        store().saveMasterList (false);
        EXPECT_TRUE (AppSettings::getInstance()->getUserSettingsFile().loadFileAsString().contains (lines)) << save;
    }
}

// Makes one change per case between two saves and uses the settings file itself as the witness: it
// is deleted after the first save, so it exists after the second only if that save wrote it.
TEST_F (PatchPersistenceTest, AMasterSaveWritesWhenAPatchChangedAndOnlyThen)
{
    startUp();
    auto& s = store();
    addUserPatch ("A");
    addUserPatch ("B");
    auto& a = *s.findPatch ("A");
    const auto synth = hardwareSynthReference();
    const auto settingsFile = AppSettings::getInstance()->getUserSettingsFile();
    // Asks for the file name at each call, so it follows whatever state file sound 3 has by then.
    auto stateFile = [&] { return AppSettings::getInstance()->getPluginStateFile (a.getSlot (Patch::sound3Slot).getStateFileName()); };

    struct Case
    {
        const char* what;
        // prepare runs before the first save and so belongs to the starting point; change is the
        // one step the second save has to notice.
        std::function<void()> prepare, change;
        bool writesSettings;
        const char* stateAfter; // what the state file of sound 3 holds after the save, when checked
    };

    // The order matters, as the cases share patch "A". The state cases use the plug-in that an
    // earlier case put into sound 3, and the last one repeats the bytes stored just before it. A
    // plug-in state lives in a file of its own, so it leaves the settings unwritten.
    const Case cases[] =
    {
        { "nothing",                        {}, [] {}, false, nullptr },
        { "device value",                   {}, [&] { a.setSplitLow (100); }, true, nullptr },
        { "tempo",                          {}, [&] { a.setPatchTempo (90); }, true, nullptr },
        { "mixer",                          {}, [&] { a.applyMixerState (PatchMixerState::getDefaultState()); }, true, nullptr },
        { "melody",                         {}, [&] { a.setMelody ({ 1, 2 }); }, true, nullptr },
        { "sound value",                    {}, [&] { a.getSlot (Patch::sound2Slot).setTranspose (30); }, true, nullptr },
        { "sound slot plug-in",             {}, [&] { a.setSoundSlotPlugin (Patch::sound3Slot, &synth); }, true, nullptr },
        { "shown name",                     {}, [&] { a.setDisplayedName ("Shown"); }, true, nullptr },
        { "undo",                           [&] { a.setPropertyUndoable ("arpeggioLength", "20", {}, nullptr); },
                                            [&] { a.getUndoManager().undo(); }, true, nullptr },
        { "plug-in state",                  {}, [&] { a.storeSoundSlotState (juce::MemoryBlock ("new", 3), Patch::sound3Slot); }, false, "new" },
        { "plug-in state taken unchanged",  {}, [&] { a.storeSoundSlotState (juce::MemoryBlock ("new", 3), Patch::sound3Slot); }, false, "new" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Cases given {} hold an empty function, which would throw if it were called.
        if (c.prepare)
            c.prepare();

        // Writes out what prepare and earlier cases left behind, so that the second save has only
        // this case's change to find.
        s.saveMasterList (false);
        ASSERT_TRUE (settingsFile.deleteFile());

        c.change();
        s.saveMasterList (false);

        EXPECT_EQ (settingsFile.existsAsFile(), c.writesSettings);
        // A save clears the modified mark even when the settings did not need writing.
        EXPECT_FALSE (a.isModified());

        if (c.stateAfter != nullptr)
            EXPECT_EQ (stateFile().loadFileAsString(), c.stateAfter);

        // Whatever was written is each patch as it is now.
        juce::XmlElement root ("patchlist");

        // Adds the patches in the order they were created, which is their order in the stored
        // list.
        for (auto* name : { "A", "B" })
            root.addChildElement (s.findPatch (name)->writeToXml (false, false).release());

        // Checked in the cases without a write too: skipping the file is only right if the stored
        // value already matches the patches.
        EXPECT_EQ (stored ("masterPatchList"), XmlLayout::singleLine (root));
    }

    // A plug-in state that the save put into its file, taken again from the
    // plug-in, is no change of the patch.
    EXPECT_FALSE (a.storeSoundSlotState (juce::MemoryBlock ("new", 3), Patch::sound3Slot));
    EXPECT_FALSE (a.isModified());
}
