/*
 * Exercises the patch store's slots, copies, deletions, plug-in searches and patch-change history
 * against a store set up anew for each test. The fixture loads the factory patches and the master
 * list, then attaches a play model that writes down the store's calls as lines of text. Tests
 * arrange patches and songs through the static helpers, act on the store, and compare returned
 * values, the settings text that was written and the recorded calls. Calls pile up until
 * takeStoreCalls empties the record, so a test usually takes them once just before the step it
 * wants to check.
 */
#include "support/KVTestFixture.h"
#include "support/ManualClock.h"
#include "support/RecordingPlayModel.h"
#include "support/ScriptedPresenter.h"

#include "base/AppSettings.h"
#include "patches/record/Patch.h"
#include "patches/record/PatchMixerState.h"
#include "patches/store/PatchPersistence.h"

/** The play model as the store's client: it writes down every call it gets. */
struct ClientPlayModel : public RecordingPlayModel
{
    ClientPlayModel()   { storeClient = this; }

    void activeUpdate (bool isActive) override              { storeCalls.add ("active " + juce::String ((int) isActive)); }
    void songCreated (const juce::String& s) override       { storeCalls.add ("songCreated " + s); }
    void songRemoved (const juce::String& s) override       { storeCalls.add ("songRemoved " + s); }
    void songsChanged() override                            { storeCalls.add ("songsChanged"); }
    void currentListChanged() override                      { storeCalls.add ("currentListChanged"); }
    void patchesAdded() override                            { storeCalls.add ("patchesAdded"); }
    void favoritesChanged() override                        { storeCalls.add ("favoritesChanged"); }
    void hardwareListChanged() override                     { storeCalls.add ("hardwareListChanged"); }
    // A null patch is written as "null", because the store reports a duplicate of no patch in this
    // way too.
    void patchStored (Patch* p) override                    { storeCalls.add ("patchStored " + (p != nullptr ? p->getName() : juce::String ("null"))); }
    void patchDeleted (const juce::String& n) override      { storeCalls.add ("patchDeleted " + n); }
    void settingsChanged() override                         { storeCalls.add ("settingsChanged"); }

    // The line reads index, then list type as a number, so "goto 0 2" is entry 0 of the
    // favourites.
    void gotoListPatch (int index, int type) override
    {
        storeCalls.add ("goto " + juce::String (index) + " " + juce::String (type));
    }

    // The last number is the record flag. Undo and redo arrive with 0, so replaying a change does
    // not record it as a new one.
    void changePatch (int index, int type, bool record) override
    {
        storeCalls.add ("changePatch " + juce::String (index) + " " + juce::String (type) + " " + juce::String ((int) record));
    }

    // Hands over the calls and leaves the record empty in one step, so the next take holds only
    // what came after this one.
    juce::StringArray takeStoreCalls()      { return std::exchange (storeCalls, {}); }

    juce::StringArray storeCalls;
};

// The store is a singleton that lives until TearDown. A test that adds a local client must
// therefore remove it before the client goes out of scope, or the store would keep a pointer to a
// dead object.
class PatchPersistenceSlotsTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        auto& s = store();
        // The factory patches must be loaded before they can be added to the master list. The
        // client joins last, so none of this loading shows up in its record.
        s.loadFactoryPatches (PatchMixerState::getDefaultState());
        s.loadMasterList();
        s.addFactoryPatchesToMaster();
        s.addClient (&playModel);
    }

    void TearDown() override
    {
        // The store goes before the base fixture is torn down, and while playModel, its client,
        // still exists.
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    static PatchPersistence& store()    { return *PatchPersistence::getInstance(); }

    // Adds a patch the way a user's own patch enters the store and returns a reference to it. The
    // name must be new, otherwise the expectation on addPatchIfNew fails. The reference holds
    // until the patch is deleted or the store goes.
    static Patch& addUserPatch (const juce::String& name)
    {
        auto patch = std::make_unique<Patch>();
        patch->setStateFileBaseName (name);
        // The plain pointer is taken before release gives the patch away, as the unique_ptr is
        // null afterwards.
        auto* added = patch.get();
        EXPECT_TRUE (store().addPatchIfNew (patch.release()));
        // Adding the patch alone does not put its name on the master list, so the list is rebuilt
        // from the patches.
        store().rebuildRefList (store().getMasterPatches(), store().getMasterList(), true);
        return *added;
    }

    static RefPatchList& addSong (const juce::String& name, const juce::StringArray& patches)
    {
        auto* song = store().getUserLists().add (new RefPatchList (&store()));
        // The song is named before it is filled, since patches count their references by list
        // name, as in getReferenceCount ("Gig").
        song->setListName (name);

        for (auto& p : patches)
            song->add (p, false);

        return *song;
    }

    // Reads the settings value itself, so a test sees what was written and not what the store
    // holds in memory. It is empty when nothing was written under the key.
    static juce::String stored (const juce::String& key)
    {
        return AppSettings::getInstance()->getUserSettings()->getValue (key);
    }

    // A made-up description is enough here: the tests compare plug-in names and load no plug-in.
    static juce::PluginDescription plugin (const juce::String& name)
    {
        juce::PluginDescription d;
        d.name = name;
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = "/plugins/" + name + ".vst3";
        return d;
    }

    ClientPlayModel playModel;
};

