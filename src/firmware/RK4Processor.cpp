/*
 * Runs the host's side of the foot controller link: it identifies the device, reads its control
 * records one after another, turns pedal and switch messages into volume, hold and patch changes,
 * and drives pedal calibration. Block processing leaves flags, pending commands and restarted
 * timers behind, which handleTimedRefresh, timerCallback and handleAsyncUpdate pick up. Requests
 * need an identity reply first, which sets wenboltDetected_, and writes need connected, which the
 * refresh sets after an arrival. Since a write empties the channel's queue, anything that has to
 * survive it must be queued afterwards.
 */
#include "RK4Processor.h"

#include "device/channels/CommandChannel.h"
#include "device/channels/FootSwitchChannel.h"
#include "device/models/GuitarStatus.h"
#include "device/messages/KVSysexMessage.h"
#include "base/KVContext.h"
#include "FirmwareUpdater.h"
#include "firmware/updater/UpdaterState.h"
#include "base/IPlayModel.h"
#include "patches/record/Patch.h"
#include "ui/look/DefaultDialogWindow.h"
#include "ui/look/KVGlowyLookAndFeel.h"
#include "device/messages/CommunicationLog.h"
#include "patches/record/PatchMessages.h"

namespace
{
    constexpr int controlRecordBytes = RK4Messages::controlRecordSize;
    constexpr int connectionParameter = 126, calibrationModeParameter = 127, calibrationParameter = 1;

    /** Timers 15, 16 and 17 request the control after the one whose record arrived. */
    constexpr int nextControlTimerBase = 15;

    // Gives -1 for a control that is not in the table, which handleNewParameterData uses to drop
    // the record.
    int positionOfControl (int control) noexcept
    {
        for (int i = 0; i < RK4Processor::numControls; ++i)
            if (RK4Processor::controls[i] == control)
                return i;

        return -1;
    }

    // Version 1.13 becomes 113. Two unknown parts of -1 give -101, so the callers' tests against 0
    // and 1 treat them as no version.
    int versionNumber (int major, int minor) noexcept   { return major * 100 + minor; }
}

RK4Processor::RK4Processor (KVContext* contextToUse)
    : KVProcessor (contextToUse)
{
    resetControlRecords();

    channel = std::make_unique<RK4Channel> (context, this);
    channel->setClient (this);
    channel->setStatusModel (context != nullptr ? context->getGuitarStatus() : nullptr);
    channel->startTimer (1, 1000);
    channel->setProcessor (this);
    resetAdcCalibration();

    // Opened only after the client, status model and processor are attached, so that nothing
    // arriving from the ports finds the channel without them.
    channel->enableAutoConnect (false);
    channel->open();
    resetControlRecords();

    // The block processing restarts these timers and fills this buffer; made
    // here, so that doing so on the audio thread never allocates.
    incoming.ensureSize (4096);

    for (auto id : { (int) pedalConfigurationTimer, (int) bootloaderCheckTimer,
                     nextControlTimerBase, nextControlTimerBase + 1, nextControlTimerBase + 2 })
    {
        // The second never elapses because the stop follows at once; the interval that counts is
        // given at each later start.
        startTimer (id, 1000);
        stopTimer (id);
    }
}

RK4Processor::~RK4Processor()
{
    // The calibration view calls back as it goes, and draws with this
    // processor's look: its window goes now, while both are still here.
    for (auto dialog : { closingCalibrationDialog, calibrationDialog })
        delete dialog.getComponent();

    // An empty text clears the controller's display. It has to be queued here, while the channel
    // still exists and before the flush below.
    sendRk4DisplayText ({});
    stopTimer (pedalConfigurationTimer);
    stopTimer (bootloaderCheckTimer);

    if (isOnlyInstance && channel->isConnected())
        channel->flushQueue();

    // Whatever was not flushed is dropped here. The client is then detached before the channel
    // closes, so that closing reports nothing to an object that is being destroyed.
    channel->deleteQueuedMessages();
    channel->setClient (nullptr);
    channel->close();
    channel.reset();
    // Comes last because the steps above may still trigger an update, and handleAsyncUpdate would
    // use the channel that has just been released.
    cancelPendingUpdate();
}

//==============================================================================
void RK4Processor::closeChannel()            { channel->close(); }
void RK4Processor::initialize()              { channel->initialize(); }

// Without a context no transfer can be known of, so the answer is false and normal operation goes
// on.
bool RK4Processor::isFirmwareTransferBusy()
{
    return context != nullptr && context->isFirmwareTransferBusy();
}

