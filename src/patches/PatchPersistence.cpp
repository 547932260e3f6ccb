/*
 * Holds the master patches, which own the patch data, and the reference lists, which name those
 * patches by string. Loading reads XML from the user settings into both; saving writes it back at
 * once and, for several lists, notifies listeners. Factory patches live in a list of their own and
 * are copied into the master patches. Code that adds or removes master patches must also bring the
 * master list into step, usually with rebuildRefList, because the two are separate containers.
 */
#include "PatchPersistence.h"

#include "app/AppSettings.h"
#include "app/GuardedXml.h"
#include "patches/Patch.h"

namespace
{
    // A function-local static is built on first use, so the lock is ready whenever the first
    // caller arrives.
    juce::CriticalSection& creationLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    std::atomic<PatchPersistence*> instance { nullptr };
    // Read and written only under the creation lock. That lock can be taken again by the same
    // thread, so this flag is what stops a nested getInstance call from building a second object;
    // such a call gets null.
    bool creating = false;

}

//==============================================================================
PatchPersistence* PatchPersistence::getInstance()
{
    // The common case takes no lock; the pointer is tested again once the lock is held, since
    // another thread may have finished creating the object in between.
    if (auto* existing = instance.load())
        return existing;

    const juce::ScopedLock sl (creationLock());

    if (instance.load() == nullptr && ! creating)
    {
        creating = true;
        instance = new PatchPersistence();
        creating = false;
    }

    return instance.load();
}

void PatchPersistence::deleteInstance()
{
    const juce::ScopedLock sl (creationLock());
    // The destructor clears the instance pointer itself, so nothing is reset here. Deleting null
    // does nothing.
    delete instance.load();
}

PatchPersistence::PatchPersistence()
{
    // Both helpers hand the list a pointer to this object, so the lists must not outlive it.
    auto makeList = [this] (const char* name)
    {
        auto list = std::make_unique<RefPatchList> (this);
        list->setListName (name);
        return list;
    };

    auto makeSlotted = [this] (const char* name, int slots)
    {
        auto list = std::make_unique<SlottedRefPatchList> (this, slots);
        list->setListName (name);
        return list;
    };

    masterList = makeList ("Master List");
    factoryList = makeList ("Factory List");
    factoryHardwareList = makeList ("Factory Hardware List");
    favoritesList = makeSlotted ("Favorites List", favoriteSlotCount);
    favoriteHardwareList = makeSlotted ("Favorite Hardware List", hardwareSlotCount);
    rk4List = makeSlotted ("RK-4 Patches", hardwareSlotCount);

    readLastSelection();
    active = true;
}

PatchPersistence::~PatchPersistence()
{
    // A pending ownership change is dropped before the lists it could concern are taken down.
    stopTimer (0);
    stopTimer (1);

    // The lists release their references while the patches still exist.
    userLists.clear();
    libraryLists.clear();
    rk4List.reset();
    favoriteHardwareList.reset();
    favoritesList.reset();
    factoryHardwareList.reset();
    factoryList.reset();
    masterList.reset();

    // The exchange needs an expected value it can write to, hence the local copy. It clears the
    // pointer only if this object is the registered instance.
    PatchPersistence* self = this;
    instance.compare_exchange_strong (self, nullptr);
}

//==============================================================================
bool PatchPersistence::addReference (const juce::String& patchName, const juce::String& listName)
{
    // The name is looked up in the master patches only; for a name they do not hold no reference
    // is recorded and the result is false.
    auto* patch = findPatch (patchName);

    if (patch == nullptr)
        return false;

    patch->addReference (listName);
    return true;
}

bool PatchPersistence::removeReference (const juce::String& patchName, const juce::String& listName)
{
    auto* patch = findPatch (patchName);

    if (patch == nullptr)
        return false;

    patch->removeReference (listName);
    return true;
}

bool PatchPersistence::isHardwareOnlyPatch (const juce::String& patchName)
{
    auto* patch = findPatch (patchName);
    // An unknown name counts as not hardware-only.
    return patch != nullptr && patch->allSoundsHardwareSynth();
}

bool PatchPersistence::hasPatch (const juce::String& patchName)
{
    return masterPatches.indexOf (patchName) >= 0;
}