//==============================================================================
TEST_F (PatchPersistenceSlotsTest, SlotPlacementWritesOnlySlottedLists)
{
    addUserPatch ("A");
    auto& s = store();

    // A null key marks a list type that has no slots. The slot numbers sit on both sides of the
    // limits: favourites take 0 to 2047, the rk4 list 0 to 239.
    struct Case { int type; int slot; bool placed; const char* key; };
    const Case cases[] = {
        { favoritesListType, 2047, true, "favoriteList" },
        { favoritesListType, 2048, false, "favoriteList" },     // outside: the list is written all the same
        { favoriteHardwareListType, 5, true, "favoriteHardwareList" },
        { rk4ListType, 239, true, "rk4List" },
        { rk4ListType, 240, false, "rk4List" },
        { rk4ListType, -1, false, "rk4List" },
        { masterListType, 0, false, nullptr },
        { songListType, 0, false, nullptr },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " slot " + juce::String (c.slot));
        // With the settings cleared, a value found under the key below must have been written in
        // this round.
        AppSettings::getInstance()->getUserSettings()->clear();
        playModel.takeStoreCalls();

        EXPECT_EQ (s.putInSlot (c.type, "A", c.slot), c.placed);

        if (c.key == nullptr)
        {
            // A list without slots refuses the patch and stays silent: no client is told.
            EXPECT_TRUE (playModel.takeStoreCalls().isEmpty());
            continue;
        }

        EXPECT_TRUE (stored (c.key).isNotEmpty()) << "written";
        // The same single call is expected for all three slotted lists, and also when the slot was
        // refused.
        EXPECT_EQ (playModel.takeStoreCalls(), juce::StringArray ({ "favoritesChanged" }));

        if (c.placed)
        {
            // Looking the slot up must give the very patch that the name finds, so a slot refers
            // to the patch and holds no copy.
            EXPECT_EQ (s.getPatch (c.slot, c.type, &playModel), s.findPatch ("A"));
            EXPECT_TRUE (stored (c.key).contains ("slot=\"" + juce::String (c.slot) + "\""));
        }
    }
}

TEST_F (PatchPersistenceSlotsTest, FirstFreeSlotAndTheUnwrittenFavouritesSlot)
{
    addUserPatch ("A");
    addUserPatch ("B");
    auto& s = store();

    // Free slots are handed out from the lowest number: A gets 0, and B then gets 1.
    EXPECT_EQ (s.putInFirstFreeSlot (favoriteHardwareListType, "A"), 0);
    EXPECT_EQ (s.putInFirstFreeSlot (favoriteHardwareListType, "B"), 1);
    EXPECT_EQ (s.getFavoriteHardwareList().getNames(), juce::StringArray ({ "A", "B" }));
    EXPECT_TRUE (stored ("favoriteHardwareList").contains ("name=\"B\" slot=\"1\""));

    // One patch may stand in many slots, so a single name can fill the whole list.
    for (int slot = 0; slot < PatchPersistence::hardwareSlotCount; ++slot)
        s.getRk4List().putNames ("A", slot, true);

    // A full list answers -1 and its entry count stays as it was, so no entry is pushed out to
    // make room.
    EXPECT_EQ (s.putInFirstFreeSlot (rk4ListType, "B"), -1) << "a full list";
    EXPECT_EQ (s.getRk4List().getSlotEntryCount(), PatchPersistence::hardwareSlotCount);
    EXPECT_TRUE (stored ("rk4List").isNotEmpty());

    playModel.takeStoreCalls();
    // A list without slots answers 0 and not -1. The silent client shows that nothing was placed.
    EXPECT_EQ (s.putInFirstFreeSlot (masterListType, "B"), 0);
    EXPECT_TRUE (playModel.takeStoreCalls().isEmpty());

    // The favourites' own slot setter leaves the writing to the caller.
    const auto before = stored ("favoriteList");
    // The slot count itself is the first number outside the range, as slots start at 0.
    EXPECT_FALSE (s.putInFavoritesSlot ("A", PatchPersistence::favoriteSlotCount));
    EXPECT_FALSE (s.putInFavoritesSlot ("A", -1));
    EXPECT_TRUE (s.putInFavoritesSlot ("A", 12));
    EXPECT_EQ (s.getFavoritesList().getSlotName (12), "A");
    // Reference counts are kept under the list's name, and the built-in favourites count like a
    // song does.
    EXPECT_EQ (s.findPatch ("A")->getReferenceCount ("Favorites List"), 1);
    EXPECT_EQ (stored ("favoriteList"), before);
    EXPECT_TRUE (playModel.takeStoreCalls().isEmpty());
}

TEST_F (PatchPersistenceSlotsTest, HardwareSlotsWithPendingDeviceChanges)
{
    auto& s = store();
    // The 99 is there to show that the array is emptied first and not added to. The call succeeds
    // even when no slot has a change.
    juce::Array<int> slots { 99 };
    EXPECT_TRUE (s.getSlotsWithDeviceChanges (slots));
    EXPECT_TRUE (slots.isEmpty());

    addUserPatch ("Clean");
    addUserPatch ("Changed");
    s.putInSlot (rk4ListType, "Clean", 2);
    s.putInSlot (rk4ListType, "Changed", 7);
    s.putInSlot (rk4ListType, "Changed", 239);
    // The change is pending in the patch, not in a slot, so every rk4 slot holding "Changed" has
    // to be reported.
    s.findPatch ("Changed")->getEditState().addPendingChange (
        new PendingPropertyChange ("splitLow", "Split low", "int", "223", "200", {}));

    EXPECT_TRUE (s.getSlotsWithDeviceChanges (slots));
    // Slot 2 holds the patch without changes and is left out. The one changed patch gives two
    // slots, 7 and 239, in rising order.
    EXPECT_EQ (slots, juce::Array<int> ({ 7, 239 }));
}