// Takes over on the message thread what block processing left behind. Each pending value is read
// and cleared by a single exchange, so one that is set during this call is kept for the next
// update. For the hold pedal only the latest value survives, and -1 means that there is none.
void RK4Processor::handleAsyncUpdate()
{
    // The receiver holds the notes itself, so it hears the foot controller's
    // hold pedal too, at the head of the command channel's queue.
    const int hold = pendingHoldMessage.exchange (-1);

    // In their numeric order, which keeps "state changed" before "parameters arrived".
    if (const int commands = pendingViewCommands.exchange (0))
        for (int command = 0; command < 8; ++command)
            if ((commands & (1 << command)) != 0)
                postViewCommand (command);

    // The view is updated on the message thread, where it may also be deleted.
    if (calibrationReadingPending.exchange (false) && calibrationView != nullptr)
        calibrationView->triggerAsyncUpdate();

    if (hold >= 0 && context != nullptr)
        if (auto* commandChannel = context->getCommandChannel())
            commandChannel->sendShortMessage (juce::MidiMessage ((hold >> 16) & 0xff, (hold >> 8) & 0xff, hold & 0xff));

    // One broadcast identity request per opening of the output port.
    if (needAsyncCheckRk4DeviceId_ && ! wenboltDetected_)
        if (channel->requestId (127, nullptr))
            needAsyncCheckRk4DeviceId_ = false;
}

void RK4Processor::deliverBlockNotices()
{
    if (context == nullptr)
        return;

    // The exchange stands before the transfer test, so a notice raised during a firmware transfer
    // is discarded and does not turn up after it.
    if (bootloaderNoticePending.exchange (false) && ! isFirmwareTransferBusy())
        context->setStatusText ("RK-4 in bootloader mode");

    if (hostNoticePending.exchange (false))
        context->notifyHost ("rk4ConnectionChanged");
}

//==============================================================================
void RK4Processor::portStateChanged (KVMidiPort* port, int code)
{
    // The pointer is null while the constructor is still building the channel and once the
    // destructor has reset it, and a port may report at either time.
    if (channel == nullptr)
        return;

    if (channel->isOwnOutputPort (port) && (code == outputOpened || code == outputClosed))
        handleKVChannelMidiOutputStatusChange (code == outputOpened);
    else if (channel->isOwnInputPort (port) && (code == inputOpened || code == inputClosed))
        handleKVChannelMidiInputStatusChange (code == inputOpened);
}

// Kind 0 restarts the channel's own timer 1. Kind 1 waits a second on portCheckTimer, after which
// timerCallback refreshes the ports if either is unavailable.
void RK4Processor::deviceEvent (void*, int kind)
{
    if (kind == 0)
        channel->startTimer (1, 1000);
    else if (kind == 1)
        startTimer (portCheckTimer, 1000);
}

void RK4Processor::logMidiMessage (const juce::MidiMessage& message, const juce::String& prefix)
{
    if (auto* log = context != nullptr ? context->getCommunicationLog() : nullptr)
        log->logBytes (message, prefix);
}

void RK4Processor::logMessage (KVMessage* message, const juce::String& prefix)
{
    if (auto* log = context != nullptr ? context->getCommunicationLog() : nullptr)
        log->logMessage (message, prefix);
}

void RK4Processor::logText (const juce::String& text)
{
    if (auto* log = context != nullptr ? context->getCommunicationLog() : nullptr)
        log->addIfOn (text);
}

bool RK4Processor::isComLogOn()
{
    auto* log = context != nullptr ? context->getCommunicationLog() : nullptr;
    return log != nullptr && log->isOn();
}

//==============================================================================
void RK4Processor::handleKVChannelMidiOutputStatusChange (bool isOpen)
{
    // The port reports its opening and the channel confirms it again when it
    // re-checks its ports: only a real opening asks for the identity again.
    if (isOpen && outputReportedOpen.exchange (true))
        return;

    // Cleared on opening and closing alike: until the device behind the port has answered,
    // requestRK4Parameter refuses to send.
    wenboltDetected_ = false;

    if (! isOpen)
    {
        outputReportedOpen = false;
        return;
    }

    // All flags are set before the update is triggered, since handleAsyncUpdate reads them to send
    // the identity request. Clearing removed also cancels a removal that the refresh has not seen
    // yet, and clearing connectSent lets the new connection have its own connect message.
    needAsyncCheckRk4DeviceId_ = true;
    removed = false;
    connectSent = false;
    triggerAsyncUpdate();

    if (! isFirmwareTransferBusy())
        postViewCommand (outputConnected);
}

