/*
 * Holds the stored patches and the lists that refer to them by name, so a lookup by list position
 * ends in findPatch. The load methods turn settings keys into patches and lists, the save methods
 * lay them out as XML again and write the settings file, and notices tell the clients what
 * changed. While batchDepth is above zero, saves and rebuilds made through rebuildMasterList are
 * held as flags, and endBatch carries them out once. Saving the master patches reuses the text of
 * unchanged ones, so that cache has to follow their revisions. The lists must be loaded before
 * purgeOrphanPatches counts references.
 */
#include "PatchPersistence.h"

#include "base/AppSettings.h"
#include "base/KVLog.h"
#include "base/SettingsFile.h"
#include "base/UserPresenter.h"
#include "base/XmlLayout.h"
#include "base/GuardedXml.h"
#include "patches/record/Patch.h"
#include <optional>
#include <set>

namespace
{
    juce::CriticalSection& storeCreationLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    std::atomic<PatchPersistence*> storeInstance { nullptr };
    // Guarded by storeCreationLock. The lock lets the same thread in again, so a getInstance call
    // made while the constructor runs gets past it; this flag makes that call return null instead
    // of building a second store.
    bool creating = false;

    /** Tells the user on the message thread, after the caller has returned:
        the store is also called from jobs and while the program starts.
    */
    void tellUser (const juce::String& title, const juce::String& text)
    {
        // Logged first, so the text is kept even when there is no message manager to show it. The
        // lambda copies both strings because it runs after this call has returned.
        logWithTimestamp (text);

        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            juce::MessageManager::callAsync ([title, text] { UserPresenter::get().tell (title, text, "OK"); });
    }
}

//==============================================================================
PatchPersistence* PatchPersistence::getInstance()
{
    // The usual path takes no lock. The pointer is tested again under the lock below, because
    // another thread may have built the store between this load and the lock.
    if (auto* existing = storeInstance.load())
        return existing;

    const juce::ScopedLock sl (storeCreationLock());

    if (storeInstance.load() == nullptr && ! creating)
    {
        creating = true;
        storeInstance = new PatchPersistence();
        creating = false;
    }

    return storeInstance.load();
}

// The destructor clears storeInstance itself, so it needs no reset here. Without a store this
// deletes a null pointer, which does nothing.
void PatchPersistence::deleteInstance()
{
    const juce::ScopedLock sl (storeCreationLock());
    delete storeInstance.load();
}

bool PatchPersistence::hasInstance() noexcept
{
    return storeInstance.load() != nullptr;
}

// Removes the client and deletes the store with the last one. Both happen under the creation lock,
// so no other thread can build a new store halfway through. A caller must not use a store pointer
// it kept after this returns.
void PatchPersistence::releaseClient (IPatchPersistenceClient* client)
{
    const juce::ScopedLock sl (storeCreationLock());
    auto* store = storeInstance.load();

    if (store == nullptr)
        return;

    store->removeClient (client);

    if (store->getClientCount() == 0)
        delete store;
}

