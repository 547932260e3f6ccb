// Reading the hardware's patches and names into the patch store, and the
// patches checksum that tells whether they changed.
#include "PlayModel.h"

#include "base/AppSettings.h"
#include "base/KVClock.h"
#include "device/channels/CommandChannel.h"
#include "device/models/GuitarStatus.h"
#include "base/KVContext.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/record/PatchMessages.h"

namespace
{
    // The highest record number that fetchPatches asks for is the name of the last slot.
    // handleIncomingPatch takes its arrival as the sign that the names are in.
    constexpr int lastSlot = PatchMessages::numSlots - 1;
    constexpr int lastNameRecord = lastSlot + PatchMessages::nameRecordOffset;

    // Names the hardware gives its slots while its patch memory is blank.
    bool isFactoryPlaceholder (const char* name)
    {
        return std::strcmp (name, "KV000") == 0 || std::strcmp (name, "KV239") == 0;
    }
}

//==============================================================================
void PlayModel::fetchPatches()
{
    // Starts a download and returns at once. Replies come in through handleIncomingPatch, and the
    // end of the batch is announced by the success name of the last request.
    if (isFirmwareUpdateInProgress())
        return;

    if (guitarStatus_ == nullptr || ! guitarStatus_->isControllerAndReceiverConnected())
    {
        comLog_.addIfOn ("Fetching patches..failed. No encoder.");
        return;
    }

    comLog_.addIfOn ("Fetching patches..");

    fetchIdle_ = false;
    guitarStatus_->setMonitoringSuspended (true);
    fetching_ = true;

    if (context_ != nullptr)
        context_->showProgress ("Please wait..", "Getting patches from the Korvelline Controller", "Cancel",
                                "cancelPatchDownload", juce::Colour (0xff008000), PatchMessages::numSlots);

    failedDownloads_ = 0;

    // The whole batch is queued before the first request goes out.
    if (commandChannel_ != nullptr)
        commandChannel_->setHoldSending (true);

    // The step is lastSlot, not 1, so just two slots are requested: the first and the last.
    for (int slot = 0; slot < PatchMessages::numSlots; slot += lastSlot)
    {
        auto* patch = persistence_ != nullptr ? persistence_->getPatchInHardwareSlot (slot) : nullptr;

        if (patch == nullptr)
        {
            comLog_.addIfOn ("Fetching patches. Null patch at " + juce::String (slot));
            continue;
        }

        // The property list has to exist before a reply arrives, since the receiving side must not
        // build it. Clearing the fetch state keeps data of an earlier download from mixing with
        // the new.
        patch->buildPropertyList();
        patch->clearFetchState();

        const juce::String slotText (slot);
        requestPatch (slot, "downloadedPatch", slotText, "patchDownloadFailed", slotText);
        // Each slot takes two requests, one for its body and one for its name record. The name
        // request of the last slot carries "doneReceivingPatches" and so has to be the last one
        // queued.
        requestPatch (slot + PatchMessages::nameRecordOffset,
                      slot == lastSlot ? "doneReceivingPatches" : "downloadedPatchName", slotText,
                      "patchDownloadFailed", slotText);
    }

    if (commandChannel_ != nullptr)
        commandChannel_->setHoldSending (false);

    // showReplyNotices measures its elapsed times from here, after the requests have been let go.
    transferStartTime_ = KVClock::now();
    triggerAsyncUpdate();
}

// Returns false when nothing was queued, either for lack of a channel or a connection or because
// the queue refused. The names and arguments are passed through unchanged; they say what is to be
// called when the request succeeds or fails.
bool PlayModel::requestPatch (int number, const juce::String& successName, const juce::String& successArgument,
                              const juce::String& failureName, const juce::String& failureArgument)
{
    if (commandChannel_ == nullptr)
    {
        comLog_.addIfOn ("Requesting a patch without a command channel. Aborting.");
        return false;
    }

    if (! commandChannel_->isConnected())
    {
        comLog_.addIfOn ("Requesting a patch without a connection. Aborting.");
        return false;
    }

    return PatchMessages::queuePatchRequest (*commandChannel_, this, number, successName, successArgument,
                                             failureName, failureArgument);
}

//==============================================================================
bool PlayModel::ackMsg (const juce::MidiMessage& incoming, int, KVMessage* message)
{
    // A good checksum reply is accepted whatever message is waiting. A patch reply counts only if
    // it matches the waiting message, so a late answer to another request is not taken for this
    // one.
    switch (PatchMessages::judgeReply (incoming))
    {
        case PatchMessages::ReplyVerdict::checksumOk:  return true;
        case PatchMessages::ReplyVerdict::patchReply:  return message != nullptr && message->matchesPatchReply (incoming);
        case PatchMessages::ReplyVerdict::notAnAnswer: break;
    }

    return false;
}

