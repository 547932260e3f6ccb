// The play model's deferred work on the message thread: the refresh pass, the
// numbered timers and the named notifications of device requests.
#include "PlayModel.h"

#include "base/AppSettings.h"
#include "base/KVClock.h"
#include "device/channels/CommandChannel.h"
#include "device/models/GuitarStatus.h"
#include "device/channels/RK4Channel.h"
#include "base/KVContext.h"
#include "firmware/RK4Processor.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/RefPatchList.h"
#include "patches/record/PatchMessages.h"

namespace
{
    // Slots count from 0. Results for this slot decide how a transfer ends, in
    // recoverLostTransfer() and handleCommand().
    constexpr int lastRefreshSlot = PatchMessages::numSlots - 1;

    // Port checks: the first after this many refreshes, then every portCheckPeriod.
    constexpr int portCheckPeriod = 20;
}

//==============================================================================
void PlayModel::handleAsyncUpdate()
{
    // JUCE merges triggers that arrive before this runs, so one pass may answer several of them.
    handleTimedRefresh();
}

void PlayModel::handleTimedRefresh()
{
    // What the replies reported comes before the notifications they raised.
    showReplyNotices();
    processCommands();

    // The block processing saw the current patch's split points change.
    if (cacheRefreshRequested_.exchange (false))
        refreshCurrentPatchCache();

    // Changes that arrive while earlier ones are being applied stay queued for a later pass.
    if (! applyingChanges_ && ! patchChangeQueue_.isEmpty())
    {
        takeUpQueuedChanges();

        // Waiting for the answer about unsaved changes: the rest waits too.
        if (applyingChanges_)
            return;
    }

    checkPorts();
    checkUploadLink();
    recoverLostTransfer();

    // Counts down once per call, so the save delay is measured in passes, not in time, and a pass
    // that returned above does not count.
    applyPendingCacheCount();
}

void PlayModel::checkPorts()
{
    // Zero or less means that port checks are switched off.
    if (reconnectCountdown_ <= 0)
        return;

    // The old value is compared: from 3, two passes just count down and the third sees 1 and goes
    // on.
    if (reconnectCountdown_-- != 1)
        return;

    // Rearmed before the firmware test, so a check skipped during an update is tried again 20
    // passes later and the countdown does not run out for good.
    reconnectCountdown_ = portCheckPeriod;

    if (isFirmwareUpdateInProgress())
        return;

    if (commandChannel_ != nullptr)
        commandChannel_->refreshPorts();

    if (auto* rk4 = context_ != nullptr ? context_->getRK4Channel() : nullptr)
        rk4->refreshPorts();
}

void PlayModel::recoverLostTransfer()
{
    // These two states put the recovery off. The failure count and the factory flag stay as they
    // are, so a later pass can still act on them.
    if (transferState_ == 1 || transferState_ == 2)
        return;

    if (failedDownloads_ < 1 && ! needsFactoryInit_)
        return;

    if (guitarStatus_ != nullptr)
        guitarStatus_->setMonitoringSuspended (false);

    // Cleared before the recovery starts; otherwise the next pass could begin it again for the
    // same failure.
    failedDownloads_ = 0;
    // Read and cleared in one step, so a request set in between is not lost.
    const bool blankHardware = needsFactoryInit_.exchange (false);

    // Emptied before the reset below starts, so leftovers of the lost transfer are not sent after
    // it.
    if (commandChannel_ != nullptr)
        commandChannel_->clearOutgoingQueue();

    if (context_ != nullptr)
        context_->closeProgress();

    // A lost last slot or blank hardware: the device gets the default table.
    if (lastDownloadedPatch_ == lastRefreshSlot || blankHardware)
        resetHardwarePatchesToFactoryDefaults (nullptr);
    else
        resetFetchingState();
}

// The common idle state after a finished, cancelled or lost transfer. State 3 is not one of the
// two that hold back recoverLostTransfer() and the request for all patches. Monitoring resumes
// here because a transfer may have suspended it.
void PlayModel::resetFetchingState()
{
    fetching_ = false;
    fetchIdle_ = true;
    transferState_ = 3;

    if (guitarStatus_ != nullptr)
        guitarStatus_->setMonitoringSuspended (false);
}

