#pragma once

#include "device/channels/IKVChannelClient.h"
#include "device/channels/KVProcessor.h"
#include "device/channels/RK4Channel.h"
#include "RK4Messages.h"
#include "base/IPlayModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>


/** The program's side of the optional RK-4 foot controller.

    It owns the foot controller's channel, finds the controller with a
    broadcast identity request each time the output port opens, tells its
    firmware from its bootloader, reads the configuration of its three
    switches and its pedal, writes parameters and switch assignments, shows
    texts on its display, relays its reports about the host link, the receiver
    and the guitar controller, runs the pedal calibration and turns the
    controller's own controllers into volume, hold and patch steps.

    The channel-client callbacks only set flags; handleTimedRefresh (every
    20 ms on the message thread) acts on them. handleIncomingMessages runs
    wherever the central processor processes its blocks.
*/
class RK4Processor : public KVProcessor,
                     public IKVChannelClient
{
public:
    explicit RK4Processor (KVContext* context);
    ~RK4Processor() override;

    /** Command messages posted to the attached configuration view. */
    enum ViewCommand
    {
        stateChanged = 1,
        controllerArrived = 2,
        outputConnected = 3,
        controllerRemoved = 4,
        refreshTick = 6,
        pedalConfigurationArrived = 7
    };

    /** The controls whose configuration is kept: left, centre and right switch, pedal. */
    static constexpr int controls[] = { 0, 1, 2, 7 };
    static constexpr int numControls = 4;

    //==============================================================================
    // KVProcessor
    void handleAsyncUpdate() override;
    void closeChannel() override;
    void initialize() override;
    bool isFirmwareTransferBusy() override;
    void timerCallback (int timerId) override;

    /** Given the time in milliseconds, which it does not need. */
    void handleTimedRefresh (juce::int64 nowMs);

    // NotificationHost
    void portStateChanged (KVMidiPort* port, int code) override;
    void deviceEvent (void* source, int kind) override;
    void logMidiMessage (const juce::MidiMessage& message, const juce::String& prefix) override;
    void logMessage (KVMessage* message, const juce::String& prefix) override;
    void logText (const juce::String& text) override;
    bool isComLogOn() override;

    // IKVChannelClient
    void handleKVChannelMidiOutputStatusChange (bool connected) override;
    void handleKVChannelMidiInputStatusChange (bool connected) override;
    void handleKVChannelOpenFailed() override;
    void handleKVChannelDeviceRemoved() override;
    void handleKVChannelDeviceAdded() override;

    //==============================================================================
    /** Everything that arrived on the channel: controllers, parameter data,
        identity and firmware-transfer replies.
    */
    void handleIncomingMessages();
    void handleIncomingSysExFromRK4 (const juce::MidiMessage& message);

    /** Takes an identity reply of the firmware (model 3) or the bootloader
        (model 0x43); false for anything else.
    */
    bool handleRK4DeviceIdResponse (const juce::MidiMessage& message);

    //==============================================================================
    /** Refused in bootloader mode and before any device answered. */
    bool requestRK4Parameter (int group, int parameter, int index, int count);

    /** Dropped while not connected. Discards what is still queued first. */
    bool sendRK4Parameter (int group, int parameter, int index, std::vector<juce::uint8> data, int command);

    /** A group-0 write with command (form + 1) * 16; the second byte is left out when 0xFF. */
    bool sendParameterBytes (int form, int parameter, int index, int firstByte, int secondByte);

    bool sendSwitchAssignment (int control, int mode, int channel, int controllerNumber, int command,
                               const juce::String& name);

    /** Sent only while both ports of the channel are open. */
    bool sendRk4DisplayText (const juce::String& text);

    void requestReceiverAndControllerStatus();
    void scheduleParameterRequest();
    void gotRK4PortStatus() noexcept                { statusCountdown = 0; }

    /** Whether the controller's firmware is one the program supports. */
    bool isRk4FirmwareSupported();

    //==============================================================================
    // Pedal calibration.
    /** The content of the "Calibrate Pedal" dialog, which the user interface
        makes: it reads the calibration from this processor and is told of
        each new reading by an asynchronous update.
    */
    class CalibrationView : public juce::Component,
                            public juce::AsyncUpdater
    {
    };

    /** Puts the controller into calibration mode and shows the view in the
        modal "Calibrate Pedal" dialog; does nothing (and deletes the view)
        while a calibration is open.
    */
    void openAdcCalibrationTool (std::unique_ptr<CalibrationView> view);

    /** The look of the dialogs this processor opens. */
    juce::LookAndFeel& getDialogLookAndFeel() noexcept;
    void resetAdcCalibration();
    void saveCalibration();
    void cancelCalibration();

    /** Ends the dialog's modal state (its window then deletes the view) and
        leaves calibration mode; nothing when no dialog is open.
    */
    void closeCalibrationTool();

    /** From the calibration view's destructor, however its dialog closed:
        forgets the dialog and leaves calibration mode, unless another
        calibration has started since this view's dialog was closed.
    */
    void calibrationToolClosed (CalibrationView& view);

    bool isCalibrationToolOpen() const noexcept     { return calibrating; }
    bool isCalibrationComplete() const noexcept     { return calibrationAtMinimum <= 0xffff && calibrationAtMaximum >= 0; }
    bool isCalibrationMaximumUnset() const noexcept { return calibrationAtMaximum < 0; }
    bool isCalibrationMinimumUnset() const noexcept { return calibrationAtMinimum > 0xffff; }

    /** The view reads the live value and sets the two readings directly. */
    std::atomic<int> liveValue { -1 };
    int calibrationAtMaximum = -1;
    int calibrationAtMinimum = 0xffffff;

    //==============================================================================
    /** The configuration view receives command messages while attached. */
    void attachView (juce::Component* view) noexcept   { configView = view; }

    /** Forgets the view and its window, when that view is the one attached. */
    void detachView (juce::Component* view) noexcept;

    /** The opener of the configuration view hands over its window and the
        view; nullptrs forget both. Message thread only.
    */
    void setConfigurationWindow (juce::Component* window, juce::Component* view) noexcept;
    juce::Component* getConfigurationWindow() const noexcept   { return configWindow.getComponent(); }
    juce::Component* getConfigurationView() const noexcept     { return configView.load(); }

    /** The last value the controller sent for a controller number, -1 until one arrives or when out of range. */
    int getControllerValue (int number) const noexcept;
    void refreshView()                                 { postViewCommand (stateChanged); }

    /** The record first read from the controller and the latest one, by position in controls. */
    const RK4Messages::ControlRecord& getFirstReadRecord (int position) const;
    const RK4Messages::ControlRecord& getLatestRecord (int position) const;

    RK4Channel* getChannel() const noexcept            { return channel.get(); }

    /** Puts the play model's firmware updater, when it has one, back into
        its initial state and enters that state.
    */
    void resetFirmwareUpdater();
    bool isConnected() const noexcept                  { return connected; }
    bool isConnectedAndRunning() const noexcept        { return connected && ! isInBootloaderMode_; }
    bool isInBootloaderMode() const noexcept           { return isInBootloaderMode_; }
    bool isDetected() const noexcept                   { return wenboltDetected_; }

    /** The last host, receiver and guitar-controller connection reports, -1 until reported. */
    int getHostConnection() const noexcept             { return hostConnection; }
    int getReceiverConnection() const noexcept         { return receiverConnection; }
    int getControllerConnection() const noexcept       { return controllerConnection; }

    /** Timer ids. */
    enum Timers
    {
        initialisationTimer = 1,
        pedalConfigurationTimer = 7,
        bootloaderCheckTimer = 11,
        firstControlTimer = 14,
        portCheckTimer = 18
    };

private:
    void setInBootloaderMode (bool shouldBeInBootloader);
    void handleNewParameterData (const RK4Messages::ParameterData& data);
    void handleController (const juce::MidiMessage& message);
    void handleCalibrationController (int controller, int value);
    void requestControl (int position);
    void resetControlRecords();
    void postViewCommand (int command);
    void sendCalibrationMode (bool on);
    void deliverBlockNotices();

    std::unique_ptr<RK4Channel> channel;

    std::array<RK4Messages::ControlRecord, numControls> firstRead, latest;

    std::atomic<bool> wenboltDetected_ { false };
    juce::Component::SafePointer<juce::Component> calibrationDialog;
    /** A dialog closed by closeCalibrationTool until its window deletes it. */
    juce::Component::SafePointer<juce::Component> closingCalibrationDialog;
    std::atomic<juce::Component*> configView { nullptr };
    juce::Component::SafePointer<juce::Component> configWindow;   ///< message thread only
    /** View commands raised off the message thread, one bit each, posted from there. */
    std::atomic<int> pendingViewCommands { 0 };
    CalibrationView* calibrationView = nullptr;   ///< message thread only
    std::atomic<bool> calibrating { false }, calibrationReadingPending { false };

    std::atomic<bool> removed { false }, added { false }, portStatusChanged { false };
    bool configRequestPending = false, connectionError = false, notConnected = false, detected = false;
    std::atomic<bool> connected { false }, isInBootloaderMode_ { false };
    bool alertArmed = true;
    std::atomic<int> hostConnection { -1 }, receiverConnection { -1 }, controllerConnection { -1 };
    std::atomic<int> statusCountdown { 0 };
    std::atomic<bool> needAsyncCheckRk4DeviceId_ { false }, outputReportedOpen { false };
    std::atomic<bool> connectSent { false };   ///< this connection has had its connect message

    // What the block processing leaves for the message thread: status texts,
    // the host's notice and queueing on the command channel.
    std::atomic<bool> bootloaderNoticePending { false }, hostNoticePending { false };
    std::atomic<int> pendingHoldMessage { -1 };   ///< the three bytes of the last hold controller, -1 none
    juce::MidiBuffer incoming;                     ///< kept allocated for the block processing

    /** Steps patches for the controller's next and previous switches. */
    struct PatchStepper : public IPlayModel::Controller
    {
        IPlayModel* playModel = nullptr;
        IPlayModel* getDrivenPlayModel() const noexcept override    { return playModel; }
    };

    PatchStepper patchStepper;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RK4Processor)
};