void RK4Processor::handleKVChannelMidiInputStatusChange (bool isOpen)
{
    if (isOpen)
        handleKVChannelDeviceAdded();
    else
        removed = true;
}

// This and the neighbouring callbacks only set flags; handleTimedRefresh acts on them, so several
// reports between two passes count as one.
void RK4Processor::handleKVChannelOpenFailed()     { portStatusChanged = true; }
void RK4Processor::handleKVChannelDeviceRemoved()  { removed = true; }

void RK4Processor::handleKVChannelDeviceAdded()
{
    added = true;
    // Each arrival starts the count again. The refresh lowers it by one per pass, so the fifth
    // pass after the latest arrival asks for the receiver and controller status.
    statusCountdown = 5;
}

//==============================================================================
void RK4Processor::handleTimedRefresh (juce::int64)
{
    // Read once, so that the steps that test it agree even if a transfer starts or ends during the
    // pass.
    const bool busy = isFirmwareTransferBusy();
    deliverBlockNotices();

    // Removal is handled before arrival, so a device that went and came back between two passes
    // ends up connected, and the arrival clears notConnected before its message can be shown.
    if (removed.exchange (false))
    {
        configRequestPending = false;
        connectSent = false;

        if (! busy)
            postViewCommand (controllerRemoved);

        notConnected = true;
        detected = false;
        connected = false;
        // 0 stands for nothing reported, unlike the -1 an identity reply writes for the part that
        // is not running. isRk4FirmwareSupported answers a 0 by asking for the identity again.
        channel->firmwareMajor = channel->firmwareMinor = 0;
        channel->bootloaderMajor = channel->bootloaderMinor = 0;

        if (context != nullptr)
            context->notifyHost ("rk4ConnectionChanged");
    }

    if (added.exchange (false))
    {
        if (busy)
        {
            // During a transfer the arrival is broadcast without an immediate configuration
            // request. The detected step further down still sets configRequestPending, which then
            // waits until the transfer is over.
            channel->changeBroadcaster.sendChangeMessage();
        }
        else
        {
            configRequestPending = true;
            postViewCommand (outputConnected);
        }

        notConnected = false;
        detected = true;
        connected = true;
        postViewCommand (stateChanged);
    }

    // The port, the identity reply and the detection each ask for the
    // configuration, but a connection gets one connect: every write empties
    // the channel's queue, and with it what the first connect set going.
    if (configRequestPending && ! busy)
    {
        configRequestPending = false;

        // connectSent takes the result of the write, so a refused write leaves it false and the
        // next configuration request tries again.
        if (! connectSent)
        {
            // connect: tells the controller a host is listening
            connectSent = sendParameterBytes (1, 2, 8, 0x18, 0xff);

            // That write emptied the queue, and with it the patch name that the
            // play model may have queued before the controller answered: the
            // name follows the connect message again, so the display shows it.
            if (context != nullptr)
                if (auto* playModel = context->getPlayModelInterface())
                    playModel->sendPatchNameToRK4();

            // The control requests start only after the connect write, which would otherwise
            // delete them from the queue.
            startTimer (firstControlTimer, 10);
        }
    }

    // A failed opening leads to an alert only while a configuration view is registered. Without
    // one, or during a transfer, the exchange still clears the flag and the failure passes
    // silently.
    if (portStatusChanged.exchange (false) && ! busy && configView.load() != nullptr && ! removed)
        connectionError = true;

    channel->tick();
    postViewCommand (refreshTick);

    if (connectionError)
    {
        connectionError = false;

        // A pending "not connected" report says it better than the alert.
        if (alertArmed && ! notConnected)
        {
            // Disarmed after one showing, so repeated failures do not stack up alerts. The
            // notConnected and detected steps below arm it again.
            alertArmed = false;

            if (context != nullptr)
                context->showAlert ("Could not connect to an RK-4. Check the cable. ", "Connection error",
                                    "Ok", "closeAlert", juce::Colour (0xffff0000));
        }
    }

    // Stands after the alert step, which needs to see the flag still set in order to hold the
    // alert back.
    if (notConnected)
    {
        notConnected = false;
        alertArmed = true;

        if (! busy)
        {
            postViewCommand (stateChanged);

            if (context != nullptr)
                context->setStatusText ("No RK-4 connected");
        }
    }

    if (detected)
    {
        detected = false;
        alertArmed = true;

        if (! busy)
        {
            postViewCommand (stateChanged);

            if (context != nullptr)
                context->setStatusText ("An RK-4 was detected.");
        }

        // The request step has already run in this pass, so this takes effect in the next one. If
        // the connect message went out by then, connectSent turns the request into nothing.
        configRequestPending = true;
    }

    if (statusCountdown > 0 && --statusCountdown == 0)
        requestReceiverAndControllerStatus();
}