//==============================================================================
void PlayModel::timerCallback (int timerId)
{
    // Timers are one-shot except for the two that poll and stop themselves. The stop comes before
    // the switch because a case may start its own timer again: the cache rebuild does so when
    // another rebuild is running, and a stop afterwards would cancel that retry.
    if (timerId != versionWaitTimer && timerId != requestAllPatchesTimer)
        stopTimer (timerId);

    switch (timerId)
    {
        case cacheRebuildTimer:
            refreshSongCache();
            patchBroadcaster.sendChangeMessage();
            break;

        case currentPatchTimer:
            setCurrentPatch (patchNum_.getValue());
            break;

        case eUploadTimer:
            uploadStep();
            break;

        case eExtendedNameInitTimer:
            startTimer (versionWaitTimer, 10);
            break;

        case polyTimer:
            if (auto* patch = getCurrentPatch(); patch != nullptr && guitarStatus_ != nullptr)
                guitarStatus_->setPolySetting (patch->getPolyForPatch());

            refreshCurrentPatchCache();
            break;

        case bendRangeTimer:
            if (auto* patch = getCurrentPatch(); patch != nullptr && guitarStatus_ != nullptr)
                guitarStatus_->setBendRangeSetting (patch->getBendRangeForPatch());
            break;

        case eRequestSelectedPatchTimer:
            requestPatch (PatchMessages::selectedPatchName, {}, {}, {}, {});
            break;

        case closeProgressTimer:
            if (context_ != nullptr)
                context_->closeProgress();
            break;

        // Second link of a chain: "patchNameSent" for the selected patch starts this timer with 10
        // ms, and 500 ms after it fires the name goes to the foot controller.
        case uploadAckTimer:
            triggerAsyncUpdate();
            startTimer (footControllerNameTimer, 500);
            break;

        case footControllerNameTimer:
            sendPatchNameToRK4();
            break;

        // Polls every 10 ms until controller and receiver are both connected, then ends; it has no
        // other effect.
        case versionWaitTimer:
            if (guitarStatus_ == nullptr || guitarStatus_->isControllerAndReceiverConnected())
                stopTimer (versionWaitTimer);
            break;

        // Keeps ticking until the firmware is current and no plugin scan, transfer or fetch is
        // running.
        case requestAllPatchesTimer:
            if (context_ != nullptr && context_->isFirmwareCurrent() && ! pluginScanRunning_
                 && transferState_ != 1 && transferState_ != 2 && ! fetching_)
            {
                // Stopped before the fetch, so that a further tick cannot ask for the patches a
                // second time.
                stopTimer (requestAllPatchesTimer);
                fetchPatches();
            }
            break;

        case selectPatchTimer:
            if (persistence_ != nullptr)
            {
                auto* list = persistence_->getClientList (getStoreClient());

                // An empty list is replaced by the start list first. Value and type are read after
                // that, so they belong to the list now selected.
                if (list == nullptr || list->size() == 0)
                    persistence_->selectStartList (getStoreClient());

                gotoListPatch (persistence_->getClientValue (getStoreClient()),
                               persistence_->getClientListType (getStoreClient()));
            }
            break;

        default:
            // 8 and 11 only note an event; 6, 10 and 12 are never started.
            break;
    }
}

void PlayModel::sendPatchNameToRK4()
{
    auto* patch = getCurrentPatch();
    auto* rk4 = context_ != nullptr ? context_->getRK4Processor() : nullptr;

    // Nothing is sent without a current patch or a foot controller processor, or from an instance
    // that does not own the hardware.
    if (patch != nullptr && rk4 != nullptr && guitarStatus_ != nullptr && guitarStatus_->isHardwareOwner())
        rk4->sendRk4DisplayText (patch->getDisplayedName());
}

