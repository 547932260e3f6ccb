// The hardware parameter handler: files each parameter the guitar controller
// or the receiver reports (controller 31 with the number, then 63 with the
// value, on MIDI channel 8) into the model that mirrors it, and turns the
// guitar's navigation buttons into button events.
#include "KVAudioProcessor.h"
#include "ProductionTestRun.h"

#include "base/KVClock.h"
#include "device/models/GlobalSettings.h"
#include "device/models/GuitarStatus.h"
#include "device/models/HardwareParameters.h"
#include "patches/record/Patch.h"
#include "patches/record/Sound.h"
#include "play/PlayModel.h"

namespace HP = HardwareParameter;

namespace
{
    // A held button repeats for the first time 600 ms after its press; every later gap comes from
    // repeatIntervalAfter.
    constexpr int firstRepeatMs = 600;
    constexpr int soundPatchTimer = 14;   // the play model's timer that shows the patch name on the foot controller

    /** How long the button repeats wait after the given number of repeats. */
    int repeatIntervalAfter (int repeats) noexcept
    {
        // The count covers repeats made by the timer, not the press itself. Repeats 1 to 10 are
        // each followed by 180 ms, 11 to 30 by 60 ms, and from the 31st on by 30 ms.
        return repeats <= 10 ? 180 : (repeats <= 30 ? 60 : 30);
    }

    /** The play model's navigation mode for a report of parameter 85. */
    int navigationModeFor (int report) noexcept
    {
        if (report >= 0 && report <= 4)
            return report;

        // Reports without a row, such as 5, 11 or a negative number, become mode 9. So does 10,
        // which means the mode alone cannot show that 10 was reported.
        switch (report)
        {
            case 8:   return 5;
            case 9:   return 6;
            case 10:  return 7;
            case 12:  return 8;
            default:  return 9;
        }
    }
}