//==============================================================================
TEST_F (PatchPersistenceSlotsTest, DuplicatesGetFreshCopyNames)
{
    auto& s = store();
    auto& lead = addUserPatch ("Lead");
    lead.setDisplayedName ("Lead Guitar");
    // The size of 13 counts the letters of the text without its closing zero.
    juce::MemoryBlock state ("plug-in state", 13);
    ASSERT_TRUE (lead.setSoundSlotState (Patch::sound2Slot, state));
    playModel.takeStoreCalls();

    juce::String first, second, third;
    EXPECT_TRUE (s.duplicatePatch (&lead, first, &playModel));
    EXPECT_TRUE (s.duplicatePatch (&lead, second, &playModel));
    EXPECT_NE (first, second);

    auto* copy = s.findPatch (first);
    ASSERT_NE (copy, nullptr);
    // A copy of a copy goes back to the first name: "Lead copy 1a" gives something like "Lead copy
    // 2b", not "Lead copy 1a copy 2b". The loop below checks this by allowing only hex digits
    // after the prefix.
    EXPECT_TRUE (s.duplicatePatch (copy, third, &playModel));
    // The client is told of the patch that was copied, not of the new one, so the third call names
    // the first copy.
    EXPECT_EQ (playModel.takeStoreCalls().joinIntoString (","), "patchStored Lead,patchStored Lead,patchStored " + first);

    for (auto* name : { &first, &second, &third })
    {
        SCOPED_TRACE (*name);
        EXPECT_TRUE (name->startsWith ("Lead copy "));
        EXPECT_TRUE (name->fromFirstOccurrenceOf ("Lead copy ", false, false).containsOnly ("0123456789abcdef"));
        // A copy joins the master list at once, without the rebuild that addUserPatch needs.
        EXPECT_GE (s.getMasterList().indexOf (*name), 0);
        EXPECT_EQ (s.findPatch (*name)->getDisplayedName(), "Lead Guitar");
        auto file = AppSettings::getInstance()->getPluginStateFile (s.findPatch (*name)->getSlot (Patch::sound2Slot).getStateFileName());
        // Each copy has a state file under its own name. With a shared file, deleting one patch
        // would take the other's sound state away.
        EXPECT_TRUE (file.getFileName().startsWith (*name));
        EXPECT_TRUE (file.existsAsFile());
    }

    // A factory patch's copy is the user's own.
    juce::String factoryCopy;
    EXPECT_TRUE (s.duplicatePatch (s.findPatch ("Factory1"), factoryCopy, &playModel));
    EXPECT_FALSE (s.findPatch (factoryCopy)->isFactoryPatch());

    // The preset text shows that a failed call leaves the caller's name alone.
    juce::String untouched ("keep");
    const int count = s.getMasterPatches().size();
    EXPECT_FALSE (s.duplicatePatch (nullptr, untouched, &playModel));
    EXPECT_EQ (untouched, "keep");
    EXPECT_EQ (s.getMasterPatches().size(), count);
    // The client hears of the attempt even when there was no patch to copy.
    EXPECT_EQ (playModel.takeStoreCalls().joinIntoString (","), "patchStored Factory1,patchStored null");
}

TEST_F (PatchPersistenceSlotsTest, CopyIntoAnEmptySlotIsOneUndoableStep)
{
    ScriptedPresenter presenter;
    auto& s = store();
    auto& lead = addUserPatch ("Lead");
    lead.setDisplayedName ("Lead Guitar");
    s.putInSlot (favoritesListType, "Lead", 0);
    KVUndoManager undo;

    // The arguments after the name are the list copied from, the list copied to and the slot. Slot
    // 17 is empty, so no question comes up.
    EXPECT_TRUE (s.copyPatchToSlot (&playModel, "Lead", favoritesListType, rk4ListType, 17, &undo));
    EXPECT_TRUE (presenter.questions.empty());

    auto* copy = s.getPatchInHardwareSlot (17);
    ASSERT_NE (copy, nullptr);
    // The slot gets a new patch and not a second reference to the first, so later edits to one
    // leave the other alone.
    EXPECT_NE (copy, &lead);
    EXPECT_TRUE (copy->getName().startsWith ("Lead copy "));
    EXPECT_EQ (copy->getSlotNumber(), 17);
    EXPECT_GT (copy->getModTime(), 0);
    EXPECT_TRUE (stored ("masterPatchList").contains (copy->getName()));
    EXPECT_TRUE (stored ("rk4List").contains (copy->getName()));
    EXPECT_TRUE (playModel.reloads.empty()) << "recording the copy does not replay it";
    // The text uses the displayed name, "Lead Guitar", and not the name the store finds the patch
    // by.
    EXPECT_EQ (undo.getUndoDescription(), "User Patches Lead Guitar to empty slot");

    // Undo does not delete the copy itself. It queues a deletePatch command with the client, so
    // the queue has to be run before the command can be seen.
    ASSERT_TRUE (undo.undo());
    playModel.getCommandQueue().processCommands();
    EXPECT_EQ (playModel.commandQueue.handled, juce::StringArray ({ "deletePatch " + copy->getName() }));

    ASSERT_TRUE (undo.redo());
    // Redo brings back the same copy in the same slot and makes no further one: the expected
    // reload compares the patch pointer.
    EXPECT_EQ (playModel.reloads, (std::vector<RecordingPlayModel::Reload> { { rk4ListType, 17, copy } }));

    // Without an undo manager the copy is made all the same.
    EXPECT_TRUE (s.copyPatchToSlot (&playModel, "Lead", favoritesListType, favoriteHardwareListType, 2, nullptr));
    EXPECT_NE (s.getPatch (2, favoriteHardwareListType, &playModel), nullptr);
}

