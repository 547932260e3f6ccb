/*
 * Turns MIDI from a foot switch, or handed in through forwardMessage(), into patch changes, tap
 * tempo, pedal values and mixer gains, and passes other messages on. processPendingMessages()
 * drains the input into handleIncomingMidiMessage(), which consumes a message, drops it or gives
 * it to passOn(), whose buffer takeOutput() empties. Switch and tempo values change under
 * valueLock and are announced by one-millisecond timers, so listeners are called on the message
 * thread. loadSettings() has to run first, since messages are ignored without a context. An
 * auto-test feeds generated notes through the same path.
 */
#include "FootSwitchChannel.h"

#include "base/AppSettings.h"
#include "base/KVClock.h"
#include "base/KVLog.h"
#include "CommandChannel.h"
#include "device/models/FaderLaw.h"
#include "device/models/GuitarStatus.h"
#include "device/midi/KVPortNames.h"
#include "base/KVContext.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
    const juce::String footSwitchKey { "footSwitch" };
    const juce::String holdPedalKey  { "holdPedal" };
    const juce::String nextChainKey  { "nextChain" };
    const juce::String prevChainKey  { "prevChain" };

    constexpr int bankSelectMsb = 0, bankSelectLsb = 32, guitarVolumeController = 7;
    constexpr int fanOutChannel = 9;
    constexpr int tapResetMs = 4000, inputRetryMs = 4000;
    constexpr int progressLineEverySteps = 4096;
    constexpr int numAutoTestVoices = 6;

    // Only on channels 1 and 8 are controllers and program changes read as commands; on other
    // channels they go on to passOn().
    bool isOnControlChannel (const juce::MidiMessage& m)
    {
        const int channel = m.getChannel();
        return channel == 1 || channel == 8;
    }

    /** The mixer parameter that a controller 110..115 sets. */
    int mixerParameterFor (int controller)
    {
        // Controllers 111 to 115 land four parameters apart: 111 gives 0, 112 gives 4 and 115
        // gives 16. 110 stands apart and gives 20.
        return controller == 110 ? 20 : (controller - 111) * 4;
    }

    /** The auto-test keeps one sequence for the whole process, however many
        channels run it.
    */
    struct AutoTestState
    {
        juce::int64 step = 0;
        juce::int64 startMs = 0;
        juce::Random random { 0 };
        // Every voice begins in the off state, so its first event is a note-on. lastNote then
        // holds the pitch that the matching note-off has to repeat, which is why the initial 60s
        // are not sent.
        std::array<bool, numAutoTestVoices> off { { true, true, true, true, true, true } };
        std::array<int, numAutoTestVoices> lastNote { { 60, 60, 60, 60, 60, 60 } };
    };

    AutoTestState& autoTestState()
    {
        static AutoTestState state;
        return state;
    }

    // Indexed by the semitones above note 40, modulo 12, this moves each pitch to an E, G, A, B or
    // D. Note 41 has index 1 and drops to 40; note 46 has index 6 and rises to 47.
    constexpr int noteCorrection[12] { 0, -1, -2, 0, -1, 0, 1, 0, -1, -2, 0, 1 };
}

//==============================================================================
FootSwitchChannel::FootSwitchChannel (NotificationHost* host)
    : input (host, {})
{
    tapEnabled = tapController != holdPedalController;

    // The block processing adds to these; keep them allocated so it never has to.
    outputMidi.ensureSize (8192);
    pendingInput.ensureSize (4096);

    // The timers are started from the block processing too; create their
    // callbacks here so that starting one there allocates nothing.
    for (int id = tapResetTimer; id <= retryTimer; ++id)
    {
        // The period does not matter, because the timer is stopped at once. The loop relies on the
        // timer ids being consecutive from tapResetTimer to retryTimer; an id outside that range
        // would be neither prepared here nor stopped by the destructor.
        startTimer (id, 60000);
        stopTimer (id);
    }
}

FootSwitchChannel::~FootSwitchChannel()
{
    for (int id = tapResetTimer; id <= retryTimer; ++id)
        stopTimer (id);

    input.close();
}