//==============================================================================
bool RK4Processor::handleRK4DeviceIdResponse (const juce::MidiMessage& message)
{
    int model = 0, softwareMajor = 0, softwareMinor = 0, hardwareMajor = 0, hardwareMinor = 0;

    if (! channel->parseIdResponse (message, model, softwareMajor, softwareMinor, hardwareMajor, hardwareMinor))
        return false;

    const bool busy = isFirmwareTransferBusy();

    if (model == RK4Messages::footControllerModel)
    {
        channel->firmwareMajor = softwareMajor;
        channel->firmwareMinor = softwareMinor;
        channel->hardwareMajor = hardwareMajor;
        channel->hardwareMinor = hardwareMinor;
        // -1 marks the version that the running part did not report. The bootloader branch does
        // the same with the firmware version, so bootloaderCheckTimer can tell by the sign which
        // part answered last.
        channel->bootloaderMajor = channel->bootloaderMinor = -1;
        channel->inBootloader = false;

        if (busy)
            channel->changeBroadcaster.sendChangeMessage();

        // An identity reply counts as an arrival too, so the next refresh marks the controller
        // connected and sends the connect message even if no port change was reported.
        handleKVChannelDeviceAdded();
        setInBootloaderMode (false);

        if (context != nullptr)
            context->setRk4Identified (true);
    }
    else if (model == RK4Messages::bootloaderModel)
    {
        channel->firmwareMajor = channel->firmwareMinor = -1;
        channel->hardwareMajor = hardwareMajor;
        channel->hardwareMinor = hardwareMinor;
        channel->bootloaderMajor = softwareMajor;
        channel->bootloaderMinor = softwareMinor;
        // Written here as well because setInBootloaderMode returns early when the mode has not
        // changed. Unlike the firmware branch this one reports no arrival: outside a transfer the
        // timer below decides a second later whether to start the updater.
        channel->inBootloader = true;

        if (busy)
            channel->changeBroadcaster.sendChangeMessage();
        else
            startTimer (bootloaderCheckTimer, 1000);

        setInBootloaderMode (true);
    }
    else
    {
        // A reply from another model leaves wenboltDetected_ alone, and the caller goes on to try
        // the message as parameter data or a transfer reply.
        return false;
    }

    // The reply arrives in the block processing: the host hears of it on the message thread.
    hostNoticePending = true;
    // Releases firstControlTimer and, outside the bootloader, requestRK4Parameter.
    wenboltDetected_ = true;
    return true;
}

// Repeated identity replies in the same mode end at the first test, so the view command and the
// status notice go out once per change. The notice is only flagged here, as the reply comes from
// block processing; deliverBlockNotices shows it.
void RK4Processor::setInBootloaderMode (bool shouldBeInBootloader)
{
    if (isInBootloaderMode_ == shouldBeInBootloader)
        return;

    isInBootloaderMode_ = shouldBeInBootloader;
    channel->inBootloader = shouldBeInBootloader;

    // The firmware that starts after the bootloader is a new connection.
    if (shouldBeInBootloader)
        connectSent = false;
    postViewCommand (stateChanged);

    if (shouldBeInBootloader && ! isFirmwareTransferBusy())
        bootloaderNoticePending = true;
}

// Answers false only when there is something to object to: during a transfer, without a connection
// or before any version is known it gives true, so the caller raises no complaint too early.
bool RK4Processor::isRk4FirmwareSupported()
{
    if (isFirmwareTransferBusy() || ! channel->isConnected())
        return true;

    if (channel->firmwareMajor < 0 && channel->bootloaderMajor < 0 && ! isInBootloaderMode_)
        return true;

    if (isInBootloaderMode_)
        return false;

    const int version = versionNumber (channel->firmwareMajor, channel->firmwareMinor);

    // Also covers the 0 left by a removal. The identity is asked for again, and a later call can
    // judge the answer.
    if (version < 1)
    {
        channel->requestId (127, nullptr);
        return true;
    }

    // The match is exact, so 1.14, which gives 114, counts as unsupported just like 1.12.
    // FirmwareVersions::footController holds the same number and has to change together with this
    // one.
    return version == 113;
}

