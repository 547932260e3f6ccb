// The processor's side of the connection with the hardware: the 500 ms state
// machine that brings the receiver and the guitar controller up, the
// controller's initialisation, link loss and port notices, and the firmware
// prompt's decision.
#include "KVAudioProcessor.h"

#include "FirmwareVersionCheck.h"
#include "base/KVClock.h"
#include "device/models/GlobalSettings.h"
#include "device/models/GuitarStatus.h"
#include "device/models/HardwareParameters.h"
#include "device/messages/KVHiLowMessage.h"
#include "device/midi/KVMidiIn.h"
#include "device/channels/RK4Channel.h"
#include "device/values/RemoteInt.h"
#include "firmware/RK4Processor.h"
#include "play/PlayModel.h"

namespace
{
    constexpr int receiverDevice = 0, controllerDevice = 16, allDevices = 127;
    constexpr int patchBendRangeParameter = 113;
    // At one pass per 500 ms, 120 polls take 60 seconds.
    constexpr int maxControllerVersionPolls = 120;

    // The values of the current patch that the hardware mirrors.
    const char* const patchHardwareKeys[] = { "holdMode", "splitLow", "splitHigh", "arpeggioMode",
                                              "arpeggioSpeed", "arpeggioLength", "pickSensitivity" };
    const char* const soundHardwareKeys[] = { "programNumber", "msb", "lsb", "quantMode", "transpose",
                                              "volume", "dynamicSensitivity", "dynamicOffset", "reverb" };
}

//==============================================================================
bool KVAudioProcessor::isFirmwareTransferRunning()
{
    // A transfer may be known to either the processor or the play model, so both are asked. The
    // connection code checks this before it touches ports or initialises the controller.
    return isFirmwareTransferBusy() || (playModel != nullptr && playModel->isFirmwareUpdateInProgress());
}

void KVAudioProcessor::useFootControllerChannel (bool active)
{
    if (auto* channel = getRK4Channel())
    {
        // The suspended state is set before the port is opened or closed, so the channel already
        // has its new role when the port changes.
        channel->setSuspended (! active);

        if (active)
            channel->open();
        else
            channel->close();
    }
}

// Sends the same pair that handleChannel8Controller reads: the number on controller 31, the value
// on 63, both on channel 8. Parameter 113 with value 1 goes out as B7 1F 71 and B7 3F 01. The two
// form one queue entry so that they stay together; without a connection the write is dropped.
void KVAudioProcessor::queueParameterWrite (int parameter, int value)
{
    if (commandChannel.isConnected())
        commandChannel.addMessageToOutgoingQueue (new KVHiLowMessage (juce::MidiMessage::controllerEvent (8, 31, parameter),
                                                                      juce::MidiMessage::controllerEvent (8, 63, value),
                                                                      nullptr, {}, {}));
}

//==============================================================================
void KVAudioProcessor::runConnectionStateMachine()
{
    // During a transfer the whole step is left out, so the previous state is kept and a change
    // that happened meanwhile is noticed on the first pass afterwards.
    if (isFirmwareTransferRunning())
        return;

    const int c = guitarStatus->getConnectionState();

    switch (c)
    {
        case GuitarStatus::nothingConnected:
        case GuitarStatus::receiverOnly:
        {
            // Done on entering this state only, not on each pass spent waiting in it.
            if (c == GuitarStatus::nothingConnected && previousConnectionState != GuitarStatus::nothingConnected)
                playModel->resetFetchingState();

            useFootControllerChannel (isActive());

            const bool connected = commandChannel.isConnected();
            connectionStateChanged (connected);

            if (connected)
            {
                connectionRetryDelay = 50;
                reopenDevicePorts();
            }
            else
            {
                // No port answers yet: try again ever sooner, in a cycle of 10 to 150 ms.
                if (connectionRetryDelay < 10 || connectionRetryDelay > 150)
                    connectionRetryDelay = 10;

                // The delay grows by 10 with each failed pass: 10, 20 and so on up to 150, after
                // which 160 is out of range and starts again at 10. After a connection was found,
                // the next search begins at 50.
                commandChannel.startReconnect (connectionRetryDelay);
                connectionRetryDelay += 10;
            }
            break;
        }

        case GuitarStatus::receiverAndController:
            // Marks when the wait for the controller began; runFirmwarePrompt measures its grace
            // period from here, so it must not be renewed on later passes.
            if (previousConnectionState != GuitarStatus::receiverAndController)
                rxUnknownSince = KVClock::now();

            if (auto* fault = guitarStatus->findValue ("connectionFault"))
                fault->setFromDevice (1, false);

            commandChannel.requestId (receiverDevice, this);
            useFootControllerChannel (isActive());
            break;

        case GuitarStatus::linkUp:
        {
            if (previousConnectionState != GuitarStatus::linkUp)
            {
                // These belong to one link, so they start afresh each time the link comes up.
                // Without the reset, the version polls of an earlier link would shorten the wait
                // of this one.
                playModel->checksumSaved_ = false;
                playModel->productionTestStarted_ = false;
                playModel->versionPollCount_ = 0;
            }

            // Initialisation runs when the link comes up and again when trackRpn has noticed a
            // restart. The request is cleared before the call, so one raised while it runs is kept
            // for the next pass.
            if ((previousConnectionState != GuitarStatus::linkUp || initControllerRequested) && ! isFirmwareTransferRunning())
            {
                initControllerRequested = false;
                initController();
            }

            // A paired receiver may never hear from its controller: after a
            // minute of asking, the controller counts as known.
            if (isPairedReceiver() && playModel->versionPollCount_++ >= maxControllerVersionPolls)
                guitarStatus->setControllerVersion (1);
            else
                commandChannel.requestId (controllerDevice, this);
            break;
        }

        case 5:
        case GuitarStatus::linkUpWithController:
            // Acts once per state entered. A move between state 5 and linkUpWithController also
            // counts as a change, so this block may run for both.
            if (! isFirmwareTransferRunning() && guitarStatus->isControllerAndReceiverConnected()
                 && c != previousConnectionState)
            {
                // This lifts the guard in initController and so has to come before the call below,
                // which would otherwise return at once.
                initialising = false;

                // Now that the controller's version is known, its own settings can follow.
                if (isPairedReceiver())
                {
                    initControllerRequested = false;
                    initController();
                }

                // initController stops this timer, so it can be started only after that call.
                startTimer (pollTimer, 3000);
                if (playModel != nullptr)
                    playModel->requestPatchesChecksum();
                globalSettings->setSerialNumberReading (true);
            }
            break;

        default:
            break;
    }

    // The state just handled is stored before the status works out a new one, so the next pass can
    // see the difference and treat it as an entry.
    previousConnectionState = c;
    guitarStatus->updateConnectionState();
}

