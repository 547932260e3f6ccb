/*
 * Sends queued device messages over a pair of MIDI ports, one awaited reply at a time. Adding a
 * message sends the head of the queue if the channel is idle; a matching reply removes the head,
 * while a timeout leaves it for another try or drops it. Both then set idle and trigger the async
 * update, which sends the next one. The periodic tick and the reconnect timer reopen closed ports.
 * The lock guards the queue, and while exclusiveAckClient is set, tick leaves ports and queue
 * alone.
 */
#include "KVChannel.h"
#include "device/models/GuitarStatus.h"
#include "device/messages/KVSysexMessage.h"
#include "device/midi/MidiDeviceSystem.h"

namespace
{
    const juce::String noConnection ("(no connection)");
}

KVChannel::KVChannel (KVContext* contextToUse, NotificationHost* hostToUse)
    : KVPort (contextToUse, hostToUse),
      input (hostToUse, "MIDIIN3 (Quillon RK-4)"),
      output (hostToUse, "MIDIOUT3 (Quillon RK-4)")
{
    for (auto& value : controllerValues)
        value = -1;

    selectedOutput = &output;
}

KVChannel::~KVChannel()
{
    // Timers and the async update go first, so none of them starts another send while the queue is
    // being emptied.
    stopTimer (replyTimer);
    stopTimer (reconnectTimer);
    cancelPendingUpdate();

    const juce::ScopedLock sl (lock);
    outgoingMessageQueue_.clear();
}

//==============================================================================
bool KVChannel::ownsHardware() const
{
    return statusModel != nullptr && statusModel->isHardwareOwner();
}

bool KVChannel::open()
{
    if (! ownsHardware())
        return false;

    if (input.isOpen() && output.isOpen())
        return true;

    output.open();

    if (! input.open())
    {
        openFailed();
        return false;
    }

    // Forgets the request made over the former connection; otherwise requestId would take a repeat
    // for the same device as still under way and not send it.
    requestedDeviceId = -1;
    return true;
}

int KVChannel::initialize()
{
    // Returns -1 when already initialised and 0 otherwise, even if opening failed. In that case
    // initialised stays false, so a later call tries again.
    if (initialised)
        return -1;

    close();
    initialised = open();
    return 0;
}

void KVChannel::close()
{
    if (output.isOpen())
    {
        stopTimer (reconnectTimer);
        output.close();

        if (client != nullptr)
            client->handleKVChannelMidiOutputStatusChange (false);

        requestedDeviceId = -1;
    }

    if (input.isOpen())
        input.close();

    if (client != nullptr)
    {
        client->handleKVChannelMidiOutputStatusChange (false);
        client->handleKVChannelMidiInputStatusChange (false);
    }
}

bool KVChannel::isConnected()   { return isOutputOpen() && isInputOpen(); }
bool KVChannel::isInputOpen()   { return input.isOpen(); }

// Does not ask ownsHardware itself; timerCallback does so before calling. The input is tried only
// once the output has opened.
bool KVChannel::ensureOpen()
{
    if (! input.isOpen() || ! output.isOpen())
        if (output.open())
            input.open();

    const bool bothOpen = input.isOpen() && output.isOpen();

    if (client != nullptr)
        client->handleKVChannelMidiOutputStatusChange (bothOpen);

    requestedDeviceId = -1;
    return bothOpen;
}

bool KVChannel::refreshPorts()
{
    input.checkDeviceLost();
    return output.checkDeviceLost();
}

void KVChannel::setSuspended (bool shouldBeSuspended)
{
    suspended = shouldBeSuspended;

    if (suspended)
        close();
    else
        open();
}

//==============================================================================
bool KVChannel::requestId (int device, IKVAckClient* ackClient)
{
    // A repeated request for the device still being asked only nudges the queue. The id returns to
    // -1 on a parsed reply, on reopening, when a message is dropped after its retries and when the
    // queue is cleared.
    if (requestedDeviceId >= 0 && requestedDeviceId == device)
    {
        triggerAsyncUpdate();
        return false;
    }

    if (suspended)
        return false;

    if (output.isOpen() && input.isOpen())
    {
        requestedDeviceId = device;
        const juce::uint8 block[] = { 0x7e, (juce::uint8) device, 0x06, 0x01 };

        if (device == 127)
        {
            // Device 127 addresses every device in the MIDI identity request. This one goes
            // straight to the queue, even while an exclusive client is set, whereas
            // sendBlockMessage would then bypass the queue.
            addMessageToOutgoingQueue (new KVSysexMessage (block, (int) sizeof (block), ackClient,
                                                           KVSysexMessage::identityReply),
                                       true);
            return true;
        }

        return sendBlockMessage (juce::MemoryBlock (block, sizeof (block)), ackClient, KVSysexMessage::identityReply);
    }

    // The request itself is not kept: only the ports are retried, so the caller must ask again
    // once they are open.
    startTimer (reconnectTimer, 1000);
    return false;
}