//==============================================================================
void RK4Processor::timerCallback (int timerId)
{
    switch (timerId)
    {
        case firstControlTimer:
            // Keeps waiting until some device has answered the identity request.
            if (wenboltDetected_)
            {
                // The timer repeats every 10 ms until it is stopped here. Position 0 then starts a
                // chain in which the arrival of each record schedules the request for the next.
                stopTimer (firstControlTimer);
                requestControl (0);
            }
            break;

        case nextControlTimerBase:
        case nextControlTimerBase + 1:
        case nextControlTimerBase + 2:
            stopTimer (timerId);
            // Timer 15 was started by the record at position 0, so 15 - 15 + 1 asks for position
            // 1.
            requestControl (timerId - nextControlTimerBase + 1);
            break;

        case bootloaderCheckTimer:
        {
            stopTimer (bootloaderCheckTimer);

            // The device may have left the bootloader during the second of waiting, so a firmware
            // version is looked for first. Only when there is none does a bootloader version lead
            // to the updater, and only if update checking is enabled.
            if (versionNumber (channel->firmwareMajor, channel->firmwareMinor) > 0)
            {
                if (! wenboltDetected_ && ! isFirmwareTransferBusy())
                {
                    wenboltDetected_ = true;
                    configRequestPending = true;
                    requestRK4Parameter (0, connectionParameter, 0, 1);
                }
            }
            else if (versionNumber (channel->bootloaderMajor, channel->bootloaderMinor) > 0)
            {
                wenboltDetected_ = true;

                if (context != nullptr && context->isFirmwareUpdateCheckingEnabled())
                    context->startFirmwareUpdater();
            }
            break;
        }

        case pedalConfigurationTimer:
            stopTimer (pedalConfigurationTimer);
            break;

        case portCheckTimer:
            stopTimer (portCheckTimer);

            if (! channel->areBothPortsAvailable())
                channel->refreshPorts();
            break;

        default:
            KVProcessor::timerCallback (timerId);
            break;
    }
}

// Takes a position in the controls table, not a control number, and does not check it: it must lie
// from 0 to numControls - 1.
void RK4Processor::requestControl (int position)
{
    requestRK4Parameter (1, controls[position], 0, controlRecordBytes);
}

void RK4Processor::scheduleParameterRequest()
{
    startTimer (firstControlTimer, 10);
}

//==============================================================================
void RK4Processor::handleIncomingMessages()
{
    if (! channel->isConnected())
        return;

    // Clearing a MidiBuffer keeps its storage, so the space reserved in the constructor is used
    // again for each block.
    incoming.clear();
    channel->takeIncoming (incoming);

    auto* status = context != nullptr ? context->getGuitarStatus() : nullptr;
    // Also the guard for handleController, which uses the context and the status model without
    // testing them: with either missing this is false and controllers are skipped.
    const bool receiverLinkUp = status != nullptr && status->isPortConnected();
    const bool logOn = isComLogOn();

    for (const auto metadata : incoming)
    {
        const auto message = metadata.getMessage();

        if (message.isActiveSense())
            continue;

        if (logOn)
            logMidiMessage (message, "incoming <");

        if (message.isController())
        {
            // A cut-off controller message is dropped before it is read.
            if (receiverLinkUp && message.getRawDataSize() >= 3)
                handleController (message);
        }
        else if (message.isSysEx())
        {
            handleIncomingSysExFromRK4 (message);
        }
    }
}

void RK4Processor::handleController (const juce::MidiMessage& message)
{
    const int number = message.getControllerNumber(), value = message.getControllerValue();
    // Stored before the calibration test, so getControllerValue stays current while the pedal is
    // being calibrated.
    channel->controllerValues[(size_t) number] = value;
    postViewCommand (controllerArrived);

    // During calibration the pedal must not play: no volume, hold or patch change gets past this
    // point.
    if (calibrating)
    {
        handleCalibrationController (number, value);
        return;
    }

    auto* status = context->getGuitarStatus();

    // Volume is taken from MIDI channel 1 alone, whereas the hold and patch numbers below are
    // accepted on any channel.
    if ((number == 1 || number == 80) && message.getChannel() == 1)
    {
        status->setVolumeValue (value);
    }
    else if (number == 66)
    {
        context->setRk4HoldValue (value);

        if (auto* footSwitches = context->getFootSwitchChannel())
            footSwitches->setHoldPedal (value);

        // Queueing allocates: the message thread forwards it to the receiver.
        const auto* raw = message.getRawData();
        // Three bytes share one atomic integer: a hold of 127 on channel 1 is B0 42 7F and is
        // stored as 0xB0427F. The result is never negative, which leaves -1 free to mean that
        // nothing is pending.
        pendingHoldMessage = (raw[0] << 16) | (raw[1] << 8) | raw[2];
        triggerAsyncUpdate();
    }
    else if ((number == 67 || number == 68) && value != 0)
    {
        // A value of 0, as sent on release, is skipped, so one press makes one step: 67 goes up
        // and 68 goes down.
        patchStepper.playModel = context->getPlayModelInterface();
        patchStepper.queuePatchChange (number == 67 ? 1 : -1);
    }
}