//==============================================================================
bool FootSwitchChannel::loadSettings (KVContext* newContext)
{
    context = newContext;
    commandChannel = context != nullptr ? context->getCommandChannel() : nullptr;
    playModel = context != nullptr ? context->getPlayModelInterface() : nullptr;

    if (auto* settings = AppSettings::getInstance()->getUserSettings())
    {
        // The current number is the fallback, so a missing key leaves that controller assignment
        // as it is.
        holdPedalController = settings->getIntValue (holdPedalKey, holdPedalController);
        nextController      = settings->getIntValue (nextChainKey, nextController);
        prevController      = settings->getIntValue (prevChainKey, prevController);
    }

    // Has to come before restoreInput(), which reaches getAvailableInputs() and filters the port
    // list with this table.
    ownPortNames = buildKnownPortNameTable();
    return restoreInput();
}

// Serves both start-up and the retry timer. An input that is already open is left alone; otherwise
// the saved name goes through setInputDevice(), which arms the timer again if the device is still
// not listed.
bool FootSwitchChannel::restoreInput()
{
    if (! input.isOpen())
    {
        const auto name = AppSettings::getInstance()->getValue (footSwitchKey);

        if (name.isNotEmpty())
            setInputDevice (name);
    }

    return input.isOpen();
}

// Closing the old input also cancels a pending retry and reports the closed state. A name that is
// not listed starts a four-second retry, and the name is stored even then, because restoreInput()
// reads it back from the settings when the timer fires.
void FootSwitchChannel::setInputDevice (const juce::String& name)
{
    closeInput();
    // Called to refresh allInputs, which the lookup below searches.
    getAvailableInputs();
    inputName = name;

    if (allInputs.contains (name, true))
    {
        input.open (name);
        stopTimer (retryTimer);
        tellInputState (input.isOpen());
    }
    else
    {
        startTimer (retryTimer, inputRetryMs);
    }

    auto* settings = AppSettings::getInstance();
    settings->setValue (footSwitchKey, name);
    settings->saveNow();
}

void FootSwitchChannel::closeInput()
{
    input.close();

    const juce::ScopedLock sl (outputLock);
    stopTimer (retryTimer);
    tellInputState (false);
    ccModel.invalidateAll();
}

// Rebuilds both lists. The returned count covers all system inputs, including the program's own
// ports that availableInputs leaves out.
int FootSwitchChannel::getAvailableInputs()
{
    allInputs = MidiDeviceSystem::get().getInputNames();
    availableInputs.clear();

    for (auto& name : allInputs)
        if (! ownPortNames.contains (name))
            availableInputs.add (name);

    return allInputs.size();
}

juce::StringArray FootSwitchChannel::getAvailableInputNames()
{
    getAvailableInputs();
    return availableInputs;
}

void FootSwitchChannel::tellInputState (bool isOpen)
{
    if (inputStateListener != nullptr)
        inputStateListener->footSwitchInputStateChanged (isOpen);
}

// Ignores case and returns null for an unknown name. The pointer refers to a member, so it must
// not outlive this channel.
ZIntWithValid* FootSwitchChannel::getSwitchValue (const juce::String& name)
{
    if (name.equalsIgnoreCase ("tapTempo"))    return &tapTempo;
    if (name.equalsIgnoreCase ("holdSwitch"))  return &holdSwitch;
    if (name.equalsIgnoreCase ("nextSwitch"))  return &nextSwitch;
    if (name.equalsIgnoreCase ("prevSwitch"))  return &prevSwitch;
    return nullptr;
}

// Restarting a switchTimer that is already running merges quick changes into one broadcast, so
// listeners should read the current values and not count notifications.
void FootSwitchChannel::setSwitch (ZIntWithValid& value, int newValue, bool asDeviceValue)
{
    {
        const juce::ScopedLock sl (valueLock);

        if (asDeviceValue)
            value.setFromDevice (newValue, false);
        else
            value.setValue (newValue);
    }

    startTimer (switchTimer, 1);
}

void FootSwitchChannel::setHoldPedal (int value)
{
    setSwitch (holdSwitch, value, true);
}

//==============================================================================
void FootSwitchChannel::processPendingMessages()
{
    pendingInput.clear();
    input.takeIncoming (pendingInput);

    for (const auto metadata : pendingInput)
        handleIncomingMidiMessage (input.getOpenDevice(), metadata.getMessage());

    pendingInput.clear();
}

