// Writing patches to the hardware: the upload of the whole hardware slot
// list, the sends of single patches, the reset to the built-in default table
// and the play model's few direct parameter writes.
#include "PlayModel.h"

#include "base/KVClock.h"
#include "device/channels/CommandChannel.h"
#include "device/models/GuitarStatus.h"
#include "base/KVContext.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/record/PendingPropertyChange.h"
#include "patches/lists/SlottedRefPatchList.h"
#include "patches/record/PatchMessages.h"

namespace
{
    const juce::Colour uploadGreen (0xff008000);
    const char* const resetTitle = "Resetting Patches to factory defaults";

    constexpr int hardwareList = 6;
    constexpr int lastUploadSlot = PatchMessages::numSlots - 1;
}

//==============================================================================
void PlayModel::sendHardwarePatches (IPlayModel::Controller* controller)
{
    uploadController_ = controller;
    transferState_ = 1;
    uploadListType_ = hardwareList;
    lastSentPatch_ = 0;
    uploading_ = true;
    startTimer (eUploadTimer, 300);
}

void PlayModel::uploadStep()
{
    auto* list = persistence_ != nullptr ? persistence_->getList (uploadListType_, getStoreClient()) : nullptr;

    if (list == nullptr)
        return;

    const juce::ScopedLock sl (transferLock_);

    stopTimer (currentPatchTimer);
    uploadStartedBroadcaster.sendChangeMessage();

    auto* slotted = dynamic_cast<SlottedRefPatchList*> (list);
    const int count = slotted != nullptr ? slotted->getSlotCount() : list->size();

    if (context_ != nullptr)
        context_->showProgress ("Stand by..", "Sending Hardware Patches to Controller...", "Cancel",
                                "cancelPatchUpload", uploadGreen, count);

    // The window that started the upload may show a progress of its own.
    if (uploadController_ != nullptr)
        uploadController_->uploadStarted (count);

    transferState_ = 2;
    transferStartTime_ = KVClock::now();

    // The whole upload is queued before the first message goes out.
    if (commandChannel_ != nullptr)
        commandChannel_->setHoldSending (true);

    for (int i = 0; i < count && uploadListType_ == hardwareList; ++i)
    {
        const juce::String slotText (i);
        sendHardwareSlot (i, this, i == count - 1 ? "doneSendingPatches" : "patchSent", slotText,
                          "patchSentFailed", slotText);
    }

    if (commandChannel_ != nullptr)
        commandChannel_->setHoldSending (false);

    triggerAsyncUpdate();
}

bool PlayModel::sendHardwareSlot (int slot, IKVAckClient* ackClient,
                                  const juce::String& successName, const juce::String& successArgument,
                                  const juce::String& failureName, const juce::String& failureArgument)
{
    auto* slots = persistence_ != nullptr ? dynamic_cast<SlottedRefPatchList*> (persistence_->getList (hardwareList, getStoreClient()))
                                          : nullptr;

    if (slots == nullptr)
        return false;

    const auto name = slots->getSlotName (slot);

    // A name held twice goes to its first slot: the hardware keeps one copy.
    // An empty slot is reported by its own number.
    const int target = name.isEmpty() ? slot : slots->findSlotOf (name);

    auto* current = getCurrentPatch();
    auto* patch = name.isNotEmpty() && current != nullptr && current->getName() == name ? current
                                                                                       : persistence_->findPatch (name);

    if (patch != nullptr)
    {
        const bool queued = sendPatch (target, patch, ackClient, successName, successArgument, failureName, failureArgument);

        if (queued)
            transferState_ = 2;

        return queued;
    }

    if (context_ != nullptr)
        context_->setStatusText ("Error sending patch " + juce::String (target));

    return false;
}

bool PlayModel::sendPatch (int slot, Patch* patch, IKVAckClient* ackClient,
                           const juce::String& successName, const juce::String& successArgument,
                           const juce::String& failureName, const juce::String& failureArgument)
{
    // Only an upload that goes out counts as sent: the processor takes a
    // negative number to mean that no upload runs, and a patch that becomes
    // current before the ports open sends nothing.
    if (patch == nullptr || commandChannel_ == nullptr || ! commandChannel_->isConnected())
        return false;

    lastSentPatch_ = slot;

    const bool queued = PatchMessages::queuePatchUpload (*commandChannel_, ackClient, slot, *patch,
                                                         successName, successArgument, failureName, failureArgument,
                                                         patchPacketDelay_);
    const juce::String slotText (slot);
    sendPatchName (slot, patch, "patchNameSent", slotText, "patchNameFailed", slotText);
    return queued;
}

void PlayModel::sendPatchName (int slot, Patch* patch,
                               const juce::String& successName, const juce::String& successArgument,
                               const juce::String& failureName, const juce::String& failureArgument)
{
    if (patch == nullptr || commandChannel_ == nullptr || ! commandChannel_->isConnected())
        return;

    const int model = PatchMessages::modelByte (PatchMessages::routeOf (*commandChannel_));
    commandChannel_->sendBlockMessage (PatchMessages::makeNameUpload (model, slot, *patch), nullptr,
                                       PatchMessages::checksumOk, successName, successArgument,
                                       failureName, failureArgument, namePacketDelay_);
}

//==============================================================================
// How an upload ends when its own notifications cannot end it.

