/*
 * Takes a list of firmware images and sends them to their devices one after another, as a state
 * machine kept in one integer. Replies are copied into the mailbox on the audio thread and handed
 * to handleReply, while a single timer serves both as reply deadline and as wait between steps;
 * both sides switch on the current state. The controller on its own gets its image as one block,
 * the other devices get theirs page by page after an INIT. A finished or failed job goes through
 * nextJob, which arms and starts the following one or reports the confirmed count to the client.
 * Jobs are added first, then arm() and startNextJob() set the chain going.
 */
#include "FirmwareComm.h"
#include "device/channels/CommandChannel.h"
#include "device/models/GuitarStatus.h"
#include "device/messages/KVSysexMessage.h"
#include "device/channels/NotificationHost.h"
#include "device/channels/RK4Channel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

using namespace FirmwareProtocol;

namespace
{
    /** Phase code and progress fraction that a state reports; -1 keeps the
        code, a negative fraction keeps the fraction.
    */
    struct StateReport
    {
        int code;
        double fraction;
    };

    // Fractions are shares of one job, not of the list; getProgress adds them to the number of
    // confirmed jobs. An unlisted state leaves code and fraction as they were.
    StateReport reportFor (int state) noexcept
    {
        switch (state)
        {
            case 0:  return { 0, 0.0 };
            case 1:  return { -1, -1.0 };
            case 2:  return { 1, 0.02 };
            case 3:  return { 1, 0.04 };
            case 4:  return { 1, 0.06 };
            case 5:  return { 1, 0.08 };
            case 6:  return { 1, 0.10 };
            case 7:  return { 1, 0.12 };
            case 8:  return { 1, 0.14 };
            // Entering the page phase keeps the fraction, since handleDataAck computes it from the
            // page number. Its last page gives 1.0 * 0.7 + 0.2 = 0.90, which is where state 11
            // carries on.
            case 9:  return { 2, -1.0 };
            case 11: return { 2, 0.90 };
            case 12: return { 3, 0.92 };
            case 13: return { 13, 0.94 };
            case 14: return { 13, 0.96 };
            case 15: return { 13, 0.98 };
            case 19: return { 6, 0.06 };
            case 20: return { 8, 0.08 };
            case 21: return { 9, 0.10 };
            case 22: return { 10, 0.86 };
            case 23: return { 10, 0.90 };
            case 24: return { 10, 0.94 };
            case 25: return { 11, 0.96 };
            case 30: return { 11, 0.98 };
            case 31: return { 14, 0.02 };
            case 32: return { 14, 0.04 };
            case 33: return { 14, 0.06 };
            case 34: return { 14, 0.08 };
            case 35: return { 18, 0.80 };
            case 37: return { 19, 0.92 };
            case 38: return { 19, 0.95 };
            case 39: return { 19, 0.97 };
            case 40: return { 23, 1.0 };
            case 41: return { 26, 1.0 };
            case 42: return { 14, 0.08 };
            default: return { -1, -1.0 };
        }
    }

    // The length is clamped to the buffer's capacity, so a reply with a larger recorded size
    // becomes a shortened message instead of a read past the end.
    juce::MidiMessage toMidiMessage (const Reply& reply)
    {
        return juce::MidiMessage (reply.bytes, juce::jmin (reply.size, Reply::capacity));
    }

    // The longer identity deadline applies to requests for device 0; requestIdentity picks between
    // the two.
    constexpr int identityDeadlineMs = 4000, receiverIdentityDeadlineMs = 30000;
    constexpr int initDeadlineMs = 250, pageDeadlineMs = 800;
}

//==============================================================================
FirmwareComm::FirmwareComm (CommandChannel* channel, KVContext* contextToUse)
    : commandChannel (channel),
      context (contextToUse),
      mailbox ([this] (const Reply& reply) { handleReply (reply); })
{
}

// The timer and the intake of replies stop before the rest is torn down. The channel's acknowledge
// slot is cleared only if it still points here, so another client that has taken it since keeps
// it.
FirmwareComm::~FirmwareComm()
{
    stopTimer();
    acceptingReplies = false;
    mailbox.setCollecting (false);

    if (commandChannel != nullptr && commandChannel->exclusiveAckClient == this)
        commandChannel->exclusiveAckClient = nullptr;
}

//==============================================================================
bool FirmwareComm::ackMsg (const juce::MidiMessage& incoming, int, KVMessage*)
{
    // Runs on the audio thread under the channel's lock: copy and go.
    if (! acceptingReplies.load())
        return true;

    // An empty message gets status 0, which matches neither test below and is dropped.
    const auto status = incoming.getRawDataSize() > 0 ? incoming.getRawData()[0] : 0;

    // 0xf0 opens a SysEx message and 0xb7 is a controller change on MIDI channel 8; other messages
    // never reach the mailbox.
    if (status == 0xf0 || status == 0xb7)
        mailbox.post (incoming);

    return true;
}

// A refusal changes no state here. A step that gets no usable answer is ended or repeated by its
// timer.
bool FirmwareComm::nackMsg (KVMessage*)
{
    return true;
}