bool KVChannel::parseIdResponse (const juce::MidiMessage& message, int& model, int& softwareMajor,
                                 int& softwareMinor, int& hardwareMajor, int& hardwareMinor)
{
    // Compared from byte 3, after F0, 7E and the device id, which is not checked. An identity
    // reply with these fields has 17 bytes including F7, so the reads up to byte 15 stay inside
    // it. On a mismatch the output arguments and the pending request are left as they were.
    static constexpr int replyMark[] = { 0x06, 0x02, 0x00, 0x01, 0x6e, 0x00, 0x01 };

    if (! message.isSysEx() || message.getRawDataSize() < 17)
        return false;

    for (int i = 0; i < 7; ++i)
        if (KVMessage::byteAt (message, 3 + i) != replyMark[i])
            return false;

    model         = KVMessage::byteAt (message, 11);
    softwareMajor = KVMessage::byteAt (message, 12);
    softwareMinor = KVMessage::byteAt (message, 13);
    hardwareMajor = KVMessage::byteAt (message, 14);
    hardwareMinor = KVMessage::byteAt (message, 15);
    requestedDeviceId = -1;
    return true;
}

bool KVChannel::sendBlockMessage (const juce::MemoryBlock& block, IKVAckClient* ackClient, int replyCommand,
                                  const juce::String& successName, const juce::String& successArgument,
                                  const juce::String&, const juce::String&, int)
{
    auto message = std::make_unique<KVSysexMessage> (block.getData(), (int) block.getSize(), ackClient,
                                                     replyCommand, successName, successArgument);

    if (replyCommand == KVSysexMessage::noReply)
        message->clearExpectsReply();

    // With an exclusive client the message goes out at once and is destroyed on return, so the
    // channel neither waits for its reply nor repeats it.
    if (exclusiveAckClient != nullptr && output.isOpen())
    {
        message->send (output.getOutput());
        return true;
    }

    addMessageToOutgoingQueue (message.release(), forceQueue);
    return true;
}

// Takes over the message. True means the channel was idle, not that the message was sent: a forced
// message with a closed output just waits. False means it waits behind one in flight, or that the
// output was closed and open was tried; either way it stays queued.
bool KVChannel::addMessageToOutgoingQueue (KVMessage* message, bool force)
{
    const juce::ScopedLock sl (lock);
    outgoingMessageQueue_.add (message);

    if (isOutputOpen() || force)
    {
        if (! idle)
            return false;

        if (isOutputOpen())
            sendTopItemInQueue();

        return true;
    }

    open();
    return false;
}

bool KVChannel::sendTopItemInQueue()
{
    if (isQuitting())
        return false;

    const juce::ScopedLock sl (lock);

    // Normally a head awaiting its reply blocks further sends; an exclusive client lifts that
    // block.
    if (! ((idle || exclusiveAckClient != nullptr) && ! outgoingMessageQueue_.isEmpty() && selectedOutput != nullptr))
        return false;

    idle = false;
    auto* head = outgoingMessageQueue_.getFirst();
    head->send (selectedOutput->getOutput());

    if (host != nullptr)
        host->logMessage (head, "outgoing >");

    // A message that expects a reply stays at the head with idle false until it is answered or 200
    // ms pass. Others are removed at once, and the async update sends the next one in a later
    // callback instead of by recursion.
    if (head->expectsReply())
    {
        startTimer (replyTimer, 200);
    }
    else
    {
        outgoingMessageQueue_.remove (0);
        idle = true;
        stopTimer (replyTimer);
        triggerAsyncUpdate();
    }

    return true;
}

// Must be called with the lock held and after checking that the queue has a head.
void KVChannel::removeHead()
{
    outgoingMessageQueue_.remove (0);
    idle = true;
    stopTimer (replyTimer);
    triggerAsyncUpdate();
}

bool KVChannel::ackTest (const juce::MidiMessage& incoming)
{
    // The exclusive client decides alone: its answer is returned without removing the head or
    // updating rememberedValue.
    if (auto* exclusive = exclusiveAckClient.load())
    {
        const juce::ScopedLock sl (lock);
        return exclusive->ackMsg (incoming, rememberedValue, outgoingMessageQueue_.getFirst());
    }

    const juce::ScopedLock sl (lock);

    // Updated before the comparison, so a selection message is judged with its own value and not
    // the previous one.
    if (KVMessage::isParameterSelection (incoming))
        rememberedValue = KVMessage::byteAt (incoming, 2);

    if (outgoingMessageQueue_.isEmpty() || ! outgoingMessageQueue_.getFirst()->isAnsweredBy (incoming, rememberedValue))
        return false;

    removeHead();
    return true;
}

