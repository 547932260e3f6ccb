/*
 * Holds the defaults and shared steps that channels build on. Connection changes go first to the
 * client and then to the broadcaster's listeners, while queueing and sending are left to the
 * derived channel. The spaced flush works on a queue and lock that the caller passes in.
 */
#include "KVPort.h"
#include "device/messages/KVSysexMessage.h"
#include "base/KVContext.h"

KVPort::KVPort (KVContext* contextToUse, NotificationHost* hostToUse)
    : host (hostToUse), context (contextToUse)
{
}

KVPort::~KVPort()
{
    stopTimer (replyTimer);
    stopTimer (reconnectTimer);
    stopTimer (pauseTimer);
    // An AsyncUpdater must not be destroyed with an update still pending.
    cancelPendingUpdate();
}

void KVPort::timerCallback (int)               {}
void KVPort::trace (const juce::String&)       {}
// These defaults answer false whatever the connected field holds; a channel must override them to
// report its real state.
bool KVPort::isConnected()                     { return false; }
bool KVPort::isOutputOpen()                    { return false; }
bool KVPort::isInputOpen()                     { return false; }
void KVPort::expireQueuedMessage()             {}
bool KVPort::ensureOpen()                      { return true; }

void KVPort::onConnected()
{
    if (client != nullptr)
        client->handleKVChannelDeviceAdded();

    changeBroadcaster.sendChangeMessage();
}

void KVPort::onDisconnected()
{
    if (client != nullptr)
        client->handleKVChannelDeviceRemoved();

    changeBroadcaster.sendChangeMessage();
}

void KVPort::sendModelCommand (int model)
{
    // Messages still waiting are dropped first, so none of them can follow the command.
    deleteQueuedMessages();

    const juce::uint8 block[] = { 0x00, 0x01, 0x6e, (juce::uint8) model, 0x52 };
    sendBlockMessage (juce::MemoryBlock (block, sizeof (block)), nullptr, KVSysexMessage::noReply);
}

bool KVPort::isQuitting() const noexcept
{
    return context != nullptr && context->isQuitting;
}

void KVPort::flushQueueSpaced (juce::OwnedArray<KVMessage>& queue, juce::CriticalSection& lock,
                               const std::function<MidiOutputDevice*()>& currentOutput)
{
    for (;;)
    {
        {
            const juce::ScopedLock sl (lock);

            if (queue.isEmpty())
                return;
        }

        juce::Thread::sleep (100);

        // The lock was free during the pause, so the queue may have been emptied meanwhile and is
        // tested again.
        const juce::ScopedLock sl (lock);

        if (queue.isEmpty())
            return;

        std::unique_ptr<KVMessage> head (queue.removeAndReturn (0));

        // Without an output the message is still removed and deleted, so the loop comes to an end.
        if (auto* output = currentOutput())
            head->send (output);
    }
}