// A reading arrives as two seven-bit halves, the high one on controller 3 and the low one on 35.
// High 5 and low 20 give 5 * 128 + 20 = 660. Each half replaces its own bits and keeps the
// other's.
void RK4Processor::handleCalibrationController (int controller, int value)
{
    if (controller == 3)
    {
        liveValue = (liveValue & 0x7f) + value * 128;
    }
    else if (controller == 35)
    {
        liveValue = (liveValue & 0xff80) + (value & 0x7f);
        // Only the low half announces a reading, so the high half has to come first; otherwise the
        // view would see a new low half joined to an old high one.
        calibrationReadingPending = true;
        triggerAsyncUpdate();
    }
}

// Tries a message as identity reply, then parameter data, then transfer reply, and drops what fits
// none. The first and last are also passed to exclusiveAckClient when one is set, while parameter
// data goes only to this processor and the channel.
void RK4Processor::handleIncomingSysExFromRK4 (const juce::MidiMessage& message)
{
    if (handleRK4DeviceIdResponse (message))
    {
        channel->logAndHandleIncomingReply (message);

        if (auto* listener = channel->exclusiveAckClient.load())
            listener->ackMsg (message, -1, nullptr);

        return;
    }

    if (! RK4Messages::hasFootControllerHeader (message))
        return;

    RK4Messages::ParameterData data;

    if (RK4Messages::readParameterData (message, data))
    {
        handleNewParameterData (data);
        channel->logAndHandleIncomingReply (message);
    }
    else if (RK4Messages::isFirmwareTransferReply (message))
    {
        channel->handleIncomingReply (message);

        if (auto* listener = channel->exclusiveAckClient.load())
            listener->ackMsg (message, -1, nullptr);
    }
}

// Group 1 carries control records and group 0 the three connection states. The data points into
// the received message, so whatever is kept has to be copied before this returns.
void RK4Processor::handleNewParameterData (const RK4Messages::ParameterData& data)
{
    if (data.group == 1)
    {
        const int position = positionOfControl (data.parameter);

        // The copy below takes a full record, so a shorter message would be read past its end.
        if (position < 0 || data.size < controlRecordBytes)
            return;

        RK4Messages::ControlRecord record;
        std::copy (data.data, data.data + controlRecordBytes, record.begin());

        // firstRead keeps the first record since the last reset, while latest follows each one
        // that arrives; byte 2 tells whether a first one is already there.
        if (firstRead[(size_t) position][2] == RK4Messages::notYetRead)
            firstRead[(size_t) position] = record;

        latest[(size_t) position] = record;

        if (position < numControls - 1)
        {
            // The next request goes through a timer instead of being queued here, in the middle of
            // reading the incoming block. Only the last position reports the configuration as
            // complete.
            startTimer (nextControlTimerBase + position, 10);
        }
        else
        {
            postViewCommand (stateChanged);
            postViewCommand (pedalConfigurationArrived);

            if (calibrationView != nullptr)
                startTimer (pedalConfigurationTimer, 10);
        }
    }
    else if (data.group == 0 && data.parameter == connectionParameter && data.index <= 2 && data.size >= 1)
    {
        // The index picks from both arrays, so they must stay in the same order, and the test for
        // at most 2 above has to follow their length.
        static const char* const names[] = { "rk4HostConnection", "rk4ReceiverConnection", "rk4ControllerConnection" };
        std::atomic<int>* fields[] = { &hostConnection, &receiverConnection, &controllerConnection };

        const int value = data.data[0];
        *fields[data.index] = value;

        if (auto* playModel = context != nullptr ? context->getPlayModelInterface() : nullptr)
            playModel->getCommandQueue().postCommand (names[data.index], juce::String (value));
    }
}

