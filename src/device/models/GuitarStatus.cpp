/*
 * Keeps the last known state of the guitar and its receiver: sounding notes, levels, tuner,
 * battery, versions and the link between them. Setters take raw reports, store the converted value
 * and send a change message on the matching broadcaster; getters mostly return whether the value
 * is valid and pass it through an out parameter. Activity from the hardware keeps the link alive,
 * and a watchdog timer drops it after about a second of silence, which also clears the readings.
 * Presence, versions and link are combined into one connection state by updateConnectionState,
 * which the setters call after a change, often with stateLock already held.
 */
#include "GuitarStatus.h"

#include "device/channels/ChannelCalls.h"
#include "GlobalSettings.h"
#include "base/KVClock.h"

namespace
{
    // Tuner reports count semitones upwards from 67 for C, and 66 means that there is no note.
    // Report 69 becomes 2, which pitchClassNames shows as D.
    constexpr int tunerNoteCleared = 66;
    constexpr int tunerNoteOfC = 67;
    constexpr int maxVersion = 32767;
    constexpr int trafficFlashMs = 250;
    constexpr int watchdogPeriodMs = 1000;
    // Just below the watchdog period. Activity at 5000 ms restarts the timer, the next tick comes
    // at about 6000, and the 1000 ms that have passed already count as silence.
    constexpr juce::int64 linkSilenceMs = 999;

    // MIDI notes of the open strings in standard tuning, from high E at index 0 to low E at index
    // 5. The other tables by string use the same order.
    const int standardNoteOfString[6] = { 64, 59, 55, 50, 45, 40 };

    const char* const pitchClassNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    // Battery charge in percent for the voltage reports 41 to 99 (report - 41).
    const int batteryTable[] =
    {
        0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 5, 6, 7, 9, 10, 11, 12, 14, 14,
        15, 16, 17, 19, 20, 21, 23, 34, 50, 54, 57, 58, 62, 65, 68, 71, 74, 76, 82, 84, 86, 88, 89, 91,
        93, 95, 98, 99, 100
    };

    const GlobalSettings::Global tuningParameterOfString[6] =
    {
        GlobalSettings::openTuningHighE, GlobalSettings::openTuningB, GlobalSettings::openTuningG,
        GlobalSettings::openTuningD, GlobalSettings::openTuningA, GlobalSettings::openTuningLowE
    };
}

GuitarStatus::GuitarStatus (GlobalSettings* settings)
    : globalSettings (settings)
{
    showTuner.setRange (0, 1);
    showTuner.setFormatProxy (this);
    txVersionNumber.setRange (0, maxVersion);
    rxVersionNumber.setRange (0, maxVersion);

    for (int i = 0; i < numStrings; ++i)
    {
        stringLevels[(size_t) i] = std::make_unique<RemoteIntReadOnly> (juce::String(), nullptr, juce::String(), 0, 0);
        stringLevels[(size_t) i]->setClamped (0);
        stringNotes[(size_t) i] = std::make_unique<RemoteIntReadOnly> (juce::String(), nullptr, juce::String(), 0, 0);
        // A note of -1 means that the string is not sounding; the searches below test for >= 0.
        heldNotes[(size_t) i] = -1;
        stringBends[(size_t) i] = 0.0f;
    }

    // Creates both timers now, so that starting them later from the thread
    // that reads the hardware never allocates.
    for (auto id : { trafficTimer, linkWatchdogTimer })
    {
        startTimer (id, watchdogPeriodMs);
        stopTimer (id);
    }
}

GuitarStatus::~GuitarStatus()
{
    stopTimer (trafficTimer);
    stopTimer (linkWatchdogTimer);
}