TEST_F (PatchPersistenceSlotsTest, ReplacingAnOccupantAsksFirst)
{
    // The usage text is what follows the question when songs name the patch about to be replaced.
    // It is empty when none do.
    struct Case { juce::StringArray songs; const char* answer; const char* usage; };
    const Case cases[] = {
        { {}, "Replace", "" },
        { { "Gig" }, "Cancel", "\n\nIt's used in 1 song." },
        { { "Gig", "Rehearsal" }, "Cancel", "\n\nIt's used in 2 songs." },
        { { "Gig", "Rehearsal" }, "Replace", "\n\nIt's used in 2 songs." },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.songs.joinIntoString (",") + " " + c.answer);
        // The fixture's own SetUp and TearDown enclose the whole loop. Tearing down first and
        // setting up again keeps the pairs matched, and the last SetUp is closed by the fixture's
        // TearDown.
        TearDown();     // a fresh store and data root for each case
        SetUp();
        ScriptedPresenter presenter;
        // The answer has to be set beforehand, because the question is asked and answered inside
        // copyPatchToSlot.
        presenter.answerWith (c.answer);
        auto& s = store();
        addUserPatch ("Lead");
        auto& occupant = addUserPatch ("Pad");
        occupant.setDisplayedName ("Warm Pad");
        s.putInSlot (favoritesListType, "Lead", 0);
        s.putInSlot (favoritesListType, "Pad", 3);
        s.putInSlot (rk4ListType, "Pad", 0);    // a built-in list is no song

        for (auto& song : c.songs)
            addSong (song, { "Lead", "Pad", "Pad" });

        KVUndoManager undo;
        const int patchCount = s.getMasterPatches().size();
        // The call returns true on Cancel as well, so only the state of the lists below tells the
        // two answers apart.
        EXPECT_TRUE (s.copyPatchToSlot (&playModel, "Lead", favoritesListType, favoritesListType, 3, &undo));

        ASSERT_EQ (presenter.questions.size(), 1u);
        const auto& q = presenter.questions.front();
        EXPECT_EQ (q.title, "Replace Patch");
        EXPECT_EQ (q.message, "Are you sure you want to replace Warm Pad?" + juce::String (c.usage));
        EXPECT_EQ (q.buttons, juce::StringArray ({ "Replace", "Cancel" }));
        EXPECT_EQ (q.icon, juce::MessageBoxIconType::NoIcon);
        EXPECT_EQ (q.backgroundColour, juce::Colour (0xff000000));
        EXPECT_EQ (q.textColour, juce::Colour (0xffffffff));
        EXPECT_EQ (q.outlineColour, juce::Colour (0xffff0000));

        // Cancelling leaves no trace: the occupant keeps its slot, no copy is left among the
        // patches and there is nothing to undo.
        if (juce::String (c.answer) == "Cancel")
        {
            EXPECT_EQ (s.getFavoritesList().getSlotName (3), "Pad");
            EXPECT_EQ (s.getMasterPatches().size(), patchCount);
            EXPECT_FALSE (undo.canUndo());
            continue;
        }

        // The copy's name is made up during the call, so it is read back from the slot.
        const auto copyName = s.getFavoritesList().getSlotName (3);
        EXPECT_TRUE (copyName.startsWith ("Lead copy "));
        // Slot 3 was the only favourites slot with Pad, so its count there falls to 0.
        EXPECT_EQ (occupant.getReferenceCount ("Favorites List"), 0);
        // The text says "to empty slot" after a replacement too.
        EXPECT_EQ (undo.getUndoDescription(), "User Patches Lead to empty slot");

        for (auto& song : c.songs)
        {
            // The replacement reaches into the songs: "Lead,Pad,Pad" becomes "Lead, the copy,
            // Pad". Pad keeps one reference per song and the copy gains one.
            auto* list = s.findUserList (song);
            EXPECT_EQ (list->getNames().joinIntoString (","), "Lead," + copyName + ",Pad") << "the first entry is replaced";
            EXPECT_EQ (occupant.getReferenceCount (song), 1);
            EXPECT_EQ (s.findPatch (copyName)->getReferenceCount (song), 1);
        }

        if (! c.songs.isEmpty())
        {
            // Changing the songs must also write them, or the replacement would be lost at the
            // next start.
            EXPECT_TRUE (stored ("userLists").contains (copyName));
        }
    }
}

TEST_F (PatchPersistenceSlotsTest, HardwareSlotsTakeOnlyHardwareSynthPatches)
{
    ScriptedPresenter presenter;
    auto& s = store();
    const auto software = plugin ("Big Synth");
    juce::PluginDescription hardware;
    // The plug-in name is what marks a patch as one for the hardware synth.
    hardware.name = Sound::hardwareSynthPluginName;
    hardware.pluginFormatName = "Internal";

    // The software plug-in sits in a sound slot of one patch and in the vgr slot of another, since
    // either place must keep a patch out of the rk4 list.
    addUserPatch ("Soft").setSoundSlotPlugin (Patch::sound2Slot, &software);
    addUserPatch ("Effect").setSoundSlotPlugin (Patch::vgrSlot, &software);
    addUserPatch ("Hard").setSoundSlotPlugin (Patch::sound1Slot, &hardware);

    // The rule applies when a patch comes into the rk4 list from elsewhere. A copy within the rk4
    // list passes, and so does one into the favourite hardware list. Soft stands in neither list
    // it is said to come from: the patch is found by name, and the source list only bears on the
    // rule.
    struct Case { const char* name; int from, to; bool copied; };
    const Case cases[] = {
        { "Soft", favoritesListType, rk4ListType, false },
        { "Effect", masterListType, rk4ListType, false },
        { "Soft", rk4ListType, rk4ListType, true },
        { "Soft", favoritesListType, favoriteHardwareListType, true },
        { "Hard", favoritesListType, rk4ListType, true },
    };

    int slot = 0;

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " " + juce::String (c.from) + " to " + juce::String (c.to));
        const int count = s.getMasterPatches().size();
        // The slot number rises before each call, so every case aims at an empty slot and none
        // asks about replacing.
        EXPECT_EQ (s.copyPatchToSlot (&playModel, c.name, c.from, c.to, ++slot, nullptr), c.copied);
        // A refusal must come before the copy is made, or a stray patch would remain in the store.
        EXPECT_EQ (s.getMasterPatches().size(), count + (c.copied ? 1 : 0));
        EXPECT_EQ (s.getPatch (slot, c.to, &playModel) != nullptr, c.copied);
    }

    EXPECT_TRUE (presenter.questions.empty());
}