//==============================================================================
void PatchPersistence::ownershipWon()   { startTimer (0, 0); }
// The change is made in timerCallback rather than here, so the caller returns before the active
// flag, the client or any listener is touched.
void PatchPersistence::ownershipLost()  { startTimer (1, 0); }

void PatchPersistence::timerCallback (int timerId)
{
    // Stopping the timer makes each ownership change a single event instead of a repeating one.
    stopTimer (timerId);

    if (timerId == 0)
    {
        active = true;
    }
    else if (timerId == 1)
    {
        active = false;
        // The client is forgotten together with the active state, before listeners are told.
        activeClient = nullptr;
    }
    else
    {
        return;
    }

    notifyActiveUpdate();
}

//==============================================================================
RefPatchList* PatchPersistence::getList (int listType, IPatchPersistenceClient* client)
{
    // The returned pointer stays owned by this object. Song and library lists depend on the
    // client's set index, the other types ignore the client.
    switch (listType)
    {
        case factoryListType:           return factoryList.get();
        case masterListType:            return masterList.get();
        case favoritesListType:         return favoritesList.get();
        // An index outside the array gives null, so callers must be ready for a client without a
        // list.
        case songListType:              return userLists[getClientSetIndex (client)];
        case factoryHardwareListType:   return factoryHardwareList.get();
        case favoriteHardwareListType:  return favoriteHardwareList.get();
        case rk4ListType:               return rk4List.get();
        case libraryListType:           return libraryLists[getClientSetIndex (client)];
        default:                        return nullptr;
    }
}

RefPatchList* PatchPersistence::getClientList (IPatchPersistenceClient* client)
{
    return getList (getClientListType (client), client);
}

Patch* PatchPersistence::findPatch (const juce::String& name) const
{
    // The pointer is valid only until the patch is removed from the master patches or they are
    // read again.
    return masterPatches.getByName (name);
}

Patch* PatchPersistence::getPatch (int index, int listType, IPatchPersistenceClient* client)
{
    auto* list = getList (listType, client);

    if (list == nullptr)
        return nullptr;

    // The index means a slot number in a slotted list and a position in a plain one, so the type
    // has to be tested before the name is fetched.
    if (auto* slotted = dynamic_cast<SlottedRefPatchList*> (list))
        return findPatch (slotted->getSlotName (index));

    return findPatch (list->getName (index));
}

Patch* PatchPersistence::getPatchInHardwareSlot (int slot)
{
    // An empty slot name finds no patch and gives null.
    return findPatch (rk4List->getSlotName (slot));
}

void PatchPersistence::rebuildRefList (PatchList& patches, RefPatchList& list, bool force)
{
    // References are released while the names they were taken for are still listed; emptying the
    // names first would leave nothing to release them by.
    list.releaseAllReferences();
    list.getNames().clear();

    for (int i = 0; i < patches.size(); ++i)
        list.add (patches.getAt (i)->getName(), force);
}

void PatchPersistence::initDisplayedNames()
{
    for (int i = 0; i < masterPatches.size(); ++i)
        masterPatches.getAt (i)->initDisplayedName();
}

//==============================================================================
juce::PropertiesFile& PatchPersistence::settingsFile()
{
    return *AppSettings::getInstance()->getUserSettings();
}

std::unique_ptr<juce::XmlElement> PatchPersistence::parseKey (const juce::String& key)
{
    // The callers test for null and then keep the content they already have.
    return GuardedXml::parse (settingsFile().getValue (key));
}

void PatchPersistence::storeAndSave (const juce::String& key, const juce::XmlElement& element)
{
    settingsFile().setValue (key, &element);
    // Written out straight away, so a stored list does not wait for some later save of the
    // settings.
    AppSettings::getInstance()->saveNow();
}

void PatchPersistence::loadMasterList()
{
    if (auto xml = parseKey ("masterPatchList"))
        masterPatches.readFromXml (*xml);

    // Runs even when nothing was stored, so that the list matches the patches in either case.
    rebuildRefList (masterPatches, *masterList, true);
}

