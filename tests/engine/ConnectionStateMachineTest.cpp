// The processor's connection with the hardware: the 500 ms state machine,
// the controller's initialisation and link loss, run step by step against the
// simulated receiver.
#include "support/ProcessorWireFixture.h"

#include "engine/FirmwareVersionCheck.h"

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // Universal SysEx identity request. The device byte picks who should answer: in these tests 0
    // addresses the receiver and 16 the controller, matching the first number of the simulated
    // identities.
    Bytes identityRequest (int device)          { return { 0xf0, 0x7e, (juce::uint8) device, 0x06, 0x01, 0xf7 }; }
    // Status 0xb7 is a control change on channel 8. A parameter write takes two of these:
    // controller 31 names the parameter and controller 63 carries its value, so INIT_MODE := 2
    // goes out as (31, 4) and then (63, 2).
    Bytes controller (int number, int value)    { return { 0xb7, (juce::uint8) number, (juce::uint8) value }; }

    // Counts whole messages that match byte for byte, so a request with another device number or
    // another value is not counted.
    int countOf (const std::vector<Bytes>& wire, const Bytes& message)
    {
        return (int) std::count (wire.begin(), wire.end(), message);
    }

    /** The parameters written, in order (controller 31 on channel 8 names each). */
    std::vector<int> writtenParameters (const std::vector<Bytes>& wire)
    {
        // Values sent on controller 63 are left out: b7 1f 04, b7 3f 02, b7 1f 05 gives { 4, 5 }.
        // Repeats are kept, which lets tests count how often a parameter was written.
        std::vector<int> parameters;

        for (auto& m : wire)
            if (m.size() == 3 && m[0] == 0xb7 && m[1] == 0x1f)
                parameters.push_back (m[2]);

        return parameters;
    }
}

class ConnectionStateMachineTest : public ProcessorWireFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the timers stopped below belong to the
        // processor that p() returns.
        ProcessorWireFixture::SetUp();

        // The test runs the state machine itself, one step at a time.
        p().stopTimer (KVAudioProcessor::connectionTimer);
        // This timer is stopped too, so that it cannot fire while a test pumps messages. Tests
        // that look at its interval then see a value set by the event under test.
        p().stopTimer (KVAudioProcessor::firmwarePromptTimer);
    }

    /** Lets queued requests go out and their answers come back. */
    void settle (int rounds = 12)
    {
        for (int i = 0; i < rounds; ++i)
        {
            // Messages are pumped before the block in each round, so whatever the message loop
            // queued can be picked up by the block that follows. The default of 12 rounds pumps
            // for about 360 ms.
            pumpMessages (30);
            block();
        }
    }

    /** One run of timer 7, then the exchange it starts. */
    int step()
    {
        // The state is read after the exchange, not at the moment of the run. A run made in state
        // 2 therefore returns 4 once the receiver has answered, and the work of state 4 itself is
        // done by the next step.
        p().runConnectionStateMachine();
        settle();
        return status().getConnectionState();
    }

    void useCarriedFirmware (SimulatedPeer::Identity receiverUnit, SimulatedPeer::Identity controllerUnit)
    {
        // The receiver comes first, the controller second. In each identity the third and fourth
        // numbers form the version the tests speak of: 1, 88 is 1.88, held elsewhere as 188.
        simulator.receiver.setIdentities ({ receiverUnit, controllerUnit });
    }

    // Returns a copy, so a result stored in a local stays valid after clearReceived() empties the
    // simulator's record.
    std::vector<Bytes> wire() const     { return simulator.receiver.getReceivedBytes(); }

    /** Swaps the receiver for another kind and brings its link up. */
    void plugInInstead (const juce::String& device)
    {
        // The old receiver must be gone and the channel must have noticed before the new one
        // appears, otherwise the channel could go on with the port it already holds.
        simulator.unplugReceiver();
        channel().refreshPorts();
        pumpMessages (50);

        simulator.plugInReceiver (device);
        // The condition also does work: it tries to open the channel again on each pass until the
        // connection and both devices are reported. A failed assertion here leaves this helper
        // only, and the calling test continues.
        ASSERT_TRUE (pumpUntil ([this] { channel().open(); return channel().isConnected() && status().isReceiverPresent()
                                                              && status().isControllerPresent(); })) << device;
        // 0xfe is MIDI active sensing. Once a block has read it the controller's link counts as
        // active, which is the sign of life the state machine needs to get past the mere presence
        // of the devices.
        send ({ 0xfe });
        block();
        pumpMessages (20);
        // Traffic from the swap is dropped, so a test that reads the wire afterwards sees just
        // what its own steps caused.
        simulator.receiver.clearReceived();
    }
};

