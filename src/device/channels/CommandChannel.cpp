/*
 * Sends MIDI messages to the device from a queue and matches incoming messages against the head of
 * it. New messages reach trySendNext() directly or through an async update; it holds them back
 * while the link is down, sending is on hold or a post-delay runs, and otherwise calls
 * sendTopItemInQueue(). On an active link a head that expects a reply stays queued until ackTest()
 * accepts an answer or the reply timer makes expireQueuedMessage() resend it or give up. The queue
 * is shared under one lock. open() and trySendNext() get nowhere until attach() has supplied a
 * status model.
 */
#include "CommandChannel.h"
#include "device/models/GuitarStatus.h"
#include "device/messages/KVHiLowMessage.h"
#include "device/messages/KVStandardMessage.h"
#include "device/messages/KVSysexMessage.h"

namespace
{
    // The order matters: the constructor gives name i to output i, and the same index selects the
    // matching input in inputChannel.
    const char* const outputNames[] =
    {
        "MIDIOUT2 (Quillon Korvelline)",
        "MIDIOUT2 (Korvelline Halcyon)",
        "MIDIOUT2 (Korvelline Bramble)",
        "MIDIOUT2 (Korvelline Sparrow)",
        "MIDIOUT2 (Quillon RK-4)"
    };

    constexpr int parameterChannel = 8, deviceParameterChannel = 1;
    constexpr int selectSoundParameter = 82;

    // The caller owns the returned message until it passes it to the queue. Selecting sound slot
    // 3, for example, gives controller 31 with 82, then controller 63 with 3, both on channel 8.
    KVHiLowMessage* makeParameterWrite (int parameter, int value, IKVAckClient* ackClient = nullptr,
                                        const juce::String& successName = {},
                                        const juce::String& successArgument = {})
    {
        return new KVHiLowMessage (juce::MidiMessage::controllerEvent (parameterChannel, 31, parameter),
                                   juce::MidiMessage::controllerEvent (parameterChannel, 63, value),
                                   ackClient, successName, successArgument);
    }

    /** Writes of parameters 91 to 99 take the device longer to answer. */
    int replyWindowFor (const KVMessage& message)
    {
        const auto& first = message.getFirstMidiMessage();
        // Only the value of the first controller counts, not its number or channel, so a device
        // parameter in this range gets the long window too. A value of 95 waits 1000 ms, a value
        // of 100 waits 200 ms.
        const bool slowParameter = first.isController()
                                   && first.getControllerValue() >= 91 && first.getControllerValue() <= 99;
        return slowParameter ? 1000 : 200;
    }
}

CommandChannel::CommandChannel (KVContext* contextToUse, NotificationHost* hostToUse)
    : KVPort (contextToUse, hostToUse),
      inputChannel (hostToUse)
{
    for (int i = 0; i < numCandidates; ++i)
        outputs[(size_t) i] = std::make_unique<KVMidiOut> (hostToUse, outputNames[i]);

    deviceWatch->addListener (this);
}

CommandChannel::~CommandChannel()
{
    // Listeners, timers and the pending async update are stopped before the queue is emptied,
    // because each of them could otherwise call back into an object that is being destroyed.
    deviceWatch->removeListener (this);
    listenToStatusModel (false);
    stopTimer (replyTimer);
    stopTimer (reconnectTimer);
    stopTimer (pauseTimer);
    cancelPendingUpdate();

    const juce::ScopedLock sl (lock);
    outgoingMessageQueue_.clear();
}

// Without a status model the answer is false, which is why open() refuses to touch the ports
// before attach().
bool CommandChannel::ownsHardware() const
{
    return statusModel != nullptr && statusModel->isHardwareOwner();
}

void CommandChannel::logText (const juce::String& text)
{
    if (host != nullptr)
        host->logText (text);
}

//==============================================================================
bool CommandChannel::sendParameter (int parameter, int value, IKVAckClient* ackClient,
                                    const juce::String& successName, const juce::String& successArgument,
                                    int postDelayMs)
{
    if (! isConnected())
        return false;

    auto* message = makeParameterWrite (parameter, value, ackClient, successName, successArgument);

    // The delay starts when the answer arrives, not when the message is sent: ackTest() then
    // pauses the queue for this many milliseconds.
    if (postDelayMs > 0)
        message->postDelayMs = postDelayMs;

    addMessageToOutgoingQueue (message);
    return true;
}

