// The hardware parameter handler, fed by parameter reports of the simulated
// hardware through the processor's block processing.
#include "support/ProcessorWireFixture.h"

class ParameterHandlerTest : public ProcessorWireFixture
{
protected:
    void report (int parameter, int value)
    {
        simulator.receiver.reportParameter (parameter, value);
        block();
    }

    int count (GuitarStatus::ButtonEvent event)     { return status().getButtonEventCount (event); }

    using Button = GuitarStatus::ButtonEvent;
};

TEST_F (ParameterHandlerTest, VersionsCombineTheLastHighPartWithEachLowPart)
{
    reply (84, 26);
    int version = 0;
    EXPECT_TRUE (status().getControllerVersion (version));
    EXPECT_EQ (version, 26) << "no high part yet: 0";

    reply (86, 2);
    reply (84, 26);
    EXPECT_TRUE (status().getControllerVersion (version));
    EXPECT_EQ (version, 282);

    reply (87, 1);
    reply (88, 60);
    EXPECT_TRUE (status().getReceiverVersion (version));
    EXPECT_EQ (version, 188);

    // Reports nobody asked for are not taken.
    report (86, 3);
    report (84, 1);
    EXPECT_TRUE (status().getControllerVersion (version));
    EXPECT_EQ (version, 282);
}

TEST_F (ParameterHandlerTest, RepliedRowsIgnoreUnaskedReports)
{
    report (7, 99);
    EXPECT_FALSE (status().isBatteryValid());
    reply (7, 99);
    int battery = -1;
    EXPECT_TRUE (status().getBattery (battery));
    EXPECT_EQ (battery, 100);

    report (64, 7);
    EXPECT_FALSE (p().isBendRangeReported());
    reply (64, 7);
    EXPECT_EQ (settings().getGlobal (GlobalSettings::bendRange).getValue(), 7);
    EXPECT_TRUE (settings().wasReceived (GlobalSettings::bendRange));
    EXPECT_TRUE (p().isBendRangeReported());

    // The open tuning's string is the value's high part; 6 and 7 name none.
    reply (111, 0x25);
    EXPECT_TRUE (settings().wasReceived (GlobalSettings::openTuningG));
    for (auto other : { GlobalSettings::openTuningHighE, GlobalSettings::openTuningB, GlobalSettings::openTuningD,
                        GlobalSettings::openTuningA, GlobalSettings::openTuningLowE })
        EXPECT_FALSE (settings().wasReceived (other));

    reply (111, 0x65);
    for (auto other : { GlobalSettings::openTuningHighE, GlobalSettings::openTuningB, GlobalSettings::openTuningD,
                        GlobalSettings::openTuningA, GlobalSettings::openTuningLowE })
        EXPECT_FALSE (settings().wasReceived (other));

    ChangeCounter upDown (settings().buttonUpDownBroadcaster);
    reply (114, 0);
    int assignment = -1;
    EXPECT_TRUE (settings().getButtonAssignmentUpDown (assignment));
    EXPECT_EQ (assignment, 0);
    EXPECT_TRUE (pumpUntil ([&] { return upDown.count == 1; }));
}

TEST_F (ParameterHandlerTest, StoringTheGlobalsFollowsTheirReportsOnceTheControllerCanStore)
{
    reply (86, 2);
    reply (84, 26);

    // Even a tuning that names no string is stored: the store is a write of parameter 67.
    ASSERT_TRUE (channel().sendParameter (111, 0x65));
    ASSERT_TRUE (pumpUntil ([this] { return simulator.receiver.getReceived().size() >= 2; }));
    block();
    ASSERT_TRUE (pumpUntil ([this] { return simulator.receiver.getParameter (67) == 0; }));
}