// Gives a reply its meaning from the current state alone. The same SysEx can be an identity, an
// INIT answer or a page answer, so a state must be set before its reply is delivered; in a state
// without a case the reply is dropped.
void FirmwareComm::handleReply (const Reply& reply)
{
    // Controller messages are taken first and in every state, because the parameter number has to
    // be remembered before the value that follows it.
    if (reply.isChannel8Controller())
    {
        handleController (reply);
        return;
    }

    if (! reply.isSysEx())
        return;

    switch (state.load())
    {
        case 2: case 31:            handleDeviceInfo (reply); break;
        case 7:                     handleBootloaderIdentity (reply); break;
        case 8: case 34: case 42:   handleInitAck (reply); break;
        case 9: case 35:            handleDataAck (reply); break;
        case 11:                    handleEndAck (reply); break;
        // The job ends here whether or not the reply parses as an identity; handleIdentityCheck
        // raises the confirmed count only when it does.
        case 15:                    handleIdentityCheck (reply); setState (0); nextJob(); break;
        case 25:                    handleWholeImageIdentity (reply); break;
        case 38:                    handleIdentityCheck (reply); nextJob(); break;
        default:                    break;
    }
}

// A parameter arrives as two messages: controller 31 carries its number, then controller 63 its
// value. In state 19 the arrival of the version parameter is enough to go on to the reboot; the
// value itself is not looked at.
void FirmwareComm::handleController (const Reply& reply)
{
    const int controller = reply.byteAt (1), value = reply.byteAt (2);

    if (controller == 31)
        lastParameterNumber = value;
    else if (controller == 63 && state.load() == 19 && lastParameterNumber == versionParameter)
        triggerControllerReboot();
}

//==============================================================================
void FirmwareComm::timerCallback()
{
    // JUCE timers repeat, so stopping here turns each start into a single shot. A case that needs
    // a further wait has to start the timer again.
    stopTimer();

    // A pause uses the same timer as the deadlines, so it is checked before the state: this expiry
    // means the pause is over, not that the device failed to answer. The step is cleared before it
    // runs, so that a pause it starts is not wiped out.
    if (pendingResume != Resume::none)
    {
        resume (std::exchange (pendingResume, Resume::none));
        return;
    }

    const int current = state.load();

    switch (current)
    {
        // In these states the expiry means that the device did not answer or did not come back in
        // time.
        case 2: case 7: case 8: case 11: case 13: case 15: case 25:
            handleTimeout (current);
            break;

        case 4:
            log ("Firmware update: Prepare-wait. Opening midi ports..");
            openPorts();
            setState (5);
            startTimer (identityDeadlineMs);
            break;

        // Unlike state 13, state 5 does not fail when no connection change comes: after its 4 s
        // the identity is requested anyway. A connection change moves it to state 6, which asks
        // after 2 s.
        case 5: case 6:
            setState (7);
            requestIdentity (deviceKind == 4 ? 0 : target);
            break;

        // No answer to the current page: it is sent again up to maxResends times, counted since
        // the last accepted page, and then the job fails.
        case 9: case 35:
            if (resends < maxResends)
                resendPage();
            else
                handleTimeout (current);
            break;

        case 12:
            openPorts();
            setState (13);
            requestIdentity (target);
            // Replaces the deadline that requestIdentity has just started, which would be 30 s for
            // device 0, so that state 13 waits 4 s for the connection in each case.
            startTimer (identityDeadlineMs);
            break;

        case 14:
            setState (15);
            requestIdentity (target);
            break;

        // A controller that does not report its version is not treated as failed. The client hears
        // code 7 and the reboot goes out just as it would after an answer.
        case 19:
            phaseCode = 7;

            if (client != nullptr)
                client->statusChanged (7, 19);

            triggerControllerReboot();
            break;

        // The announcement goes out 300 ms ahead of the image itself, which state 21 sends at the
        // next expiry.
        case 20:
            sendUpdateAnnouncement();
            startTimer (300);
            setState (21);
            break;

        case 21:
            sendWholeImage();
            break;

        // After the image has gone out the ports are closed for 6 s and then open for 6 s before
        // the identity is requested. With the 1 s of state 22, the controller has about 13 s to
        // restart.
        case 22:
            closePorts();
            setState (23);
            startTimer (6000);
            break;

        case 23:
            openPorts();
            setState (24);
            startTimer (6000);
            break;

        case 24:
            if (commandChannel != nullptr)
                commandChannel->clearOutgoingQueue();

            requestIdentity (guitarController);
            // Replaces the deadline set inside requestIdentity: the answer after a whole image may
            // take up to 20 s.
            startTimer (20000);
            setState (25);
            break;

        // The count goes up here and again inside requestIdentity when the request is really sent,
        // so a repeat that goes out uses two of the allowed number and one that cannot be sent
        // uses one.
        case 31:
            if (footControllerIdRequests < maxFootControllerIdRequests)
            {
                ++footControllerIdRequests;
                requestIdentity (3);
            }
            else
            {
                handleTimeout (31);
                footControllerIdRequests = 0;
            }
            break;

        case 33:
            openFootControllerForInit();
            break;

        case 34: case 42:
            // No INIT answer, or the ports never came back after the bootloader entry.
            handleTimeout (current);
            break;

        // No timer is started here, so the job rests in state 37 until awaitReplug() is called.
        case 37:
            if (client != nullptr)
                client->replugRequested (37);
            break;

        case 38:
            checkReplugged();
            break;

        // No connection change came within the second that checkReplugged allowed, so the job ends
        // with state 40; a change in that time ends it with 41.
        case 39:
            endFootControllerJob (40);
            break;

        default:
            break;
    }
}

// Moves a waiting state on as soon as a connection model reports a change. It does not test what
// changed: in a state that waits for the device to come back, the notification itself is the
// signal.
void FirmwareComm::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const int current = state.load();

    if (guitarStatus != nullptr && source == &guitarStatus->connectionBroadcaster)
    {
        if (current == 5 || current == 13)
        {
            // 5 becomes 6 and 13 becomes 14, each followed by 2 s before the identity is requested
            // from the timer.
            setState (current + 1);
            startTimer (2000);
        }
    }
    else if (footControllerChannel != nullptr && source == &footControllerChannel->changeBroadcaster)
    {
        if (current == 39)
        {
            endFootControllerJob (41);
        }
        else if (current == 42)
        {
            // The ports are back after the bootloader entry, so INIT goes out now instead of when
            // the 8 s of state 42 run out as a failure.
            setState (34);
            sendInit (target);
        }
    }
}