TEST_F (PatchPersistenceSlotsTest, CopyOfAnUnknownOrAlreadyPlacedPatch)
{
    ScriptedPresenter presenter;
    auto& s = store();
    addUserPatch ("Lead");
    // The slot is filled with the same patch that is copied to it below.
    s.putInSlot (rk4ListType, "Lead", 4);
    KVUndoManager undo;
    const int count = s.getMasterPatches().size();

    EXPECT_FALSE (s.copyPatchToSlot (&playModel, "Nobody", favoritesListType, rk4ListType, 4, &undo));
    // Copying a patch onto itself counts as done. No copy is made, no replacement is asked about
    // and no undo step is recorded, although the slot is taken.
    EXPECT_TRUE (s.copyPatchToSlot (&playModel, "Lead", favoritesListType, rk4ListType, 4, &undo));
    EXPECT_EQ (s.getMasterPatches().size(), count);
    EXPECT_TRUE (presenter.questions.empty());
    EXPECT_FALSE (undo.canUndo());
}

//==============================================================================
TEST_F (PatchPersistenceSlotsTest, StoringStampsTheTimeAndUpdatesTheStoredPatch)
{
    // The clock stands still until it is advanced, so the stamped times can be compared exactly.
    ManualClock clock (1712345678901LL);
    auto& storedPatch = addUserPatch ("Lead");
    auto& s = store();
    EXPECT_FALSE (s.storePatch (nullptr));

    // The edits are made on a separate object with the same name. The store finds its own patch by
    // that name and takes the edits over into it.
    Patch edited (storedPatch);
    ASSERT_TRUE (edited.setPropertyFromText ("splitLow", "200", {}));
    edited.setDisplayedName ("Bright Lead");
    edited.markModified();
    playModel.takeStoreCalls();

    EXPECT_TRUE (s.storePatch (&edited));
    EXPECT_EQ (edited.getModTime(), 1712345678901LL);
    EXPECT_FALSE (edited.isModified());
    // Storing also renews the XML kept with the edited patch, so that it shows the state just
    // stored.
    ASSERT_NE (edited.getKeptXml(), nullptr);
    EXPECT_EQ (edited.getKeptXml()->getStringAttribute ("displayedName"), "Bright Lead");

    EXPECT_EQ (storedPatch.getSplitLow(), 200);
    EXPECT_EQ (storedPatch.getDisplayedName(), "Bright Lead");
    EXPECT_TRUE (stored ("masterPatchList").contains ("Bright Lead"));
    // The order matters here: patchStored comes last, when the lists have already been announced.
    EXPECT_EQ (playModel.takeStoreCalls(),
               juce::StringArray ({ "currentListChanged", "patchesAdded", "favoritesChanged", "patchStored Lead" }));

    // Storing the stored patch itself takes the same path without copying.
    clock.advance (5000);
    EXPECT_TRUE (s.storePatch (&storedPatch));
    // The 5000 milliseconds are added to the first stamp: 1712345678901 becomes 1712345683901.
    EXPECT_EQ (storedPatch.getModTime(), 1712345683901LL);
}

