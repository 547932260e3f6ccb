/*
 * Drives a HardwareSynthChannel against virtual MIDI devices, covering how it stores, opens,
 * retries and closes its output, which ports it offers, and when it sends. The fixture connects
 * the channel to a context whose status, play model and command channel a test can change between
 * calls, and to a listener that records each reported open state. Retries hang on timer 0, which
 * the tests fire by calling the callback themselves instead of waiting. Device names are persisted
 * in the application settings, so a second channel can pick up what the first one stored.
 */
#include "device/channels/HardwareSynthChannel.h"

#include "base/AppSettings.h"
#include "device/midi/KVPortNames.h"
#include "support/ChannelStandIns.h"
#include "support/KVTestFixture.h"
#include "support/ManualClock.h"
#include "support/RecordingPlayModel.h"
#include "support/ScopedVirtualMidiDevices.h"

namespace
{
    // Hands the channel the fixture's own objects and owns none of them. The command channel is
    // held as a reference to the fixture's pointer, so a command channel created in the middle of
    // a test becomes visible without building a new context.
    class SynthContext : public BareContext
    {
    public:
        SynthContext (GuitarStatus& s, PlayModel& p, CommandChannel*& c) : status (s), playModel (p), channel (c) {}
        GuitarStatus* getGuitarStatus() override      { return &status; }
        PlayModel* getPlayModel() override            { return &playModel; }
        IPlayModel* getPlayModelInterface() override  { return &playModel; }
        CommandChannel* getCommandChannel() override  { return channel; }

    private:
        GuitarStatus& status;
        PlayModel& playModel;
        CommandChannel*& channel;
    };

    // Keeps the whole history of reports, so a test can compare either the full sequence or just
    // the latest state.
    struct OutputStates : HardwareSynthChannel::OutputStateListener
    {
        void hardwareSynthOutputStateChanged (bool open) override   { states.push_back (open); }
        std::vector<bool> states;
    };

    // Reads the persisted value directly, which separates what was stored from what the channel
    // says its output is.
    juce::String synthSetting()   { return AppSettings::getInstance()->getValue ("hardwareSynth"); }
}

class HardwareSynthChannelTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        channel = std::make_unique<HardwareSynthChannel>();
        channel->setContext (&context);
        channel->setOutputStateListener (&listener);
    }

    void TearDown() override
    {
        // The synth channel goes before the command channel, which it can still reach through its
        // context, and both go before the base fixture is taken down.
        channel.reset();
        commandChannel.reset();
        KVTestFixture::TearDown();
    }

    ScopedVirtualMidiDevices devices;
    GuitarStatus status;
    RecordingPlayModel playModel;
    CommandChannel* commandChannelPointer = nullptr;
    // Must stay below the three members it refers to and above the channel that uses it: members
    // are built in this order and destroyed in reverse.
    SynthContext context { status, playModel, commandChannelPointer };
    std::unique_ptr<CommandChannel> commandChannel;
    OutputStates listener;
    std::unique_ptr<HardwareSynthChannel> channel;
};

TEST_F (HardwareSynthChannelTest, NothingStoredOpensNothingAndRetriesNothing)
{
    devices.addOutput ("Synth");
    // A device is present, so the refusal comes from the empty setting and not from a lack of
    // ports.
    EXPECT_FALSE (channel->restoreOutput());
    EXPECT_FALSE (channel->isOutputOpen());
    EXPECT_FALSE (channel->isTimerRunning (0));
    EXPECT_TRUE (channel->getOutputName().isEmpty());
}