void PatchPersistence::loadFactoryPatches (const juce::MemoryBlock& mixerState)
{
    if (auto xml = parseKey ("factoryPatchList"))
        factoryPatches.readFromXml (*xml);

    // With no stored factory patches, eight are made with the base names Factory1 to Factory8 and
    // the same mixer state, then saved for the next run to read.
    if (factoryPatches.size() == 0)
    {
        for (int i = 1; i <= 8; ++i)
        {
            auto patch = std::make_unique<Patch>();
            patch->setStateFileBaseName ("Factory" + juce::String (i));
            patch->setFactoryPatch (true);
            patch->applyMixerState (mixerState);

            // addIfNew takes ownership only when it returns an index; after -1 the unique_ptr
            // still deletes the patch. The other copies added to the master patches follow the
            // same pattern.
            if (factoryPatches.addIfNew (patch.get()) >= 0)
                patch.release();
        }

        saveFactoryList();
    }

    // Names are forced in because the factory patches may not have joined the master patches yet.
    rebuildRefList (factoryPatches, *factoryList, true);
    rebuildFactoryHardwareList();
}

void PatchPersistence::rebuildFactoryHardwareList()
{
    // Built from the factory patches, so it has to be rebuilt after they change.
    factoryHardwareList->clear();

    for (int i = 0; i < factoryPatches.size(); ++i)
        if (auto* patch = factoryPatches.getAt (i); patch->allSoundsHardwareSynth())
            factoryHardwareList->add (patch->getName(), true);
}

void PatchPersistence::loadListArray (const juce::String& key, const juce::String& currentAttribute,
                                      juce::OwnedArray<RefPatchList>& lists, bool keepUnknownNames)
{
    // Lists are appended to those already in the array, so loading twice would hold each of them
    // twice. A missing entry leaves the array and the selection as they were.
    auto xml = parseKey (key);

    if (xml == nullptr)
        return;

    lastSet = xml->getIntAttribute (currentAttribute, 0);

    for (auto* child : xml->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("RefPatchList"))
            continue;

        auto list = std::make_unique<RefPatchList> (this);

        // Forced adding keeps a name even if no patch has it at the moment. Without it the list's
        // own reader handles the entries.
        if (keepUnknownNames)
        {
            list->setListName (child->getStringAttribute ("listname"));

            for (auto* entry : child->getChildIterator())
                if (entry->getTagName().equalsIgnoreCase ("patchRef"))
                    list->add (entry->getStringAttribute ("name"), true);
        }
        else
        {
            list->readFromXml (*child);
        }

        lists.add (list.release());
    }
}

// Libraries are read before the factory patches join the master patches, so
// their names are kept even when no patch of that name is there yet.
void PatchPersistence::loadLibraryLists()   { loadListArray ("LibraryLists", "currentLibraryList", libraryLists, true); }
void PatchPersistence::loadUserLists()      { loadListArray ("userLists", "currentUserList", userLists, false); }

void PatchPersistence::loadSlotted (const juce::String& key, SlottedRefPatchList& list)
{
    // Without a stored entry the list keeps its present slots.
    if (auto xml = parseKey (key))
        list.readFromXml (*xml);
}

void PatchPersistence::loadFavoriteList()           { loadSlotted ("favoriteList", *favoritesList); }
void PatchPersistence::loadFavoriteHardwareList()   { loadSlotted ("favoriteHardwareList", *favoriteHardwareList); }
void PatchPersistence::loadRk4List()                { loadSlotted ("rk4List", *rk4List); }

//==============================================================================
int PatchPersistence::saveMasterList (bool resetFactoryPatches)
{
    // Only user patches are written, and the result counts them: ten patches of which eight are
    // factory ones store two and return 2.
    juce::XmlElement root ("patchlist");

    for (int i = 0; i < masterPatches.size(); ++i)
    {
        auto* patch = masterPatches.getAt (i);

        if (! patch->isFactoryPatch())
        {
            root.addChildElement (patch->writeToXml (true, false).release());
        }
        else if (resetFactoryPatches && patch->getKeptXml() != nullptr)
        {
            // Read from a copy: reading may replace the kept element.
            const juce::XmlElement kept (*patch->getKeptXml());
            patch->readFromXml (kept, false);
            // Set again after the read, so the patch stays a factory patch whatever the kept
            // element says and is left out of the stored list next time.
            patch->setFactoryPatch (true);
        }
    }

    storeAndSave ("masterPatchList", root);

    // Flags are cleared after the store and before the notifications, so listeners already see the
    // patches as unmodified.
    for (int i = 0; i < masterPatches.size(); ++i)
        masterPatches.getAt (i)->clearModified();

    notifyCurrentListChanged();
    notifyPatchesAdded();
    notifyFavoritesChanged();
    return root.getNumChildElements();
}

