/*
 * Connects the play model to the patch store, the device objects and the watched values, and
 * serves the remote value "patchNum" from the store client's position in its current list. Setup
 * loads the stored lists before it fills the hardware slots and starts the first selection; the
 * destructor undoes the registrations in reverse spirit, ending with the store. Requests to change
 * patch are only appended to a queue here, and a refresh on the message thread applies them later.
 * Changes of watched values arrive in one method, which passes them on to timers, broadcasters or
 * mixer updates. Most store access goes through persistence_, which stays null in a model built
 * detached from the store, hence the null tests.
 */
#include "PlayModel.h"

#include "base/AppSettings.h"
#include "device/channels/CommandChannel.h"
#include "device/channels/FootSwitchChannel.h"
#include "device/models/GuitarStatus.h"
#include "device/models/HardwareParameters.h"
#include "base/KVContext.h"
#include "audio/graphs/PatchGraphSlots.h"
#include "audio/graphs/PatchMixer.h"
#include "audio/graphs/PatchSwitcher.h"
#include "firmware/RK4Processor.h"
#include "firmware/FirmwareComm.h"
#include "firmware/FirmwareUpdater.h"
#include "patches/record/Patch.h"
#include "patches/files/PatchExporter.h"
#include "patches/files/PatchImporter.h"
#include "patches/record/PatchMixerState.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/SlottedRefPatchList.h"
#include "IPlayModelUpdates.h"

#include <iostream>

namespace
{
    // Atomic so that models built on different threads still get different numbers; the increment
    // comes before the read, so the first instance is number 1.
    std::atomic<int> instanceCounter { 0 };
}

//==============================================================================
PlayModel::PlayModel (KVContext* context, DetachedFromStore)
    : context_ (context),
      instanceNumber_ (++instanceCounter)
{
    // Both callbacks read members through this when they run, so a context that initialise() puts
    // in later is the one used. They are kept in comLog_, a member, and so do not outlive the
    // model.
    comLog_.onStatusText = [this] (const juce::String& text)
    {
        if (context_ != nullptr)
            context_->setStatusText (text);
    };

    comLog_.systemInfoReport = [this]
    {
        juce::String report;
        buildSystemInfoReport (report);
        return report;
    };
}

PlayModel::PlayModel (KVContext* context)
    : PlayModel (context, DetachedFromStore {})
{
    persistence_ = PatchPersistence::getInstance();
    persistence_->addClient (this);
    // Remembered so that the destructor releases only a client that was really added; the detached
    // constructor leaves it false.
    registeredWithStore_ = true;
}

PlayModel::~PlayModel()
{
    // A refresh still pending must not run on a half-destroyed model, so this comes before any
    // pointer is dropped.
    cancelPendingUpdate();

    // Relies on selectPatchTimer being the highest timer id: the loop covers 0 to 17, and stopping
    // an id that is unused or not running does nothing. A new id above 17 would need a new bound
    // here.
    for (int id = 0; id <= selectPatchTimer; ++id)
        stopTimer (id);

    // The watched values hold this object as a listener, so it has to be taken off each of them
    // before it goes away.
    stopListeningTo (volumeValue_);
    stopListeningTo (showTunerValue_);
    stopListeningTo (tapTempoValue_);
    stopListeningTo (txVersionValue_);
    stopListeningTo (rxVersionValue_);
    stopWatchingPatchValues();
    stopListeningTo (footSwitchVolume_);

    commandChannel_ = nullptr;
    guitarStatus_ = nullptr;
    globalSettings_ = nullptr;
    footSwitchChannel_ = nullptr;
    currentPatch_ = nullptr;

    // The last client to leave takes the process-wide store with it.
    if (registeredWithStore_)
        PatchPersistence::releaseClient (this);
}