void FootSwitchChannel::takeOutput (juce::MidiBuffer& buffer)
{
    // Copying and clearing happen under the lock that passOn() writes with, so a message added
    // meanwhile is neither lost nor delivered twice.
    const juce::ScopedLock sl (outputLock);

    for (const auto metadata : outputMidi)
        buffer.addEvent (metadata.data, metadata.numBytes, 1);

    outputMidi.clear();
}

void FootSwitchChannel::forwardMessage (const juce::MidiMessage& message)
{
    // Naming the open device as the source meets the source check, so the message is handled as if
    // the foot switch had sent it.
    handleIncomingMidiMessage (input.getOpenDevice(), message);
}

// The order of the tests settles conflicts: the first role that matches a controller number takes
// it. If the hold pedal is assigned to 7, for example, guitar volume is not reached. Branches that
// consume a message return; whatever gets to the end is passed on.
void FootSwitchChannel::handleIncomingMidiMessage (MidiInputDevice* source, const juce::MidiMessage& message)
{
    if (context == nullptr || (source != nullptr && source != input.getOpenDevice()))
        return;

    const int size = message.getRawDataSize();

    if (size < 1)
        return;

    const int status = message.getRawData()[0];

    // A channel message too short for its kind is dropped before it is read.
    if (status < 0xf0 && size < juce::MidiMessage::getMessageLengthFromFirstByte ((juce::uint8) status))
        return;

    if (message.isController())
    {
        const int number = message.getControllerNumber();
        const int value = message.getControllerValue();

        // Recorded before the routing, so the model also sees controllers that are consumed below.
        if (message.getChannel() == ccModel.getChannel())
            ccModel.values[(size_t) number].setValue (value);

        if (isOnControlChannel (message))
        {
            if (number == bankSelectMsb)
            {
                // A new MSB resets the LSB, so a sender that uses controller 0 alone gets LSB 0.
                // Controller 0 with 2, controller 32 with 5 and then program 10 queue bank 2/5,
                // program 10, with the pending flag set.
                bankMsb = value;
                bankLsb = 0;
                bankPending = true;
                return;
            }

            if (number == bankSelectLsb)
            {
                bankLsb = value;
                bankPending = true;
                return;
            }

            if (tapEnabled && number == tapController)
            {
                // Zero is the switch being released; it is swallowed so that one press counts as
                // one tap.
                if (value == 0)
                    return;

                registerTap();
                setSwitch (tapSwitch, value, true);
                return;
            }

            if (number == holdPedalController)
            {
                if (commandChannel != nullptr)
                    commandChannel->queueStandardMessage (message);

                setHoldPedal (value);
                return;
            }

            if (number == nextController || number == prevController)
            {
                const bool next = number == nextController;

                // Only the press changes the patch, but press and release both update the switch
                // value below.
                if (value != 0)
                    queuePatchChange (next ? 1 : -1);

                setSwitch (next ? nextSwitch : prevSwitch, value, false);
                return;
            }

            if (number == guitarVolumeController)
            {
                if (auto* status = context->getGuitarStatus())
                    status->setVolumeValue (value);

                return;
            }

            if (number >= 110 && number <= 115)
            {
                setMixerVolume (number, value);
                return;
            }
        }
    }
    else if (message.isProgramChange() && isOnControlChannel (message))
    {
        auto* status = context->getGuitarStatus();

        // Without hardware ownership the program change is not consumed: it falls through to
        // passOn(), and bankPending stays as it was.
        if (status != nullptr && status->isHardwareOwner())
        {
            programNumber = message.getProgramChangeNumber();
            queueProgramChange (bankMsb, bankLsb, programNumber, bankPending);
            // The bank numbers themselves are kept, so a later program change on its own queues
            // the same bank with the flag false.
            bankPending = false;
            return;
        }
    }
    else if ((status >= 0xd0 && status <= 0xdf) || status >= 0xf0)
    {
        // Channel pressure and system messages end here and do not reach the output.
        return;
    }

    passOn (message);
}

