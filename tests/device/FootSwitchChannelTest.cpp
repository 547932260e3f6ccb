/*
 * Sends MIDI messages through a virtual input into the real channel and checks where each one ends
 * up: in the output buffer, in the play model's queue, or in switch, tempo, volume and mixer
 * values. Most tests go through `play`, which injects the messages, waits for their delivery, lets
 * the channel process them and returns what it passes on. Settings have to be stored before the
 * channel is built and loaded. Listener calls, mixer captures and the progress file come later on
 * the message thread, so the tests pump messages before checking them.
 */
#include "device/channels/FootSwitchChannel.h"

#include "base/AppSettings.h"
#include "support/ChannelStandIns.h"
#include "support/HardwareSimulator.h"
#include "support/KVTestFixture.h"
#include "support/ManualClock.h"
#include "support/RecordingPlayModel.h"
#include "support/ScopedVirtualMidiDevices.h"

#include <cmath>
#include <thread>

namespace
{
    using Bytes = std::vector<int>;
    using Change = RecordingPlayModel::Change;

    // Keeps references to the fixture's models, which are declared before it and so outlive it.
    // The command channel stays null except in the hold pedal test.
    class FootSwitchContext : public BareContext
    {
    public:
        FootSwitchContext (GuitarStatus& s, PlayModel& p) : status (s), playModel (p) {}
        GuitarStatus* getGuitarStatus() override      { return &status; }
        PlayModel* getPlayModel() override            { return &playModel; }
        IPlayModel* getPlayModelInterface() override  { return &playModel; }
        CommandChannel* getCommandChannel() override  { return commandChannel; }

        CommandChannel* commandChannel = nullptr;

    private:
        GuitarStatus& status;
        PlayModel& playModel;
    };

    // Change broadcasts are merged when several are pending, so the tests ask for more than zero
    // calls and not for an exact number.
    struct CountingListener : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override   { ++calls; }
        int calls = 0;
    };

    juce::MidiMessage messageOf (const Bytes& bytes)
    {
        std::vector<juce::uint8> raw (bytes.begin(), bytes.end());
        // The message copies the bytes, so the local vector may end here.
        return juce::MidiMessage (raw.data(), (int) raw.size());
    }

    // Positions are appended to the caller's vector, which is not cleared first.
    std::vector<Bytes> bytesOf (const juce::MidiBuffer& buffer, std::vector<int>* positions = nullptr)
    {
        std::vector<Bytes> result;

        for (const auto m : buffer)
        {
            result.emplace_back (m.data, m.data + m.numBytes);

            if (positions != nullptr)
                positions->push_back (m.samplePosition);
        }

        return result;
    }

    // Nothing passed on.
    const std::vector<Bytes> none;
}

/** The real channel reading a virtual "Pedals" input, with the play model
    recorded and the status model real.
*/
class FootSwitchChannelTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        pedals = devices.addInput ("Pedals");
        // Without hardware ownership a program change would pass through as plain MIDI and the
        // auto-test would do nothing.
        status.setHardwareOwner (true);
        // The device exists and its name is stored before loadSettings, which opens the input
        // named there.
        AppSettings::getInstance()->setValue ("footSwitch", "Pedals");
        channel = std::make_unique<FootSwitchChannel> (&host);
        ASSERT_TRUE (channel->loadSettings (&context));
    }

    void TearDown() override
    {
        // The channel has to go before the base fixture is torn down; left to member destruction,
        // it would go only afterwards.
        channel.reset();
        KVTestFixture::TearDown();
    }

    /** Sends the messages through the device and returns what the channel passes on. */
    std::vector<Bytes> play (const std::vector<Bytes>& messages, std::vector<int>* positions = nullptr)
    {
        for (auto& m : messages)
            pedals->inject (messageOf (m));

        // Without this wait the channel could process its queue before the injected messages have
        // arrived.
        EXPECT_TRUE (devices.waitUntilDelivered());
        channel->processPendingMessages();

        juce::MidiBuffer block;
        channel->takeOutput (block);
        return bytesOf (block, positions);
    }

    ScopedVirtualMidiDevices devices;
    std::shared_ptr<VirtualMidiDevices::Input> pedals;
    RecordingNotificationHost host;
    GuitarStatus status;
    RecordingPlayModel playModel;
    FootSwitchContext context { status, playModel };
    std::unique_ptr<FootSwitchChannel> channel;
};