//==============================================================================
TEST_F (PatchPersistenceSlotsTest, DeletingTheCurrentPatchClearsItsNamesButKeepsThePatch)
{
    auto& s = store();
    auto& current = addUserPatch ("Lead");
    addUserPatch ("Pad");
    auto& song1 = addSong ("Gig", { "Lead", "Pad", "Lead" });
    auto& song2 = addSong ("Rehearsal", { "Pad" });
    s.putInSlot (favoritesListType, "Lead", 4);
    s.putInSlot (favoritesListType, "Lead", 9);
    s.putInSlot (favoriteHardwareListType, "Lead", 1);
    s.putInSlot (rk4ListType, "Lead", 30);

    // The client moves away while the store says a deletion is going on.
    bool deletingDuringMove = false;
    struct WatchingClient : ClientPlayModel
    {
        std::function<void()> onGoto;
        // The call is written down first and the callback runs after it. onGoto must be set before
        // the store moves this client, as calling an empty std::function throws.
        void gotoListPatch (int i, int t) override  { ClientPlayModel::gotoListPatch (i, t); onGoto(); }
    } watcher;
    watcher.onGoto = [&] { deletingDuringMove = s.isDeletingPatch(); };
    // The watcher takes the place of the usual play model and is the only client during the
    // deletion.
    s.removeClient (&playModel);
    s.addClient (&watcher);
    // The record gives the list type, the song index, which is -1 outside songs, and the entry.
    // Favourites slot 4 holds Lead, which makes it this client's current patch.
    s.setClientData (&watcher, { favoritesListType, -1, 4 });
    watcher.takeStoreCalls();

    const int index = s.getMasterPatches().indexOf ("Lead");
    EXPECT_TRUE (s.deletePatch (index, &watcher));

    // The flag is up while the client moves and down again once deletePatch returns.
    EXPECT_TRUE (deletingDuringMove);
    EXPECT_FALSE (s.isDeletingPatch());
    EXPECT_EQ (song1.getNames(), juce::StringArray ({ "Pad" }));
    EXPECT_EQ (song2.getNames(), juce::StringArray ({ "Pad" }));
    EXPECT_EQ (s.getFavoritesList().indexOf ("Lead"), -1) << "every slot holding it is emptied";
    EXPECT_EQ (s.getFavoriteHardwareList().size(), 0);
    EXPECT_EQ (s.getRk4List().size(), 0);
    EXPECT_FALSE (stored ("favoriteList").contains ("Lead"));
    EXPECT_FALSE (stored ("favoriteHardwareList").contains ("Lead"));
    EXPECT_FALSE (stored ("rk4List").contains ("Lead"));
    EXPECT_FALSE (stored ("userLists").contains ("Lead"));

    const auto calls = watcher.takeStoreCalls();
    EXPECT_TRUE (calls.contains ("patchDeleted Lead"));
    EXPECT_TRUE (calls.contains ("hardwareListChanged"));
    // The move comes last, after the names are gone from the lists, so the client does not land on
    // an entry that is about to vanish.
    EXPECT_EQ (calls[calls.size() - 1], "goto 0 0");

    EXPECT_EQ (s.findPatch ("Lead"), &current) << "the patch stays until the client has left it";
    EXPECT_GE (s.getMasterList().indexOf ("Lead"), 0);
    EXPECT_EQ (current.getNumReferenceNames(), 1);   // only the master list names it now
    // The watcher is a local object and must leave the store before it goes out of scope.
    s.removeClient (&watcher);
}

TEST_F (PatchPersistenceSlotsTest, DeletingAnotherPatchRemovesItAndKeepsEachClientOnItsEntry)
{
    auto& s = store();
    auto& lead = addUserPatch ("Lead");
    addUserPatch ("Pad");
    addUserPatch ("Keys");
    addSong ("Gig", { "Pad", "Lead", "Keys", "Lead", "Pad" });
    s.putInSlot (favoritesListType, "Lead", 0);
    s.putInSlot (favoritesListType, "Keys", 1);
    s.putInSlot (rk4ListType, "Lead", 3);
    s.putInSlot (rk4ListType, "Keys", 8);

    auto stateFile = AppSettings::getInstance()->getPluginStateFile (lead.getSlot (Patch::sound1Slot).getStateFileName());
    // The patch has no plug-in state of its own, so its file is made by hand to give the deletion
    // something to remove.
    ASSERT_TRUE (stateFile.create());

    const auto master = s.getMasterList().getNames();
    // Keys was added after Lead, so its place in the master list moves down by one when Lead goes.
    const int keysInMaster = master.indexOf ("Keys");

    ClientPlayModel other;
    s.addClient (&other);
    // A client's record keeps one position for each list type, so these calls add to each other
    // and do not replace the one before.
    s.setClientData (&other, { rk4ListType, -1, 8 });
    s.setClientData (&other, { favoritesListType, -1, 1 });
    s.setClientData (&other, { masterListType, -1, keysInMaster });
    s.setClientData (&other, { songListType, 0, 4 });          // the second "Pad"
    // The deleting client stands on Pad. Lead is therefore not its current patch and can be
    // removed altogether.
    s.setClientData (&playModel, { masterListType, -1, master.indexOf ("Pad") });

    const auto before = s.getClientData (&other);
    EXPECT_TRUE (s.deletePatch (master.indexOf ("Lead"), &playModel));

    EXPECT_EQ (s.findPatch ("Lead"), nullptr);
    EXPECT_EQ (s.getMasterList().indexOf ("Lead"), -1);
    // The quotes in the search limit it to the full name as an attribute value.
    EXPECT_FALSE (stored ("masterPatchList").contains ("\"Lead\""));
    EXPECT_FALSE (stateFile.exists());
    EXPECT_EQ (s.getUserLists()[0]->getNames(), juce::StringArray ({ "Pad", "Keys", "Pad" }));

    const auto after = s.getClientData (&other);
    EXPECT_EQ (after.masterIndex, keysInMaster - 1);
    EXPECT_EQ (s.getMasterList().getName (after.masterIndex), "Keys");
    // The song was Pad, Lead, Keys, Lead, Pad with the client on entry 4. Two entries before it
    // are gone, so 4 becomes 2 and still names Pad.
    EXPECT_EQ (after.setPatchIndex, 2);
    EXPECT_EQ (s.getUserLists()[0]->getName (after.setPatchIndex), "Pad");
    EXPECT_EQ (after.favoriteIndex, before.favoriteIndex);
    EXPECT_EQ (after.rk4Index, before.rk4Index) << "slots do not move";
    EXPECT_EQ (s.getPatch (after.rk4Index, rk4ListType, &other)->getName(), "Keys");
    EXPECT_EQ (after.factoryIndex, before.factoryIndex);
    // A client whose patch is not the one deleted is left where it is.
    EXPECT_FALSE (playModel.storeCalls.contains ("goto 0 0"));
    s.removeClient (&other);
}

