/*
 * Runs the foot-controller processor through detection, configuration, playing, calibration and
 * disconnection against simulated devices. Most tests plug in the simulated RK-4, start the
 * processor and then pump the message loop, because the timer that drives the processor only fires
 * there. Results are read in three places: the messages the simulated devices logged, the calls
 * the context recorded, and the processor's own state. Something expected to happen is awaited
 * with pumpUntil; something that must not happen is checked after pumping for a fixed time. The
 * device logs accumulate, so tests that count messages clear them first or count from the start.
 */
#include "device/channels/FootSwitchChannel.h"
#include "device/values/ZIntWithValid.h"
#include "firmware/RK4Processor.h"
#include "ui/library/rk4/CalibratePedalComponent.h"
#include "support/RecordingPlayModel.h"
#include "support/ReceiverLinkTest.h"

namespace
{
    using Bytes = std::vector<juce::uint8>;

    /** The central processor's context as the foot-controller processor sees it. */
    class RK4Context : public BareContext
    {
    public:
        GuitarStatus* getGuitarStatus() override               { return status; }
        CommandChannel* getCommandChannel() override           { return commandChannel; }
        FootSwitchChannel* getFootSwitchChannel() override     { return footSwitches; }
        // Both getters hand out the same recorder, so a change ends up in one list whichever
        // interface the processor uses.
        PlayModel* getPlayModel() override                     { return &playModel; }
        IPlayModel* getPlayModelInterface() override           { return &playModel; }
        bool isFirmwareTransferBusy() override                 { return transferBusy; }
        // Starts are only counted and no updater runs, so the processor stays in the state that
        // triggered the start.
        void startFirmwareUpdater() override                   { ++updaterStarts; }
        void setRk4Identified (bool identified) override       { playModel.identified = identified; }
        void setRk4HoldValue (int value) override              { holdValue = value; }
        void setStatusText (const juce::String& text) override  { statusTexts.add (text); }
        void notifyHost (const juce::String& name) override    { hostNotifications.add (name); }

        void showAlert (const juce::String& message, const juce::String& title, const juce::String& button,
                        const juce::String& command, juce::Colour colour) override
        {
            // The parts are joined into one string so that a test can compare a whole alert at
            // once. The colour is printed as a signed number, so opaque red, 0xffff0000, reads
            // -65536.
            alerts.add (title + "|" + message + "|" + button + "|" + command + "|" + juce::String ((int) colour.getARGB()));
        }

        // These point to objects the fixture owns and are null until SetUp fills them in.
        GuitarStatus* status = nullptr;
        CommandChannel* commandChannel = nullptr;
        FootSwitchChannel* footSwitches = nullptr;
        RecordingPlayModel playModel;
        bool transferBusy = false;
        // -1 cannot come from a MIDI controller, whose values are 0 to 127, so it shows that no
        // hold value was set yet.
        int updaterStarts = 0, holdValue = -1;
        juce::StringArray statusTexts, hostNotifications, alerts;
    };

    /** The configuration view's part: it records the command messages it receives. */
    struct RecordingView : juce::Component
    {
        void handleCommandMessage (int command) override   { commands.push_back (command); }
        // The list is never cleared, so this tells whether the command came at any time since the
        // view was attached.
        bool received (int command) const   { return std::find (commands.begin(), commands.end(), command) != commands.end(); }
        std::vector<int> commands;
    };

    juce::MidiMessage sysex (const Bytes& b)   { return juce::MidiMessage (b.data(), (int) b.size()); }
}