TEST_F (ConnectionStateMachineTest, StandardReceiverComesUpStepByStepWithTheInitialisationBytes)
{
    useCarriedFirmware ({ 0, 2, 1, 88, 1, 0 }, { 16, 1, 2, 82, 1, 0 });
    // Both devices are present but no link is up yet. This is state 2, from which the three steps
    // below lead to 4, then 6, then the work done in 6.
    ASSERT_EQ (status().getConnectionState(), GuitarStatus::receiverAndController);

    // 2: the receiver is asked who it is; its answer makes the link state 4.
    EXPECT_EQ (step(), GuitarStatus::linkUp);
    EXPECT_EQ (wire().front(), identityRequest (0));
    EXPECT_TRUE (p().getReceiverUnknownSince() > 0);
    simulator.receiver.clearReceived();

    // 4: the controller is put into the program's mode and asked who it is.
    EXPECT_EQ (step(), GuitarStatus::linkUpWithController);
    auto entering4 = wire();
    // Stops the test before the fixed indices 0 to 4 are read from a shorter list.
    ASSERT_GE (entering4.size(), 5u);
    EXPECT_EQ (entering4[0], controller (31, 4)) << "INIT_MODE := 2";
    EXPECT_EQ (entering4[1], controller (63, 2));
    EXPECT_EQ (entering4[2], controller (31, 5)) << "GTR_STATE := 0";
    EXPECT_EQ (entering4[3], controller (63, 0));
    EXPECT_EQ (entering4[4], identityRequest (16));
    const auto initWrites = writtenParameters (entering4);
    // Just the first three parameters are compared, because the serial number reading goes on
    // writing after its first 91 and the length of the list is not fixed.
    EXPECT_EQ (std::vector<int> (initWrites.begin(), initWrites.begin() + 3), (std::vector<int> { 4, 5, 91 }))
        << "then the serial number reading starts";
    EXPECT_EQ (std::count (initWrites.begin(), initWrites.end(), 113), 0)
        << "the controller's version is not known yet: no patch bend range write";
    EXPECT_TRUE (p().isInitialising());
    simulator.receiver.clearReceived();

    // 6: complete. The patches checksum is asked for, the serial number read,
    // and the battery poll armed; the initialisation is not repeated.
    step();
    // This step begins with the link already in state 6, so what it records is the machine's work
    // on first running in that state.
    const auto complete = wire();
    EXPECT_FALSE (p().isInitialising());
    EXPECT_EQ (countOf (complete, controller (31, 4)), 0);
    ASSERT_GE (complete.size(), 2u);
    EXPECT_EQ (complete[0], controller (31, 107));
    EXPECT_EQ (complete[1], controller (63, 106));
    const auto parameters = writtenParameters (complete);
    // Searched for anywhere in the list, unlike the checksum request, which has to be the first
    // thing sent.
    EXPECT_NE (std::find (parameters.begin(), parameters.end(), 91), parameters.end()) << "serial number mode";
    EXPECT_TRUE (p().isTimerRunning (KVAudioProcessor::pollTimer));
    EXPECT_TRUE (p().noFirmwareUpdateNeeded());

    // A further run in state 6 starts nothing again (the serial number reading goes on).
    simulator.receiver.clearReceived();
    step();
    const auto later = wire();
    EXPECT_EQ (countOf (later, controller (31, 4)), 0);
    EXPECT_EQ (countOf (later, controller (31, 107)), 0);
    // The two counts are added so that a single zero shows that neither the controller nor the
    // receiver was asked for its identity again.
    EXPECT_EQ (countOf (later, identityRequest (16)) + countOf (later, identityRequest (0)), 0);
}

TEST_F (ConnectionStateMachineTest, HalcyonReceiverInitialisesTheControllerAgainOnceItsVersionIsKnown)
{
    useCarriedFirmware ({ 0, 5, 1, 13, 1, 0 }, { 16, 4, 1, 62, 1, 0 });
    // The switch is turned on before the link comes up, so both initialisations find it set. What
    // separates them is whether the controller's version is known, and that is why parameter 113
    // appears once and not twice.
    p().getGlobalSettings()->findValue ("enablePatchBendRange")->setFromDevice (1, false);
    plugInInstead ("Korvelline Halcyon");
    ASSERT_TRUE (channel().isHalcyonReceiver());

    int state = 0;
    // Six steps at most: a link that never comes up ends in the assertion below instead of an
    // endless loop.
    for (int i = 0; i < 6 && state != GuitarStatus::linkUpWithController; ++i)
        state = step();

    ASSERT_EQ (state, GuitarStatus::linkUpWithController);
    // The step that reached state 6 did its run while still in 4. One more is needed for the
    // machine to run in 6 and initialise the controller the second time.
    step();

    // Once on entering 4, once more on 6 with the controller's 1.62 known,
    // which now also writes the patch bend range switch (parameter 113).
    const auto parameters = writtenParameters (wire());
    // Each initialisation writes parameter 4 once, so this count is the number of initialisations.
    // The wire was last cleared in plugInInstead(), so it covers both of them.
    EXPECT_EQ (std::count (parameters.begin(), parameters.end(), 4), 2);
    EXPECT_EQ (std::count (parameters.begin(), parameters.end(), 113), 1);
    EXPECT_TRUE (p().noFirmwareUpdateNeeded());
}