void KVAudioProcessor::initController()
{
    // Only one initialisation runs at a time. The flag stays set after this method returns and is
    // cleared when the state machine sees receiver and controller connected.
    if (initialising.exchange (true))
        return;

    setStatusText ("Initializing the Controller..");

    stopTimer (pollTimer);
    // Old values and waiting messages go before new ones are queued, so nothing meant for the
    // controller's earlier state is sent ahead of the initialisation.
    guitarStatus->invalidateAll();
    commandChannel.deleteQueuedMessages();
    // The number selected before the restart must not catch a value that arrives without a new
    // number.
    selectedParameter = 4;

    queueParameterWrite (HardwareParameter::INIT_MODE, 2);
    queueParameterWrite (HardwareParameter::GTR_STATE, 0);

    commandChannel.requestId (controllerDevice, this);

    int controllerVersion = 0;

    // An unknown version becomes 0 and fails both thresholds below, so the bend range parameter is
    // not sent to a controller that has not reported.
    if (! guitarStatus->getControllerVersion (controllerVersion))
        controllerVersion = 0;

    // The version needed depends on the receiver: 141 when paired, 255 otherwise. The version 1
    // assumed after a minute of polling stays below both, so such a controller does not get the
    // parameter.
    const bool knowsPatchBendRange = isPairedReceiver() ? controllerVersion >= 141 : controllerVersion >= 255;

    if (knowsPatchBendRange)
    {
        // Without a value of its own the setting has nothing to send.
        auto* setting = globalSettings->findValue ("enablePatchBendRange");

        if (setting != nullptr && setting->isValid())
            queueParameterWrite (patchBendRangeParameter, setting->getValue());
    }

    globalSettings->setSerialNumberReading (true);
}

void KVAudioProcessor::connectionStateChanged (bool connected)
{
    if (guitarStatus == nullptr)
        return;

    // The foot controller's pedal and switches act only while the receiver's port is up.
    guitarStatus->setPortConnected (connected);

    // The state machine reports on every pass while it searches, so everything below is limited to
    // real changes.
    if (guitarStatus->isReceiverPresent() == connected)
        return;

    if (isActive())
    {
        if (connected)
        {
            reopenDevicePorts();
        }
        else
        {
            // Versions and received settings describe hardware that is gone; cleared, they cannot
            // be mistaken for those of the next device. An inactive instance skips this and merely
            // notes the connection.
            guitarStatus->setControllerVersion (0);
            guitarStatus->setReceiverVersion (0);
            globalSettings->resetReceivedState();
        }
    }

    guitarStatus->setReceiverConnected (connected);
}

void KVAudioProcessor::reopenDevicePorts()
{
    if (guitarStatus->isControllerAndReceiverConnected())
        return;

    // A running transfer needs its ports left as they are, but the foot switch settings are loaded
    // in either case.
    if (! isFirmwareTransferRunning())
        commandChannel.open();

    footSwitchChannel.loadSettings (this);
}