//==============================================================================
ZIntWithValid* GuitarStatus::findValue (const juce::String& key)
{
    // These values are matched by their own names, the three below by fixed keys. Case does not
    // matter, and an unknown key gives null.
    for (auto* value : std::initializer_list<ZIntWithValid*> { &tunerNote, &tunerValue, &textValue, &volumeValue,
                                                               &battery, &txVersionNumber, &rxVersionNumber })
        if (key.equalsIgnoreCase (value->getName()))
            return value;

    if (key.equalsIgnoreCase ("midiTraffic"))      return &midiTraffic;
    if (key.equalsIgnoreCase ("connectionFault"))  return &connectionFault;
    if (key.equalsIgnoreCase ("showTuner"))        return &showTuner;

    return nullptr;
}

juce::String GuitarStatus::formatValue (ZIntWithValid& value)
{
    if (&value == &showTuner)
        return value.getValue() != 0 ? "On" : "Off";

    return {};
}

//==============================================================================
void GuitarStatus::setTunerNote (int report)
{
    if (report == tunerNoteCleared)
        tunerNote.invalidate();
    else
        tunerNote.setClamped ((report - tunerNoteOfC) % 12);   // below C the remainder is negative and clamps to 0

    tunerBroadcaster.sendChangeMessage();
}

void GuitarStatus::setTunerValue (int report)
{
    tunerValue.setClamped (report);
    tunerBroadcaster.sendChangeMessage();
}

// The note is kept twice: as a value that can be invalid, for readers, and as a plain number that
// the searches compare. Both have to change together, here and in endStringNote.
void GuitarStatus::giveNoteToString (int string, int note)
{
    stringNotes[(size_t) string]->setValue (note);
    heldNotes[(size_t) string] = note;
}

void GuitarStatus::endStringNote (int string)
{
    stringNotes[(size_t) string]->invalidate();
    // The bend ends with the note, so that the next note on this string does not start out bent.
    stringBends[(size_t) string] = 0.0f;
    heldNotes[(size_t) string] = -1;
}

void GuitarStatus::handleStringNote (int string, int note, bool on)
{
    if (! isString (string))
        return;

    if (on)
        giveNoteToString (string, note);
    else if (heldNotes[(size_t) string] == note)
        endStringNote (string);
}

// For a note off that does not name its string. If the same note sounds on two strings, one call
// ends the one with the lower index.
void GuitarStatus::releaseNote (int note)
{
    for (int i = 0; i < numStrings; ++i)
    {
        if (heldNotes[(size_t) i] == note)
        {
            endStringNote (i);
            return;
        }
    }
}

int GuitarStatus::findSoundingString() const noexcept
{
    for (int i = 0; i < numStrings; ++i)
        if (heldNotes[(size_t) i] >= 0)
            return i;

    return -1;
}

void GuitarStatus::clearStringNotes()
{
    for (int i = 0; i < numStrings; ++i)
        endStringNote (i);

    // Notes still waiting for a string are dropped too; otherwise the next level report would
    // start a note that has just been cleared.
    pendingStringNote = -1;
    pendingHoldNote = -1;
    stringNotesBroadcaster.sendChangeMessage();
}

void GuitarStatus::setStringBend (int string, float semitones)
{
    if (isString (string))
        stringBends[(size_t) string] = semitones;
}

void GuitarStatus::setBendOnSoundingString (float semitones)
{
    for (int i = 0; i < numStrings; ++i)
    {
        if (heldNotes[(size_t) i] >= 0)
        {
            stringBends[(size_t) i] = semitones;
            return;
        }
    }

    // With no string sounding, the bend goes to string 0.
    stringBends[0] = semitones;
}

void GuitarStatus::setStringLevel (int packed)
{
    // The string is in the bits above the low four and the level in those four: 42 is string 2
    // with level 10.
    const int string = packed >> 4;
    const int level = packed & 15;

    if (isString (string))
        stringLevels[(size_t) string]->setClamped (level);

    // A note that came in without a string waits in pendingStringNote. The first string to report
    // a level other than zero is taken as the one that was struck.
    if (level != 0 && pendingStringNote >= 0)
    {
        // The exchange takes the note and clears it in one step, so two threads cannot both hand
        // it out. The result is tested again because the note may have gone since the check above.
        const int note = pendingStringNote.exchange (-1);

        if (note >= 0 && isString (string))
            giveNoteToString (string, note);
    }

    stringLevelsBroadcaster.sendChangeMessage();
}