//==============================================================================
void FirmwareComm::setGuitarStatus (GuitarStatus* statusModel)
{
    // The old model is accessed here to remove the listener, so it must still exist; pass nullptr
    // before destroying it.
    if (guitarStatus != nullptr)
        guitarStatus->connectionBroadcaster.removeChangeListener (this);

    guitarStatus = statusModel;

    if (guitarStatus != nullptr)
        guitarStatus->connectionBroadcaster.addChangeListener (this);
}

// Swaps the listener and gives up the old channel's acknowledge slot if it is held here. The new
// channel's slot is not taken until attachToChannels() runs.
void FirmwareComm::setFootControllerChannel (RK4Channel* channel)
{
    if (footControllerChannel != nullptr)
    {
        footControllerChannel->changeBroadcaster.removeChangeListener (this);

        if (footControllerChannel->exclusiveAckClient == this)
            footControllerChannel->exclusiveAckClient = nullptr;
    }

    footControllerChannel = channel;

    if (footControllerChannel != nullptr)
        footControllerChannel->changeBroadcaster.addChangeListener (this);
}

// Empties the list without touching the state, so a running transfer has to be ended separately.
// With no jobs getProgress returns 0.
void FirmwareComm::clearJobs()
{
    jobs.clear();
    jobIndex = 0;
    confirmedJobs = 0;
}

// Jobs run in the order they are added. Target and image size are checked when the job's turn
// comes, not here.
void FirmwareComm::addJob (int jobTarget, const juce::MemoryBlock& jobImage)
{
    jobs.add ({ jobTarget, jobImage });
}

// Writes the state directly instead of through setState, so the client gets no status call and the
// phase code of the last job stays. From here on replies are collected.
void FirmwareComm::arm()
{
    state = 1;
    updateCollecting();
    reportProgress();
}

// Going through setState also cancels a pending pause, resets phase code and fraction and, unless
// attached, stops the collecting of replies.
void FirmwareComm::returnToIdle()
{
    setState (0);
}

// May be called repeatedly: the controller path does so before its version request and again
// before the reboot. The flag keeps replies collected even in state 0.
void FirmwareComm::attachToChannels()
{
    attached = true;

    if (commandChannel != nullptr)
    {
        commandChannel->exclusiveAckClient = this;
        commandChannel->setFirmwareUpdateActive (true);
    }

    if (footControllerChannel != nullptr)
        footControllerChannel->exclusiveAckClient = this;

    updateCollecting();
}

// Replies are still collected afterwards if the state is not 0; updateCollecting decides that from
// both conditions.
void FirmwareComm::detachFromChannels()
{
    attached = false;

    if (commandChannel != nullptr)
    {
        commandChannel->dropExclusiveAckClient();
        commandChannel->setFirmwareUpdateActive (false);
    }

    if (footControllerChannel != nullptr)
        footControllerChannel->exclusiveAckClient = nullptr;

    updateCollecting();
}

// Continues a foot controller job that rests in state 37. Within the 8 s an identity reply can end
// the job through handleReply; otherwise checkReplugged decides at the expiry.
void FirmwareComm::awaitReplug()
{
    if (deviceKind != 3)
        return;

    setState (38);
    openPorts();
    startTimer (8000);
}

// Goes back to the final check of a transfer without sending the image again; requestIdentity
// starts the deadline.
void FirmwareComm::recheckIdentity()
{
    setState (15);
    requestIdentity (target);
}

// Central state change: the phase code is updated before the client is told, so it gets code and
// state that belong together. It starts no timer, so the caller has to set the wait that goes with
// the new state.
void FirmwareComm::setState (int newState)
{
    state = newState;
    const auto report = reportFor (newState);

    if (report.code >= 0)
        phaseCode = report.code;

    // Idle must not be left by a step still pending from a pause.
    if (newState == 0)
        cancelPause();

    if (client != nullptr)
        client->statusChanged (phaseCode, newState);

    if (report.fraction >= 0.0)
        phaseFraction = report.fraction;

    updateCollecting();
    reportProgress();
}

double FirmwareComm::getProgress() const noexcept
{
    if (jobs.isEmpty())
        return 0.0;

    // With three jobs, one confirmed and the current one half done, this gives (1 + 0.5) / 3 =
    // 0.5. A failed job does not add to the count, so a list with failures ends below 1.
    return (confirmedJobs + phaseFraction) / jobs.size();
}

void FirmwareComm::reportProgress()
{
    if (client != nullptr)
        client->progressChanged (getProgress());
}