/** The real foot-controller processor on the virtual ports of the simulated
    RK-4, driven as the central processor drives it: every 20 ms its refresh,
    and the drain of its input. The receiver is simulated on its own ports
    behind the real command channel.
*/
class RK4ProcessorTest : public ReceiverLinkTest,
                         private juce::Timer
{
protected:
    void SetUp() override
    {
        ReceiverLinkTest::SetUp();
        // Messages from the foot controller are acted on only while the receiver's port counts as
        // connected, so the normal state is set up here. The controller test switches it off again
        // at its end.
        status.setHardwareOwner (true);
        status.setPortConnected (true);
        rk4Context.status = &status;
        rk4Context.commandChannel = channel.get();
        rk4Context.footSwitches = &footSwitches;
    }

    void TearDown() override
    {
        // The timer callback uses the processor without a null check, so the timer has to stop
        // before the processor goes. The processor in turn goes before the base class takes down
        // what the context points to.
        stopTimer();
        processor.reset();
        ReceiverLinkTest::TearDown();
    }

    // This is a separate step and not part of SetUp, so that a test can first silence the
    // simulated RK-4, change its identity or leave it unplugged.
    void start()
    {
        // The processor must exist before the first tick, because the callback dereferences it.
        processor = std::make_unique<RK4Processor> (&rk4Context);
        startTimer (20);
    }

    // Position 3, the pedal, is read last, and its channel byte is 0xff until its record arrives.
    // Once that wait ends, all four records are in and the reading sends no further requests that
    // could disturb a test's counts.
    void startDetected()
    {
        simulator.plugInRK4();
        start();
        ASSERT_TRUE (pumpUntil ([&] { return processor->isConnected() && processor->isDetected(); }));
        // The configuration is read once the controller is known.
        ASSERT_TRUE (pumpUntil ([&] { return processor->getLatestRecord (3)[2] != 0xff; }));
    }

    void timerCallback() override
    {
        // Input is drained first, so the refresh in the same tick already works with what has just
        // arrived.
        processor->handleIncomingMessages();
        processor->handleTimedRefresh (juce::Time::currentTimeMillis());
    }

    // The matches are copied in the order the device logged them, so front() is the earliest write
    // to that address since the last clear.
    std::vector<SimulatedRK4::Write> writesOf (int group, int parameter, int index) const
    {
        std::vector<SimulatedRK4::Write> found;
        for (auto& w : simulator.rk4Device.getWrites())
            if (w.group == group && w.parameter == parameter && w.index == index)
                found.push_back (w);
        return found;
    }

    RK4Context rk4Context;
    // The host is declared before the channel that receives its address. Members are destroyed in
    // reverse order, so the host also outlives the channel.
    RecordingNotificationHost footSwitchHost;
    FootSwitchChannel footSwitches { &footSwitchHost };
    std::unique_ptr<RK4Processor> processor;
};