PatchPersistence::PatchPersistence()
{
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

// Timers stop first, so that no callback reaches a store whose lists are going. The lists are then
// reset by hand, because the references they release are kept on patches this store still holds.
PatchPersistence::~PatchPersistence()
{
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

    // Clears the global pointer if it names this object; if it names another, the exchange fails
    // and leaves it alone.
    PatchPersistence* self = this;
    storeInstance.compare_exchange_strong (self, nullptr);
}

//==============================================================================
bool PatchPersistence::addReference (const juce::String& patchName, const juce::String& listName)
{
    auto* patch = findPatch (patchName);

    if (patch == nullptr)
        return false;

    // The patch records the names of the lists that refer to it. purgeOrphanPatches counts these
    // names, so a list that adds or drops a patch without reporting it here would make that count
    // wrong.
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
    return patch != nullptr && patch->allSoundsHardwareSynth();
}

bool PatchPersistence::hasPatch (const juce::String& patchName)
{
    return masterPatches.indexOf (patchName) >= 0;
}

//==============================================================================
void PatchPersistence::ownershipWon()   { startTimer (0, 0); }
void PatchPersistence::ownershipLost()  { startTimer (1, 0); }

// Runs an ownership change later, from the timer, rather than inside the call that reported it.
// Timer 0 makes the store active, timer 1 makes it inactive and forgets the active client. Each
// timer stops itself first, so one start gives one change.
void PatchPersistence::timerCallback (int timerId)
{
    stopTimer (timerId);

    if (timerId == 0)
    {
        active = true;
    }
    else if (timerId == 1)
    {
        active = false;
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
    // Callers must expect null: an unknown type gives it, and so does a song or library index
    // outside its array. The master list catches up on a held rebuild before it is handed out, so
    // a reader within a batch sees the current patches.
    switch (listType)
    {
        case factoryListType:           return factoryList.get();
        case masterListType:            applyPendingMasterRebuild(); return masterList.get();
        case favoritesListType:         return favoritesList.get();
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
    return masterPatches.getByName (name);
}

// Gets a name from the list and then the patch of that name from the master patches. For a slotted
// list the index is a slot number, for any other list it is a position among the names, so the two
// kinds must be asked differently.
Patch* PatchPersistence::getPatch (int index, int listType, IPatchPersistenceClient* client)
{
    auto* list = getList (listType, client);

    if (list == nullptr)
        return nullptr;

    if (auto* slotted = dynamic_cast<SlottedRefPatchList*> (list))
        return findPatch (slotted->getSlotName (index));

    return findPatch (list->getName (index));
}

Patch* PatchPersistence::getPatchInHardwareSlot (int slot)
{
    return findPatch (rk4List->getSlotName (slot));
}

// Makes the list name exactly the given patches, in their order. References are released while the
// names are still there to say which patches they belong to; clearing the names first would leave
// the references behind.
void PatchPersistence::rebuildRefList (PatchList& patches, RefPatchList& list, bool force)
{
    // A direct rebuild of the master list also settles a held one, so endBatch does not repeat the
    // work.
    if (&list == masterList.get())
        masterRebuildHeld = false;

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
SettingsFile& PatchPersistence::settingsFile()
{
    return *AppSettings::getInstance()->getUserSettings();
}

// Hands the element over to the caller, who may change it. Null means that the key holds nothing
// that parses, and callers then leave their lists as they are.
std::unique_ptr<juce::XmlElement> PatchPersistence::parseKey (const juce::String& key)
{
    // The element the settings file was read as, while nobody changed the
    // value since: the stored lists are parsed once, not again from text.
    if (auto loaded = settingsFile().takeLoadedXml (key))
        return loaded;

    return GuardedXml::parse (settingsFile().getValue (key));
}

/** The key's element for reading only: the one the file was read as, left in
    place for the load that takes it, or else parsed into the holder.
*/
const juce::XmlElement* PatchPersistence::readKey (const juce::String& key, std::unique_ptr<juce::XmlElement>& parsed)
{
    if (auto* loaded = settingsFile().findLoadedXml (key))
        return loaded;

    // The holder owns the parsed element, so it has to live as long as the returned pointer is
    // used.
    parsed = GuardedXml::parse (settingsFile().getValue (key));
    return parsed.get();
}

// Gives the settings file the value in two forms, the one-line text and the lines as they stand in
// the file. It does not write the file; that takes saveOrHold or saveSettingsFile.
void PatchPersistence::storeValue (const juce::String& key, juce::XmlElement& element)
{
    const auto text = XmlLayout::singleLine (element);
    settingsFile().setXmlText (key, text, XmlLayout::linesAsStored (element, text, SettingsFile::valueDepth));
}

void PatchPersistence::saveOrHold()
{
    if (batchDepth > 0)
        saveHeld = true;
    else
        saveSettingsFile();
}

// Returns whether the user file is up to date on disk. If saveNow reports a failure but the user
// file has nothing left to save, the failure belongs to the other file and this still returns
// true.
bool PatchPersistence::saveSettingsFile()
{
    // The patches live in the user file; the all-users twin does not decide.
    lastSaveFailed = ! AppSettings::getInstance()->saveNow() && settingsFile().needsToBeSaved();

    if (! lastSaveFailed)
    {
        saveFailureTold = false;
        return true;
    }

    // Once until a save works again: every later save fails for the same reason.
    if (! std::exchange (saveFailureTold, true))
    {
        auto problem = settingsFile().getSaveProblem();

        if (problem.isEmpty())
            problem = "\"" + settingsFile().getFile().getFullPathName() + "\" cannot be written";

        tellUser ("Patches Not Saved", "Could not save your patches: " + problem + ".\n\n"
                                       "Your changes stay marked as unsaved; the program tries again at the next save.");
    }

    return false;
}

void PatchPersistence::storeAndSave (const juce::String& key, juce::XmlElement& element)
{
    storeValue (key, element);
    saveOrHold();
}

//==============================================================================
void PatchPersistence::rebuildMasterList()
{
    // In a batch the rebuild is put off, and the list is out of date until
    // applyPendingMasterRebuild runs. Code that reads or extends masterList directly has to call
    // that first.
    if (batchDepth > 0)
        masterRebuildHeld = true;
    else
        rebuildRefList (masterPatches, *masterList, true);
}

void PatchPersistence::applyPendingMasterRebuild()
{
    if (masterRebuildHeld)
        rebuildRefList (masterPatches, *masterList, true);
}

// Returns true when the notice was taken over for endBatch, so the caller must not send it now.
// Notices are bits, so the same one held five times is still sent once.
bool PatchPersistence::holdNotice (int notice)
{
    if (batchDepth == 0)
        return false;

    heldNotices |= notice;
    return true;
}

// Does the held work in a fixed order: rebuild, store, save, clear the modified marks, notify.
// Notices come last so that clients who read the store in answer find the finished lists and the
// result of the save.
void PatchPersistence::endBatch()
{
    applyPendingMasterRebuild();

    // The held writes, each once, as they stand now; then one save.
    for (auto& held : std::exchange (heldSlottedLists, {}))
        storeValue (held.first, *held.second->writeToXml());

    // The flag is taken and cleared before the work. It is kept in a local because the modified
    // marks further down depend on it too.
    const bool masterHeld = std::exchange (masterSaveHeld, false);

    if (masterHeld)
    {
        int written = 0;
        storeMasterPatches (written, std::exchange (factoryResetHeld, false));
    }

    // True when no save was held or when the held save worked. saveMasterList sets saveHeld
    // together with masterSaveHeld, so with masterHeld set, true here means that the file was
    // really written.
    const bool saved = ! std::exchange (saveHeld, false) || saveSettingsFile();

    if (masterHeld && saved)
        for (int i = 0; i < masterPatches.size(); ++i)
            masterPatches.getAt (i)->clearModified();

    // Cleared before the calls, so a bit set by a client while it handles a notice is kept for a
    // later batch instead of being wiped out here.
    const int notices = std::exchange (heldNotices, 0);

    if (notices & noticeCurrentList)    notifyCurrentListChanged();
    if (notices & noticePatchesAdded)   notifyPatchesAdded();
    if (notices & noticeFavorites)      notifyFavoritesChanged();
    if (notices & noticeHardwareList)   notifyHardwareListChanged();
    if (notices & noticeSongs)          notifySongsChanged();
}

// Reads the stored patches and keeps their texts for the next save. Unreadable elements are taken
// out first, because the texts are matched to elements and patches by position. A missing key
// leaves the patches alone, and the master list is rebuilt in either case.
void PatchPersistence::loadMasterList()
{
    const AppSettings::ScopedAuditionListing auditionTexts;

    if (auto xml = parseKey ("masterPatchList"))
    {
        setAsideUnreadablePatches (*xml);

        // Until a patch changes it is written as the file holds it, so the
        // first save after a load lays out only what changed since.
        LoadedTexts texts;
        // The count is taken after elements were set aside. With ten stored and one set aside,
        // nine no longer match the ten in the value, so no text is reused and the next save lays
        // out the whole list.
        const bool found = findLoadedTexts (xml->getNumChildElements(), texts);
        masterPatches.readFromXml (*xml, found ? &texts.singleLines : nullptr);

        if (found)
            keepTextsAsLoaded (texts);
    }

    rebuildRefList (masterPatches, *masterList, true);
}

void PatchPersistence::setAsideUnreadablePatches (juce::XmlElement& list)
{
    // The store knows a patch by its name: an element without one, or with
    // the name of an earlier one, cannot be held and would be gone from the
    // file at the next save. It is kept as it is, under a key of its own.
    std::set<juce::String> names;
    std::unique_ptr<juce::XmlElement> aside;
    int added = 0;

    for (auto* child = list.getFirstChildElement(); child != nullptr;)
    {
        // Fetched before the child may be unlinked, since an unlinked element no longer leads to
        // its old neighbour.
        auto* next = child->getNextElement();

        if (child->getTagName().equalsIgnoreCase ("patch"))
        {
            const auto name = child->getStringAttribute ("name");

            // For the names A, empty, A, the first element stays and the other two are set aside:
            // the insert fails for a name already in the set. The empty test comes first, so an
            // empty name never enters the set.
            if (name.isEmpty() || ! names.insert (name).second)
            {
                if (aside == nullptr)
                    aside = parseKey (unreadablePatchesKey);

                if (aside == nullptr)
                    aside = std::make_unique<juce::XmlElement> ("patchlist");

                // Unlinked without being deleted, so the unique_ptr can own it. It then either
                // moves into the aside list or, if an equal element is kept there already, is
                // deleted at the end of this block.
                list.removeChildElement (child, false);
                std::unique_ptr<juce::XmlElement> element (child);

                // Still in the list from an earlier start that did not save it.
                bool known = false;

                for (auto* kept : aside->getChildIterator())
                    known = known || kept->isEquivalentTo (element.get(), false);

                if (! known)
                {
                    aside->addChildElement (element.release());
                    ++added;
                }
            }
        }

        child = next;
    }

    // Elements that were all kept before cause no new write and no message, so the user is not
    // told of the same patches at every start.
    if (added == 0)
        return;

    storeValue (unreadablePatchesKey, *aside);

    const auto where = juce::String (" kept unchanged in the settings file under \"") + unreadablePatchesKey
                     + "\"; all other patches are loaded.";
    tellUser ("Patches Not Read",
              added == 1 ? "One of your stored patches could not be read: it has no name, or the name of another patch.\n\n"
                           "It is" + where
                         : juce::String (added) + " of your stored patches could not be read: they have no name, or the name "
                           "of another patch.\n\nThey are" + where);
}

// Cuts the stored master list into one text per patch, both as one-line text and as file lines. It
// returns false at the first thing that does not fit, and the caller then reuses nothing. The
// written state is cleared first, so a failure leaves an empty cache and not an old one.
bool PatchPersistence::findLoadedTexts (int numChildren, LoadedTexts& texts)
{
    writtenPatches.clear();
    writtenOrder.clear();
    storedMasterText = {};

    texts.value = settingsFile().getValue ("masterPatchList");
    const auto* lines = settingsFile().findStoredLines ("masterPatchList");

    if (lines == nullptr)
        return false;

    const auto* valueText = texts.value.toRawUTF8();
    const auto valueSize = texts.value.getNumBytesAsUTF8();
    const auto* linesText = static_cast<const char*> (lines->getData());
    const auto linesSize = lines->getSize();
    std::vector<juce::Range<size_t>> inValue, list, inLines;

    // The lines: the indented "VALUE" element holding the "patchlist" element.
    if (! XmlLayout::findChildElements (valueText, valueSize, 0, inValue)
         || ! XmlLayout::findChildElements (linesText, linesSize, 2, list) || list.size() != 1
         || ! XmlLayout::findChildElements (linesText, linesSize, list[0].getStart(), inLines)
         || inValue.size() != inLines.size() || inValue.size() != (size_t) numChildren)
        return false;

    // Each child a patch element, on lines of its own at its depth.
    const auto indent = (size_t) (2 * (SettingsFile::valueDepth + 1));
    const auto lineStart = juce::String (XmlLayout::lineEnd) + juce::String::repeatedString (" ", (int) indent) + "<patch";
    const auto lineStartSize = lineStart.getNumBytesAsUTF8();

    for (size_t i = 0; i < inValue.size(); ++i)
    {
        const auto single = inValue[i], own = inLines[i];

        // The length test keeps the first compare within the element. The start test makes sure
        // that the line break and indent lie inside the buffer before the second compare steps
        // back over them; with an indent of 6 it starts 8 bytes before the tag.
        if (single.getLength() < 7 || memcmp (valueText + single.getStart(), "<patch", 6) != 0
             || own.getStart() < indent + 2
             || memcmp (linesText + own.getStart() - indent - 2, lineStart.toRawUTF8(), lineStartSize) != 0)
            return false;

        texts.singleLines.add (juce::String (juce::CharPointer_UTF8 (valueText + single.getStart()),
                                             juce::CharPointer_UTF8 (valueText + single.getEnd())));
        // The slice takes in the indent but not the line break before it, because
        // storeMasterPatches writes a line break ahead of every patch.
        texts.lines.push_back ({ linesText + own.getStart() - indent, own.getEnd() - own.getStart() + indent });
    }

    return true;
}

// Fills the save cache from the loaded texts. Patch i belongs to text i only if every element
// became a patch; one that was dropped would shift all later pairs, so a different count keeps
// nothing.
void PatchPersistence::keepTextsAsLoaded (const LoadedTexts& texts)
{
    if ((size_t) masterPatches.size() != texts.lines.size())
        return;

    std::vector<const Patch*> order;

    for (int i = 0; i < masterPatches.size(); ++i)
    {
        auto* patch = masterPatches.getAt (i);

        // A patch of an older format is written anew at the next save.
        if (patch->getFormatVersion() != Patch::currentFormatVersion)
            continue;

        auto& text = writtenPatches[patch];
        text.revision = patch->getKeptXmlRevision();
        text.singleLine = patch->getKeptText();
        text.lines = texts.lines[(size_t) i];

        if (! patch->isFactoryPatch())
            order.push_back (patch);
    }

    // The value holds every patch read; one that is not written makes the next save store the list.
    if (order.size() == texts.lines.size())
    {
        writtenOrder = std::move (order);
        storedMasterText = texts.value;
    }
}

// Loads the factory patches, or makes and saves eight defaults from the mixer state when none are
// stored. Both factory lists are rebuilt afterwards, since they name patches by what was loaded.
void PatchPersistence::loadFactoryPatches (const juce::MemoryBlock& mixerState)
{
    const AppSettings::ScopedAuditionListing auditionTexts;

    if (auto xml = parseKey ("factoryPatchList"))
        factoryPatches.readFromXml (*xml);

    if (factoryPatches.size() == 0)
    {
        for (int i = 1; i <= 8; ++i)
        {
            auto patch = std::make_unique<Patch>();
            patch->setStateFileBaseName ("Factory" + juce::String (i));
            patch->setFactoryPatch (true);
            patch->applyMixerState (mixerState);

            // A result of zero or more means that the list took the pointer, so ownership is
            // released. For a refused patch the unique_ptr keeps it and deletes it. The other
            // callers of addIfNew in this class follow the same rule.
            if (factoryPatches.addIfNew (patch.get()) >= 0)
                patch.release();
        }

        saveFactoryList();
    }

    rebuildRefList (factoryPatches, *factoryList, true);
    rebuildFactoryHardwareList();
}

void PatchPersistence::rebuildFactoryHardwareList()
{
    factoryHardwareList->clear();

    for (int i = 0; i < factoryPatches.size(); ++i)
        if (auto* patch = factoryPatches.getAt (i); patch->allSoundsHardwareSynth())
            factoryHardwareList->add (patch->getName(), true);
}

// Appends the stored lists to the array without clearing it, so a second call would add them
// again. With keepUnknownNames the names are copied straight from the elements; otherwise the list
// reads its element itself.
void PatchPersistence::loadListArray (const juce::String& key, const juce::String& currentAttribute,
                                      juce::OwnedArray<RefPatchList>& lists, bool keepUnknownNames)
{
    auto xml = parseKey (key);

    if (xml == nullptr)
        return;

    lastSet = xml->getIntAttribute (currentAttribute, 0);

    for (auto* child : xml->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("RefPatchList"))
            continue;

        auto list = std::make_unique<RefPatchList> (this);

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
    if (auto xml = parseKey (key))
        list.readFromXml (*xml);
}

void PatchPersistence::loadFavoriteList()           { loadSlotted ("favoriteList", *favoritesList); }
void PatchPersistence::loadFavoriteHardwareList()   { loadSlotted ("favoriteHardwareList", *favoriteHardwareList); }
void PatchPersistence::loadRk4List()                { loadSlotted ("rk4List", *rk4List); }

//==============================================================================
void PatchPersistence::storeMasterPatches (int& written, bool resetFactoryPatches)
{
    // Each user patch is written as its element, as ever; a patch that has
    // not changed since its text was made (it says so itself) reuses that
    // text, so a save builds and lays out only the patches that changed, and
    // stores nothing when none did and the list is the one stored last.
    static const auto frame = []
    {
        std::pair<juce::MemoryBlock, juce::MemoryBlock> f;
        XmlLayout::frameAt (juce::XmlElement ("patchlist"), SettingsFile::valueDepth, f.first, f.second);
        return f;
    }();

    // Resetting a factory patch reads its audition text again: one listing
    // of the folder for all of them, not a file check each.
    std::optional<AppSettings::ScopedAuditionListing> auditionTexts;

    if (resetFactoryPatches)
        auditionTexts.emplace();

    // The cache is rebuilt from the patches that are still there. It is keyed by patch address, so
    // an entry left for a deleted patch could be taken for a new patch at the same address.
    std::unordered_map<const Patch*, WrittenPatch> stillWritten;
    stillWritten.reserve ((size_t) masterPatches.size());
    std::vector<const Patch*> order;
    order.reserve ((size_t) masterPatches.size());
    bool textChanged = false;
    written = 0;

    for (int i = 0; i < masterPatches.size(); ++i)
    {
        auto* patch = masterPatches.getAt (i);

        if (! patch->isFactoryPatch())
        {
            auto before = writtenPatches.find (patch);
            const bool known = before != writtenPatches.end();
            WrittenPatch text;

            // The text is reused only if it was made from the patch's present revision and the
            // patch has no changes waiting to be written. Either test failing leads to a new text.
            if (known && before->second.revision == patch->getKeptXmlRevision() && ! patch->hasUnwrittenChanges())
            {
                text = std::move (before->second);
            }
            else
            {
                // The revision and the text are read after writeToXml, so the cache entry
                // describes what was just written and not the state before it.
                auto element = patch->writeToXml (true, false);
                text.revision = patch->getKeptXmlRevision();
                text.singleLine = patch->getKeptText(); // the element's one-line text, shared with the patch

                // A patch can be written again and come out the same, for instance after a change
                // that was taken back. Its file lines are then still right, and textChanged stays
                // false so that the list need not be stored.
                if (known && before->second.singleLine == text.singleLine)
                {
                    text.lines = std::move (before->second.lines);
                }
                else
                {
                    text.lines = XmlLayout::linesAsStored (*element, text.singleLine, SettingsFile::valueDepth + 1);
                    textChanged = true;
                }
            }

            ++written;
            order.push_back (patch);
            stillWritten[patch] = std::move (text);
        }
        else if (resetFactoryPatches)
        {
            // The factory patch is put back to its kept element. The factory mark is set again
            // after the read, because without it this patch would be written among the user
            // patches.
            if (auto kept = patch->getKeptXml())
            {
                patch->readFromXml (*kept, false);
                patch->setFactoryPatch (true);
            }
        }
    }

    // From here on the member holds just the patches of this pass, and the old entries go with the
    // local map.
    writtenPatches.swap (stillWritten);

    // The value still the very text stored last, for the same patches in the same order.
    const bool unchanged = ! textChanged && order == writtenOrder
                            && storedMasterText.isNotEmpty()
                            && settingsFile().getValue ("masterPatchList").getCharPointer().getAddress()
                                   == storedMasterText.getCharPointer().getAddress();

    if (unchanged)
        return;

    // Each text is copied once, into what the settings file keeps: the value
    // on one line and the lines of its "VALUE" element, each sized up front.
    static const auto valueFrame = []
    {
        std::pair<juce::MemoryBlock, juce::MemoryBlock> f;
        SettingsFile::valueFrame ("masterPatchList", f.first, f.second);
        return f;
    }();

    // Sizes are added up in advance so that the buffers need not grow while a long list is copied.
    // The 2 for each patch below is room for its line break.
    size_t singleLineSize = 64, linesSize = valueFrame.first.getSize() + valueFrame.second.getSize() + 64;

    for (auto* patch : order)
    {
        const auto& text = writtenPatches[patch];
        singleLineSize += text.singleLine.getNumBytesAsUTF8();
        linesSize += text.lines.getSize() + 2;
    }

    juce::String singleLine;
    singleLine.preallocateBytes (singleLineSize);
    juce::MemoryBlock valueLines;
    valueLines.ensureSize (linesSize + frame.first.getSize() + frame.second.getSize());

    {
        // The stream starts at the beginning of the block, which may be larger than what gets
        // written. The block gets its final size when the stream goes, so this scope has to end
        // before valueLines is moved away.
        juce::MemoryOutputStream lines (valueLines, false);
        lines << valueFrame.first << XmlLayout::lineEnd;

        // An element without children is a single tag, so there is no opening and closing part to
        // write patches between and the frame cannot be used.
        if (order.empty())
        {
            juce::XmlElement empty ("patchlist");
            singleLine = XmlLayout::singleLine (empty);
            lines << XmlLayout::linesAt (empty, SettingsFile::valueDepth);
        }
        else
        {
            singleLine << "<patchlist>";
            lines << frame.first;

            for (auto* patch : order)
            {
                const auto& text = writtenPatches[patch];
                singleLine << text.singleLine;
                lines << XmlLayout::lineEnd << text.lines;
            }

            singleLine << "</patchlist>";
            lines << frame.second;
        }

        lines << valueFrame.second;
    }

    settingsFile().setXmlValueLines ("masterPatchList", singleLine, std::move (valueLines));
    // Read back from the settings file, and not copied from singleLine, so that it shares the
    // buffer whose address the next save compares.
    storedMasterText = settingsFile().getValue ("masterPatchList");
    writtenOrder = std::move (order);
}

PatchPersistence::WrittenPatch PatchPersistence::writePatchText (Patch& patch)
{
    WrittenPatch text;
    auto element = patch.writeToXml (true, false);
    text.revision = patch.getKeptXmlRevision();
    text.singleLine = patch.getKeptText();
    text.lines = XmlLayout::linesAsStored (*element, text.singleLine, SettingsFile::valueDepth + 1);
    return text;
}

// Makes the text of one patch ahead of the save, which then finds a matching revision and just
// copies it. The patch must be the very object in the master patches: the cache goes by address,
// so a copy of the same name is ignored.
void PatchPersistence::prepareToSave (Patch& patch)
{
    if (! patch.isFactoryPatch() && findPatch (patch.getName()) == &patch)
    {
        writtenPatches[&patch] = writePatchText (patch);

        // The prepared text is not in the stored list yet: the next save stores it.
        storedMasterText = {};
    }
}

// Returns the number of user patches, which within a batch is counted without writing anything.
// Outside a batch the list is stored and the file saved before the notices go out.
int PatchPersistence::saveMasterList (bool resetFactoryPatches)
{
    int written = 0;

    if (batchDepth > 0)
    {
        // Written once at the end of the batch, as the patches stand then;
        // they are marked saved there when the file was written.
        masterSaveHeld = saveHeld = true;
        // Once one caller in the batch has asked for the reset it stays asked for, even if a later
        // call passes false.
        factoryResetHeld = factoryResetHeld || resetFactoryPatches;

        for (int i = 0; i < masterPatches.size(); ++i)
            if (! masterPatches.getAt (i)->isFactoryPatch())
                ++written;
    }
    else
    {
        storeMasterPatches (written, resetFactoryPatches);

        // A patch that did not reach the disk stays modified.
        if (saveSettingsFile())
            for (int i = 0; i < masterPatches.size(); ++i)
                masterPatches.getAt (i)->clearModified();
    }

    notifyCurrentListChanged();
    notifyPatchesAdded();
    notifyFavoritesChanged();
    return written;
}

// Returns how many slots are in use. Within a batch there is no element to count yet, so the slots
// with a name are counted instead.
int PatchPersistence::saveSlotted (const juce::String& key, SlottedRefPatchList& list)
{
    if (batchDepth > 0)
    {
        // Written once at the end of the batch.
        heldSlottedLists[key] = &list;
        saveHeld = true;
        int used = 0;

        for (int slot = 0; slot < list.getSlotEntryCount(); ++slot)
            if (list.getSlotName (slot).isNotEmpty())
                ++used;

        return used;
    }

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

// Saves the slotted list of the given type. Any other type returns 0 and sends no notice.
int PatchPersistence::saveSlottedList (int listType)
{
    int count = 0;

    switch (listType)
    {
        case favoritesListType:         count = saveSlotted ("favoriteList", *favoritesList); break;
        case favoriteHardwareListType:  count = saveSlotted ("favoriteHardwareList", *favoriteHardwareList); break;
        case rk4ListType:               count = saveSlotted ("rk4List", *rk4List); break;
        default:                        return 0;
    }

    notifyFavoritesChanged();
    return count;
}

int PatchPersistence::saveListArray (const juce::String& key, const juce::String& currentAttribute, int current,
                                     juce::OwnedArray<RefPatchList>& lists)
{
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

        // A patch of that name is kept as it is and merely marked as a factory patch. From then on
        // storeMasterPatches leaves it out of the stored user patches.
        if (auto* existing = findPatch (factory->getName()))
        {
            existing->setFactoryPatch (true);
            continue;
        }

        // Copied because the factory patches and the master patches each own their objects; a
        // shared pointer would be deleted twice.
        auto copy = std::make_unique<Patch> (*factory);
        copy->setFactoryPatch (true);

        if (masterPatches.addIfNew (copy.get()) >= 0)
            copy.release();

        ++added;
    }

    // One rebuild and one notice for the whole merge, however many joined.
    if (added > 0)
    {
        rebuildRefList (masterPatches, *masterList, true);
        notifyPatchesAdded();
    }

    return added;
}

bool PatchPersistence::removePatchNamed (const juce::String& name)
{
    return masterPatches.removeAt (masterPatches.indexOf (name));
}

// Returns true in two cases: the named patch was removed, or some patch still has a format version
// below the current one. The scan runs only when nothing was removed, and the second case changes
// nothing here.
bool PatchPersistence::removeNoSoundPatch()
{
    if (removePatchNamed ("No Sound"))
    {
        rebuildRefList (masterPatches, *masterList, true);
        return true;
    }

    for (int i = 0; i < masterPatches.size(); ++i)
        if (masterPatches.getAt (i)->getFormatVersion() < Patch::currentFormatVersion)
            return true;

    return false;
}

// Drops user patches that have at most one reference name. A patch in the master list and in one
// favorite slot has two and stays. Every list that refers to patches has to be loaded before this
// runs, or its patches would count as left over.
bool PatchPersistence::purgeOrphanPatches()
{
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
    masterPatches.removeFirstOfEach (orphans);

    rebuildRefList (masterPatches, *masterList, true);
    return true;
}

// On true the master patches own the pointer. On false it still belongs to the caller, who has to
// delete it.
bool PatchPersistence::addPatchIfNew (Patch* patch)
{
    return patch != nullptr && masterPatches.addIfNew (patch) >= 0;
}

// Returns true when the name was new and false when a patch of that name was updated. An update
// changes the stored object in place, so pointers to it and the names in the lists stay good.
bool PatchPersistence::addOrUpdatePatch (Patch& source, bool listOnly, bool save)
{
    const auto name = source.getName();

    if (auto* existing = findPatch (name))
    {
        // Compared before updateFrom, since afterwards the two would no longer show a difference.
        // The selected slot is saved here as well, because the update must not move the user's
        // selection.
        const bool differed = ! existing->isSameAs (source);
        const int selected = existing->getSelectedSlot();
        existing->updateFrom (source);

        if (differed)
            existing->markModified();

        existing->setSelectedSlot (selected);
        existing->setSlotNumber (source.getSlotNumber());

        if (! listOnly)
        {
            const int slot = existing->getSlotNumber();
            const auto before = favoritesList->getSlotName (slot);

            // The notice is sent only if the slot held another name before, so updating a patch in
            // its own slot stays quiet.
            if (putInSlot (favoritesListType, name, slot) && before != name)
                notifyFavoritesChanged();
        }
        else
        {
            // A held rebuild is done first, so that the name is added to a list that already
            // matches the patches.
            applyPendingMasterRebuild();
            masterList->add (name, false);
        }

        return false;
    }

    auto copy = std::make_unique<Patch> (source);

    if (masterPatches.addIfNew (copy.get()) >= 0)
        copy.release();

    if (save)
        rebuildMasterList();

    if (! listOnly)
    {
        const int slot = source.getSlotNumber();
        bool filled = false;

        // Slot numbers run from 0 to the slot count minus one. A patch with a number outside that
        // range joins the master patches without taking a favorite slot.
        if (juce::isPositiveAndBelow (slot, favoritesList->getSlotCount()))
            filled = favoritesList->putNames (name, slot, false);

        if (save)
        {
            saveSlotted ("favoriteList", *favoritesList);
            notifyFavoritesChanged();
        }

        if (filled)
            notifyFavoritesChanged();
    }
    else
    {
        applyPendingMasterRebuild();
        masterList->add (name, false);
    }

    return true;
}

// Adds a copy under a new name, gives it a free favorite slot unless the favorites already name
// it, and saves. A known name returns false and changes nothing. The save passes true, so it also
// puts factory patches back to their kept elements.
bool PatchPersistence::addToMasterAndFavorites (Patch& patch)
{
    if (hasPatch (patch.getName()))
        return false;

    auto copy = std::make_unique<Patch> (patch);

    if (masterPatches.addIfNew (copy.get()) >= 0)
        copy.release();

    rebuildRefList (masterPatches, *masterList, true);

    if (favoritesList->indexOf (patch.getName()) < 0)
        putInFirstFreeSlot (favoritesListType, patch.getName());

    saveMasterList (true);
    return true;
}

// Returns true only when a copy was added. A patch already there is marked as a factory patch and
// gives false, as an unknown name does. With notify off, the caller has to rebuild the master list
// and send the notice, for example once after adding several.
bool PatchPersistence::addFactoryPatchByName (const juce::String& name, bool notify)
{
    if (auto* existing = findPatch (name))
    {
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

    if (notify)
    {
        rebuildRefList (masterPatches, *masterList, true);
        notifyPatchesAdded();
    }

    return true;
}

void PatchPersistence::rebuildHardwareOnlyList (PatchList& patches, RefPatchList& list)
{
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

    // The caller may pass the stored patch itself, which needs no copying onto itself. In either
    // case the marks below are set on the patch that was passed in.
    if (stored != &patch)
        stored->updateFrom (patch);

    patch.clearModified();
    patch.markAsSaved();
    return true;
}

// Writes the user patches found in the favorite slots to another properties file, in slot order.
// Empty slots, unknown names and factory patches are left out. The result is the number of patches
// written.
int PatchPersistence::writeUserPatchList (juce::PropertiesFile& target)
{
    juce::XmlElement root ("patchlist");
    std::vector<std::unique_ptr<juce::XmlElement>> elements;

    for (int slot = 0; slot < favoritesList->getSlotEntryCount(); ++slot)
    {
        auto* patch = findPatch (favoritesList->getSlotName (slot));

        if (patch == nullptr || patch->isFactoryPatch())
            continue;

        // Set before writing, so that the element is made with the slot the patch has now. This
        // changes the stored patch too, not just the output.
        patch->setSlotNumber (slot);
        elements.push_back (patch->writeToXml (true, true));
    }

    // Linked from the back: appending walks the children every time.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        root.prependChildElement (it->release());

    target.setValue ("masterPatchList", &root);
    target.saveIfNeeded();

    notifyCurrentListChanged();
    notifyPatchesAdded();
    notifyFavoritesChanged();
    return root.getNumChildElements();
}

// Works out for every sound slot of every master patch whether its plugin can be used, and stores
// the answer as a flag on the patch. The flags reflect the settings at the time of the call, so it
// has to run again when the known or blacklisted plugins change.
void PatchPersistence::markPluginAvailability (AppSettings& settings)
{
    for (int i = 0; i < masterPatches.size(); ++i)
    {
        auto* patch = masterPatches.getAt (i);

        for (int slotType = Patch::holdSlot; slotType <= Patch::vgrSlot; ++slotType)
        {
            // The last slot type has its own accessor and its own type, so it must not go through
            // getSlot. Both branches are cast to Instrument because the conditional needs one
            // common type.
            Instrument& slot = slotType == Patch::vgrSlot ? static_cast<Instrument&> (patch->getVgrSound())
                                                          : static_cast<Instrument&> (patch->getSlot (slotType));
            const auto& plugin = slot.getPluginRef();
            // A slot that names no plugin needs none and counts as ready. A named plugin has to be
            // known and not blacklisted, so one that is known but blacklisted gives false.
            const bool ready = ! plugin.hasName()
                            || (settings.isKnownPlugin (plugin) && ! settings.isPluginBlacklisted (plugin));
            patch->setSoundSlotFlag (slotType, ready);
        }
    }
}