//==============================================================================
bool FirmwareComm::startNextJob()
{
    if (target == guitarController)
        controllerRetries = 0;

    juce::Desktop::setScreenSaverEnabled (false);
    log (juce::String::formatted ("Firmware update: %d of %d", jobIndex + 1, jobs.size()));

    if (jobIndex >= jobs.size())
        return false;

    const int current = state.load();

    // A whole-image job starts from 0 or 1, but beginTransfer refuses state 0, so paged jobs need
    // arm() first.
    if (current == 0 || current == 1)
    {
        const auto& job = jobs.getReference (jobIndex);
        target = job.target;
        image = job.image;
        currentPage = 0;
        pageCount = 0;
        // Replies left from the job before must not be taken as answers to this one.
        mailbox.discardPending();

        if (! chooseDeviceKind())
            return false;

        const auto bytes = image.getSize();
        // The size is compared as size_t first; the casts to int run only after that test has
        // passed.
        const bool fits = bytes <= (size_t) maxSizeField
                           && (deviceKind == 1 ? fitsWholeImage ((int) bytes) : fitsPagedTransfer ((int) bytes));

        if (! fits)
        {
            // refuseJob goes on to the next job itself, so the false returned below speaks for
            // this job alone and another may already be running.
            refuseJob();
            return false;
        }

        if (deviceKind == 3)
        {
            footControllerIdRequests = 0;
            replugChecks = 0;
        }

        const bool started = deviceKind == 1 ? requestControllerVersion() : beginTransfer();

        // An armed job whose first request cannot go out (a channel that
        // refuses it) ends now, as its device's time-out, so the list goes on
        // and the client hears how it ended.
        if (! started && current == 1)
            handleTimeout (current);

        return started;
    }

    // A call during the wait after the foot controller's bootloader entry cuts that wait short and
    // sends INIT for the job already loaded.
    if (current == 33)
    {
        setState (34);
        sendInit (target);
    }

    return false;
}

// The target and the receiver type reported by the channel together give the device kind. For
// kinds other than 4 the bootloader's model number is the kind plus 64, for example 2 and 66. Kind
// 4 is a controller reached through a receiver, so it takes that receiver's number, 69 or 70.
bool FirmwareComm::chooseDeviceKind()
{
    const bool halcyon = commandChannel != nullptr && commandChannel->isHalcyonReceiver();
    const bool brambleOrSparrow = ! halcyon && commandChannel != nullptr && commandChannel->isBrambleOrSparrowReceiver();

    switch (target)
    {
        case guitarController:
            if (halcyon || brambleOrSparrow)
            {
                deviceKind = 4;
                bootModelId = halcyon ? 69 : 70;
                prepareWait = 4500;
            }
            else
            {
                deviceKind = 1;
                bootModelId = 65;
                prepareWait = 3000;
            }
            return true;

        case footController:
            deviceKind = 3;
            bootModelId = 67;
            prepareWait = 5000;
            return true;

        case receiver:
            deviceKind = halcyon ? 5 : (brambleOrSparrow ? 6 : 2);
            bootModelId = halcyon ? 69 : (brambleOrSparrow ? 70 : 66);
            prepareWait = (halcyon || brambleOrSparrow) ? 4500 : 5000;
            return true;

        default:
            return false;
    }
}

bool FirmwareComm::beginTransfer()
{
    log (juce::String::formatted ("Firmware update: Start. ModelId: %d, BootModelId: %d", deviceKind, bootModelId));

    if (state.load() == 0)
        return false;

    // Automatic reconnection is off while the transfer opens and closes the ports itself. Each way
    // a job ends, by confirmation, time-out or endFootControllerJob, turns it on again.
    if (deviceKind == 3)
    {
        if (footControllerChannel != nullptr)
            footControllerChannel->enableAutoConnect (false);
    }
    else
    {
        setAutoReconnect (false);
    }

    bool sent = true;

    // Kind 4 is missing here on purpose of the flow: it asks for no identity first and goes
    // straight to the bootloader entry below.
    if (deviceKind == 2 || deviceKind == 5 || deviceKind == 6)
        sent = requestIdentity (0);
    else if (deviceKind == 3)
        sent = requestIdentity (127);

    // The state is still unchanged at this point, so startNextJob can report an armed job that
    // could not send its first request as a time-out.
    if (! sent)
        return false;

    if (deviceKind == 3)
    {
        setState (31);
    }
    else if (deviceKind == 4)
    {
        setState (3);
        sendBootloaderEntry (target);
    }
    else
    {
        setState (2);
    }

    return true;
}

// Starts the deadline even if nothing could be sent, so a caller that ignores the result still
// gets a timer call. A caller that needs another wait must start the timer after this call, not
// before.
bool FirmwareComm::requestIdentity (int device)
{
    log ("Firmware update: Request id: " + juce::String (device));
    bool sent = false;

    if (usesFootControllerChannel())
    {
        if (footControllerChannel != nullptr)
        {
            footControllerChannel->clearOutgoingQueue();
            sent = footControllerChannel->requestId (device, this);

            if (sent)
                ++footControllerIdRequests;
        }
    }
    else if (commandChannel != nullptr)
    {
        // A request still waiting for its answer would hold this one back,
        // and its expiry would then empty the queue with this one in it.
        commandChannel->forgetOutstandingRequest();
        sent = commandChannel->requestId (device, this);
    }

    startTimer (device == 0 ? receiverIdentityDeadlineMs : identityDeadlineMs);
    return sent;
}