void PlayModel::endUploadWithErrors()
{
    uploading_ = false;
    uploadListType_ = 2;
    stopTimer (eUploadTimer);

    if (context_ != nullptr)
        context_->setStatusText ("Upload done with errors.");

    if (auto* controller = std::exchange (uploadController_, nullptr))
        controller->uploadFinished();

    resetFetchingState();
    startTimer (closeProgressTimer, 3000);
    uploadFinishedBroadcaster.sendChangeMessage();
    triggerAsyncUpdate();
}

void PlayModel::endSingleSend()
{
    // A patch sent on its own is over once its name is answered; the
    // automatic download waits only while something is being sent.
    if (! uploading_ && transferState_ == 2)
        transferState_ = 3;
}

void PlayModel::checkUploadLink()
{
    if (! uploading_ || transferState_ == 1)
        return;

    const bool linkLost = commandChannel_ == nullptr || ! commandChannel_->isConnected()
                           || (guitarStatus_ != nullptr && ! guitarStatus_->isLinkActive());

    if (! linkLost)
        return;

    // Nothing still queued would be acknowledged, so nothing would end the upload.
    if (commandChannel_ != nullptr)
        commandChannel_->clearOutgoingQueue();

    endUploadWithErrors();
}

//==============================================================================
bool PlayModel::copyPatchToSlot (const juce::String& name, int sourceListType, int targetListType,
                                 int slot, juce::UndoManager* undoManager)
{
    if (persistence_ == nullptr)
        return false;

    const bool toHardware = targetListType == hardwareList;

    if (toHardware && (guitarStatus_ == nullptr || ! guitarStatus_->isControllerAndReceiverConnected()))
        return false;

    const bool copied = persistence_->copyPatchToSlot (this, name, sourceListType, targetListType, slot, undoManager);

    if (copied && toHardware)
    {
        const juce::String slotText (slot);
        return sendHardwareSlot (slot, this, "patchSent", slotText, "patchSentFailed", slotText);
    }

    return copied;
}

bool PlayModel::sendListPatchToDevice (Patch* patch, int listType)
{
    if (patch == nullptr || persistence_ == nullptr || ! persistence_->storePatch (patch))
        return false;

    if (listType == hardwareList)
    {
        const juce::String slotText (patch->getSlotNumber());
        sendHardwareSlot (patch->getSlotNumber(), this, "patchSent", slotText, "patchSentFailed", slotText);
    }

    return true;
}

bool PlayModel::sendCurrentPatchToDevice()
{
    auto* patch = getCurrentPatch();

    if (patch == nullptr || persistence_ == nullptr)
        return false;

    persistence_->storePatch (patch);

    if (persistence_->getClientListType (getStoreClient()) == hardwareList)
    {
        const juce::String slotText (patch->getSlotNumber());
        sendHardwareSlot (patch->getSlotNumber(), this, "patchSent", slotText, "patchSentFailed", slotText);
    }

    return false;
}

void PlayModel::sendEditedHardwarePatch()
{
    if (persistence_ == nullptr)
        return;

    for (int slot = lastUploadSlot; slot < PatchMessages::numSlots; ++slot)
    {
        auto* patch = persistence_->getPatchInHardwareSlot (slot);

        if (patch == nullptr)
            continue;

        auto& edits = patch->getEditState();
        bool keepsOwnValue = false;

        for (int i = 0; i < edits.getNumPendingChanges(); ++i)
            if (auto* change = edits.getPendingChange (i); change != nullptr && ! change->selected)
                keepsOwnValue = true;

        // The device holds values the user chose not to take: it gets the stored ones.
        if (keepsOwnValue)
            sendPatch (slot, patch, nullptr, {}, {}, {}, {});
    }
}

//==============================================================================
void PlayModel::resetHardwarePatchesToFactoryDefaults (IPlayModel::Controller* controller)
{
    if (context_ != nullptr)
        context_->showAlert ("Please stand by..", resetTitle, {}, {}, uploadGreen);

    juce::String error;
    bool applied = false;

    auto applyTable = [&]
    {
        applied = persistence_ != nullptr && persistence_->applyCsvLines (error, PatchPersistence::getDefaultHardwarePatchLines());
    };

    // The current patch is linked to the device, so its values would only be
    // written and taken later from the device's reports; the upload below is
    // built from the stored values at once and would carry the old ones. The
    // table's values are stored directly: the upload sends them whole anyway.
    if (auto* current = getCurrentPatch())
        current->takeFromDevice (applyTable);
    else
        applyTable();

    if (applied)
    {
        sendHardwarePatches (controller);
        return;
    }

    if (context_ != nullptr)
        context_->showAlert (error, resetTitle, "Ok", "closeAlert", uploadGreen);
}

void PlayModel::sendCurrentPatchName()
{
    if (auto* patch = getCurrentPatch())
    {
        const juce::String selected ((int) PatchMessages::selectedPatch);
        sendPatchName (PatchMessages::selectedPatch, patch, "patchNameSent", selected, "patchNameFailed", selected);
    }
}

void PlayModel::sendControllerCommand (int commandId, int value, IKVAckClient* ackClient)
{
    if (commandChannel_ != nullptr && commandChannel_->isConnected())
        commandChannel_->sendParameter (commandId, value, ackClient);

    if (context_ != nullptr)
        context_->setStatusText ("Sending commandId: " + juce::String (commandId) + " value: " + juce::String (value)
                                 + " to Controller");
}