int PatchPersistence::saveSlotted (const juce::String& key, SlottedRefPatchList& list)
{
    // Stores without notifying; each caller picks the notification that suits its list.
    auto xml = list.writeToXml();
    storeAndSave (key, *xml);
    return xml->getNumChildElements();
}

int PatchPersistence::saveFavoriteList()
{
    const int count = saveSlotted ("favoriteList", *favoritesList);
    notifyFavoritesChanged();
    return count;
}

int PatchPersistence::saveFavoriteHardwareList()
{
    const int count = saveSlotted ("favoriteHardwareList", *favoriteHardwareList);
    notifyFavoritesChanged();
    return count;
}

int PatchPersistence::saveRk4List()
{
    const int count = saveSlotted ("rk4List", *rk4List);
    notifyHardwareListChanged();
    return count;
}

int PatchPersistence::saveSlottedList (int listType)
{
    int count = 0;

    switch (listType)
    {
        case favoritesListType:         count = saveSlotted ("favoriteList", *favoritesList); break;
        case favoriteHardwareListType:  count = saveSlotted ("favoriteHardwareList", *favoriteHardwareList); break;
        case rk4ListType:               count = saveSlotted ("rk4List", *rk4List); break;
        // A type without slots stores nothing, notifies nobody and returns 0.
        default:                        return 0;
    }

    notifyFavoritesChanged();
    return count;
}

int PatchPersistence::saveListArray (const juce::String& key, const juce::String& currentAttribute, int current,
                                     juce::OwnedArray<RefPatchList>& lists)
{
    // The selected index is an attribute of the root. Its name and the key must match those used
    // in loadListArray, or the selection reads back as 0.
    juce::XmlElement root ("RefListArray");
    root.setAttribute (currentAttribute, current);

    for (auto* list : lists)
        root.addChildElement (list->writeToXml().release());

    storeAndSave (key, root);
    return root.getNumChildElements();
}

int PatchPersistence::saveUserLists()       { return saveListArray ("userLists", "currentUserList", lastSet, userLists); }
int PatchPersistence::saveLibraryLists()    { return saveListArray ("LibraryLists", "currentLibraryList", lastLibrary, libraryLists); }

int PatchPersistence::saveFactoryList()
{
    // Stores the separate factory list, not the factory patches' copies among the master patches.
    auto xml = factoryPatches.writeToXml();
    storeAndSave ("factoryPatchList", *xml);
    return xml->getNumChildElements();
}

//==============================================================================
int PatchPersistence::addFactoryPatchesToMaster()
{
    int added = 0;

    for (int i = 0; i < factoryPatches.size(); ++i)
    {
        auto* factory = factoryPatches.getAt (i);

        // A patch of that name keeps its content and is only marked as a factory patch. With eight
        // factory patches and three of the names present, five are copied and 5 is returned.
        if (auto* existing = findPatch (factory->getName()))
        {
            existing->setFactoryPatch (true);
            continue;
        }

        // A copy goes in, so later edits of the master patch leave the factory original alone.
        auto copy = std::make_unique<Patch> (*factory);
        copy->setFactoryPatch (true);

        if (masterPatches.addIfNew (copy.get()) >= 0)
            copy.release();

        // The list is brought up to date before each notification, so listeners find the new name
        // in it.
        rebuildRefList (masterPatches, *masterList, true);
        notifyPatchesAdded();
        ++added;
    }

    if (added > 0)
        rebuildRefList (masterPatches, *masterList, true);

    return added;
}

bool PatchPersistence::removePatchNamed (const juce::String& name)
{
    // An unknown name gives index -1, which removeAt refuses. The master list is not touched here;
    // callers have to rebuild it.
    return masterPatches.removeAt (masterPatches.indexOf (name));
}