void FirmwareComm::handleDeviceInfo (const Reply& reply)
{
    if (deviceKind != 3)
    {
        Identity identity;

        if (parseIdentity (reply, identity))
        {
            if (commandChannel != nullptr)
                commandChannel->forgetOutstandingRequest();

            stopTimer();
            log (juce::String::formatted ("Firmware update: Incoming info. ModelId: %02X swMsj:%d swMin:%d hwMaj:%d hwMin:%d",
                                          identity.modelId, identity.softwareMajor, identity.softwareMinor,
                                          identity.hardwareMajor, identity.hardwareMinor));
            storeDeviceVersions (identity.modelId, identity.softwareMajor, identity.softwareMinor,
                                 identity.hardwareMajor, identity.hardwareMinor);

            // The reply shows which program the device is running. Its normal model number leads
            // to the bootloader entry; the bootloader's number means that step is already done and
            // INIT can follow at once.
            if (identity.modelId == deviceKind)
            {
                setState (3);
                sendBootloaderEntry (target);
            }
            else if (identity.modelId == bootModelId)
            {
                setState (8);
                sendInit (target);
            }

            return;
        }

        // A receiver already in its bootloader may answer with anything.
        const char* text = bootModelId == 66 ? "Firmware update: Incoming info. Receiver in bootloader. "
                         : bootModelId == 69 ? "Firmware update: Incoming info. Halcyon Receiver in bootloader. "
                         : bootModelId == 70 ? "Firmware update: Incoming info. Bramble Receiver in bootloader. "
                                             : nullptr;
        if (text != nullptr)
        {
            log (text);
            // This path skips INIT and so receives no new page size. startDownload uses the one
            // kept from before and ends the job if there is none.
            setState (9);
            startDownload();
        }

        return;
    }

    if (footControllerChannel == nullptr)
        return;

    int model = 0, softwareMajor = 0, softwareMinor = 0, hardwareMajor = 0, hardwareMinor = 0;

    // A reply that is no identity leaves the timer running, so the wait for the right one goes on.
    if (! footControllerChannel->parseIdResponse (toMidiMessage (reply), model, softwareMajor, softwareMinor,
                                                  hardwareMajor, hardwareMinor))
    {
        footControllerChannel->sendTopItemInQueue();
        return;
    }

    stopTimer();
    footControllerChannel->clearOutgoingQueue();
    log (juce::String::formatted ("Firmware update: Incoming info. ModelId: %02X swMsj:%d swMin:%d hwMaj:%d hwMin:%d",
                                  model, softwareMajor, softwareMinor, hardwareMajor, hardwareMinor) + "\n");
    storeDeviceVersions (model, softwareMajor, softwareMinor, hardwareMajor, hardwareMinor);

    // The same split as for the receivers: 3 is the running firmware, 67 the bootloader.
    if (model == 3)
    {
        footControllerChannel->inBootloader = false;
        setState (32);
        sendBootloaderEntry (3);
    }
    else if (model == 67)
    {
        setState (34);
        sendInit (3);
    }
}

// Tells the device to restart into its bootloader. The foot controller goes directly to state 33
// with its ports closed; the others stay in state 3 for a short pause, after which resume() closes
// the ports and sets state 4.
void FirmwareComm::sendBootloaderEntry (int model)
{
    log ("Firmware update: Preparing device.. ");

    if (deviceKind == 3)
    {
        if (footControllerChannel != nullptr)
            footControllerChannel->sendModelCommand (model);

        setState (33);
        startTimer (prepareWait);
        closePorts();
        return;
    }

    // 'R' goes to model byte 0 also for the controller behind a Halcyon,
    // Bramble or Sparrow receiver: the receiver passes it on.
    if (commandChannel != nullptr)
        commandChannel->sendModelCommand (0);

    pauseThen (Resume::afterBootloaderEntry);
}

void FirmwareComm::handleBootloaderIdentity (const Reply& reply)
{
    log ("Firmware update: Incoming info. Received bootloader id reply. ");
    const int expectedDevice = deviceKind == 4 ? 0 : target;

    // Length, bootloader model and device number must all match; a different reply is ignored and
    // the deadline runs on. For a controller behind a Halcyon receiver that means model 69 from
    // device 0, while the INIT that follows goes to model 1.
    if (reply.isSysEx() && reply.size == 17 && reply.byteAt (11) == bootModelId && reply.byteAt (2) == expectedDevice)
    {
        stopTimer();
        setState (8);
        sendInit (deviceKind == 4 ? 1 : target);
    }
}

// The size fits an int because startNextJob has checked it. The deadline starts before the block
// is sent, and its expiry in state 8, 34 or 42 fails the job.
void FirmwareComm::sendInit (int model)
{
    log ("Firmware update: Sending update INIT. ");
    startTimer (deviceKind == 3 ? footControllerInitDeadlineMs : initDeadlineMs);
    sendBlock (makeInit (model, (int) image.getSize()), false);
}

void FirmwareComm::handleInitAck (const Reply& reply)
{
    log ("Firmware update: Got INIT ack. ");

    if (! isInitAck (reply, transferModel()))
        return;

    // The result is stored even when it is negative; startDownload checks it again for the path
    // that comes without INIT.
    pageSize = pageSizeForCode (reply.byteAt (6));

    // An unknown size code: the receiver's job waits for its INIT deadline;
    // the foot controller's INIT has none, so its job ends here, as a time-out.
    if (pageSize < 0)
    {
        if (deviceKind == 3)
            handleTimeout (state.load());

        return;
    }

    stopTimer();

    // The state has to change before startDownload, since page answers, page deadlines and a
    // failure inside it all go by the current state.
    if (deviceKind == 3)
    {
        setState (35);
    }
    else
    {
        setState (9);
    }

    startDownload();
}

void FirmwareComm::startDownload()
{
    currentPage = 0;
    refusedAcks = 0;
    resends = 0;

    // Without a page size from this device (none received yet, or an invalid
    // one kept) nothing can be cut into pages: the job ends as a time-out.
    if (pageSize <= 0)
    {
        log ("Firmware update: No page size. ");
        handleTimeout (state.load());
        return;
    }

    // The page count is fixed here for the whole transfer; handleDataAck compares against it to
    // find the end.
    pageCount = FirmwareProtocol::pageCount ((int) image.getSize(), pageSize);
    log (juce::String::formatted ("Firmare update: Download. size: %d, numPages: %d", (int) image.getSize(), pageCount));
    sendPage (target, 0);
    startTimer (pageDeadlineMs);
}