bool PlayModel::nackMsg (KVMessage* message)
{
    // The transfer state is tested and changed under one lock, so no other holder of the lock can
    // change it in between. The follow-up is left to the async update on the message thread.
    const juce::ScopedLock sl (transferLock_);

    if (transferState_ == 2)
    {
        transferState_ = 4;
        uploadListType_ = 2;
        triggerAsyncUpdate();
    }
    else if (message != nullptr && PatchMessages::isPatchRequest (message->getFirstMidiMessage()))
    {
        // Only notes the missing reply; the failure notification does the rest.
        startTimer (refusedRequestTimer, 10);
    }

    return true;
}

//==============================================================================
void PlayModel::handleIncomingPatch (const juce::MidiMessage& message)
{
    // Runs on the thread that reads the hardware, so records are only copied and noted here, and
    // showing them is left to the async update. The record number decides the path: selected
    // patch, its name, a slot's body or a slot's name. Messages without a patch record are
    // ignored.
    const auto* record = PatchMessages::patchDataRecord (message);

    if (record == nullptr)
        return;

    const int number = PatchMessages::patchDataNumber (message);

    if (number == PatchMessages::selectedPatch)
    {
        memcpy (selectedPatchRecord_, record, PatchMessages::recordSize);

        {
            // The inner block releases the spin lock before the async update is triggered, so it
            // is held just for setting the flag.
            const juce::SpinLock::ScopedLockType sl (replyNoticeLock_);
            replyNotice_.selectedPatchArrived = true;
        }

        triggerAsyncUpdate();
        return;
    }

    if (number == PatchMessages::selectedPatchName)
    {
        memcpy (selectedPatchNameRecord_, record, PatchMessages::recordSize);
        return;
    }

    // The property list was built when the download started; building it
    // here would allocate on the thread that reads the hardware.
    auto* patch = persistence_ != nullptr ? persistence_->getPatchInHardwareSlot (number & 0xff) : nullptr;

    // The slot was taken from the low byte of the number, for bodies and names alike. That works
    // as long as nameRecordOffset is a multiple of 256.
    if (number < PatchMessages::numSlots)
    {
        if (patch != nullptr)
        {
            int version = 0;

            // Version 0 stands for an unknown controller. It is set again on failure in case the
            // call wrote something before giving up.
            if (guitarStatus_ == nullptr || ! guitarStatus_->getControllerVersion (version))
                version = 0;
            const bool otherReceiver = commandChannel_ != nullptr
                                        && (commandChannel_->isHalcyonReceiver() || commandChannel_->isBrambleOrSparrowReceiver());

            patch->storeBodyReply (record, PatchMessages::recordSize, version, otherReceiver);
        }
    }
    else if (number < PatchMessages::numSlots + PatchMessages::nameRecordOffset)
    {
        if (patch != nullptr)
            patch->storeNameReply (record, PatchMessages::recordSize);

        // The name is read straight from the record: at most 31 printable characters.
        ReplyNotice notice;
        // The arrival time is noted now, so a busy message thread does not add to the time shown.
        notice.nameArrived = true;
        notice.nameSlot = number - PatchMessages::nameRecordOffset;
        notice.nameTime = KVClock::now();

        // The first byte is the length and the characters follow it: 5 and "Organ" give "Organ". A
        // byte outside 32-126 ends the name early. No terminator is written, so the name buffer
        // has to start out zeroed and its last byte stays free.
        const auto* body = record + Patch::recordHeaderSize;
        const int length = juce::jmin ((int) body[0], (int) sizeof (notice.name) - 1);

        for (int i = 0; i < length && body[i + 1] >= 32 && body[i + 1] <= 126; ++i)
            notice.name[i] = (char) body[i + 1];

        if (isFactoryPlaceholder (notice.name))
        {
            needsFactoryInit_ = true;
            notice.needsInit = true;
        }

        // The new notice replaces the whole old one, so if several names arrive before the message
        // thread looks, only the latest is shown. The two flags come from other events and are
        // carried over, or those events would be lost.
        const juce::SpinLock::ScopedLockType sl (replyNoticeLock_);
        const bool selectedPatchArrived = replyNotice_.selectedPatchArrived;
        const bool resendArrived = replyNotice_.resendArrived;
        replyNotice_ = notice;
        replyNotice_.selectedPatchArrived = selectedPatchArrived;
        replyNotice_.resendArrived = resendArrived;
    }

    triggerAsyncUpdate();

    if (number == lastNameRecord)
        hardwareNamesBroadcaster.sendChangeMessage();
}