bool PatchPersistence::removeNoSoundPatch()
{
    if (removePatchNamed ("No Sound"))
    {
        rebuildRefList (masterPatches, *masterList, true);
        return true;
    }

    // Reached when nothing was removed. The result is then true if any patch has an older format
    // version, so true does not prove that a patch was removed.
    for (int i = 0; i < masterPatches.size(); ++i)
        if (masterPatches.getAt (i)->getFormatVersion() < Patch::currentFormatVersion)
            return true;

    return false;
}

bool PatchPersistence::purgeOrphanPatches()
{
    // Names are collected before anything is deleted, since removal shifts the indices. The other
    // lists must be loaded by now: a patch named by the master list and the favorites counts 2 and
    // stays, but with the favorites not yet read it would count 1 and be dropped.
    juce::StringArray orphans;

    // Every patch is named by the master list; a user patch named by nothing
    // else is left over from an older run and is dropped.
    for (int i = 0; i < masterPatches.size(); ++i)
        if (auto* patch = masterPatches.getAt (i); ! patch->isFactoryPatch() && patch->getNumReferenceNames() <= 1)
            orphans.add (patch->getName());

    if (orphans.isEmpty())
        return false;

    // The master list lets go of the names before their patches go.
    masterList->releaseAllReferences();
    masterList->getNames().clear();

    for (auto& name : orphans)
        removePatchNamed (name);

    rebuildRefList (masterPatches, *masterList, true);
    return true;
}

bool PatchPersistence::addPatchIfNew (Patch* patch)
{
    // On true the master patches own the patch, on false the caller still does. The master list is
    // not rebuilt here.
    return patch != nullptr && masterPatches.addIfNew (patch) >= 0;
}

// Returns true only for a new name. A known patch is updated in place, so pointers to it stay
// valid, and save has no effect on that path.
bool PatchPersistence::addOrUpdatePatch (Patch& source, bool listOnly, bool save)
{
    const auto name = source.getName();

    if (auto* existing = findPatch (name))
    {
        // Compared before the update, because afterwards the difference would be gone.
        const bool differed = ! existing->isSameAs (source);
        // The selected slot belongs to the stored patch and is put back after the update, while
        // the slot number is taken from the source.
        const int selected = existing->getSelectedSlot();
        existing->updateFrom (source);

        if (differed)
            existing->markModified();

        existing->setSelectedSlot (selected);
        existing->setSlotNumber (source.getSlotNumber());

        if (! listOnly)
        {
            const int slot = existing->getSlotNumber();
            // The slot's old name is read first, so putting a patch back where it already was does
            // not notify anyone.
            const auto before = favoritesList->getSlotName (slot);

            if (putInSlot (favoritesListType, name, slot) && before != name)
                notifyFavoritesChanged();
        }
        else
        {
            masterList->add (name, false);
        }

        return false;
    }

    auto copy = std::make_unique<Patch> (source);

    if (masterPatches.addIfNew (copy.get()) >= 0)
        copy.release();

    // For a new patch, save rebuilds the master list here and writes the favorites below; the
    // patch data itself is not written to the settings.
    if (save)
        rebuildRefList (masterPatches, *masterList, true);

    if (! listOnly)
    {
        const int slot = source.getSlotNumber();
        bool filled = false;

        // A slot number outside the favorites leaves them unchanged, though the patch has still
        // been added.
        if (juce::isPositiveAndBelow (slot, favoritesList->getSlotCount()))
            filled = favoritesList->putNames (name, slot, false);

        if (save)
        {
            saveSlotted ("favoriteList", *favoritesList);
            notifyFavoritesChanged();
        }

        // Listeners hear of a filled slot even when nothing was saved.
        if (filled)
            notifyFavoritesChanged();
    }
    else
    {
        masterList->add (name, false);
    }

    return true;
}

bool PatchPersistence::addToMasterAndFavorites (Patch& patch)
{
    // A known name ends here, with neither the patch nor the favorites changed.
    if (hasPatch (patch.getName()))
        return false;

    auto copy = std::make_unique<Patch> (patch);

    if (masterPatches.addIfNew (copy.get()) >= 0)
        copy.release();

    rebuildRefList (masterPatches, *masterList, true);

    // A name already among the favorites keeps its slot instead of getting a second one.
    if (favoritesList->indexOf (patch.getName()) < 0)
        putInFirstFreeSlot (favoritesListType, patch.getName());

    // Passing true also returns factory patches to their kept XML, so unsaved edits to them are
    // lost at this point.
    saveMasterList (true);
    return true;
}