TEST_F (ConnectionStateMachineTest, PatchBendRangeIsWrittenOnlyToControllersThatKnowIt)
{
    struct Case { const char* receiver; int controllerVersion; bool writes; };
    // Versions just below and just at the limit for each receiver kind: 2.55 for the standard one,
    // 1.41 for the Halcyon. The limits differ, so 2.54 is too old on the first while 1.41 is
    // enough on the second.
    const Case cases[] = { { "Quillon Korvelline", 254, false }, { "Quillon Korvelline", 255, true },
                           { "Korvelline Halcyon", 140, false }, { "Korvelline Halcyon", 141, true } };

    p().getGlobalSettings()->findValue ("enablePatchBendRange")->setFromDevice (1, false);

    for (auto& c : cases)
    {
        plugInInstead (c.receiver);
        // The version is set directly, without an identity exchange. The short settle and the
        // clearing that follow keep leftovers of the link start out of the count.
        status().setControllerVersion (c.controllerVersion);
        settle (3);
        simulator.receiver.clearReceived();

        // Called directly rather than through the state machine, so exactly one initialisation is
        // measured. With the setting on for all rows, the version alone decides whether 113 is
        // written.
        p().initController();
        settle();

        const auto parameters = writtenParameters (wire());
        EXPECT_EQ (std::count (parameters.begin(), parameters.end(), 113), c.writes ? 1 : 0)
            << c.receiver << " controller " << c.controllerVersion;

        // A lost link ends the initialisation, so the next one runs.
        status().setControllerLinkActive (false);
        // The processor needs the message loop to react to the lost link. Without this the
        // initialising flag could still be set when it is read, and the next row's
        // initController() would have nothing to start.
        pumpMessages (20);
        EXPECT_FALSE (p().isInitialising());
    }
}

TEST_F (ConnectionStateMachineTest, LosingTheLinkInitialisesTheControllerAgainWhenItIsBack)
{
    useCarriedFirmware ({ 0, 2, 1, 88, 1, 0 }, { 16, 1, 2, 82, 1, 0 });
    // When a step first reports state 6, a second one follows at once so that the machine has also
    // run in 6. The start-up work is then over before the link is cut.
    while (status().getConnectionState() != GuitarStatus::linkUpWithController && p().getPreviousConnectionState() != 6)
        if (step() == GuitarStatus::linkUpWithController)
            step();

    ASSERT_EQ (status().getConnectionState(), GuitarStatus::linkUpWithController);
    simulator.receiver.clearReceived();

    status().setControllerLinkActive (false);
    pumpMessages (20);
    // Losing the link leaves a request behind instead of initialising at once, as nothing could
    // answer now. The request is served and cleared by the first run after the link returns.
    EXPECT_TRUE (p().isInitControllerRequested());
    EXPECT_FALSE (p().isInitialising());

    // The controller answers again: the link is back in state 4, and the next
    // run initialises it once.
    send ({ 0xfe });
    block();
    ASSERT_EQ (status().getConnectionState(), GuitarStatus::linkUp);
    step();

    const auto parameters = writtenParameters (wire());
    // The wire was cleared before the link was lost, so the single write of parameter 4 belongs to
    // the return of the link and shows that the request was not served twice.
    EXPECT_EQ (std::count (parameters.begin(), parameters.end(), 4), 1);
    EXPECT_FALSE (p().isInitControllerRequested());
    EXPECT_EQ (status().getConnectionState(), GuitarStatus::linkUpWithController);
}