bool CommandChannel::sendDeviceParameter (int parameter, int value, bool noReply)
{
    if (! isConnected())
        return false;

    auto* message = new KVHiLowMessage (juce::MidiMessage::controllerEvent (deviceParameterChannel, 28, parameter),
                                        juce::MidiMessage::controllerEvent (deviceParameterChannel, 60, value));

    // A message that expects no reply leaves the queue as soon as it is sent, so it is never
    // retried and never reported as failed.
    if (noReply)
        message->clearExpectsReply();

    addMessageToOutgoingQueue (message);
    return true;
}

void CommandChannel::selectEditSound (int slot)
{
    // The selection takes its turn in the queue like any other write, so it goes out ahead of the
    // sound-parameter writes queued after it.
    if (isConnected())
        addMessageToOutgoingQueue (makeParameterWrite (selectSoundParameter, slot));
}

bool CommandChannel::requestId (int device, IKVAckClient* ackClient)
{
    if (suspended || ! isConnected())
        return false;

    const juce::uint8 block[] = { 0x7e, (juce::uint8) device, 0x06, 0x01 };
    // Posted by expireQueuedMessage() when the retries are used up, with the device number as
    // text, such as "127".
    const juce::String failureName ("idRequestFailed"), failureArgument (device);

    if (statusModel != nullptr && statusModel->isLinkUp())
    {
        pendingIdentityDevice = device;
        addMessageToOutgoingQueue (new KVSysexMessage (block, (int) sizeof (block), ackClient, KVSysexMessage::identityReply,
                                                       {}, {}, failureName, failureArgument));
        return true;
    }

    // While the link is down only device numbers 0 and 127 may be asked; a request to device 5
    // returns false. The block goes out at once if an exclusive acknowledgement client is set, and
    // otherwise waits in the queue for the link.
    if (device == 0 || device == 127)
    {
        pendingIdentityDevice = device;
        return sendBlockMessage (juce::MemoryBlock (block, sizeof (block)), ackClient, KVSysexMessage::identityReply,
                                 {}, {}, failureName, failureArgument);
    }

    return false;
}

bool CommandChannel::sendBlockMessage (const juce::MemoryBlock& block, IKVAckClient* ackClient, int replyCommand,
                                       const juce::String& successName, const juce::String& successArgument,
                                       const juce::String& failureName, const juce::String& failureArgument,
                                       int postDelayMs)
{
    logText ("Sending block..");

    if (! isConnected())
    {
        logText ("Sending block without a connection. Aborting.");
        return false;
    }

    auto message = std::make_unique<KVSysexMessage> (block.getData(), (int) block.getSize(), ackClient, replyCommand,
                                                     successName, successArgument, failureName, failureArgument);

    if (replyCommand == KVSysexMessage::noReply)
        message->clearExpectsReply();

    if (postDelayMs > 0)
        message->postDelayMs = postDelayMs;

    // With an exclusive client the block bypasses the queue, and with it the link check, the
    // post-delay pause and the retries. The message object dies on return; answers reach the
    // client through ackTest().
    if (exclusiveAckClient != nullptr)
    {
        const juce::ScopedLock sl (lock);

        if (selectedOutput != nullptr)
            message->send (selectedOutput->getOutput());

        return true;
    }

    addMessageToOutgoingQueue (message.release());
    return true;
}

void CommandChannel::queueStandardMessage (const juce::MidiMessage& message)
{
    if (! isConnected())
        return;

    {
        const juce::ScopedLock sl (lock);
        outgoingMessageQueue_.add (new KVStandardMessage (message));
    }

    // Sending is left to handleAsyncUpdate(), so it happens on the message thread whichever thread
    // queued the message.
    triggerAsyncUpdate();
}

void CommandChannel::sendShortMessage (const juce::MidiMessage& message)
{
    if (! isConnected())
        return;

    auto* standard = new KVStandardMessage (message);
    // As no answer is awaited, the message is removed on its first send and does not block the
    // ones behind it.
    standard->clearExpectsReply();

    {
        const juce::ScopedLock sl (lock);

        // A request already sent keeps its place, so its answer still finds it.
        const bool headWaits = ! outgoingMessageQueue_.isEmpty() && outgoingMessageQueue_.getFirst()->sendCount > 0;
        outgoingMessageQueue_.insert (headWaits ? 1 : 0, standard);
    }

    triggerAsyncUpdate();
}