TEST_F (PatchPersistenceSlotsTest, FactoryPatchesLoseTheirNamesButStay)
{
    auto& s = store();
    // The patches are numbered from 1 and the list from 0, so Factory3 is expected at position 2.
    auto* factory = s.findPatch ("Factory3");
    ASSERT_NE (factory, nullptr);
    s.putInSlot (favoritesListType, "Factory3", 2);
    addSong ("Gig", { "Factory3" });

    ClientPlayModel other;
    s.addClient (&other);
    s.setClientData (&other, { factoryListType, -1, 5 });
    s.setClientData (&other, { masterListType, -1, 5 });
    // Favourites slot 0 is empty, so Factory3 in slot 2 is not the deleting client's current
    // patch.
    s.setClientData (&playModel, { favoritesListType, -1, 0 });

    // The call succeeds even though the patch stays: what it removes are the names in the
    // favourites and the songs.
    EXPECT_TRUE (s.deletePatch (s.getMasterPatches().indexOf ("Factory3"), &playModel));
    EXPECT_EQ (s.findPatch ("Factory3"), factory);
    EXPECT_EQ (s.getMasterList().indexOf ("Factory3"), 2);
    EXPECT_EQ (s.getFavoritesList().size(), 0);
    EXPECT_EQ (s.getUserLists()[0]->size(), 0);
    // Nothing left the factory or master list, so positions behind Factory3 must not be shifted.
    EXPECT_EQ (s.getClientData (&other).factoryIndex, 5);
    EXPECT_EQ (s.getClientData (&other).masterIndex, 5);
    s.removeClient (&other);
}

TEST_F (PatchPersistenceSlotsTest, DeletionRefusals)
{
    auto& s = store();
    addUserPatch ("Lead");

    // On a song that does not exist the client has no current list.
    s.setClientData (&playModel, { songListType, 3, 0 });
    EXPECT_FALSE (s.deletePatch (s.getMasterPatches().indexOf ("Lead"), &playModel));
    s.setClientData (&playModel, { masterListType, -1, 0 });
    // The number of patches is one past the last valid index.
    EXPECT_FALSE (s.deletePatch (s.getMasterPatches().size(), &playModel));
    EXPECT_FALSE (s.deletePatchByName ("Nobody", &playModel));

    // Records carry no names, so by name only a lone client may delete.
    ClientPlayModel other;
    s.addClient (&other);
    EXPECT_FALSE (s.deletePatchByName ("Lead", &playModel));
    EXPECT_NE (s.findPatch ("Lead"), nullptr);
    // With the second client gone, the same call by name goes through.
    s.removeClient (&other);

    EXPECT_TRUE (s.deletePatchByName ("Lead", &playModel));
    EXPECT_EQ (s.findPatch ("Lead"), nullptr);
    EXPECT_TRUE (playModel.storeCalls.contains ("patchDeleted Lead"));
}