//==============================================================================
bool RK4Processor::requestRK4Parameter (int group, int parameter, int index, int count)
{
    // A refused request queues nothing and returns false. In bootloader mode it is refused even
    // though the device has answered.
    if (isInBootloaderMode_ || ! wenboltDetected_)
        return false;

    return channel->sendBlockMessage (RK4Messages::makeParameterRequest (group, parameter, index, count),
                                      nullptr, RK4Messages::parameterData);
}

bool RK4Processor::sendRK4Parameter (int group, int parameter, int index, std::vector<juce::uint8> data, int command)
{
    // Tested before the queue is emptied, so a refused write leaves the waiting messages in place.
    if (! connected)
        return false;

    // A write replaces whatever was still waiting to go out.
    channel->deleteQueuedMessages();
    return channel->sendBlockMessage (RK4Messages::makeParameterWrite (command, group, parameter, index, data),
                                      nullptr, KVSysexMessage::noReply);
}

// Writes one or two bytes to group 0. Form 0 gives command 0x10 and form 1 gives 0x20. A second
// byte of 0xff means that there is none, which cannot clash with real data because values are sent
// in seven bits.
bool RK4Processor::sendParameterBytes (int form, int parameter, int index, int firstByte, int secondByte)
{
    std::vector<juce::uint8> data { (juce::uint8) firstByte };

    if (secondByte != 0xff)
        data.push_back ((juce::uint8) secondByte);

    return sendRK4Parameter (0, parameter, index, std::move (data), (form + 1) * 16);
}

// Changes nothing in firstRead or latest: the new assignment shows there only once the
// controller's record has been read again.
bool RK4Processor::sendSwitchAssignment (int control, int mode, int midiChannel, int controllerNumber, int command,
                                         const juce::String& name)
{
    const auto record = RK4Messages::makeSwitchAssignment (mode, midiChannel, controllerNumber, name);
    return sendRK4Parameter (1, control, 0, std::vector<juce::uint8> (record.begin(), record.end()), command);
}

// Needs both ports open but no identity reply, so a name may be queued before the controller has
// answered. It does not empty the queue, unlike a parameter write.
bool RK4Processor::sendRk4DisplayText (const juce::String& text)
{
    if (! (channel->isOutputOpen() && channel->isInputOpen()))
        return false;

    // These values stay in use when there is no command channel or no current patch.
    int model = 1, poly = 0;

    if (context != nullptr)
    {
        if (auto* commandChannel = context->getCommandChannel())
            model = PatchMessages::modelByte (PatchMessages::routeOf (*commandChannel));

        if (auto* playModel = context->getPlayModelInterface())
            if (auto* patch = playModel->getCurrentPatch())
                poly = patch->getPolyForPatch();
    }

    return channel->sendBlockMessage (RK4Messages::makeDisplayText (model, text, poly), nullptr,
                                      KVSysexMessage::noReply);
}

// The answers come back through handleNewParameterData with index 1 and 2, into receiverConnection
// and controllerConnection. Requests leave the queue alone, so the second does not remove the
// first.
void RK4Processor::requestReceiverAndControllerStatus()
{
    requestRK4Parameter (0, connectionParameter, 1, 1);
    requestRK4Parameter (0, connectionParameter, 2, 1);
}

//==============================================================================
void RK4Processor::resetControlRecords()
{
    // The default record has notYetRead in byte 2, so after a reset the next record to arrive
    // counts as the first again.
    firstRead.fill (RK4Messages::defaultControlRecord());
    latest.fill (RK4Messages::defaultControlRecord());
}

// A position outside the table is clamped, so -1 gives the first record. The reference stays bound
// to the slot, whose content may change when a record arrives.
const RK4Messages::ControlRecord& RK4Processor::getFirstReadRecord (int position) const
{
    return firstRead[(size_t) juce::jlimit (0, numControls - 1, position)];
}

const RK4Messages::ControlRecord& RK4Processor::getLatestRecord (int position) const
{
    return latest[(size_t) juce::jlimit (0, numControls - 1, position)];
}

// Compares and clears in one step, so a view that closes late cannot unregister a newer one that
// has taken its place.
void RK4Processor::detachView (juce::Component* view) noexcept
{
    auto* expected = view;

    if (configView.compare_exchange_strong (expected, nullptr))
        configWindow = nullptr;
}