TEST_F (RK4ProcessorTest, DetectsTheControllerAndReadsItsConfiguration)
{
    RecordingView view;
    simulator.plugInRK4();
    start();
    // Nothing has been pumped since start, so no tick has run yet and the view hears the detection
    // from its beginning.
    processor->attachView (&view);

    ASSERT_TRUE (pumpUntil ([&] { return processor->getLatestRecord (3)[2] != 0xff; }));
    // The condition above can hold before later traffic has gone out. The extra pumping lets the
    // delayed requests happen and would expose a second identity request.
    pumpMessages (200);

    // One broadcast identity request for the one opening of the port.
    EXPECT_EQ (simulator.rk4.countIdentityRequests(), 1);
    EXPECT_TRUE (processor->isConnectedAndRunning());
    EXPECT_TRUE (rk4Context.playModel.rk4Identified());
    EXPECT_EQ (processor->getChannel()->formatDeviceVersion(), "1.13");
    EXPECT_TRUE (processor->isRk4FirmwareSupported());
    EXPECT_TRUE (rk4Context.statusTexts.contains ("An RK-4 was detected."));
    EXPECT_TRUE (rk4Context.hostNotifications.contains ("rk4ConnectionChanged"));

    // The connect message, checksum and all.
    const auto connects = writesOf (0, 2, 8);
    ASSERT_FALSE (connects.empty());
    EXPECT_EQ (connects.front().command, 0x20);
    EXPECT_EQ (connects.front().data, Bytes ({ 0x18 }));
    EXPECT_TRUE (connects.front().checksumOk);
    // This is the second message the RK-4 received, so exactly one came before the connect. It is
    // compared whole, with the 0xF0 and 0xF7 that the message builders leave out.
    EXPECT_EQ (simulator.rk4.getReceivedBytes()[1],
               Bytes ({ 0xf0, 0x00, 0x01, 0x6e, 0x03, 0x20, 0x00, 0x02, 0x08, 0x18, 0x5e, 0xf7 }));

    // The controls are read left, centre, right, pedal, each after the
    // previous one's record arrived.
    std::vector<int> controlRequests;
    // A request is logged as group, parameter and index, and group 1 holds the control records.
    for (auto& r : simulator.rk4Device.getRequests())
        if (r[0] == 1)
            controlRequests.push_back (r[1]);
    // Comparing the whole list checks the order and also that no control was requested twice.
    EXPECT_EQ (controlRequests, std::vector<int> ({ 0, 1, 2, 7 }));

    // Position and parameter differ for the pedal: it is position 3 in the processor but parameter
    // 7 on the device.
    const int controls[] = { 0, 1, 2, 7 };
    for (int position = 0; position < 4; ++position)
    {
        const auto expected = simulator.rk4Device.getParameter (1, controls[position], 0);
        // The latest and the first-read record are kept separately. They agree here because
        // nothing was changed after reading.
        const auto& latest = processor->getLatestRecord (position);
        const auto& first = processor->getFirstReadRecord (position);
        EXPECT_EQ (Bytes (latest.begin(), latest.end()), expected) << position;
        EXPECT_EQ (Bytes (first.begin(), first.end()), expected) << position;
    }

    // The view heard the output, the state, the ticks and the pedal configuration.
    EXPECT_TRUE (pumpUntil ([&] { return view.received (RK4Processor::pedalConfigurationArrived); }));
    for (int command : { 1, 3, 6 })
        EXPECT_TRUE (view.received (command)) << command;

    // Five refreshes after the controller was added it is asked about the receiver and the guitar controller.
    auto requests = simulator.rk4Device.getRequests();
    // In group 0, parameter 126 is the connection state: index 1 asks about the receiver, index 2
    // about the guitar controller.
    EXPECT_NE (std::find (requests.begin(), requests.end(), std::array<int, 3> { 0, 126, 1 }), requests.end());
    EXPECT_NE (std::find (requests.begin(), requests.end(), std::array<int, 3> { 0, 126, 2 }), requests.end());

    // The view is a local variable while the processor lives until TearDown, so it has to be
    // detached before the test returns.
    processor->detachView (&view);
}

TEST_F (RK4ProcessorTest, OneIdentityRequestAndOneConnectPerOpeningOfThePort)
{
    startDetected();
    pumpMessages (1500);   // the channel re-checks its ports meanwhile
    EXPECT_EQ (simulator.rk4.countIdentityRequests(), 1);

    // The input port, the identity reply and the detection each ask for the
    // configuration; the controller hears one connect all the same.
    EXPECT_EQ (writesOf (0, 2, 8).size(), 1u);

    processor->getChannel()->close();
    // The processor notices the closed port only when its ticks run, so the state is awaited and
    // not read directly after close.
    ASSERT_TRUE (pumpUntil ([&] { return ! processor->isConnected(); }));
    EXPECT_TRUE (rk4Context.statusTexts.contains ("No RK-4 connected"));
    // The version goes back to 0, so that a later connection does not start with the values of the
    // previous one.
    EXPECT_EQ (processor->getChannel()->firmwareMajor, 0);

    processor->getChannel()->open();
    ASSERT_TRUE (pumpUntil ([&] { return processor->isConnected() && processor->isDetected(); }));
    pumpMessages (300);
    // The logs were not cleared, so 2 means one request for each of the two openings.
    EXPECT_EQ (simulator.rk4.countIdentityRequests(), 2);
    EXPECT_EQ (writesOf (0, 2, 8).size(), 2u) << "a new connection, a new connect";
}

TEST_F (RK4ProcessorTest, WithoutAnAnswerRequestsAreRefusedAndTheConfigurationWaits)
{
    // The ports still open, only the replies are missing. That separates the two states: connected
    // follows from the port, detected from an identity reply.
    simulator.rk4.setSilent (true);
    simulator.plugInRK4();
    start();
    ASSERT_TRUE (pumpUntil ([&] { return processor->isConnected(); }));
    pumpMessages (300);

    EXPECT_FALSE (processor->isDetected());
    // The refusal is reported by the return value, and the next line checks that nothing was sent
    // either. 43 is the size of a control record.
    EXPECT_FALSE (processor->requestRK4Parameter (1, 0, 0, 43));
    EXPECT_TRUE (simulator.rk4Device.getRequests().empty());
    // The timer still running shows that reading the configuration is postponed and not given up.
    EXPECT_TRUE (processor->isTimerRunning (RK4Processor::firstControlTimer));
    EXPECT_FALSE (rk4Context.playModel.rk4Identified());
}