void GuitarStatus::setGuitarState (int state)
{
    // Values outside 0 to 3 leave the old state in place, but the listeners are still called with
    // it.
    if (juce::isPositiveAndNotGreaterThan (state, 3))
        guitarState = state;

    guitarStateBroadcaster.sendChangeMessage();

    // The lock is held during the callbacks. A listener can remove itself, since the lock is
    // re-entrant, while a removal from another thread waits until the round is over.
    const juce::ScopedLock sl (mixSwitchLock);

    // The size is read again at every step: a listener may remove itself.
    for (int i = 0; i < mixSwitchListeners.size(); ++i)
        mixSwitchListeners.getUnchecked (i)->mixSwitchChanged (guitarState);
}

void GuitarStatus::setVolumeValue (int value)
{
    volumeValue.setClamped (value);
    volumeBroadcaster.sendChangeMessage();
}

int GuitarStatus::batteryPercent (int report) noexcept
{
    // Report 79 gives index 38 and so 50 percent. Anything up to 41 uses the first entry, and
    // reports above 99 lie past the table and count as full.
    const int index = juce::jmax (0, report - 41);
    const int tableSize = (int) juce::numElementsInArray (batteryTable);

    return index >= tableSize ? 100 : batteryTable[index];
}

void GuitarStatus::setBatteryFromVoltage (int report)
{
    battery.setClamped (juce::jlimit (0, 100, batteryPercent (report)));
    batteryBroadcaster.sendChangeMessage();
}

void GuitarStatus::setControllerVersion (int version)
{
    const juce::ScopedLock sl (stateLock);

    // An unchanged version stops here, so repeated reports cause neither messages nor a new
    // connection state.
    if (version == orZero (txVersionNumber))
        return;

    txVersionNumber.setClamped (version);
    connectionBroadcaster.sendChangeMessage();
    // Takes stateLock a second time on this thread, which works because the lock is re-entrant.
    updateConnectionState();
}

void GuitarStatus::setReceiverVersion (int version)
{
    const juce::ScopedLock sl (stateLock);

    if (version == orZero (rxVersionNumber))
        return;

    rxVersionNumber.setClamped (version);
    connectionBroadcaster.sendChangeMessage();
    updateConnectionState();
}

void GuitarStatus::setControllerInBootloader (int flag)
{
    controllerInBootloader.setClamped (flag & 0xff);
    connectionBroadcaster.sendChangeMessage();
}

void GuitarStatus::setReceiverInBootloader (int flag)
{
    receiverInBootloader.setClamped (flag & 0xff);
    connectionBroadcaster.sendChangeMessage();
}

//==============================================================================
void GuitarStatus::setControllerLinkActive (bool active)
{
    if (monitoringSuspended)
        return;

    // The common case, activity on a live link, needs no lock.
    if (active == lastReportedLink && active == linkActive)
        return;

    const juce::ScopedLock sl (stateLock);

    // Tested again under the lock, since another thread may have handled the same change while
    // this one was waiting.
    if (active == lastReportedLink && active == linkActive)
        return;

    lastReportedLink = active;

    if (linkActive != active)
    {
        linkActive = active;

        if (! active)
        {
            invalidateAll();
            setControllerVersion (0);
        }

        updateConnectionState();
    }

    // Despite its name, a value of 1 stands for a live link; isLinkUp reads it that way.
    connectionFault.setFromDevice (active ? 1 : 0, false);
    linkBroadcaster.sendChangeMessage();
    updateConnectionState();
}

void GuitarStatus::handleDeviceActivity()
{
    if (linkActive)
        lastActivityMs = KVClock::now();
    else if (! receiverPresent)
        return;

    // Restarting pushes the next tick a full period away, so steady activity keeps the watchdog
    // from firing.
    startTimer (linkWatchdogTimer, watchdogPeriodMs);
    setControllerLinkActive (true);
}

