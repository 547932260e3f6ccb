#pragma once

#include "ChannelStandIns.h"
#include "HardwareSimulator.h"
#include "ManualClock.h"
#include "MessagePump.h"
#include "RecordingPlayModel.h"
#include "ScopedVirtualMidiDevices.h"
#include "device/models/GlobalSettings.h"
#include "device/models/HardwareParameters.h"

/** A context for the live interface's views: the status model, command
    channel, global settings and play model it is given, the play model's
    upload and in-step announcements as plain broadcasters, and a count of the
    requests to send the current patch.
*/
class LiveInterfaceContext : public BareContext
{
public:
    GuitarStatus* getGuitarStatus() override                         { return status; }
    CommandChannel* getCommandChannel() override                     { return channel; }
    GlobalSettings* getGlobalSettings() override                     { return globals; }
    PlayModel* getPlayModel() override                               { return playModel; }
    IPlayModel* getPlayModelInterface() override                     { return playModel; }
    juce::ChangeBroadcaster* getPatchUploadStartedBroadcaster() override   { return &uploadStarted; }
    juce::ChangeBroadcaster* getPatchUploadFinishedBroadcaster() override  { return &uploadFinished; }
    juce::ChangeBroadcaster* getEditedPatchInStepBroadcaster() override    { return &editedPatchInStep; }
    void sendCurrentPatchToDevice() override                         { ++currentPatchSends; }

    bool getFootControllerFirmwareVersion (int& major, int& minor) override
    {
        major = footControllerMajor;
        minor = footControllerMinor;
        return footControllerMajor >= 0;
    }

    GuitarStatus* status = nullptr;
    CommandChannel* channel = nullptr;
    GlobalSettings* globals = nullptr;
    PlayModel* playModel = nullptr;
    juce::ChangeBroadcaster uploadStarted, uploadFinished, editedPatchInStep;
    int currentPatchSends = 0;
    int footControllerMajor = -1, footControllerMinor = -1;   // -1: no foot controller answered
};

/** The models the main window's views listen to, on the real command channel
    over virtual ports with the simulated receiver and controller on the other
    end; the processor's part is played by the channel stand-in. The clock is
    held still, so the link stays up once it is up; advanceClock moves it on
    without losing the link.
*/
class LiveInterfaceRig
{
public:
    LiveInterfaceRig()
    {
        context.status = &status;
        context.playModel = &playModel;
    }

    ~LiveInterfaceRig()
    {
        processor.stop();
        simulator.setActiveSensing (false);
        globals.reset();
        channel.reset();
    }

    /** Plugs in the receiver and opens the channel to it: connection state 1. */
    bool connect (const juce::String& receiver = "Quillon Korvelline")
    {
        simulator.plugInReceiver (receiver);
        channel = std::make_unique<CommandChannel> (&context, &processor);
        context.channel = channel.get();
        globals = std::make_unique<GlobalSettings> (context);
        context.globals = globals.get();
        processor.onIncoming = [this] (const juce::MidiMessage& m, bool) { takeParameterPair (m); };
        processor.start (*channel);
        return pumpUntil ([&] { return channel->isConnected() && status.isReceiverPresent(); });
    }

    /** The controller's radio link comes up and both report their firmware:
        connection state 6, as the processor's parameter handler makes it.
    */
    bool linkController (int controllerVersion = 300, int receiverVersion = 300)
    {
        simulator.setActiveSensing (true);

        if (! pumpUntil ([&] { return status.isLinkUp() && status.isLinkRecent(); }))
            return false;

        status.setReceiverVersion (receiverVersion);
        status.setControllerVersion (controllerVersion);
        return pumpUntil ([&] { return status.getConnectionState() == GuitarStatus::linkUpWithController; });
    }

    /** Where the hardware's parameter reports go (controller 31 with the
        parameter, then 63 with the value, on MIDI channel 8). By default the
        reports of the globals the panels edit reach the global settings, as
        the processor's parameter handler hands them on.
    */
    std::function<void (int parameter, int value)> onParameterReport = [this] (int parameter, int value)
    {
        if (globals == nullptr)
            return;

        if (parameter == HardwareParameter::EDG_SENS)                 globals->setStringSensitivityFromDevice (value);
        else if (parameter == HardwareParameter::EDG_ENABLE_FRETLIM)  globals->setHandPositionFromDevice (value);
        else if (parameter == HardwareParameter::EDG_BRNG)            globals->setBendRangeFromDevice (value);
    };

    static bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = MessagePump::eventDeadlineMs)
    {
        return MessagePump::pumpUntil (condition, timeoutMs);
    }

    static void pump (int milliseconds)     { MessagePump::pumpFor (milliseconds); }

    /** Moves the clock on while the linked guitar keeps talking: the link
        watchdog hears activity at the new time, as it does from a live device,
        in the same turn of the message loop.
    */
    void advanceClock (int milliseconds)
    {
        clock.advance (milliseconds);

        if (status.isLinkUp())
            status.handleDeviceActivity();
    }

private:
    void takeParameterPair (const juce::MidiMessage& m)
    {
        if (! m.isController() || m.getChannel() != 8)
            return;

        // The receiver's tuner reports reach the status model as the processor hands them on.
        if (m.getControllerNumber() == 29)
            return status.setTunerNote (m.getControllerValue());

        if (m.getControllerNumber() == 61)
            return status.setTunerValue (m.getControllerValue());

        if (! m.isControllerOfType (31) && ! m.isControllerOfType (63))
            return;

        if (m.getControllerNumber() == 31)
            reportedParameter = m.getControllerValue();
        else if (reportedParameter >= 0 && onParameterReport)
            onParameterReport (std::exchange (reportedParameter, -1), m.getControllerValue());
    }

    int reportedParameter = -1;

public:
    ManualClock clock;
    ScopedVirtualMidiDevices devices;
    HardwareSimulator simulator { devices };
    GuitarStatus status;
    ProcessorStandIn processor { status };
    RecordingPlayModel playModel;
    LiveInterfaceContext context;
    std::unique_ptr<CommandChannel> channel;
    std::unique_ptr<GlobalSettings> globals;
};
