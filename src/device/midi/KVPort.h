#pragma once

#include "device/channels/IKVAckClient.h"
#include "device/channels/IKVChannelClient.h"
#include "device/channels/NotificationHost.h"

#include <juce_events/juce_events.h>

#include <functional>

class KVMessage;
class MidiOutputDevice;

class KVContext;
class KVMidiOut;

/** The base of every channel: a conversation with one piece of hardware over
    MIDI ports opened by name, sending one queued message at a time.

    Sending, timers and the asynchronous sender run on the message thread;
    replies are tested on the thread that handles the device's input.
*/
class KVPort : public juce::MultiTimer,
               public juce::AsyncUpdater,
               public juce::ChangeListener
{
public:
    KVPort (KVContext* context, NotificationHost* host);
    ~KVPort() override;

    void timerCallback (int timerId) override;
    virtual bool refreshPorts() = 0;

    /** Debugging texts that are shown nowhere. */
    virtual void trace (const juce::String& text);

    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isConnected();
    virtual bool isOutputOpen();
    virtual bool isInputOpen();
    virtual void onConnected();
    virtual void onDisconnected();
    virtual void expireQueuedMessage();
    virtual bool ensureOpen();

    /** Empties the queue and sends F0 00 01 6E model 52 F7 without waiting for a reply. */
    virtual void sendModelCommand (int model);

    /** Frames the block as F0 block F7 and queues or sends it. */
    virtual bool sendBlockMessage (const juce::MemoryBlock& block, IKVAckClient* ackClient, int replyCommand,
                                   const juce::String& successName = {}, const juce::String& successArgument = {},
                                   const juce::String& failureName = {}, const juce::String& failureArgument = {},
                                   int postDelayMs = 0) = 0;

    virtual void deleteQueuedMessages() = 0;

    void setClient (IKVChannelClient* newClient) noexcept   { client = newClient; }
    IKVChannelClient* getClient() const noexcept            { return client; }

    /** Listeners hear of every change of the connected state. */
    juce::ChangeBroadcaster changeBroadcaster;

protected:
    /** Sends every queued message at once, 100 ms apart, as the program does
        when it quits. The lock is taken only to take out and send each message,
        never across the pause: the input side takes the same lock to test replies.
    */
    static void flushQueueSpaced (juce::OwnedArray<KVMessage>& queue, juce::CriticalSection& lock,
                                  const std::function<MidiOutputDevice*()>& currentOutput);

    /** Whether the main window's close button has stopped normal sending. */
    bool isQuitting() const noexcept;

    enum TimerIds
    {
        replyTimer = 0,
        reconnectTimer = 1,
        pauseTimer = 3
    };

    NotificationHost* host;
    IKVChannelClient* client = nullptr;
    bool connected = false, stateReported = false;
    KVMidiOut* selectedOutput = nullptr;
    KVContext* context;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVPort)
};