TEST_F (ConnectionStateMachineTest, WithoutHardwareTheRetryPeriodCyclesFromTenTo150Milliseconds)
{
    simulator.unplugReceiver();
    // The ports are refreshed inside the condition, so the channel keeps looking until it has
    // noticed that its port is gone.
    ASSERT_TRUE (pumpUntil ([this] { channel().refreshPorts(); return ! channel().isConnected(); }));
    p().getPlayModel()->resetFetchingState();
    pumpMessages (50);
    ASSERT_EQ (status().getConnectionState(), GuitarStatus::nothingConnected);

    std::vector<int> periods;
    for (int i = 0; i < 17; ++i)
    {
        // No messages are pumped in this loop, so the periods depend on the number of runs alone
        // and not on real time.
        p().runConnectionStateMachine();
        periods.push_back (channel().getTimerInterval (1));
    }

    // From the 50 ms the processor starts with, up to 150, then round from 10.
    const std::vector<int> expected { 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 10, 20, 30, 40, 50, 60 };
    EXPECT_EQ (periods, expected);
    EXPECT_EQ (channel().getInputChannel().getTimerInterval (0), 60) << "the input side retries at the same period";
}

TEST_F (ConnectionStateMachineTest, EnteringStateZeroResetsTheFetchingState)
{
    // The reset belongs to the change into state 0, so the machine must first have run in some
    // other state and remembered it.
    p().runConnectionStateMachine();
    ASSERT_NE (p().getPreviousConnectionState(), GuitarStatus::nothingConnected);

    simulator.unplugReceiver();
    channel().close();
    status().resetConnection();
    ASSERT_EQ (status().getConnectionState(), GuitarStatus::nothingConnected);

    // Resetting the fetching state resumes the link watchdog.
    status().setMonitoringSuspended (true);
    p().runConnectionStateMachine();
    EXPECT_EQ (playModel().getTransferState(), 3);
    EXPECT_FALSE (status().isMonitoringSuspended());

    // Staying in 0 resets nothing.
    status().setMonitoringSuspended (true);
    // The previous run has recorded 0 as the last state, so this one sees no change and the marker
    // stays set.
    p().runConnectionStateMachine();
    EXPECT_TRUE (status().isMonitoringSuspended());
    status().setMonitoringSuspended (false);
}

TEST_F (ConnectionStateMachineTest, PortNoticesCountOnlyForTheChannelsOwnPorts)
{
    KVMidiOut stranger (nullptr, "MIDIOUT2 (Some Synth)");
    p().portStateChanged (&stranger, NotificationHost::outputClosed);
    EXPECT_FALSE (p().isTimerRunning (KVAudioProcessor::outputNoticeTimer));

    // Opening the foot controller's pass-through is not the receiver's
    // business; its closing is, since the route may run through it.
    auto& passThrough = channel().getCandidate (4);
    p().portStateChanged (&passThrough, NotificationHost::outputOpened);
    EXPECT_FALSE (p().isTimerRunning (KVAudioProcessor::outputNoticeTimer));

    p().portStateChanged (&passThrough, NotificationHost::outputClosed);
    EXPECT_TRUE (p().isTimerRunning (KVAudioProcessor::outputNoticeTimer));
    p().stopTimer (KVAudioProcessor::outputNoticeTimer);
}

TEST_F (ConnectionStateMachineTest, DeviceEventsResetTheConnectionOrReselectTheOutput)
{
    // Event 1 schedules a new choice of output and keeps the receiver's presence; event 0, further
    // down, drops it and restarts the link.
    p().deviceEvent (nullptr, 1);
    EXPECT_TRUE (p().isTimerRunning (KVAudioProcessor::selectOutputTimer));
    EXPECT_EQ (p().getTimerInterval (KVAudioProcessor::firmwarePromptTimer), 3500);
    EXPECT_EQ (channel().getTimerInterval (1), 1000) << "the channel retries once a second";
    EXPECT_TRUE (status().isReceiverPresent());

    p().deviceEvent (nullptr, 0);
    EXPECT_FALSE (status().isReceiverPresent());

    // While another client owns the hardware a device event changes nothing.
    auto otherClient = std::make_unique<PlayModel> (processor.get());
    PatchPersistence::getInstance()->setActiveClient (otherClient->getStoreClient());
    ASSERT_FALSE (p().isActive());

    // The first event left this timer running. It has to be stopped here, or the check below could
    // not tell an ignored event from a handled one.
    p().stopTimer (KVAudioProcessor::selectOutputTimer);
    p().deviceEvent (nullptr, 1);
    EXPECT_FALSE (p().isTimerRunning (KVAudioProcessor::selectOutputTimer));

    // The active client is handed back before the other model is destroyed, so the store is not
    // left pointing at a client that no longer exists.
    PatchPersistence::getInstance()->setActiveClient (playModel().getStoreClient());
    otherClient = nullptr;
}