// Returns true when the parameter is known here, even if the report is dropped or changes nothing,
// and false when no row claims it. EDG_EXPCTL and DEL_PTCSND are different: they can pass on their
// setter's own answer. The order matters: sound and patch numbers leave first, then come rows that
// ignore isReply, and last the rows that need a reply.
bool KVAudioProcessor::handleParameterChange (int parameter, int value, bool isReply)
{
    {
        // The lock spans the null test and the call, so the listener cannot be changed under the
        // same lock between the two. A SpinLock is not re-entrant, so the listener must not take
        // this lock again. It hears of each report, including those dropped below.
        const juce::SpinLock::ScopedLockType sl (controllerCommandListenerLock);

        if (controllerCommandListener != nullptr)
            controllerCommandListener->parameterReported (parameter, value, isReply);
    }

    auto* status = guitarStatus.get();
    auto* settings = globalSettings.get();

    if ((parameter >= HP::EDP_PROG && parameter <= HP::EDP_REV2))
        return handleSoundParameter (parameter, value, isReply);

    // 112 also falls within the range of reply rows tested further down, which leaves it out for
    // that reason: it belongs to the patch.
    if (parameter == HP::EDG_MN_P || parameter == 112 || (parameter >= HP::EDM_HDM && parameter <= HP::EDM_PCKSNS)
         || parameter == HP::DEL_PTCSND)
        return handlePatchParameter (parameter, value, isReply);

    // Rows that act on the hardware's own reports, replies or not.
    switch (parameter)
    {
        case HP::INIT_MODE:
        case HP::VOLUME:     // the volume comes as controller 7
        case 83:
        case 119:
            return true;

        case HP::GTR_STATE:
            if (status != nullptr)
                status->setGuitarState (value);
            return true;

        case HP::GUITAR_NAVIGATION:
            handleButtonEvent (value);
            return true;

        case HP::EDG_EXPCTL:
        {
            if (settings == nullptr)
                return true;

            // The setter's answer is kept because the store runs whether or not the value was
            // taken, and the caller is to get the answer, not a plain true.
            const bool taken = settings->setExpressionControllerFromDevice (value);
            settings->storeGlobalsOnDevice();
            return taken;
        }

        case 85:
            if (playModel != nullptr)
                playModel->navigationMode_ = navigationModeFor (value);

            // This tests the raw report, not the mapped mode: 10 and 11 both give mode 9, but only
            // 10 clears the string notes.
            if (value == 10 && status != nullptr)
                status->clearStringNotes();
            return true;

        // The patches checksum arrives high byte first.
        case HP::PTCCHKS_MSB:
            if (playModel != nullptr)
                playModel->setPatchesChecksumHigh (value);
            return true;

        case HP::PTCCHKS_LSB:
            if (playModel != nullptr)
                playModel->setPatchesChecksumLow (value);
            return true;

        default:
            break;
    }

    // Numbers in this range are claimed and dropped, unless an earlier row has already returned
    // for them.
    if (parameter >= 14 && parameter <= 29)
        return true;

    // This list is the gate to the second switch. A case added there is never reached unless its
    // number is also let through here.
    const bool repliedRow = parameter == HP::BATTERY_VOLTAGE
                             || (parameter >= HP::EDG_SENS && parameter <= HP::EDG_PEEK)
                             || parameter == HP::VRSNUML || (parameter >= HP::VRSNUMH && parameter <= HP::PDRVL)
                             || (parameter >= HP::COMM_SERIALNO_MODE && parameter <= HP::COMM_DNG_BOOTLDR_RD)
                             || (parameter >= HP::EDG_ENABLE_FRETLIM && parameter <= HP::buttonAssignmentUpPlusDown
                                  && parameter != 112);

    if (! repliedRow)
        return false;

    // A report that does not answer a request is ignored, but it is still ours.
    if (! isReply)
        return true;

    // The rows named here use the guitar status or the version fields, so they work without
    // settings. The other rows below use settings with no null test of their own and rely on this
    // return.
    if (settings == nullptr && ! (parameter == HP::BATTERY_VOLTAGE || parameter == HP::VRSNUML
                                   || (parameter >= HP::VRSNUMH && parameter <= HP::PDRVL)))
        return true;

    switch (parameter)
    {
        case HP::BATTERY_VOLTAGE:
            if (status != nullptr)
                status->setBatteryFromVoltage (value);
            break;

        case HP::EDG_SENS:
            settings->setStringSensitivityFromDevice (value);
            break;

        case HP::EDG_TNBS1:
        case HP::EDG_TNBS2:
            // MIDI controller data has seven bits, so the parameter number supplies the eighth: 12
            // reported as EDG_TNBS2 becomes 140, while as EDG_TNBS1 it stays 12.
            settings->setTuneBaseFromDevice (parameter == HP::EDG_TNBS2 ? value + 128 : value);
            settings->storeGlobalsOnDevice();
            break;

        case HP::EDG_BRNG:
            settings->setBendRangeFromDevice (value);
            // Raised on every reply, whatever its value, so it says that a bend range has arrived,
            // not that it has changed.
            bendRangeReported = true;
            settings->storeGlobalsOnDevice();
            break;

        case HP::EDG_PEEK:
            settings->handleGlobalParameterValue (value);
            break;

        case HP::VRSNUML:
            // The low part completes the version, so the high part must come first: 2 and then 5
            // give 2 * 128 + 5 = 261. A low part that arrives alone is joined to the high part
            // kept from before.
            if (status != nullptr)
                status->setControllerVersion (controllerVersionHigh * 128 + value);
            break;

        case HP::VRSNUMH:
            controllerVersionHigh = value;
            break;

        case HP::PDRVH:
            // Only remembered here; the status learns the receiver's version when PDRVL arrives.
            receiverVersionHigh = value;
            break;

        case HP::PDRVL:
            if (status != nullptr)
                status->setReceiverVersion (receiverVersionHigh * 128 + value);
            break;

        case HP::COMM_SERIALNO_MODE:
            // Modes 0 to 2 also ask for the serial number's first digit.
            settings->setSerialNumberMode (value);
            break;

        case HP::COMM_TESTSTATUS_WR:
        case HP::COMM_TESTSTATUS_RD:
            settings->setTestStatus (value);
            break;

        case HP::COMM_ENC_BOOTLDR_RD:
            settings->setControllerBootloaderVersion (value);
            break;

        case HP::COMM_DNG_BOOTLDR_RD:
            settings->setReceiverBootloaderVersion (value);
            break;

        case HP::EDG_ENABLE_FRETLIM:
            settings->setHandPositionFromDevice (value);
            settings->storeGlobalsOnDevice();
            break;

        // A value of 37 has the high part 2, so the G string's setter gets 37. From 96 upwards no
        // string matches and no tuning is set, but the globals are still stored.
        case HP::EDG_STRINGTUNE:
            // The string is the value's high part; the setter takes the whole packed value.
            switch (value / 16)
            {
                case 0:  settings->setOpenTuningHighEFromDevice (value); break;
                case 1:  settings->setOpenTuningBFromDevice (value); break;
                case 2:  settings->setOpenTuningGFromDevice (value); break;
                case 3:  settings->setOpenTuningDFromDevice (value); break;
                case 4:  settings->setOpenTuningAFromDevice (value); break;
                case 5:  settings->setOpenTuningLowEFromDevice (value); break;
                default: break;
            }

            settings->storeGlobalsOnDevice();
            break;

        case HP::patchBendRangeEnable:
            settings->setEnablePatchBendRangeFromDevice (value);
            settings->storeGlobalsOnDevice();
            break;

        case HP::buttonAssignmentUpDown:
            settings->setButtonAssignmentUpDownFromDevice (value);
            settings->storeGlobalsOnDevice();
            // A JUCE change message is delivered later on the message thread, so listeners run
            // after the setter and the store above, not inside this call.
            settings->buttonUpDownBroadcaster.sendChangeMessage();
            break;

        case HP::buttonAssignmentEnter:
            settings->setButtonAssignmentEnterFromDevice (value);
            settings->storeGlobalsOnDevice();
            settings->buttonEnterBroadcaster.sendChangeMessage();
            break;

        case HP::buttonAssignmentExit:
            settings->setButtonAssignmentExitFromDevice (value);
            settings->storeGlobalsOnDevice();
            settings->buttonExitBroadcaster.sendChangeMessage();
            break;

        case HP::buttonAssignmentUpPlusDown:
            settings->setButtonAssignmentUpPlusDownFromDevice (value);
            settings->storeGlobalsOnDevice();
            settings->buttonUpPlusDownBroadcaster.sendChangeMessage();
            break;

        default:
            // The parameter number tells which digit this is, so it goes along with the value.
            if (parameter >= HP::COMM_SERIALNO1 && parameter <= HP::COMM_SERIALNO8)
                settings->handleSerialNumberDigit (parameter, value);
            break;
    }

    return true;
}