void GuitarStatus::flashMidiTraffic()
{
    // Traffic during a flash does not extend it. Under steady traffic the indicator therefore goes
    // off after 250 ms and comes on again, instead of staying lit.
    if (isTimerRunning (trafficTimer))
        return;

    midiTraffic.setValue (1);
    startTimer (trafficTimer, trafficFlashMs);
    midiTrafficBroadcaster.sendChangeMessage();
}

void GuitarStatus::timerCallback (int timerId)
{
    if (timerId == trafficTimer)
    {
        stopTimer (trafficTimer);
        midiTraffic.setValue (0);
        midiTrafficBroadcaster.sendChangeMessage();
    }
    else if (timerId == linkWatchdogTimer)
    {
        // A program change makes the hardware fall silent for a while.
        if (globalSettings != nullptr && globalSettings->isProgramChangePending())
            return;

        if (KVClock::now() - lastActivityMs > linkSilenceMs)
        {
            stopTimer (linkWatchdogTimer);
            setControllerLinkActive (false);
        }
    }
}

//==============================================================================
void GuitarStatus::dropActiveLink()
{
    const juce::ScopedLock sl (stateLock);

    if (! linkActive)
        return;

    // Cleared before the calls below, because they work out the connection state from it.
    linkActive = false;
    invalidateAll();
    setControllerVersion (0);
    updateConnectionState();
}

void GuitarStatus::invalidateAll()
{
    for (int i = 0; i < numStrings; ++i)
        endStringNote (i);

    for (auto& level : stringLevels)
        level->setClamped (0);

    // The callers hold stateLock, and this takes mixSwitchLock inside it and runs the listeners.
    // Code that needs both locks has to take them in the same order.
    setGuitarState (0);
    tunerNote.invalidate();
    showTuner.invalidate();
    battery.invalidate();

    // Tells the first four entries of broadcasters, so the order of that array matters here.
    for (int i = 0; i < 4; ++i)
        broadcasters[(size_t) i].sendChangeMessage();
}

void GuitarStatus::setReceiverConnected (bool present)
{
    const juce::ScopedLock sl (stateLock);

    if (receiverPresent == present)
        return;

    // Set before the link is dropped: updateConnectionState can raise linkActive again for some
    // receivers as long as one is present.
    receiverPresent = present;
    // The controller's version is forgotten on arrival as well as on removal, so it has to be
    // reported anew.
    setControllerVersion (0);

    if (! present)
    {
        dropActiveLink();
        setReceiverVersion (0);
    }

    updateConnectionState();
}

void GuitarStatus::setControllerConnected (bool present)
{
    const juce::ScopedLock sl (stateLock);

    if (controllerPresent == present)
        return;

    controllerPresent = present;
    setControllerVersion (0);

    if (! present)
    {
        dropActiveLink();
        setReceiverVersion (0);
    }

    updateConnectionState();
}

void GuitarStatus::resetConnection()
{
    const juce::ScopedLock sl (stateLock);

    // Handles each device that is still marked present as if it had just been unplugged, the
    // controller first.
    for (auto* present : { &controllerPresent, &receiverPresent })
    {
        if (! *present)
            continue;

        *present = false;
        setControllerVersion (0);
        dropActiveLink();
        setReceiverVersion (0);
        updateConnectionState();
    }

    // Covers a link that is still active after the loop, as when neither device was marked
    // present. The call after it brings the last report and connectionFault into line.
    dropActiveLink();
    setControllerLinkActive (false);
}

void GuitarStatus::setHardwareOwner (bool owner)
{
    hardwareOwner = owner;
    updateConnectionState();
}

void GuitarStatus::setAudioMidiInputEnabled (bool enabled)
{
    audioMidiInputEnabled = enabled;
    updateConnectionState();
}

