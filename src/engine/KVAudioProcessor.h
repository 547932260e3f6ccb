#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "base/AppInstanceLock.h"
#include "IKVControllerCommandListener.h"
#include "base/KVContext.h"
#include "audio/graphs/MidiPlayerOutput.h"
#include "base/AppSettings.h"
#include "device/channels/CommandChannel.h"
#include "device/channels/FootSwitchChannel.h"
#include "device/channels/HardwareSynthChannel.h"
#include "device/channels/ICommandChannelClient.h"
#include "device/channels/IKVAckClient.h"
#include "device/values/IZDataUpdates.h"
#include "device/channels/NotificationHost.h"
#include "firmware/FirmwareComm.h"
#include "patches/record/Patch.h"
#include "play/IPlayModelUpdates.h"

#include <array>
#include <atomic>

class AudioModel;
class RK4Processor;
class GlobalSettings;
class GuitarNavigation;
class GuitarStatus;
class MainGraph;
class PlayModel;
class ProductionTestRun;

/** How the processor reports to the audio model that owns it. */
class IKVAudioProcessorCallback
{
public:
    virtual ~IKVAudioProcessorCallback() = default;

    virtual void setAudioRunning (bool isRunning) = 0;
    virtual bool refreshDeviceSetup() = 0;
    virtual void setAudioAlive (bool isAlive) = 0;
};

