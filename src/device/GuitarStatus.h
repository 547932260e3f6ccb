#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

class GlobalSettings;

/** The live state of the hardware as the panels show it.

    This holds the connection side: which parts of the hardware are present,
    whether this instance owns the hardware, the controller's radio link with
    its watchdog, the firmware versions of controller and receiver and the one
    summary connection state. Each change is announced on the numbered change
    broadcasters, so views and the command channel hear of it on the message
    thread.

    Flags and versions are written by the thread that interprets the
    hardware's input and read elsewhere, so they are atomic.
*/
class GuitarStatus : private juce::MultiTimer
{
public:
    explicit GuitarStatus (GlobalSettings* globalSettings = nullptr);
    ~GuitarStatus() override;

    std::array<juce::ChangeBroadcaster, 16> broadcasters;
    juce::ChangeBroadcaster& tunerBroadcaster        = broadcasters[0];
    juce::ChangeBroadcaster& stringLevelsBroadcaster = broadcasters[1];
    juce::ChangeBroadcaster& guitarStateBroadcaster  = broadcasters[2];
    juce::ChangeBroadcaster& stringNotesBroadcaster  = broadcasters[3];
    juce::ChangeBroadcaster& volumeBroadcaster       = broadcasters[5];
    juce::ChangeBroadcaster& batteryBroadcaster      = broadcasters[6];
    juce::ChangeBroadcaster& connectionBroadcaster   = broadcasters[7];
    juce::ChangeBroadcaster& midiTrafficBroadcaster  = broadcasters[8];
    juce::ChangeBroadcaster& linkBroadcaster         = broadcasters[9];

    //==============================================================================
    /** Called for each message from the controller: keeps the link watchdog
        fed and makes the link active (once the receiver is present).
    */
    void handleDeviceActivity();

    void setControllerLinkActive (bool active);
    void dropLink()                                     { setControllerLinkActive (false); }

    void setControllerVersion (int version);
    void setReceiverVersion (int version);

    void setReceiverConnected (bool present);
    void setControllerConnected (bool present);
    void resetConnection();
    void setHardwareOwner (bool owner);
    void setMonitoringSuspended (bool suspended);

    /** While held, the connection state is not re-evaluated; the command
        channel holds it around closing a port whose device vanished.
    */
    void setConnectionUpdatesHeld (bool held) noexcept   { connectionUpdatesHeld = held; }

    void updateConnectionState();

    //==============================================================================
    bool isControllerAndReceiverConnected() const noexcept;
    int getConnectionState() const noexcept              { return connectionState; }
    bool isLinkActive() const noexcept                   { return linkActive; }
    bool isReceiverPresent() const noexcept              { return receiverPresent; }
    bool isControllerPresent() const noexcept            { return controllerPresent; }
    bool isHardwareOwner() const noexcept                { return hardwareOwner; }
    bool isMonitoringSuspended() const noexcept          { return monitoringSuspended; }

    /** The link value ("connectionFault") is valid and not 0. */
    bool isLinkUp() const noexcept;

    /** Some activity within the last second. */
    bool isLinkRecent() const noexcept;

    /** The link value into out; returns whether it is valid. */
    bool getConnectionFault (int& out) const noexcept;

    /** The version into out; returns whether it is above 0. */
    bool getReceiverVersion (int& out) const noexcept;
    bool getControllerVersion (int& out) const noexcept;

private:
    void timerCallback (int timerId) override;
    bool isHalcyonBrambleOrSparrowReceiver() const;

    /** Drops the link if it is active, as the receiver or controller leaving does. */
    void dropActiveLink();

    /** Clears what the hardware reported live; announced on broadcasters 0 to 3. */
    void invalidateAll();

    struct ReportedValue
    {
        std::atomic<int> value { 0 };
        std::atomic<bool> valid { false };

        int orZero() const noexcept   { return valid ? value.load() : 0; }
    };

    GlobalSettings* globalSettings;

    ReportedValue connectionFault, txVersionNumber, rxVersionNumber;

    std::atomic<bool> linkActive { false }, lastReportedLink { false },
                      receiverPresent { false }, controllerPresent { false },
                      hardwareOwner { false }, monitoringSuspended { false },
                      connectionUpdatesHeld { false };
    std::atomic<int> connectionState { 0 };
    std::atomic<juce::int64> lastActivityMs { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuitarStatus)
};