//==============================================================================
void PlayModel::initialise (PatchSwitcher* switcher, CommandChannel* channel, KVContext* context)
{
    // A null argument keeps the context given to the constructor.
    if (context != nullptr)
        context_ = context;

    patchSwitcher_ = switcher;
    guitarStatus_ = context_ != nullptr ? context_->getGuitarStatus() : nullptr;
    commandChannel_ = channel;
    globalSettings_ = context_ != nullptr ? context_->getGlobalSettings() : nullptr;

    // The log switch lasts one run: it is cleared as soon as it is read.
    auto* settings = AppSettings::getInstance();
    comLog_.applyStartSetting (*settings);

    // From here on the model itself answers for the range, value and text of patchNum_; the proxy
    // methods recognise it by its address.
    patchNum_.setProxy (this);
    patchNum_.setFormatProxy (this);

    loadStoredLists();

    numPatchCaches_ = settings->getCacheSize();
    // Index -1 appends, so a cache size of 10 gives ten empty slots, 0 to 9. A second run of the
    // setup would append ten more, which is one reason to run it only once.
    patchCache_.insertMultiple (-1, nullptr, numPatchCaches_);

    // The switcher gets the same count because one index is used for both a cache slot and its
    // patch graph, as in getPatchMixer().
    if (patchSwitcher_ != nullptr)
        patchSwitcher_->setNumPatchGraphs (numPatchCaches_);

    refreshPluginList();

    if (guitarStatus_ != nullptr)
    {
        // findValue() may give null; listenTo() then does nothing and the member stays null, which
        // the rest of the class reads as "not watched".
        listenTo (volumeValue_ = guitarStatus_->findValue ("volumeValue"));
        applyMasterVolume();
        listenTo (showTunerValue_ = guitarStatus_->findValue ("showTuner"));
        listenTo (txVersionValue_ = guitarStatus_->findValue ("txVersionNumber"));
        listenTo (rxVersionValue_ = guitarStatus_->findValue ("rxVersionNumber"));
    }

    // Going through the setter also drops a tap-tempo value that was being watched before.
    setFootSwitchChannel (context_ != nullptr ? context_->getFootSwitchChannel() : nullptr);
    settingsChanged();

    // Slot 239 is the last of the 240 hardware slots. This runs after the stored lists are loaded
    // and before empty slots are filled, so a slot that has no patch yet is passed over.
    if (persistence_ != nullptr)
        if (auto* patch = persistence_->getPatchInHardwareSlot (239))
        {
            patch->buildPropertyList();
            patch->refreshPropertyValues();
        }

    fillHardwareSlots();
    loadFactoryPatches (false);
    // Comes last because the first selection needs the lists, the hardware slots and the cache set
    // up above.
    initCurrentPatch();
}

void PlayModel::loadStoredLists()
{
    auto* store = persistence_;

    // A second client (another view of the same process) finds the lists loaded.
    if (store == nullptr || ! store->hasAtMostOneClient())
        return;

    loadFactoryPatchesWithMixer();
    store->loadMasterList();
    store->loadLibraryLists();
    // The result is kept until the end, so the master list is saved only when the removal changed
    // it, and then once, after the factory patches have been added and the other lists loaded.
    const bool templateRemoved = store->removeNoSoundPatch();
    store->addFactoryPatchesToMaster();
    store->loadFavoriteList();
    store->loadFavoriteHardwareList();
    store->loadUserLists();
    store->loadRk4List();

    if (templateRemoved)
        store->saveMasterList (false);
}

void PlayModel::setFootSwitchChannel (FootSwitchChannel* channel)
{
    // The old channel's value is released before the member is overwritten; afterwards its address
    // would be lost and the listener could not be removed. With a null channel the model simply
    // watches no tap tempo.
    stopListeningTo (tapTempoValue_);
    footSwitchChannel_ = channel;

    if (channel != nullptr)
        listenTo (tapTempoValue_ = channel->getSwitchValue ("tapTempo"));
}

void PlayModel::listenTo (ZIntWithValid* value)
{
    if (value != nullptr)
        value->addListener (this);
}

// Takes the member by reference in order to clear it. A second call then does nothing, and
// valueChanged() can no longer match the old address.
void PlayModel::stopListeningTo (ZIntWithValid*& value)
{
    if (value != nullptr)
        value->removeListener (this);

    value = nullptr;
}

//==============================================================================
ZIntWithValid* PlayModel::findValue (const juce::String& key)
{
    return key.equalsIgnoreCase ("patchNum") ? &patchNum_ : nullptr;
}