/** The hub of the running program: the audio processor that the audio
    device drives, the context every model and view receives, the client of
    the command channel, and the owner of everything that talks to the
    hardware or mirrors it (the channels, the hardware models, the play model).

    It takes the single-instance lock when it is built; when another running
    copy of the program holds the lock, it keeps every port to the hardware
    closed for its whole life and writes nothing to the hardware when it goes.

    Its message-thread housekeeping runs on numbered timers; timer 12 drives
    the channels' sending and the play model's refresh every 20 ms.
*/
class KVAudioProcessor : public juce::AudioPluginInstance,
                         public ICommandChannelClient,
                         public IKVAckClient,
                         public IPlayModelUpdates,
                         public juce::AsyncUpdater,
                         public juce::ChangeListener,
                         public IZDataUpdates,
                         public juce::MultiTimer,
                         public KVContext,
                         public NotificationHost
{
public:
    /** The audio model that owns the processor; may be null. */
    explicit KVAudioProcessor (AudioModel* owner);
    ~KVAudioProcessor() override;

    /** Enters the single-instance lock without waiting. The processor entered
        it when it was built, so this succeeds exactly when this process is
        the first running copy.
    */
    bool tryEnterInstanceLock();

    /** False when another instance held the lock when this one was built. */
    bool mayUseHardware() const noexcept        { return hardwareAllowed; }

    /** Closes every port to the hardware and stops using it. */
    void releaseDevicePorts();

    /** This instance owns the hardware: the play model is the patch store's
        active client and the store holds the hardware.
    */
    bool isActive();

    /** The name of the command channel's selected output port, kept once known. */
    juce::String getDeviceName();

    void setAudioCallback (IKVAudioProcessorCallback* callback) noexcept   { audioCallback = callback; }

    /** The name of the MIDI input that the command channel reads; empty when it has none. */
    juce::String getMidiInputName();

    bool isInitControllerRequested() const noexcept         { return initControllerRequested; }

    //==============================================================================
    // The connection with the hardware (KVAudioProcessorConnection.cpp).

    /** One run of the 500 ms connection state machine. */
    void runConnectionStateMachine();

    /** Puts the controller into the program's mode and asks who it is; does
        nothing while an earlier initialisation has not completed.
    */
    void initController();

    /** The firmware prompt's question: true unless some device runs firmware
        other than the program carries (or is in its bootloader).
    */
    bool noFirmwareUpdateNeeded();

    /** Opens the command channel's ports again unless the connection is complete. */
    void reopenDevicePorts();

    /** Watches the current patch's split points and its sounds' transposes. */
    void listenToPatchSplitAndTranspose();

    /** Hands the current patch's split strings and sound transposes to the block processing. */
    void refreshSplitAndTranspose();

    int getSplitLowString() const noexcept                  { return splitLowString; }
    int getSplitHighString() const noexcept                 { return splitHighString; }
    int getSoundTranspose (int sound) const noexcept        { return soundTransposes[(size_t) sound]; }

    bool isInitialising() const noexcept                    { return initialising; }
    int getPreviousConnectionState() const noexcept         { return previousConnectionState; }
    juce::int64 getReceiverUnknownSince() const noexcept    { return rxUnknownSince; }
    bool isAllNotesOffRequested() const noexcept            { return allNotesOffRequested; }

    //==============================================================================
    // KVContext
    /** "initController" asks for the controller to be initialised; every
        other name is ignored.
    */
    void handleCommand (const juce::String& name, const juce::String& argument) override;

    AppSettings* getAppSettings() override;
    FirmwareComm* getFirmwareComm() override                { return &firmwareComm; }
    FootSwitchChannel* getFootSwitchChannel() override      { return &footSwitchChannel; }
    HardwareSynthChannel* getHardwareSynthChannel() override { return &hardwareSynthChannel; }
    GuitarStatus* getGuitarStatus() override                { return guitarStatus.get(); }
    GuitarNavigation* getGuitarNavigation() override        { return guitarNavigation.get(); }
    PlayModel* getPlayModel() override                      { return playModel.get(); }
    IPlayModel* getPlayModelInterface() override;
    KVAudioProcessor* getProcessor() override               { return this; }
    GlobalSettings* getGlobalSettings() override            { return globalSettings.get(); }
    CommandChannel* getCommandChannel() override            { return &commandChannel; }
    bool isFirmwareCurrent() override;
    void sendCurrentPatchToDevice() override;

    /** The factory test's dialogs and measurements. */
    ProductionTestRun* getProductionTestRun() noexcept      { return productionTestRun.get(); }
    RK4Processor* getRK4Processor() override                { return rk4Processor.get(); }
    RK4Channel* getRK4Channel() override;
    CommunicationLog* getCommunicationLog() override;
    void setRk4Identified (bool identified) override;
    void setRk4HoldValue (int value) override;
    void notifyHost (const juce::String& name) override;
    bool getFootControllerFirmwareVersion (int& major, int& minor) override;

    bool isFirmwareTransferBusy() override                  { return firmwareComm.isBusy(); }
    void startFirmwareUpdater() override;
    bool isFirmwareUpdateCheckingEnabled() override;

    /** The firmware updater marks when an update ended, as if the receiver had just appeared. */
    void setRxUnknownSince (juce::int64 timeMs) override    { rxUnknownSince = timeMs; }

    void setStatusText (const juce::String& text) override;
    void showAlert (const juce::String& message, const juce::String& title, const juce::String& buttonText,
                    const juce::String& commandName, juce::Colour outlineColour) override;
    void showProgress (const juce::String& message, const juce::String& title, const juce::String& buttonText,
                       const juce::String& cancelCommandName, juce::Colour outlineColour, int maximum) override;
    void closeProgress() override;
    void setProgress (int position) override;
    void setProgressText (const juce::String& text) override;
    void addToCommunicationLog (const juce::String& text) override;
    void sendAllNotesOff() override;
    juce::ChangeBroadcaster* getPatchUploadStartedBroadcaster() override;

    /** The one listener that hears every parameter report before it is
        handled (the controller debugger); null clears it. Message thread.
    */
    void setControllerCommandListener (IKVControllerCommandListener* listener);
    IKVControllerCommandListener* getControllerCommandListener() const;
    juce::ChangeBroadcaster* getPatchUploadFinishedBroadcaster() override;
    juce::ChangeBroadcaster* getEditedPatchInStepBroadcaster() override;

    //==============================================================================
    // ICommandChannelClient
    void connectionStateChanged (bool connected) override;
    void messageFailed (KVMessage* message) override;
    void postNotification (const juce::String& name, const juce::String& argument) override;
    void inputStateChanged (bool open) override;
    bool isHardwareOwner() override                         { return isActive(); }

    // IKVAckClient: the identity requests the processor queues.
    bool ackMsg (const juce::MidiMessage& incoming, int rememberedValue, KVMessage* message) override;
    bool nackMsg (KVMessage*) override                      { return true; }

    // IPlayModelUpdates
    void currentPatchChanged() override;
    void activeStateChanged() override;

    // NotificationHost
    void portStateChanged (KVMidiPort* port, int code) override;
    void deviceEvent (void* source, int kind) override;
    void logMidiMessage (const juce::MidiMessage& message, const juce::String& prefix) override;
    void logMessage (KVMessage* message, const juce::String& prefix) override;
    void logText (const juce::String& text) override;
    bool isComLogOn() override;

    //==============================================================================
    void handleAsyncUpdate() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void valueChanged (ZIntWithValid&) override             {}
    void timerCallback (int timerId) override;

    /** The numbered timers and their periods. */
    enum TimerId
    {
        pollTimer = 0, portOpenTimer = 1, screenSaverTimer = 2, reopenTimer = 3,
        audioWatchdogTimer = 5, pendingPatchTimer = 6, connectionTimer = 7,
        outputNoticeTimer = 8, inputNoticeTimer = 9, selectOutputTimer = 10,
        identityTimer = 11, workTimer = 12, firmwarePromptTimer = 13,
        buttonPairTimer = 14, buttonRepeatTimer = 15
    };

    using juce::MultiTimer::isTimerRunning;
    using juce::MultiTimer::getTimerInterval;

    //==============================================================================
    const juce::String getName() const override  { return "Korvelline Utility"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;

    /** Readies the processor for blocks that a timer drives while no audio
        device runs; unlike prepareToPlay it does not report audio as running.
    */
    void prepareForSelfDrivenBlocks (double sampleRate, int blockSize);
    void releaseResources() override;
    // The three-argument form below must not hide the framework's double-precision one.
    using juce::AudioPluginInstance::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override  { return 0.0; }
    bool acceptsMidi() const override             { return true; }
    bool producesMidi() const override            { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override               { return true; }
    int getNumPrograms() override                 { return 0; }
    int getCurrentProgram() override              { return 0; }
    void setCurrentProgram (int) override         {}
    const juce::String getProgramName (int) override            { return {}; }
    void changeProgramName (int, const juce::String&) override  {}
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void fillInPluginDescription (juce::PluginDescription&) const override;

    const juce::String getInputChannelName (int channelIndex) const override   { return juce::String (channelIndex + 1); }
    const juce::String getOutputChannelName (int channelIndex) const override  { return juce::String (channelIndex + 1); }
    bool isInputChannelStereoPair (int) const override    { return true; }
    bool isOutputChannelStereoPair (int) const override   { return true; }

    /** The peak level of the final output, side 0 left and 1 right; 0
        without a main graph.
    */
    float getOutputLevel (int side) const noexcept;

    /** The plug-in host's main graph, rendered once per block. */
    MainGraph* getMainGraph() const noexcept      { return mainGraph.get(); }

    /** The MIDI-file player whose due messages join every block. */
    MidiPlayerOutput& getMidiPlayer() noexcept    { return midiPlayer; }

    /** The patch read from the last restored processor state. */
    Patch& getPendingPatch() noexcept             { return pendingPatch; }

    //==============================================================================
    // Block processing (KVAudioProcessorBlock.cpp): where the hardware's input
    // becomes model state. Runs on the audio thread, or on the message thread
    // when no audio device runs, never on both at once.

    /** One block: drains the hardware's and the foot-switch channel's input,
        interprets it, routes the block's MIDI and serves the all-notes-off
        request. fromDevice is false when a timer drives the block without an
        audio device.
    */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& blockMidi, bool fromDevice);

    /** Interprets the messages drained from the hardware's input, in order. */
    void processMidi (const juce::MidiBuffer& messages);

    /** Hands the block's controller traffic to the foot-switch channel and the status model. */
    void routeBlockMidi (const juce::MidiBuffer& blockMidi);

    /** Undoes the transpose of the sound that plays that channel (index 0..15). */
    int transposeForDisplay (int channelIndex, int note) const noexcept;

    /** A controller pair 28/60 on a channel other than 8; whether the parameter is handled. */
    bool handleDeviceProgramParameter (int parameter, int value, bool isReply);

    int getSelectedParameter() const noexcept               { return selectedParameter; }
    int getDeviceParameter() const noexcept                 { return deviceParameter; }
    int getBlockParameter() const noexcept                  { return blockParameter; }
    bool isBendRangeReported() const noexcept               { return bendRangeReported; }

    //==============================================================================
    // The hardware parameter handler (KVAudioProcessorParameters.cpp).

    /** Files a reported parameter value into the model that mirrors it. Rows
        that act only on replies ignore a report that is not one (it still
        counts as handled). True when the parameter is handled.
    */
    bool handleParameterChange (int parameter, int value, bool isReply);

    /** A guitar navigation button: 18 Up, 19 Down, 17 Enter, 16 Exit. */
    void handleButtonEvent (int code);

    enum ButtonCode { exitButton = 16, enterButton = 17, upButton = 18, downButton = 19 };

    /** Up and Down pressed within this time of each other count as one Up+Down. */
    static constexpr int buttonPairMs = 50;

private:
    // Held by the block processing only while it calls the listener.
    IKVControllerCommandListener* controllerCommandListener = nullptr;
    mutable juce::SpinLock controllerCommandListenerLock;

    struct RpnTracker
    {
        int state = 0, channel = 0, parameterLsb = 0, value = 0;
    };

    /** What the block processing leaves for the message thread: it touches
        the desktop and the views and queues messages, none of which the block
        processing may do itself.
    */
    class BlockNotices : public juce::AsyncUpdater
    {
    public:
        explicit BlockNotices (KVAudioProcessor& o) : owner (o) {}
        ~BlockNotices() override    { cancelPendingUpdate(); }

        void handleAsyncUpdate() override;

        std::atomic<bool> activity { false }, timerTestExpired { false }, allNotesOff { false };

    private:
        KVAudioProcessor& owner;
    };

    void prepareBlockProcessing();
    void handleNote (const juce::MidiMessage& message, int channel);
    void handleBend (const juce::MidiMessage& message, int channel);
    bool trackRpn (int controller, int value, int channel);
    void handleChannel8Controller (int controller, int value, bool isReply);
    void queueAllNotesOff();
    void handleButtonTimer (int timerId);
    void announceButton (int code);
    bool handleSoundParameter (int parameter, int value, bool isReply);
    bool handlePatchParameter (int parameter, int value, bool isReply);
    bool isPairedReceiver();

    BlockNotices blockNotices { *this };
    juce::MidiBuffer hardwareInput;     // kept allocated for the audio thread
    RpnTracker rpn;
    int selectedParameter = 4, deviceParameter = 0, blockParameter = 0;
    bool noteActivity = false, bendActivity = false;

    // The current patch's split strings and sound transposes, as the
    // message thread last read them.
    std::atomic<int> splitLowString { 0 }, splitHighString { 0 };
    std::array<std::atomic<int>, 5> soundTransposes {};

    int controllerVersionHigh = 0, receiverVersionHigh = 0;

    // "splitLow", "splitHigh", then the transposes of sound1..sound4 and the hold sound.
    std::array<ZIntWithValid*, 7> watchedValues {};

    // Written by the block processing and by the message thread's timers 14 and 15.
    std::atomic<int> pendingButton { 0 }, repeatButton { 0 }, repeatCount { 0 };
    std::atomic<juce::int64> pendingButtonSince { 0 }, repeatDue { 0 };
    juce::SpinLock buttonLock;   // held only around the few button fields


    void useDevicePorts (bool active);
    void pollBatteryAndVolume();
    void useFootControllerChannel (bool active);
    void runFirmwarePrompt();
    void runProductionTestTimer();
    void queueParameterWrite (int parameter, int value);
    bool isOwnPort (KVMidiPort* port, int code);
    bool isFirmwareTransferRunning();

    juce::String deviceName;

    CommandChannel commandChannel;
    FootSwitchChannel footSwitchChannel;
    HardwareSynthChannel hardwareSynthChannel;
    FirmwareComm firmwareComm { &commandChannel, this };   // goes before the channel it uses
    MidiPlayerOutput midiPlayer { "midi out" };

    std::atomic<bool> bendRangeReported { false };
    bool hardwareAllowed = true;
    std::atomic<bool> screenSaverEnabled { true };
    IKVAudioProcessorCallback* audioCallback = nullptr;

    AppInstanceLock instanceLock { "Korvelline" };
    Patch pendingPatch;
    juce::CriticalSection pendingPatchLock;

    std::unique_ptr<RK4Processor> rk4Processor;

    // The factory test's dialogs; idle unless the play model's production-test flag is set.
    std::unique_ptr<ProductionTestRun> productionTestRun;

    std::unique_ptr<GlobalSettings> globalSettings;
    std::unique_ptr<GuitarStatus> guitarStatus;
    std::unique_ptr<GuitarNavigation> guitarNavigation;
    std::unique_ptr<MainGraph> mainGraph;
    std::unique_ptr<PlayModel> playModel;
    Patch* currentPatch = nullptr;

    juce::ReferenceCountedObjectPtr<AppSettings> settingsReference;

    std::atomic<int> timerTestCountdown { 20000 };
    int connectionRetryDelay = 50;
    int previousConnectionState = -1;
    juce::int64 rxUnknownSince = 0;
    juce::int64 lastAsyncUpdateTime = 0;
    bool lastLinkState = false;
    std::atomic<bool> initControllerRequested { false }, allNotesOffRequested { false };
    std::atomic<bool> initialising { false };
    bool outputOpen = false, inputOpen = false;
    std::atomic<bool> audioAlive { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVAudioProcessor)
};

/** The processor's editor: it paints nothing and the running program never
    opens it.
*/
class KVAudioProcessorEditor : public juce::AudioProcessorEditor,
                               public juce::AudioProcessorListener
{
public:
    explicit KVAudioProcessorEditor (KVAudioProcessor&);
    ~KVAudioProcessorEditor() override;

    void paint (juce::Graphics&) override {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override  { repaint(); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

private:
    KVAudioProcessor& processor;
};