// Controllers, program changes, polyphonic aftertouch and pitch wheel on channel 9 are copied to
// channels 1 to 7 and 10 to 16, fourteen events in all. Everything else, notes on channel 9
// included, goes out once and unchanged.
void FootSwitchChannel::passOn (const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (outputLock);

    const bool fansOut = message.getChannel() == fanOutChannel
                          && (message.isController() || message.isProgramChange()
                              || message.isAftertouch() || message.isPitchWheel());

    if (! fansOut)
    {
        outputMidi.addEvent (message.getRawData(), message.getRawDataSize(), 0);
        return;
    }

    juce::uint8 bytes[3] {};
    const int length = juce::jmin (3, message.getRawDataSize());
    std::copy (message.getRawData(), message.getRawData() + length, bytes);

    for (int channel = 1; channel <= 16; ++channel)
    {
        if (channel == 8 || channel == fanOutChannel)
            continue;

        // The low four bits of the status byte hold the channel minus one: 0xb8, a controller on
        // channel 9, becomes 0xb0 for channel 1 and 0xbf for channel 16.
        bytes[0] = (juce::uint8) ((bytes[0] & 0xf0) | (channel - 1));
        outputMidi.addEvent (bytes, length, 0);
    }
}

//==============================================================================
void FootSwitchChannel::setMixerVolume (int controller, int value)
{
    if (playModel == nullptr)
        return;

    const float decibels = faderPositionToDecibels ((float) value / 127.0f, 6.0f);
    // Converts decibels to linear gain: 0 dB gives 1 and -20 dB gives 0.1. At -100 dB or below the
    // gain is exactly 0, so the bottom of the fader is silent.
    const float gain = decibels > -100.0f ? std::pow (10.0f, 0.05f * decibels) : 0.0f;

    auto* patch = playModel->getCurrentPatch();

    if (patch == nullptr)
        return;

    const int cacheIndex = playModel->getCacheIndexOfPatch (patch);

    // A patch that is not cached or has no graph yet has no mixer to set, so the fader movement is
    // dropped.
    if (cacheIndex < 0 || ! playModel->hasPatchGraph (cacheIndex))
        return;

    if (auto* mixer = playModel->getPatchMixer (cacheIndex))
    {
        const auto& parameters = mixer->getParameters();
        const int index = mixerParameterFor (controller);

        if (juce::isPositiveAndBelow (index, parameters.size()))
            parameters[index]->setValue (gain);
    }

    mixerStateCapture.post();
}

void FootSwitchChannel::MixerStateCapture::handleAsyncUpdate()
{
    if (owner.playModel != nullptr)
        owner.playModel->capturePatchMixerState();
}

// The first tap only stores its time, as there is no interval yet. Later taps write their interval
// into a ring, and the tempo is 60000 divided by the average, cut to a whole number: taps 500 ms
// apart give 120, taps 700 ms apart give 85.
void FootSwitchChannel::registerTap()
{
    const auto now = KVClock::now();
    // Each tap restarts the four seconds, so a pause of that length clears the sequence and the
    // next tap begins a new one. The last tempo stays.
    startTimer (tapResetTimer, tapResetMs);

    bool tempoChanged = false;

    {
        const juce::ScopedLock sl (valueLock);

        if (tapIndex != 0 || lastTapTime != 0)
        {
            tapIntervals[(size_t) tapIndex] = now - lastTapTime;
            tapIndex = (tapIndex + 1) % (int) tapIntervals.size();
        }

        juce::int64 sum = 0;
        int count = 0;

        for (auto interval : tapIntervals)
        {
            // A reset fills the ring with zeros, so the first zero marks the end of the recorded
            // intervals.
            if (interval <= 0)
                break;

            sum += interval;
            ++count;
        }

        if (count > 0)
        {
            const float average = (float) sum / (float) count;
            tapTempo.setValue ((int) (60000.0f / average));
            tempoChanged = true;
        }

        lastTapTime = now;
    }

    // Started after valueLock is released; the broadcast itself follows in timerCallback().
    if (tempoChanged)
        startTimer (tempoTimer, 1);
}

void FootSwitchChannel::timerCallback (int timerId)
{
    switch (timerId)
    {
        case tapResetTimer:
        {
            stopTimer (tapResetTimer);
            const juce::ScopedLock sl (valueLock);
            tapIndex = 0;
            lastTapTime = 0;
            tapIntervals.fill (0);
            break;
        }

        case switchTimer:
            stopTimer (switchTimer);
            switchBroadcaster.sendChangeMessage();
            break;

        case tempoTimer:
            stopTimer (tempoTimer);
            tempoBroadcaster.sendChangeMessage();
            break;

        case retryTimer:
            // Has to be stopped before restoreInput(), which may start it again for a device that
            // is still missing; the other order would cancel that new retry.
            stopTimer (retryTimer);
            restoreInput();
            break;

        default:
            break;
    }
}

