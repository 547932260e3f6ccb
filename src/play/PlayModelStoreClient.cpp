// The play model as the patch store's client: the store's notifications
// become change messages for the views, and the views' list operations act
// through the store for this play model's client.
#include "PlayModel.h"

#include "base/AppSettings.h"
#include "base/KVLog.h"
#include "base/SettingsFile.h"
#include "audio/graphs/PatchGraphSlots.h"
#include "audio/graphs/PatchSwitcher.h"
#include "patches/record/Patch.h"
#include "patches/record/PatchMixerState.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/SlottedRefPatchList.h"

namespace
{
    // Slots count from zero, so the last one is the count less one: 10 slots would end at 9.
    constexpr int lastStoreHardwareSlot = PatchPersistence::hardwareSlotCount - 1;

    /** The entry's name: a slotted list counts its slots, the others their names. */
    juce::String entryName (RefPatchList& list, int index)
    {
        // The same index means different things in the two kinds of list, so the type is found at
        // run time. In a slotted list it is a slot number; getClientPatchIndex makes the opposite
        // conversion.
        if (auto* slotted = dynamic_cast<SlottedRefPatchList*> (&list))
            return slotted->getSlotName (index);

        return list.getName (index);
    }
}

//==============================================================================
// Notifications of the patch store.

void PlayModel::activeUpdate (bool)
{
    // A change message is delivered later from the message loop, so updateActivePatchClient has
    // already run when the views hear of it. The bool argument plays no part.
    activeBroadcaster.sendChangeMessage();
    updateActivePatchClient();
}

// The song notifications all end in the same message, which carries no name. Listeners must read
// the lists again to learn what changed, and several messages sent close together may arrive as
// one.
void PlayModel::songCreated (const juce::String&)     { userListsBroadcaster.sendChangeMessage(); }
void PlayModel::songRemoved (const juce::String&)     { userListsBroadcaster.sendChangeMessage(); }
void PlayModel::songsChanged()                        { userListsBroadcaster.sendChangeMessage(); }
void PlayModel::currentListChanged()                  { currentListBroadcaster.sendChangeMessage(); }
void PlayModel::patchesAdded()                        { masterListBroadcaster.sendChangeMessage(); }
void PlayModel::favoritesChanged()                    { userPatchesBroadcaster.sendChangeMessage(); }
void PlayModel::hardwareListChanged()                 { hardwareListBroadcaster.sendChangeMessage(); }

// The patch itself is not examined, so every list that could show it is told. notifyListsOfPatch
// is the narrower way, which picks the lists by the patch's references.
void PlayModel::patchStored (Patch*)
{
    patchBroadcaster.sendChangeMessage();
    masterListBroadcaster.sendChangeMessage();
    userPatchesBroadcaster.sendChangeMessage();
    hardwareListBroadcaster.sendChangeMessage();
}

void PlayModel::notifyListsOfPatch (Patch* patch)
{
    if (patch == nullptr)
        return;

    // The patch's own references decide who is told, and the names must match exactly. A patch
    // held only by "Favorites List" sends the user patches, master list and patch messages, but
    // not the factory or hardware ones.
    const auto lists = patch->getReferenceNames();

    if (lists.contains ("Factory List"))
        factoryListBroadcaster.sendChangeMessage();

    if (lists.contains ("Favorites List"))
        userPatchesBroadcaster.sendChangeMessage();

    if (lists.contains ("RK-4 Patches"))
        hardwareListBroadcaster.sendChangeMessage();

    masterListBroadcaster.sendChangeMessage();
    patchBroadcaster.sendChangeMessage();
}

//==============================================================================
// The current patch and the stored patch of the same name.

void PlayModel::syncCurrentPatchUse (const juce::String& patchName)
{
    // The current patch can be a separate object from the stored one of the same name. This
    // carries over just the name map, so the current patch's other values, edits included, are not
    // replaced. A different name, compared without regard to case, leaves it alone.
    auto* current = getCurrentPatch();

    if (current == nullptr || ! current->getName().equalsIgnoreCase (patchName))
        return;

    // When the lookup returns the current patch itself there is nothing to carry over, and the
    // test avoids copying an object onto itself.
    if (auto* stored = findPatchByName (patchName); stored != nullptr && stored != current)
        current->copyNameMap (*stored);
}

