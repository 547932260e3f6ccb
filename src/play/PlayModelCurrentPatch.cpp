// The current patch: the switch to another entry of the client's list, the
// loading of a patch into a patch graph of the switcher, and the mixer values
// that follow settings and live values. Message thread.
#include "PlayModel.h"

#include "base/AppSettings.h"
#include "base/KVLog.h"
#include "device/channels/CommandChannel.h"
#include "device/models/FaderLaw.h"
#include "device/channels/FootSwitchChannel.h"
#include "device/models/GuitarStatus.h"
#include "device/messages/KVException.h"
#include "audio/hosting/HardwareSynthPlugin.h"
#include "base/KVContext.h"
#include "audio/graphs/MidiPlayerOutput.h"
#include "audio/graphs/PatchGraphSlots.h"
#include "audio/graphs/PatchMixer.h"
#include "audio/graphs/PatchSwitcher.h"
#include "firmware/FirmwareComm.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/SlottedRefPatchList.h"

#include <cmath>

namespace
{
    // Slot types in the order a patch graph is filled.
    constexpr int loadOrder[] = { Patch::sound1Slot, Patch::sound2Slot, Patch::sound3Slot,
                                  Patch::sound4Slot, Patch::holdSlot, Patch::vgrSlot };

    // The sound slots that may host the hardware-synth plug-in, in the order served.
    constexpr int synthSlots[] = { Patch::sound1Slot, Patch::sound2Slot, Patch::sound3Slot,
                                   Patch::sound4Slot, Patch::holdSlot };

    constexpr int footSwitchVolumeController = 80;
    constexpr int selectedPatchSlot = 255;

    // The VGR sound is kept apart from the numbered slots in a patch, so its type is sorted out
    // before getSlot is called. The result refers into the patch and must not be used after the
    // patch is gone or its plug-in has been replaced.
    const PluginRef& pluginRefOf (Patch& patch, int slotType)
    {
        if (slotType == Patch::vgrSlot)
            return patch.getVgrSound().getPluginRef();

        return patch.getSlot (slotType).getPluginRef();
    }

    // The number goes in first and the name last, so a patch name that happens to contain "%d" is
    // shown as it is. With 12 and "Strings", "Loading Patch %d: %ls..done" becomes "Loading Patch
    // 12: Strings..done".
    juce::String withNumberAndName (juce::String text, int number, const juce::String& name)
    {
        return text.replace ("%d", juce::String (number)).replace ("%ls", name);
    }
}

//==============================================================================
void PlayModel::setCurrentPatch (int index)
{
    // Playback stops while the old patch is still the current one. loadPatchEntry then does the
    // actual switch and may leave early without one.
    stopAudition();
    loadPatchEntry (index);

    // The patch is looked up again with the index as passed in, because loadPatchEntry moves only
    // its own copy when it skips a favourites gap. processPatchChanges fits the index to the list
    // beforehand, so both lookups land on the same entry. A failed lookup leaves no current patch.
    currentPatch_ = persistence_ != nullptr
                        ? persistence_->getPatch (index, persistence_->getClientListType (getStoreClient()), getStoreClient())
                        : nullptr;

    if (context_ != nullptr)
    {
        if (currentPatch_ != nullptr)
            context_->setStatusText (withNumberAndName ("Loading Patch %d: %ls..done", index, currentPatch_->getDisplayedName()));
        else
            context_->setStatusText (withNumberAndName ("Loading Patch %d: failed", index, {}));
    }

    startTimer (footControllerNameTimer, 10);
}