void GuitarStatus::setMonitoringSuspended (bool suspended)
{
    // Has to change first: setControllerLinkActive returns at once while the flag is set, so the
    // call below would do nothing on resuming.
    monitoringSuspended = suspended;
    stopTimer (linkWatchdogTimer);

    if (! suspended)
    {
        lastActivityMs = KVClock::now();
        startTimer (linkWatchdogTimer, watchdogPeriodMs);
        // On resuming, the link is taken to be up until shown otherwise; if the hardware stays
        // silent, the watchdog takes it down again.
        setControllerLinkActive (true);
    }
}

// Forgets the receiver's version and the readings but leaves linkActive alone, then gives the
// hardware a fresh period in which to show activity.
void GuitarStatus::restartLinkWatchdog()
{
    {
        const juce::ScopedLock sl (stateLock);
        rxVersionNumber.invalidate();
        invalidateAll();
    }

    lastActivityMs = KVClock::now();
    startTimer (linkWatchdogTimer, watchdogPeriodMs);
}

bool GuitarStatus::isHalcyonBrambleOrSparrow() const
{
    return globalSettings != nullptr
        && ChannelCalls::isHalcyonBrambleOrSparrowReceiver (globalSettings->getCommandChannel());
}

// Works out the one connection state from ownership, presence, versions and link. With both
// devices present, a receiver version of 120 and a live link, controller version 0 gives linkUp
// and 105 gives linkUpWithController; with the link down it is receiverVersionKnown.
void GuitarStatus::updateConnectionState()
{
    const juce::ScopedLock sl (stateLock);

    if (connectionUpdatesHeld)
        return;

    int state = otherInstanceOwns;

    if (hardwareOwner)
    {
        const int r = orZero (rxVersionNumber);
        const int t = orZero (txVersionNumber);

        // These receivers send no separate report of the controller's link:
        // a receiver that knows its version stands for a live link.
        if (receiverPresent && r > 0 && ! linkActive && isHalcyonBrambleOrSparrow())
            linkActive = true;

        if (linkActive && receiverPresent && controllerPresent && r > 0)
            state = t >= 1 ? linkUpWithController : linkUp;
        else if (receiverPresent && controllerPresent)
            state = r > 0 ? receiverVersionKnown : receiverAndController;
        else
            state = receiverPresent ? receiverOnly : nothingConnected;
    }

    // The exchange stores the new state and returns the old one, so listeners hear of real changes
    // and not of each recalculation.
    if (connectionState.exchange (state) != state)
        connectionBroadcaster.sendChangeMessage();
}

juce::ChangeBroadcaster& GuitarStatus::getButtonBroadcaster (ButtonEvent event) noexcept
{
    switch (event)
    {
        case ButtonEvent::up:          return upButtonBroadcaster;
        case ButtonEvent::down:        return downButtonBroadcaster;
        case ButtonEvent::upPlusDown:  return upPlusDownButtonBroadcaster;
        case ButtonEvent::enter:       return enterButtonBroadcaster;
        // The exit event leaves the switch and shares the return below, so the function has a
        // broadcaster to return for any value.
        case ButtonEvent::exit:        break;
    }

    return exitButtonBroadcaster;
}

void GuitarStatus::announceButton (ButtonEvent event)
{
    // JUCE merges change messages that are sent before the first is delivered. The count, raised
    // before the message, still shows how many presses there were.
    ++buttonEventCounts[(size_t) event];
    getButtonBroadcaster (event).sendChangeMessage();
}

void GuitarStatus::addMixSwitchListener (IMixSwitch* listener)
{
    const juce::ScopedLock sl (mixSwitchLock);
    mixSwitchListeners.add (listener);
}

void GuitarStatus::removeMixSwitchListener (IMixSwitch* listener)
{
    const juce::ScopedLock sl (mixSwitchLock);
    mixSwitchListeners.removeAllInstancesOf (listener);
}

//==============================================================================
bool GuitarStatus::isControllerAndReceiverConnected() const noexcept
{
    // Judged by known versions and not by the presence flags: a device that is plugged in but has
    // not told its version does not count.
    return validOf (txVersionNumber) && valueOf (txVersionNumber) > 0
        && validOf (rxVersionNumber) && valueOf (rxVersionNumber) > 0;
}

