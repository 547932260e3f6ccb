// The store's operations on single patches: slots, storing, deletion, the
// plug-in and device-change queries and the undoable patch change.
#include "PatchPersistence.h"

#include "base/KVClock.h"
#include "base/KVLog.h"
#include "base/UserPresenter.h"
#include "KVPatchChangeUndoableAction.h"
#include "patches/record/Patch.h"
#include "PatchCopyDoableAction.h"
#include "patches/record/Sound.h"
#include "base/IPlayModel.h"

namespace
{
    /** Empties every slot that holds exactly that name; true when any did. */
    bool clearSlotsNamed (SlottedRefPatchList& list, const juce::String& name)
    {
        // clearSlot stands on the left of ||, so each match is cleared even when changed is
        // already true. Slots are emptied and not removed, so the other names keep their slot
        // numbers.
        bool changed = false;

        for (int slot = 0; slot < list.getSlotEntryCount(); ++slot)
            if (list.getSlotName (slot) == name)
                changed = list.clearSlot (slot) || changed;

        return changed;
    }

    /** How many entries before the index were exactly that name. */
    int countBefore (const juce::StringArray& entries, int index, const juce::String& name)
    {
        int count = 0;

        for (int i = 0; i < juce::jmin (index, entries.size()); ++i)
            if (entries[i] == name)
                ++count;

        return count;
    }

    /** The index after the entries named so before it were removed; an index
        at or beyond the list's end is left alone.
    */
    int indexAfterRemoval (int index, const juce::StringArray& before, const juce::String& name)
    {
        // before is the list as it was ahead of the removal. For A, X, B, X, C and the name X,
        // index 4 gives 4 - 2 = 2, where C now stands. An index on a removed entry gives the place
        // its follower moves into.
        if (! juce::isPositiveAndBelow (index, before.size()))
            return index;

        return juce::jmax (0, index - countBefore (before, index, name));
    }
}

//==============================================================================
SlottedRefPatchList* PatchPersistence::getSlottedList (int listType)
{
    switch (listType)
    {
        case favoritesListType:         return favoritesList.get();
        case favoriteHardwareListType:  return favoriteHardwareList.get();
        case rk4ListType:               return rk4List.get();
        default:                        return nullptr;
    }
}

bool PatchPersistence::putInSlot (int listType, const juce::String& name, int slot)
{
    auto* list = getSlottedList (listType);

    if (list == nullptr)
        return false;

    // A slot past the end never reaches putNames and gives false. The list is saved either way.
    const bool placed = slot < list->getSlotCount() && list->putNames (name, slot, false);
    saveSlottedList (listType);
    return placed;
}

int PatchPersistence::putInFirstFreeSlot (int listType, const juce::String& name)
{
    auto* list = getSlottedList (listType);

    if (list == nullptr)
        return 0;

    // The answer counts only when it lies within the slots; anything else becomes -1, meaning that
    // no slot was free. A type without slots returned 0 above, so 0 means the first slot only for
    // a slotted type.
    int slot = list->firstFreeSlot();

    if (juce::isPositiveAndBelow (slot, list->getSlotCount()))
        list->putNames (name, slot, false);
    else
        slot = -1;

    saveSlottedList (listType);
    return slot;
}

bool PatchPersistence::putInFavoritesSlot (const juce::String& name, int slot)
{
    // Both ends of the range are checked here and, unlike in putInSlot, no save is called.
    if (! juce::isPositiveAndBelow (slot, favoritesList->getSlotCount()))
        return false;

    return favoritesList->putNames (name, slot, false);
}

bool PatchPersistence::getSlotsWithDeviceChanges (juce::Array<int>& slots)
{
    slots.clear();

    // False means there is no list to look at; true with an empty array means that no slot has
    // pending changes.
    if (rk4List == nullptr)
        return false;

    for (int slot = 0; slot < hardwareSlotCount; ++slot)
        if (auto* patch = getPatchInHardwareSlot (slot); patch != nullptr && ! patch->getEditState().hasNoPendingChanges())
            slots.add (slot);

    return true;
}