TEST_F (RK4ProcessorTest, BootloaderAnswerStartsTheUpdaterAndAFirmwareAnswerEndsBootloaderMode)
{
    // The device now answers as a bootloader. The 1 and 80 are its bootloader version, which the
    // checks below find in the channel.
    simulator.rk4.setIdentities ({ { 3, 0x43, 1, 80, 1, 0 } });
    simulator.plugInRK4();
    start();

    ASSERT_TRUE (pumpUntil ([&] { return processor->isInBootloaderMode(); }));
    EXPECT_TRUE (processor->getChannel()->inBootloader);
    EXPECT_EQ (processor->getChannel()->bootloaderMinor, 80);
    // -1 marks firmware that cannot report because the bootloader is running, in contrast to 0 for
    // no report at all.
    EXPECT_EQ (processor->getChannel()->firmwareMajor, -1);
    EXPECT_TRUE (rk4Context.statusTexts.contains ("RK-4 in bootloader mode"));
    EXPECT_FALSE (processor->isConnectedAndRunning());
    EXPECT_FALSE (processor->isRk4FirmwareSupported());
    EXPECT_FALSE (processor->requestRK4Parameter (1, 0, 0, 43));
    EXPECT_FALSE (rk4Context.playModel.rk4Identified());

    // Timer 11, a second later: only a bootloader is there, so the update starts.
    ASSERT_TRUE (pumpUntil ([&] { return rk4Context.updaterStarts == 1; }));

    // Byte 11 is the model, 3 for the RK-4, and bytes 12 and 13 are the firmware version: 0x01 and
    // 0x0c make 1.12.
    const Bytes firmwareReply { 0xf0, 0x7e, 0x03, 0x06, 0x02, 0x00, 0x01, 0x6e, 0x00, 0x01, 0x00,
                                0x03, 0x01, 0x0c, 0x01, 0x00, 0xf7 };
    // The device sends this without a new request. The processor has to accept it at any time,
    // since a device changes from bootloader to firmware on its own after an update.
    simulator.rk4.send (sysex (firmwareReply));
    ASSERT_TRUE (pumpUntil ([&] { return ! processor->isInBootloaderMode(); }));
    EXPECT_FALSE (processor->getChannel()->inBootloader);
    EXPECT_TRUE (rk4Context.playModel.rk4Identified());
    EXPECT_FALSE (processor->isRk4FirmwareSupported());   // 1.12 is not the carried version

    // An identity reply of another model is not this processor's.
    Bytes otherModel = firmwareReply;
    // Only the model byte changes, so the refusal cannot come from a malformed message.
    otherModel[11] = 0x02;
    EXPECT_FALSE (processor->handleRK4DeviceIdResponse (sysex (otherModel)));
}