TEST_F (FootSwitchChannelTest, PassesOnWhatItDoesNotActOnAndFansOutChannelNine)
{
    // Builds the expected copies, with channels counted from 1: 0xb0 on channels 1 and 2 gives
    // status bytes b0 and b1.
    auto onChannel = [] (int statusNibble, int d1, int d2, std::initializer_list<int> channels)
    {
        std::vector<Bytes> out;
        for (int c : channels)
            out.push_back ({ statusNibble | (c - 1), d1, d2 });
        return out;
    };

    // The fan-out leaves out channel 9 itself and channel 8, so one message becomes fourteen.
    const std::initializer_list<int> allButEightAndNine { 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16 };

    struct Case { const char* what; Bytes in; std::vector<Bytes> out; };
    // Switch controllers act on channels 1 and 8; the same number on channel 2 is ordinary MIDI
    // and passes. The rows run on one channel object, and the controller values they leave behind
    // are checked after the loop.
    const Case cases[] {
        { "sustain on channel 1",          { 0xb0, 64, 100 },  { { 0xb0, 64, 100 } } },
        { "next switch on channel 2",      { 0xb1, 67, 127 },  { { 0xb1, 67, 127 } } },
        { "next switch on channel 1",      { 0xb0, 67, 0 },    none },
        { "guitar volume on channel 8",    { 0xb7, 7, 90 },    none },
        { "controller on channel 9",       { 0xb8, 10, 33 },   onChannel (0xb0, 10, 33, allButEightAndNine) },
        { "pitch bend on channel 9",       { 0xe8, 0, 64 },    onChannel (0xe0, 0, 64, allButEightAndNine) },
        { "poly pressure on channel 9",    { 0xa8, 60, 5 },    onChannel (0xa0, 60, 5, allButEightAndNine) },
        { "note on channel 9",             { 0x98, 60, 100 },  { { 0x98, 60, 100 } } },
        { "program change on channel 3",   { 0xc2, 9 },        { { 0xc2, 9 } } },
        { "channel pressure",              { 0xd0, 40 },       none },
        { "clock",                         { 0xf8 },           none },
        { "system exclusive",              { 0xf0, 0x7e, 0x01, 0xf7 }, none },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<int> positions;
        EXPECT_EQ (play ({ c.in }, &positions), c.out);

        // Output is placed at sample 1, fan-out copies included.
        for (int p : positions)
            EXPECT_EQ (p, 1);
    }

    // Controllers on the recorded channel are kept, on other channels not.
    ASSERT_TRUE (channel->ccModel.values[64].isValid());
    EXPECT_EQ (channel->ccModel.values[64].getValue(), 100);
    EXPECT_TRUE (channel->ccModel.values[67].isValid());
    EXPECT_FALSE (channel->ccModel.values[10].isValid());

    // The output is handed over once.
    juce::MidiBuffer again;
    channel->takeOutput (again);
    EXPECT_TRUE (again.isEmpty());
}

