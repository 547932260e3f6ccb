#include "support/ChannelStandIns.h"
#include "support/HardwareSimulator.h"
#include "support/KVTestFixture.h"
#include "support/ManualClock.h"
#include "support/ScopedVirtualMidiDevices.h"
#include "device/models/GlobalSettings.h"

namespace
{
    /** The status model's share of the processor's handling of what the
        receiver sends: the traffic and activity signs of every message, string
        notes on MIDI channels 1-6 and 11-16, and on channel 8 the tuner and
        string-level controllers and the parameter reports of the mix switch,
        the battery and the two firmware versions (the last three only when the
        channel took the report as the reply to its request).
    */
    class StatusReportRouter
    {
    public:
        explicit StatusReportRouter (GuitarStatus& s) : status (s) {}

        void route (const juce::MidiMessage& m, bool isReply)
        {
            if (m.isController())
            {
                const int controller = m.getControllerNumber();

                // Controllers 31 and 63 and those from 120 up do not light the traffic sign. The
                // two tests are separate because the groups differ: 31 and 63 still count as
                // activity, while 28 and 60 light the sign without counting as activity.
                if (controller != 31 && controller != 63 && controller < 120)
                    status.flashMidiTraffic();

                if (controller != 28 && controller != 60)
                    status.handleDeviceActivity();
            }
            else if (! m.isSysEx())
            {
                // Everything that is neither a controller nor SysEx does both, notes included.
                // SysEx does neither.
                status.flashMidiTraffic();
                status.handleDeviceActivity();
            }

            if (m.isNoteOnOrOff())
            {
                const int channel = m.getChannel();
                // Channels 1 to 6 give strings 0 to 5, and 11 to 16 do too: channel 16 becomes 6 -
                // 1 = 5. Channels 7 to 10 give 6 to 9, which the check below rejects.
                const int string = (channel <= 10 ? channel : channel - 10) - 1;

                if (string < 6)
                    status.handleStringNote (string, m.getNoteNumber(), m.isNoteOn());

                return;
            }

            if (! m.isController() || m.getChannel() != 8)
                return;

            const int value = m.getControllerValue();

            switch (m.getControllerNumber())
            {
                case 29: status.setTunerNote (value); break;
                case 30: status.setStringLevel (value); break;
                case 61: status.setTunerValue (value); break;
                // A parameter report takes two messages: 31 selects the parameter and 63 then
                // brings its value. The selection is kept, so a 63 always belongs to the latest
                // 31.
                case 31: selectedParameter = value; break;
                case 63: parameterReport (selectedParameter, value, isReply); break;
                default: break;
            }
        }

    private:
        void parameterReport (int parameter, int value, bool isReply)
        {
            // The mix switch is taken before the reply check, because its reports count even when
            // nobody asked for them.
            if (parameter == 5)
                status.setGuitarState (value);

            if (! isReply)
                return;

            switch (parameter)
            {
                case 7:  status.setBatteryFromVoltage (value); break;
                // The high part is only stored, and the model is told when the low part arrives.
                // The high report therefore has to come first: 2, then 26, gives 2 * 128 + 26 =
                // 282.
                case 86: controllerVersionHigh = value; break;
                case 84: status.setControllerVersion (controllerVersionHigh * 128 + value); break;
                case 87: receiverVersionHigh = value; break;
                case 88: status.setReceiverVersion (receiverVersionHigh * 128 + value); break;
                default: break;
            }
        }

        GuitarStatus& status;
        // No parameter is numbered -1, so a value that arrives before the first selection is
        // ignored.
        int selectedParameter = -1, controllerVersionHigh = 0, receiverVersionHigh = 0;
    };

    juce::MidiMessage onChannel8 (int controller, int value)  { return juce::MidiMessage::controllerEvent (8, controller, value); }
}

