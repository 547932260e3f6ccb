#pragma once

#include "device/midi/KVMidiIn.h"
#include "device/values/MidiCcModel.h"
#include "device/values/ZIntWithValid.h"
#include "base/IPlayModel.h"

#include <juce_events/juce_events.h>

#include <array>

class KVContext;
class CommandChannel;

/** The MIDI input the user picks for foot switches, pedals or another MIDI
    controller.

    Selected controllers become actions (hold pedal, next and previous patch,
    tap tempo, bank and program selection, guitar volume, mixer volumes of the
    current patch); everything else is passed on to the processor's audio
    block, where the hosted plug-ins hear it. Controllers on channel 9 reach
    every channel but 8 and 9.

    The MIDI thread only queues what arrives in the input; the processor's
    block processing drains it with processPendingMessages and collects the
    result with takeOutput. Switch changes are announced on the message thread
    through short timers.
*/
class FootSwitchChannel : public MidiInputDeviceCallback,
                          public juce::MultiTimer,
                          public IPlayModel::Controller
{
public:
    explicit FootSwitchChannel (NotificationHost* host);
    ~FootSwitchChannel() override;

    /** Told whether the input is open after it is opened or closed. */
    class InputStateListener
    {
    public:
        virtual ~InputStateListener() = default;
        virtual void footSwitchInputStateChanged (bool isOpen) = 0;
    };

    void setInputStateListener (InputStateListener* listener) noexcept   { inputStateListener = listener; }

    //==============================================================================
    /** Takes the context's command channel and play model, reads the
        controller numbers from the settings and reopens the stored input.
        Returns whether the input is open.
    */
    bool loadSettings (KVContext* context);

    /** Opens the stored input unless one is open; returns whether one is. */
    bool restoreInput();

    /** Selects and stores the input device; a missing device is retried every 4000 ms. */
    void setInputDevice (const juce::String& name);
    void closeInput();

    /** Rebuilds the device lists; returns the number of all input devices. */
    int getAvailableInputs();

    /** Rebuilds the device lists; returns the devices offered for foot switches. */
    juce::StringArray getAvailableInputNames();

    bool isInputOpen() const noexcept                  { return input.isOpen(); }
    const juce::String& getInputName() const noexcept  { return inputName; }

    /** "tapTempo", "holdSwitch", "nextSwitch" or "prevSwitch" (ignoring case); null for others. */
    ZIntWithValid* getSwitchValue (const juce::String& name);

    void setHoldPedal (int value);
    void setTapEnabled (bool shouldBeEnabled) noexcept  { tapEnabled = shouldBeEnabled; }

    //==============================================================================
    /** Handles everything the input queued, in arrival order, on the caller's thread. */
    void processPendingMessages();

    /** Moves the messages to pass on into the buffer at sample position 1. */
    void takeOutput (juce::MidiBuffer& buffer);

    /** Handles a message as if it had come from the open input. */
    void forwardMessage (const juce::MidiMessage& message);

    /** One step of the auto-test: pseudo-random notes and patch steps, and a
        progress line every 4096 steps (written on the message thread).
    */
    void runAutoTestStep();

    void handleIncomingMidiMessage (MidiInputDevice* source, const juce::MidiMessage& message) override;
    void handlePartialSysexMessage (MidiInputDevice*, const juce::uint8*, int, double) override {}

    void timerCallback (int timerId) override;

    //==============================================================================
    juce::ChangeBroadcaster switchBroadcaster;   ///< a switch value changed
    juce::ChangeBroadcaster tempoBroadcaster;    ///< the tapped tempo changed

    MidiCcModel ccModel;

    int getHoldPedalController() const noexcept   { return holdPedalController; }
    int getNextController() const noexcept        { return nextController; }
    int getPrevController() const noexcept        { return prevController; }

    /** The progress file of the auto-test, in the current directory. */
    static constexpr const char* autoTestProgressFileName = "KorvellineAutoTestProgress";


    /** The play model this drives (set with the context's); null until then. */
    IPlayModel* playModel = nullptr;

protected:
    IPlayModel* getDrivenPlayModel() const noexcept override    { return playModel; }

private:
    enum TimerIds
    {
        tapResetTimer = 0,
        switchTimer   = 1,
        tempoTimer    = 2,
        retryTimer    = 3
    };

    void registerTap();
    void setMixerVolume (int controller, int value);
    void passOn (const juce::MidiMessage& message);
    void setSwitch (ZIntWithValid& value, int newValue, bool asDeviceValue);
    void tellInputState (bool isOpen);
    void injectFourBytes (int status, int data1, int data2);

    /** Appends the auto-test's progress lines to its file on the message
        thread; the audio thread only posts the elapsed time.
    */
    class ProgressWriter : private juce::AsyncUpdater
    {
    public:
        ~ProgressWriter() override   { cancelPendingUpdate(); }

        /** Lock-free and allocation-free; a line is dropped when the queue is full. */
        void post (juce::int64 elapsedMs);

    private:
        void handleAsyncUpdate() override;

        juce::AbstractFifo fifo { 32 };
        std::array<juce::int64, 32> elapsed {};
    };

    /** Stores the patch mixer's state in the current patch on the message
        thread: the capture allocates, and the message thread may be saving
        that patch while the block processing moves a mixer fader.
    */
    class MixerStateCapture : private juce::AsyncUpdater
    {
    public:
        explicit MixerStateCapture (FootSwitchChannel& o) : owner (o) {}
        ~MixerStateCapture() override   { cancelPendingUpdate(); }

        void post()                     { triggerAsyncUpdate(); }

    private:
        void handleAsyncUpdate() override;
        FootSwitchChannel& owner;
    };

    KVContext* context = nullptr;

    juce::CriticalSection outputLock;
    juce::MidiBuffer outputMidi;
    juce::MidiBuffer pendingInput;   // drained input, kept allocated for the audio thread

    KVMidiIn input;
    juce::String inputName;
    juce::StringArray allInputs, availableInputs, ownPortNames;

    CommandChannel* commandChannel = nullptr;
    InputStateListener* inputStateListener = nullptr;

    int holdPedalController = 66;
    int tapController = 66;
    int nextController = 67;
    int prevController = 68;
    bool tapEnabled = false;

    ZIntWithValid holdSwitch, tapSwitch, nextSwitch, prevSwitch, tapTempo;

    int tapIndex = 0;
    std::array<juce::int64, 4> tapIntervals {};
    juce::int64 lastTapTime = 0;

    juce::CriticalSection valueLock;

    int bankMsb = 0, bankLsb = 0, programNumber = 0;
    bool bankPending = false;

    ProgressWriter progressWriter;
    MixerStateCapture mixerStateCapture { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FootSwitchChannel)
};