// Turns a list position into a patch name, finds the patch in the store and makes it current. The
// rest depends on the cache: a patch that has a graph is switched to and activated at once, while
// for one without a graph only the selection is recorded and a timer is started.
void PlayModel::loadPatchEntry (int index)
{
    auto* list = clientList();

    if (list == nullptr)
        return;

    juce::String name;

    // Only slotted lists can have gaps. An empty slot is replaced by the nearest used one, and
    // index moves along so that the recorded selection and patchNum_ match what is played. In a
    // list with no used slot the name stays empty and the factory fallback below takes over.
    if (auto* slotted = dynamic_cast<SlottedRefPatchList*> (list))
    {
        if (slotted->getSlotName (index).isEmpty())
        {
            const int nearest = slotted->findNearestUsedSlot (index);

            if (nearest >= 0)
                index = nearest;
        }

        name = slotted->getSlotName (index);
    }
    else
    {
        name = list->getName (index);
    }

    // An entry without a name plays the first factory patch. The index is not changed, so the
    // selection still shows the position that was asked for.
    if (name.isEmpty())
        name = persistence_->getFactoryList().getName (0);

    if (name.isEmpty())
        return;

    loadingPatchName_ = name;
    auto* patch = persistence_->findPatch (name);

    if (patch == nullptr)
        return;

    // Sent synchronously so that listeners run now, while currentPatch_ still points to the patch
    // being left. An ordinary change message would reach them only after the switch.
    preSwitchBroadcaster.sendSynchronousChangeMessage();

    // releaseCurrentPatch sets currentPatch_ itself, and only when this is a real change. Picking
    // the patch that is already current leaves the pointer alone, so the code below works with
    // currentPatch_ and not with patch.
    if (currentPatch_ != nullptr)
        releaseCurrentPatch (patch, name);
    else
        currentPatch_ = patch;

    if (context_ != nullptr)
        context_->setStatusText (withNumberAndName ("Loading Patch %d: %ls..", index, currentPatch_->getDisplayedName()));

    // The selection is stored per client. Its set index has a meaning only inside a song or a
    // library; in the other lists it is -1.
    auto* client = getStoreClient();
    const int listType = persistence_->getClientListType (client);
    PatchSelection selection;
    selection.type = listType;
    selection.setIndex = listType == songListType || listType == libraryListType ? persistence_->getClientSetIndex (client) : -1;
    selection.index = index;
    persistence_->setClientData (client, selection);

    currentPatch_->setChangeTarget (&patchBroadcaster);
    patchNum_.setIfChanged (index);

    // A negative index means that no graph holds this patch yet. One cache update is tried at
    // once, and the index has to be read again afterwards because the update may have put the
    // patch in.
    int cacheIndex = getCacheIndexOfPatch (currentPatch_);

    if (cacheIndex < 0)
    {
        updateCache (1);
        cacheIndex = getCacheIndexOfPatch (currentPatch_);
    }

    if (cacheIndex >= 0)
    {
        if (patchSwitcher_ != nullptr)
            patchSwitcher_->setCurrentPatch (cacheIndex);

        // Starting the timer again restarts its three seconds, so stepping quickly through a list
        // puts the rebuild off until the selection has been still for that long.
        startTimer (cacheRebuildTimer, 3000);
    }
    else
    {
        startTimer (currentPatchTimer, 250);
    }

    loadingPatchName_ = {};

    // With a graph ready, listeners are told and the patch is activated. Change messages are
    // delivered later on the message thread, so their listeners run after activateCurrentPatch has
    // finished. Without a graph the clients are updated but nothing is activated or broadcast
    // here.
    if (cacheIndex >= 0)
    {
        sendListTypeChange();
        updatePatchClients();
        patchBroadcaster.sendChangeMessage();
        currentPatchBroadcaster.sendChangeMessage();
        activateCurrentPatch();
    }
    else
    {
        updatePatchClients();
    }
}

// Tells the views of the list the client is using. Songs and libraries have no case here and send
// nothing, and neither does a play model without a store, which gives -1.
void PlayModel::sendListTypeChange()
{
    switch (persistence_ != nullptr ? persistence_->getClientListType (getStoreClient()) : -1)
    {
        case factoryListType:    factoryListBroadcaster.sendChangeMessage(); break;
        case masterListType:     masterListBroadcaster.sendChangeMessage(); break;
        case favoritesListType:  userPatchesBroadcaster.sendChangeMessage(); break;
        case rk4ListType:        hardwareListBroadcaster.sendChangeMessage(); break;
        default:                 break;
    }
}

// Detaches the current patch and puts newPatch in its place. A new name that equals the old one,
// ignoring case, normally means there is nothing to do: "Organ" to "ORGAN" returns early. The
// exception is a patch marked in forcedReleasePatch_, which restoreCurrentPatch sets so that a
// patch of the same name can still take over.
void PlayModel::releaseCurrentPatch (Patch* newPatch, const juce::String& name)
{
    auto* old = currentPatch_;

    if (old == nullptr || (name.equalsIgnoreCase (old->getName()) && forcedReleasePatch_ != old))
        return;

    old->setChangeTarget (nullptr);
    old->setCommandChannel (nullptr);

    // The old patch may outlive the play model in the store: it keeps none of
    // the play model's listeners.
    stopWatchingPatchValues();

    // The mark counts for one release only. Left in place, it would force later selections of the
    // same patch through a full release as well.
    if (forcedReleasePatch_ == old)
        forcedReleasePatch_ = nullptr;

    reloadPatchSounds (old);
    currentPatch_ = newPatch;
}