//==============================================================================
bool PatchPersistence::duplicatePatch (Patch* source, juce::String& name, IPatchPersistenceClient* client)
{
    // The result is read from the list's growth, so it is true only when a patch was really added.
    const int before = masterPatches.size();

    if (source != nullptr)
    {
        // The copy is named after the name asked for (the source's own when none is).
        name = makeCopyName (name.isNotEmpty() ? name : source->getName());
        auto copy = source->makeTemplateCopy (name);

        // The list owns the copy once addIfNew returns an index, so the unique_ptr lets go of it;
        // otherwise the unique_ptr deletes it. By now name holds the copy's name, and that is how
        // copyPatchToSlot finds the copy.
        if (! hasPatch (name) && masterPatches.addIfNew (copy.get()) >= 0)
            copy.release();

        rebuildRefList (masterPatches, *masterList, true);
    }

    if (client != nullptr)
        client->patchStored (source);

    return masterPatches.size() > before;
}

namespace
{
    /** A hardware slot plays the hardware synth only: no other plug-in may come along. */
    bool needsSoftwarePlugin (Patch& patch)
    {
        // The loop relies on the slot constants from holdSlot to vgrSlot being consecutive. A null
        // or empty name counts as no plug-in.
        for (int slotType = Patch::holdSlot; slotType <= Patch::vgrSlot; ++slotType)
            if (auto* pluginName = patch.getSoundPluginName (slotType);
                pluginName != nullptr && pluginName->isNotEmpty() && *pluginName != Sound::hardwareSynthPluginName)
                return true;

        return false;
    }
}

bool PatchPersistence::copyPatchToSlot (IPlayModel* playModel, const juce::String& name, int sourceType,
                                        int targetType, int slot, juce::UndoManager* undo)
{
    auto* source = findPatch (name);

    if (source == nullptr || playModel == nullptr)
        return false;

    auto* client = playModel->getStoreClient();
    auto* occupant = getPatch (slot, targetType, client);

    if (occupant == source)
        return true;

    if (targetType == rk4ListType && sourceType != rk4ListType && needsSoftwarePlugin (*source))
        return false;

    juce::String replacedName;

    if (occupant != nullptr)
    {
        auto message = "Are you sure you want to replace " + occupant->getDisplayedName() + "?";
        int songs = 0;

        // The references are read from the stored patch, found by the occupant's name. Built-in
        // list names are left out, so the number in the question is that of the songs.
        if (auto* stored = findPatch (occupant->getName()))
        {
            for (auto& listName : stored->getReferenceNames())
                if (! isBuiltInListName (listName))
                    ++songs;
        }
        else
        {
            logWithTimestamp ("PlayModel::getPatchUse nullptr " + occupant->getName());
        }

        if (songs > 0)
            message << "\n\nIt's used in " << songs << (songs == 1 ? " song." : " songs.");

        UserPresenter::Question question { "Replace Patch", message, { "Replace", "Cancel" },
                                           juce::MessageBoxIconType::NoIcon, nullptr };
        question.backgroundColour = juce::Colour (0xff000000);
        question.textColour = juce::Colour (0xffffffff);
        question.outlineColour = juce::Colour (0xffff0000);

        // 0 is the first button, Replace. Any other answer leaves everything as it was and still
        // returns true, since a refusal by the user is not an error.
        if (UserPresenter::get().ask (question) != 0)
            return true;

        replacedName = occupant->getName();
    }

    // A separate variable, because duplicatePatch rewrites the name it is given and the
    // transaction below still describes the source.
    auto newName = name;

    if (! duplicatePatch (source, newName, client))
        return false;

    auto* copy = findPatch (newName);

    if (copy == nullptr)
        return false;

    storePatch (copy);
    const bool placed = playModel->assignPatchToSlot (targetType, newName, slot);
    saveMasterList (true);

    if (replacedName.isNotEmpty())
    {
        // Songs that named the replaced patch now name the copy. The references change only after
        // setAt has succeeded, so they stay in line with what the songs hold.
        for (auto* song : userLists)
        {
            const int index = song->getNames().indexOf (replacedName);

            if (index >= 0 && song->setAt (newName, index))
            {
                removeReference (replacedName, song->getListName());
                addReference (newName, song->getListName());
            }
        }

        saveUserLists();
    }

    copy->setSlotNumber (slot);

    if (undo != nullptr)
    {
        undo->beginNewTransaction (playModel->getListDisplayName (sourceType) + " " + source->getDisplayedName()
                                   + " to empty slot");

        // The copy is in place already: the first perform must not make it again.
        const auto after = copy->writeToXmlWithState();
        // perform runs the action at once, and the flag is up for that run only, so a later redo
        // does make the copy. The undo manager owns the new action.
        copy->setSuppressCopyReplay (true);
        undo->perform (new PatchCopyDoableAction (*after, juce::XmlElement ("empty"), copy, targetType, slot, playModel));
        copy->setSuppressCopyReplay (false);
    }

    return placed;
}