// Applies a report to the selected sound of the current patch. Without a patch or a selected sound
// the report is dropped but still counts as handled.
bool KVAudioProcessor::handleSoundParameter (int parameter, int value, bool isReply)
{
    // These four are taken only as replies. Program, bank, volume and reverb are also taken when
    // the hardware reports them unasked.
    const bool needsReply = parameter == HP::EDP_MODE || parameter == HP::EDP_TRP
                             || parameter == HP::EDP_DYNSNS || parameter == HP::EDP_DYNOFFS;

    if (needsReply && ! isReply)
        return true;

    auto* patch = currentPatch;
    auto* sound = patch != nullptr ? patch->getSelectedSound() : nullptr;

    if (sound == nullptr)
        return true;

    // Each setter marks the sound modified, which tells its patch, when the report changes it.
    switch (parameter)
    {
        case HP::EDP_PROG:     sound->setProgramNumber (value); break;
        case HP::EDP_LSB:      sound->setMidiLSB (value); break;
        case HP::EDP_MSB:      sound->setMidiMSB (value); break;
        // Values above 4 are held at 4, so 7 sets mode 4; there is no lower limit here.
        case HP::EDP_MODE:     sound->setQuantMode (juce::jmin (value, 4)); break;
        case HP::EDP_TRP:      sound->setTranspose (value); break;
        case HP::EDP_VOL1:     sound->setVolume (value); break;
        case HP::EDP_VOL2:     sound->setVolume (value + 128); break;
        case HP::EDP_DYNSNS:   sound->setDynamicSensitivity (value); break;
        case HP::EDP_DYNOFFS:  sound->setDynamicOffset (value); break;
        case HP::EDP_REV1:     sound->setReverb (value); break;
        case HP::EDP_REV2:     sound->setReverb (value + 128); break;
        default:               break;
    }

    return true;
}