//==============================================================================
void PlayModel::handleCommand (const juce::String& name, const juce::String& argument)
{
    // Text that does not start with a number gives 0, so the branches that expect a name or a
    // message use the argument itself.
    const int number = argument.getIntValue();

    auto statusText = [this] (const juce::String& text)
    {
        if (context_ != nullptr)
            context_->setStatusText (text);
    };

    auto progressText = [this] (const juce::String& text)
    {
        if (context_ != nullptr)
            context_->setProgressText (text);
    };

    auto endUpload = [this]
    {
        uploading_ = false;
        uploadListType_ = 2;

        // The field is already null while uploadFinished() runs, so a controller set from inside
        // that call is not wiped afterwards.
        if (auto* controller = std::exchange (uploadController_, nullptr))
            controller->uploadFinished();

        resetFetchingState();
    };

    if (name == "patchSent")
    {
        lastSentPatch_ = number;
        juce::String patchName;

        if (auto* patch = persistence_ != nullptr ? persistence_->getPatchInHardwareSlot (number) : nullptr)
        {
            patch->buildPropertyList();
            patchName = patch->getDisplayedName();
        }

        // This number stands for the selected patch rather than a step of a table upload, so
        // progress and upload controller are left alone.
        if (number == PatchMessages::selectedPatch)
        {
            statusText ("Selected patch sent to Controller");
        }
        else
        {
            statusText ("Sent Patch: " + patchName + " - time: " + formatElapsedTime (KVClock::now() - transferStartTime_));

            if (context_ != nullptr)
                context_->setProgress (number);

            progressText ("Sent Patch: " + patchName);

            if (uploadController_ != nullptr)
                uploadController_->patchUploaded();
        }

        refreshPatchesChecksum();
    }
    else if (name == "patchSentFailed")
    {
        lastSentPatch_ = number;
        statusText ("Patch send failed for: " + argument);
        progressText ("Patch send failed for: " + argument);

        // The controller gets the same call as for a patch that was sent; the failure shows in the
        // texts above.
        if (uploadController_ != nullptr)
            uploadController_->patchUploaded();

        // The last patch's acknowledgement is what ends an upload; without it the upload ends here.
        if (number == lastRefreshSlot && uploading_ && transferState_ != 1)
            endUploadWithErrors();
    }
    else if (name == "patchNameSent")
    {
        lastSentPatch_ = number;
        endSingleSend();

        // Just the selected patch goes on to the timers that end with its name on the foot
        // controller; the slots of a table upload do not.
        if (number == PatchMessages::selectedPatch)
            startTimer (uploadAckTimer, 10);
    }
    else if (name == "patchNameFailed")
    {
        lastSentPatch_ = number;
        endSingleSend();
        statusText ("Patch name send failed: " + argument);
        progressText ("Patch name send failed: " + argument);

        if (number == lastRefreshSlot)
            endUploadWithErrors();
    }
    else if (name == "doneSendingPatches")
    {
        statusText ("Upload done.");
        // The upload state is reset before the listeners are told, so one that looks at it finds
        // no upload running.
        endUpload();
        startTimer (closeProgressTimer, 10);
        refreshPatchesChecksum();
        patchBroadcaster.sendChangeMessage();
        hardwareNamesBroadcaster.sendChangeMessage();
        uploadFinishedBroadcaster.sendChangeMessage();
        triggerAsyncUpdate();
    }
    else if (name == "cancelPatchDownload" || name == "cancelPatchUpload")
    {
        // Cancelling a download skips this part; both kinds then empty the queue and return to the
        // idle state.
        if (name == "cancelPatchUpload")
        {
            // A cancelled upload ends without telling its controller.
            stopTimer (eUploadTimer);
            uploading_ = false;
            uploadListType_ = 2;
            uploadController_ = nullptr;
        }

        if (commandChannel_ != nullptr)
            commandChannel_->clearOutgoingQueue();

        resetFetchingState();
    }
    else if (name == "downloadedPatch")
    {
        lastDownloadedPatch_ = number;

        if (context_ != nullptr)
            context_->setProgress (number);
    }
    else if (name == "downloadedPatchName")
    {
        // A received name wipes out earlier failures, so recoverLostTransfer() reacts to those
        // that came after the last good one.
        failedDownloads_ = 0;
    }
    else if (name == "patchDownloadFailed")
    {
        lastDownloadedPatch_ = number;
        progressText ("Checking Patch: " + argument);
        // Counted here and acted on by recoverLostTransfer() once transferState_ is neither 1 nor
        // 2.
        ++failedDownloads_;
    }
    else if (name == "doneReceivingPatches")
    {
        storePatchesChecksum();
        finishPatchDownload();
    }
    else if (name == "cancelTransfer")
    {
        resetFetchingState();
        startTimer (closeProgressTimer, 10);
    }
    else if (name == "rk4HostConnection")
    {
        handleFootControllerRoute (number != 0);
    }
    else if (name == "rk4ReceiverConnection")
    {
        handleFootControllerLink (true, number);
    }
    else if (name == "rk4ControllerConnection")
    {
        handleFootControllerLink (false, number);
    }
    else if (name == "serialNumber")
    {
        statusText ("Initializing.. ");
    }
    else if (name == "refreshPatchesChecksum")
    {
        if (patchesChecksumChanged())
        {
            storePatchesChecksum();
            checksumSaved_ = true;
            statusText ("Saved Patch checksum: " + juce::String ((int) checksumHigh_) + " " + juce::String ((int) checksumLow_));
        }
    }
    else if (name == "checkPatchesChecksum")
    {
        if (patchesChecksumChanged())
        {
            comLog_.addIfOn ("Patch checksum has changed. Starting RequestAllPatchesTimer ");
            startTimer (requestAllPatchesTimer, productionTest_ ? 2000 : 3000);
        }
        else
        {
            startTimer (requestAllPatchesTimer, 3000);
        }
    }
    else if (name == "idRequestFailed")
    {
        if (number == 16)
            ++idRequestFailures_;
    }
    else if (name == "deletePatch")
    {
        if (persistence_ != nullptr)
            persistence_->deletePatchByName (argument, getStoreClient());
    }
    else if (name == "startFirmwareUpdater")
    {
        // The result is dropped, so a request during a running update passes without a message.
        startFirmwareUpdater();
    }
}