void CommandChannel::midiDevicesChanged (bool someAppeared, bool someWentAway)
{
    if (host == nullptr)
        return;

    // One change can set both flags. The loss is reported first, so that a swapped device ends as
    // present.
    if (someWentAway)
        host->deviceEvent (this, NotificationHost::deviceWentAway);

    if (someAppeared)
        host->deviceEvent (this, NotificationHost::deviceAppeared);
}

//==============================================================================
bool CommandChannel::isFootControllerRouteSelected() const noexcept
{
    return selectedOutput != nullptr && selectedOutput == outputs[passThrough].get();
}

bool CommandChannel::selectFootControllerRoute()
{
    auto& port = *outputs[passThrough];

    // False also means that the route was selected already, not only that the port failed to open.
    if (isFootControllerRouteSelected() || ! (port.isOpen() || port.open()))
        return false;

    // Output and input must move to the same candidate together, since isConnected() judges the
    // selected output and the selected input as a pair.
    selectedOutput = &port;
    inputChannel.selectCandidate (passThrough);

    if (host != nullptr)
        host->deviceEvent (&port, 2);

    return true;
}

bool CommandChannel::leaveFootControllerRoute()
{
    if (! isFootControllerRouteSelected())
        return false;

    // The first candidate that is open or can be opened wins, in this order. If none can, the
    // pass-through route stays selected and the result is false.
    for (int candidate : { korvelline, halcyon, bramble, sparrow })
    {
        auto& port = *outputs[(size_t) candidate];

        if (port.isOpen() || port.open())
        {
            selectedOutput = &port;
            inputChannel.selectCandidate (candidate);

            if (host != nullptr)
                host->deviceEvent (outputs[passThrough].get(), 3);

            return true;
        }
    }

    return false;
}

void CommandChannel::sendModelCommand (int model)
{
    if (model == 0)
    {
        KVPort::sendModelCommand (model);
    }
    else if (model == 16)
    {
        // Waiting messages are thrown away so that the block does not queue behind them. Models
        // other than 0 and 16 are ignored.
        deleteQueuedMessages();
        const juce::uint8 block[] = { 0x00, 0x01, 0x6e, 0x01, 0x50 };
        sendBlockMessage (juce::MemoryBlock (block, sizeof (block)), nullptr, 0x11);
    }
}

// Takes ownership of the message in every case: without a connection it is deleted here, so
// callers must not touch it afterwards. The lock is re-entrant, which lets trySendNext() take it
// again.
bool CommandChannel::addMessageToOutgoingQueue (KVMessage* message)
{
    logText ("Adding message to queue");

    if (! isConnected())
    {
        delete message;
        return false;
    }

    const juce::ScopedLock sl (lock);
    outgoingMessageQueue_.add (message);
    trySendNext();
    return false;
}

//==============================================================================
void CommandChannel::setHoldSending (bool shouldHold)
{
    holdSending = shouldHold;

    // Messages queued during the hold were not sent when they were added, so the release has to
    // start the queue again.
    if (! shouldHold)
        triggerAsyncUpdate();
}

void CommandChannel::trySendNext()
{
    if (! isConnected() || holdSending)
        return;

    if (statusModel == nullptr || ! statusModel->isLinkUp())
    {
        logText ("Waiting for active sense.");
        return;
    }

    const juce::ScopedLock sl (lock);

    // A head that was sent on an active link is still waiting for its answer. Only the reply timer
    // may send it again; sending here would repeat it on every trigger.
    if (statusModel->isLinkActive() && ! outgoingMessageQueue_.isEmpty()
         && outgoingMessageQueue_.getFirst()->sendCount > 0)
        return;

    if (postPausing)
    {
        logText ("Output paused..");
        return;
    }

    sendTopItemInQueue();
}

