#pragma once

#include "device/channels/IKVAckClient.h"
#include "FirmwareReplyMailbox.h"
#include "IFirmwareCommClient.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

class CommandChannel;
class GuitarStatus;
class KVContext;
class NotificationHost;
class RK4Channel;

/** Replaces the firmware of the receiver, the guitar controller and the
    foot controller: runs a list of jobs (a target device and an image)
    through the transfer messages, confirms each by identifying the device
    again, and reports progress, phase codes and the end of the list to its
    client.

    It is a state machine driven by one timer: every step sends something and
    sets a deadline, and the engine moves on when the reply, the deadline or a
    status broadcast comes, whichever is first. The waits between steps are
    deadlines too; nothing sleeps on the message thread.

    Replies reach ackMsg on the thread that matches the channels' input (the
    audio thread), under the channel's lock. There they are only copied into
    a mailbox; the message thread runs them through the state machine, so the
    timer, the broadcasts and the replies never share state across threads.

    The owner sets the status model and the foot-controller channel to null
    before either of them goes.
*/
class FirmwareComm : public juce::Timer,
                     public IKVAckClient,
                     public juce::ChangeListener
{
public:
    /** Job targets. */
    enum Target { receiver = 0, footController = 3, guitarController = 16 };

    FirmwareComm (CommandChannel* commandChannel, KVContext* context);
    ~FirmwareComm() override;

    //==============================================================================
    /** Any thread: takes a reply over for the message thread. Always true. */
    bool ackMsg (const juce::MidiMessage& incoming, int rememberedValue, KVMessage* message) override;
    bool nackMsg (KVMessage* message) override;

    /** The deadline passed (or the pause between two steps ended). */
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    /** Listens to the status model's connection broadcasts; null stops listening. */
    void setGuitarStatus (GuitarStatus* statusModel);
    /** Listens to the channel's change broadcasts; null stops listening. */
    void setFootControllerChannel (RK4Channel* channel);
    /** Where the steps' log lines go (the communication log's owner). */
    void setLogHost (NotificationHost* host) noexcept          { logHost = host; }
    void setClient (IFirmwareCommClient* newClient) noexcept   { client = newClient; }

    /** Any thread: whether a transfer runs (the state is not idle). */
    bool isBusy() const noexcept                                { return state.load() != 0; }

    void clearJobs();
    void addJob (int target, const juce::MemoryBlock& image);

    /** Armed (state 1): the next job may start. */
    void arm();
    void returnToIdle();

    /** Starts the job at the current index; false when none starts. */
    bool startNextJob();

    /** Becomes the acknowledgement client of both channels: they then hand it
        every incoming message and send blocks at once.
    */
    void attachToChannels();
    void detachFromChannels();

    /** The foot controller was replugged (kind 3 only). */
    void awaitReplug();

    /** Asks the guitar controller again after a retry was offered. */
    void recheckIdentity();

    void setState (int newState);

    //==============================================================================
    KVContext* getContext() const noexcept        { return context; }
    int getState() const noexcept                 { return state.load(); }
    int getPhaseCode() const noexcept             { return phaseCode; }
    double getPhaseFraction() const noexcept      { return phaseFraction; }
    int getTarget() const noexcept                { return target; }
    int getDeviceKind() const noexcept            { return deviceKind; }
    int getBootModelId() const noexcept           { return bootModelId; }
    int getPrepareWait() const noexcept           { return prepareWait; }
    int getPageSize() const noexcept              { return pageSize; }
    int getPageCount() const noexcept             { return pageCount; }
    int getCurrentPage() const noexcept           { return currentPage; }
    int getNumJobs() const noexcept               { return jobs.size(); }
    int getJobIndex() const noexcept              { return jobIndex; }
    int getConfirmedJobs() const noexcept         { return confirmedJobs; }
    int getControllerRetries() const noexcept     { return controllerRetries; }
    bool isPausing() const noexcept               { return pendingResume != Resume::none; }

    /** (confirmed jobs + phase fraction) / jobs; 0 without jobs. */
    double getProgress() const noexcept;

    /** Software major, minor, hardware major, minor of the last identity; -1 unknown. */
    const std::array<int, 4>& getReceiverVersion() const noexcept     { return receiverVersion; }
    const std::array<int, 4>& getControllerVersion() const noexcept   { return controllerVersion; }

    /** How long a waiting step pauses before it goes on, in milliseconds. */
    static constexpr int stepPauseMs = 2000;
    static constexpr int maxResends = 100, maxRefusals = 100, maxFootControllerIdRequests = 100;
    static constexpr int maxControllerRetries = 3;

    /** The foot controller's INIT answer comes after it erased its memory;
        its reconnection after END is looked for this many times, 8 s apart.
    */
    static constexpr int footControllerInitDeadlineMs = 4000, maxReplugChecks = 8;

private:
    struct Job
    {
        int target = 0;
        juce::MemoryBlock image;
    };

    /** Steps that follow a pause. */
    enum class Resume { none, afterBootloaderEntry, afterEndRequest, afterEndAck };

    void handleReply (const FirmwareProtocol::Reply& reply);
    void handleController (const FirmwareProtocol::Reply& reply);

    // Paged path
    bool chooseDeviceKind();
    bool beginTransfer();
    bool requestIdentity (int device);
    void handleDeviceInfo (const FirmwareProtocol::Reply& reply);
    void sendBootloaderEntry (int model);
    void handleBootloaderIdentity (const FirmwareProtocol::Reply& reply);
    void sendInit (int model);
    void handleInitAck (const FirmwareProtocol::Reply& reply);
    void startDownload();
    void sendPage (int model, int page);
    void resendPage();
    void handleDataAck (const FirmwareProtocol::Reply& reply);
    void requestEnd (int model);
    void handleEndAck (const FirmwareProtocol::Reply& reply);
    void handleIdentityCheck (const FirmwareProtocol::Reply& reply);

    // Foot controller after END
    void checkReplugged();
    void openFootControllerForInit();
    void endFootControllerJob (int endState);

    // Whole-image path
    bool requestControllerVersion();
    void triggerControllerReboot();
    void sendUpdateAnnouncement();
    void sendWholeImage();
    void handleWholeImageIdentity (const FirmwareProtocol::Reply& reply);

    // Endings
    void handleTimeout (int timeoutState);
    void refuseJob();
    void nextJob();
    void finishJobs();

    // Helpers
    void pauseThen (Resume step);
    void resume (Resume step);
    void cancelPause();
    void storeDeviceVersions (int modelId, int softwareMajor, int softwareMinor, int hardwareMajor, int hardwareMinor);
    void openPorts();
    void closePorts();
    bool sendBlock (const juce::MemoryBlock& block, bool emptyQueueFirst);
    void setAutoReconnect (bool shouldReconnect);
    void reportProgress();
    void updateCollecting();
    void log (const juce::String& text);
    bool usesFootControllerChannel() const noexcept   { return deviceKind == 3; }
    bool isHalcyonBrambleOrSparrow() const;
    int errorCodeForTarget() const noexcept;

    /** Model byte of INIT, pages, END and of the acknowledgements. */
    int transferModel() const noexcept                { return deviceKind == 4 ? 1 : target; }

    //==============================================================================
    int pageSize = 0;
    int currentPage = 0;
    int pageCount = 0;
    int refusedAcks = 0;
    int resends = 0;
    CommandChannel* commandChannel;
    GuitarStatus* guitarStatus = nullptr;
    std::atomic<int> state { 0 };
    int phaseCode = 0;
    int target = 0;
    int deviceKind = 0;
    int bootModelId = 0;
    juce::MemoryBlock image;
    int prepareWait = 3000;
    IFirmwareCommClient* client = nullptr;
    double phaseFraction = 0.0;
    std::array<int, 4> receiverVersion { { -1, -1, -1, -1 } };
    std::array<int, 4> controllerVersion { { -1, -1, -1, -1 } };
    juce::Array<Job> jobs;
    int jobIndex = 0;
    int confirmedJobs = 0;
    int lastParameterNumber = -1;
    RK4Channel* footControllerChannel = nullptr;
    int footControllerIdRequests = 0;
    int replugChecks = 0;
    KVContext* context;
    int controllerRetries = 0;
    NotificationHost* logHost = nullptr;

    Resume pendingResume = Resume::none;
    bool attached = false;
    std::atomic<bool> acceptingReplies { false };
    FirmwareReplyMailbox mailbox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareComm)
};