//==============================================================================
void PlayModel::handleFootControllerRoute (bool connected)
{
    auto* channel = commandChannel_;
    auto* rk4 = context_ != nullptr ? context_->getRK4Processor() : nullptr;

    if (channel != nullptr)
    {
        if (connected)
        {
            // The route is chosen before the connection state is updated, so the update already
            // finds the new route in place.
            channel->selectFootControllerRoute();

            if (guitarStatus_ != nullptr)
                guitarStatus_->updateConnectionState();
        }
        else
        {
            channel->leaveFootControllerRoute();
        }

        // An identity request still pending from before the change is dropped in both directions.
        channel->forgetPendingIdentityRequest();
    }

    if (rk4 != nullptr)
    {
        if (connected)
            rk4->handleKVChannelDeviceAdded();
        else
            rk4->handleKVChannelDeviceRemoved();
    }
}

// The two links read the state differently: the receiver link is up just above 0, the controller
// link at anything but 0. With -1 the receiver link marks both devices as disconnected, while the
// controller link still selects the foot controller route.
void PlayModel::handleFootControllerLink (bool receiverLink, int state)
{
    auto* channel = commandChannel_;
    auto* status = guitarStatus_;

    if (receiverLink && status != nullptr)
    {
        // The receiver link sets both flags, so losing the receiver also marks the controller as
        // disconnected.
        status->setReceiverConnected (state > 0);
        status->setControllerConnected (state > 0);

        // The stored version was reported over a link that is now down, so it must not pass for a
        // current value.
        if (state <= 0)
            if (auto* version = status->findValue ("rxVersionNumber"))
                version->invalidate();
    }

    if (! receiverLink && state != 0 && channel != nullptr)
        channel->selectFootControllerRoute();

    if (channel != nullptr)
    {
        // A reference, so the assignment below changes the channel's own field for this link.
        auto& remembered = receiverLink ? channel->footControllerReceiverLink : channel->footControllerControllerLink;

        // A repeated report of the same state does not update the connection state again.
        if (remembered != state)
        {
            remembered = state;

            if (status != nullptr)
                status->updateConnectionState();
        }

        channel->forgetPendingIdentityRequest();
    }

    // With the controller link down, the version of the controller last seen no longer applies.
    if (! receiverLink && state == 0 && status != nullptr)
        status->setControllerVersion (0);

    // Told about each report, repeated ones included, after the flags and the remembered link have
    // been set.
    if (auto* rk4 = context_ != nullptr ? context_->getRK4Processor() : nullptr)
        rk4->gotRK4PortStatus();
}
