#pragma once

#include "device/channels/Arbitrator.h"
#include "patches/record/ClientData.h"
#include "IPatchPersistenceClient.h"
#include "patches/lists/IPatchReferenceClient.h"
#include "KVUndoManager.h"
#include "patches/files/PatchCsvColumns.h"
#include "patches/lists/PersistentPatchList.h"
#include "patches/lists/SlottedRefPatchList.h"

#include <juce_events/juce_events.h>

#include <map>
#include <unordered_map>
#include <vector>

class AppSettings;
class SettingsFile;
class Patch;
class IPlayModel;

/** The list types by which the store's operations name a list. */
enum PatchListType
{
    factoryListType = 0,
    masterListType = 1,
    favoritesListType = 2,
    songListType = 3,
    factoryHardwareListType = 4,
    favoriteHardwareListType = 5,
    rk4ListType = 6,
    libraryListType = 7
};

/** The keeper of every patch and every list of patch names: the patch bodies,
    the built-in lists, the songs and the libraries, each stored as XML text
    under its own key of the user settings file. Clients register to keep
    their own selection here and to hear of changes.

    One store exists per process; reach it through getInstance. Everything
    runs on the message thread.
*/
class PatchPersistence : public IPatchReferenceClient,
                         public Arbitrator,
                         private juce::MultiTimer
{
public:
    static PatchPersistence* getInstance();

    /** Destroys the store so that the next getInstance builds a fresh one.
        The program never does this; tests do, between data roots.
    */
    static void deleteInstance();

    /** Unregisters the client from the store, if one exists, and deletes the
        store under its creation lock when no client remains.
    */
    static void releaseClient (IPatchPersistenceClient* client);

    /** Whether the store exists now; never creates it. */
    static bool hasInstance() noexcept;

    ~PatchPersistence() override;

    //==============================================================================
    // Reference counts of the lists this store owns.
    bool addReference (const juce::String& patchName, const juce::String& listName) override;
    bool removeReference (const juce::String& patchName, const juce::String& listName) override;
    bool isHardwareOnlyPatch (const juce::String& patchName) override;
    bool hasPatch (const juce::String& patchName) override;

    //==============================================================================
    void ownershipWon() override;
    void ownershipLost() override;

    //==============================================================================
    /** The list of that type; songs and libraries are the client's current
        one. Null for an unknown type or a set index outside the array.
    */
    RefPatchList* getList (int listType, IPatchPersistenceClient* client);
    RefPatchList* getClientList (IPatchPersistenceClient* client);

    Patch* findPatch (const juce::String& name) const;
    Patch* getPatch (int index, int listType, IPatchPersistenceClient* client);
    Patch* getPatchInHardwareSlot (int slot);

    void rebuildRefList (PatchList& patches, RefPatchList& list, bool force);
    void initDisplayedNames();

    PersistentPatchList& getMasterPatches()             { return masterPatches; }
    PersistentPatchList& getFactoryPatches()            { return factoryPatches; }
    RefPatchList& getMasterList()                       { applyPendingMasterRebuild(); return *masterList; }
    RefPatchList& getFactoryList()                      { return *factoryList; }
    RefPatchList& getFactoryHardwareList()              { return *factoryHardwareList; }
    SlottedRefPatchList& getFavoritesList()             { return *favoritesList; }
    SlottedRefPatchList& getFavoriteHardwareList()      { return *favoriteHardwareList; }
    SlottedRefPatchList& getRk4List()                   { return *rk4List; }
    juce::OwnedArray<RefPatchList>& getUserLists()      { return userLists; }
    juce::OwnedArray<RefPatchList>& getLibraryLists()   { return libraryLists; }

    bool isActive() const noexcept                      { return active; }

    /** While one lives, the store's operations write their keys but leave the
        settings file unsaved, the master list unrebuilt and the clients'
        list notices unsent; when the outermost ends, the master list is
        rebuilt once, the file saved once and each held notice sent once
        (current list, patches added, favourites, hardware list, songs). An
        import of many patches is one such batch. Message thread only.
    */
    class ScopedBatch
    {
    public:
        explicit ScopedBatch (PatchPersistence& s) : store (s)     { ++store.batchDepth; }
        ~ScopedBatch()                                              { if (--store.batchDepth == 0) store.endBatch(); }

    private:
        PatchPersistence& store;
        JUCE_DECLARE_NON_COPYABLE (ScopedBatch)
    };
    KVUndoManager& getUndoManager()                     { return undoManager; }

    //==============================================================================
    // Loading. A key that is missing or not XML leaves its list as it was.
    void loadMasterList();
    void loadFactoryPatches (const juce::MemoryBlock& mixerState);
    void loadLibraryLists();
    void loadUserLists();
    void loadFavoriteList();
    void loadFavoriteHardwareList();
    void loadRk4List();

    // Saving: each writes its key, saves the settings file and returns the
    // number of child elements written.
    int saveMasterList (bool resetFactoryPatches);
    int saveFavoriteList();
    int saveFavoriteHardwareList();
    int saveRk4List();
    int saveSlottedList (int listType);
    int saveUserLists();
    int saveLibraryLists();

    /** Does now, for one stored user patch, what the next save of the master
        list would do for it (its plug-in state files written, its text
        made), so that save only joins the texts: an import of many patches
        prepares them a few at a time instead of all in one long save.
    */
    void prepareToSave (Patch& patch);
    int saveFactoryList();

    //==============================================================================
    /** Copies each factory patch missing from the master patches into them;
        the number added.
    */
    int addFactoryPatchesToMaster();

    /** Deletes a stored "No Sound" patch. True when the master list must be
        written again: that patch was there, or a patch has an old format.
    */
    bool removeNoSoundPatch();

    /** Deletes every user patch that no list but the master list names. */
    bool purgeOrphanPatches();

    bool addPatchIfNew (Patch* patch);

    /** Adds a copy of the source when its name is new (true), otherwise
        updates the stored patch from it. Unless listOnly, the patch's slot
        number places it among the favourites; with listOnly its name is
        appended to the master list instead.
    */
    bool addOrUpdatePatch (Patch& source, bool listOnly, bool save);

    bool addToMasterAndFavorites (Patch& patch);
    bool addFactoryPatchByName (const juce::String& name, bool notify);
    void rebuildHardwareOnlyList (PatchList& patches, RefPatchList& list);
    bool updateStoredPatch (PatchList& patches, Patch& patch, const juce::String& name);

    /** Writes the favourites' user patches, with their plug-in states and
        slot numbers, as "masterPatchList" of the other settings; the count.
    */
    int writeUserPatchList (juce::PropertiesFile& target);

    /** Marks each slot of every master patch ready when it names no plug-in
        or one the settings know and have not blacklisted.
    */
    void markPluginAvailability (AppSettings& settings);

    //==============================================================================
    // Clients and their selections.
    void addClient (IPatchPersistenceClient* client);
    void removeClient (IPatchPersistenceClient* client);
    bool isActiveClient (IPatchPersistenceClient* client) const;
    void setActiveClient (IPatchPersistenceClient* client)  { activeClient = client; }
    IPatchPersistenceClient* getActiveClient() const        { return activeClient; }
    int getClientCount() const                              { return clients.size(); }
    bool hasAtMostOneClient() const                         { return clients.size() < 2; }

    ClientData getClientData (IPatchPersistenceClient* client) const;
    int getClientListType (IPatchPersistenceClient* client) const;
    int getClientSetIndex (IPatchPersistenceClient* client) const;
    RefPatchList* getClientSong (IPatchPersistenceClient* client) const;
    int getClientValue (IPatchPersistenceClient* client) const;
    int getClientPatchIndex (int listType, IPatchPersistenceClient* client) const;
    void setClientData (IPatchPersistenceClient* client, const PatchSelection& selection);
    void setCurrentList (int listType, IPatchPersistenceClient* client);

    /** Makes that entry of that list the client's selection; with notify the
        client hears of its new list and entry, as after a choice in a view.
    */
    void selectPatch (int listType, int index, IPatchPersistenceClient* client, bool notify);
    void ensureClientList (IPatchPersistenceClient* client);
    int selectStartList (IPatchPersistenceClient* client);

    int countClientsOnSameEntry (IPatchPersistenceClient* client) const;
    int countClientsOnSameList (IPatchPersistenceClient* client) const;
    int countClientsWithName (const juce::String& name, IPatchPersistenceClient* client) const;
    int countClientsSharingName (IPatchPersistenceClient* client) const;

    ClientState getClientState (IPatchPersistenceClient* client);

    /** The client's song while its current list is a song; -1 otherwise. */
    int getClientUserListIndex (IPatchPersistenceClient* client) const;

    /** Replaces the name at the index of the client's current list (a song,
        a library or a slotted list), moving the list's reference from the old
        name to the new one, writes the list and tells every client. False for
        a name the store does not hold or an index outside the list.
    */
    bool replaceClientListEntry (int index, const juce::String& name, IPatchPersistenceClient* client);

    /** The selection remembered from the previous run, as a client record. */
    ClientData getLastSelection() const;

    void readLastSelection();
    void writeLastSelection (const PatchSelection& selection);

    //==============================================================================
    // Songs and libraries. Each change is written at once; the clients hear of it.

    /** True for the names of the store's own lists, ignoring case. */
    static bool isBuiltInListName (const juce::String& name);

    /** The name for a copy of a patch: the name up to an earlier " copy ", then
        " copy " and a random number in hexadecimal, new for every call.
    */
    static juce::String makeCopyName (const juce::String& name);

    RefPatchList* findUserList (const juce::String& name) const;
    RefPatchList* findLibrary (const juce::String& name) const;

    /** A new empty song or library; null for a built-in or existing name. */
    RefPatchList* createUserList (const juce::String& name);
    RefPatchList* createLibrary (const juce::String& name);

    /** Removes the song and moves the client to the song before it; false
        for an index outside the songs.
    */
    bool removeUserList (int songIndex, IPatchPersistenceClient* client);

    /** Removes every library of exactly this name. */
    void removeLibrary (const juce::String& name);

    /** Makes the library of that name, created when missing, hold exactly the
        factory list's names, or the names of the first count patches.
    */
    void fillLibraryFromFactoryList (const juce::String& name);
    void setLibraryPatches (const juce::String& name, int count, PatchList& patches);

    void selectUserList (int songIndex, IPatchPersistenceClient* client);

    /** With makeCurrent the library becomes the client's list; without it the
        client is only shown the library's patch and its record stays as it was.
    */
    void selectLibrary (int libraryIndex, int patchIndex, IPatchPersistenceClient* client, bool makeCurrent);

    // Song edits. The clients on the edited song stay on the entries they were
    // on; moveSongEntry leaves its caller's index to the caller.
    void insertIntoSong (int songIndex, const juce::String& patchName, int position, IPatchPersistenceClient* client);
    void moveSongEntry (int songIndex, int from, int to, IPatchPersistenceClient* client);
    void appendToSong (int songIndex, const juce::String& patchName);
    void insertIntoClientSong (const juce::String& patchName, int position, IPatchPersistenceClient* client);
    void moveClientSongEntry (int from, int to, IPatchPersistenceClient* client);

    /** Removes an entry of the client's song and returns its name; empty, and
        nothing removed, while another client is on the client's entry.
    */
    juce::String removeClientSongEntry (int index, IPatchPersistenceClient* client);
    void appendToClientSong (const juce::String& patchName, IPatchPersistenceClient* client);

    //==============================================================================
    void notifyActiveUpdate();
    void notifyCurrentListChanged();
    void notifyPatchesAdded();
    void notifyFavoritesChanged();
    void notifyHardwareListChanged();
    void notifySongsChanged();
    void notifySongRemoved (const juce::String& songName);
    void notifyPatchStored (Patch* patch);
    void notifyPatchDeleted (const juce::String& patchName);

    /** Tells every client that the user settings they follow changed. */
    void notifySettingsChanged();

    //==============================================================================
    // Hardware patches as comma-separated text.

    /** Writes one line per hardware slot (empty for an empty slot) under a header line. An
        empty target asks the user for a file; false when none is chosen (the
        status keeps its text) or when the file cannot be written.
    */
    bool exportHardwarePatchesCsv (juce::String& status, const juce::File& target);

    /** Reads a ".csv" file into the hardware patches and saves them. An empty
        source asks the user for a file; false when none is chosen or the
        extension is another (status unchanged), or the file has no lines.
    */
    bool importHardwarePatchesCsv (juce::String& status, const juce::File& source);

    /** Applies data lines (after the header at index 0) to hardware slots 0
        to 239 by line position and saves the master list; false when there
        are no lines. A cell outside its value's range is set to the nearest
        allowed value, and the status then lists those cells.
    */
    bool applyCsvLines (juce::String& status, const juce::StringArray& lines);

    /** The column table, built on first use. */
    const PatchCsvColumns& getCsvColumns();

    /** The lines of the built-in table of the 240 factory hardware patches. */
    static juce::StringArray getDefaultHardwarePatchLines();

    /** A CSV line split at every comma outside double quotes; quotes stay in the cells. */
    static juce::StringArray splitCsvLine (const juce::String& line);

    //==============================================================================
    // Slots, storing, deletion and the undoable patch change.

    /** Puts the name into that slot of the slotted list of type 2, 5 or 6 and
        writes the list (also for a slot outside it); false for a slot outside
        the list or another type, which writes nothing.
    */
    bool putInSlot (int listType, const juce::String& name, int slot);

    /** Puts the name into the list's first free slot and writes the list; the
        slot, -1 when the list is full, 0 for a type without slots.
    */
    int putInFirstFreeSlot (int listType, const juce::String& name);

    /** Puts each name into the first free slot of the slotted list of that
        type and writes the list once; the number of names placed.
    */
    int assignSlots (int listType, const juce::StringArray& names);

    /** Puts a copy of the patch into the master patches when its name is
        new, and its name into the favourites' first free slot when they lack
        it; true when either happened.
    */
    bool addToFavorites (Patch& patch);

    /** The factory list's template patches, which are kept for their names
        rather than their sounds.
    */
    static const juce::StringArray& getTemplatePatchNames();

    /** The names in the hardware list's 240 slots, empty for an empty slot. */
    void getHardwareSlotNames (juce::StringArray& names) const;

    /** Reads the factory list's template patches ("No Sound", "Hardware
        Synth", "Notation") again from the factory settings, so the factory
        and master copies are what the factory file says; the number read.
    */
    int loadFactoryTemplates();

    /** Marks every master patch with unsaved changes as saved, with a new
        modification time, and then writes the master list; whether any had
        changes.
    */
    bool saveChangedPatches();

    /** Puts the name into that slot of the favourites without writing them. */
    bool putInFavoritesSlot (const juce::String& name, int slot);

    /** Fills slots with every hardware slot whose patch holds a pending device
        change, in order; false when there is no hardware list.
    */
    bool getSlotsWithDeviceChanges (juce::Array<int>& slots);

    /** Adds a copy of the source to the master patches under the copy name
        of the given name (of the source's name when it is empty), returned
        in name; true when one was added. The client hears that
        the source was stored in every case.
    */
    bool duplicatePatch (Patch* source, juce::String& name, IPatchPersistenceClient* client);

    /** Copies the stored patch of that name into a slot of the target list,
        undoably. An occupied slot is replaced only when the user confirms;
        the songs that named the occupant then name the copy. False for an
        unknown name, a copy into a hardware slot of a patch that needs a
        software plug-in, or a copy that could not be made; true without a
        change when the user cancels or the patch is in the slot already.
    */
    bool copyPatchToSlot (IPlayModel* playModel, const juce::String& name, int sourceType, int targetType,
                          int slot, juce::UndoManager* undoManager);

    /** Stamps the patch's modification time, copies it over a stored patch
        of the same name, marks it saved and writes the master list.
    */
    bool storePatch (Patch* patch);

    /** Takes master patch masterIndex out of every song and slotted list and,
        unless it is a factory patch or the client is playing it, deletes it.
        The client playing it is sent to the first factory patch instead.
        False when the client has no current list or another client's record
        carries the patch's name.
    */
    bool deletePatch (int masterIndex, IPatchPersistenceClient* client);
    bool deletePatchByName (const juce::String& name, IPatchPersistenceClient* client);

    /** The names of the patches of that list type with the plug-in in a slot. */
    juce::StringArray getPatchesUsingPlugin (const juce::String& pluginName, int listType);

    /** Sends the client to the factory list's "No Sound" patch (patch 0 without one). */
    void selectNoSoundPatch (IPatchPersistenceClient* client);
    void selectNoSoundPatchWhenNothingToUndo (IPatchPersistenceClient* client);

    /** Records the play model's change to patch index of the list type as an
        undoable step named "<new patch> from <previous patch>".
    */
    void replacePatch (IPlayModel* playModel, int index, int listType);

    /** The selection step of an undone or redone patch change: gotoListPatch
        while a deletion re-selects, otherwise changePatch without recording.
        With skipWhileRecording nothing happens while the change is recorded.
    */
    void selectChangedPatch (IPatchPersistenceClient* client, int index, int listType, bool skipWhileRecording);

    /** The patch-change history, one "n. name" line per step. */
    juce::String describeHistory() const;
    bool canUndo() const                                    { return undoManager.canUndo(); }

    bool isDeletingPatch() const noexcept                   { return deletingPatch; }
    bool isRecordingPatchChange() const noexcept            { return recordingPatchChange; }

    /** The key under which stored patch elements that cannot be loaded (no
        name, or a name taken before them) are kept as they were.
    */
    static constexpr const char* unreadablePatchesKey = "unreadablePatches";

    static constexpr int favoriteSlotCount = 2048;
    static constexpr int hardwareSlotCount = 240;

private:
    PatchPersistence();

    void timerCallback (int timerId) override;

    SettingsFile& settingsFile();
    std::unique_ptr<juce::XmlElement> parseKey (const juce::String& key);
    const juce::XmlElement* readKey (const juce::String& key, std::unique_ptr<juce::XmlElement>& parsed);
    void storeAndSave (const juce::String& key, juce::XmlElement& element);
    void storeValue (const juce::String& key, juce::XmlElement& element);
    void saveOrHold();
    bool saveSettingsFile();
    void setAsideUnreadablePatches (juce::XmlElement& list);
    static juce::String describeChangedCells (const juce::StringArray& changes);
    void loadSlotted (const juce::String& key, SlottedRefPatchList& list);
    int saveSlotted (const juce::String& key, SlottedRefPatchList& list);
    void loadListArray (const juce::String& key, const juce::String& currentAttribute,
                        juce::OwnedArray<RefPatchList>& lists, bool keepUnknownNames);
    int saveListArray (const juce::String& key, const juce::String& currentAttribute, int current,
                       juce::OwnedArray<RefPatchList>& lists);
    void rebuildFactoryHardwareList();
    void rebuildMasterList();
    void applyPendingMasterRebuild();
    void endBatch();
    bool holdNotice (int notice);
    void storeMasterPatches (int& written, bool resetFactoryPatches);
    /** Each patch of the master list as the settings file holds it: its one-line text and its lines. */
    struct LoadedTexts
    {
        juce::String value;
        juce::StringArray singleLines;
        std::vector<juce::MemoryBlock> lines;
    };

    bool findLoadedTexts (int numChildren, LoadedTexts& texts);
    void keepTextsAsLoaded (const LoadedTexts& texts);
    void forEachClient (const std::function<void (IPatchPersistenceClient&)>& call);
    bool removePatchNamed (const juce::String& name);
    void storeClientData (IPatchPersistenceClient* client, const ClientData& data);
    int moveEntry (RefPatchList& song, int from, int to);
    void insertIntoSongAt (RefPatchList* song, const juce::String& patchName, int position,
                           IPatchPersistenceClient* client, bool showCallerWhenEmpty);
    void moveOtherClientsWithEntry (RefPatchList& song, int from, int moved, IPatchPersistenceClient* client);
    void forEachClientOnSong (const RefPatchList& song, const std::function<void (IPatchPersistenceClient&, ClientData&)>& call);
    SlottedRefPatchList* getSlottedList (int listType);
    RefPatchList* emptyOrCreateLibrary (const juce::String& name);
    void moveClientsAfterRemovedList (int removedIndex, bool isLibrary);

    PersistentPatchList masterPatches, factoryPatches;
    std::unique_ptr<RefPatchList> masterList, factoryList, factoryHardwareList;
    std::unique_ptr<SlottedRefPatchList> favoritesList, favoriteHardwareList, rk4List;
    juce::OwnedArray<RefPatchList> userLists, libraryLists;

    juce::HashMap<IPatchPersistenceClient*, ClientData> clients { 101 };
    IPatchPersistenceClient* activeClient = nullptr;

    juce::int32 lastList = 0, lastSet = 0, lastLibrary = 0, lastSetIndex = 0, lastFavorite = 0,
                lastFavoriteHardware = 0, lastFactory = 0, lastMaster = 0, lastRk4 = 0;

    /** The text a user patch was last written as, known by its kept XML's revision. */
    struct WrittenPatch
    {
        juce::uint64 revision = 0;
        juce::String singleLine;
        juce::MemoryBlock lines;
    };

    std::unordered_map<const Patch*, WrittenPatch> writtenPatches;
    WrittenPatch writePatchText (Patch& patch);

    /** The user patches of the master list as last stored, and the value stored then. */
    std::vector<const Patch*> writtenOrder;
    juce::String storedMasterText;

    enum Notice { noticeCurrentList = 1, noticePatchesAdded = 2, noticeFavorites = 4, noticeHardwareList = 8, noticeSongs = 16 };
    int batchDepth = 0, heldNotices = 0;
    bool masterRebuildHeld = false, saveHeld = false, masterSaveHeld = false, factoryResetHeld = false;
    std::map<juce::String, SlottedRefPatchList*> heldSlottedLists;

    // A failed save is told once, until a save works again.
    bool lastSaveFailed = false, saveFailureTold = false;

    bool active = false;
    bool deletingPatch = false;
    bool recordingPatchChange = false;
    KVUndoManager undoManager;
    PatchCsvColumns csvColumns;

    JUCE_DECLARE_NON_COPYABLE (PatchPersistence)
};