//==============================================================================
bool PatchPersistence::storePatch (Patch* patch)
{
    if (patch == nullptr)
        return false;

    // The time is set before the content is copied, so the stored patch gets it too.
    patch->setModTime (KVClock::now());

    // The patch passed in can be a separate object with the stored one's name. Assigning its
    // content leaves the stored object in place, so pointers to it stay valid.
    if (auto* stored = findPatch (patch->getName()); stored != nullptr && stored != patch)
        *stored = *patch;

    patch->clearModified();
    patch->markAsSaved();
    saveMasterList (true);

    // Not on the disk: still unsaved, and written again with the next save.
    if (batchDepth == 0 && lastSaveFailed)
        patch->markModified();

    // Sent after the save, so clients find the final modified state. True does not mean that the
    // file was written: a failed write outside a batch shows in the modified mark.
    notifyPatchStored (patch);
    return true;
}

bool PatchPersistence::deletePatch (int masterIndex, IPatchPersistenceClient* client)
{
    if (getClientList (client) == nullptr)
        return false;

    auto* patch = masterPatches.getAt (masterIndex);

    if (patch == nullptr)
        return false;

    // The name is copied because it is needed after the lists have changed. isClientsPatch is
    // worked out now for the same reason: getPatch looks in lists that are about to lose entries.
    const auto name = patch->getName();
    const bool isClientsPatch = getPatch (getClientValue (client), getClientListType (client), client) == patch;

    if (countClientsWithName (name, client) != 0)
        return false;

    // Songs are plain lists, so the entries after a removed one move up.
    juce::Array<juce::StringArray> songsBefore;
    bool songsChanged = false;

    // songsBefore gets one entry per song, changed or not, so that a client's setIndex finds the
    // old names of its song. removeAll stands left of || so that no song is passed over.
    for (auto* song : userLists)
    {
        songsBefore.add (song->getNames());
        songsChanged = song->removeAll (name) || songsChanged;
    }

    if (clearSlotsNamed (*favoritesList, name))
        saveFavoriteList();

    if (clearSlotsNamed (*favoriteHardwareList, name))
        saveFavoriteHardwareList();

    if (clearSlotsNamed (*rk4List, name))
        saveRk4List();

    notifyPatchDeleted (name);

    if (songsChanged)
        saveUserLists();

    // Each client keeps pointing at the same entry of the lists that lost
    // one. Slotted lists only empty a slot and the factory list loses
    // nothing, so those indexes stay; the master list loses the patch only
    // when it is really deleted below.
    const bool removedFromMaster = ! isClientsPatch && ! patch->isFactoryPatch();
    // A rebuild still waiting would leave the names in masterList out of date, and the indexes
    // worked out from them would be wrong.
    applyPendingMasterRebuild();
    const auto masterBefore = masterList->getNames();

    for (juce::HashMap<IPatchPersistenceClient*, ClientData>::Iterator it (clients); it.next();)
    {
        auto data = it.getValue();

        if (removedFromMaster)
            data.masterIndex = indexAfterRemoval (data.masterIndex, masterBefore, name);

        // Libraries share setPatchIndex with the songs but lose nothing here, so only clients on a
        // song are moved.
        if (data.listType == songListType && juce::isPositiveAndBelow (data.setIndex, songsBefore.size()))
            data.setPatchIndex = indexAfterRemoval (data.setPatchIndex, songsBefore.getReference (data.setIndex), name);

        // Replacing the value of a key that is already in the map leaves its structure alone, so
        // the iterator stays valid.
        clients.set (it.getKey(), data);
    }

    if (isClientsPatch)
    {
        // The patch stays until the client has moved off it.
        deletingPatch = true;

        // While deletingPatch is set, selectChangedPatch sends the client on by gotoListPatch and
        // not by changePatch. The patch is out of the songs and slots by now but remains in the
        // master list.
        if (client != nullptr)
            client->gotoListPatch (0, factoryListType);

        deletingPatch = false;
        return true;
    }

    if (! patch->isFactoryPatch())
    {
        // The state files go first, while the patch is still there to delete them; after removeAt
        // the pointer must not be used. A factory patch skips this block and loses only its places
        // in songs and slots.
        patch->deleteStateFiles();
        masterPatches.removeAt (masterIndex);
        rebuildRefList (masterPatches, *masterList, false);
    }

    saveMasterList (true);
    return true;
}