// The stronger form of syncCurrentPatchUse: the whole stored patch is assigned over the current
// one, so edits not yet stored are lost. An empty name is refused, which lets
// removeCurrentListEntry pass on its result unchecked.
void PlayModel::takeStoredValues (const juce::String& patchName)
{
    auto* current = getCurrentPatch();

    if (current == nullptr || patchName.isEmpty() || ! current->getName().equalsIgnoreCase (patchName))
        return;

    if (auto* stored = findPatchByName (patchName); stored != nullptr && stored != current)
        *current = *stored;
}

//==============================================================================
// Names.

juce::String PlayModel::getCurrentListDisplayName()
{
    return getListDisplayName (getClientListType());
}

// Tries "base #1", "base #2" and so on until no user list has the name. With "Set #1" and "Set #2"
// taken, "Set" gives "Set #3". Without a store no list is found, so the first try is returned.
juce::String PlayModel::makeUniqueSongName (const juce::String& base)
{
    for (int n = 1;; ++n)
        if (auto name = base + " #" + juce::String (n); findUserList (name) == nullptr)
            return name;
}

int PlayModel::getListFlags (const juce::String& listName)
{
    return PatchPersistence::isBuiltInListName (listName) ? 1 : 0;
}

juce::String PlayModel::makeCopyName (const juce::String& patchName)
{
    return PatchPersistence::makeCopyName (patchName);
}

//==============================================================================
// Songs.

RefPatchList* PlayModel::createSong (const juce::String& name)
{
    return persistence_ != nullptr ? persistence_->createUserList (name) : nullptr;
}

void PlayModel::updateSongList (int songIndex, const juce::String& name)
{
    if (persistence_ == nullptr)
        return;

    // An index outside the array gives a null pointer from OwnedArray, so a bad song index renames
    // nothing.
    if (auto* song = persistence_->getUserLists()[songIndex])
    {
        // The patches count their lists by name: the song's entries move
        // their references over to the new name.
        const auto oldName = song->getListName();

        // The old references must go while the old name is still known. If the song were renamed
        // from "Set A" to "Set B" without this step, its patches would go on counting a "Set A"
        // that no longer exists.
        for (auto& patchName : song->getNames())
            persistence_->removeReference (patchName, oldName);

        song->setListName (name);

        for (auto& patchName : song->getNames())
            persistence_->addReference (patchName, name);

        // Saved only after the name and the references agree again.
        persistence_->saveUserLists();
    }

    // Sent even when no song was found at the index, so the views read their lists again in either
    // case.
    persistence_->notifySongsChanged();
}

void PlayModel::activateSong (const juce::String& patchName)
{
    if (persistence_ == nullptr)
        return;

    // The patch is added at the end of the client's song; the current patch is not switched. The
    // sync comes afterwards so that it can pick up the reference the store has just changed.
    persistence_->appendToClientSong (patchName, getStoreClient());
    syncCurrentPatchUse (patchName);
}

void PlayModel::addToCurrentSong (const juce::String& patchName)
{
    activateSong (patchName);
}

// Despite the name this inserts a patch at the index instead of renaming the entry there;
// setCurrentListEntry is the one that replaces. The bool is ignored.
void PlayModel::setListEntryName (int index, const juce::String& patchName, bool)
{
    if (persistence_ != nullptr)
        persistence_->insertIntoClientSong (patchName, index, getStoreClient());
}

// Names the song by the client's set index, whereas moveListEntry leaves it to the store to find
// the client's song. The bool is ignored.
void PlayModel::editUserListEntry (int from, int to, bool)
{
    if (persistence_ != nullptr)
        persistence_->moveSongEntry (persistence_->getClientSetIndex (getStoreClient()), from, to, getStoreClient());
}

void PlayModel::moveListEntry (int from, int to)
{
    if (persistence_ != nullptr)
        persistence_->moveClientSongEntry (from, to, getStoreClient());
}

bool PlayModel::setCurrentListEntry (const juce::String& patchName, int index)
{
    if (persistence_ == nullptr)
        return false;

    const bool replaced = persistence_->replaceClientListEntry (index, patchName, getStoreClient());
    // The sync runs whether or not the entry was replaced, and the result reports only the
    // replacement.
    syncCurrentPatchUse (patchName);
    return replaced;
}

