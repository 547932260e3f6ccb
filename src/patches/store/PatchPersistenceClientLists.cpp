// The store's services for a client's views: the client's state, edits of
// its current list, slot assignment, the favourites, the hardware slot names
// and the factory template patches.
#include "PatchPersistence.h"

#include "base/KVClock.h"
#include "patches/record/Patch.h"

//==============================================================================
ClientState PatchPersistence::getClientState (IPatchPersistenceClient* client)
{
    // The index is the client's value within its current list. When the client has no list,
    // listName stays as ClientState constructs it.
    ClientState state;
    state.listType = getClientListType (client);
    state.index = getClientValue (client);

    if (auto* list = getClientList (client))
        state.listName = list->getListName();

    return state;
}

int PatchPersistence::getClientUserListIndex (IPatchPersistenceClient* client) const
{
    const auto data = getClientData (client);
    // OwnedArray's operator[] gives null for an index outside the array, so a set index left over
    // from a removed song yields -1 instead of a bad index.
    return data.listType == songListType && userLists[data.setIndex] != nullptr ? data.setIndex : -1;
}

bool PatchPersistence::replaceClientListEntry (int index, const juce::String& name, IPatchPersistenceClient* client)
{
    auto* list = getClientList (client);
    const int type = getClientListType (client);

    // Both checks come before any change, so an unknown name leaves the list, its references and
    // the settings untouched.
    if (list == nullptr || ! hasPatch (name))
        return false;

    if (auto* slotted = getSlottedList (type))
    {
        // A slotted list's entries are its slots; the slot's reference moves
        // to the new name.
        if (! juce::isPositiveAndBelow (index, slotted->getSlotCount()) || ! slotted->putNames (name, index, false))
            return false;

        saveSlottedList (type);
    }
    else
    {
        // Only songs and libraries are the user's to edit; the built-in
        // lists follow the stored patches.
        if (type != songListType && type != libraryListType)
            return false;

        // The old name has to be read before setAt overwrites the entry; read afterwards, it would
        // be the new name, and the reference of the replaced patch would never be released.
        const auto previous = list->getName (index);

        if (! list->setAt (name, index))
            return false;

        removeReference (previous, list->getListName());
        addReference (name, list->getListName());

        if (type == songListType)
            saveUserLists();
        else
            saveLibraryLists();
    }

    notifyCurrentListChanged();

    // A song's content shows both in the current list and among the songs, so a song edit sends a
    // second notice; a library or slotted list needs only the first.
    if (type == songListType)
        notifySongsChanged();

    return true;
}

//==============================================================================
int PatchPersistence::assignSlots (int listType, const juce::StringArray& names)
{
    auto* list = getSlottedList (listType);

    if (list == nullptr)
        return 0;

    int placed = 0;

    for (auto& name : names)
    {
        // The first free slot is looked up again for each name because the previous name may have
        // filled it. With only slots 3 and 7 free, three names go to 3, to 7 and nowhere: the
        // third lookup finds no valid slot, the loop ends and the result is 2.
        const int slot = list->firstFreeSlot();

        if (! juce::isPositiveAndBelow (slot, list->getSlotCount()))
            break;

        if (list->putNames (name, slot, false))
            ++placed;
    }

    // Writing after the loop costs one save however many names were placed; it also happens when
    // none was.
    saveSlottedList (listType);
    return placed;
}

bool PatchPersistence::addToFavorites (Patch& patch)
{
    const auto name = patch.getName();

    if (! hasPatch (name))
        return addToMasterAndFavorites (patch);

    // A name already among the favourites keeps its slot and is not entered twice.
    if (favoritesList->indexOf (name) >= 0)
        return false;

    // A full list gives -1 and so false, while slot 0 is a valid place and counts as success.
    return putInFirstFreeSlot (favoritesListType, name) >= 0;
}

void PatchPersistence::getHardwareSlotNames (juce::StringArray& names) const
{
    // The caller's old content is dropped, so that the position in names equals the slot number:
    // names[5] is slot 5, and empty slots keep their place.
    names.clearQuick();

    for (int slot = 0; slot < hardwareSlotCount; ++slot)
        names.add (rk4List->getSlotName (slot));
}

bool PatchPersistence::saveChangedPatches()
{
    // Remembers which patches lose their modified mark below, so that exactly these can get it
    // back if the save fails.
    juce::Array<Patch*> changed;

    for (int i = 0; i < masterPatches.size(); ++i)
    {
        if (auto* patch = masterPatches.getAt (i); patch->isModified())
        {
            // The time is set before saveMasterList runs so that the stored patch carries it.
            patch->setModTime (KVClock::now());
            patch->clearModified();
            patch->markAsSaved();
            changed.add (patch);
        }
    }

    if (changed.isEmpty())
        return false;

    saveMasterList (false);

    // Inside a batch the file is not saved yet, so lastSaveFailed would speak of an earlier save;
    // the marks are restored only when this call's own save failed. The result is true either way,
    // since it tells that there were changes.
    if (batchDepth == 0 && lastSaveFailed)
        for (auto* patch : changed)
            patch->markModified();

    return true;
}

//==============================================================================
int PatchPersistence::loadFactoryTemplates()
{
    std::unique_ptr<juce::XmlElement> parsed;
    auto* factory = readKey ("factoryPatchList", parsed);

    if (factory == nullptr)
        return 0;

    int read = 0;
    bool masterGrew = false, factoryGrew = false;

    for (auto* child : factory->getChildIterator())
    {
        // The tag is compared ignoring case, but the template name must match exactly.
        if (! child->getTagName().equalsIgnoreCase ("patch")
             || ! getTemplatePatchNames().contains (child->getStringAttribute ("name")))
            continue;

        Patch fresh;

        // An element that cannot be read is skipped and not counted, and the stored copies of that
        // template stay as they are.
        if (! fresh.readFromXml (*child, true))
            continue;

        fresh.setFactoryPatch (true);
        const auto name = fresh.getName();

        // Both copies take the factory's values; one missing from either list comes back.
        PatchList* const lists[] = { &factoryPatches, &masterPatches };

        for (auto* patches : lists)
        {
            if (auto* existing = patches->getByName (name))
            {
                // The lists that name the patch still do.
                fresh.copyNameMap (*existing);
                *existing = fresh;
                existing->setFactoryPatch (true);
            }
            else
            {
                auto copy = std::make_unique<Patch> (fresh);
                copy->setFactoryPatch (true);

                // The list owns the copy only once addIfNew accepts it, hence the release
                // afterwards; a refused copy is deleted by its unique_ptr and leaves the grew
                // flags alone.
                if (patches->addIfNew (copy.get()) >= 0)
                {
                    copy.release();
                    masterGrew = masterGrew || patches == &masterPatches;
                    factoryGrew = factoryGrew || patches == &factoryPatches;
                }
            }
        }

        // Counts templates, not copies: one that refreshed both the factory and the master patch
        // adds 1.
        ++read;
    }

    // Only a patch that came back changes the lists' names.
    if (factoryGrew)
        rebuildRefList (factoryPatches, *factoryList, true);

    if (masterGrew)
        rebuildRefList (masterPatches, *masterList, true);

    return read;
}
