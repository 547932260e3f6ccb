// The play model's side of the block processing: the system-exclusive
// messages the hardware sends, handed over on the thread that reads them.
#include "PlayModel.h"

#include "device/channels/CommandChannel.h"
#include "device/models/GuitarStatus.h"
#include "patches/record/PatchMessages.h"

namespace
{
    constexpr int universalMessage = 0x7e;
    constexpr int nameSendFlow = 0x43;
    constexpr int checksumOk = 0x11;
}

// The byte after F0 alone marks an identity reply; other messages are sorted by the byte at index
// 5. A command that matches no branch is dropped without being reported as activity.
void PlayModel::receiveSysex (const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();
    const auto* raw = message.getRawData();

    // At least two bytes are needed, because raw[1] is read next.
    if (size < 2 || raw[0] != 0xf0)
        return;

    if (raw[1] == universalMessage)
    {
        handleIdentityReply (message);
        return;
    }

    // The command byte is the fifth after F0.
    if (size < 6)
        return;

    const int command = raw[5];

    if (command == PatchMessages::patchData)
    {
        handleIncomingPatch (message);

        if (guitarStatus_ != nullptr)
            guitarStatus_->handleDeviceActivity();
    }
    else if (command == nameSendFlow || command == checksumOk)
    {
        // These two answers carry nothing more for the model, so they only count as a sign of life
        // from the device.
        if (guitarStatus_ != nullptr)
            guitarStatus_->handleDeviceActivity();
    }
    else if (command == PatchMessages::checksumFailed)
    {
        if (guitarStatus_ != nullptr)
            guitarStatus_->handleDeviceActivity();

        // The channel repeats the upload itself; the texts are the message thread's.
        {
            // The inner block releases the spin lock before the update is triggered, so it is held
            // just for setting the flag.
            const juce::SpinLock::ScopedLockType sl (replyNoticeLock_);
            replyNotice_.resendArrived = true;
        }

        // Comes after the flag is set, so the callback finds it. Triggers that arrive before the
        // callback runs merge into one call.
        triggerAsyncUpdate();
    }
}

// Changes nothing unless the message parses and both the channel and the status exist. The reply's
// code says who answered, and for some codes the channel's receiver kind decides whether the
// version is taken.
void PlayModel::handleIdentityReply (const juce::MidiMessage& message)
{
    PatchMessages::IdentityReply reply;

    if (! PatchMessages::readIdentityReply (message, reply))
        return;

    auto* channel = commandChannel_;
    auto* status = guitarStatus_;

    if (channel == nullptr || status == nullptr)
        return;

    // Done for any readable reply, even one whose code ends in the default branch.
    channel->forgetPendingIdentityRequest();

    const int version = reply.version();
    // Read before reportKind writes its flags, and used for the paired controller only. The
    // receiver cases ask the channel again afterwards.
    const bool halcyonRoute = channel->isHalcyonReceiver();
    const bool brambleOrSparrowRoute = channel->isBrambleOrSparrowReceiver();

    // Both flags are written together, so reporting one kind clears the other. No case passes true
    // for both.
    auto reportKind = [channel] (bool halcyon, bool brambleOrSparrow)
    {
        channel->halcyonBehindRk4 = halcyon;
        channel->brambleOrSparrowBehindRk4 = brambleOrSparrow;
    };

    auto takeReceiver = [status, version] (bool inBootloader)
    {
        status->setReceiverVersion (version);
        status->setReceiverInBootloader (inBootloader ? 1 : 0);
    };

    // The updater is started on the message thread, and not again while a transfer runs.
    auto askForUpdater = [this]
    {
        if (! isFirmwareUpdateInProgress())
            postCommand ("startFirmwareUpdater", {});
    };

    using PM = PatchMessages::IdentityCode;

    switch (reply.code)
    {
        case PM::guitarController:
            status->setControllerVersion (version);
            break;

        case PM::standardReceiver:
            reportKind (false, false);
            takeReceiver (false);
            break;

        // With neither of the two receiver kinds on the channel, this reply leaves the controller
        // version as it was.
        case PM::pairedGuitarController:
            if (halcyonRoute || brambleOrSparrowRoute)
            {
                status->setControllerVersion (version);
                status->setControllerInBootloader (0);
            }
            break;

        case PM::halcyonReceiver:
            reportKind (true, false);

            if (channel->isHalcyonReceiver())
                takeReceiver (false);
            break;

        case PM::brambleOrSparrowReceiver:
            reportKind (false, true);

            if (channel->isBrambleOrSparrowReceiver())
                takeReceiver (false);
            break;

        case PM::standardBootloader:
            reportKind (false, false);
            takeReceiver (true);
            askForUpdater();
            break;

        case PM::halcyonBootloader:
            reportKind (true, false);

            if (channel->isHalcyonReceiver())
            {
                takeReceiver (false);
                askForUpdater();
            }
            break;

        case PM::brambleOrSparrowBootloader:
            reportKind (false, true);

            if (channel->isBrambleOrSparrowReceiver())
            {
                takeReceiver (false);
                askForUpdater();
            }
            break;

        default:
            break;
    }
}