// Null both without a store and when the store has no list for this client, so callers need just
// one test.
RefPatchList* PlayModel::clientList()
{
    return persistence_ != nullptr ? persistence_->getClientList (getStoreClient()) : nullptr;
}

namespace
{
    // A slotted list's entries are its slots; the others' are their names.
    int entryCount (RefPatchList& list)
    {
        if (auto* slotted = dynamic_cast<SlottedRefPatchList*> (&list))
            return slotted->getSlotCount();

        return list.size();
    }
}

int PlayModel::getMin (ZIntWithValid&)
{
    return 0;
}

// The highest index, not the count: 240 slots give 239. An empty list gives -1, and isValid() then
// refuses every position.
int PlayModel::getMax (ZIntWithValid& value)
{
    if (&value != &patchNum_)
        return 0;

    auto* list = clientList();
    return list != nullptr ? entryCount (*list) - 1 : 0;
}

int PlayModel::getValue (ZIntWithValid& value)
{
    // A list from clientList() also proves that persistence_ is set, so it can be used below
    // without another test.
    if (&value != &patchNum_ || clientList() == nullptr)
        return 0;

    return persistence_->getClientValue (getStoreClient());
}

// Changes nothing at once: getValue() goes on reporting the old position until the queue is
// processed. The new value is not checked against the range here.
void PlayModel::setValue (ZIntWithValid& value, int newValue)
{
    if (&value != &patchNum_)
        return;

    // The entry index travels in the third argument; the second is unused padding for this kind of
    // change and is passed as 0.
    queueChange (PatchChangeQueue::selectEntry, 0, newValue);
    triggerPatchChangeUpdate();
}

bool PlayModel::isValid (ZIntWithValid& value)
{
    if (&value != &patchNum_)
        return false;

    auto* list = clientList();
    // Accepts 0 up to count - 1, so with 240 entries 239 passes and 240 does not.
    return list != nullptr && juce::isPositiveAndBelow (getValue (value), entryCount (*list));
}

juce::String PlayModel::formatValue (ZIntWithValid& value)
{
    if (&value != &patchNum_)
        return {};

    auto* list = clientList();

    if (list == nullptr)
        return {};

    const int v = getValue (value);

    // A slotted list shows the name of the slot, any other list the name of the entry itself.
    if (auto* slotted = dynamic_cast<SlottedRefPatchList*> (list))
        return slotted->getSlotName (v);

    return list->getName (v);
}

// Finds the source by comparing addresses. A member that is null matches nothing, so values that
// are not being watched need no special case.
void PlayModel::valueChanged (ZIntWithValid& value)
{
    if (&value == tapTempoValue_)
    {
        auto* patch = getCurrentPatch();

        if (patch == nullptr)
            return;

        auto* enabled = patch->findValue ("patchTempoEnabled");
        auto* tempo = patch->findValue ("patchTempo");

        // A tapped tempo is taken over only while the patch has its own tempo enabled, and the
        // patch counts as modified only when setFromDevice() returns true.
        if (enabled != nullptr && tempo != nullptr && enabled->getValue() != 0
             && tempo->setFromDevice (value.getValue(), false))
            patch->markModified();
    }
    else if (&value == txVersionValue_ || &value == rxVersionValue_)
    {
        // Both versions share one timer, and starting it again restarts its 10 ms, so two reports
        // in quick succession lead to one reaction after the second.
        startTimer (versionWaitTimer, 10);
    }
    else if (&value == polyValue_)
    {
        // JUCE raises an interval of 0 to 1 ms. The timer moves the work out of this notification
        // and into timerCallback() on the message thread.
        startTimer (polyTimer, 0);
    }
    else if (&value == bendRangeValue_)
    {
        startTimer (bendRangeTimer, 0);
    }
    else if (&value == tempoValue_ || &value == tempoEnabledValue_)
    {
        // Change messages are delivered asynchronously and merged, so tempo and tempo-enabled
        // changing together can reach listeners as one message.
        tempoBroadcaster.sendChangeMessage();
    }
    else if (&value == showTunerValue_)
    {
        applyTunerMute();
    }
    else if (&value == footSwitchVolume_)
    {
        applyOutputVolume();
    }
}