bool CommandChannel::sendTopItemInQueue()
{
    if (isQuitting())
        return false;

    const juce::ScopedLock sl (lock);

    if (outgoingMessageQueue_.isEmpty() || selectedOutput == nullptr)
        return false;

    auto* head = outgoingMessageQueue_.getFirst();
    head->send (selectedOutput->getOutput());
    // Only sends after a message's first count as retries, so total counts messages rather than
    // transmissions.
    ++(head->sendCount > 1 ? statistics.retries : statistics.total);

    if (host != nullptr)
        host->logMessage (head, "outgoing >");

    // Until both versions are known the owner is reminded of the connection
    // with every send, so that it keeps asking the hardware who it is.
    if (ownsHardware() && commandClient != nullptr && ! statusModel->isControllerAndReceiverConnected())
        commandClient->connectionStateChanged (isConnected());

    // The head is kept only if an answer can be expected. Otherwise it is removed at once, must
    // not be used after that, and the next message follows through an async update instead of a
    // recursive call.
    if (statusModel != nullptr && statusModel->isLinkActive() && head->expectsReply())
    {
        startTimer (replyTimer, replyWindowFor (*head));
    }
    else
    {
        outgoingMessageQueue_.remove (0);
        stopTimer (replyTimer);
        triggerAsyncUpdate();
    }

    return true;
}

bool CommandChannel::ackTest (const juce::MidiMessage& incoming)
{
    // An exclusive client sees each incoming message in place of the queue logic below: nothing is
    // removed here and no parameter selection is remembered.
    if (auto* exclusive = exclusiveAckClient)
    {
        const juce::ScopedLock sl (lock);
        return exclusive->ackMsg (incoming, rememberedValue, outgoingMessageQueue_.getFirst());
    }

    const juce::ScopedLock sl (lock);

    // The selection's third byte is kept between calls, so that a later message can be judged
    // together with the parameter selected before it. It is stored even when the queue is empty.
    if (KVMessage::isParameterSelection (incoming))
        rememberedValue = KVMessage::byteAt (incoming, 2);

    if (outgoingMessageQueue_.isEmpty())
        return false;

    auto* head = outgoingMessageQueue_.getFirst();
    const bool answered = head->isAnsweredBy (incoming, rememberedValue);

    if (answered)
    {
        if (commandClient != nullptr && head->command.successName.isNotEmpty())
            commandClient->postNotification (head->command.successName, head->command.successArgument);

        // Names and delay are read before the head is removed. The pause flag is set before the
        // async update is triggered, or the next message could go out without the delay.
        if (head->postDelayMs > 0)
        {
            postPausing = true;
            startTimer (pauseTimer, head->postDelayMs);
        }

        outgoingMessageQueue_.remove (0);
        stopTimer (replyTimer);
    }

    triggerAsyncUpdate();
    return answered;
}

bool CommandChannel::headMatchesPatchReply (const juce::MidiMessage& incoming)
{
    const juce::ScopedLock sl (lock);
    return ! outgoingMessageQueue_.isEmpty() && outgoingMessageQueue_.getFirst()->matchesPatchReply (incoming);
}

void CommandChannel::expireQueuedMessage()
{
    if (exclusiveAckClient != nullptr)
    {
        clearOutgoingQueue();
        return;
    }

    {
        const juce::ScopedLock sl (lock);

        if (! outgoingMessageQueue_.isEmpty())
        {
            auto* head = outgoingMessageQueue_.getFirst();

            // With a retryLimit of 3, a head with a sendCount of 1 or 2 is sent again, and one
            // that has reached 3 is given up.
            if (head->sendCount < head->retryLimit)
            {
                sendTopItemInQueue();
            }
            else
            {
                // The clients are called with the queue lock held, so they must not wait for
                // another thread that needs the queue.
                if (head->ackClient != nullptr)
                    head->ackClient->nackMsg (head);

                if (commandClient != nullptr && head->command.failureName.isNotEmpty())
                    commandClient->postNotification (head->command.failureName, head->command.failureArgument);

                // Holding the removed message here keeps it alive until messageFailed() returns;
                // it is deleted at the end of this block.
                std::unique_ptr<KVMessage> failed (outgoingMessageQueue_.removeAndReturn (0));
                ++statistics.failed;

                if (commandClient != nullptr)
                    commandClient->messageFailed (failed.get());

                stopTimer (replyTimer);
            }
        }
        else
        {
            stopTimer (replyTimer);
        }
    }

    triggerAsyncUpdate();
}

void CommandChannel::flushQueue()
{
    if (! isConnected())
        return;

    // The output is looked up each time the function is called, so a change of selection or a
    // closed port is noticed during the flush.
    flushQueueSpaced (outgoingMessageQueue_, lock, [this]() -> MidiOutputDevice* { return selectedOutput != nullptr ? selectedOutput->getOutput() : nullptr; });
}