TEST_F (RK4ProcessorTest, ControllersBecomeVolumeHoldAndPatchSteps)
{
    connectWithLink();
    startDetected();
    // Clearing here ensures that the hold message looked for below was caused by this test's
    // input.
    simulator.receiver.clearReceived();

    auto* hold = footSwitches.getSwitchValue ("holdSwitch");
    int volume = -1;

    simulator.rk4Device.sendController (2, 1, 90);    // volume only on MIDI channel 1
    // Controller 67 steps the patch up and 68 steps it down, but only on a press. Controller 80
    // sets the volume and 66 is the hold pedal.
    simulator.rk4Device.sendController (1, 67, 0);    // a released switch steps nothing
    simulator.rk4Device.sendController (1, 67, 127);
    simulator.rk4Device.sendController (1, 68, 127);
    simulator.rk4Device.sendController (1, 80, 77);
    simulator.rk4Device.sendController (1, 66, 127);

    // Hold was sent last, so by the time its value arrives the messages before it have been
    // processed and can be checked without further waiting.
    ASSERT_TRUE (pumpUntil ([&] { return rk4Context.holdValue == 127; }));
    EXPECT_TRUE (pumpUntil ([&] { return hold->getValue() == 127; }));
    EXPECT_TRUE (status.getVolumeValue (volume));
    EXPECT_EQ (volume, 77);
    // Exactly two steps, up and down: the release of 67 with value 0 adds none.
    EXPECT_EQ (rk4Context.playModel.takeChanges(),
               std::vector<RecordingPlayModel::Change> ({ { 1, 0, 1 }, { 1, 0, -1 } }));
    EXPECT_EQ (processor->getChannel()->controllerValues[67], 127);

    // The receiver hears the hold pedal as it came.
    const Bytes holdForwarded { 0xb0, 66, 127 };
    EXPECT_TRUE (pumpUntil ([&]
    {
        const auto heard = simulator.receiver.getReceivedBytes();
        return std::find (heard.begin(), heard.end(), holdForwarded) != heard.end();
    }));

    // Without the receiver's link the controller's controllers do nothing.
    status.setPortConnected (false);
    simulator.rk4Device.sendController (1, 67, 127);
    pumpMessages (100);
    // takeChanges removed the earlier steps from the list, so any entry found here would come from
    // the press after the link was lost.
    EXPECT_TRUE (rk4Context.playModel.takeChanges().empty());
}

TEST_F (RK4ProcessorTest, DisplayTextsAndSwitchAssignments)
{
    startDetected();
    // Detection already caused writes. Clearing them makes the first write and the number of
    // display texts below belong to this test.
    simulator.rk4Device.clear();

    const juce::String forty ("Forty characters of patch name, far too!");
    ASSERT_EQ (forty.length(), 40);
    ASSERT_TRUE (processor->sendRk4DisplayText (forty));
    // The literal is split before the "e" because e is a hex digit and would otherwise become part
    // of the escape \xbc.
    ASSERT_TRUE (processor->sendRk4DisplayText (juce::String (juce::CharPointer_UTF8 ("Bl\xc3\xbc" "e"))));
    ASSERT_TRUE (pumpUntil ([&] { return simulator.rk4Device.getDisplayTexts().size() == 2; }));

    const auto shown = simulator.rk4Device.getDisplayTexts();
    EXPECT_EQ (shown[0].model, 1);
    // 31 characters and the terminating 0 make a count of 32, though the text itself is one
    // shorter.
    EXPECT_EQ (shown[0].count, 32);
    EXPECT_EQ (shown[0].text, forty.substring (0, 31));
    // The whole message is 43 bytes: 0xF0, five bytes of header, the count, 32 bytes of text,
    // three trailing bytes and 0xF7.
    EXPECT_EQ (shown[0].raw.size(), 1u + 5u + 1u + 32u + 3u + 1u);
    EXPECT_EQ (shown[1].text, "Bl?e");

    // The first argument selects the control and becomes the parameter of the write. Mode 1,
    // channel 3 and controller 64 end up in bytes 0, 2 and 10 of the record.
    ASSERT_TRUE (processor->sendSwitchAssignment (2, 1, 3, 64, 0x10, {}));
    ASSERT_TRUE (pumpUntil ([&] { return ! writesOf (1, 2, 0).empty(); }));
    const auto assignment = writesOf (1, 2, 0).front();
    EXPECT_TRUE (assignment.checksumOk);
    ASSERT_EQ (assignment.data.size(), 43u);
    // The name field starts at byte 11. The empty name was replaced by "CC64", whose first letter
    // is checked here.
    EXPECT_EQ (assignment.data[11], 'C');
    EXPECT_EQ (Bytes (assignment.data.begin(), assignment.data.begin() + 11),
               Bytes ({ 1, 1, 3, 1, 3, 0, 0, 0, 0, 0x7f, 64 }));

    // No display without both ports, and no writes once the controller is gone.
    processor->getChannel()->close();
    // The display text is refused directly after close, before any tick. The assignment below is
    // tried only once the processor has noticed the loss of the connection.
    EXPECT_FALSE (processor->sendRk4DisplayText ("Lead"));
    ASSERT_TRUE (pumpUntil ([&] { return ! processor->isConnected(); }));
    EXPECT_FALSE (processor->sendSwitchAssignment (2, 1, 3, 64, 0x10, "x"));
}