// The message thread's side of handleIncomingPatch. The notice is copied and reset under the lock
// and then worked on without it, so the thread reading the hardware is hardly held up.
void PlayModel::showReplyNotices()
{
    ReplyNotice notice;

    {
        const juce::SpinLock::ScopedLockType sl (replyNoticeLock_);
        notice = replyNotice_;
        replyNotice_ = {};
    }

    if (notice.selectedPatchArrived)
        startTimer (eRequestSelectedPatchTimer, 20);

    if (notice.resendArrived)
    {
        // Slots count from 0 but are shown from 1: slot 11 appears as patch 12.
        const auto text = "Resending patch " + juce::String (lastSentPatch_ + 1);

        if (context_ != nullptr)
        {
            context_->setStatusText (text);
            context_->setProgressText (text);
        }

        startTimer (resendNoticeTimer, 10);
    }

    if (notice.nameArrived && context_ != nullptr)
    {
        const juce::String name (notice.name);
        const auto elapsed = formatElapsedTime (notice.nameTime - transferStartTime_);

        context_->setStatusText ("Got patch: " + name + " - time: " + elapsed);
        // The progress text shows the time only for the last slot, while the status text shows it
        // for each name.
        context_->setProgressText (notice.nameSlot == lastSlot ? "Got patch: " + name + " - time: " + elapsed
                                                                : "Got patch: " + name);

        // Replaces the status text set just above, so the need for an init is what stays visible.
        if (notice.needsInit)
            context_->setStatusText ("Got patch: " + name + " - needs init");
    }
}

// Negative times count as 0 and hours are dropped: 125000 ms gives "2:05", and so does 3725000 ms.
juce::String PlayModel::formatElapsedTime (juce::int64 milliseconds)
{
    const auto seconds = juce::jmax ((juce::int64) 0, milliseconds) / 1000;
    return juce::String ((int) ((seconds / 60) % 60)) + ":" + juce::String ((int) (seconds % 60)).paddedLeft ('0', 2);
}

//==============================================================================
void PlayModel::finishPatchDownload()
{
    // Compares the last slot's fetched data with the stored patch, takes it over, saves and closes
    // the progress.
    if (context_ != nullptr)
        context_->setProgressText ("Got patches. Checking for changes..");

    auto* patch = persistence_ != nullptr ? persistence_->getPatchInHardwareSlot (lastSlot) : nullptr;
    bool differences = false;

    if (patch != nullptr)
    {
        patch->buildPropertyList();
        // Differences must be collected before the pending values are applied below. The result
        // only affects the progress text; the values are applied either way.
        differences = patch->collectDeviceChanges();
    }

    patchBroadcaster.sendChangeMessage();

    if (differences && context_ != nullptr)
        context_->setProgressText ("Differences found.");

    if (patch != nullptr)
    {
        patch->buildPropertyList();
        patch->getEditState().applyPendingPropertyChanges();

        // The sounds' string ranges follow the split points, which the
        // device's values may just have changed.
        if (patch == currentPatch_)
            refreshCurrentPatchCache();
    }

    // Saved after the device's values have been applied, so that the file holds them too.
    if (persistence_ != nullptr)
        persistence_->saveMasterList (true);

    hardwareListBroadcaster.sendChangeMessage();

    if (context_ != nullptr)
        context_->closeProgress();

    resetFetchingState();
}

//==============================================================================
void PlayModel::storePatchesChecksum()
{
    // The two halves are saved as decimal text, the form in which patchesChecksumChanged reads
    // them back.
    auto* settings = AppSettings::getInstance();
    settings->setValue ("PatchChecksumLow", juce::String ((int) checksumLow_));
    settings->setValue ("PatchChecksumHigh", juce::String ((int) checksumHigh_));
}

// Compares the saved checksum with the one held in memory and notes the outcome in checksumSaved_.
// The new checksum is not saved here; that takes a call to storePatchesChecksum. With nothing
// saved yet both halves count as 0.
bool PlayModel::patchesChecksumChanged()
{
    auto* settings = AppSettings::getInstance();
    const int savedLow = settings->getValue ("PatchChecksumLow", "0").getIntValue() & 0xff;
    const int savedHigh = settings->getValue ("PatchChecksumHigh", "0").getIntValue() & 0xff;

    if (savedLow == (int) checksumLow_ && savedHigh == (int) checksumHigh_)
    {
        checksumSaved_ = true;
        return false;
    }

    comLog_.addIfOn ("Patch checksum has changed");
    checksumSaved_ = false;
    return true;
}

bool PlayModel::isPatchesChecksumSupported()
{
    int version = 0;

    if (guitarStatus_ == nullptr || ! guitarStatus_->getControllerVersion (version))
        return false;

    const bool otherReceiver = commandChannel_ != nullptr
                                && (commandChannel_->isHalcyonReceiver() || commandChannel_->isBrambleOrSparrowReceiver());

    // With one of the other receivers any known version will do; without one it must be above 225,
    // so 225 gives false and 226 true. An unknown version gives false.
    return version > 0 && (otherReceiver || version > 225);
}

// Sends the same request as refreshPatchesChecksum and differs only in the name that is called
// with the answer. Without support or a connection nothing is sent and the caller is not told.
void PlayModel::requestPatchesChecksum()
{
    if (isPatchesChecksumSupported() && commandChannel_ != nullptr && commandChannel_->isConnected())
        PatchMessages::queuePatchesChecksumRequest (*commandChannel_, "checkPatchesChecksum");
}

void PlayModel::refreshPatchesChecksum()
{
    if (isPatchesChecksumSupported() && commandChannel_ != nullptr && commandChannel_->isConnected())
        PatchMessages::queuePatchesChecksumRequest (*commandChannel_, "refreshPatchesChecksum");
}
