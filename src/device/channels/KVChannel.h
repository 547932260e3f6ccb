#pragma once

#include "device/messages/KVMessage.h"
#include "device/midi/KVMidiIn.h"
#include "device/midi/KVMidiOut.h"
#include "device/midi/KVPort.h"

#include <array>
#include <atomic>

class GuitarStatus;

/** A channel with one input and one output port, used for the foot
    controller. One queued message is in flight at a time: it is sent, waits
    200 ms for its reply and is sent again up to its retry limit; then its
    acknowledgement client hears of the failure and the queue moves on.
*/
class KVChannel : public KVPort
{
public:
    KVChannel (KVContext* context, NotificationHost* host);
    ~KVChannel() override;

    //==============================================================================
    void timerCallback (int timerId) override;
    bool refreshPorts() override;
    bool open() override;
    void close() override;
    bool isConnected() override;
    bool isInputOpen() override;
    bool ensureOpen() override;
    void expireQueuedMessage() override;
    bool sendBlockMessage (const juce::MemoryBlock& block, IKVAckClient* ackClient, int replyCommand,
                           const juce::String& successName = {}, const juce::String& successArgument = {},
                           const juce::String& failureName = {}, const juce::String& failureArgument = {},
                           int postDelayMs = 0) override;
    void deleteQueuedMessages() override;

    virtual void openFailed();
    virtual juce::String inputName (int index);
    virtual juce::String deviceName (int index);
    virtual juce::String outputName (int index);
    virtual juce::String ownOutputName();
    virtual juce::String ownInputName();
    virtual void tick();
    virtual bool isBootloaderRecent();

    //==============================================================================
    /** Closes and opens the ports once; -1 when already initialised. */
    int initialize();
    bool isInitialised() const noexcept    { return initialised; }

    /** Asks a device (127: all devices) for its identity. */
    bool requestId (int device, IKVAckClient* ackClient);

    /** Reads a universal identity reply; writes nothing unless it is one. */
    bool parseIdResponse (const juce::MidiMessage& message, int& model, int& softwareMajor, int& softwareMinor,
                          int& hardwareMajor, int& hardwareMinor);

    /** Takes ownership of the message and queues it. */
    bool addMessageToOutgoingQueue (KVMessage* message, bool force);
    bool sendTopItemInQueue();

    /** The reply test, on the thread that handles the device's input. */
    bool ackTest (const juce::MidiMessage& incoming);
    bool handleIncomingReply (const juce::MidiMessage& incoming);

    /** Writes the reply to the communication log ("incoming <"), then runs the reply test. */
    bool logAndHandleIncomingReply (const juce::MidiMessage& incoming);

    /** Whether both configured port names are in the system's device lists. */
    bool areBothPortsAvailable() const;

    /** Whether the port is this channel's output or input port. */
    bool isOwnOutputPort (const KVMidiPort* port) const noexcept   { return port == &output; }
    bool isOwnInputPort (const KVMidiPort* port) const noexcept    { return port == &input; }

    /** Sends every queued message, 100 ms apart, without waiting for replies. */
    void flushQueue();
    void clearOutgoingQueue();

    void setSuspended (bool shouldBeSuspended);
    void takeIncoming (juce::MidiBuffer& buffer)     { input.takeIncoming (buffer); }
    void enableAutoConnect (bool flag) noexcept      { autoConnect = flag; }
    bool isAutoConnectEnabled() const noexcept       { return autoConnect; }
    void setStatusModel (GuitarStatus* model) noexcept { statusModel = model; }
    void requestClose() noexcept                     { closeRequested = true; }

    juce::String formatDeviceVersion() const;

    int getQueueSize() const;

    /** The firmware transfer while it runs: it hears every identity and
        transfer reply, read on the thread that handles the input.
    */
    std::atomic<IKVAckClient*> exclusiveAckClient { nullptr };
    int requestedDeviceId = -1;

    /** Written by the foot-controller processor from the device's replies,
        in the block processing; read on the message thread.
    */
    std::atomic<bool> inBootloader { false };
    std::atomic<int> bootloaderMajor { -1 }, bootloaderMinor { -1 };
    std::atomic<int> firmwareMajor { -1 }, firmwareMinor { -1 };
    std::atomic<int> hardwareMajor { -1 }, hardwareMinor { -1 };
    /** The last value of each controller the device sent, -1 until one arrives:
        written by the block processing, read by views on the message thread.
    */
    std::array<std::atomic<int>, 128> controllerValues;

protected:
    void handleAsyncUpdate() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    bool ownsHardware() const;
    void removeHead();

    GuitarStatus* statusModel = nullptr;
    juce::OwnedArray<KVMessage> outgoingMessageQueue_;
    mutable juce::CriticalSection lock;
    bool idle = true;
    int rememberedValue = -1;
    bool suspended = false, autoConnect = true;
    int currentPortIndex = -1;
    bool forceQueue = false;

    KVMidiIn input;
    KVMidiOut output;

    int reconnectCountdown = 300;
    bool closeRequested = false, initialised = false;
    bool bootloaderCapable = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVChannel)
};