// Neither the list's selection nor the current patch is switched here. The entry's name is looked
// up, the current patch is synced if it bears that name, and the result tells whether the entry
// has a name at all.
bool PlayModel::selectPatchInCurrentList (int index)
{
    auto* list = getClientList();

    if (list == nullptr)
        return false;

    const auto name = entryName (*list, index);
    syncCurrentPatchUse (name);
    return name.isNotEmpty();
}

// Returns 1 when the store removed the song and 0 otherwise, a missing store included.
int PlayModel::removeSong (int songIndex)
{
    return persistence_ != nullptr && persistence_->removeUserList (songIndex, getStoreClient()) ? 1 : 0;
}

bool PlayModel::removeCurrentListEntry (int index)
{
    if (persistence_ == nullptr)
        return false;

    // The removal hands back the name of the entry, which could not be read from the list
    // afterwards. An empty name means that nothing was removed, and it becomes the false result.
    const auto name = persistence_->removeClientSongEntry (index, getStoreClient());
    takeStoredValues (name);
    return name.isNotEmpty();
}

void PlayModel::insertIntoSong (int songIndex, const juce::String& patchName, int index)
{
    if (persistence_ != nullptr)
        persistence_->insertIntoSong (songIndex, patchName, index, getStoreClient());
}

void PlayModel::appendToSong (int songIndex, const juce::String& patchName)
{
    if (persistence_ != nullptr)
        persistence_->appendToSong (songIndex, patchName);
}

void PlayModel::insertIntoCurrentSong (const juce::String& patchName, int index)
{
    if (persistence_ == nullptr)
        return;

    auto* song = persistence_->getClientSong (getStoreClient());

    // The index must belong to an existing entry: a song of 3 takes 0 to 2, and an empty song
    // takes none. Adding at the end goes through activateSong. A name with no patch behind it is
    // refused too, so the song gains no dead entry.
    if (song == nullptr || ! juce::isPositiveAndBelow (index, song->size()) || findPatchByName (patchName) == nullptr)
        return;

    persistence_->insertIntoClientSong (patchName, index, getStoreClient());
    // Unlike activateSong, this puts the stored patch over the current one if they share the name,
    // so unsaved edits in it are dropped.
    takeStoredValues (patchName);
}

void PlayModel::selectUserList (int songIndex)
{
    if (persistence_ != nullptr)
        persistence_->selectUserList (songIndex, getStoreClient());
}

RefPatchList* PlayModel::findUserList (const juce::String& name)
{
    return persistence_ != nullptr ? persistence_->findUserList (name) : nullptr;
}

void PlayModel::saveUserLists()
{
    if (persistence_ != nullptr)
        persistence_->saveUserLists();
}

//==============================================================================
// Patches.

bool PlayModel::getPatchUse (const juce::String& patchName, juce::StringArray& listNames)
{
    // Cleared before the lookup, so a caller that ignores the false result sees an empty list and
    // not the names of an earlier patch.
    listNames.clear();

    auto* patch = findPatchByName (patchName);

    if (patch == nullptr)
    {
        logWithTimestamp ("PlayModel::getPatchUse nullptr " + patchName);
        return false;
    }

    listNames = patch->getReferenceNames();
    return true;
}

bool PlayModel::addToFavorites (Patch* patch)
{
    return persistence_ != nullptr && patch != nullptr && persistence_->addToFavorites (*patch);
}

// Adds the patch only when its name is not in use yet. The result is false for a missing store, a
// null patch, a name already taken or a refusal by the store.
bool PlayModel::addPatchIfNew (Patch* patch)
{
    if (persistence_ == nullptr || patch == nullptr)
        return false;

    // The property list is built before the name is checked, so the patch is changed by this call
    // even when it is then turned down.
    patch->buildPropertyList();
    return findPatchByName (patch->getName()) == nullptr && persistence_->addPatchIfNew (patch);
}

