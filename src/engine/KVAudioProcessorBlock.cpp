// The processor's block processing: where the hardware's input becomes model
// state. It runs on the audio thread (or on the message thread when no audio
// device runs): it allocates nothing for short messages, and whatever touches
// the desktop, a view or the outgoing queue is left to the message thread.
#include "KVAudioProcessor.h"
#include "ProductionTestRun.h"

#include "audio/graphs/MainGraph.h"
#include "device/models/GlobalSettings.h"
#include "device/models/GuitarStatus.h"
#include "device/models/HardwareParameters.h"
#include "device/messages/KVStandardMessage.h"
#include "firmware/RK4Processor.h"
#include "patches/record/Patch.h"
#include "play/PlayModel.h"

namespace
{
    constexpr int activeSensing = 0xfe;
    constexpr int systemExclusive = 0xf0;
    constexpr int blockParameterChannel = 8;   // parameter pairs: CC 31 number, CC 63 value
    constexpr int blockFanOutChannel = 9;      // block controllers on it reach every other channel but 8
    constexpr int timerTestBlocks = 20000;
    constexpr int noteChannelsPerSide = 10;
    constexpr int holdSoundChannel = 7;

    // The navigation modes in which the hold sound's notes are not shown.
    constexpr int navigationModeHoldIgnoredA = 7, navigationModeHoldIgnoredB = 2;

    // The low nibble counts channels from 0, so a status byte of 0xb7 is channel 8.
    int channelOf (int status) noexcept      { return (status & 0x0f) + 1; }

    /** A channel message long enough for its kind, or any system message. */
    bool isComplete (const juce::uint8* data, int size) noexcept
    {
        // The size test comes first because data[0] may not be read from an empty message. A
        // controller such as 0xb7 needs three bytes and a program change two, while a system
        // message passes with its status byte alone, so code that reads further into one must
        // check its length itself.
        return size >= 1 && (data[0] >= 0xf0 || size >= juce::MidiMessage::getMessageLengthFromFirstByte (data[0]));
    }

    /** Channels 11 to 16 play the same strings as 1 to 6. */
    int stringChannelOf (int channel) noexcept
    {
        // Channel 13 gives 3, and channels 7 to 10 come back unchanged, so callers still have to
        // sort those out.
        return channel <= noteChannelsPerSide ? channel : channel - noteChannelsPerSide;
    }
}

//==============================================================================
void KVAudioProcessor::prepareBlockProcessing()
{
    // Room for a burst of hardware input, so draining it never allocates.
    hardwareInput.ensureSize (4096);

    // Creates the timers the block processing restarts, so that restarting
    // them from the audio thread never allocates.
    for (auto id : { audioWatchdogTimer, buttonPairTimer, buttonRepeatTimer })
    {
        startTimer (id, 1000);
        stopTimer (id);
    }
}

// A block that arrives through this overload counts as coming from a device, so it feeds the audio
// watchdog.
void KVAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& blockMidi)
{
    processBlock (buffer, blockMidi, true);
}