TEST_F (RK4ProcessorTest, ConnectionReportsGoToThePlayModel)
{
    startDetected();

    // The first number says whose connection is meant, 0 for the host, 1 for the receiver, 2 for
    // the guitar controller, and the second is its state.
    simulator.rk4Device.reportConnection (0, 1);
    simulator.rk4Device.reportConnection (1, 2);
    simulator.rk4Device.reportConnection (2, 0);

    // The controller's report was sent last, so once it shows up the other two have been handled
    // as well.
    ASSERT_TRUE (pumpUntil ([&] { return processor->getControllerConnection() == 0; }));
    EXPECT_EQ (processor->getHostConnection(), 1);
    EXPECT_EQ (processor->getReceiverConnection(), 2);

    // The processor only queues commands for the play model. The test runs the queue by hand,
    // after which the handled commands can be read.
    rk4Context.playModel.commandQueue.processCommands();
    const auto& handled = rk4Context.playModel.commandQueue.handled;
    EXPECT_TRUE (handled.contains ("rk4HostConnection 1"));
    EXPECT_TRUE (handled.contains ("rk4ReceiverConnection 2"));
    EXPECT_TRUE (handled.contains ("rk4ControllerConnection 0"));
}

TEST_F (RK4ProcessorTest, ConnectionErrorAlertIsShownOnceUntilTheStateIsReportedAgain)
{
    RecordingView view;
    start();
    processor->attachView (&view);

    // No RK-4 is plugged in, and the channel's callbacks are called directly. They only leave a
    // mark for the next refresh, so pumping is needed before the alerts can be counted.
    processor->handleKVChannelOpenFailed();
    pumpMessages (100);
    processor->handleKVChannelOpenFailed();
    pumpMessages (100);

    // Two failures, each with refreshes after it, give one alert. This is asserted because the
    // next line reads the first entry.
    ASSERT_EQ (rk4Context.alerts.size(), 1);
    EXPECT_EQ (rk4Context.alerts[0],
               "Connection error|Could not connect to an RK-4. Check the cable. |Ok|closeAlert|-65536");

    // The "not connected" report arms it again...
    processor->handleKVChannelDeviceRemoved();
    pumpMessages (100);
    EXPECT_EQ (rk4Context.alerts.size(), 1);

    // ...but while such a report is pending in the same refresh, the report wins.
    processor->handleKVChannelDeviceRemoved();
    processor->handleKVChannelOpenFailed();
    pumpMessages (100);
    EXPECT_EQ (rk4Context.alerts.size(), 1);

    processor->handleKVChannelOpenFailed();
    pumpMessages (100);
    EXPECT_EQ (rk4Context.alerts.size(), 2);
    processor->detachView (&view);
}