/** The status model on the real command channel, fed by the simulated
    receiver through the processor's routing. The clock stands still, so the
    link watchdog drops the link only when a test moves the clock.
*/
class GuitarStatusWireTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        // Each object is built after those it is handed: the channel takes the context and the
        // processor, the model takes the settings, and the router takes the model.
        channel = std::make_unique<CommandChannel> (&context, &processor);
        context.channel = channel.get();
        globals = std::make_unique<GlobalSettings> (context);
        status = std::make_unique<GuitarStatus> (globals.get());
        context.status = status.get();
        router = std::make_unique<StatusReportRouter> (*status);
        processor.setStatusModel (*status);
        // The callback uses the router, so it is set after the router exists.
        processor.onIncoming = [this] (const juce::MidiMessage& m, bool isReply) { router->route (m, isReply); };
    }

    void TearDown() override
    {
        // Incoming messages are stopped first, because they would reach the model through the
        // router. The model then goes before the settings it points to.
        processor.stop();
        simulator.setActiveSensing (false);
        channel.reset();
        status.reset();
        globals.reset();
        KVTestFixture::TearDown();
    }

    void connect (const juce::String& receiver = "Quillon Korvelline")
    {
        simulator.plugInReceiver (receiver);
        processor.start (*channel);
        ASSERT_TRUE (pumpUntil ([&] { return status->isReceiverPresent() && status->isControllerPresent(); }));
    }

    void connectWithLink()
    {
        connect();
        simulator.setActiveSensing (true);
        // Active sensing has to arrive before the link is up, so this waits for the messages to
        // get through.
        ASSERT_TRUE (pumpUntil ([&] { return status->isLinkUp() && status->isLinkRecent(); }));
    }

    /** Has the receiver answer requests of these parameters with the values it holds. */
    void askFor (std::initializer_list<std::pair<int, int>> held)
    {
        // The request below is sent as a parameter with value 0. With writes refused, that 0 does
        // not replace the held value, and the reply brings the held value back.
        simulator.receiver.setWriteAnswer (SimulatedPeer::WriteAnswer::refuse);

        for (auto [parameter, value] : held)
        {
            simulator.receiver.setParameter (parameter, value);
            ASSERT_TRUE (channel->sendParameter (parameter, 0));
        }
    }

    ManualClock clock;
    ScopedVirtualMidiDevices devices;
    // The simulator uses the virtual devices, so it is declared after them and destroyed before
    // them.
    HardwareSimulator simulator { devices };
    ModelContext context;
    ProcessorStandIn processor;
    std::unique_ptr<CommandChannel> channel;
    std::unique_ptr<GlobalSettings> globals;
    std::unique_ptr<GuitarStatus> status;
    std::unique_ptr<StatusReportRouter> router;
};

TEST_F (GuitarStatusWireTest, ConnectionStateFollowsTheReceiverFromPlugToSilence)
{
    connect();
    EXPECT_EQ (status->getConnectionState(), GuitarStatus::receiverAndController);
    EXPECT_FALSE (status->isLinkActive());

    simulator.setActiveSensing (true);
    ASSERT_TRUE (pumpUntil ([&] { return status->isLinkUp(); }));
    // The link is up, but the receiver's version is still unknown, and without it the state stays
    // at 2.
    EXPECT_EQ (status->getConnectionState(), GuitarStatus::receiverAndController);

    // Versions arrive as high and low parameter reports: 1 * 128 + 60 and 2 * 128 + 26.
    askFor ({ { 87, 1 }, { 88, 60 } });
    ASSERT_TRUE (pumpUntil ([&] { return status->getReceiverVersionText() == "1.88"; }));
    EXPECT_EQ (status->getConnectionState(), GuitarStatus::linkUp);

    askFor ({ { 86, 2 }, { 84, 26 } });
    ASSERT_TRUE (pumpUntil ([&] { return status->getControllerVersionText() == "2.82"; }));
    EXPECT_EQ (status->getConnectionState(), GuitarStatus::linkUpWithController);
    EXPECT_TRUE (status->isControllerAndReceiverConnected());

    // The receiver falls silent: a second later the watchdog drops the link.
    simulator.setActiveSensing (false);
    // Messages already on their way are handled before the clock moves. One handled later would
    // renew the activity time and keep the link alive.
    pumpMessages (50);
    clock.advance (1000);
    status->timerCallback (GuitarStatus::linkWatchdogTimer);
    EXPECT_FALSE (status->isLinkUp());
    EXPECT_EQ (status->getControllerVersionText(), "...");
    // Silence takes the controller's version but not the receiver's, which goes only with the
    // cable below.
    EXPECT_EQ (status->getConnectionState(), GuitarStatus::receiverVersionKnown);

    // Pulling the cable takes the receiver and its version away.
    simulator.unplugReceiver();
    ASSERT_TRUE (pumpUntil ([&] { return ! status->isReceiverPresent(); }));
    EXPECT_EQ (status->getReceiverVersionText(), "...");
    EXPECT_EQ (status->getConnectionState(), GuitarStatus::nothingConnected);
}