//==============================================================================
TEST_F (PatchPersistenceSlotsTest, PatchesUsingAPluginPerListType)
{
    auto& s = store();
    const auto synth = plugin ("Big Synth"), other = plugin ("Other");

    // The plug-in is spread over different kinds of slot, so the search has to look at sound, vgr
    // and hold slots alike. Factory5 and Keys are there as patches that must not be found.
    s.findPatch ("Factory2")->setSoundSlotPlugin (Patch::sound3Slot, &synth);
    s.findPatch ("Factory5")->setSoundSlotPlugin (Patch::sound1Slot, &other);
    addUserPatch ("Solo").setSoundSlotPlugin (Patch::vgrSlot, &synth);
    addUserPatch ("Lead").setSoundSlotPlugin (Patch::holdSlot, &synth);
    addUserPatch ("Pad").setSoundSlotPlugin (Patch::sound4Slot, &synth);
    addUserPatch ("Keys");
    s.putInSlot (favoritesListType, "Pad", 1);
    s.putInSlot (favoritesListType, "Lead", 3);
    s.putInSlot (favoritesListType, "Keys", 4);
    s.putInSlot (favoritesListType, "Factory2", 6);
    addSong ("Gig", { "Lead", "Keys" });

    struct Case { int type; juce::StringArray names; };
    // Names come in the order of the list searched: the master list starts with the factory
    // patches, while the favourites follow their slots, 1, 3 and 6. Solo appears only under the
    // master list, as neither the favourites nor the song names it.
    const Case cases[] = {
        { factoryListType, { "Factory2" } },
        { libraryListType, { "Factory2" } },
        { masterListType, { "Factory2", "Solo", "Lead", "Pad" } },
        { favoritesListType, { "Pad", "Lead", "Factory2" } },
        { songListType, { "Lead" } },      // favourites that a song names too
        { factoryHardwareListType, {} },
        { rk4ListType, {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        EXPECT_EQ (s.getPatchesUsingPlugin ("Big Synth", c.type), c.names);
    }
}

TEST_F (PatchPersistenceSlotsTest, NoSoundPatchIsFoundByItsPositionInTheFactoryList)
{
    auto& settings = *AppSettings::getInstance()->getUserSettings();

    struct Case { const char* factoryList; int expected; };
    // Only patch elements count and the case of the name matters: Lead is 0, "no sound" is 1 and
    // "No Sound" is 2. When the name is missing or the text is no XML, the answer falls back to 0.
    const Case cases[] = {
        { "<patchlist><patch name=\"Lead\"/><other/><patch name=\"no sound\"/><patch name=\"No Sound\"/></patchlist>", 2 },
        { "<patchlist><patch name=\"Lead\"/><patch name=\"Pad\"/></patchlist>", 0 },
        { "not xml", 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.factoryList);
        // The list is put straight into the settings. The store reads it at the time of the call,
        // so no reload is needed.
        settings.setValue ("factoryPatchList", c.factoryList);
        playModel.takeStoreCalls();
        store().selectNoSoundPatch (&playModel);
        EXPECT_EQ (playModel.takeStoreCalls(), juce::StringArray ({ "goto " + juce::String (c.expected) + " 0" }));
    }
}

//==============================================================================
TEST_F (PatchPersistenceSlotsTest, PatchChangesAreUndoneThroughTheClient)
{
    auto& s = store();
    auto& a = addUserPatch ("A");
    auto& b = addUserPatch ("B");
    s.putInSlot (favoritesListType, "A", 0);
    s.putInSlot (favoritesListType, "B", 5);
    // The record says where the client is and currentPatch says what it plays. A recorded change
    // takes its old place from the first and its old name from the second, so both are set
    // together.
    s.setClientData (&playModel, { favoritesListType, -1, 0 });
    playModel.currentPatch = &a;
    playModel.takeStoreCalls();

    // With an empty history the client is sent to the no sound patch. The same call further down
    // does nothing, because by then there are steps to undo.
    s.selectNoSoundPatchWhenNothingToUndo (&playModel);
    EXPECT_EQ (playModel.takeStoreCalls(), juce::StringArray ({ "goto 0 0" }));
    EXPECT_FALSE (s.canUndo());

    // Recording changes nothing: the play model has made the change already.
    s.replacePatch (&playModel, 5, favoritesListType);
    EXPECT_FALSE (s.isRecordingPatchChange());
    // Recording does not move the client's record, so the test moves it as the play model would.
    s.setClientData (&playModel, { favoritesListType, -1, 5 });
    playModel.currentPatch = &b;
    s.replacePatch (&playModel, 0, favoritesListType);
    EXPECT_TRUE (playModel.takeStoreCalls().isEmpty());
    EXPECT_TRUE (s.canUndo());
    EXPECT_EQ (s.describeHistory(), "1. B from A\r\n2. A from B\r\n");

    s.selectNoSoundPatchWhenNothingToUndo (&playModel);
    EXPECT_TRUE (playModel.takeStoreCalls().isEmpty());

    ASSERT_TRUE (s.getUndoManager().undo());
    // Undoing "A from B" goes back to slot 5 of list type 2, the favourites, with recording off.
    EXPECT_EQ (playModel.takeStoreCalls(), juce::StringArray ({ "changePatch 5 2 0" }));
    EXPECT_EQ (s.describeHistory(), "1. B from A\r\n2. A from B\r\n") << "redoable steps stay listed";
    ASSERT_TRUE (s.getUndoManager().undo());
    EXPECT_EQ (playModel.takeStoreCalls(), juce::StringArray ({ "changePatch 0 2 0" }));
    // After two undos the redo repeats the first step, from slot 0 to slot 5.
    ASSERT_TRUE (s.getUndoManager().redo());
    EXPECT_EQ (playModel.takeStoreCalls(), juce::StringArray ({ "changePatch 5 2 0" }));

    // With no current patch the name is "empty"; a change to an empty slot
    // joins the step before it.
    playModel.currentPatch = nullptr;
    // A new change drops the step that could still be redone, so "A from B" leaves the history.
    s.replacePatch (&playModel, 5, favoritesListType);
    s.replacePatch (&playModel, 77, favoritesListType);
    EXPECT_EQ (s.describeHistory(), "1. B from A\r\n2. B from empty\r\n");
    ASSERT_TRUE (s.getUndoManager().undo());
    // One undo takes back both changes of the joined step. The client's record stood at slot 5 for
    // each, so the same call comes twice.
    EXPECT_EQ (playModel.takeStoreCalls(), juce::StringArray ({ "changePatch 5 2 0", "changePatch 5 2 0" }));
}

TEST_F (PatchPersistenceSlotsTest, UndoDuringADeletionGoesToThePatchWithoutChangingIt)
{
    // The client answers the deletion's move by undoing, as a view could.
    struct UndoingClient : ClientPlayModel
    {
        void gotoListPatch (int i, int t) override
        {
            ClientPlayModel::gotoListPatch (i, t);

            // The flag is cleared before undoing, since the undo calls this method again and would
            // otherwise undo once more.
            if (std::exchange (undoOnce, false))
                PatchPersistence::getInstance()->getUndoManager().undo();
        }

        bool undoOnce = true;
    } client;

    auto& s = store();
    // Deleting by name needs a lone client, so the usual play model has to leave.
    s.removeClient (&playModel);
    s.addClient (&client);
    auto& a = addUserPatch ("A");
    addUserPatch ("B");
    s.putInSlot (favoritesListType, "A", 0);
    s.putInSlot (favoritesListType, "B", 1);
    s.setClientData (&client, { favoritesListType, -1, 0 });
    client.currentPatch = &a;
    // Records the change from A in slot 0 to B in slot 1. The client's record then moves to slot
    // 1, which makes B current when it is deleted.
    s.replacePatch (&client, 1, favoritesListType);
    s.setClientData (&client, { favoritesListType, -1, 1 });
    client.takeStoreCalls();

    EXPECT_TRUE (s.deletePatchByName ("B", &client));
    // Outside a deletion this undo would arrive as "changePatch 0 2 0". Here it is a plain move to
    // favourites slot 0, made from within the move to the no sound patch.
    EXPECT_EQ (client.takeStoreCalls().joinIntoString (","),
               "favoritesChanged,patchDeleted B,goto 0 0,goto 0 2")
        << "the undo selects the old patch while the deletion runs";
    s.removeClient (&client);
}