//==============================================================================
void PlayModel::addUpdateListener (IPlayModelUpdates* listener)
{
    updateListeners_.addIfNotAlreadyThere (listener);
}

void PlayModel::removeUpdateListener (IPlayModelUpdates* listener)
{
    updateListeners_.removeAllInstancesOf (listener);
}

// In registration order; a follower that unregisters while being told is
// simply not found again.
void PlayModel::updatePatchClients()
{
    for (int i = 0; i < updateListeners_.size(); ++i)
        if (auto* listener = updateListeners_[i])
            listener->currentPatchChanged();
}

void PlayModel::updateActivePatchClient()
{
    for (int i = 0; i < updateListeners_.size(); ++i)
        if (auto* listener = updateListeners_[i])
            listener->activeStateChanged();
}

//==============================================================================
void PlayModel::queueChange (int kind, int value, int extra)
{
    patchChangeQueue_.add (kind, value, extra);
}

void PlayModel::triggerPatchChangeUpdate()
{
    // The message manager's own test takes a lock; its thread id does not.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    // Without a message manager, or on another thread, the queued change just stays in the queue
    // until a later refresh picks it up.
    if (messageManager != nullptr && messageManager->getCurrentMessageThread() == juce::Thread::getCurrentThreadId())
        triggerAsyncUpdate();
}

Patch* PlayModel::getCurrentPatch()
{
    return currentPatch_;
}

KVModel* PlayModel::getCurrentPatchValues()
{
    return getCurrentPatch();
}

bool PlayModel::hasPatchGraph (int cacheIndex)
{
    // Judged by the mixer: a graph whose slot table has no mixer counts as absent.
    return getPatchMixer (cacheIndex) != nullptr;
}

juce::AudioProcessor* PlayModel::getPatchMixer (int cacheIndex)
{
    auto* slots = patchSwitcher_ != nullptr ? patchSwitcher_->getPatchGraphSlots (cacheIndex) : nullptr;
    return slots != nullptr ? slots->getMixer() : nullptr;
}

bool PlayModel::rk4Identified()
{
    return rk4Identified_;
}

bool PlayModel::reloadPatch (int listType, int slotIndex, Patch* patch)
{
    if (persistence_ == nullptr || patch == nullptr)
        return false;

    patchCache_.removeAllInstancesOf (patch);
    persistence_->storePatch (patch);

    // The current patch becomes the store's own entry at that position, not the pointer passed in.
    // When the lookup finds nothing, the current patch and its followers are left alone.
    if (auto* entry = persistence_->getPatch (slotIndex, listType, getStoreClient()))
    {
        currentPatch_ = entry;
        updatePatchClients();
        currentPatchBroadcaster.sendChangeMessage();
        startTimer (footControllerNameTimer, 10);
    }

    if (listType == rk4ListType)
    {
        // The slot number as text, "12" for slot 12, goes with either outcome, so the handler of
        // "patchSent" or "patchSentFailed" can tell which slot is meant.
        const juce::String slotText (slotIndex);
        sendHardwareSlot (slotIndex, this, "patchSent", slotText, "patchSentFailed", slotText);
    }

    // True says that the patch was handed to the store; the result of sending it to the hardware
    // is not part of it.
    return true;
}

bool PlayModel::loadImportedList (Patch* patch, bool isLast, bool)
{
    if (persistence_ == nullptr || patch == nullptr)
        return false;

    // Done before storing, so that the stored patch gets the filled-in name as well.
    patch->initDisplayedName();
    const bool created = persistence_->addOrUpdatePatch (*patch, false, true);

    // Saving waits for the last patch, so importing 100 patches writes the master list once
    // instead of 100 times.
    if (isLast && persistence_->hasAtMostOneClient())
        persistence_->saveMasterList (false);

    return created;
}

void PlayModel::refreshPluginList()
{
    if (persistence_ != nullptr)
        persistence_->markPluginAvailability (*AppSettings::getInstance());
}

juce::StringArray PlayModel::getPatchNamesInList (const juce::String& pluginName, int listType)
{
    return persistence_ != nullptr ? persistence_->getPatchesUsingPlugin (pluginName, listType) : juce::StringArray();
}