TEST_F (RK4ProcessorTest, PedalCalibrationWritesTheReadings)
{
    startDetected();
    simulator.rk4Device.clear();

    processor->closeCalibrationTool();   // not open: nothing is sent
    pumpMessages (50);
    EXPECT_TRUE (simulator.rk4Device.getWrites().empty());

    CalibratePedalComponent::openFor (*processor);
    // Opening the tool switches the device's calibration mode on by writing 1 to parameter 127 of
    // group 0.
    ASSERT_TRUE (pumpUntil ([&] { return writesOf (0, 127, 0).size() == 1; }));
    EXPECT_EQ (writesOf (0, 127, 0)[0].command, 0x10);
    EXPECT_EQ (writesOf (0, 127, 0)[0].data, Bytes ({ 1 }));
    EXPECT_TRUE (processor->isCalibrationToolOpen());
    EXPECT_TRUE (processor->isCalibrationMinimumUnset());
    EXPECT_TRUE (processor->isCalibrationMaximumUnset());

    // The low half alone keeps the reset pattern in the high bits.
    simulator.rk4Device.sendController (1, 35, 10);
    // The value is made of two 7-bit halves, controller 3 for the high one and 35 for the low one.
    // Each message replaces only its own half, so after the reset the low 10 gives 0xff80 + 10.
    ASSERT_TRUE (pumpUntil ([&] { return processor->liveValue == 0xff80 + 10; }));

    simulator.rk4Device.sendController (1, 3, 5);
    simulator.rk4Device.sendController (1, 35, 10);
    // 5 * 128 + 10 = 650.
    ASSERT_TRUE (pumpUntil ([&] { return processor->liveValue == 650; }));
    processor->calibrationAtMinimum = processor->liveValue;

    // While calibrating the pedal and switches steer nothing else.
    simulator.rk4Device.sendController (1, 67, 127);
    simulator.rk4Device.sendController (1, 3, 100);
    simulator.rk4Device.sendController (1, 35, 1);
    ASSERT_TRUE (pumpUntil ([&] { return processor->liveValue == 100 * 128 + 1; }));
    processor->calibrationAtMaximum = processor->liveValue;
    EXPECT_TRUE (processor->isCalibrationComplete());
    EXPECT_TRUE (rk4Context.playModel.takeChanges().empty());

    // Left when the dialog ends, and once more when its view goes.
    processor->saveCalibration();
    // The three writes are calibration mode on, then off twice.
    ASSERT_TRUE (pumpUntil ([&] { return writesOf (0, 127, 0).size() == 3; }));

    // The maximum is written to index 0 and the minimum to index 2, each as high half and low
    // half: 12801 becomes 100 and 1, 650 becomes 5 and 10.
    const auto maximum = writesOf (0, 1, 0), minimum = writesOf (0, 1, 2);
    ASSERT_EQ (maximum.size(), 1u);
    ASSERT_EQ (minimum.size(), 1u);
    EXPECT_EQ (maximum[0].data, Bytes ({ 100, 1 }));
    EXPECT_EQ (minimum[0].data, Bytes ({ 5, 10 }));
    EXPECT_EQ (maximum[0].command, 0x20);
    EXPECT_TRUE (maximum[0].checksumOk && minimum[0].checksumOk);
    EXPECT_EQ (writesOf (0, 127, 0)[1].data, Bytes ({ 0 }));
    EXPECT_EQ (writesOf (0, 127, 0)[2].data, Bytes ({ 0 }));
    EXPECT_FALSE (processor->isCalibrationToolOpen());

    // Cancelled after a reset: nothing but calibration mode on and off.
    simulator.rk4Device.clear();
    CalibratePedalComponent::openFor (*processor);
    ASSERT_TRUE (pumpUntil ([&] { return writesOf (0, 127, 0).size() == 1; }));
    processor->cancelCalibration();
    ASSERT_TRUE (pumpUntil ([&] { return writesOf (0, 127, 0).size() == 3; }));
    pumpMessages (50);
    // All writes are counted here, not just those for the mode, so a stored minimum or maximum
    // would raise the number.
    EXPECT_EQ (simulator.rk4Device.getWrites().size(), 3u);
}

TEST_F (RK4ProcessorTest, CalibrationDialogClosedByItselfLeavesCalibrationMode)
{
    startDetected();
    simulator.rk4Device.clear();

    CalibratePedalComponent::openFor (*processor);
    ASSERT_TRUE (processor->isCalibrationToolOpen());
    ASSERT_TRUE (pumpUntil ([&] { return writesOf (0, 127, 0).size() == 1; }));
    // The dialog is found as the currently modal component, so it has to be modal by now. If there
    // were none, the lookup below would return null.
    ASSERT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);

    // The dialog's own close button.
    auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Calibrate Pedal");
    // Ending the modal state bypasses both save and cancel, so leaving calibration mode has to
    // follow from the dialog's end itself.
    dialog->exitModalState (0);

    // The processor learns of the dialog's end through the message loop, so the state is awaited
    // and not read at once.
    ASSERT_TRUE (pumpUntil ([&] { return ! processor->isCalibrationToolOpen(); }));
    ASSERT_TRUE (pumpUntil ([&] { return writesOf (0, 127, 0).size() == 2; }));
    // Write 0 switched the mode on when the dialog opened, and write 1 with the value 0 switches
    // it off.
    EXPECT_EQ (writesOf (0, 127, 0)[1].data, Bytes ({ 0 }));
}