void PlayModel::stopWatchingPatchValues()
{
    stopListeningTo (polyValue_);
    stopListeningTo (bendRangeValue_);
    stopListeningTo (tempoValue_);
    stopListeningTo (tempoEnabledValue_);
}

// Connects the current patch to the device, the guitar status, the hardware synths and the foot
// switch. The result is that of sendPatch, so false can also mean that there is no patch or that
// this client is not the active one, in which case nothing was sent.
bool PlayModel::activateCurrentPatch()
{
    auto* patch = currentPatch_;

    if (patch == nullptr)
        return false;

    patch->setCommandChannel (commandChannel_);
    bool result = false;

    // Several clients can share the store, but only the active one may write to the device's
    // selected-patch buffer or pass its settings on to the guitar status.
    if (persistence_ != nullptr && persistence_->isActiveClient (getStoreClient()))
    {
        // The device plays what sits in its selected-patch buffer.
        result = sendPatch (selectedPatchSlot, patch, nullptr, {}, {}, {}, {});

        // The old values are dropped before the pointers are overwritten. Otherwise the listeners
        // on them could no longer be removed, and activating the same patch twice would register
        // them again.
        stopWatchingPatchValues();
        listenTo (polyValue_ = patch->findValue ("polyForPatch"));
        listenTo (bendRangeValue_ = patch->findValue ("bendRangeForPatch"));

        if (guitarStatus_ != nullptr)
        {
            guitarStatus_->setPolySetting (patch->getPolyForPatch());
            guitarStatus_->setBendRangeSetting (patch->getBendRangeForPatch());
        }

        listenTo (tempoValue_ = patch->findValue ("patchTempo"));
        listenTo (tempoEnabledValue_ = patch->findValue ("patchTempoEnabled"));

        // Tapping a tempo is enabled only while the patch uses a tempo of its own.
        if (footSwitchChannel_ != nullptr)
            footSwitchChannel_->setTapEnabled (patch->getPatchTempoEnabled() != 0);
    }

    tempoBroadcaster.sendChangeMessage();

    // Hardware synths may sit in the four sound slots and the hold slot. The cast gives null for
    // an empty slot or another kind of plug-in, so those are passed over.
    if (auto* slots = getCurrentPatchGraph())
        for (int slotType : synthSlots)
            if (auto* synth = dynamic_cast<HardwareSynthPlugin*> (slots->getPluginInstance (slotType)))
                synth->sendSoundSetup (patch->getSlot (slotType));

    // This value belongs to the foot switch channel and not to the patch, so
    // stopWatchingPatchValues leaves it out and the old listener has to be removed here before the
    // pointer is set anew.
    stopListeningTo (footSwitchVolume_);

    if (footSwitchChannel_ != nullptr)
        listenTo (footSwitchVolume_ = footSwitchChannel_->ccModel.getValue (footSwitchVolumeController));

    startTimer (footControllerNameTimer, 10);
    return result;
}

// Only schedules the work: selectPatchTimer fires after 10 ms. The result says nothing about
// whether the patch could be initialized.
bool PlayModel::initCurrentPatch()
{
    if (context_ != nullptr)
        context_->setStatusText ("Initializing patch..");

    startTimer (selectPatchTimer, 10);
    return true;
}