// Follows one stored name through its whole life: missing, found by a retry, closed by suspension,
// reopened, and finally restored by a second channel.
TEST_F (HardwareSynthChannelTest, MissingDeviceIsStoredAndOpenedAtTheRetryOnceItIsThere)
{
    channel->setOutputDevice ("Synth");
    EXPECT_FALSE (channel->isOutputOpen());
    EXPECT_EQ (synthSetting(), "Synth");
    EXPECT_EQ (channel->getOutputName(), "Synth");
    EXPECT_TRUE (channel->isTimerRunning (0));
    // The failed attempt is reported too, exactly once.
    EXPECT_EQ (listener.states, std::vector<bool> { false });

    // A retry that finds nothing must leave the timer running, or a device plugged in later would
    // go unnoticed.
    channel->timerCallback (0);
    EXPECT_FALSE (channel->isOutputOpen());
    EXPECT_TRUE (channel->isTimerRunning (0));

    // Differs from the stored name only in case. It still has to match, and the setting must keep
    // its stored spelling.
    auto synth = devices.addOutput ("SYNTH");
    channel->timerCallback (0);
    EXPECT_TRUE (channel->isOutputOpen());
    EXPECT_FALSE (channel->isTimerRunning (0));
    EXPECT_EQ (listener.states.back(), true);
    EXPECT_EQ (synth->getNumOpenConnections(), 1);
    EXPECT_EQ (synthSetting(), "Synth");

    // Suspending closes it and resuming reopens the stored one.
    channel->setSuspended (true);
    EXPECT_FALSE (channel->isOutputOpen());
    EXPECT_EQ (synth->getNumOpenConnections(), 0);
    EXPECT_EQ (listener.states.back(), false);
    // No retry may be pending while suspended, since it would reopen the port that suspension has
    // just closed.
    EXPECT_FALSE (channel->isTimerRunning (0));

    channel->setSuspended (false);
    EXPECT_TRUE (channel->isOutputOpen());
    EXPECT_EQ (synth->getNumOpenConnections(), 1);

    // A fresh channel reopens the stored device on its own.
    channel.reset();
    // The count is back at zero before the second channel starts, so the old channel has released
    // the port.
    EXPECT_EQ (synth->getNumOpenConnections(), 0);
    HardwareSynthChannel restored;
    restored.setContext (&context);
    EXPECT_TRUE (restored.restoreOutput());
    EXPECT_EQ (restored.getOutputName(), "Synth");
}

TEST_F (HardwareSynthChannelTest, DeviceThatRefusesToOpenIsRetried)
{
    using Failure = VirtualMidiDevices::Output::OpenFailure;

    // A port that is listed can still fail in two ways, by giving back null or by throwing. Both
    // have to end in the same state: closed, reported as closed, with the retry timer running.
    for (auto failure : { Failure::returnsNull, Failure::throwsException })
    {
        auto synth = devices.addOutput ("Synth");
        synth->setFailOnOpen (failure);

        channel->setOutputDevice ("Synth");
        EXPECT_FALSE (channel->isOutputOpen());
        EXPECT_EQ (listener.states.back(), false);
        EXPECT_TRUE (channel->isTimerRunning (0));

        synth->setFailOnOpen (Failure::none);
        channel->timerCallback (0);
        EXPECT_TRUE (channel->isOutputOpen());

        // Closes and removes the device so that the next pass again starts with a single port
        // called Synth.
        channel->closeOutput();
        devices.removeOutput (synth);
    }
}