TEST_F (FootSwitchChannelTest, SwitchesStepThePatchAndAnnounceOnTheMessageThread)
{
    CountingListener switches;
    channel->switchBroadcaster.addChangeListener (&switches);

    play ({ { 0xb0, 67, 127 } });
    // A patch step has kind 1 and carries its direction last: 1 for next, -1 for previous.
    EXPECT_EQ (playModel.takeChanges(), (std::vector<Change> { { 1, 0, 1 } }));
    EXPECT_EQ (playModel.updatesTriggered, 1);
    EXPECT_EQ (channel->getSwitchValue ("NEXTSWITCH")->getValue(), 127);

    // A release updates the switch value but queues no step.
    play ({ { 0xb0, 67, 0 } });
    EXPECT_TRUE (playModel.takeChanges().empty());
    // Switch names are matched without regard to case.
    EXPECT_EQ (channel->getSwitchValue ("nextSwitch")->getValue(), 0);

    // A value as low as 5 counts as a press. The second message is on channel 2, so just one step
    // is queued.
    play ({ { 0xb7, 68, 5 }, { 0xb1, 68, 5 } });
    EXPECT_EQ (playModel.takeChanges(), (std::vector<Change> { { 1, 0, -1 } }));
    EXPECT_EQ (channel->getSwitchValue ("prevSwitch")->getValue(), 5);
    EXPECT_EQ (channel->getSwitchValue ("modSwitch"), nullptr);

    // Controller 7 on a control channel is the guitar volume; elsewhere it is MIDI.
    EXPECT_EQ (play ({ { 0xb7, 7, 90 }, { 0xb2, 7, 10 } }), (std::vector<Bytes> { { 0xb2, 7, 10 } }));
    int volume = -1;
    EXPECT_TRUE (status.getVolumeValue (volume));
    EXPECT_EQ (volume, 90);

    // The listener has not been called from within the processing; its call arrives once the
    // message loop runs.
    EXPECT_EQ (switches.calls, 0);
    EXPECT_TRUE (pumpUntil ([&] { return switches.calls > 0; }));
    // The listener is a local that ends before the channel does, so it has to be removed here.
    channel->switchBroadcaster.removeChangeListener (&switches);
}