bool PatchPersistence::deletePatchByName (const juce::String& name, IPatchPersistenceClient* client)
{
    const int index = masterPatches.indexOf (name);

    if (countClientsSharingName (client) != 0 || index < 0)
        return false;

    return deletePatch (index, client);
}

//==============================================================================
juce::StringArray PatchPersistence::getPatchesUsingPlugin (const juce::String& pluginName, int listType)
{
    juce::StringArray names;

    // A name in a list may have no patch, for which findPatch gives null; the test here spares the
    // branches below their own.
    auto addIfUsing = [&] (Patch* patch)
    {
        if (patch != nullptr && patch->usesPlugin (pluginName))
            names.add (patch->getName());
    };

    switch (listType)
    {
        case factoryListType:
        case libraryListType:
            for (int i = 0; i < masterPatches.size(); ++i)
                if (auto* patch = masterPatches.getAt (i); patch->isFactoryPatch())
                    addIfUsing (patch);
            break;

        case masterListType:
            for (int i = 0; i < masterPatches.size(); ++i)
                addIfUsing (masterPatches.getAt (i));
            break;

        case favoritesListType:
            for (auto& name : favoritesList->getNames())
                addIfUsing (findPatch (name));
            break;

        case songListType:
            for (auto& name : favoritesList->getNames())
            {
                auto* patch = findPatch (name);

                if (patch == nullptr)
                    continue;

                // Named by a song or another list besides these three.
                int builtIn = 0;

                // Each of the three lists counts once, however often it names the patch. A patch
                // in Master List, Favorites List and one song has 3 names against a builtIn of 2
                // and is tested; without the song, 2 > 2 fails.
                for (auto* listName : { "Master List", "Factory List", "Favorites List" })
                    if (patch->getReferenceCount (listName) > 0)
                        ++builtIn;

                if (patch->getNumReferenceNames() > builtIn)
                    addIfUsing (patch);
            }
            break;

        default:
            break;
    }

    return names;
}

void PatchPersistence::selectNoSoundPatch (IPatchPersistenceClient* client)
{
    // 0 is the fallback when the list is missing or has no such patch. Otherwise position counts
    // "patch" children only, to match the index given to gotoListPatch.
    int position = 0;

    std::unique_ptr<juce::XmlElement> parsed;

    if (auto* factory = readKey ("factoryPatchList", parsed))
    {
        int n = 0;

        for (auto* child : factory->getChildIterator())
        {
            if (! child->getTagName().equalsIgnoreCase ("patch"))
                continue;

            if (child->getStringAttribute ("name") == "No Sound")
            {
                position = n;
                break;
            }

            ++n;
        }
    }

    if (client != nullptr)
        client->gotoListPatch (position, factoryListType);
}

void PatchPersistence::selectNoSoundPatchWhenNothingToUndo (IPatchPersistenceClient* client)
{
    if (! undoManager.canUndo())
        selectNoSoundPatch (client);
}

//==============================================================================
void PatchPersistence::replacePatch (IPlayModel* playModel, int index, int listType)
{
    if (playModel == nullptr)
        return;

    auto* client = playModel->getStoreClient();
    auto* previous = playModel->getCurrentPatch();
    const auto previousName = previous != nullptr ? previous->getName() : juce::String ("empty");
    auto* next = getPatch (index, listType, client);
    const int oldType = getClientListType (client);
    const int oldIndex = getClientPatchIndex (oldType, client);

    if (next != nullptr)
        undoManager.beginNewTransaction (next->getName() + " from " + previousName);

    // The change is made already; recording it must not make it again.
    recordingPatchChange = true;
    // perform runs the action at once, and the raised flag makes selectChangedPatch return early
    // if it is called with skipWhileRecording. A later undo or redo finds the flag down and does
    // change the patch.
    undoManager.perform (new KVPatchChangeUndoableAction (index, listType, oldIndex, oldType, playModel));
    recordingPatchChange = false;
}

void PatchPersistence::selectChangedPatch (IPatchPersistenceClient* client, int index, int listType,
                                           bool skipWhileRecording)
{
    if (client == nullptr || (skipWhileRecording && recordingPatchChange))
        return;

    // During a deletion the client is moved by the same call that deletePatch uses; at other times
    // the change goes through changePatch.
    if (deletingPatch)
        client->gotoListPatch (index, listType);
    else
        client->changePatch (index, listType, false);
}

juce::String PatchPersistence::describeHistory() const
{
    juce::String text;
    undoManager.describeHistory (text);
    return text;
}
