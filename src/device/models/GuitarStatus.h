#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>

#include "device/values/KVModel.h"
#include "device/values/RemoteInt16ReadOnly.h"
#include "device/values/RemoteIntReadOnly.h"

class GlobalSettings;

/** The live state of the hardware as the panels show it: the tuner's note and
    deviation, the note, level and bend of each string, the guitar's volume
    knob and mix switch, the battery, the MIDI-traffic indicator, which parts
    of the hardware are present, whether the controller's radio link is alive,
    the firmware versions and bootloader flags of controller and receiver, and
    one summary connection state.

    Device reports arrive on the thread that interprets the hardware's input;
    calls about ports, ownership and identity arrive on the message thread.
    Every field either side writes is atomic (the remote values keep theirs in
    atomics too), so reads from any thread are safe. The transitions of the
    link and the connection state run under a short lock so that the two
    threads cannot interleave them. Every change is announced as an
    asynchronous change message, so listeners hear of it on the message thread.

    Strings are numbered as the device numbers them: 0 is high E, 5 low E.
*/
class GuitarStatus : public KVModel,
                     private juce::MultiTimer,
                     public IZDataUpdates,
                     public IZDataFormatProxy
{
public:
    /** Told of the guitar/synth mix switch: 0 and 3 both, 1 guitar only, 2 synth only. */
    class IMixSwitch
    {
    public:
        virtual ~IMixSwitch() = default;
        virtual void mixSwitchChanged (int guitarState) = 0;
    };

    /** The global settings give the open tuning, the pending program change
        and (through them) the command channel; they may be null.
    */
    explicit GuitarStatus (GlobalSettings* globalSettings = nullptr);
    ~GuitarStatus() override;

    //==============================================================================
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

    /** The guitar's navigation buttons, each announced on its own broadcaster. */
    juce::ChangeBroadcaster& upButtonBroadcaster         = broadcasters[11];
    juce::ChangeBroadcaster& downButtonBroadcaster       = broadcasters[12];
    juce::ChangeBroadcaster& upPlusDownButtonBroadcaster = broadcasters[13];
    juce::ChangeBroadcaster& enterButtonBroadcaster      = broadcasters[14];
    juce::ChangeBroadcaster& exitButtonBroadcaster       = broadcasters[15];

    enum class ButtonEvent { up, down, upPlusDown, enter, exit };

    /** Announces a button event on its broadcaster. Change messages that
        arrive together coalesce, so each event is also counted: a listener
        that must act once per press compares the count with the last it saw.
    */
    void announceButton (ButtonEvent event);
    int getButtonEventCount (ButtonEvent event) const noexcept   { return buttonEventCounts[(size_t) event].load(); }
    juce::ChangeBroadcaster& getButtonBroadcaster (ButtonEvent event) noexcept;

    /** The connection states that updateConnectionState produces. */
    enum ConnectionState
    {
        nothingConnected        = 0,
        receiverOnly            = 1,
        receiverAndController   = 2,
        receiverVersionKnown    = 3,
        linkUp                  = 4,
        linkUpWithController    = 6,
        otherInstanceOwns       = 7
    };

    enum TimerId { trafficTimer = 0, linkWatchdogTimer = 1 };

    //==============================================================================
    ZIntWithValid* findValue (const juce::String& key) override;
    ZIntWithValid* findSoundValue (const juce::String&, int) override  { return nullptr; }

    /** Nothing registers the model with a value, so this is never called. */
    void valueChanged (ZIntWithValid&) override {}

    /** "On" or "Off" for "showTuner"; empty for every other value. */
    juce::String formatValue (ZIntWithValid& value) override;

    //==============================================================================
    // Reports from the device.

    /** 66 clears the note; other reports count up from 67 = C, wrapping every octave. */
    void setTunerNote (int report);
    /** The deviation in device form, 64 in tune. */
    void setTunerValue (int report);

    /** A note on or off on a string (0..5); an off only ends the note the string holds. */
    void handleStringNote (int string, int note, bool on);
    /** Ends the note on the first string holding it. */
    void releaseNote (int note);

    void setStringBend (int string, float semitones);
    /** Puts the bend on the first string holding a note, or on string 0. */
    void setBendOnSoundingString (float semitones);

    /** String in the high nibble, level in the low one. A non-zero level hands
        the pending note (one that came without a string) to that string.
    */
    void setStringLevel (int packed);
    void setPendingStringNote (int note) noexcept        { pendingStringNote = note; }
    int getPendingStringNote() const noexcept            { return pendingStringNote; }

    /** A note on the hold sound's channel, waiting for the string it sounds on; -1 none. */
    void setPendingHoldNote (int note) noexcept          { pendingHoldNote = note; }
    int getPendingHoldNote() const noexcept              { return pendingHoldNote; }

    /** Above 0 a note arrives without its string: the next level report says
        which string it belongs to.
    */
    void setLevelAssignMode (int mode) noexcept          { levelAssignMode = mode; }
    int getLevelAssignMode() const noexcept              { return levelAssignMode; }

    /** The note a string sounds, -1 for none. */
    int getStringNote (int string) const noexcept        { return isString (string) ? heldNotes[(size_t) string].load() : -1; }

    /** The first string that sounds a note, -1 when none does. */
    int findSoundingString() const noexcept;

    /** Ends the notes and bends of all six strings. */
    void clearStringNotes();

    /** States 0..3 are stored; the mix-switch listeners are told the stored one. */
    void setGuitarState (int state);
    void setVolumeValue (int value);

    /** The battery-voltage report, voltage = (report + 128) / 54.42, as a percentage. */
    void setBatteryFromVoltage (int report);
    static int batteryPercent (int report) noexcept;

    /** The current patch's mono/poly and bend-range values, set by the play model. */
    void setPolySetting (int value) noexcept             { polySetting = value; }
    void setBendRangeSetting (int value) noexcept        { bendRangeSetting = value; }
    int getPolySetting() const noexcept                  { return polySetting; }
    int getBendRangeSetting() const noexcept             { return bendRangeSetting; }

    void setControllerVersion (int version);
    void setReceiverVersion (int version);
    void setControllerInBootloader (int flag);
    void setReceiverInBootloader (int flag);

    void setControllerLinkActive (bool active);
    void dropLink()                                      { setControllerLinkActive (false); }

    /** Called for each message from the controller: keeps the link watchdog
        fed and makes the link active (once the receiver is present).
    */
    void handleDeviceActivity();

    /** Lights the traffic indicator for 250 ms unless it is lit already. */
    void flashMidiTraffic();

    //==============================================================================
    // Connection and ownership.
    void setReceiverConnected (bool present);
    void setControllerConnected (bool present);
    void resetConnection();
    void setHardwareOwner (bool owner);
    void setAudioMidiInputEnabled (bool enabled);

    /** Set by the processor while the receiver's port link is up; the foot
        controller's pedals and switches act only then.
    */
    void setPortConnected (bool connected) noexcept      { portConnected = connected; }
    bool isPortConnected() const noexcept                { return portConnected; }

    /** Holds the watchdog (around long exchanges); resuming counts as activity. */
    void setMonitoringSuspended (bool suspended);
    void restartLinkWatchdog();

    /** While held, the connection state is not re-evaluated; the command
        channel holds it around closing a port whose device vanished.
    */
    void setConnectionUpdatesHeld (bool held) noexcept   { connectionUpdatesHeld = held; }

    void updateConnectionState();

    /** Clears what the hardware reported live (string notes and levels, guitar
        state, tuner note, "showTuner", battery); announced on broadcasters 0 to 3.
    */
    void invalidateAll();

    void addMixSwitchListener (IMixSwitch* listener);
    void removeMixSwitchListener (IMixSwitch* listener);

    //==============================================================================
    // Reads, from any thread.
    bool isControllerAndReceiverConnected() const noexcept;
    juce::String getControllerVersionText() const;
    juce::String getReceiverVersionText() const;
    int getConnectionState() const noexcept              { return connectionState; }
    bool isLinkActive() const noexcept                   { return linkActive; }
    bool isReceiverPresent() const noexcept              { return receiverPresent; }
    bool isControllerPresent() const noexcept            { return controllerPresent; }
    bool isHardwareOwner() const noexcept                { return hardwareOwner; }
    bool isAudioMidiInputEnabled() const noexcept        { return audioMidiInputEnabled; }
    bool isMonitoringSuspended() const noexcept          { return monitoringSuspended; }

    /** The link value ("connectionFault") is valid and not 0. */
    bool isLinkUp() const noexcept;
    /** Some activity within the last second. */
    bool isLinkRecent() const noexcept;

    int getGuitarState() const noexcept                  { return guitarState; }
    /** The note 0..11, or -1 while none is shown. */
    int getTunerNote() const noexcept;
    juce::String getTunerNoteName() const;
    /** -50..+49.2 cents. */
    float getTunerCents() const noexcept;
    bool isTunerNoteValid() const noexcept               { return validOf (tunerNote); }

    bool getStringLevel (int string, int& out) const noexcept;
    bool getStringBend (int string, float& out) const noexcept;
    static constexpr int getStringCount() noexcept       { return numStrings; }
    juce::String getOpenStringNoteName (int string) const;

    /** The fret at which the string's note is played, allowing for the open tuning. */
    bool getStringNoteOffset (int string, int& out) const;

    /** Each gives the value into out and answers whether it is valid. */
    bool getBattery (int& out) const noexcept;
    bool getVolumeValue (int& out) const noexcept;
    bool getConnectionFault (int& out) const noexcept;
    bool getReceiverInBootloader (bool& out) const noexcept;
    bool isBatteryValid() const noexcept                 { return validOf (battery); }

    /** The version into out; answers whether it is above 0. */
    bool getReceiverVersion (int& out) const noexcept;
    bool getControllerVersion (int& out) const noexcept;

    //==============================================================================
    /** Runs a timer's action now, as if it had fired. */
    void timerCallback (int timerId) override;
    using juce::MultiTimer::isTimerRunning;
    using juce::MultiTimer::getTimerInterval;

private:
    static constexpr int numStrings = 6;

    /** Drops the link if it is active, as the receiver or controller leaving does. */
    void dropActiveLink();
    void endStringNote (int string);
    void giveNoteToString (int string, int note);
    bool isHalcyonBrambleOrSparrow() const;
    static juce::String versionText (int version);
    static bool isString (int string) noexcept            { return juce::isPositiveAndBelow (string, numStrings); }

    // Values are read through const accessors; the remote values' getters are not const.
    static int valueOf (const ZIntWithValid& v) noexcept  { return const_cast<ZIntWithValid&> (v).getValue(); }
    static bool validOf (const ZIntWithValid& v) noexcept { return const_cast<ZIntWithValid&> (v).isValid(); }
    static int orZero (const ZIntWithValid& v) noexcept   { return validOf (v) ? valueOf (v) : 0; }

    //==============================================================================
    RemoteIntReadOnly tunerNote       { "tunerNote",   nullptr, {}, 66, 0 };
    RemoteIntReadOnly tunerValue      { "tunerValue",  nullptr, {}, 64, 64 };
    RemoteIntReadOnly textValue       { "textValue",   nullptr, {}, 0, 0 };
    RemoteIntReadOnly volumeValue     { "volumeValue", nullptr, {}, 0, 0 };
    RemoteIntReadOnly battery         { "battery",     nullptr, {}, 0, 0 };
    ZIntWithValid midiTraffic         { 0, 0 };
    ZIntWithValid connectionFault     { 0, 0 };
    ZIntWithValid showTuner;
    RemoteInt16ReadOnly txVersionNumber { "txVersionNumber", nullptr, {}, 0, 0 };
    RemoteInt16ReadOnly rxVersionNumber { "rxVersionNumber", nullptr, {}, 0, 0 };

    std::array<std::unique_ptr<RemoteIntReadOnly>, numStrings> stringLevels;
    std::atomic<int> guitarState { 0 };
    RemoteIntReadOnly receiverInBootloader { {}, nullptr, {}, 0, 0 };
    RemoteIntReadOnly controllerInBootloader { {}, nullptr, {}, 0, 0 };
    std::array<std::unique_ptr<RemoteIntReadOnly>, numStrings> stringNotes;
    std::array<std::atomic<int>, numStrings> heldNotes;
    std::array<std::atomic<float>, numStrings> stringBends;

    juce::Array<IMixSwitch*> mixSwitchListeners;
    juce::CriticalSection mixSwitchLock;

    std::atomic<bool> linkActive { false }, lastReportedLink { false },
                      receiverPresent { false }, controllerPresent { false },
                      audioMidiInputEnabled { false }, hardwareOwner { false };
    std::atomic<int> connectionState { 0 }, polySetting { 0 }, bendRangeSetting { 0 };
    std::atomic<juce::int64> lastActivityMs { 0 };
    GlobalSettings* globalSettings;
    std::atomic<int> pendingStringNote { -1 }, pendingHoldNote { -1 }, levelAssignMode { 0 };
    std::array<std::atomic<int>, 5> buttonEventCounts {};
    std::atomic<bool> monitoringSuspended { false }, connectionUpdatesHeld { false }, portConnected { false };

    // Guards the link and connection transitions, which both threads start.
    juce::CriticalSection stateLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuitarStatus)
};