TEST_F (GuitarStatusWireTest, LiveReportsFromTheReceiverReachTheModel)
{
    connectWithLink();

    struct Step
    {
        const char* what;
        std::vector<juce::MidiMessage> sent;
        std::function<bool (GuitarStatus&)> shows;
    };

    // The steps build on one another. The note on channel 3, string index 2, gives fret 57 - 55 =
    // 2 and is held until its own off, and the tuner is switched off only after it has shown a
    // note. On channel 16 the string index is 5, where 43 - 40 gives fret 3.
    const std::vector<Step> steps =
    {
        { "tuner note",         { onChannel8 (29, 78) },
          [] (GuitarStatus& s) { return s.getTunerNoteName() == "B"; } },
        { "tuner deviation",    { onChannel8 (61, 96) },
          [] (GuitarStatus& s) { return juce::approximatelyEqual (s.getTunerCents(), 25.0f); } },
        { "tuner off",          { onChannel8 (29, 66) },
          [] (GuitarStatus& s) { return s.getTunerNote() == -1; } },
        { "note on string 3",   { juce::MidiMessage::noteOn (3, 57, (juce::uint8) 90) },
          [] (GuitarStatus& s) { int fret = -1; return s.getStringNoteOffset (2, fret) && fret == 2; } },
        { "its level",          { onChannel8 (30, 0x25) },
          [] (GuitarStatus& s) { int level = -1; return s.getStringLevel (2, level) && level == 5; } },
        { "another note's off", { juce::MidiMessage::noteOff (3, 58) },
          [] (GuitarStatus& s) { int fret = -1; return s.getStringNoteOffset (2, fret) && fret == 2; } },
        { "its off",            { juce::MidiMessage::noteOn (3, 57, (juce::uint8) 0) },
          [] (GuitarStatus& s) { int fret = -1; return ! s.getStringNoteOffset (2, fret); } },
        { "channel 16: low E",  { juce::MidiMessage::noteOn (16, 43, (juce::uint8) 90) },
          [] (GuitarStatus& s) { int fret = -1; return s.getStringNoteOffset (5, fret) && fret == 3; } },
        { "mix switch",         { onChannel8 (31, 5), onChannel8 (63, 2) },
          [] (GuitarStatus& s) { return s.getGuitarState() == 2; } },
    };

    for (auto& step : steps)
    {
        SCOPED_TRACE (step.what);

        for (auto& m : step.sent)
            simulator.receiver.send (m);

        EXPECT_TRUE (pumpUntil ([&] { return step.shows (*status); }));
    }

    EXPECT_EQ (status->findValue ("midiTraffic")->getValue(), 1);

    // A voltage nobody asked for is not taken; the answer to the request is.
    simulator.receiver.send (onChannel8 (31, 7));
    simulator.receiver.send (onChannel8 (63, 78));
    // There is no event to wait for when a report is to be ignored, so the loop runs for a fixed
    // time before the check.
    pumpMessages (100);
    EXPECT_FALSE (status->isBatteryValid());

    askFor ({ { 7, 78 } });
    ASSERT_TRUE (pumpUntil ([&] { return status->isBatteryValid(); }));
    int percent = -1;
    status->getBattery (percent);
    EXPECT_EQ (percent, 34);
}

TEST_F (GuitarStatusWireTest, ReceiversWithoutLinkReportsCountAsLinkedOnceTheirVersionIsKnown)
{
    struct Row { const char* receiver; int state; bool linkActive; };

    // The first receiver sends link reports, so without them it stays at state 3 with the link
    // inactive. The other three reach linkUp on their version alone.
    const Row rows[] =
    {
        { "Quillon Korvelline", GuitarStatus::receiverVersionKnown, false },
        { "Korvelline Halcyon", GuitarStatus::linkUp,               true },
        { "Korvelline Bramble", GuitarStatus::linkUp,               true },
        { "Korvelline Sparrow", GuitarStatus::linkUp,               true },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.receiver);
        connect (row.receiver);

        // No active sensing: the version comes from the identity reply.
        status->setReceiverVersion (230);

        EXPECT_EQ (status->getConnectionState(), row.state);
        EXPECT_EQ (status->isLinkActive(), row.linkActive);
        // The link counts as active for three of the receivers, but no activity has come in, so
        // isLinkUp stays false for all four.
        EXPECT_FALSE (status->isLinkUp());

        processor.stop();
        channel->close();
        simulator.unplugReceiver();
        // The processor has been stopped, so presence is cleared by hand. If it were left set, the
        // wait in the next connect would end at once, and the old version would still be known.
        status->setReceiverConnected (false);
        status->setControllerConnected (false);
    }
}
