#pragma once

#include "device/channels/IKVAckClient.h"
#include "device/values/IZDataFormatProxy.h"
#include "device/values/IZDataProxy.h"
#include "device/values/IZDataUpdates.h"
#include "base/IPlayModel.h"
#include "base/KVCommandProcessor.h"
#include "device/values/KVModel.h"
#include "device/values/ZIntWithValid.h"
#include "patches/record/ClientData.h"
#include "patches/store/IPatchPersistenceClient.h"
#include "device/messages/CommunicationLog.h"
#include "PatchChangeQueue.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

namespace juce { class AudioProcessor; class PluginDescription; class UndoManager; }

class CommandChannel;
class FirmwareUpdater;
class FootSwitchChannel;
class GlobalSettings;
class GuitarStatus;
class IPlayModelUpdates;
class KVContext;
class MidiPlayerOutput;
class Patch;
class PatchGraphSlots;
class PatchExporter;
class PatchImporter;
class PatchPersistence;
class PatchSwitcher;
class RefPatchList;

/** The program's one model of the hardware's patches and of the patch being
    played. The central processor builds it with its context, runs its setup
    once and keeps it for the whole run.

    It mirrors the hardware's 240 patch slots in the patch store's hardware
    slot list, keeps the current patch, the queue of patch changes and the
    communication-log switch, and exposes one remote value, "patchNum": the
    position of its store client in its current list.

    Named notifications of device requests are queued on its command queue
    from any thread and handled on the message thread by its refresh.
    Everything else runs on the message thread.
*/
class PlayModel : public IPlayModel,
                  public KVModel,
                  public IZDataProxy,
                  public IZDataFormatProxy,
                  public juce::AsyncUpdater,
                  public IZDataUpdates,
                  public IKVAckClient,
                  public IPatchPersistenceClient,
                  public juce::MultiTimer,
                  public KVCommandProcessor
{
public:
    /** Fetches the patch store (creating it on first use) and registers as
        one of its clients.
    */
    explicit PlayModel (KVContext* context);
    ~PlayModel() override;

    /** The setup, run once by the processor right after construction: keeps
        the processor's objects, reads the one-run log switch, loads the
        stored lists while this is the store's only client, and starts
        listening to the status and foot-switch values. The switcher may be
        null while the program has no plug-in host.
    */
    void initialise (PatchSwitcher* switcher, CommandChannel* channel, KVContext* context);

    KVContext* getContext() const noexcept override     { return context_; }

    //==============================================================================
    // Refresh.

    void handleAsyncUpdate() override;

    /** One refresh pass: shows what the replies since the last pass reported,
        dispatches the queued notifications, starts the
        queued patch changes, checks the ports now and then, and recovers from
        a download that failed or found the hardware's patches uninitialised.
    */
    virtual void handleTimedRefresh();

    /** Named notifications of device requests, handled on the message thread. */
    void handleCommand (const juce::String& name, const juce::String& argument) override;

    /** The play model's numbered timers. */
    enum TimerId
    {
        cacheRebuildTimer          = 0,
        currentPatchTimer          = 1,
        eUploadTimer               = 2,
        eExtendedNameInitTimer     = 3,
        polyTimer                  = 4,
        bendRangeTimer             = 5,
        eRequestSelectedPatchTimer = 7,
        refusedRequestTimer        = 8,
        closeProgressTimer         = 9,
        eNextUploadStepTimerId     = 10,
        resendNoticeTimer          = 11,
        uploadAckTimer             = 13,
        footControllerNameTimer    = 14,
        versionWaitTimer           = 15,
        requestAllPatchesTimer     = 16,
        selectPatchTimer           = 17
    };

    void timerCallback (int timerId) override;

    /** Ends a download or upload: not fetching, transfer state 3, and the
        status model's link watchdog runs again.
    */
    void resetFetchingState();

    //==============================================================================
    // Reading the hardware's patches.

    /** Queues the requests for hardware slots 0 and 239 and their names,
        with the progress window open, unless a firmware transfer runs or the
        controller and receiver versions are not both known.
    */
    void fetchPatches();

    /** Queues one patch request (slot, 255 selected patch, n + 256 names)
        judged by ackMsg; false when there is no channel or no connection.
    */
    bool requestPatch (int number, const juce::String& successName, const juce::String& successArgument,
                       const juce::String& failureName, const juce::String& failureArgument);

    /** Keeps a patch reply in the patch of its hardware slot (on the thread
        that reads the hardware); shorter messages are ignored.
    */
    void handleIncomingPatch (const juce::MidiMessage& message);

    /** The end of a download: compares the last slot's patch with what the
        device sent, takes the differences over and saves the master list.
    */
    void finishPatchDownload();

    /** The saved patches checksum ("PatchChecksumLow", "PatchChecksumHigh"). */
    void storePatchesChecksum();

    /** Whether the checksum the hardware reported differs from the saved one. */
    bool patchesChecksumChanged();

    /** Whether the hardware keeps a patches checksum at all. */
    bool isPatchesChecksumSupported();

    /** Ask the hardware for its patches checksum, raising "checkPatchesChecksum"
        or "refreshPatchesChecksum" when it answers.
    */
    void requestPatchesChecksum();
    void refreshPatchesChecksum();

    /** Set by a name reply "KV000" or "KV239": the hardware's patch memory is blank. */
    bool needsFactoryInit() const noexcept              { return needsFactoryInit_; }

    /** Shows the current patch's name on the foot controller while this instance owns the hardware. */
    void sendPatchNameToRK4() override;

    /** Minutes (modulo 60), ":" and two-digit seconds. */
    static juce::String formatElapsedTime (juce::int64 milliseconds);

    /** The records the hardware last sent for its selected patch (255) and its name (511). */
    const juce::uint8* getSelectedPatchRecord() const noexcept      { return selectedPatchRecord_; }
    const juce::uint8* getSelectedPatchNameRecord() const noexcept  { return selectedPatchNameRecord_; }

    //==============================================================================
    // The "patchNum" value.
    ZIntWithValid* findValue (const juce::String& key) override;
    ZIntWithValid* findSoundValue (const juce::String&, int) override    { return nullptr; }

    int getMin (ZIntWithValid& value) override;
    int getMax (ZIntWithValid& value) override;
    int getValue (ZIntWithValid& value) override;
    void setValue (ZIntWithValid& value, int newValue) override;
    bool isValid (ZIntWithValid& value) override;
    juce::String formatValue (ZIntWithValid& value) override;

    void valueChanged (ZIntWithValid& value) override;

    //==============================================================================
    // Replies to the play model's device requests (taken over by the patch exchange).
    bool ackMsg (const juce::MidiMessage& incoming, int rememberedValue, KVMessage* message) override;
    bool nackMsg (KVMessage* message) override;

    //==============================================================================
    // The patch store's notifications, turned into change messages on the
    // broadcasters below (PlayModelStoreClient.cpp).
    void activeUpdate (bool isActiveClient) override;
    void songCreated (const juce::String& songName) override;
    void songRemoved (const juce::String& songName) override;
    void songsChanged() override;
    void currentListChanged() override;
    void patchesAdded() override;
    void favoritesChanged() override;
    void hardwareListChanged() override;
    void gotoListPatch (int patchIndex, int listType) override;
    void changePatch (int patchIndex, int listType, bool recordForUndo) override;
    void patchStored (Patch* patch) override;
    void patchDeleted (const juce::String& patchName) override;
    void settingsChanged() override;

    //==============================================================================
    // Followers of the current patch and of the active state.
    void addUpdateListener (IPlayModelUpdates* listener);
    void removeUpdateListener (IPlayModelUpdates* listener);

    /** Tells every follower that the current patch changed. */
    void updatePatchClients();

    /** Tells every follower that this instance gained or lost the hardware. */
    void updateActivePatchClient();

    //==============================================================================
    // Patch changes, the current patch and its mixer.

    /** Appends a change to the patch-change queue under the queue's own lock;
        a kind-2 change with value 0 is dropped. It does not process the queue.
        Safe on the audio thread.
    */
    virtual void queueChange (int kind, int value, int extra);

    /** A step of +1 or -1 through the current list, unless a patch manager
        holds the selection or an upload is running.
    */
    void selectNextPatch();
    void selectPreviousPatch();

    /** The store records the selection as an undoable patch change. */
    void recordPatchChange (int index, int listType);

    /** A list view's choice: queues a switch to that list type and entry
        (recorded for undo when asked) and makes the refresh run soon.
    */
    void selectListEntry (int index, int listType, bool recordForUndo);

    /** Applies the queued changes to the client's list and entry and switches
        to the result; also the answer "go on" to the unsaved-changes question.
    */
    void processPatchChanges();

    /** Gives the queued changes up and tells the views to show the unchanged
        selection again; the answer "stay" to the unsaved-changes question.
    */
    void discardPatchChanges();

    /** True from the moment a refresh takes up the queue until it is applied or discarded. */
    bool isApplyingChanges() const noexcept             { return applyingChanges_; }

    /** Makes the refresh run soon on the message thread. Called elsewhere
        (the foot switches in the block processing) it does nothing: posting a
        message takes locks, and the refresh every 20 ms finds the records anyway.
    */
    virtual void triggerPatchChangeUpdate();

    void queuePatchStep (int step) override;
    void queueProgramChange (int bankMsb, int bankLsb, int program, bool bankPending) override;
    KVModel* getPlayValues() override                   { return this; }

    /** The patch being played, or null. */
    Patch* getCurrentPatch() override;

    /** The current patch's values for the navigation tree, or null. */
    KVModel* getCurrentPatchValues() override;

    /** The patch's index in the patch cache, -1 when absent. */
    int getCacheIndexOfPatch (Patch* patch) override;

    /** Whether the cached patch at that index has a patch graph. */
    bool hasPatchGraph (int cacheIndex) override;

    /** The mixer of the patch graph at that index, or null. */
    juce::AudioProcessor* getPatchMixer (int cacheIndex) override;

    /** Stores the current patch graph's mixer state in the current patch. */
    void capturePatchMixerState() override;

    /** The sound slot the patches window imports a patch's sound into: 0
        none, 1 to 4 sounds 1 to 4, 5 the hold sound. A plug-in selection
        button sets it before it opens the patches window; while it is set,
        list clicks change no patch.
    */
    int getSoundImportTarget() const noexcept           { return soundImportTarget_; }
    void setSoundImportTarget (int target) noexcept     { soundImportTarget_ = target; }

    //==============================================================================
    // The current patch and its loading into the engine (PlayModelCurrentPatch.cpp).

    /** Makes the entry of the client's current list the current patch. */
    void setCurrentPatch (int index);

    /** The switch itself: finds the entry's patch, releases the old one,
        records the selection and hands the patch graph to the switcher when
        the patch is (or becomes) cached; otherwise tries again in 250 ms.
    */
    void loadPatchEntry (int index);

    /** Detaches the current patch before another one takes its place; nothing
        when the name is the current patch's and no forced release is due.
    */
    void releaseCurrentPatch (Patch* newPatch, const juce::String& name);

    /** Attaches the current patch to the device and the engine; false when
        this instance is not the store's active client.
    */
    bool activateCurrentPatch();

    /** Starts the first selection after setup. */
    bool initCurrentPatch();

    /** Makes a patch from the processor's saved state current, storing a copy
        when the master list lacks its name; true when it stored one.
    */
    bool restoreCurrentPatch (Patch* patch);

    /** True while the patch is the one a restored state replaces at the next switch. */
    bool isForcedRelease (const Patch* patch) const noexcept    { return patch != nullptr && patch == forcedReleasePatch_; }

    /** Loads the six slots, the mixer state, the channel ranges and the
        output volume of a patch into a cache slot's patch graph. A plug-in
        that fails to load ends the loading, drops the patch from the cache
        (unless it is the current one) and shows "Filter Load Error".
    */
    bool loadPatchIntoMixer (Patch* patch, int cacheIndex);
    void loadSlotIntoMixer (Patch* patch, int cacheIndex, int slotType);

    /** Loads (or, with a null plug-in, unloads) one slot; an unknown or
        blacklisted plug-in leaves the slot empty and marks it unavailable.
    */
    void loadSlotPlugin (int cacheIndex, int slotType, const juce::PluginDescription* plugin,
                         const juce::MemoryBlock& state);

    void applySlotChannelRanges (Patch* patch, int cacheIndex);
    void applyHardwareSynthChannels (Patch* patch, int cacheIndex);

    /** First and last channel of sounds 1 to 4, then the hold channel. */
    static std::array<int, 9> getSlotChannelRanges (Patch& patch);

    /** Gives a patch's slot another plug-in and loads it into its patch graph. */
    bool setPlugin (Patch* patch, int slotType, const juce::PluginDescription* plugin);

    /** Copies one slot's plug-in state into the current patch. */
    void captureSlotState (int slotType);

    /** One channel volume of the current patch's mixer, kept in the patch. */
    void setMixerChannelVolume (int mixerChannel, float value);

    /** Mixer parameters that follow settings and live values. */
    void applyOutputVolume();
    void applyTunerMute();
    void applyMasterVolume();

    /** The gain of a 7-bit value through the fader law (maximum 0 dB). */
    static float gainForValue (int value);

    /** Whether the current patch has a melody file to audition. */
    bool hasAuditionFile();

    /** Plays the current patch's melody file through the audio player; nothing without one. */
    void auditionCurrentPatch();
    void stopAudition();

    /** The slot table of the cache slot that holds the current patch, or null. */
    PatchGraphSlots* getCurrentPatchGraph();

    /** The slot table of a cache slot's patch graph, or null. */
    PatchGraphSlots* getPatchGraph (int cacheIndex);

    /** The name being switched to while a switch runs. */
    const juce::String& getLoadingPatchName() const noexcept    { return loadingPatchName_; }

    /** The controller that hears the next mixer load (then forgotten). */
    void setUploadController (IPlayModel::Controller* controller) noexcept  { uploadController_ = controller; }
    IPlayModel::Controller* getUploadController() const noexcept            { return uploadController_; }

    //==============================================================================
    // The patch cache (PlayModelPatchCache.cpp).

    /** Rebuilds the cache around the client's current entry, loading at most budget patches. */
    void updateCache (int budget);

    /** The score of an entry at that distance from the current one. */
    int cacheScore (int distance) const noexcept;

    /** The cache slot of the master-list patch of that name, -1 when none. */
    int getCacheIndexByName (const juce::String& name);

    /** The patch recorded in a cache slot, or null. */
    Patch* getCachedPatch (int cacheIndex) const noexcept     { return patchCache_[cacheIndex]; }

    /** Empties the first cache slot holding a patch of that name (ignoring case). */
    void removeFromCache (const juce::String& name);

    void refreshSongCache();
    void refreshCurrentPatchCache();

    /** Loads a patch again into its cache slot, after re-reading it when asked. */
    bool refreshPatchInMixer (Patch* patch, bool reRead = true);

    /** Gives up a patch's unsaved sound changes; true when it was cached. */
    bool reloadPatchSounds (Patch* patch);

    void unloadCacheSlots (int cacheIndex);
    void reloadAllCachedPatches() override;
    void unloadCachedPatches() override;

    /** Steps the number of cache slots chosen for the next start. */
    void setNumberOfPatchCaches (int step);

    /** Saves the chosen number once its countdown of refreshes ends. */
    void applyPendingCacheCount();

    int getNumberOfPatchCaches() const noexcept         { return numPatchCaches_; }
    int getPendingCacheCount() const noexcept           { return pendingCacheCount_; }

    /** Asks the refresh to re-apply the current patch's channel settings
        (from the block processing, which must not touch the patch graphs).
    */
    void requestCurrentPatchCacheRefresh() noexcept     { cacheRefreshRequested_ = true; triggerAsyncUpdate(); }

    /** Whether the foot controller answered an identity request with its firmware. */
    bool rk4Identified() override;
    void setRk4Identified (bool identified) noexcept    { rk4Identified_ = identified; }

    /** The foot controller's hold pedal as it last reported it. */
    int getRk4HoldValue() const noexcept                { return rk4HoldValue_; }
    void setRk4HoldValue (int value) noexcept           { rk4HoldValue_ = value; }

    /** Takes a patch whose values were just restored by an undo or redo:
        stores it and makes the entry at that index of the list type current.
    */
    bool reloadPatch (int listType, int slotIndex, Patch* patch) override;

    /** The queue of named notifications ("deletePatch" and the device requests' names). */
    KVCommandProcessor& getCommandQueue() override  { return *this; }

    /** The play model as the patch store's client. */
    IPatchPersistenceClient* getStoreClient() override { return this; }

    /** Stores one imported patch, which the caller keeps: an empty displayed
        name becomes the name, the store adds or updates the patch, and after
        the last one the master list is saved while this is the only client.
        True when a new patch was created.
    */
    bool loadImportedList (Patch* patch, bool isLast, bool isLibrary) override;

    /** Marks each sound slot of every stored patch ready when it names no
        plug-in, or one the settings know and have not blacklisted.
    */
    void refreshPluginList() override;

    void setPluginScanRunning (bool running) noexcept override  { pluginScanRunning_ = running; }

    /** The names of the patches of that list type whose sounds use the plug-in of that name. */
    juce::StringArray getPatchNamesInList (const juce::String& pluginName, int listType) override;

    /** The name under which a list type is shown; empty for another type. */
    juce::String getListDisplayName (int listType) override;

    /** Gives the stored patch of that name the slot number and puts the name
        into that slot of the slotted list; whether the store placed it.
    */
    bool assignPatchToSlot (int listType, const juce::String& patchName, int slot) override;

    //==============================================================================
    // The views' list operations: each acts for this play model's client in
    // the patch store (PlayModelStoreClient.cpp). "Sole client" operations
    // do nothing while another client shares the store.

    juce::String getCurrentListDisplayName();

    /** base + " #" + n for the first n from 1 that names no song. */
    juce::String makeUniqueSongName (const juce::String& base);

    /** A new song of that name; null for a built-in or existing name. */
    RefPatchList* createSong (const juce::String& name);

    /** Renames the song (when it exists) and tells every client. */
    void updateSongList (int songIndex, const juce::String& name);

    /** Appends the name to the client's song and makes the song current. */
    void activateSong (const juce::String& patchName);

    /** Inserts the name before that entry of the client's song (appends to an empty song). */
    void setListEntryName (int index, const juce::String& patchName, bool flag);

    /** Moves an entry of the client's song from one position to another;
        the client's own position is left as it was.
    */
    void editUserListEntry (int from, int to, bool flag);

    /** Moves an entry of the client's song; the client's position follows its entry. */
    void moveListEntry (int from, int to);

    /** The client's list entry at the index takes the name. */
    bool setCurrentListEntry (const juce::String& patchName, int index);

    /** Whether the client's entry at the index names a patch. */
    bool selectPatchInCurrentList (int index);

    /** 1 when the song was removed, else 0. */
    int removeSong (int songIndex);

    /** Removes the client's entry at the index; whether it named a patch. */
    bool removeCurrentListEntry (int index);

    void insertIntoSong (int songIndex, const juce::String& patchName, int index);
    void appendToSong (int songIndex, const juce::String& patchName);
    void addToCurrentSong (const juce::String& patchName);

    /** Inserts into the client's song only before an existing entry and only a stored patch. */
    void insertIntoCurrentSong (const juce::String& patchName, int index);

    /** Non-zero for the names of the store's built-in lists. */
    int getListFlags (const juce::String& listName);

    /** The names of the lists that hold the stored patch of that name; false
        (and a log line) when the store has no such patch.
    */
    bool getPatchUse (const juce::String& patchName, juce::StringArray& listNames);

    bool addToFavorites (Patch* patch);

    /** Takes ownership of the patch when it was added (true). */
    bool addPatchIfNew (Patch* patch);

    /** Copies the stored patch (or the current patch carrying that name)
        under a copy name, returned in newName; whether a copy was added.
    */
    bool duplicatePatch (const juce::String& patchName, juce::String& newName);
    juce::String makeCopyName (const juce::String& patchName);

    /** Puts the names into free slots of that slotted list; the number placed. */
    int assignSlots (int listType, const juce::StringArray& names);

    /** The current patch's displayed name; false without a current patch. */
    bool setCurrentPatchDisplayedName (const juce::String& text);

    void mergeFactoryPatches();
    void rebuildMasterRefList();
    void saveMasterList();
    bool saveChangedPatches();
    bool removeNoSoundPatch();
    void saveUserLists();
    void loadFavorites();
    void loadLibraries();
    void loadSongs();
    void loadMaster();
    void loadHardwareList();
    void loadFactoryPatchesWithMixer();

    bool isSoleClient();
    bool isActiveClient();

    /** Shows entry 'flag' of the library; it becomes the current list only
        while the selection is not locked.
    */
    void selectLibraryPatch (int libraryIndex, int flag = 0);
    void selectUserList (int songIndex);
    RefPatchList* findUserList (const juce::String& name);

    int getClientListType();
    int getClientValue();
    int getClientPatchIndex (const juce::String& patchName);
    Patch* getPatch (int index, int listType);
    RefPatchList* getClientList();
    RefPatchList* getList (int listType);
    int getClientListNumber();
    ClientState getClientState();
    int getClientUserListIndex();
    juce::OwnedArray<RefPatchList>* getSongs();
    juce::OwnedArray<RefPatchList>* getLibraries();

    /** Makes the hardware list current at its last slot (the edited patch)
        when that slot holds a patch and the selection is not locked.
    */
    void selectLastHardwarePatch();

    /** Factory-hardware row to factory-list index of the same name, and back. */
    int toPrimaryListIndex (int index);
    int toSecondaryListIndex (int index);

    /** Change messages on the broadcasters of the lists that hold the patch,
        then on the master-list and patch broadcasters.
    */
    void notifyListsOfPatch (Patch* patch);

    /** Non-zero while a patch manager holds the selection. */
    void setSelectionLocked (int mode) noexcept         { selectionLocked_ = mode; }
    int getSelectionLocked() const noexcept             { return selectionLocked_; }

    bool isFinalVolumeControlledByCc() const noexcept   { return finalVolumeByCc_; }
    bool isOutputMutedWhenTunerActive() const noexcept  { return muteWhenTuner_; }

    //==============================================================================
    // Preferences, reports and debug actions (PlayModelSettings.cpp).

    bool getAutoSendChanges();
    bool getAutoUploadSyncChanges();
    bool getAutoDownloadFromDevice();

    /** Each flips its setting, stored as "True" or "False". */
    void setAutoSendChanges();
    void setAutoUploadSyncChanges();
    void setAutoDownloadFromDevice();

    void toggleFirmwareUpdateChecking();
    bool isFirmwareCheckOn() const noexcept             { return firmwareCheckOn_; }

    /** Both upload post-delays move by the step, within 0 and 1000 ms. */
    void setPacketDelay (int step);
    int getNamePacketDelay() const noexcept             { return namePacketDelay_; }
    int getPatchPacketDelay() const noexcept            { return patchPacketDelay_; }

    /** The system-information report, lines joined by CR LF. */
    void buildSystemInfoReport (juce::String& report);

    /** Asks first; then switches the receiver (0), the controller (16) or
        the foot controller (3) into its bootloader and closes its channel.
    */
    void confirmSelectBootloader (int target);

    /** The patch-change history to the clipboard and in a window. */
    void showPatchChangeHistory();

    /** Undoes the last patch change; with nothing to undo, the factory
        template patches are read again and the "No Sound" patch is selected.
    */
    void undoPatchChange();
    void redoPatchChange();

    void sendAllNotesOff();
    void showProgress (const juce::String& title, const juce::String& message,
                       const juce::String& buttonText, const juce::String& commandName);
    void closePatchManager();

    /** The hardware's navigation mode; whether it is known (not 9). */
    bool getNavigationMode (int& mode) const noexcept;

    /** Keeps the hold-pedal value and hands it to the foot-switch channel. */
    void setHoldPedal (int value);

    bool toggleAutoTest() noexcept                      { autoTest_ = ! autoTest_; return autoTest_; }
    bool isControllerAndReceiverConnected();
    MidiPlayerOutput* getMidiPlayer() const noexcept    { return midiPlayer_; }

    //==============================================================================
    /** The master-list patch of that name, or null. */
    Patch* findPatchByName (const juce::String& name);

    /** True when the stored patch exists and all six of its sound slots are ready. */
    bool arePatchSoundsLoaded (const juce::String& name);

    /** True while the context's firmware transfer is busy. */
    bool isFirmwareUpdateInProgress();

    //==============================================================================
    // Firmware updates (PlayModelFirmware.cpp).

    /** Opens the firmware updater, made on first use and then kept; a later
        call starts a new pass unless a transfer runs. Whether the updater
        took it (a pass under way refuses a new one).
    */
    bool startFirmwareUpdater();
    FirmwareUpdater* getFirmwareUpdater() const noexcept override { return firmwareUpdater_.get(); }

    /** The computer, the program and the hardware as support needs them, one
        line each, joined by CR LF.
    */
    juce::String buildSystemInfoReport();

    /** The global settings forget what the hardware reported, and the
        processor is asked to initialise the controller again.
    */
    void initController() override;

    bool isProductionTest() const noexcept override     { return productionTest_; }

    /** Writes the hardware's "INIT_MODE" back to 0 and sends everything
        queued at once; run when the program quits.
    */
    void cleanupBeforeQuit();

    void setMidiPlayer (MidiPlayerOutput* player) noexcept      { midiPlayer_ = player; }
    void setFootSwitchChannel (FootSwitchChannel* channel);

    //==============================================================================
    // The communication log: off at start, on for one run when "EnableComLog"
    // said so at setup. Its status texts go to the context.
    bool isComLogOn() const noexcept                    { return comLog_.isOn(); }
    CommunicationLog& getComLog() noexcept override     { return comLog_; }

    void addToComLog (const juce::String& text)                                     { comLog_.add (text); }
    void logBytesToComLog (const juce::MidiMessage& message, const juce::String& prefix) { comLog_.logBytes (message, prefix); }
    void logMessageToComLog (const KVMessage* message, const juce::String& prefix)  { comLog_.logMessage (message, prefix); }
    void setComLogEnabled (bool shouldBeOn)             { comLog_.setEnabled (shouldBeOn); }
    void toggleComLog()                                 { comLog_.toggle(); }
    void enableComLogOnNextRestart();
    void clearComLog()                                  { comLog_.clear(); }
    void copyComLogToClipboard()                        { comLog_.copyToClipboard(); }
    void toggleComLogTimestamp()                        { comLog_.toggleTimestamps(); }
    bool saveComLog (const juce::String& name);
    bool saveComLogToFile()                             { return saveComLog ("log"); }

    //==============================================================================
    /** A copy of the queued patch changes, oldest first. */
    juce::Array<PatchChangeQueueItem> getQueuedChanges() const  { return patchChangeQueue_.getItems(); }

    /** A driver of the play model in the rooms above it, which reaches the
        whole model through its pointer; its owner sets the pointer.
    */
    class Controller : public IPlayModel::Controller
    {
    public:
        PlayModel* playModel = nullptr;

    protected:
        IPlayModel* getDrivenPlayModel() const noexcept override    { return playModel; }
    };

    //==============================================================================
    // Writing patches to the hardware (PlayModelUpload.cpp) and the hardware
    // slot list with its files and libraries (PlayModelHardwareList.cpp).

    /** Arms an upload of the whole hardware slot list; the upload step runs
        300 ms later. The controller, which may be null, hears of each patch
        and of the end.
    */
    void sendHardwarePatches (IPlayModel::Controller* controller);

    /** Queues every slot of the hardware list, each patch followed by its
        name, while the channel holds its sending; run by the upload timer.
    */
    void uploadStep();

    /** Sends the patch named in that hardware slot to the first slot holding
        its name (the current patch itself when it carries that name, so
        unsaved edits go out). False when nothing could be queued.
    */
    bool sendHardwareSlot (int slot, IKVAckClient* ackClient,
                           const juce::String& successName, const juce::String& successArgument,
                           const juce::String& failureName, const juce::String& failureArgument);

    /** Queues the patch upload for the slot and then its name upload; whether
        the channel took the patch.
    */
    bool sendPatch (int slot, Patch* patch, IKVAckClient* ackClient,
                    const juce::String& successName, const juce::String& successArgument,
                    const juce::String& failureName, const juce::String& failureArgument);

    /** Queues the name upload of the patch for the slot (255: the selected patch). */
    void sendPatchName (int slot, Patch* patch,
                        const juce::String& successName, const juce::String& successArgument,
                        const juce::String& failureName, const juce::String& failureArgument);

    /** Copies a stored patch into a slot of a list; into the hardware list
        only while controller and receiver are both known, and then sent.
    */
    bool copyPatchToSlot (const juce::String& name, int sourceListType, int targetListType,
                          int slot, juce::UndoManager* undoManager);

    /** Stores the patch and, for the hardware list, sends its slot. */
    bool sendListPatchToDevice (Patch* patch, int listType);

    /** Stores the current patch and, while the hardware list is shown, sends
        its slot. Always false.
    */
    bool sendCurrentPatchToDevice();

    /** Sends the stored values of hardware slot 239 when the device holds
        other values there that the user did not choose to take over.
    */
    void sendEditedHardwarePatch();

    /** Applies the built-in default table to the hardware slots and uploads them. */
    void resetHardwarePatchesToFactoryDefaults (IPlayModel::Controller* controller);

    /** Sends the current patch's name as the name of the selected patch. */
    void sendCurrentPatchName();

    /** Writes a parameter of the controller (the controller debugger). */
    void sendControllerCommand (int commandId, int value, IKVAckClient* ackClient);

    /** Whether an upload of the hardware list is armed or under way. */
    bool isUploading() const noexcept                   { return uploading_; }

    /** Gives every hardware slot a patch, making default patches for empty
        slots; the settings are backed up first when slot 0 is among them.
    */
    void fillHardwareSlots();

    void resetHardwareSlotToDefault (int slot);
    void clearHardwareDisplayedNames();

    /** Every "[n]" of the template becomes the slot number counted from 1. */
    bool applyDisplayedNameTemplate (const juce::String& nameTemplate);

    /** "Poly Program n" for slots 0..127, "Mono Program n" for 128..239. */
    static juce::String programNameText (int slot);

    /** "Program 001, Bank 0": the name of a slot's default patch. */
    static juce::String programSlotName (int slot);

    /** Asks for a file and writes the hardware patches there, one line a slot. */
    void exportPatches();

    /** Reads the file at that full path (asking for one when it is empty)
        into the hardware patches; refused while the controller and receiver
        are not both detected, and for a path that is not a full one.
    */
    bool importPatchesFromCsv (const juce::String& path = {});

    /** Puts a settings backup (the hardware list's one when the name is empty) in place of the settings. */
    void restoreRk4PatchBackup (const juce::String& name);

    void getHardwareSlotNames (juce::StringArray& names);
    Patch* getHardwarePatch (int slot);
    bool getHardwarePatchPropertyText (int slot, int propertyIndex, juce::String& text);
    bool setHardwarePatchProperty (int slot, const juce::String& key, const juce::String& value,
                                   const juce::String& soundSlotName = {});
    bool applyPendingHardwarePatchChanges (int slot);

    /** Installs the libraries of the factory and the user settings folders
        and removes every library that neither holds nor is "Factory Patches".
    */
    void loadFactoryPatches (bool force);

    /** Installs the folder's library files in natural order of their names
        (each only when force is set or it is missing) and adds each
        library's name to kept.
    */
    void installLibrariesFromFolder (const juce::File& folder, bool force, juce::StringArray& kept);

    PatchImporter& getImporter();
    PatchExporter& getExporter();

    //==============================================================================
    // Fields the processor and the block processing read or write.
    std::array<juce::ChangeBroadcaster, 13> broadcasters;
    juce::ChangeBroadcaster& factoryListBroadcaster   = broadcasters[0];
    juce::ChangeBroadcaster& masterListBroadcaster    = broadcasters[1];
    juce::ChangeBroadcaster& patchBroadcaster         = broadcasters[2];
    juce::ChangeBroadcaster& userPatchesBroadcaster   = broadcasters[3];
    juce::ChangeBroadcaster& userListsBroadcaster     = broadcasters[4];
    juce::ChangeBroadcaster& currentListBroadcaster   = broadcasters[5];
    juce::ChangeBroadcaster& preSwitchBroadcaster     = broadcasters[6];
    juce::ChangeBroadcaster& tempoBroadcaster         = broadcasters[7];
    juce::ChangeBroadcaster& activeBroadcaster        = broadcasters[8];
    juce::ChangeBroadcaster& hardwareListBroadcaster  = broadcasters[9];
    juce::ChangeBroadcaster& hardwareNamesBroadcaster = broadcasters[10];
    juce::ChangeBroadcaster& uploadStartedBroadcaster = broadcasters[11];
    juce::ChangeBroadcaster& uploadFinishedBroadcaster = broadcasters[12];

    /** Signalled when the current patch changes, is loaded again or
        restored, and when queued patch changes are given up; the patch table
        views repaint on it.
    */
    juce::ChangeBroadcaster currentPatchBroadcaster;

    /** The patch store this play model is a client of; null before construction ends. */
    PatchPersistence* getPatchStore() const noexcept    { return persistence_; }

    /** The hardware's navigation mode from reports of parameter 85. */
    std::atomic<int> navigationMode_ { 9 };

    bool productionTestStarted_ = false;

    /** While set, checksum changes start the automatic download sooner. */
    bool productionTest_ = false;

    /** While set, the automatic download waits. */
    std::atomic<bool> pluginScanRunning_ { false };

    /** The object that started the running upload, told of its progress; may be null. */
    IPlayModel::Controller* uploadController_ = nullptr;

    /** The list type an upload sends (6 while one is armed or sending, else 2). */
    int uploadListType_ = 2;

    /** When the running download or upload started, in milliseconds since 1970. */
    juce::int64 transferStartTime_ = 0;
    int versionPollCount_ = 0;
    bool checksumSaved_ = false;

    //==============================================================================
    // What the block processing hands over (on the thread that reads the hardware).

    /** Every system-exclusive message from the hardware: a universal message
        goes to handleIdentityReply; a name flow or checksum-OK reply counts as
        device activity.
    */
    void receiveSysex (const juce::MidiMessage& message);

    /** Takes the versions, the receiver kind and the bootloader flags from an
        identity reply of the maker's device family; anything else changes nothing.
    */
    void handleIdentityReply (const juce::MidiMessage& message);

    /** The patches checksum the hardware reports (parameters 106 and 107). */
    void setPatchesChecksumHigh (int value) noexcept    { checksumHigh_ = (juce::uint8) value; }
    void setPatchesChecksumLow (int value) noexcept     { checksumLow_ = (juce::uint8) value; }
    int getPatchesChecksumHigh() const noexcept         { return checksumHigh_; }
    int getPatchesChecksumLow() const noexcept          { return checksumLow_; }

    int getLastSentPatch() const noexcept               { return lastSentPatch_; }

    /** While set, the block processing runs the foot-switch channel's automatic test. */
    std::atomic<bool> autoTest_ { false };

    int getTransferState() const noexcept               { return transferState_; }
    bool isFetching() const noexcept                    { return fetching_; }
    bool isFetchIdle() const noexcept                   { return fetchIdle_; }
    int getIdRequestFailures() const noexcept           { return idRequestFailures_; }
    int getLastDownloadedPatch() const noexcept         { return lastDownloadedPatch_; }
    int getFailedDownloads() const noexcept             { return failedDownloads_; }
    int getReconnectCountdown() const noexcept          { return reconnectCountdown_; }
    int getNumPatchCaches() const noexcept              { return numPatchCaches_; }
    int getInstanceNumber() const noexcept              { return instanceNumber_; }

protected:
    struct DetachedFromStore {};

    /** A play model that never registers with the patch store: the base of
        doubles in tests of a single class.
    */
    PlayModel (KVContext* context, DetachedFromStore);

private:
    void listenTo (ZIntWithValid* value);
    void stopListeningTo (ZIntWithValid*& value);
    void loadStoredLists();
    RefPatchList* clientList();

    // Constructed before everything that may be told about it.
    KVContext* context_ = nullptr;
    MidiPlayerOutput* midiPlayer_ = nullptr;
    int numPatchCaches_ = 10;

    class PatchNumber : public ZIntWithValid
    {
    public:
        PatchNumber() : ZIntWithValid ("patchNum", nullptr, {}, 0, 0, true) {}
    };

    PatchNumber patchNum_;

    PatchPersistence* persistence_ = nullptr;
    Patch* currentPatch_ = nullptr;
    juce::Array<IPlayModelUpdates*> updateListeners_;
    juce::Array<Patch*> patchCache_;

    PatchSwitcher* patchSwitcher_ = nullptr;
    GuitarStatus* guitarStatus_ = nullptr;
    CommandChannel* commandChannel_ = nullptr;
    GlobalSettings* globalSettings_ = nullptr;
    FootSwitchChannel* footSwitchChannel_ = nullptr;

    // Watched values; the play model is a listener of each that is set.
    ZIntWithValid* volumeValue_ = nullptr;
    ZIntWithValid* showTunerValue_ = nullptr;
    ZIntWithValid* tapTempoValue_ = nullptr;
    ZIntWithValid* txVersionValue_ = nullptr;
    ZIntWithValid* rxVersionValue_ = nullptr;

    juce::CriticalSection transferLock_;
    int transferState_ = 0;

    PatchChangeQueue patchChangeQueue_;
    bool applyingChanges_ = false;
    int soundImportTarget_ = 0;

    int instanceNumber_ = 0;
    bool fetching_ = false, fetchIdle_ = true;
    std::atomic<int> lastDownloadedPatch_ { -1 };
    std::atomic<int> lastSentPatch_ { -1 };
    std::atomic<juce::uint8> checksumLow_ { 0 }, checksumHigh_ { 0 };
    int reconnectCountdown_ = 100;
    int failedDownloads_ = 0;
    std::atomic<bool> needsFactoryInit_ { false };

    juce::uint8 selectedPatchRecord_[140] {};
    juce::uint8 selectedPatchNameRecord_[140] {};

    // What the replies read on the hardware's thread leave for the message
    // thread to show: texts are built and timers started there, never where
    // the replies arrive.
    struct ReplyNotice
    {
        bool nameArrived = false, needsInit = false, resendArrived = false, selectedPatchArrived = false;
        int nameSlot = 0;
        char name[32] {};
        juce::int64 nameTime = 0;
    };

    juce::SpinLock replyNoticeLock_;
    ReplyNotice replyNotice_;

    void showReplyNotices();
    void checkPorts();
    void recoverLostTransfer();
    void handleFootControllerRoute (bool connected);
    void handleFootControllerLink (bool receiverLink, int state);
    int idRequestFailures_ = 0;
    CommunicationLog comLog_;
    bool registeredWithStore_ = false;

    // Set by the foot-controller processor from the block processing.
    std::atomic<bool> rk4Identified_ { false };
    std::atomic<int> rk4HoldValue_ { 0 };

    std::unique_ptr<FirmwareUpdater> firmwareUpdater_;

    // The current patch, its loading and the patch cache.
    juce::String loadingPatchName_;
    Patch* restoringPatch_ = nullptr;
    Patch* forcedReleasePatch_ = nullptr;
    ZIntWithValid* polyValue_ = nullptr;
    ZIntWithValid* bendRangeValue_ = nullptr;
    ZIntWithValid* tempoValue_ = nullptr;
    ZIntWithValid* tempoEnabledValue_ = nullptr;
    ZIntWithValid* footSwitchVolume_ = nullptr;
    bool finalVolumeByCc_ = false;
    bool muteWhenTuner_ = false;
    int pendingCacheCount_ = 0;
    int cacheSaveCountdown_ = 0;
    std::atomic<bool> cacheRefreshRequested_ { false };

    void showFilterLoadError (const juce::String& text);
    void sendListTypeChange();
    void stopWatchingPatchValues();
    // Upload state: set from the upload step until the upload ends.
    bool uploading_ = false;
    int namePacketDelay_ = 0, patchPacketDelay_ = 0;
    std::unique_ptr<PatchExporter> exporter_;
    std::unique_ptr<PatchImporter> importer_;
    void endUploadWithErrors();
    void endSingleSend();
    void checkUploadLink();
    // The store client's and the preferences' state.
    void syncCurrentPatchUse (const juce::String& patchName);
    void takeStoredValues (const juce::String& patchName);
    int selectionLocked_ = 0;
    bool firmwareCheckOn_ = true;

    // Applying the patch-change queue (PlayModelChangeQueue.cpp).
    void takeUpQueuedChanges();
    bool askAboutUnsavedChanges();
    void keepIndexInUserLists (int& index, int& userList, int listType);
    int fitIndexToList (int index, int listType);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayModel)
};