juce::String PlayModel::getListDisplayName (int listType)
{
    // Asks for the store directly instead of using persistence_, so this also works in a model
    // that never registered as a client.
    auto* store = PatchPersistence::getInstance();

    switch (listType)
    {
        case 0:  return "Factory Patches";
        case 1:  return "Master List";
        case 2:  return "User Patches";
        // Types 3 and 7 stand for whichever song or library the client has chosen, so the list's
        // own name is preferred and the fixed text serves only when there is no such list.
        case 3:  if (auto* song = store->getList (3, getStoreClient())) return song->getListName(); return "Current Song";
        case 4:  return "Factory Hardware";
        case 5:  return "User Hardware Patches";
        case 6:  return "Hardware Patches";
        case 7:  if (auto* library = store->getList (7, getStoreClient())) return library->getListName(); return "Current Library";
        default: return {};
    }
}

bool PlayModel::assignPatchToSlot (int listType, const juce::String& patchName, int slot)
{
    auto* store = PatchPersistence::getInstance();

    // An unknown name skips only the slot number; the store still decides below whether the name
    // can be placed, and its answer is the result.
    if (auto* patch = store->findPatch (patchName))
        patch->setSlotNumber (slot);

    return store->putInSlot (listType, patchName, slot);
}

//==============================================================================
Patch* PlayModel::findPatchByName (const juce::String& name)
{
    return persistence_ != nullptr ? persistence_->findPatch (name) : nullptr;
}

bool PlayModel::arePatchSoundsLoaded (const juce::String& name)
{
    auto* patch = findPatchByName (name);
    return patch != nullptr && patch->allSoundsLoaded();
}

bool PlayModel::isFirmwareUpdateInProgress()
{
    auto* engine = context_ != nullptr ? context_->getFirmwareComm() : nullptr;
    return engine != nullptr && engine->isBusy();
}

void PlayModel::enableComLogOnNextRestart()
{
    comLog_.enableOnNextRestart (*AppSettings::getInstance());
}

bool PlayModel::saveComLog (const juce::String& name)
{
    return comLog_.save (*AppSettings::getInstance(), name);
}

void PlayModel::cleanupBeforeQuit()
{
    std::cout << "setting INIT_MODE to simple in cleanupBeforeQuit()\n" << std::flush;

    // Taken from the context, not from commandChannel_, so it also works if the setup never ran.
    auto* channel = context_ != nullptr ? context_->getCommandChannel() : nullptr;

    if (channel == nullptr)
        return;

    if (channel->isConnected())
        channel->sendParameter (HardwareParameter::INIT_MODE, 0);

    // Must follow the parameter write, so that it goes out too before the program ends. It runs
    // even when the channel is not connected.
    channel->flushQueue();
}

//==============================================================================
void PlayModel::queuePatchStep (int step)
{
    // The step is relative and is resolved against the list only when the queue is processed, not
    // here.
    queueChange (PatchChangeQueue::stepPatch, 0, step);
    triggerPatchChangeUpdate();
}

void PlayModel::queueProgramChange (int bankMsb, int bankLsb, int program, bool bankPending)
{
    // With a bank select the MSB picks the list (and, for a song or a
    // library, the LSB which one); the program then picks the entry.
    if (bankPending)
    {
        const int code = PatchChangeQueue::codeForBank (bankMsb);
        // The list goes into the queue before the song or library and before the program, because
        // the program number is meant for the list chosen first. With no bank pending, only the
        // program is queued and the current list stays.
        queueChange (PatchChangeQueue::selectList, code, 0);

        if (code == songListCode)
            queueChange (PatchChangeQueue::selectSong, 0, bankLsb);
        else if (code == libraryListCode)
            queueChange (PatchChangeQueue::selectLibrary, 0, bankLsb);
    }

    // Each LSB step covers 128 programs: LSB 1 with program 5 gives entry 133, and LSB 0 leaves
    // the program number as it is.
    queueChange (PatchChangeQueue::selectProgram, 0, bankLsb * 128 + program);
    triggerPatchChangeUpdate();
}

