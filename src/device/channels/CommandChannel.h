#pragma once

#include "CommandInputChannel.h"
#include "ICommandChannelClient.h"
#include "device/messages/KVMessage.h"
#include "device/midi/KVMidiOut.h"
#include "device/midi/KVPort.h"
#include "device/midi/MidiDeviceWatch.h"

#include <atomic>

class GuitarStatus;

/** The channel to the guitar receiver and, through it, the guitar controller.

    Every parameter write, patch request and identity request passes through
    its queue one message at a time: the head is sent, the channel waits for
    the device's answer (200 ms, 1000 ms for writes of parameters 91 to 99)
    and resends it up to its retry limit, then posts its failure. Nothing is
    sent until the receiver's active sensing has brought the link up, and a
    message that asks for a pause holds back the next one.

    The output is the first of five known receivers' ports that opens; the
    input side opens the matching inputs.
*/
class CommandChannel : public KVPort,
                       private MidiDeviceWatch::Listener
{
public:
    CommandChannel (KVContext* context, NotificationHost* host);
    ~CommandChannel() override;

    //==============================================================================
    /** Queues a parameter write: controller 31 then 63 on MIDI channel 8.
        False, and nothing queued, when not connected.
    */
    bool sendParameter (int parameter, int value, IKVAckClient* ackClient = nullptr,
                        const juce::String& successName = {}, const juce::String& successArgument = {},
                        int postDelayMs = 0);

    /** Queues a device-parameter write: controller 28 then 60 on MIDI channel 1. */
    bool sendDeviceParameter (int parameter, int value, bool noReply);

    /** Selects the sound slot that following sound-parameter writes address. */
    void selectEditSound (int slot);

    /** Asks a device (0, 16, or 127 for all) for its identity. */
    bool requestId (int device, IKVAckClient* ackClient);

    bool sendBlockMessage (const juce::MemoryBlock& block, IKVAckClient* ackClient, int replyCommand,
                           const juce::String& successName = {}, const juce::String& successArgument = {},
                           const juce::String& failureName = {}, const juce::String& failureArgument = {},
                           int postDelayMs = 0) override;

    /** Queues a short message that waits for its own echo. */
    void queueStandardMessage (const juce::MidiMessage& message);

    /** Puts a short message that expects no reply first in line (behind a
        request already waiting for its answer) and starts the sender.
    */
    void sendShortMessage (const juce::MidiMessage& message);

    //==============================================================================
    /** Moves the output, and the input with it, to the foot controller's
        pass-through port when that port exists and is not selected yet; the
        notification host hears device event 2. False when nothing moved.
    */
    bool selectFootControllerRoute();

    /** While the foot controller's port is selected: falls back to the first
        direct receiver port that exists (standard, Halcyon, Bramble, Sparrow);
        the notification host hears device event 3. False when nothing moved.
    */
    bool leaveFootControllerRoute();

    bool isFootControllerRouteSelected() const noexcept;

    /** The receiver and guitar-controller link states the foot controller
        last reported for its route, -1 until reported.
    */
    int footControllerReceiverLink = -1, footControllerControllerLink = -1;

    void sendModelCommand (int model) override;

    /** Takes ownership of the message; discards it when not connected. Always false. */
    bool addMessageToOutgoingQueue (KVMessage* message);

    /** While held the channel starts no queued message, so that a batch of
        requests is queued whole before the first goes out. Releasing it
        starts the sender.
    */
    void setHoldSending (bool shouldHold);
    bool isHoldingSending() const noexcept                   { return holdSending; }

    /** Sends every queued message, 100 ms apart, without waiting for replies. */
    void flushQueue();
    void clearOutgoingQueue();
    void deleteQueuedMessages() override;

    /** The reply test, run for every incoming message except active sensing. */
    bool ackTest (const juce::MidiMessage& incoming);
    bool headMatchesPatchReply (const juce::MidiMessage& incoming);

    void takeIncoming (juce::MidiBuffer& buffer);

    bool isHalcyonReceiver() const;
    bool isBrambleOrSparrowReceiver() const;

    /** Counts since the channel was made, read together under the channel's
        lock: queued messages sent (first sends), resends, and messages given
        up after their last retry.
    */
    struct MessageStatistics { int total = 0, retries = 0, failed = 0; };
    MessageStatistics getMessageStatistics() const;

    //==============================================================================
    bool open() override;
    void close() override;
    bool isOutputOpen() override;
    bool isInputOpen() override;
    bool isConnected() override;
    bool ensureOpen() override;
    bool refreshPorts() override;

    void attach (ICommandChannelClient* client, GuitarStatus* statusModel);

    /** Gives the channel the status model without opening its ports. */
    void setStatusModel (GuitarStatus* model) noexcept     { statusModel = model; }
    void dropExclusiveAckClient();
    void startReconnect (int periodMs);
    void setSuspended (bool flag);

    /** Drops the request in flight, if it was sent, so that the channel
        neither waits for its answer nor sends it again.
    */
    void forgetOutstandingRequest();

    /** The client is going away: queued messages it was to judge fall back
        to their own reply rule, and it hears nothing more of them. Taken
        under the queue's lock, so no answer is being judged by it on
        return.
    */
    void forgetAckClient (IKVAckClient* client);

    //==============================================================================
    /** While off, the channel does not reopen its ports by itself (reconnect
        timer, link broadcasts): a device being switched into its bootloader
        goes away on purpose.
    */
    void setAutoReconnect (bool shouldReconnect) noexcept   { autoReconnect = shouldReconnect; }
    bool isAutoReconnectEnabled() const noexcept            { return autoReconnect; }

    /** Makes the next open first drop ports whose device has gone or moved,
        so a device that came back under another index is opened afresh.
    */
    void requestReopen() noexcept                            { reopenRequested = true; }
    bool isReopenRequested() const noexcept                  { return reopenRequested; }

    /** Set while a firmware transfer runs: the device's system-exclusive
        messages are then the transfer's, and the processor only traces those
        nothing else handled. Read on the audio thread.
    */
    void setFirmwareUpdateActive (bool isActive) noexcept    { firmwareUpdateActive = isActive; }
    bool isFirmwareUpdateActive() const noexcept             { return firmwareUpdateActive; }

    CommandInputChannel& getInputChannel() noexcept    { return inputChannel; }
    KVMidiOut* getSelectedOutput() const noexcept      { return selectedOutput; }
    KVMidiOut& getCandidate (int index)                { return *outputs[(size_t) index]; }

    IKVAckClient* exclusiveAckClient = nullptr;

    /** Written by the play model from identity replies (on the thread that
        reads the hardware), read by the message thread.
    */
    std::atomic<bool> halcyonBehindRk4 { false }, brambleOrSparrowBehindRk4 { false };

    /** The device whose identity was last asked for and not yet answered; -1 none. */
    int getPendingIdentityDevice() const noexcept      { return pendingIdentityDevice.load(); }
    void forgetPendingIdentityRequest() noexcept       { pendingIdentityDevice = -1; }

    static constexpr int numCandidates = 5;

    void timerCallback (int timerId) override;
    void expireQueuedMessage() override;

protected:
    void handleAsyncUpdate() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    void trySendNext();
    bool sendTopItemInQueue();
    bool ownsHardware() const;
    void selectFirstOpenOutput();
    void logText (const juce::String& text);
    void listenToStatusModel (bool shouldListen);

    /** Tells the host of a device plugged in or out (deviceEvent). */
    void midiDevicesChanged (bool someAppeared, bool someWentAway) override;

    enum Candidate { korvelline = 0, halcyon, bramble, sparrow, passThrough };

    ICommandChannelClient* commandClient = nullptr;
    GuitarStatus* statusModel = nullptr;
    juce::OwnedArray<KVMessage> outgoingMessageQueue_;
    mutable juce::CriticalSection lock;
    int rememberedValue = -1;
    MessageStatistics statistics;
    std::atomic<int> pendingIdentityDevice { -1 };
    bool suspended = false;
    bool postPausing = false;
    bool listening = false;
    bool autoReconnect = true;
    std::atomic<bool> reopenRequested { false }, firmwareUpdateActive { false }, holdSending { false };

    std::array<std::unique_ptr<KVMidiOut>, numCandidates> outputs;
    CommandInputChannel inputChannel;
    juce::SharedResourcePointer<MidiDeviceWatch> deviceWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommandChannel)
};