void KVAudioProcessor::messageFailed (KVMessage*)
{
    if (guitarStatus == nullptr)
        return;

    // During a transfer an unanswered message is not taken as a lost link.
    if (! isFirmwareTransferRunning())
        guitarStatus->setControllerLinkActive (false);

    // The hardware never took the last changes: what the patch shows is what
    // counts as asked for, so that the next edit is sent afresh.
    if (auto* patch = playModel != nullptr ? playModel->getCurrentPatch() : nullptr)
    {
        auto sync = [] (ZIntWithValid* value)
        {
            // Keys the patch lacks and values that are not remote ones give a null pointer from
            // the cast and are passed over.
            if (auto* remote = dynamic_cast<RemoteInt*> (value))
                remote->syncRequestedValue();
        };

        for (auto* key : patchHardwareKeys)
            sync (patch->findValue (key));

        // The loop relies on the slot numbers running without a gap from the hold slot to the
        // fourth sound.
        for (int slot = Patch::holdSlot; slot <= Patch::sound4Slot; ++slot)
            for (auto* key : soundHardwareKeys)
                sync (patch->getSlot (slot).findParameter (key));
    }

    // The text appears only if both devices still count as connected after the link was marked
    // above, so an ordinary disconnection shows no failure.
    if (guitarStatus->isControllerAndReceiverConnected())
        setStatusText ("Controller failed to respond.");
}

//==============================================================================
bool KVAudioProcessor::isOwnPort (KVMidiPort* port, int code)
{
    if (port == nullptr)
        return false;

    // The code tells which side to search: output notices are compared with the command channel's
    // outputs, the others with its input channel's ports.
    const bool isOutputNotice = code == outputOpened || code == outputClosed;

    // An opened port counts only among the receivers' four; a closed one
    // also when it is the foot controller's pass-through or the one in use.
    const int candidates = (code == outputOpened || code == inputOpened) ? 4 : 5;

    for (int i = 0; i < candidates; ++i)
    {
        KVMidiPort* candidate = isOutputNotice ? static_cast<KVMidiPort*> (&commandChannel.getCandidate (i))
                                               : static_cast<KVMidiPort*> (&commandChannel.getInputChannel().getCandidate (i));
        if (candidate == port)
            return true;
    }

    // The port in use need not be among the candidates, so a closing notice is also checked
    // against the selected one. Opening notices have no such second chance and end in false.
    if (code == outputClosed)
        return port == commandChannel.getSelectedOutput();

    if (code == inputClosed)
        return port == commandChannel.getInputChannel().getSelectedInput();

    return false;
}

void KVAudioProcessor::portStateChanged (KVMidiPort* port, int code)
{
    if (isOwnPort (port, code))
    {
        switch (code)
        {
            case outputOpened:
                outputOpen = true;
                // The open flag changes at once but the notice waits 10 ms. A further change
                // within that time restarts the timer, so a quick close and reopen leads to one
                // notice with the final state.
                startTimer (outputNoticeTimer, 10);
                break;

            case outputClosed:
                outputOpen = false;
                startTimer (outputNoticeTimer, 10);
                // With the output gone, neither the operation shown nor the queued messages can
                // finish, so both are dropped.
                closeProgress();
                commandChannel.clearOutgoingQueue();
                break;

            case inputOpened:
                inputOpen = true;
                startTimer (inputNoticeTimer, 10);
                break;

            case inputClosed:
                inputOpen = false;
                startTimer (inputNoticeTimer, 10);
                break;

            default:
                break;
        }
    }

    // The foot controller is told of every port change, including those of ports that are not the
    // processor's own.
    if (auto* footController = getRK4Processor())
        static_cast<NotificationHost*> (footController)->portStateChanged (port, code);
}

void KVAudioProcessor::deviceEvent (void* source, int code)
{
    // An inactive instance leaves the event entirely alone and does not pass it on to the foot
    // controller either.
    if (! isActive())
        return;

    if (code == 0 || code == 1)
    {
        // The prompt waits 3.5 seconds, which leaves the reconnection started below after one
        // second some time to learn what is connected.
        startTimer (firmwarePromptTimer, 3500);

        if (code == 0)
        {
            guitarStatus->resetConnection();
        }
        else
        {
            startTimer (selectOutputTimer, 1000);
            closeProgress();
            commandChannel.clearOutgoingQueue();
        }

        commandChannel.startReconnect (1000);
    }

    if (auto* footController = getRK4Processor())
        static_cast<NotificationHost*> (footController)->deviceEvent (source, code);
}