void CommandChannel::clearOutgoingQueue()
{
    const juce::ScopedLock sl (lock);
    outgoingMessageQueue_.clear();
    stopTimer (replyTimer);
}

void CommandChannel::deleteQueuedMessages()
{
    const juce::ScopedLock sl (lock);
    outgoingMessageQueue_.clear();
}

void CommandChannel::takeIncoming (juce::MidiBuffer& buffer)
{
    // Only the selected input is drained; the buffer is left as it is when that input is missing
    // or closed.
    auto* input = inputChannel.getSelectedInput();

    if (input != nullptr && input->isOpen())
        input->takeIncoming (buffer);
}

bool CommandChannel::isHalcyonReceiver() const
{
    // Behind the pass-through port the selected output alone does not tell which receiver is
    // there, so a separate flag decides.
    return selectedOutput == outputs[halcyon].get()
        || (selectedOutput == outputs[passThrough].get() && halcyonBehindRk4);
}

bool CommandChannel::isBrambleOrSparrowReceiver() const
{
    return selectedOutput == outputs[bramble].get() || selectedOutput == outputs[sparrow].get()
        || (selectedOutput == outputs[passThrough].get() && brambleOrSparrowBehindRk4);
}

//==============================================================================
void CommandChannel::selectFirstOpenOutput()
{
    // Candidates are tried in index order, so an open Halcyon output is preferred to an open
    // pass-through output. With none open the selection stays null.
    selectedOutput = nullptr;

    for (auto& output : outputs)
    {
        if (output->isOpen())
        {
            selectedOutput = output.get();
            break;
        }
    }
}

bool CommandChannel::open()
{
    if (! ownsHardware())
        return false;

    auto* previous = selectedOutput;

    // The exchange reads and clears the request in one step, so each request leads to one check
    // for lost devices, and a request made during the check is kept for the next call.
    if (reopenRequested.exchange (false))
    {
        for (auto& output : outputs)
            output->checkDeviceLost();

        inputChannel.refreshInputs();
    }

    for (auto& output : outputs)
        output->open();

    selectFirstOpenOutput();

    // A different output means a different link, so what the model knew about the old one no
    // longer holds. The model cannot be null here, because ownsHardware() returned true.
    if (selectedOutput != previous)
        statusModel->resetConnection();

    const bool inputsOpen = inputChannel.openInputs();

    // The Bramble and Sparrow receivers are selected but do not carry the link alone.
    const bool linkOutputOpen = outputs[korvelline]->isOpen() || outputs[halcyon]->isOpen()
                                || outputs[passThrough]->isOpen();
    // With only the Bramble output open the result is false although that output is selected, so
    // the reconnect timer keeps trying.
    return linkOutputOpen && inputsOpen;
}

void CommandChannel::close()
{
    clearOutgoingQueue();

    for (auto& output : outputs)
        output->close();

    // The selection is cleared before the client is notified, so that isConnected() already
    // reports false in that call.
    selectedOutput = nullptr;

    if (commandClient != nullptr)
        commandClient->connectionStateChanged (isConnected());

    inputChannel.closeInputs();
}

CommandChannel::MessageStatistics CommandChannel::getMessageStatistics() const
{
    const juce::ScopedLock sl (lock);
    return statistics;
}

bool CommandChannel::isOutputOpen()
{
    return selectedOutput != nullptr && selectedOutput->isOpen();
}

bool CommandChannel::isInputOpen()
{
    auto* input = inputChannel.getSelectedInput();
    return input != nullptr && input->isOpen();
}

// This is more than a query: the first call after a change runs onConnected() or onDisconnected(),
// possibly while the caller holds the queue lock. The new state is stored first, so a nested call
// does not report the change again.
bool CommandChannel::isConnected()
{
    const bool nowConnected = isOutputOpen() && isInputOpen();

    if (nowConnected != connected)
    {
        connected = nowConnected;
        stateReported = true;

        if (nowConnected)
            onConnected();
        else
            onDisconnected();
    }

    return nowConnected;
}

bool CommandChannel::ensureOpen()
{
    return open() && selectedOutput != nullptr;
}

bool CommandChannel::refreshPorts()
{
    for (auto& output : outputs)
        output->checkDeviceLost();

    selectFirstOpenOutput();
    inputChannel.refreshInputs();
    return false;
}