// The new name goes back through the reference argument. Without a store it is left as the caller
// passed it.
bool PlayModel::duplicatePatch (const juce::String& patchName, juce::String& newName)
{
    if (persistence_ == nullptr)
        return false;

    // Editors finish with the patch before it is copied.
    preSwitchBroadcaster.sendSynchronousChangeMessage();

    // The stored patch is only the fallback. If the current patch has exactly this name it becomes
    // the source, so the copy includes edits that are not stored yet. This comparison respects
    // case, unlike the one in syncCurrentPatchUse.
    auto* source = findPatchByName (patchName);

    if (auto* current = getCurrentPatch(); current != nullptr && current->getName() == patchName)
        source = current;

    // The store starts from the source's own name and is handed the caller's variable to work on.
    // The source may still be null at this point, and it is passed on as it is.
    newName = patchName;
    const bool added = persistence_->duplicatePatch (source, newName, getStoreClient());

    // The copy took the source's edited sounds; the source itself goes back
    // to what is stored.
    if (source != nullptr)
        reloadPatchSounds (source);

    // Saving follows the reload, so the source has left its edited state by then. It does not
    // depend on whether the copy was added: a known source is enough, and without one only the
    // sole client saves.
    if (source != nullptr || isSoleClient())
        persistence_->saveMasterList (false);

    return added;
}

int PlayModel::assignSlots (int listType, const juce::StringArray& names)
{
    return persistence_ != nullptr ? persistence_->assignSlots (listType, names) : 0;
}

bool PlayModel::setCurrentPatchDisplayedName (const juce::String& text)
{
    auto* current = getCurrentPatch();

    if (current == nullptr || persistence_ == nullptr)
        return false;

    // Only the displayed name is set, and nothing is saved here. The list notification is needed
    // because the views would otherwise go on showing the old text.
    current->setDisplayedName (text);
    persistence_->notifyCurrentListChanged();
    return true;
}

//==============================================================================
// Loading and saving, mostly for the only client.

bool PlayModel::isSoleClient()
{
    // True also when the store has no client at all. The loading and saving methods below use this
    // as their guard, because the lists are shared and reloading them would change them under
    // another client. The pointer is tested first, so they may use it without a check of their
    // own.
    return persistence_ != nullptr && PatchPersistence::hasInstance() && persistence_->hasAtMostOneClient();
}

bool PlayModel::isActiveClient()
{
    // The active client is tested for null first, so that a missing active client cannot match a
    // missing client of this model.
    return persistence_ != nullptr && persistence_->getActiveClient() != nullptr
        && persistence_->getActiveClient() == getStoreClient();
}

void PlayModel::mergeFactoryPatches()       { if (isSoleClient()) persistence_->addFactoryPatchesToMaster(); }
void PlayModel::saveMasterList()            { if (isSoleClient()) persistence_->saveMasterList (false); }
// False can mean that another client exists as well as that the store reported no success; the two
// cases are not told apart. The void methods around it do nothing, without notice, in the first
// case.
bool PlayModel::saveChangedPatches()        { return isSoleClient() && persistence_->saveChangedPatches(); }
bool PlayModel::removeNoSoundPatch()        { return isSoleClient() && persistence_->removeNoSoundPatch(); }
void PlayModel::loadLibraries()             { if (isSoleClient()) persistence_->loadLibraryLists(); }
void PlayModel::loadSongs()                 { if (isSoleClient()) persistence_->loadUserLists(); }
void PlayModel::loadMaster()                { if (isSoleClient()) persistence_->loadMasterList(); }
void PlayModel::loadHardwareList()          { if (isSoleClient()) persistence_->loadRk4List(); }

void PlayModel::loadFavorites()
{
    if (! isSoleClient())
        return;

    persistence_->loadFavoriteList();
    persistence_->loadFavoriteHardwareList();
}

// Needs only a store, not the sole client: the master list is rebuilt from the patches already in
// memory, with nothing loaded.
void PlayModel::rebuildMasterRefList()
{
    if (persistence_ != nullptr)
        persistence_->rebuildRefList (persistence_->getMasterPatches(), persistence_->getMasterList(), true);
}

void PlayModel::loadFactoryPatchesWithMixer()
{
    if (! isSoleClient())
        return;

    // The factory patches start with a fresh mixer's state: the first patch
    // graph's when it exists, else the mixer's default.
    juce::MemoryBlock mixerState;

    // Slot 0 is the first patch graph. Without a switcher or a graph in that slot the block stays
    // empty, and the test below fills it.
    if (auto* slots = patchSwitcher_ != nullptr ? patchSwitcher_->getPatchGraphSlots (0) : nullptr)
        slots->getMixerState (mixerState);

    // Testing the block and not the pointer also covers a graph that exists but delivers no state.
    if (mixerState.isEmpty())
        mixerState = PatchMixerState::getDefaultState();

    persistence_->loadFactoryPatches (mixerState);
}