// Makes sure the store has a patch of this name, works out its list entry and switches. The result
// tells whether a copy was added to the store, not whether the switch worked: a patch that was
// already stored gives false.
bool PlayModel::restoreCurrentPatch (Patch* patch)
{
    if (patch == nullptr || persistence_ == nullptr)
        return false;

    // Monitoring stays suspended for the whole restore and is resumed at the very end. An early
    // return added in between would have to resume it too.
    if (guitarStatus_ != nullptr)
        guitarStatus_->setMonitoringSuspended (true);

    // The next switch replaces the current patch even when the names match.
    if (currentPatch_ != nullptr)
        forcedReleasePatch_ = currentPatch_;

    auto& store = *persistence_;
    const auto& name = patch->getName();
    auto& favourites = store.getFavoritesList();
    bool stored = false;

    if (store.findPatch (name) == nullptr)
    {
        // The caller keeps its patch and the store gets a copy. The unique_ptr owns the copy until
        // addIfNew accepts it with an index of 0 or more; only then is it released to the master
        // patches. A refused copy is deleted at the end of the block.
        auto copy = std::make_unique<Patch> (*patch);

        if (store.getMasterPatches().addIfNew (copy.get()) >= 0)
        {
            copy.release();
            store.rebuildRefList (store.getMasterPatches(), store.getMasterList(), false);

            if (favourites.indexOf (name) < 0)
                store.putInFirstFreeSlot (favoritesListType, name);

            store.saveMasterList (true);
            stored = true;
        }
    }

    // A factory patch is addressed by its position in the factory list, any other patch by its
    // favourites slot. A patch that is in neither list is given the first free favourites slot,
    // which changes the favourites as well as the position.
    int listType = favoritesListType;
    int position = favourites.getSlotOfIndex (favourites.indexOf (name));
    auto* master = store.findPatch (name);

    if (master != nullptr && master->isFactoryPatch())
    {
        listType = factoryListType;
        position = store.getFactoryList().indexOf (name);
    }
    else if (favourites.indexOf (name) < 0)
    {
        position = store.putInFirstFreeSlot (favoritesListType, name);
    }

    // restoringPatch_ is set only around the switch. It points to the caller's patch, which this
    // class does not own, so it must be cleared before returning.
    restoringPatch_ = patch;
    gotoListPatch (position, listType);
    currentListBroadcaster.sendChangeMessage();
    restoringPatch_ = nullptr;
    currentPatchBroadcaster.sendChangeMessage();

    if (guitarStatus_ != nullptr)
        guitarStatus_->setMonitoringSuspended (false);

    return stored;
}

//==============================================================================
bool PlayModel::loadPatchIntoMixer (Patch* patch, int cacheIndex)
{
    // Fills the graph at cacheIndex in a fixed order: plug-ins, mixer state, channel ranges,
    // output volume. A null patch or an exception gives false. A missing switcher or graph is no
    // failure; the steps that need it are skipped and the result is true.
    if (patch == nullptr)
        return false;

    if (uploadController_ != nullptr)
        uploadController_->uploadStarted (7);

    juce::String error;
    bool failed = false;

    // After a failed load the half-filled graph is dropped so that it is not picked up later as a
    // ready one. The current patch is spared, because getCurrentPatchGraph finds its graph through
    // the cache.
    auto dropFromCache = [this, patch]
    {
        if (patch != currentPatch_)
            removeFromCache (patch->getName());
    };

    try
    {
        for (int slotType : loadOrder)
            loadSlotIntoMixer (patch, cacheIndex, slotType);

        if (auto* slots = patchSwitcher_ != nullptr ? patchSwitcher_->getPatchGraphSlots (cacheIndex) : nullptr)
        {
            const auto& state = patch->getMixerState();
            slots->setMixerState (state.getData(), (int) state.getSize());
        }

        // The plug-ins must be loaded by now, since applyHardwareSynthChannels looks for their
        // instances in the graph. The output volume comes last so that it has the final word over
        // the mixer state restored above.
        applySlotChannelRanges (patch, cacheIndex);
        applyHardwareSynthChannels (patch, cacheIndex);
        applyOutputVolume();
    }
    catch (const KVException& e)
    {
        logWithTimestamp ("PlayModel::loadPatchIntoMixer() Exception err: " + juce::String (e.getCode()) + ":"
                          + e.getMessage());
        dropFromCache();
        error = e.getMessage();
        failed = true;
    }
    catch (...)
    {
        logWithTimestamp ("Exception in loadPatchIntoMixer() - unknown");
        dropFromCache();
        error = "Unknown error";
        failed = true;
    }

    // The member is emptied before the call, so a controller serves one load only and code reached
    // from uploadFinished finds none. Both catch blocks lead here, so a failed load also ends the
    // progress.
    if (auto* controller = std::exchange (uploadController_, nullptr))
        controller->uploadFinished();

    if (failed)
        showFilterLoadError (error);

    return ! failed;
}

void PlayModel::showFilterLoadError (const juce::String& text)
{
    // Through the context: the attached view shows it, and without one the
    // processor puts it to the user presenter.
    if (context_ != nullptr)
        context_->showAlert (text, "Filter Load Error", "Continue", "closeAlert", juce::Colour (0xffff0000));
}