void CommandChannel::attach (ICommandChannelClient* newClient, GuitarStatus* newStatusModel)
{
    // Both pointers are set before open(), which asks the status model whether this instance owns
    // the hardware.
    commandClient = newClient;
    statusModel = newStatusModel;

    if (! isConnected())
        open();

    inputChannel.setClient (newClient);
    inputChannel.openInputs();
}

void CommandChannel::dropExclusiveAckClient()
{
    // The queue is emptied while the client is still set, so that no message meant for its
    // exchange is left to the normal queue.
    clearOutgoingQueue();
    exclusiveAckClient = nullptr;
}

void CommandChannel::forgetOutstandingRequest()
{
    const juce::ScopedLock sl (lock);

    // A head that has not been sent yet is no outstanding request and stays queued.
    if (! outgoingMessageQueue_.isEmpty() && outgoingMessageQueue_.getFirst()->sendCount > 0)
        outgoingMessageQueue_.remove (0);

    stopTimer (replyTimer);
}

// Queued messages hold plain pointers to their client, so a client must be forgotten here before
// it is destroyed. The messages are still sent; only the callback is dropped.
void CommandChannel::forgetAckClient (IKVAckClient* client)
{
    const juce::ScopedLock sl (lock);

    for (auto* message : outgoingMessageQueue_)
        if (message->ackClient == client)
            message->ackClient = nullptr;
}

void CommandChannel::startReconnect (int periodMs)
{
    if (! autoReconnect)
        return;

    // The timer repeats until ensureOpen() succeeds or automatic reconnection is turned off; the
    // inputs are polled at the same period.
    startTimer (reconnectTimer, periodMs);
    inputChannel.startTimer (0, periodMs);
}

void CommandChannel::setSuspended (bool flag)
{
    suspended = flag;

    if (suspended)
    {
        close();
        listenToStatusModel (false);
    }
    else
    {
        open();
        listenToStatusModel (true);
    }

    inputChannel.setSuspended (flag);
}

void CommandChannel::listenToStatusModel (bool shouldListen)
{
    // The flag keeps adding and removing in pairs, so repeated calls do nothing. Removal goes to
    // the current model, so listening must end before attach() replaces it.
    if (statusModel == nullptr || shouldListen == listening)
        return;

    listening = shouldListen;

    if (shouldListen)
    {
        statusModel->connectionBroadcaster.addChangeListener (this);
        statusModel->linkBroadcaster.addChangeListener (this);
    }
    else
    {
        statusModel->connectionBroadcaster.removeChangeListener (this);
        statusModel->linkBroadcaster.removeChangeListener (this);
    }
}

//==============================================================================
void CommandChannel::timerCallback (int timerId)
{
    switch (timerId)
    {
        case replyTimer:
            // JUCE timers repeat, so this one is stopped by hand. It must happen first: a resend
            // in expireQueuedMessage() starts the timer again, and stopping it afterwards would
            // cancel the new reply window.
            stopTimer (replyTimer);
            expireQueuedMessage();
            break;

        case reconnectTimer:
            if (! autoReconnect || ensureOpen())
                stopTimer (reconnectTimer);
            break;

        case pauseTimer:
        {
            const juce::ScopedLock sl (lock);
            postPausing = false;
            stopTimer (pauseTimer);
            break;
        }

        default:
            break;
    }
}

void CommandChannel::handleAsyncUpdate()
{
    // Several triggers before this runs are merged into one call, which is enough because each
    // message that awaits no answer triggers the next update itself.
    trySendNext();
}

void CommandChannel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (statusModel == nullptr)
        return;

    if (source == &statusModel->connectionBroadcaster)
    {
        triggerAsyncUpdate();
        return;
    }

    if (source != &statusModel->linkBroadcaster)
        return;

    int link = 0;

    if (! statusModel->getConnectionFault (link) || exclusiveAckClient != nullptr || ! autoReconnect)
        return;

    // A positive link only needs the ports opened again. Otherwise they are closed and reopened,
    // but only if the selected output's device is really missing.
    if (link > 0)
    {
        open();
    }
    else if (selectedOutput != nullptr && selectedOutput->isDeviceMissing())
    {
        // Updates are held so that closing the ports does not raise further status changes, and
        // released before open(), which may reset the model's connection.
        statusModel->setConnectionUpdatesHeld (true);
        close();
        statusModel->setConnectionUpdatesHeld (false);
        open();
    }
}