TEST_F (ConnectionStateMachineTest, AMidiDevicePluggedInOrOutOfTheSystemRaisesItsDeviceEvent)
{
    ASSERT_TRUE (status().isReceiverPresent());

    // Plugged in: the link is started again from the beginning.
    auto keyboard = devices.addInput ("Some Keyboard");
    // The change in the device list is noticed through the message loop, hence the waiting. The
    // lost presence identifies it as event 0, as does the output timer that stays idle.
    ASSERT_TRUE (pumpUntil ([this] { return ! status().isReceiverPresent(); }));
    EXPECT_EQ (p().getTimerInterval (KVAudioProcessor::firmwarePromptTimer), 3500);
    EXPECT_FALSE (p().isTimerRunning (KVAudioProcessor::selectOutputTimer));

    // Pulled out: the output is chosen again a second later.
    p().stopTimer (KVAudioProcessor::firmwarePromptTimer);
    devices.removeInput (keyboard);
    ASSERT_TRUE (pumpUntil ([this] { return p().isTimerRunning (KVAudioProcessor::selectOutputTimer); }));
    EXPECT_EQ (p().getTimerInterval (KVAudioProcessor::firmwarePromptTimer), 3500);
    p().stopTimer (KVAudioProcessor::selectOutputTimer);
}

//==============================================================================
TEST (FirmwareVersionCheckTest, DecidesFromTheReportedVersions)
{
    using namespace FirmwareVersionCheck;

    struct Case { const char* what; Situation s; bool noUpdateNeeded; bool askFootController; };

    // The receiver kind is left at its default, which these rows use as the standard kind. A
    // version or battery of -1 means not reported.
    auto standard = [] (int receiver, int controller, int battery)
    {
        Situation s;
        s.receiverVersion = receiver;
        s.controllerVersion = controller;
        s.battery = battery;
        return s;
    };

    // No battery level is set for these kinds, yet their outdated rows still ask for an update, so
    // their decision does not wait for one.
    auto paired = [] (ReceiverKind kind, int receiver, int controller)
    {
        Situation s;
        s.kind = kind;
        s.receiverVersion = receiver;
        s.controllerVersion = controller;
        return s;
    };

    // The situation is taken by value, so a row can build on a standard one and change the copy.
    auto withFootController = [] (Situation s, int version, bool inBootloader)
    {
        s.footControllerReported = true;
        s.footControllerVersion = version;
        s.footControllerInBootloader = inBootloader;
        return s;
    };

    auto running = [] (Situation s) { s.transferRunning = true; return s; };

    // No update needed also covers cases where none can be offered yet: 188 with 281 calls for one
    // at battery 80, but not at 0, at -1 or during a transfer. Versions are judged per kind, not
    // by size: receiver 202 is current for the bramble and wrong for the halcyon, whose current
    // one is 113. A foot controller reporting version 0 is asked for its identity instead.
    const Case cases[] = {
        { "receiver unknown",                 standard (-1, -1, -1),                          true,  false },
        { "receiver below 100",               standard (99, 100, 50),                         true,  false },
        { "standard current",                 standard (188, 282, 80),                        true,  false },
        { "standard controller 2.81",         standard (188, 281, 80),                        false, false },
        { "standard receiver 1.80",           standard (180, 282, 80),                        false, false },
        { "standard, battery not reported",   standard (188, 281, -1),                        true,  false },
        { "standard, battery empty",          standard (188, 281, 0),                         true,  false },
        { "controller unknown",               standard (188, -1, 80),                         true,  false },
        { "halcyon current",                  paired (ReceiverKind::halcyon, 113, 162),       true,  false },
        { "halcyon receiver 2.02",            paired (ReceiverKind::halcyon, 202, 162),       false, false },
        { "bramble current",                  paired (ReceiverKind::brambleOrSparrow, 202, 162), true, false },
        { "bramble controller 2.82",          paired (ReceiverKind::brambleOrSparrow, 202, 282), false, false },
        { "foot controller 1.12",             withFootController (standard (188, 282, 80), 112, false), false, false },
        { "foot controller in bootloader",    withFootController (standard (188, 282, 80), 113, true),  false, false },
        { "foot controller version unknown",  withFootController (standard (188, 282, 80), 0, false),   true,  true },
        { "transfer running",                 running (standard (180, 281, 80)),              true,  false },
    };

    for (auto& c : cases)
    {
        const auto outcome = decide (c.s);
        EXPECT_EQ (outcome.noUpdateNeeded, c.noUpdateNeeded) << c.what;
        EXPECT_EQ (outcome.askFootControllerIdentity, c.askFootController) << c.what;
    }
}