// A plug-in reference without a name stands for an empty slot and is passed on as null, which
// clears the slot in the graph. Progress advances for empty slots too, so each slot counts as one
// step.
void PlayModel::loadSlotIntoMixer (Patch* patch, int cacheIndex, int slotType)
{
    const auto& ref = pluginRefOf (*patch, slotType);
    juce::MemoryBlock state;
    patch->getSoundSlotState (slotType, state);

    if (patchSwitcher_ != nullptr)
        loadSlotPlugin (cacheIndex, slotType, ref.hasName() ? &ref : nullptr, state);

    if (uploadController_ != nullptr)
        uploadController_->patchUploaded();
}

// Puts a plug-in and its state into one slot of a cached graph. A null description empties the
// slot. So does a plug-in that is unknown or blacklisted, which also switches off the slot's flag
// in the cached patch. The former plug-in therefore never stays behind in a slot that should hold
// another.
void PlayModel::loadSlotPlugin (int cacheIndex, int slotType, const juce::PluginDescription* plugin,
                                const juce::MemoryBlock& state)
{
    auto* slots = patchSwitcher_ != nullptr ? patchSwitcher_->getPatchGraphSlots (cacheIndex) : nullptr;

    if (slots == nullptr)
        return;

    if (plugin == nullptr)
    {
        slots->loadPlugin (slotType, nullptr);
        return;
    }

    auto& settings = *AppSettings::getInstance();

    if (! settings.isKnownPlugin (*plugin) || settings.isPluginBlacklisted (*plugin))
    {
        if (plugin->name.isNotEmpty())
            if (auto* cached = patchCache_[cacheIndex])
                cached->setSoundSlotFlag (slotType, false);

        slots->loadPlugin (slotType, nullptr);
        return;
    }

    // The state goes to the instance that loadPlugin has just put into the slot, so the two calls
    // cannot change places.
    slots->loadPlugin (slotType, plugin);
    slots->setPluginState (slotType, state.getData(), (int) state.getSize());
}

//==============================================================================
std::array<int, 9> PlayModel::getSlotChannelRanges (Patch& patch)
{
    // The result holds first and last channel for sounds 1 to 4, then the hold channel. With poly
    // on, all four sounds share channel 1 and hold uses 2.
    if (patch.getPolyForPatch() != 0)
        return { 1, 1, 1, 1, 1, 1, 1, 1, 2 };

    // Otherwise the split points divide channels 1-6 between sounds 1 and 2, and 11-16 between
    // sounds 3 and 4. A splitLow of 96 and a splitHigh of 64 give 3 and 2, hence 1-3, 4-6, 11-12
    // and 13-16, with hold on 7. When a split reaches 6 the lower sound takes all six channels,
    // and the upper one gets 0 as its first channel.
    const int low = patch.getSplitLow() / 32;
    const int high = patch.getSplitHigh() / 32;

    return { 1, low,
             low == 6 ? 0 : low + 1, 6,
             11, high + 10,
             high >= 6 ? 0 : high + 11, 16,
             7 };
}

void PlayModel::applySlotChannelRanges (Patch* patch, int cacheIndex)
{
    auto* slots = patchSwitcher_ != nullptr ? patchSwitcher_->getPatchGraphSlots (cacheIndex) : nullptr;

    if (slots == nullptr || patch == nullptr)
        return;

    const auto r = getSlotChannelRanges (*patch);

    // Counts on the four sound slot types being consecutive values. Sound n, counted from 0, has
    // its pair at 2n and 2n + 1.
    for (int sound = 0; sound < 4; ++sound)
        slots->setChannelRange (Patch::sound1Slot + sound, r[(size_t) (2 * sound)], r[(size_t) (2 * sound + 1)]);

    slots->setChannelRange (Patch::holdSlot, r[8], r[8]);
}