// The fourth output is withheld only when three things hold together: the play model is
// identified, the hardware is connected, and the command channel's output is the rk4Out port.
TEST_F (HardwareSynthChannelTest, FootControllersFourthOutputIsHiddenWhileTheLinkRunsThroughIt)
{
    devices.addOutput ("Synth");
    devices.addOutput (HardwareSynthChannel::rk4FourthOut);
    devices.addOutput (KVPortNames::rk4Out);
    devices.addInput (KVPortNames::rk4In);

    // The command channel on the foot controller's pass-through port.
    ProcessorStandIn processor (status);
    commandChannel = std::make_unique<CommandChannel> (&context, &processor);
    commandChannelPointer = commandChannel.get();
    processor.start (*commandChannel);

    // Null while the receiver's port is absent, so it also tells the count check below how many
    // ports to expect.
    std::shared_ptr<VirtualMidiDevices::Output> receiver;

    struct Case { bool identified, connected; juce::String commandOutput; bool hidden; };
    // The first row meets all three conditions; each later row breaks exactly one of them, so a
    // condition that was ignored would show up in its own row.
    const Case cases[] {
        { true,  true,  KVPortNames::rk4Out,        true },
        { false, true,  KVPortNames::rk4Out,        false },
        { true,  false, KVPortNames::rk4Out,        false },
        { true,  true,  KVPortNames::korvellineOut, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.identified) + juce::String ((int) c.connected) + c.commandOutput);
        // The channel takes the receiver's own port when it is there.
        if (c.commandOutput == KVPortNames::korvellineOut && receiver == nullptr)
            receiver = devices.addOutput (KVPortNames::korvellineOut);
        else if (c.commandOutput != KVPortNames::korvellineOut && receiver != nullptr)
            devices.removeOutput (std::exchange (receiver, nullptr));

        // Closing and reopening makes the command channel choose its port again from the devices
        // now present. The asserts confirm that choice before anything is concluded from it.
        commandChannel->close();
        commandChannel->open();
        ASSERT_NE (commandChannel->getSelectedOutput(), nullptr);
        ASSERT_EQ (commandChannel->getSelectedOutput()->getPortName(), c.commandOutput);

        playModel.identified = c.identified;
        // Zero in both versions stands for no connection.
        status.setControllerVersion (c.connected ? 226 : 0);
        status.setReceiverVersion (c.connected ? 120 : 0);

        // This count includes ports that are not offered by name: three for Synth, the fourth
        // output and rk4Out, and a fourth while the receiver's port exists.
        EXPECT_EQ (channel->getAvailableOutputs(), receiver != nullptr ? 4 : 3);
        const auto offered = channel->getAvailableOutputNames();
        EXPECT_EQ (! offered.contains (HardwareSynthChannel::rk4FourthOut), c.hidden);

        // The hardware's own ports are never offered.
        EXPECT_TRUE (offered.contains ("Synth"));
        EXPECT_FALSE (offered.contains (KVPortNames::rk4Out));
        EXPECT_FALSE (offered.contains (KVPortNames::korvellineOut));
    }

    // The processor is local while the command channel belongs to the fixture and outlives it, so
    // the two must be parted before the test returns.
    commandChannel->close();
    processor.stop();
}

// Uses a hand-driven clock, so due times are reached only when the test advances it.
TEST_F (HardwareSynthChannelTest, BlocksAreSentWhenTheirTimeComes)
{
    ManualClock clock;
    auto synth = devices.addOutput ("Synth");
    channel->setOutputDevice ("Synth");
    ASSERT_TRUE (channel->isOutputOpen());

    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    block.addEvent (juce::MidiMessage::noteOff (1, 60), 4800);   // 100 ms at 48 kHz
    // Added last but placed at sample 0. The buffer orders events by sample position, so this one
    // goes out second, ahead of the note-off.
    block.addEvent (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 90), 0);

    const auto start = (double) clock.millisecondCounter() + 50.0;
    channel->sendBlockOfMessages (block, start, 48000.0);

    auto sentCount = [&] { return synth->getSent().size(); };

    // Real time passes here while the manual clock stands still, giving an early send the chance
    // to show itself.
    juce::Thread::sleep (30);
    EXPECT_EQ (sentCount(), 0u);

    // Reaches the block's start, where both note-ons are due. The note-off is due at 50 + 100 =
    // 150 ms and must still be held back.
    clock.advance (50);
    ASSERT_TRUE (pumpUntil ([&] { return sentCount() == 2; }));
    juce::Thread::sleep (30);
    EXPECT_EQ (sentCount(), 2u);

    clock.advance (100);
    ASSERT_TRUE (pumpUntil ([&] { return sentCount() == 3; }));

    const auto sent = synth->getSent();
    EXPECT_TRUE (sent[0].isNoteOn() && sent[0].getChannel() == 1);
    EXPECT_TRUE (sent[1].isNoteOn() && sent[1].getChannel() == 2);
    EXPECT_TRUE (sent[2].isNoteOff() && sent[2].getNoteNumber() == 60);

    // Closing drops what was not sent yet; a closed channel sends nothing.
    synth->clearSent();
    channel->sendBlockOfMessages (block, clock.millisecondCounter() + 50.0, 48000.0);
    channel->closeOutput();
    // Moves far beyond the due times of the block queued before closing, at 50 and 150 ms, so
    // anything left in the queue would be sent now.
    clock.advance (1000);
    channel->sendBlockOfMessages (block, 0.0, 48000.0);
    juce::Thread::sleep (30);
    EXPECT_TRUE (synth->getSent().empty());
}