// A page past the end is ignored. The queue is emptied first, so a repeated page does not wait
// behind an older copy of itself.
void FirmwareComm::sendPage (int model, int page)
{
    if (page >= pageCount)
        return;

    sendBlock (makeDataPage (deviceKind == 4 ? 1 : model, image, pageSize, page), true);
}

void FirmwareComm::resendPage()
{
    log (juce::String::formatted ("Firmware update: Resending page: %d", currentPage));
    sendPage (target, currentPage);
    startTimer (pageDeadlineMs);
    ++resends;
}

// Advances by one page per accepted answer, so there is one page under way at a time. An accepted
// answer clears both failure counters; a refused one leaves the page and its deadline alone until
// maxRefusals is reached.
void FirmwareComm::handleDataAck (const Reply& reply)
{
    if (isDataAck (reply, transferModel()))
    {
        const int command = reply.byteAt (5);
        log (juce::String::formatted ("Firmare update: Download next block. Page: %d DATA_%d", currentPage + 1, command & 1));

        if (dataAckAccepts (command, currentPage))
        {
            stopTimer();
            ++currentPage;
            refusedAcks = 0;
            resends = 0;

            if (currentPage < pageCount)
            {
                startTimer (pageDeadlineMs);
                sendPage (target, currentPage);
            }
            else
            {
                requestEnd (target);
            }
        }
        else if (++refusedAcks >= maxRefusals)
        {
            handleTimeout (state.load());
        }
    }

    // The state is read again because the calls above may have ended this phase or started another
    // job, whose pageCount is then still 0.
    const int current = state.load();

    if (pageCount != 0 && (current == 9 || current == 35))
    {
        // The page now under way counts as done: after the first of 10 pages this gives 2 / 10 *
        // 0.7 + 0.2 = 0.34. The minimum keeps the value at 0.9 after the last page, when
        // currentPage equals pageCount.
        phaseFraction = juce::jmin (currentPage + 1, pageCount) / (double) pageCount * 0.7 + 0.2;
        reportProgress();
    }
}

void FirmwareComm::requestEnd (int model)
{
    log ("Firmare update: Download done. Requesting END.");

    if (deviceKind == 3)
    {
        // The foot controller's END is not waited for: its ports close, and after 4 s the client
        // is asked to have it plugged in again.
        sendBlock (makeEnd (model), false);
        closePorts();
        startTimer (4000);
        setState (37);
        return;
    }

    // The queue is not emptied for END, because the second one below would otherwise remove the
    // first if it were still waiting.
    sendBlock (makeEnd (deviceKind == 4 ? 1 : model), false);

    // The controller behind a Halcyon, Bramble or Sparrow receiver is told
    // twice: once itself, once through the receiver.
    if (deviceKind == 4)
        sendBlock (makeEnd (0), false);

    if (isHalcyonBrambleOrSparrow())
    {
        // The state stays at 9 during the pause. Replies are held meanwhile, so an early END
        // answer is judged in state 11 and not as a page answer.
        pauseThen (Resume::afterEndRequest);
    }
    else
    {
        startTimer (16000);
        setState (11);
    }
}

void FirmwareComm::handleEndAck (const Reply& reply)
{
    log ("Firmare update: Got END ack. ");

    // From these receivers a SysEx of 25 bytes counts as the END answer by its length alone and
    // moves on without a pause. Other devices, and other lengths, have to pass isEndAck.
    if (reply.isSysEx() && reply.size == 25 && isHalcyonBrambleOrSparrow())
    {
        stopTimer();
        setState (12);
        closePorts();
        startTimer (prepareWait);
        openPorts();
    }
    else if (isEndAck (reply, transferModel()))
    {
        stopTimer();
        pauseThen (Resume::afterEndAck);
    }
    else
    {
        // A reply that is neither leaves state 11 and its deadline in place.
        openPorts();
    }
}

// Confirms a job once the device answers with its identity after the update. It sets the idle
// state but does not start the next job; handleReply does that after it returns.
void FirmwareComm::handleIdentityCheck (const Reply& reply)
{
    log ("Firmare update: Identity check.");

    if (deviceKind == 3)
    {
        int model = 0, softwareMajor = 0, softwareMinor = 0, hardwareMajor = 0, hardwareMinor = 0;

        if (footControllerChannel != nullptr
             && footControllerChannel->parseIdResponse (toMidiMessage (reply), model, softwareMajor, softwareMinor,
                                                        hardwareMajor, hardwareMinor))
        {
            storeDeviceVersions (model, softwareMajor, softwareMinor, hardwareMajor, hardwareMinor);
            stopTimer();
            footControllerChannel->inBootloader = false;
            ++confirmedJobs;
            phaseCode = 26;

            // Sent directly, because the change to state 0 below replaces code 26 with 0.
            if (client != nullptr)
                client->statusChanged (26, 31);

            setState (0);
            footControllerChannel->enableAutoConnect (true);
        }

        return;
    }

    Identity identity;

    if (parseIdentity (reply, identity))
    {
        if (commandChannel != nullptr)
            commandChannel->forgetOutstandingRequest();

        storeDeviceVersions (identity.modelId, identity.softwareMajor, identity.softwareMinor,
                             identity.hardwareMajor, identity.hardwareMinor);
        stopTimer();
        // Counted before the state change, so that the progress reported from setState already
        // includes this job.
        ++confirmedJobs;
        setState (0);

        if (guitarStatus != nullptr)
            guitarStatus->resetConnection();

        setAutoReconnect (true);
    }
}