// Passes the ranges of getSlotChannelRanges to the hardware synths themselves, in addition to the
// graph's own channel ranges. Slots holding anything else are left alone.
void PlayModel::applyHardwareSynthChannels (Patch* patch, int cacheIndex)
{
    auto* slots = patchSwitcher_ != nullptr ? patchSwitcher_->getPatchGraphSlots (cacheIndex) : nullptr;

    if (slots == nullptr || patch == nullptr)
        return;

    const auto r = getSlotChannelRanges (*patch);

    for (int slotType : synthSlots)
    {
        auto* synth = dynamic_cast<HardwareSynthPlugin*> (slots->getPluginInstance (slotType));

        if (synth == nullptr)
            continue;

        int first = 0, last = 0;

        if (slotType == Patch::holdSlot)
        {
            // The hold sound's numbers are the channel itself, not 0-based.
            first = last = r[8];
        }
        else
        {
            // The synth counts channels from 0, so the numbers drop by one: a range of 4-6 for
            // sound 2 is sent as 3 and 5. Sound 1 always starts at 0.
            const auto sound = (size_t) (slotType - Patch::sound1Slot);
            first = slotType == Patch::sound1Slot ? 0 : r[2 * sound] - 1;
            last = r[2 * sound + 1] - 1;
        }

        synth->setParameterValue (HardwareSynthPlugin::firstChannelParameter, (float) first);
        synth->setParameterValue (HardwareSynthPlugin::lastChannelParameter, (float) last);
    }
}

//==============================================================================
bool PlayModel::setPlugin (Patch* patch, int slotType, const juce::PluginDescription* plugin)
{
    if (patch == nullptr)
        return false;

    try
    {
        // The graph is changed before the patch record. If loading throws, the patch keeps its old
        // plug-in, and unless it is the current patch its graph is dropped from the cache. The
        // state passed is empty, so nothing of the former plug-in's state is carried over.
        const int cacheIndex = getCacheIndexOfPatch (patch);

        if (patchSwitcher_ != nullptr)
            loadSlotPlugin (cacheIndex, slotType, plugin, {});

        patch->setSoundSlotPlugin (slotType, plugin);
        // A newly loaded hardware synth has not been told its channels yet, so they are sent again
        // after each change of plug-in.
        applyHardwareSynthChannels (patch, cacheIndex);

        if (currentPatch_ != nullptr && ! currentPatch_->getName().equalsIgnoreCase (patch->getName()))
            updatePatchClients();
    }
    catch (const KVException& e)
    {
        logWithTimestamp ("Exception in setPlugin: " + e.getMessage() + ", " + juce::String (e.getCode()));

        if (patch != currentPatch_)
            removeFromCache (patch->getName());

        return false;
    }
    catch (...)
    {
        logWithTimestamp ("Exception in setPlugin - unknown");

        if (patch != currentPatch_)
            removeFromCache (patch->getName());

        return false;
    }

    patchBroadcaster.sendChangeMessage();
    return true;
}

// Gives null when the current patch has no cached graph or there is no switcher.
// capturePatchMixerState and captureSlotState take a non-null result as proof that there is a
// current patch and use currentPatch_ without testing it.
PatchGraphSlots* PlayModel::getCurrentPatchGraph()
{
    const int cacheIndex = getCacheIndexOfPatch (currentPatch_);

    if (cacheIndex < 0 || patchSwitcher_ == nullptr)
        return nullptr;

    return patchSwitcher_->getPatchGraphSlots (cacheIndex);
}

PatchGraphSlots* PlayModel::getPatchGraph (int cacheIndex)
{
    if (cacheIndex < 0 || patchSwitcher_ == nullptr)
        return nullptr;

    return patchSwitcher_->getPatchGraphSlots (cacheIndex);
}

// Copies the mixer's state from the graph back into the patch. The lists are notified only when
// applyMixerState returns true.
void PlayModel::capturePatchMixerState()
{
    auto* slots = getCurrentPatchGraph();

    if (slots == nullptr || slots->getMixer() == nullptr)
        return;

    juce::MemoryBlock state;
    slots->getMixerState (state);

    if (currentPatch_->applyMixerState (state))
        notifyListsOfPatch (currentPatch_);
}

// Slot types from 0 up to and including the VGR slot are accepted. Unlike the mixer capture, this
// marks the patch as modified on every call, even if the plug-in's state is the same as before.
void PlayModel::captureSlotState (int slotType)
{
    auto* slots = getCurrentPatchGraph();

    if (slots == nullptr || ! juce::isPositiveAndNotGreaterThan (slotType, (int) Patch::vgrSlot))
        return;

    juce::MemoryBlock state;
    slots->getPluginState (slotType, state);
    currentPatch_->setSoundSlotState (slotType, state);
    currentPatch_->markModified();
    currentPatch_->takeSoundsChanged();
    notifyListsOfPatch (currentPatch_);
}