// The order matters here: hardware input is turned into state first, then the messages of the foot
// switches and the player join the block's own, and only then are these routed and handed to the
// graph. Self-driven blocks take the same path but leave the watchdog alone.
void KVAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& blockMidi, bool fromDevice)
{
    // Output channels without a matching input can hold leftovers of an earlier block, which would
    // be heard if the graph adds to them.
    if (! buffer.hasBeenCleared())
        for (int channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
            buffer.clear (channel, 0, buffer.getNumSamples());

    // Clearing keeps the room reserved in prepareBlockProcessing, so refilling the buffer needs no
    // allocation for a normal burst.
    hardwareInput.clear();

    // Without an open input the buffer stays empty, and processMidi then merely steps its
    // countdown and resets its activity flags.
    if (commandChannel.isConnected() && commandChannel.isInputOpen())
        commandChannel.takeIncoming (hardwareInput);

    if (productionTestRun != nullptr)
        productionTestRun->blockStep();

    footSwitchChannel.processPendingMessages();
    footSwitchChannel.takeOutput (blockMidi);

    if (playModel != nullptr && playModel->autoTest_)
        footSwitchChannel.runAutoTestStep();

    // The player writes into the same buffer as the host and the foot switches, so its messages
    // also pass through routeBlockMidi below.
    midiPlayer.takeOutput (blockMidi);

    processMidi (hardwareInput);
    routeBlockMidi (blockMidi);

    // Queueing allocates: the message thread queues the all-notes-off messages.
    if (allNotesOffRequested.exchange (false) && commandChannel.isConnected())
    {
        // The exchange in the condition runs before the connection test, so a request made while
        // nothing is connected is used up here and not kept for later. A request that trackRpn
        // raised in this block's hardware input is already seen, because processMidi has run.
        blockNotices.allNotesOff = true;
        blockNotices.triggerAsyncUpdate();
    }

    mainGraph->setPlayHead (getPlayHead());

    if (fromDevice)
        mainGraph->processBlock (buffer, blockMidi);
    else
        mainGraph->processSelfDrivenBlock (buffer, blockMidi);

    if (fromDevice && audioCallback != nullptr)
    {
        // The exchange lets the callback hear of living audio just once, on the first device block
        // after the flag was cleared, and not on each block.
        if (! audioAlive.exchange (true))
            audioCallback->setAudioAlive (true);

        // Each device block pushes the deadline back by 500 ms, so the timer fires only after half
        // a second without one.
        startTimer (audioWatchdogTimer, 500);
    }

    if (rk4Processor != nullptr)
        rk4Processor->handleIncomingMessages();
}

//==============================================================================
void KVAudioProcessor::processMidi (const juce::MidiBuffer& messages)
{
    // The message thread's timers set the count back; it runs out only while they stand still.
    if (int count = timerTestCountdown.load(); count > 0)
    {
        // A count of zero means that no timer test runs. When a running count goes from 1 to 0,
        // the notice is raised and the count starts again at 20000, so a lasting standstill is
        // reported repeatedly.
        if (--count == 0)
        {
            blockNotices.timerTestExpired = true;
            blockNotices.triggerAsyncUpdate();
            count = timerTestBlocks;
        }

        timerTestCountdown = count;
    }

    // The two flags live differently: noteActivity stays set for the rest of the batch once a note
    // came, while bendActivity is judged afresh for each message other than active sensing.
    noteActivity = false;
    bendActivity = false;
    bool first = true;
    auto* status = guitarStatus.get();

    for (const auto metadata : messages)
    {
        const auto* data = metadata.data;
        const int size = metadata.numBytes;

        // A short or malformed message is dropped before it is read.
        if (! isComplete (data, size))
            continue;

        const int statusByte = data[0];

        // Active sensing is merely a sign of life. It neither uses up the first-message check
        // below nor reaches the reply test, the log or the parsing.
        if (statusByte == activeSensing)
        {
            if (status != nullptr)
                status->handleDeviceActivity();
        }
        else
        {
            // The traffic light and the device's sign of life are driven by the first real message
            // of a batch alone, so a dense burst costs one update and not one per message.
            if (first)
            {
                first = false;

                if (status != nullptr)
                {
                    if ((statusByte & 0xf0) == 0xb0)
                    {
                        const int controller = data[1];

                        // Parameter pairs and the channel mode controllers from 120 up do not
                        // flash the traffic light. Controller 31, for example, counts as device
                        // activity below but causes no flash.
                        if (controller != 31 && controller != 63 && controller < 120)
                            status->flashMidiTraffic();

                        // The pair 28 and 60 is the reverse case: it flashes the light but is not
                        // taken as a sign of life from the device.
                        if (controller != 28 && controller != 60)
                            status->handleDeviceActivity();
                    }
                    else if (statusByte != systemExclusive)
                    {
                        status->flashMidiTraffic();
                        status->handleDeviceActivity();
                    }
                }
            }

            bendActivity = false;

            // Short messages live inside the MidiMessage; only system-exclusive ones allocate.
            const auto message = metadata.getMessage();

            if (productionTestRun != nullptr)
                productionTestRun->incomingMessage (message);

            if (isComLogOn())
            {
                static const juce::String incomingPrefix ("incoming <");
                logMidiMessage (message, incomingPrefix);
            }

            // This is asked for every message that gets here, whatever its kind, before the
            // switch. The parameter handlers use the answer to tell a reply from a value the
            // hardware sent by itself.
            const bool isReply = commandChannel.ackTest (message);
            const int channel = channelOf (statusByte);

            switch (statusByte & 0xf0)
            {
                case 0x80:
                case 0x90:
                    handleNote (message, channel);
                    break;

                case 0xb0:
                {
                    // Both data bytes can be read without a further check, because isComplete has
                    // dropped controllers shorter than three bytes.
                    const int controller = data[1], value = data[2];

                    // The factory test reads the guitar's volume knob itself.
                    if (controller == 7 && channel == 1 && productionTestRun != nullptr)
                        productionTestRun->volumeReport (value);

                    // The tracker has to see the controllers of all channels, since a foreign one
                    // breaks off its sequence. When it returns true the message is used up and
                    // goes no further.
                    if (trackRpn (controller, value, channel))
                        break;

                    if (channel == blockParameterChannel)
                    {
                        // Traffic on channel 8 clears the mark, so the next bend range
                        // announcement can count as a restart in trackRpn again.
                        bendRangeReported = false;
                        handleChannel8Controller (controller, value, isReply);
                    }
                    else if (controller == 28)
                    {
                        // Outside channel 8 the pair is controller 28 for the number and 60 for
                        // the value. The number is a member, so the two may arrive in different
                        // blocks: 28 with 45, then 60 with 90, sets the volume to 90 if it is a
                        // reply.
                        deviceParameter = value;
                    }
                    else if (controller == 60)
                    {
                        handleDeviceProgramParameter (deviceParameter, value, isReply);
                    }
                    break;
                }

                case 0xe0:
                    handleBend (message, channel);
                    break;

                case 0xf0:
                    // Other system messages share the high nibble 0xf0 and land here too, but only
                    // system-exclusive ones go to the play model.
                    if (statusByte == systemExclusive && playModel != nullptr)
                        playModel->receiveSysex (message);
                    break;

                default:
                    break;
            }
        }

        if (noteActivity || bendActivity)
        {
            if (status != nullptr)
                status->stringNotesBroadcaster.sendChangeMessage();

            // The flag is set before the trigger so that the handler finds it. Further triggers
            // before the handler runs merge into one update.
            blockNotices.activity = true;
            blockNotices.triggerAsyncUpdate();
        }
    }
}

void KVAudioProcessor::handleNote (const juce::MidiMessage& message, int channel)
{
    const auto* data = message.getRawData();
    const int note = data[1];
    // A note-on with velocity 0 is a note-off by MIDI convention, so 0x90 60 0 releases note 60.
    const bool noteOn = ! ((data[0] & 0xf0) == 0x80 || data[2] == 0);

    // Set before the status check, so playing is reported as activity even when there is no guitar
    // status to show it.
    noteActivity = true;

    auto* status = guitarStatus.get();

    if (status == nullptr)
        return;

    const int k = stringChannelOf (channel);

    if (k >= 1 && k <= 6)
    {
        // The real channel goes in, not k, because the two channel ranges have their own
        // transpositions. Channel 13 passes index 12 here and still lands on string index 2 below.
        const int shown = transposeForDisplay (channel - 1, note);

        if (status->getLevelAssignMode() > 0)
        {
            // The string is known once its level is reported.
            if (noteOn)
                status->setPendingStringNote (shown);
            else
                status->releaseNote (shown);
        }
        else
        {
            status->handleStringNote (k - 1, shown, noteOn);
        }
    }
    else if (k == holdSoundChannel && playModel != nullptr)
    {
        const int mode = playModel->navigationMode_;

        // This leaves before note-on and note-off part ways, so releases are skipped in these
        // modes as well.
        if (mode == navigationModeHoldIgnoredA || mode == navigationModeHoldIgnoredB)
            return;

        const int shown = transposeForDisplay (holdSoundChannel - 1, note);

        if (noteOn)
            status->setPendingHoldNote (shown);
        else
            status->releaseNote (shown);
    }
}

// The hardware sends notes with the sound's transposition added, and subtracting it gives the note
// to show: with a transposition of 12, note 64 is shown as 52. The table holds sounds 1 to 4 at 0
// to 3 and the hold sound at 4, as refreshSplitAndTranspose fills it.
int KVAudioProcessor::transposeForDisplay (int channelIndex, int note) const noexcept
{
    const int channel = channelIndex + 1;

    // With splitLowString at 2, channels 1 and 2 use the first sound and channels 3 to 6 the
    // second.
    if (channel >= 1 && channel <= 6)
        return note - soundTransposes[channelIndex < splitLowString ? 0 : 1];

    if (channel == holdSoundChannel)
        return note - soundTransposes[4];

    // The channel here counts from 1, hence the less-or-equal where the lower range uses
    // less-than. With splitHighString at 2, channels 11 and 12 use entry 2 and channels 13 to 16
    // entry 3.
    if (channel >= 11 && channel <= 16)
        return note - soundTransposes[channel - noteChannelsPerSide <= splitHighString ? 2 : 3];

    return note;
}

void KVAudioProcessor::handleBend (const juce::MidiMessage& message, int channel)
{
    const auto* data = message.getRawData();
    // The two 7-bit halves arrive low half first, so the bytes 0 and 64 make 8192.
    const int bend = data[2] * 128 + data[1];

    // If neither setting supplies a range it stays 0, and the bend then comes out as no movement
    // at all.
    int range = 0;

    if (globalSettings != nullptr)
    {
        auto& patchRangeEnabled = globalSettings->getGlobal (GlobalSettings::enablePatchBendRange);
        auto& globalRange = globalSettings->getGlobal (GlobalSettings::bendRange);
        auto* patch = currentPatch;

        // The patch's own range needs three things: a valid switch, the switch turned on, and a
        // current patch. Failing one of them, the global range is used.
        if (patchRangeEnabled.isValid() && patchRangeEnabled.getValue() != 0 && patch != nullptr)
            range = patch->getBendRange();
        else if (globalRange.isValid())
            range = globalRange.getValue();
    }

    // With a range of 2, a bend value of 12287 gives 4096 / 8191 * 2, about one semitone up. A
    // wheel at rest gives next to nothing, which the threshold of 0.2 below keeps from counting as
    // activity.
    const float semitones = (float) (bend - 8191) / 8191.0f * (float) range;
    bendActivity = std::abs (semitones) > 0.2f;

    auto* status = guitarStatus.get();

    if (status == nullptr)
        return;

    const int k = stringChannelOf (channel);

    if (k == holdSoundChannel)
    {
        status->setBendOnSoundingString (semitones);
        return;
    }

    int string = k - 1;

    // During level assignment the channel does not tell the string, so the bend goes to the string
    // that sounds, if there is one.
    if (status->getLevelAssignMode() > 0)
        if (const int sounding = status->findSoundingString(); sounding >= 0)
            string = sounding;

    // Channels 8 to 10 lead to string numbers 7 to 9, which do not exist, so their bends are
    // dropped here unless a sounding string took their place.
    if (string <= 5)
        status->setStringBend (string, semitones);
}

// Follows the four controllers 101, 100, 6 and 38, which must come in this order on one channel,
// with one state for each step reached. Another controller in between, even on a different
// channel, resets it. The result is true only when a finished sequence is consumed as an
// announcement; the earlier steps are still handled normally by processMidi.
bool KVAudioProcessor::trackRpn (int controller, int value, int channel)
{
    switch (rpn.state)
    {
        case 0:
            if (controller == 101 && value == 0)
            {
                rpn.state = 1;
                rpn.channel = channel;
            }
            return false;

        case 1:
            if (controller == 100 && channel == rpn.channel)
            {
                rpn.state = 2;
                rpn.parameterLsb = value;
            }
            else
            {
                rpn.state = 0;
            }
            return false;

        case 2:
            if (controller == 6 && channel == rpn.channel)
            {
                rpn.state = 3;
                // The coarse half is kept shifted and the fine half is added on controller 38, so
                // 2 followed by 0 makes 256.
                rpn.value = value * 128;
            }
            else
            {
                rpn.state = 0;
            }
            return false;

        default:
            break;
    }

    // The sequence ends here whether or not the last controller fits, so the next one must begin
    // with 101 again.
    rpn.state = 0;

    if (controller != 38 || channel != rpn.channel)
        return false;

    rpn.value += value;

    // The controller announces its pitch-bend range on its own when it
    // (re)starts; outside a transfer that calls for a fresh initialisation.
    const bool idle = playModel != nullptr && ! playModel->isFirmwareUpdateInProgress()
                       && playModel->getLastDownloadedPatch() < 0 && playModel->getLastSentPatch() < 0;

    if (! idle || bendRangeReported || channel != 1)
        return false;

    // Registered parameter 0 is the pitch-bend range. An announcement during our own
    // initialisation must not start another one. Only flags are raised, because this may be the
    // audio thread: processBlock picks up the first and the connection state machine the second.
    if (! initialising && rpn.parameterLsb == 0)
    {
        allNotesOffRequested = true;
        initControllerRequested = true;
    }

    return true;
}

// A value on controller 63 belongs to the number last sent on 31, which is kept across blocks, so
// several values may follow one number. Without a guitar status the tuner and level reports are
// dropped, but parameter pairs still work.
void KVAudioProcessor::handleChannel8Controller (int controller, int value, bool isReply)
{
    auto* status = guitarStatus.get();

    switch (controller)
    {
        case 29:  if (status != nullptr) status->setTunerNote (value); break;
        case 30:  if (status != nullptr) status->setStringLevel (value); break;
        case 31:  selectedParameter = value; break;
        case 61:  if (status != nullptr) status->setTunerValue (value); break;
        case 63:  handleParameterChange (selectedParameter, value, isReply); break;
        default:  break;
    }
}

// Returns whether the number is a known one, not whether something was stored. Values are taken
// over only from replies, so an unasked report is recognised but changes no setting.
bool KVAudioProcessor::handleDeviceProgramParameter (int parameter, int value, bool isReply)
{
    auto* settings = globalSettings.get();

    switch (parameter)
    {
        case 40:
            // Programs above 79 are recognised but not taken over.
            if (isReply && value <= 79 && settings != nullptr)
                settings->setProgramFromDevice (value);
            return true;

        case 41:
        case 44:
            if (isReply && settings != nullptr)
                settings->setBankLsbFromDevice (value);
            return true;

        case 45:
            if (isReply && settings != nullptr)
                settings->setVolumeFromDevice (value);
            return true;

        default:
            break;
    }

    return (parameter >= 12 && parameter <= 15) || (parameter >= 20 && parameter <= 29);
}

//==============================================================================
void KVAudioProcessor::routeBlockMidi (const juce::MidiBuffer& blockMidi)
{
    // The store's activity is read once per block, and only when a message needs it.
    int active = -1;
    auto isActiveNow = [this, &active]
    {
        if (active < 0)
            active = isActive() ? 1 : 0;

        return active == 1;
    };

    auto handToFootSwitches = [this] (const juce::MidiMessage& m)
    {
        footSwitchChannel.handleIncomingMidiMessage (nullptr, m);
    };

    auto fanOut = [&handToFootSwitches] (const juce::uint8* data, int size)
    {
        // Missing bytes become 0, so a two-byte message is copied without reading past its end.
        juce::uint8 bytes[3] { data[0], size > 1 ? data[1] : (juce::uint8) 0, size > 2 ? data[2] : (juce::uint8) 0 };

        for (int channel = 1; channel <= 16; ++channel)
        {
            if (channel == blockParameterChannel || channel == blockFanOutChannel)
                continue;

            // Only the channel nibble is replaced: 0xb8 goes out as 0xb0 for channel 1 and as 0xbf
            // for channel 16, fourteen copies in total.
            bytes[0] = (juce::uint8) ((data[0] & 0xf0) | (channel - 1));
            handToFootSwitches (juce::MidiMessage (bytes, juce::jmin (3, size)));
        }
    };

    for (const auto metadata : blockMidi)
    {
        const auto* data = metadata.data;
        const int size = metadata.numBytes;

        if (! isComplete (data, size) || data[0] >= 0xf0)
            continue;

        const int kind = data[0] & 0xf0;
        const int channel = channelOf (data[0]);

        if (kind == 0xc0)
        {
            if (channel == blockParameterChannel && isActiveNow())
                handToFootSwitches (metadata.getMessage());
        }
        else if (kind == 0xb0)
        {
            const int controller = data[1], value = data[2];

            switch (controller)
            {
                case 0: case 32: case 66: case 67: case 68:
                    if (channel == blockParameterChannel && isActiveNow())
                        handToFootSwitches (metadata.getMessage());
                    break;

                // Unlike the controllers above, these reach the foot switches even when this
                // instance is not the active one.
                case 110: case 111: case 112: case 113: case 114: case 115:
                    if (channel == blockParameterChannel)
                        handToFootSwitches (metadata.getMessage());
                    break;

                case 7:
                    // The activity test stands last so that the store is not read for messages
                    // that fail the cheaper tests.
                    if ((channel == 1 || channel == blockParameterChannel) && guitarStatus != nullptr && isActiveNow())
                        guitarStatus->setVolumeValue (value);
                    break;

                case 31:
                    if (channel == blockParameterChannel && isActiveNow())
                        blockParameter = value;
                    // Kept apart from selectedParameter, so a pair in the block's MIDI cannot mix
                    // with one arriving from the hardware.
                    break;

                case 63:
                    if (channel == blockParameterChannel && blockParameter == HardwareParameter::GTR_STATE
                         && guitarStatus != nullptr && isActiveNow())
                        guitarStatus->setGuitarState (value);
                    break;

                default:
                    // Only controllers without a case of their own are spread. Controller 7 on
                    // channel 9, for example, ends in its own case and is not copied.
                    if (channel == blockFanOutChannel)
                        fanOut (data, size);
                    break;
            }
        }
        else if ((kind == 0xe0 || kind == 0xa0) && channel == blockFanOutChannel)
        {
            fanOut (data, size);
        }
    }
}

//==============================================================================
void KVAudioProcessor::queueAllNotesOff()
{
    for (int channel = 1; channel <= 16; ++channel)
    {
        for (int controller : { 123, 120 })
        {
            // The connection is tested before each of the 32 messages, so queueing stops as soon
            // as it is lost.
            if (! commandChannel.isConnected())
                return;

            auto* message = new KVStandardMessage (juce::MidiMessage::controllerEvent (channel, controller, 0));
            message->clearExpectsReply();
            commandChannel.addMessageToOutgoingQueue (message);
        }
    }
}

// Runs on the message thread and may serve several blocks at once. Each flag is taken with an
// exchange, so a notice raised while this runs is kept for the next update and none is handled
// twice.
void KVAudioProcessor::BlockNotices::handleAsyncUpdate()
{
    if (activity.exchange (false))
    {
        owner.startTimer (screenSaverTimer, 30000);

        // The desktop is asked only when the screen saver was still enabled, not on each burst of
        // playing. The timer above is pushed back by 30 seconds every time.
        if (owner.screenSaverEnabled.exchange (false))
            juce::Desktop::setScreenSaverEnabled (false);
    }

    if (timerTestExpired.exchange (false))
        owner.setStatusText ("Timer test expired.");

    if (allNotesOff.exchange (false))
        owner.queueAllNotesOff();
}