bool KVAudioProcessor::handlePatchParameter (int parameter, int value, bool isReply)
{
    // The arpeggio mode is the one patch value taken without a request.
    if (parameter != HP::EDM_ARP && ! isReply)
        return true;

    // Read once, so the null test and the setters below use the same pointer.
    auto* patch = currentPatch;

    if (patch == nullptr)
        return true;

    // Each setter marks the patch modified when the report changes a value.
    switch (parameter)
    {
        case HP::EDG_MN_P:
            patch->setPolyForPatch (value);

            // Showing the name is left to the play model's timer instead of being done inside this
            // handler.
            if (playModel != nullptr)
                playModel->startTimer (soundPatchTimer, 10);
            break;

        case HP::EDM_HDM:      patch->setHoldMode (value); break;

        // The patch graph's channel ranges follow the split points; the play
        // model applies them on the message thread.
        case HP::EDM_SPL1:
        case HP::EDM_SPL2:
        case HP::EDM_SPU1:
        case HP::EDM_SPU2:
        {
            // The four numbers hold two choices: which split point, and whether 128 is added. A
            // value of 20 under EDM_SPU2 therefore calls setSplitHigh with 148.
            const bool low = parameter == HP::EDM_SPL1 || parameter == HP::EDM_SPL2;
            const int deviceForm = parameter == HP::EDM_SPL2 || parameter == HP::EDM_SPU2 ? value + 128 : value;

            if (low)
                patch->setSplitLow (deviceForm);
            else
                patch->setSplitHigh (deviceForm);

            if (playModel != nullptr)
                playModel->requestCurrentPatchCacheRefresh();
            break;
        }

        case HP::EDM_ARP:      patch->setArpeggioMode (value); break;
        case HP::EDM_ARS1:     patch->setArpeggioSpeed (value); break;
        case HP::EDM_ARS2:     patch->setArpeggioSpeed (value + 128); break;
        case HP::EDM_ARL:      patch->setArpeggioLength (value); break;
        case HP::EDM_PCKSNS:   patch->setPickSensitivity (value); break;
        case 112:              patch->setBendRangeForPatch (value); break;

        case HP::DEL_PTCSND:
            // Anything above 5 is passed as -1, so 7 does not reach the patch as a slot number.
            // The setter's answer is the result, so this row can return false.
            return patch->setSelectedSlot (value <= 5 ? value : -1);

        default:
            break;
    }

    return true;
}

//==============================================================================
bool KVAudioProcessor::isPairedReceiver()
{
    // Either kind of receiver makes handleButtonEvent hold Up and Down back for a partner and
    // leave Enter and Exit unannounced.
    return commandChannel.isHalcyonReceiver() || commandChannel.isBrambleOrSparrowReceiver();
}

// Passes a settled press or a repeat to the guitar status. A test run hears of it with a last
// argument of 1, while handleButtonEvent reports the raw code with 0. The pair timer may pass 0
// when no press is waiting, and the status is then told nothing.
void KVAudioProcessor::announceButton (int code)
{
    auto* status = guitarStatus.get();

    if (status == nullptr)
        return;

    if (productionTestRun != nullptr)
        productionTestRun->buttonReported (code == upButton, code == downButton, 1);

    switch (code)
    {
        case upButton:     status->announceButton (GuitarStatus::ButtonEvent::up); break;
        case downButton:   status->announceButton (GuitarStatus::ButtonEvent::down); break;
        case enterButton:  status->announceButton (GuitarStatus::ButtonEvent::enter); break;
        case exitButton:   status->announceButton (GuitarStatus::ButtonEvent::exit); break;
        default:           break;
    }
}