//==============================================================================
bool KVAudioProcessor::noFirmwareUpdateNeeded()
{
    using namespace FirmwareVersionCheck;

    Situation s;
    s.transferRunning = isFirmwareTransferRunning();
    s.kind = kindOf (commandChannel.isHalcyonReceiver(), commandChannel.isBrambleOrSparrowReceiver());

    auto* footChannel = getRK4Channel();

    // The foot controller counts as reported only when both ports are there and at least one of
    // its two version numbers has arrived; otherwise the snapshot keeps its defaults for it.
    if (footChannel != nullptr && footChannel->areBothPortsAvailable()
         && (footChannel->firmwareMajor >= 0 || footChannel->bootloaderMajor >= 0))
    {
        s.footControllerReported = true;
        s.footControllerInBootloader = footChannel->inBootloader;
        // Major and minor are joined into one comparable number, so 1 and 12 give 112.
        s.footControllerVersion = footChannel->firmwareMajor * 100 + footChannel->firmwareMinor;
    }

    // A failed read becomes -1, which keeps unknown apart from the 0 that a lost connection
    // stores. The controller version and the battery below follow the same rule.
    if (! guitarStatus->getReceiverVersion (s.receiverVersion))
        s.receiverVersion = -1;

    if (! guitarStatus->getControllerVersion (s.controllerVersion))
        s.controllerVersion = -1;

    if (! guitarStatus->getBattery (s.battery))
        s.battery = -1;

    // Nothing in the program starts the production test, so its flag stays clear.
    s.productionTest = false;

    // The decision rests on the snapshot alone. It may also ask for the foot controller's
    // identity, so calling this method can send a request.
    const auto outcome = decide (s);

    if (outcome.askFootControllerIdentity)
        footChannel->requestId (allDevices, nullptr);

    return outcome.noUpdateNeeded;
}

void KVAudioProcessor::runFirmwarePrompt()
{
    if (noFirmwareUpdateNeeded())
        return;

    int controllerVersion = 0;
    // Version 0 is what a lost connection leaves behind, so it counts as unknown here even though
    // it can be read.
    const bool controllerKnown = guitarStatus->getControllerVersion (controllerVersion) && controllerVersion > 0;

    // An unknown controller gets time to report before the prompt goes ahead without it. With
    // rxUnknownSince at 10000, a clock of 13000 is too early, while 14500 is late enough.
    if ((controllerKnown || KVClock::now() - rxUnknownSince > 4000)
         && ! isFirmwareTransferRunning()
         && isFirmwareUpdateCheckingEnabled()
         && ! noFirmwareUpdateNeeded())
        startFirmwareUpdater();
}

//==============================================================================
void KVAudioProcessor::currentPatchChanged()
{
    if (currentPatch != nullptr)
    {
        // The old patch's values are released before the pointer moves on, since otherwise edits
        // to a patch no longer played would still reach this listener. The loop variable is a
        // reference so that the null is written into the table itself.
        for (auto*& value : watchedValues)
        {
            if (value != nullptr)
                value->removeListener (this);

            value = nullptr;
        }
    }

    currentPatch = playModel->getCurrentPatch();
    // This fills the table from which refreshSplitAndTranspose reads the transpositions, so the
    // two calls cannot be swapped.
    listenToPatchSplitAndTranspose();
    refreshSplitAndTranspose();
}

void KVAudioProcessor::listenToPatchSplitAndTranspose()
{
    if (currentPatch == nullptr)
        return;

    watchedValues[0] = currentPatch->findValue ("splitLow");
    watchedValues[1] = currentPatch->findValue ("splitHigh");

    // The hold slot comes last so that entries 2 to 6 of the table match entries 0 to 4 of
    // soundTransposes, the order transposeForDisplay counts on.
    const int soundSlots[] = { Patch::sound1Slot, Patch::sound2Slot, Patch::sound3Slot, Patch::sound4Slot, Patch::holdSlot };

    for (size_t i = 0; i < 5; ++i)
        watchedValues[2 + i] = currentPatch->getSlot (soundSlots[i]).findParameter ("transpose");

    for (auto* value : watchedValues)
        if (value != nullptr)
            value->addListener (this);
}

void KVAudioProcessor::refreshSplitAndTranspose()
{
    // A patch about to be replaced by a restored state no longer decides what plays.
    if (currentPatch == nullptr || (playModel != nullptr && playModel->isForcedRelease (currentPatch)))
        return;

    // The string number sits above the low five bits, so a split value of 70 gives string 2. If
    // the patch has no such value, the previous split stays in force.
    if (auto* low = currentPatch->findValue ("splitLow"))
        splitLowString = low->getValue() >> 5;

    if (auto* high = currentPatch->findValue ("splitHigh"))
        splitHighString = high->getValue() >> 5;

    // A sound without a transpose value keeps the transposition it had before.
    for (size_t i = 0; i < soundTransposes.size(); ++i)
        if (auto* transpose = watchedValues[2 + i])
            soundTransposes[i] = transpose->getValue();
}