TEST_F (ParameterHandlerTest, ReportsOfAnyKindReachTheirModels)
{
    report (5, 2);
    EXPECT_EQ (status().getGuitarState(), 2);

    // The patches checksum arrives high byte first, as the hardware answers a request for it.
    simulator.receiver.setPatchesChecksum (0x12, 0x34);
    ASSERT_TRUE (channel().sendParameter (107, 106));
    ASSERT_TRUE (pumpUntil ([this] { return simulator.receiver.getReceived().size() >= 2; }));
    block();
    EXPECT_EQ (playModel().getPatchesChecksumHigh(), 0x12);
    EXPECT_EQ (playModel().getPatchesChecksumLow(), 0x34);

    // The navigation mode; mode 7 also clears the string notes.
    send ({ 0x90, 64, 100 });
    block();
    ASSERT_EQ (status().getStringNote (0), 64);

    struct Case { int report, mode; };
    for (auto c : { Case { 0, 0 }, Case { 4, 4 }, Case { 5, 9 }, Case { 8, 5 }, Case { 9, 6 }, Case { 11, 9 },
                    Case { 12, 8 }, Case { 13, 9 }, Case { 10, 7 } })
    {
        report (85, c.report);
        EXPECT_EQ (playModel().navigationMode_.load(), c.mode) << c.report;
    }

    EXPECT_EQ (status().getStringNote (0), -1);
}

TEST_F (ParameterHandlerTest, HandledAndUnhandledNumbers)
{
    const int unhandled[] = { 0, 3, 9, 13, 30, 39, 51, 59, 67, 69, 80, 81, 89, 90, 104, 105, 108, 109, 118, 120, 127 };
    const int handled[] = { 4, 8, 14, 29, 40, 50, 63, 70, 79, 83, 91, 99, 103, 106, 107, 110, 117, 119 };

    for (auto parameter : unhandled)
    {
        EXPECT_FALSE (p().handleParameterChange (parameter, 1, true)) << parameter;
        EXPECT_FALSE (p().handleParameterChange (parameter, 1, false)) << parameter;
    }

    // Without a current patch the patch and sound rows do nothing but are still handled.
    for (auto parameter : handled)
        EXPECT_TRUE (p().handleParameterChange (parameter, 1, false)) << parameter;

    // Out-of-range values that are refused.
    EXPECT_FALSE (p().handleParameterChange (65, 14, false));
    EXPECT_TRUE (p().handleParameterChange (65, 13, false));
    EXPECT_TRUE (settings().wasReceived (GlobalSettings::expressionController));
}

TEST_F (ParameterHandlerTest, AStandardReceiverAnnouncesEveryButtonAtOnce)
{
    // A Halcyon reported behind the foot controller's port does not make the
    // standard receiver's own port a paired route.
    channel().halcyonBehindRk4 = true;
    ASSERT_FALSE (channel().isHalcyonReceiver());

    report (6, 18);
    EXPECT_EQ (count (Button::up), 1) << "a standard receiver announces at once";
    report (6, 19);
    EXPECT_EQ (count (Button::down), 1);
    EXPECT_EQ (count (Button::upPlusDown), 0);
    report (6, 17);
    report (6, 16);
    EXPECT_EQ (count (Button::enter), 1);
    EXPECT_EQ (count (Button::exit), 1);
}