bool PatchPersistence::addFactoryPatchByName (const juce::String& name, bool notify)
{
    if (auto* existing = findPatch (name))
    {
        // The existing patch keeps its content, and false tells the caller that nothing was added.
        existing->setFactoryPatch (true);
        return false;
    }

    auto* factory = factoryPatches.getByName (name);

    if (factory == nullptr)
        return false;

    auto copy = std::make_unique<Patch> (*factory);
    copy->setFactoryPatch (true);

    if (masterPatches.addIfNew (copy.get()) >= 0)
        copy.release();

    // Without notify the master list does not show the new patch yet. A caller adding several
    // patches can then rebuild and notify once at the end.
    if (notify)
    {
        rebuildRefList (masterPatches, *masterList, true);
        notifyPatchesAdded();
    }

    return true;
}

void PatchPersistence::rebuildHardwareOnlyList (PatchList& patches, RefPatchList& list)
{
    // The list ends up in the order of the patches, with only those whose sounds all come from the
    // hardware synth.
    list.clear();

    for (int i = 0; i < patches.size(); ++i)
        if (auto* patch = patches.getAt (i); patch->allSoundsHardwareSynth())
            list.add (patch->getName(), true);
}

bool PatchPersistence::updateStoredPatch (PatchList& patches, Patch& patch, const juce::String& name)
{
    auto* stored = patches.getByName (name);

    if (stored == nullptr)
        return false;

    // The caller may pass the stored patch itself, which needs no copying. The change stays in
    // memory until the list is saved.
    if (stored != &patch)
        stored->updateFrom (patch);

    patch.clearModified();
    patch.markAsSaved();
    return true;
}

int PatchPersistence::writeUserPatchList (juce::PropertiesFile& target)
{
    // Exports the user patches found in the favorites, in slot order. With a factory patch in slot
    // 0, a user patch in slot 1 and slot 2 empty, one patch is written and 1 is returned.
    juce::XmlElement root ("patchlist");

    for (int slot = 0; slot < favoritesList->getSlotEntryCount(); ++slot)
    {
        auto* patch = findPatch (favoritesList->getSlotName (slot));

        if (patch == nullptr || patch->isFactoryPatch())
            continue;

        // The slot number is set before writing, so the exported element carries the patch's place
        // in the favorites. This changes the master patch too.
        patch->setSlotNumber (slot);
        // The second true embeds the plug-in states, unlike the normal save, so the exported entry
        // does not rely on separate state files.
        root.addChildElement (patch->writeToXml (true, true).release());
    }

    // Uses the key that loadMasterList reads, but in the given file rather than the user settings.
    target.setValue ("masterPatchList", &root);
    target.saveIfNeeded();

    notifyCurrentListChanged();
    notifyPatchesAdded();
    notifyFavoritesChanged();
    return root.getNumChildElements();
}

void PatchPersistence::markPluginAvailability (AppSettings& settings)
{
    for (int i = 0; i < masterPatches.size(); ++i)
    {
        auto* patch = masterPatches.getAt (i);

        // The loop includes both ends and relies on the slot types being consecutive, with vgrSlot
        // last.
        for (int slotType = Patch::holdSlot; slotType <= Patch::vgrSlot; ++slotType)
        {
            // The VGR sound has its own getter, and the casts give both branches the common base
            // type that the conditional needs.
            Instrument& slot = slotType == Patch::vgrSlot ? static_cast<Instrument&> (patch->getVgrSound())
                                                          : static_cast<Instrument&> (patch->getSlot (slotType));
            const auto& plugin = slot.getPluginRef();
            // A slot without a plug-in name is ready. A named plug-in must be known and not
            // blacklisted, so one that is known but blacklisted gives false.
            const bool ready = ! plugin.hasName()
                            || (settings.isKnownPlugin (plugin) && ! settings.isPluginBlacklisted (plugin));
            patch->setSoundSlotFlag (slotType, ready);
        }
    }
}