//==============================================================================
void FirmwareComm::checkReplugged()
{
    if (footControllerChannel != nullptr && footControllerChannel->isInitialised())
    {
        endFootControllerJob (41);
    }
    else if (footControllerIdRequests > 0)
    {
        endFootControllerJob (40);
    }
    else if (footControllerChannel == nullptr || ! footControllerChannel->isConnected())
    {
        // The cable may still be out: look again, but not for ever.
        if (++replugChecks >= maxReplugChecks)
        {
            endFootControllerJob (40);
            return;
        }

        openPorts();
        startTimer (8000);
    }
    else if (requestIdentity (3))
    {
        // Shortens the deadline that requestIdentity has started to 1 s.
        startTimer (1000);
        setState (39);
    }
    else
    {
        endFootControllerJob (40);
    }
}

// The end state carries the result to the client: 40 reports code 23, the foot controller's error
// code, and 41 reports 26, the code of a confirmed one. If no job follows, the state stays at this
// value.
void FirmwareComm::endFootControllerJob (int endState)
{
    stopTimer();
    setState (endState);

    if (footControllerChannel != nullptr)
        footControllerChannel->enableAutoConnect (true);

    nextJob();
}

void FirmwareComm::openFootControllerForInit()
{
    openPorts();

    // With the port back INIT can go out now; otherwise state 42 waits 8 s for the channel's
    // change notification.
    if (footControllerChannel != nullptr && footControllerChannel->isConnected())
    {
        setState (34);
        sendInit (target);
    }
    else
    {
        setState (42);
        startTimer (8000);
    }
}

//==============================================================================
bool FirmwareComm::requestControllerVersion()
{
    log ("Firmware update: check present Controller update");

    // A transfer already under way is not restarted.
    if (state.load() > 1)
        return false;

    setAutoReconnect (false);
    attachToChannels();

    // Without a connection nothing is sent, yet the job still starts: the expiry of state 19 leads
    // to the same reboot step as an answer.
    if (commandChannel != nullptr && commandChannel->isConnected())
        commandChannel->sendParameter (versionParameter, 0, this);

    startTimer (pageDeadlineMs);
    setState (19);
    return true;
}

// Reached from the version answer or from its time-out. The new timer replaces a version deadline
// that is still running.
void FirmwareComm::triggerControllerReboot()
{
    attachToChannels();

    if (commandChannel != nullptr)
    {
        commandChannel->clearOutgoingQueue();

        if (commandChannel->isConnected())
            commandChannel->sendParameter (rebootParameter, rebootValue);
    }

    startTimer (isHalcyonBrambleOrSparrow() ? 4500 : 3000);
    setState (20);
}

void FirmwareComm::sendUpdateAnnouncement()
{
    sendBlock (makeImageAnnouncement(), true);
}

void FirmwareComm::sendWholeImage()
{
    // The block is sent whole, with no answer per page; the identity requested after the restart
    // is what confirms it.
    const auto block = makeWholeImage (image);
    setState (22);

    if (commandChannel != nullptr && sendBlock (block, true))
        startTimer (1000);
    else
        handleTimeout (22);
}

void FirmwareComm::handleWholeImageIdentity (const Reply& reply)
{
    Identity identity;

    if (! parseIdentity (reply, identity))
        return;

    if (commandChannel != nullptr)
        commandChannel->forgetOutstandingRequest();

    storeDeviceVersions (identity.modelId, identity.softwareMajor, identity.softwareMinor,
                         identity.hardwareMajor, identity.hardwareMinor);
    // Counted before going idle, so that the progress sent from there includes this job. Automatic
    // reconnection comes back before the next job, which turns it off again if it needs to.
    ++confirmedJobs;
    returnToIdle();
    setAutoReconnect (true);
    nextJob();
}

//==============================================================================
int FirmwareComm::errorCodeForTarget() const noexcept
{
    return target == receiver ? 5 : (target == footController ? 23 : 12);
}

// Common end for failed jobs, also called directly when a step cannot be sent. A pending pause is
// dropped so that it cannot continue the failed job.
void FirmwareComm::handleTimeout (int timeoutState)
{
    log (juce::String::formatted ("Firmware update: Timeout. State:  %d", timeoutState));
    stopTimer();
    cancelPause();

    // A controller job may be tried again. With a client the job index stays where it is and the
    // client decides how to go on; without one the job fails as usual.
    if (target == guitarController && controllerRetries < maxControllerRetries)
    {
        ++controllerRetries;
        setState (30);

        if (client != nullptr)
        {
            client->retryRequested (30);
            return;
        }
    }

    const int code = errorCodeForTarget();
    phaseCode = code;

    // Sent directly, with the state in which the failure happened, because setState(0) below
    // resets the phase code to 0.
    if (client != nullptr)
        client->statusChanged (code, timeoutState);

    if (deviceKind == 3)
    {
        setState (1);

        if (footControllerChannel != nullptr)
            footControllerChannel->enableAutoConnect (true);
    }
    else
    {
        setState (0);
        setAutoReconnect (true);
    }

    nextJob();
}

void FirmwareComm::refuseJob()
{
    // Nothing has been sent yet: the job fails with its device's code.
    log (juce::String::formatted ("Firmware update: Image of %d bytes cannot be sent.", (int) image.getSize()));
    phaseCode = errorCodeForTarget();

    if (client != nullptr)
        client->statusChanged (phaseCode, state.load());

    nextJob();
}

// A job that fails at once comes back here through startNextJob, one level deeper per job, until
// the end of the list is reached.
void FirmwareComm::nextJob()
{
    ++jobIndex;

    if (jobIndex < jobs.size())
    {
        // Every job starts from the armed state, whichever way the last one ended.
        arm();
        startNextJob();
    }
    else
    {
        // Reset before the client is told, so that it can start a new run from its callback.
        jobIndex = 0;
        finishJobs();
    }
}