void RK4Processor::setConfigurationWindow (juce::Component* window, juce::Component* view) noexcept
{
    configWindow = window;
    configView = view;
}

int RK4Processor::getControllerValue (int number) const noexcept
{
    return juce::isPositiveAndBelow (number, 128) ? channel->controllerValues[(size_t) number].load() : -1;
}

void RK4Processor::postViewCommand (int command)
{
    // The view lives and dies on the message thread: posting to it from the
    // block processing could race its deletion (and posting allocates), so
    // there the command waits for this processor's asynchronous update.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        // One bit stands for each command, so command 3 sets 8 and repeats before the update merge
        // into one. handleAsyncUpdate looks at bits 0 to 7, so a command numbered 8 or above would
        // be lost.
        pendingViewCommands.fetch_or (1 << command);
        triggerAsyncUpdate();
        return;
    }

    if (auto* view = configView.load())
        view->postCommandMessage (command);
}

//==============================================================================
void RK4Processor::resetAdcCalibration()
{
    // A 14-bit reading lies between 0 and 16383, so none of these three start values can be
    // mistaken for one.
    calibrationAtMaximum = -1;
    calibrationAtMinimum = 0xffffff;
    liveValue = -1;
}

void RK4Processor::sendCalibrationMode (bool on)
{
    sendParameterBytes (0, calibrationModeParameter, 0, on ? 1 : 0, 0xff);
}

juce::LookAndFeel& RK4Processor::getDialogLookAndFeel() noexcept
{
    return *lookAndFeel;
}

void RK4Processor::openAdcCalibrationTool (std::unique_ptr<CalibrationView> view)
{
    // On an early return the unique_ptr deletes the view that was passed in, so the caller has
    // nothing to clean up.
    if (calibrating || view == nullptr)
        return;

    sendCalibrationMode (true);
    calibrating = true;
    resetAdcCalibration();

    // Kept as a plain pointer before release hands the view to the window. It owns nothing and
    // must be cleared when the view goes, which closeCalibrationTool and calibrationToolClosed
    // both do.
    calibrationView = view.get();
    calibrationDialog = launchDialogWindow ("Calibrate Pedal", juce::Colour (0xff555555), nullptr,
                                            view.release(), true, 0, true);
}

void RK4Processor::saveCalibration()
{
    // Each value is split into two seven-bit halves, so 660 goes out as 5 and 20; the masks also
    // keep the second byte from being 0xff, which would mean it is absent. The maximum is written
    // at index 0 and the minimum at index 2.
    sendParameterBytes (1, calibrationParameter, 0, (calibrationAtMaximum >> 7) & 0x7f, calibrationAtMaximum & 0x7f);
    sendParameterBytes (1, calibrationParameter, 2, (calibrationAtMinimum >> 7) & 0x7f, calibrationAtMinimum & 0x7f);
    closeCalibrationTool();
}

void RK4Processor::cancelCalibration()
{
    closeCalibrationTool();
}

void RK4Processor::closeCalibrationTool()
{
    auto* dialog = calibrationDialog.getComponent();

    // With no window open there is no calibration to end, so a second call does not send the mode
    // message again.
    if (dialog == nullptr)
        return;

    // The modal manager deletes the window, and with it the view, a moment later.
    closingCalibrationDialog = dialog;
    dialog->exitModalState (0);

    // closingCalibrationDialog still refers to the window, so the destructor can delete it if the
    // modal manager has not done so by then.
    calibrationDialog = nullptr;
    calibrationView = nullptr;
    sendCalibrationMode (false);
    calibrating = false;
}

void RK4Processor::calibrationToolClosed (CalibrationView& view)
{
    // Left once more for a view closed through closeCalibrationTool, but
    // never under a calibration started since.
    if (&view != calibrationView && calibrating)
        return;

    // Reached when the window was closed directly, without saving or cancelling, so the controller
    // is taken out of calibration mode here too.
    calibrationView = nullptr;
    calibrationDialog = nullptr;
    sendCalibrationMode (false);
    calibrating = false;
}

void RK4Processor::resetFirmwareUpdater()
{
    auto* playModel = context != nullptr ? context->getPlayModelInterface() : nullptr;

    if (auto* updater = playModel != nullptr ? playModel->getFirmwareUpdater() : nullptr)
    {
        // The initial state has to be current before enter is called, because enter runs on
        // whatever state getCurrentState returns.
        updater->makeCurrent (updater->getState (FirmwareUpdater::initial));
        updater->getCurrentState().enter();
    }
}