// The graph is changed first and then read back, so the patch record follows what the mixer
// actually holds.
void PlayModel::setMixerChannelVolume (int mixerChannel, float value)
{
    if (auto* slots = getCurrentPatchGraph())
    {
        slots->setMixerParameter (mixerChannel, 0, value);
        capturePatchMixerState();
    }
}

//==============================================================================
float PlayModel::gainForValue (int value)
{
    // The value 0-127 is scaled to a fader position of 0-1, turned into decibels and then into a
    // linear factor: 0 dB gives 1.0 and -6 dB about 0.5. At -100 dB and below the factor is
    // exactly 0, for real silence.
    const float decibels = faderPositionToDecibels ((float) value / 127.0f, 0.0f);
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

// Full volume, 127, applies unless the setting hands control to the foot switch value and that
// value is valid. All graphs get the result, so a switch to another cached patch keeps the volume.
void PlayModel::applyOutputVolume()
{
    int value = 127;

    if (finalVolumeByCc_ && footSwitchVolume_ != nullptr && footSwitchVolume_->isValid())
        value = footSwitchVolume_->getValue();

    if (patchSwitcher_ != nullptr)
        patchSwitcher_->setParameterOnAllPatches (PatchMixer::finalVolumeIndex, gainForValue (value));
}

void PlayModel::applyTunerMute()
{
    if (patchSwitcher_ == nullptr)
        return;

    // Zero is sent as well as one, so this call also lifts the mute once the tuner closes or the
    // setting is turned off.
    const bool mute = muteWhenTuner_ && showTunerValue_ != nullptr && showTunerValue_->getValue() != 0;
    patchSwitcher_->setParameterOnAllPatches (PatchMixer::outputMuteIndex, mute ? 1.0f : 0.0f);
}

void PlayModel::applyMasterVolume()
{
    // The guitar's volume is read only while its battery value is valid; otherwise the value stays
    // 0.
    int value = 0;

    if (guitarStatus_ != nullptr)
        if (auto* battery = guitarStatus_->findValue ("battery"); battery != nullptr && battery->isValid())
            if (auto* volume = guitarStatus_->findValue ("volumeValue"))
                value = volume->getValue();

    auto* first = patchSwitcher_ != nullptr ? patchSwitcher_->getPatchGraphSlots (0) : nullptr;

    if (first == nullptr || first->getMixer() == nullptr || isFirmwareUpdateInProgress())
        return;

    first->getMixer()->setParameterValue (PatchMixer::masterScaleIndex, gainForValue (value));
    capturePatchMixerState();
}

bool PlayModel::hasAuditionFile()
{
    return currentPatch_ != nullptr
        && AppSettings::getInstance()->getAuditionMidiFile (currentPatch_->getName()).existsAsFile();
}

void PlayModel::auditionCurrentPatch()
{
    // hasAuditionFile also makes sure that there is a current patch, so it has to be tested before
    // the name is read.
    if (midiPlayer_ != nullptr && hasAuditionFile())
        midiPlayer_->playFile (AppSettings::getInstance()->getAuditionMidiFile (currentPatch_->getName()));
}

void PlayModel::stopAudition()
{
    if (midiPlayer_ != nullptr)
        midiPlayer_->stop();
}

//==============================================================================
void PlayModel::gotoListPatch (int, int)
{
    // A melody of the patch being left must not play on over the next one.
    // The arguments are not used: the live interface plays the edited
    // hardware patch.
    stopAudition();
    selectLastHardwarePatch();
}

void PlayModel::patchDeleted (const juce::String& patchName)
{
    removeFromCache (patchName);
}

// Reads the mixer settings again, each taken as off when it has never been set. The two flags must
// be stored before applyOutputVolume and applyTunerMute run, because those read the members and
// not the settings.
void PlayModel::settingsChanged()
{
    auto* settings = AppSettings::getInstance()->getUserSettings();

    if (patchSwitcher_ != nullptr)
        patchSwitcher_->setParameterOnAllPatches (PatchMixer::guitarBypassIndex,
                                                  settings->getBoolValue ("guitarBypassesMasterSection", false) ? 1.0f : 0.0f);

    finalVolumeByCc_ = settings->getBoolValue ("finalVolumeControlledByCc", false);
    applyOutputVolume();

    muteWhenTuner_ = settings->getBoolValue ("muteOutputWhenTunerActive", false);
    applyTunerMute();

    patchBroadcaster.sendChangeMessage();
}