TEST_F (FootSwitchChannelTest, BankAndProgramSelectThroughThePlayModelQueue)
{
    struct Case { const char* what; std::vector<Bytes> in; std::vector<Change> queued; };
    // The bank carries over from row to row, so their order matters. After LSB 2, program 5 is
    // queued as 2 * 128 + 5 = 261, and the next row, which sends no bank, gives 2 * 128 + 6 = 262.
    // An MSB alone sets the LSB to 0: program 3 then gives 3, not 7 * 128 + 3. The bank's own
    // changes come ahead of the program.
    const Case cases[] {
        { "song by bank",            { { 0xb0, 0, 3 }, { 0xb0, 32, 2 }, { 0xc0, 5 } },
                                     { { 2, 3, 0 }, { 5, 0, 2 }, { 4, 0, 261 } } },
        { "no new bank",             { { 0xc0, 6 } },                  { { 4, 0, 262 } } },
        { "library on channel 8",    { { 0xb7, 0, 2 }, { 0xb7, 32, 7 }, { 0xc7, 1 } },
                                     { { 2, 7, 0 }, { 6, 0, 7 }, { 4, 0, 7 * 128 + 1 } } },
        { "MSB alone resets LSB",    { { 0xb0, 0, 1 }, { 0xc0, 3 } },   { { 2, 2, 0 }, { 4, 0, 3 } } },
        { "song by MSB 32",          { { 0xb0, 0, 32 }, { 0xc0, 0 } },  { { 2, 3, 0 }, { 5, 0, 0 }, { 4, 0, 0 } } },
        { "user hardware patches",   { { 0xb0, 0, 4 }, { 0xc0, 9 } },   { { 2, 5, 0 }, { 4, 0, 9 } } },
        { "master list",             { { 0xb0, 0, 0 }, { 0xc0, 9 } },   { { 2, 1, 0 }, { 4, 0, 9 } } },
        { "unknown bank",            { { 0xb0, 0, 9 }, { 0xc0, 9 } },   { { 2, 0, 0 }, { 4, 0, 9 } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int updatesBefore = playModel.updatesTriggered;
        EXPECT_EQ (play (c.in), none);
        EXPECT_EQ (playModel.takeChanges(), c.queued);
        // However many changes a row queues, the model is asked to update once.
        EXPECT_EQ (playModel.updatesTriggered, updatesBefore + 1);
    }

    // Without the hardware the program change is only MIDI, and the bank stays pending.
    status.setHardwareOwner (false);
    // The bank select is still absorbed; only the program change comes out.
    EXPECT_EQ (play ({ { 0xb0, 0, 1 }, { 0xc0, 4 } }), (std::vector<Bytes> { { 0xc0, 4 } }));
    EXPECT_TRUE (playModel.takeChanges().empty());

    status.setHardwareOwner (true);
    play ({ { 0xc0, 4 } });
    // The bank chosen without the hardware is applied now, ahead of the program.
    EXPECT_EQ (playModel.takeChanges(), (std::vector<Change> { { 2, 2, 0 }, { 4, 0, 4 } }));
}

TEST_F (FootSwitchChannelTest, MixerControllersSetLinearGainsThroughTheFaderLaw)
{
    RecordingMixer mixer;
    // Supplies nothing but a non-null address. No Patch lives here, so nothing may read through
    // the pointer.
    alignas (8) char patchStandIn = 0;
    playModel.currentPatch = reinterpret_cast<Patch*> (&patchStandIn);
    playModel.cacheIndex = 2;
    playModel.hasGraph = true;
    playModel.mixer = &mixer;

    // The faders have their top at 6 dB, and 10 to the power 6 / 20 is about 1.995 as a linear
    // gain.
    const float maximumGain = std::pow (10.0f, 6.0f / 20.0f);

    struct Case { int controller, value, parameter; float gain; };
    const Case cases[] {
        { 113, 0,   8,  0.0f },
        { 113, 127, 8,  maximumGain },
        { 110, 127, 20, maximumGain },
        { 111, 127, 0,  maximumGain },
        { 112, 0,   4,  0.0f },
        { 114, 127, 12, maximumGain },
        { 115, 127, 16, maximumGain },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.controller);
        // Taken anew for each row, so that every row has to bring exactly one capture of its own.
        const int capturesBefore = playModel.mixerCaptures;
        EXPECT_EQ (play ({ { 0xb0, c.controller, c.value } }), none);
        EXPECT_NEAR (mixer.getParameterValue (c.parameter), c.gain, 1.0e-4f);

        // The capture allocates and writes the patch: it runs on the message thread.
        EXPECT_EQ (playModel.mixerCaptures, capturesBefore);
        EXPECT_TRUE (pumpUntil ([&] { return playModel.mixerCaptures == capturesBefore + 1; }));
    }

    EXPECT_NEAR (maximumGain, 1.995f, 1.0e-3f);

    // Half way up is below unity gain (the law's lower sixth is far below).
    play ({ { 0xb0, 112, 64 } });
    // 64 / 127 is 0.504 of the travel, which the law puts at about -11.9 dB, a gain of about 0.26.
    EXPECT_GT (mixer.getParameterValue (4), 0.0f);
    EXPECT_LT (mixer.getParameterValue (4), 1.0f);

    // A graph without a mixer still captures; no graph or no patch does nothing.
    pumpMessages (20);
    playModel.mixer = nullptr;
    play ({ { 0xb0, 112, 127 } });
    // One capture per row, one for the value 64 above and one for this message.
    EXPECT_TRUE (pumpUntil ([&] { return playModel.mixerCaptures == (int) std::size (cases) + 2; }));

    playModel.hasGraph = false;
    play ({ { 0xb0, 112, 127 } });
    playModel.currentPatch = nullptr;
    play ({ { 0xb0, 112, 127 } });
    // Gives a wrongly requested capture time to arrive; without the wait the count would be read
    // too early to show it.
    pumpMessages (50);
    EXPECT_EQ (playModel.mixerCaptures, (int) std::size (cases) + 2);
}

TEST_F (FootSwitchChannelTest, TapTempoFollowsTheReplaceableClock)
{
    ManualClock clock;
    CountingListener tempo;
    channel->tempoBroadcaster.addChangeListener (&tempo);
    auto* tapTempo = channel->getSwitchValue ("tapTempo");

    // With the defaults the tap controller is the hold pedal, which wins.
    play ({ { 0xb0, 66, 127 } });
    EXPECT_FALSE (tapTempo->isValid());
    EXPECT_EQ (channel->getSwitchValue ("holdSwitch")->getValue(), 127);

    channel->setTapEnabled (true);
    auto tap = [&] (int value = 127) { play ({ { 0xb0, 66, value } }); };

    tap();
    // A first tap has no interval to measure, so there is no tempo yet.
    EXPECT_FALSE (tapTempo->isValid());
    clock.advance (500);
    tap();
    // 60000 / 500 ms gives 120 beats per minute.
    EXPECT_EQ (tapTempo->getValue(), 120);
    clock.advance (250);
    // The interval keeps running from the last press, so the tap that follows still measures 250
    // ms.
    tap (0);   // a release is not a tap
    EXPECT_EQ (tapTempo->getValue(), 120);
    tap();
    EXPECT_EQ (tapTempo->getValue(), 160);   // (500 + 250) / 2 ms

    // Four intervals at most are averaged: the oldest falls out.
    for (int i = 0; i < 4; ++i)
    {
        clock.advance (300);
        tap();
    }
    // Four taps 300 ms apart have pushed out both 500 and 250, which leaves 60000 / 300 = 200.
    EXPECT_EQ (tapTempo->getValue(), 200);
    EXPECT_TRUE (pumpUntil ([&] { return tempo.calls > 0; }));

    // The restart 4000 ms after the last tap forgets the old interval.
    EXPECT_TRUE (channel->isTimerRunning (0));
    // Called directly, so the test need not wait for the real timer.
    channel->timerCallback (0);
    clock.advance (60000);
    tap();
    // After the restart this counts as a first tap and the old tempo stays. Measured as an
    // interval, 60000 ms would have pulled the average down.
    EXPECT_EQ (tapTempo->getValue(), 200);
    clock.advance (1000);
    tap();
    EXPECT_EQ (tapTempo->getValue(), 60);

    channel->tempoBroadcaster.removeChangeListener (&tempo);
}

TEST_F (FootSwitchChannelTest, ControllerNumbersComeFromTheSettings)
{
    // The channel from SetUp was loaded with the default controller numbers, so a new one is built
    // once the settings are changed.
    channel.reset();
    auto* settings = AppSettings::getInstance();
    settings->setValue ("holdPedal", "64");
    settings->setValue ("nextChain", "80");
    settings->setValue ("prevChain", "81");

    channel = std::make_unique<FootSwitchChannel> (&host);
    ASSERT_TRUE (channel->loadSettings (&context));
    EXPECT_EQ (channel->getHoldPedalController(), 64);

    // Controller 67 is the next switch by default. With 80 in its place it is ordinary MIDI and
    // passes, while the other three are absorbed.
    EXPECT_EQ (play ({ { 0xb0, 64, 127 }, { 0xb0, 80, 1 }, { 0xb0, 81, 1 }, { 0xb0, 67, 1 } }),
               (std::vector<Bytes> { { 0xb0, 67, 1 } }));
    EXPECT_EQ (channel->getSwitchValue ("holdSwitch")->getValue(), 127);
    EXPECT_EQ (playModel.takeChanges(), (std::vector<Change> { { 1, 0, 1 }, { 1, 0, -1 } }));
}

TEST_F (FootSwitchChannelTest, MissingInputIsStoredAndRetried)
{
    struct InputStates : FootSwitchChannel::InputStateListener
    {
        void footSwitchInputStateChanged (bool open) override   { states.push_back (open); }
        std::vector<bool> states;
    } listener;
    channel->setInputStateListener (&listener);

    play ({ { 0xb0, 64, 100 } });
    ASSERT_TRUE (channel->ccModel.values[64].isValid());

    // Choosing a device that is not there still closes the old input, forgets its controller
    // values and stores the name; timer 3 then drives the retries.
    channel->setInputDevice ("Stage Pedals");
    EXPECT_FALSE (channel->isInputOpen());
    EXPECT_FALSE (channel->ccModel.values[64].isValid());
    EXPECT_EQ (channel->getInputName(), "Stage Pedals");
    EXPECT_EQ (AppSettings::getInstance()->getValue ("footSwitch"), "Stage Pedals");
    EXPECT_TRUE (channel->isTimerRunning (3));

    // Still missing at the retry: it keeps trying.
    channel->timerCallback (3);
    EXPECT_FALSE (channel->isInputOpen());
    EXPECT_TRUE (channel->isTimerRunning (3));

    // The stored name is "Stage Pedals": the retry finds the device although the case differs.
    auto stage = devices.addInput ("stage pedals");
    channel->timerCallback (3);
    EXPECT_TRUE (channel->isInputOpen());
    EXPECT_FALSE (channel->isTimerRunning (3));
    EXPECT_EQ (listener.states.back(), true);

    // The old device is no longer heard, the new one is.
    pedals->inject (messageOf ({ 0x90, 60, 1 }));
    stage->inject (messageOf ({ 0x90, 61, 1 }));
    // Nothing more is injected here; the call just collects what the two devices sent above.
    EXPECT_EQ (play ({}), (std::vector<Bytes> { { 0x90, 61, 1 } }));

    // The hardware's own ports are never offered.
    devices.addInput ("MIDIIN2 (Quillon Korvelline)");
    // The count is 3 while the list holds two names, so the count is no bound for indexing the
    // list.
    EXPECT_EQ (channel->getAvailableInputs(), 3);
    EXPECT_EQ (channel->getAvailableInputNames(), (juce::StringArray { "Pedals", "stage pedals" }));

    channel->closeInput();
    EXPECT_FALSE (channel->isInputOpen());
    EXPECT_EQ (listener.states.back(), false);
    // The listener is a local that ends before the channel, so it is detached first.
    channel->setInputStateListener (nullptr);
}

TEST_F (FootSwitchChannelTest, AutoTestWritesItsProgressOnlyOnTheMessageThread)
{
    ManualClock clock;
    const auto previousDirectory = juce::File::getCurrentWorkingDirectory();
    // The progress file is created in the current working directory, so the test moves to its own
    // folder and goes back at the end.
    root.setAsCurrentWorkingDirectory();
    const auto progress = root.getChildFile (FootSwitchChannel::autoTestProgressFileName);

    // Without the hardware it does nothing at all.
    status.setHardwareOwner (false);
    channel->runAutoTestStep();
    pumpMessages (50);
    EXPECT_FALSE (progress.exists());
    status.setHardwareOwner (true);

    // Collects the notes of all steps, as it is not cleared in between. A MidiBuffer keeps events
    // of equal position in the order they were added, which the balance check below relies on.
    juce::MidiBuffer output;
    auto runSteps = [&] (int count)
    {
        // The steps run on a thread of their own, so a file that appears only after pumping shows
        // that the writing was left to the message thread.
        std::thread audio ([&]
        {
            for (int i = 0; i < count; ++i)
            {
                channel->runAutoTestStep();
                channel->takeOutput (output);
            }
        });
        // Joining first means the buffer and the channel's state are not read while the steps
        // still run.
        audio.join();
    };

    runSteps (1);
    EXPECT_FALSE (progress.exists());
    ASSERT_TRUE (pumpUntil ([&] { return progress.exists(); }));
    EXPECT_EQ (progress.loadFileAsString(), "Auto-test 0:00:00\n");

    // 1 h 2 min 3 s and 400 ms; the odd milliseconds are dropped, giving 1:02:03.
    clock.advance ((1 * 3600 + 2 * 60 + 3) * 1000 + 400);
    runSteps (4096);
    pumpUntil ([&] { return progress.loadFileAsString().contains ("1:02:03"); });
    // The 4096 steps add a single line, so progress is not written at each step.
    EXPECT_EQ (progress.loadFileAsString(), "Auto-test 0:00:00\nAuto-test 1:02:03\n");

    // The notes are balanced per voice: never more than six sounding, and
    // every note-off names a note that is sounding.
    std::multiset<int> sounding;
    int notes = 0;

    for (const auto m : output)
    {
        const auto msg = m.getMessage();
        ASSERT_EQ (msg.getChannel(), 1);
        ASSERT_TRUE (msg.isNoteOnOrOff());
        ASSERT_GE (msg.getNoteNumber(), 38);
        ASSERT_LE (msg.getNoteNumber(), 87);

        // A note-on of velocity 0 is still one of the test's note-ons.
        if ((msg.getRawData()[0] & 0xf0) == 0x90)
        {
            sounding.insert (msg.getNoteNumber());
            ++notes;
        }
        else
        {
            auto it = sounding.find (msg.getNoteNumber());
            ASSERT_NE (it, sounding.end());
            // Erasing by iterator removes one voice; erasing by value would drop every voice that
            // sounds the same note.
            sounding.erase (it);
        }

        ASSERT_LE (sounding.size(), 6u);
    }

    // The estimate comes to about 192, so 100 leaves a wide margin.
    EXPECT_GT (notes, 100);   // about 6 * 4097 / 64 / 2

    // The patch steps went to the play model instead of the output.
    const auto changes = playModel.takeChanges();
    EXPECT_FALSE (changes.empty());

    for (auto& change : changes)
    {
        EXPECT_EQ (change.kind, 1);
        EXPECT_EQ (std::abs (change.extra), 1);
    }

    previousDirectory.setAsCurrentWorkingDirectory();
}

TEST_F (FootSwitchChannelTest, HoldPedalReachesTheHardwareWhileConnected)
{
    ManualClock clock;   // held still, so the link watchdog keeps the link
    HardwareSimulator simulator { devices };
    simulator.plugInReceiver();
    ProcessorStandIn processor { status };
    CommandChannel commandChannel (&context, &processor);
    context.commandChannel = &commandChannel;

    // Not connected yet: the pedal only sets the switch.
    ASSERT_TRUE (channel->loadSettings (&context));
    // Absorbed even without a link: a hold pedal message does not come out as MIDI.
    EXPECT_EQ (play ({ { 0xb0, 66, 127 } }), none);
    EXPECT_EQ (channel->getSwitchValue ("holdSwitch")->getValue(), 127);

    processor.start (commandChannel);
    simulator.setActiveSensing (true);
    ASSERT_TRUE (pumpUntil ([&] { return commandChannel.isConnected() && status.isLinkUp(); }));

    auto heardByReceiver = [&] (const std::vector<juce::uint8>& bytes)
    {
        const auto wire = simulator.receiver.getReceivedBytes();
        return std::count (wire.begin(), wire.end(), bytes);
    };
    // The press made before the link was up is not sent on afterwards.
    EXPECT_EQ (heardByReceiver ({ 0xb0, 66, 127 }), 0);

    EXPECT_EQ (play ({ { 0xb0, 66, 0 } }), none);
    EXPECT_EQ (channel->getSwitchValue ("holdSwitch")->getValue(), 0);
    // Polled, because the message reaches the receiver some time after `play` has returned.
    EXPECT_TRUE (pumpUntil ([&] { return heardByReceiver ({ 0xb0, 66, 0 }) > 0; }));

    processor.stop();
    simulator.setActiveSensing (false);
    commandChannel.close();
    context.commandChannel = nullptr;
    // Loading again with a null command channel makes the channel let go of the local one, which
    // ends with this test while the channel lives on until TearDown.
    channel->loadSettings (&context);
}