TEST_F (ParameterHandlerTest, UpAndDownFromAPairedReceiverPairWithinFiftyMilliseconds)
{
    // A Halcyon receiver on its own port.
    simulator.unplugReceiver();
    processor = nullptr;
    PatchPersistence::deleteInstance();
    simulator.plugInReceiver ("Korvelline Halcyon");
    processor = std::make_unique<KVAudioProcessor> (nullptr);
    ASSERT_TRUE (pumpUntil ([this] { return channel().isConnected() && channel().isInputOpen(); }));
    ASSERT_TRUE (channel().isHalcyonReceiver());
    settings().getGlobal (GlobalSettings::buttonAssignmentUpDown).setFromDevice (1, false);

    // 30 ms apart: one Up+Down.
    report (6, 18);
    clock.advance (30);
    report (6, 19);
    EXPECT_EQ (count (Button::upPlusDown), 1);
    EXPECT_EQ (count (Button::up) + count (Button::down), 0);

    // 60 ms apart: Up, then Down once its own wait is over.
    report (6, 18);
    EXPECT_TRUE (p().isTimerRunning (KVAudioProcessor::buttonPairTimer));
    clock.advance (60);
    report (6, 19);
    EXPECT_EQ (count (Button::up), 1);
    EXPECT_EQ (count (Button::down), 0);

    // The timer announces the lone press only when the clock says its wait is over.
    p().timerCallback (KVAudioProcessor::buttonPairTimer);
    EXPECT_EQ (count (Button::down), 0);
    EXPECT_TRUE (p().isTimerRunning (KVAudioProcessor::buttonPairTimer));
    clock.advance (50);
    p().timerCallback (KVAudioProcessor::buttonPairTimer);
    EXPECT_EQ (count (Button::down), 1);
    EXPECT_FALSE (p().isTimerRunning (KVAudioProcessor::buttonPairTimer));

    // The same button twice: the first press stands alone.
    report (6, 18);
    report (6, 18);
    EXPECT_EQ (count (Button::up), 2);

    // Enter and Exit come from a paired receiver's own handling, not as button events.
    report (6, 17);
    report (6, 16);
    EXPECT_EQ (count (Button::enter) + count (Button::exit), 0);
}

TEST_F (ParameterHandlerTest, HoldingUpRepeatsFasterAndFaster)
{
    settings().getGlobal (GlobalSettings::buttonAssignmentUpDown).setFromDevice (0, false);

    ChangeCounter up (status().upButtonBroadcaster);
    report (6, 18);
    EXPECT_EQ (count (Button::up), 1) << "at once";
    EXPECT_TRUE (pumpUntil ([&] { return up.count == 1; }));
    EXPECT_EQ (p().getTimerInterval (KVAudioProcessor::buttonRepeatTimer), 600);

    // A timer that fires before the clock says so only waits for the rest.
    clock.advance (599);
    p().timerCallback (KVAudioProcessor::buttonRepeatTimer);
    EXPECT_EQ (count (Button::up), 1);
    EXPECT_EQ (p().getTimerInterval (KVAudioProcessor::buttonRepeatTimer), 1);

    std::vector<int> gaps;
    juce::int64 last = 0, elapsed = 599;

    for (int presses = count (Button::up); count (Button::up) < 1 + 35; )
    {
        const int interval = p().getTimerInterval (KVAudioProcessor::buttonRepeatTimer);
        clock.advance (interval);
        elapsed += interval;
        p().timerCallback (KVAudioProcessor::buttonRepeatTimer);

        if (count (Button::up) > presses)
        {
            presses = count (Button::up);
            gaps.push_back ((int) (elapsed - last));
            last = elapsed;
        }
    }

    ASSERT_EQ (gaps.size(), 35u);
    EXPECT_EQ (gaps[0], 600);
    for (size_t i = 1; i <= 10; ++i)   EXPECT_EQ (gaps[i], 180) << i;
    for (size_t i = 11; i <= 30; ++i)  EXPECT_EQ (gaps[i], 60) << i;
    for (size_t i = 31; i < 35; ++i)   EXPECT_EQ (gaps[i], 30) << i;

    // Any button event stops the repeat (a release arrives as another code).
    report (6, 0);
    EXPECT_FALSE (p().isTimerRunning (KVAudioProcessor::buttonRepeatTimer));

    // Another assignment does not repeat.
    settings().getGlobal (GlobalSettings::buttonAssignmentUpDown).setFromDevice (1, false);
    report (6, 19);
    EXPECT_FALSE (p().isTimerRunning (KVAudioProcessor::buttonRepeatTimer));
    EXPECT_EQ (count (Button::down), 1);
}
