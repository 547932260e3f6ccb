#pragma once

#include "RecordingNotificationHost.h"
#include "device/channels/CommandChannel.h"
#include "device/models/GuitarStatus.h"
#include "device/channels/RK4Channel.h"
#include "base/KVContext.h"

#include <juce_events/juce_events.h>

#include <functional>

/** A context with nothing behind its accessors, for channels under test. */
class BareContext : public KVContext
{
public:
    AppSettings* getAppSettings() override                      { return nullptr; }
    FirmwareComm* getFirmwareComm() override                    { return nullptr; }
    FootSwitchChannel* getFootSwitchChannel() override          { return nullptr; }
    HardwareSynthChannel* getHardwareSynthChannel() override    { return nullptr; }
    GuitarStatus* getGuitarStatus() override                    { return nullptr; }
    GuitarNavigation* getGuitarNavigation() override            { return nullptr; }
    PlayModel* getPlayModel() override                          { return nullptr; }
    IPlayModel* getPlayModelInterface() override                { return nullptr; }
    KVAudioProcessor* getProcessor() override                   { return nullptr; }
    GlobalSettings* getGlobalSettings() override                { return nullptr; }
    CommandChannel* getCommandChannel() override                { return nullptr; }
    void handleCommand (const juce::String&, const juce::String&) override {}
};

/** A context that answers with the status model and command channel it is
    given: what the models reach through the processor.
*/
class ModelContext : public BareContext
{
public:
    explicit ModelContext (GuitarStatus* statusModel = nullptr) : status (statusModel) {}

    GuitarStatus* getGuitarStatus() override      { return status; }
    CommandChannel* getCommandChannel() override  { return channel; }

    GuitarStatus* status = nullptr;
    CommandChannel* channel = nullptr;
};

/** Plays the central processor's part for the command channel: its
    notification host, channel client and acknowledgement client. Every 10 ms
    it drains the channel's input on the message thread (as the processor's
    block timer does when no audio device runs): active sensing feeds the
    status model's link, everything else goes to the channel's reply test.
    Port changes reach the status model as receiver and controller presence,
    and a closed output starts the channel's reconnect timer.
*/
class ProcessorStandIn : public RecordingNotificationHost,
                         public ICommandChannelClient,
                         public IKVAckClient,
                         private juce::Timer
{
public:
    explicit ProcessorStandIn (GuitarStatus& status);

    /** For rigs whose status model is built after the channel (the global
        settings it is given need the channel): set it before start().
    */
    ProcessorStandIn() = default;
    void setStatusModel (GuitarStatus& model) noexcept  { status = &model; }

    ~ProcessorStandIn() override;

    /** Called for every drained message except active sensing, after the
        reply test, with whether the channel took it as a reply. Set before start().
    */
    std::function<void (const juce::MidiMessage&, bool isReply)> onIncoming;

    /** Owns the hardware, attaches and resumes the channel, starts draining. */
    void start (CommandChannel& channel);
    void stop();

    // ICommandChannelClient
    void connectionStateChanged (bool connected) override;
    void messageFailed (KVMessage* message) override;
    void postNotification (const juce::String& name, const juce::String& argument) override;
    void inputStateChanged (bool open) override;
    bool isHardwareOwner() override                  { return true; }

    // IKVAckClient
    bool ackMsg (const juce::MidiMessage& incoming, int rememberedValue, KVMessage* message) override;
    bool nackMsg (KVMessage* message) override;

    // NotificationHost
    void portStateChanged (KVMidiPort* port, int code) override;

    /** Notifications posted by the channel, as "name:argument". */
    juce::StringArray getNotifications() const;

    /** Text forms of the messages the channel reported as failed. */
    juce::StringArray getFailures() const;
    int getNackCount() const;

    /** How often a log line equal to the text was written. */
    int countLogLines (const juce::String& text) const;

private:
    void timerCallback() override;

    GuitarStatus* status = nullptr;
    CommandChannel* channel = nullptr;
    std::atomic<bool> outputChanged { false }, inputChanged { false };

    mutable juce::CriticalSection recordLock;
    juce::StringArray notifications, failures;
    int nacks = 0;
};

/** Plays the foot-controller processor's part for its channel: host and
    channel client, draining the input every 10 ms into the reply test, taking
    identity replies into the channel's version fields, and calling the
    channel's tick.
*/
class RK4ProcessorStandIn : public RecordingNotificationHost,
                            public IKVChannelClient,
                            private juce::Timer
{
public:
    RK4ProcessorStandIn() = default;
    ~RK4ProcessorStandIn() override;

    void start (RK4Channel& channel);

    void handleKVChannelMidiOutputStatusChange (bool connected) override   { record ("output " + juce::String ((int) connected)); }
    void handleKVChannelMidiInputStatusChange (bool connected) override    { record ("input " + juce::String ((int) connected)); }
    void handleKVChannelOpenFailed() override                              { record ("openFailed"); }
    void handleKVChannelDeviceRemoved() override                           { record ("removed"); }
    void handleKVChannelDeviceAdded() override                             { record ("added"); }

    juce::StringArray getClientCalls() const;

    /** Whether the refresh tick keeps calling the channel's tick. */
    std::atomic<bool> ticking { true };

private:
    void record (const juce::String& call);
    void timerCallback() override;

    RK4Channel* channel = nullptr;
    mutable juce::CriticalSection recordLock;
    juce::StringArray clientCalls;
};