void FirmwareComm::finishJobs()
{
    log ("Firmware update: done task.");

    // The pointer is cleared before the call: the client is told once per run, and one that is set
    // during the callback is not lost.
    if (auto* finished = std::exchange (client, nullptr))
        finished->transferFinished (confirmedJobs);
}

//==============================================================================
void FirmwareComm::pauseThen (Resume step)
{
    // Replies that come during the pause wait for the step after it, as
    // they would behind a blocked message thread.
    pendingResume = step;
    mailbox.setHeld (true);
    startTimer (stepPauseMs);
}

// The timer is left alone: if it is still running, its expiry is treated as that of the current
// state.
void FirmwareComm::cancelPause()
{
    pendingResume = Resume::none;
    mailbox.setHeld (false);
}

void FirmwareComm::resume (Resume step)
{
    mailbox.setHeld (false);

    switch (step)
    {
        case Resume::afterBootloaderEntry:
            setState (4);
            startTimer (prepareWait);
            closePorts();
            break;

        case Resume::afterEndRequest:
            startTimer (8000);
            setState (11);
            break;

        case Resume::afterEndAck:
            setState (12);
            closePorts();
            // Twice the usual wait: a receiver with a prepareWait of 5000 gets 10 s before its
            // identity is requested.
            startTimer (2 * prepareWait);
            openPorts();
            break;

        case Resume::none:
            break;
    }

    // Held replies are delivered last, so that they are judged by the state this step has just
    // set.
    mailbox.deliverPending();
}

// The model number decides where the versions go; numbers without a case, such as 65 and 66, store
// nothing. The status model gets major * 100 + minor, so 3 and 7 become 307.
void FirmwareComm::storeDeviceVersions (int modelId, int softwareMajor, int softwareMinor,
                                        int hardwareMajor, int hardwareMinor)
{
    const std::array<int, 4> version { { softwareMajor, softwareMinor, hardwareMajor, hardwareMinor } };

    switch (modelId)
    {
        case 1:
            controllerVersion = version;

            if (guitarStatus != nullptr)
            {
                guitarStatus->setControllerVersion (softwareMajor * 100 + softwareMinor);
                guitarStatus->setControllerInBootloader (0);
            }
            break;

        case 2: case 5: case 6: case 69: case 70:
            receiverVersion = version;

            if (guitarStatus != nullptr)
            {
                guitarStatus->setReceiverVersion (softwareMajor * 100 + softwareMinor);
                guitarStatus->setReceiverInBootloader (modelId == 69 || modelId == 70 ? 1 : 0);
            }
            break;

        case 3:
            if (footControllerChannel != nullptr)
            {
                footControllerChannel->firmwareMajor = softwareMajor;
                footControllerChannel->firmwareMinor = softwareMinor;
                footControllerChannel->hardwareMajor = hardwareMajor;
                footControllerChannel->hardwareMinor = hardwareMinor;
            }
            break;

        // The foot controller's bootloader has its own version fields, so the version of its
        // normal firmware is not overwritten; the hardware version is shared.
        case 67:
            if (footControllerChannel != nullptr)
            {
                footControllerChannel->bootloaderMajor = softwareMajor;
                footControllerChannel->bootloaderMinor = softwareMinor;
                footControllerChannel->hardwareMajor = hardwareMajor;
                footControllerChannel->hardwareMinor = hardwareMinor;
            }
            break;

        default:
            break;
    }
}

// Opens both channels whatever the current job's device is; closePorts closes both likewise.
void FirmwareComm::openPorts()
{
    log ("Firmware update: open ports");

    if (footControllerChannel != nullptr)
        footControllerChannel->open();

    if (commandChannel != nullptr)
    {
        commandChannel->requestReopen();
        commandChannel->open();
        commandChannel->getInputChannel().openInputs();
    }
}

void FirmwareComm::closePorts()
{
    log ("Firmware update: closing ports..");

    if (footControllerChannel != nullptr)
        footControllerChannel->close();

    if (commandChannel != nullptr)
        commandChannel->close();
}

// Picks the channel from the current job and returns false without one. Emptying the queue first
// also drops messages that have nothing to do with the transfer.
bool FirmwareComm::sendBlock (const juce::MemoryBlock& block, bool emptyQueueFirst)
{
    KVPort* channel = usesFootControllerChannel() ? static_cast<KVPort*> (footControllerChannel)
                                                  : static_cast<KVPort*> (commandChannel);
    if (channel == nullptr)
        return false;

    if (emptyQueueFirst)
        channel->deleteQueuedMessages();

    return channel->sendBlockMessage (block, this, 17);
}

void FirmwareComm::setAutoReconnect (bool shouldReconnect)
{
    if (commandChannel != nullptr)
        commandChannel->setAutoReconnect (shouldReconnect);
}

bool FirmwareComm::isHalcyonBrambleOrSparrow() const
{
    return commandChannel != nullptr
        && (commandChannel->isHalcyonReceiver() || commandChannel->isBrambleOrSparrowReceiver());
}

// Replies are wanted while attached or while a state other than 0 is set. Collecting stops before
// the rest is discarded, so that no old reply remains for the next run.
void FirmwareComm::updateCollecting()
{
    const bool collect = attached || state.load() != 0;
    acceptingReplies = collect;
    mailbox.setCollecting (collect);

    if (! collect)
        mailbox.discardPending();
}

void FirmwareComm::log (const juce::String& text)
{
    if (logHost != nullptr)
        logHost->logText (text);
}