void KVAudioProcessor::handleButtonEvent (int code)
{
    // Any report ends a running repeat, even a code that matches none of the buttons; only Up or
    // Down can start it again below.
    stopTimer (buttonRepeatTimer);

    if (productionTestRun != nullptr)
        productionTestRun->buttonReported (code == upButton, code == downButton, 0);

    const bool paired = isPairedReceiver();

    if (code == upButton || code == downButton)
    {
        const auto now = KVClock::now();

        // Program up/down repeats while the button is held.
        int assignment = -1;

        // The getter must succeed and fill in 0 before repeats start; the -1 keeps an unfilled
        // value from passing as program up/down.
        if (globalSettings != nullptr && globalSettings->getButtonAssignmentUpDown (assignment) && assignment == 0)
        {
            // The timer handler reads these fields, so they are set before the timer starts. A
            // press at 1000 is due to repeat at 1600.
            repeatButton = code;
            repeatCount = 0;
            repeatDue = now + firstRepeatMs;
            startTimer (buttonRepeatTimer, firstRepeatMs);
        }

        if (! paired)
        {
            announceButton (code);
            return;
        }

        // A paired receiver reports Up and Down pressed together as two
        // presses in quick succession: a press waits briefly for its partner.
        stopTimer (buttonPairTimer);

        const int other = code == upButton ? downButton : upButton;
        int lonePress = 0;
        bool together = false;

        {
            // The pair timer takes the waiting press under the same lock, so a press is either
            // paired here or announced there, not both. The announcements wait until the lock is
            // released.
            const juce::SpinLock::ScopedLockType sl (buttonLock);
            const int pending = pendingButton;

            // The limit is inclusive: a partner exactly buttonPairMs later still pairs. One that
            // comes later releases the earlier press and starts a wait of its own.
            if (pending == other && now - pendingButtonSince <= buttonPairMs)
            {
                pendingButton = 0;
                together = true;
            }
            else
            {
                // A partner that came too late, or the same button again: the earlier press stands alone.
                if (pending != 0)
                    lonePress = pending;

                pendingButton = code;
                pendingButtonSince = now;
            }
        }

        if (together)
        {
            if (guitarStatus != nullptr)
                guitarStatus->announceButton (GuitarStatus::ButtonEvent::upPlusDown);
            return;
        }

        // The earlier press goes out first, which keeps the order in which the buttons were
        // pressed; the new one then gets a full wait.
        if (lonePress != 0)
            announceButton (lonePress);

        startTimer (buttonPairTimer, buttonPairMs);
        return;
    }

    // These have no partner to wait for, so they are announced at once, but only without a paired
    // receiver.
    if ((code == enterButton || code == exitButton) && ! paired)
        announceButton (code);
}

void KVAudioProcessor::handleButtonTimer (int timerId)
{
    const auto now = KVClock::now();

    if (timerId == buttonPairTimer)
    {
        int lonePress = 0;

        {
            const juce::SpinLock::ScopedLockType sl (buttonLock);
            const auto waited = now - pendingButtonSince;

            // The clock decides; a timer that fires early waits for the rest.
            if (pendingButton != 0 && waited < buttonPairMs)
            {
                startTimer (buttonPairTimer, (int) (buttonPairMs - waited));
                return;
            }

            // Taking and clearing the press in one step under the lock keeps a later partner from
            // pairing with a press that is already being announced.
            lonePress = pendingButton.exchange (0);
        }

        stopTimer (buttonPairTimer);
        announceButton (lonePress);
        return;
    }

    if (timerId == buttonRepeatTimer)
    {
        // A tick that comes early is set again for the remainder: due at 1600 and called at 1590,
        // it waits 10 ms more.
        if (now < repeatDue)
        {
            startTimer (buttonRepeatTimer, (int) (repeatDue - now));
            return;
        }

        // Repeats are announced directly and skip the wait for a partner, even with a paired
        // receiver.
        announceButton (repeatButton);
        const int interval = repeatIntervalAfter (++repeatCount);
        // The next repeat is counted from now, not from the missed due time, so a late tick does
        // not cause a burst of repeats to catch up.
        repeatDue = now + interval;
        startTimer (buttonRepeatTimer, interval);
    }
}