// Matches like the ordinary path of ackTest, but ignores the exclusive client and leaves
// rememberedValue unchanged.
bool KVChannel::handleIncomingReply (const juce::MidiMessage& incoming)
{
    const juce::ScopedLock sl (lock);

    if (outgoingMessageQueue_.isEmpty() || ! outgoingMessageQueue_.getFirst()->isAnsweredBy (incoming, rememberedValue))
        return false;

    removeHead();
    return true;
}

bool KVChannel::logAndHandleIncomingReply (const juce::MidiMessage& incoming)
{
    if (host != nullptr && host->isComLogOn())
        host->logMidiMessage (incoming, "incoming <");

    return handleIncomingReply (incoming);
}

bool KVChannel::areBothPortsAvailable() const
{
    auto& system = MidiDeviceSystem::get();
    return system.getInputNames().contains (input.getPortName(), true)
        && system.getOutputNames().contains (output.getPortName(), true);
}

void KVChannel::expireQueuedMessage()
{
    // With an exclusive client the whole queue is discarded, and no message gets a nackMsg call.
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

            // With a retryLimit of 3, a head whose sendCount is 2 stays and is sent again, while
            // at 3 it is dropped. The client is told before the removal, while the message still
            // exists.
            if (head->sendCount >= head->retryLimit)
            {
                if (head->ackClient != nullptr)
                    head->ackClient->nackMsg (head);

                outgoingMessageQueue_.remove (0);
                requestedDeviceId = -1;
            }
        }

        idle = true;
    }

    triggerAsyncUpdate();
}

void KVChannel::flushQueue()
{
    if (! output.isOpen())
        return;

    flushQueueSpaced (outgoingMessageQueue_, lock, [this] { return output.getOutput(); });
}

void KVChannel::clearOutgoingQueue()
{
    const juce::ScopedLock sl (lock);
    outgoingMessageQueue_.clear();
    stopTimer (replyTimer);
    requestedDeviceId = -1;
    idle = true;
}

// Leaves idle and the reply timer alone, unlike clearOutgoingQueue. If a reply was awaited, the
// channel stays busy until the timer runs out and expireQueuedMessage, finding the queue empty,
// sets idle.
void KVChannel::deleteQueuedMessages()
{
    const juce::ScopedLock sl (lock);
    outgoingMessageQueue_.clear();
}

int KVChannel::getQueueSize() const
{
    const juce::ScopedLock sl (lock);
    return outgoingMessageQueue_.size();
}

//==============================================================================
void KVChannel::tick()
{
    if (exclusiveAckClient == nullptr)
    {
        // After an attempt the countdown restarts at 300, so a port that stays closed is tried
        // again on the 300th tick after it.
        if (! output.isOpen() && --reconnectCountdown <= 0)
        {
            reconnectCountdown = 300;
            open();
        }

        if (closeRequested)
        {
            closeRequested = false;
            close();
        }
    }

    if (ownsHardware() && exclusiveAckClient == nullptr && isOutputOpen())
        sendTopItemInQueue();
}

void KVChannel::timerCallback (int timerId)
{
    if (timerId == replyTimer)
    {
        stopTimer (replyTimer);
        expireQueuedMessage();
    }
    else if (timerId == reconnectTimer)
    {
        // The timer goes on only while this instance owns the hardware and the ports still fail to
        // open. Without ownership it stops and ensureOpen is not called.
        if (! (ownsHardware() && ! ensureOpen()))
            stopTimer (reconnectTimer);
    }
}

void KVChannel::handleAsyncUpdate()
{
    if (isOutputOpen())
        sendTopItemInQueue();
}

//==============================================================================
void KVChannel::openFailed() {}

// Index -2 stands for the current port and -1 for no connection; an unknown index gives an empty
// string. outputName follows the same scheme.
juce::String KVChannel::inputName (int index)
{
    if (index == -2)
        index = currentPortIndex;

    switch (index)
    {
        case 0:  return "MIDIIN2 (Quillon Korvelline)";
        case 1:  return ownInputName();
        case -1: return noConnection;
        default: return {};
    }
}

juce::String KVChannel::outputName (int index)
{
    if (index == -2)
        index = currentPortIndex;

    switch (index)
    {
        case 0:  return "MIDIOUT2 (Quillon Korvelline)";
        case 1:  return ownOutputName();
        case -1: return noConnection;
        default: return {};
    }
}

juce::String KVChannel::deviceName (int index)
{
    if (index == -2)
        index = currentPortIndex;

    return index == 0 ? juce::String ("Quillon Korvelline") : juce::String();
}

juce::String KVChannel::ownOutputName()   { return noConnection; }
juce::String KVChannel::ownInputName()    { return noConnection; }
bool KVChannel::isBootloaderRecent()      { return bootloaderCapable; }

// The numbers are joined without padding: major 2 and minor 5 give "2.5", minor 12 gives "2.12".
juce::String KVChannel::formatDeviceVersion() const
{
    return juce::String (firmwareMajor.load()) + "." + juce::String (firmwareMinor.load());
}