//==============================================================================
void FootSwitchChannel::runAutoTestStep()
{
    auto* status = context != nullptr ? context->getGuitarStatus() : nullptr;

    if (status == nullptr || ! status->isHardwareOwner())
        return;

    auto& state = autoTestState();

    // Only the very first step of the process seeds the generator and sets the start time, so all
    // channels share one sequence and one clock.
    if (state.step == 0)
    {
        state.random.setSeedRandomly();
        state.startMs = KVClock::now();
    }

    // Step 0 counts too, so a first time is posted at once and then one every 4096 steps.
    if (state.step % progressLineEverySteps == 0)
        progressWriter.post (KVClock::now() - state.startMs);

    ++state.step;

    auto& random = state.random;

    // On average once in 256 steps, controller 67 or 68 is sent with value 1 on channel 1.
    if ((random.nextInt() & 0xff) == 0)
        injectFourBytes (0xb0, 67 + (random.nextInt() & 1), 1);

    for (int voice = 0; voice < numAutoTestVoices; ++voice)
    {
        // Each voice acts on average once in 64 steps, switching between note-on and note-off.
        if ((random.nextInt() & 63) != 0)
            continue;

        const int d = random.nextInt();
        const auto v = (size_t) voice;

        if (state.off[v])
        {
            // The two random fields add up to 0 to 46, so the note lies between 40 and 86, and the
            // correction keeps it in that range.
            int note = (d & 31) + ((d >> 5) & 15) + 40;
            note += noteCorrection[(note - 40) % 12];
            state.lastNote[v] = note;
            injectFourBytes (0x90, note, ((d >> 10) + 10) & 127);
        }
        else
        {
            injectFourBytes (0x80, state.lastNote[v], (d + 10) & 127);
        }

        state.off[v] = ! state.off[v];
    }
}

void FootSwitchChannel::injectFourBytes (int status, int data1, int data2)
{
    // The fourth byte is padding. MidiBuffer::addEvent() keeps only the length that the status
    // byte calls for, so three bytes reach the output.
    const juce::uint8 bytes[4] { (juce::uint8) status, (juce::uint8) data1, (juce::uint8) data2, 0 };
    handleIncomingMidiMessage (input.getOpenDevice(), juce::MidiMessage (bytes, 4));
}

//==============================================================================
void FootSwitchChannel::ProgressWriter::post (juce::int64 elapsedMs)
{
    // When the fifo is full the time is dropped, so the test step does not wait for the file to be
    // written.
    const auto scope = fifo.write (1);

    if (scope.blockSize1 > 0)
        elapsed[(size_t) scope.startIndex1] = elapsedMs;
    else if (scope.blockSize2 > 0)
        elapsed[(size_t) scope.startIndex2] = elapsedMs;
    else
        return;

    triggerAsyncUpdate();
}

void FootSwitchChannel::ProgressWriter::handleAsyncUpdate()
{
    auto file = juce::File::getCurrentWorkingDirectory().getChildFile (autoTestProgressFileName);

    // Several posts can be merged into one asynchronous update, so the fifo is drained until it is
    // empty.
    for (;;)
    {
        juce::int64 ms = 0;

        {
            // The read scope closes before the file is touched, which frees the slot for the test
            // step during slow disk access.
            const auto scope = fifo.read (1);

            if (scope.blockSize1 > 0)
                ms = elapsed[(size_t) scope.startIndex1];
            else if (scope.blockSize2 > 0)
                ms = elapsed[(size_t) scope.startIndex2];
            else
                break;
        }

        // Clamped at zero in case the clock was set back. 3725000 ms is 3725 seconds and is
        // written as 1:02:05.
        const auto seconds = juce::jmax ((juce::int64) 0, ms / 1000);
        const auto line = juce::String::formatted ("Auto-test %lld:%02d:%02d\n",
                                                   (long long) (seconds / 3600),
                                                   (int) ((seconds / 60) % 60),
                                                   (int) (seconds % 60));

        if (! file.appendText (line, false, false, nullptr))
            logWithTimestamp ("Could not write " + file.getFullPathName());
    }
}