juce::String GuitarStatus::versionText (int version)
{
    // Versions are stored in hundredths, so 105 reads "1.05". Zero stands for unknown and gives
    // the dots.
    return version > 0 ? juce::String (version / 100.0, 2) : juce::String ("...");
}

juce::String GuitarStatus::getControllerVersionText() const  { return versionText (orZero (txVersionNumber)); }
juce::String GuitarStatus::getReceiverVersionText() const    { return versionText (orZero (rxVersionNumber)); }

bool GuitarStatus::isLinkUp() const noexcept
{
    return validOf (connectionFault) && valueOf (connectionFault) != 0;
}

bool GuitarStatus::isLinkRecent() const noexcept
{
    return KVClock::now() - lastActivityMs < 1000;
}

int GuitarStatus::getTunerNote() const noexcept
{
    return validOf (tunerNote) ? valueOf (tunerNote) : -1;
}

juce::String GuitarStatus::getTunerNoteName() const
{
    const int note = getTunerNote();
    // getTunerNote gives -1 when there is no note, which fails this test and leads to an empty
    // name.
    return juce::isPositiveAndBelow (note, 12) ? juce::String (pitchClassNames[note]) : juce::String();
}

float GuitarStatus::getTunerCents() const noexcept
{
    // The factor is 1/64, so a value of 64 is 50 cents, half a semitone, and 32 is 25 cents.
    return (float) valueOf (tunerValue) * 0.015625f * 50.0f;
}

bool GuitarStatus::getStringLevel (int string, int& out) const noexcept
{
    if (! isString (string) || ! validOf (*stringLevels[(size_t) string]))
    {
        out = -1;
        return false;
    }

    out = valueOf (*stringLevels[(size_t) string]);
    return true;
}

bool GuitarStatus::getStringBend (int string, float& out) const noexcept
{
    if (! isString (string))
        return false;

    out = stringBends[(size_t) string];
    return true;
}

juce::String GuitarStatus::getOpenStringNoteName (int string) const
{
    // Names the string in standard tuning, whatever open tuning is set: string 0 is 64, and 64 %
    // 12 = 4 gives E.
    return isString (string) ? juce::String (pitchClassNames[standardNoteOfString[string] % 12]) : juce::String();
}

// Gives the distance of the sounding note from the open string, which split learning uses as the
// fret. When the string has no valid note, out is left unchanged.
bool GuitarStatus::getStringNoteOffset (int string, int& out) const
{
    if (! isString (string) || ! validOf (*stringNotes[(size_t) string]))
        return false;

    out = valueOf (*stringNotes[(size_t) string]) - standardNoteOfString[string];

    if (globalSettings != nullptr)
    {
        auto& tuning = globalSettings->getGlobal (tuningParameterOfString[string]);

        if (tuning.isValid())
            out -= tuning.getValue();
    }

    return true;
}

bool GuitarStatus::getBattery (int& out) const noexcept
{
    // This and the getters after it fill out even when they return false, so the result has to be
    // checked before out is used.
    out = valueOf (battery);
    return validOf (battery);
}

bool GuitarStatus::getVolumeValue (int& out) const noexcept
{
    out = valueOf (volumeValue);
    return validOf (volumeValue);
}

bool GuitarStatus::getConnectionFault (int& out) const noexcept
{
    out = valueOf (connectionFault);
    return validOf (connectionFault);
}

bool GuitarStatus::getReceiverInBootloader (bool& out) const noexcept
{
    out = valueOf (receiverInBootloader) != 0;
    return validOf (receiverInBootloader);
}

bool GuitarStatus::getReceiverVersion (int& out) const noexcept
{
    out = valueOf (rxVersionNumber);
    // Zero counts as not known, so it gives false here just as a missing version does.
    return out > 0;
}

bool GuitarStatus::getControllerVersion (int& out) const noexcept
{
    out = valueOf (txVersionNumber);
    return out > 0;
}