//==============================================================================
// Selections and queries.

void PlayModel::selectLibraryPatch (int libraryIndex, int flag)
{
    // A locked selection does not stop the call. The lock is handed to the store as false in the
    // last argument, while selectLastHardwarePatch gives up altogether when locked.
    if (persistence_ != nullptr)
        persistence_->selectLibrary (libraryIndex, flag, getStoreClient(), selectionLocked_ == 0);
}

void PlayModel::selectLastHardwarePatch()
{
    // The patch is looked up before anything is switched, so an empty last slot, a lock or a
    // running upload leaves the client on its old list and patch.
    if (persistence_ == nullptr || selectionLocked_ != 0 || isUploading()
         || persistence_->getPatch (lastStoreHardwareSlot, rk4ListType, getStoreClient()) == nullptr)
        return;

    // The list goes first, because the slot number that follows is meant for the RK-4 list and not
    // for the one the client had before.
    persistence_->setCurrentList (rk4ListType, getStoreClient());
    setCurrentPatch (lastStoreHardwareSlot);
}

// The two factory lists hold names in different orders, so the index is translated by name: if
// entry 4 of the hardware list is a patch that stands at 20 in the factory list, the result is 20.
// toSecondaryListIndex goes the other way.
int PlayModel::toPrimaryListIndex (int index)
{
    if (persistence_ == nullptr)
        return -1;

    return persistence_->getFactoryList().indexOf (persistence_->getFactoryHardwareList().getName (index));
}

int PlayModel::toSecondaryListIndex (int index)
{
    if (persistence_ == nullptr)
        return -1;

    return persistence_->getFactoryHardwareList().indexOf (persistence_->getFactoryList().getName (index));
}

// Without a store the type and the value are 0, while the two index queries give -1, since 0 would
// be a real index.
int PlayModel::getClientListType()          { return persistence_ != nullptr ? persistence_->getClientListType (getStoreClient()) : 0; }
int PlayModel::getClientValue()             { return persistence_ != nullptr ? persistence_->getClientValue (getStoreClient()) : 0; }
int PlayModel::getClientListNumber()        { return persistence_ != nullptr ? persistence_->getClientSetIndex (getStoreClient()) : -1; }
int PlayModel::getClientUserListIndex()     { return persistence_ != nullptr ? persistence_->getClientUserListIndex (getStoreClient()) : -1; }
RefPatchList* PlayModel::getClientList()    { return clientList(); }

// Without a store the caller gets a default-made state, so there is no null to check for.
ClientState PlayModel::getClientState()
{
    return persistence_ != nullptr ? persistence_->getClientState (getStoreClient()) : ClientState();
}

Patch* PlayModel::getPatch (int index, int listType)
{
    return persistence_ != nullptr ? persistence_->getPatch (index, listType, getStoreClient()) : nullptr;
}

RefPatchList* PlayModel::getList (int listType)
{
    return persistence_ != nullptr ? persistence_->getList (listType, getStoreClient()) : nullptr;
}

int PlayModel::getClientPatchIndex (const juce::String& patchName)
{
    auto* list = getClientList();

    if (list == nullptr)
        return -1;

    // A slotted list finds the name's position among its names first and then turns it into a
    // slot. If only slots 0 and 3 are filled, the second name has position 1 but slot 3, and the
    // slot is what entryName expects.
    if (auto* slotted = dynamic_cast<SlottedRefPatchList*> (list))
        return slotted->getSlotOfIndex (slotted->indexOf (patchName));

    return list->indexOf (patchName);
}

// Gives the store's own array and not a copy, so a change made through the pointer changes the
// store, and the store keeps ownership. Null means there is no store; an empty array means there
// are no songs.
juce::OwnedArray<RefPatchList>* PlayModel::getSongs()
{
    return persistence_ != nullptr ? &persistence_->getUserLists() : nullptr;
}

juce::OwnedArray<RefPatchList>* PlayModel::getLibraries()
{
    return persistence_ != nullptr ? &persistence_->getLibraryLists() : nullptr;
}
