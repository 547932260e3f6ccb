// The firmware updater's states against the real transfer engine and the
// simulated hardware: its questions (texts, buttons and their keys), the
// battery check, a receiver update to success, failures with their error
// codes, the mandatory receiver update, and quitting when the user refuses.
#include "FirmwareRig.h"

#include "device/models/GlobalSettings.h"
#include "firmware/FirmwareImages.h"
#include "firmware/FirmwareUpdater.h"
#include "firmware/updater/UpdaterState.h"
#include "support/ScriptedPresenter.h"

namespace
{
    /** Counts the quit requests instead of ending the test program. */
    class QuitCountingUpdater final : public FirmwareUpdater
    {
    public:
        using FirmwareUpdater::FirmwareUpdater;
        // Overridden so that a test can go on after a quit and check how often it was requested.
        void quitApplication() override     { ++quits; }
        int quits = 0;
    };

    // Raw values for setBatteryFromVoltage on the two sides of the limit: 75 keeps the updater
    // waiting, 76 lets it go on.
    constexpr int report20Percent = 75, report21Percent = 76;
}

// Adds the global settings, the scripted answers and an updater to the rig. The updater finds the
// engine and settings through the context, so both are set there before a test calls makeUpdater.
class FirmwareUpdaterTest : public FirmwareRig
{
protected:
    void SetUp() override
    {
        // The rig goes first, because it connects the channel, status model and engine that the
        // updater works with.
        FirmwareRig::SetUp();
        globals = std::make_unique<GlobalSettings> (context);
        context.engine = &comm;
        context.globals = globals.get();
    }

    void TearDown() override
    {
        // The updater goes first, as it was given the context. The context's pointers are cleared
        // before the settings are destroyed, so nothing can reach them through it while the rig
        // shuts down.
        updater = nullptr;
        context.engine = nullptr;
        context.globals = nullptr;
        globals = nullptr;
        FirmwareRig::TearDown();
    }

    QuitCountingUpdater& makeUpdater()
    {
        // A second call destroys the earlier updater, so references returned before it are no
        // longer valid. The new one starts with no quits counted.
        updater = std::make_unique<QuitCountingUpdater> (&context, "Update", "Updating");
        return *updater;
    }

    /** The program learns the versions the receiver reports, as its identity handling does. */
    void identify (int receiverVersion)
    {
        // The end of a transfer forgets the connection; the ports stay open.
        status.setReceiverConnected (true);
        status.setControllerConnected (true);
        // The version request goes out over the link, so it has to be up first. A failed ASSERT
        // leaves just this helper; the calling test runs on.
        ASSERT_TRUE (pumpUntil ([&] { return status.isLinkUp(); }));

        channel.requestId (127, &processor);
        // Waits for this exact version and not merely for a known one, so an older value still in
        // the status model does not end the wait.
        ASSERT_TRUE (pumpUntil ([&] { int v = 0; return status.getReceiverVersion (v) && v == receiverVersion; }));
    }

    /** A receiver at 1.80 behind which the controller runs the carried 2.82. */
    SimulatedBootloader& connectOutdatedReceiver()
    {
        connectReceiver();
        auto config = standardReceiverBootloader();
        // The unit's third and fourth numbers are the version, 2 and 82, equal to the carried
        // controller image. It is set in both lists, so the controller needs no update before or
        // after the transfer and the receiver's is the one job.
        config.runningUnits[1] = config.updatedUnits[1] = { 16, 1, 2, 82, 1, 0 };
        auto& device = makeBootloader (simulator.receiver, config);
        identify (180);
        return device;
    }

    juce::String stateName() const                      { return updater->getCurrentState().getName(); }
    // Needs at least one question to have been asked, and refers to the latest even after it was
    // closed.
    const UserPresenter::Question& lastQuestion() const  { return presenter.questions.back(); }

    bool runUntilState (const juce::String& name, int quietMs = 150)
    {
        // Besides pumping messages, runUntil fires the engine's timer after quietMs without
        // change, so long deadlines pass quickly. Tests with a silent device use 30 ms, as there
        // is no reply to wait for.
        return runUntil ([this, name] { return stateName() == name; }, quietMs);
    }

    ScriptedPresenter presenter;
    std::unique_ptr<GlobalSettings> globals;
    // Declared last so that it is destroyed first, before the settings and the presenter.
    std::unique_ptr<QuitCountingUpdater> updater;
};

//==============================================================================
TEST_F (FirmwareUpdaterTest, OutdatedReceiverIsAskedForThenUpdatedWithTheCarriedImage)
{
    // Versions are in place before the updater starts, because it compares them with the carried
    // ones to decide what to ask.
    auto& device = connectOutdatedReceiver();

    auto& u = makeUpdater();
    EXPECT_FALSE (u.restart());     // the initial state is current, not the resting one
    u.start();

    ASSERT_EQ (presenter.questions.size(), 1u);
    // A copy, since pressing a button adds further questions to the same list.
    const auto first = presenter.questions[0];
    EXPECT_EQ (first.title, "Firmware update");
    EXPECT_EQ (first.message, "Korvelline's Receiver from V1.80 to V1.88 firmware needs to be updated.");
    EXPECT_EQ (first.buttons, juce::StringArray ({ " Quit ", "Update" }));
    EXPECT_EQ (first.returnButton, 1);
    EXPECT_EQ (first.escapeButton, 0);
    EXPECT_EQ (first.outlineColour, juce::Colour (0xfff5911e));
    EXPECT_EQ (first.icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (comm.getState(), 1);     // armed while the user decides

    ASSERT_TRUE (presenter.press ("Update"));
    EXPECT_EQ (lastQuestion().message, "Ready to begin the update. ");
    EXPECT_EQ (lastQuestion().buttons, juce::StringArray ({ "Begin ", "Quit" }));
    EXPECT_EQ (lastQuestion().returnButton, 0);
    EXPECT_EQ (lastQuestion().escapeButton, 1);

    // Pressing runs the updater's reaction at once, so the new state can be checked without
    // pumping messages.
    ASSERT_TRUE (presenter.press ("Begin "));
    EXPECT_EQ (stateName(), "UpdaterDoUpdateState");
    EXPECT_EQ (lastQuestion().message, "Updating firmware for: USB Receiver.  Do not turn anything off.");
    EXPECT_NE (lastQuestion().progress, nullptr);
    EXPECT_FALSE (u.restart());     // a transfer runs

    ASSERT_TRUE (runUntilState ("UpdaterEndState"));

    const auto& carried = FirmwareImages::get (FirmwareImages::Id::standardReceiver);
    // Compares the whole image the simulated device put together from the transfer, not just its
    // size.
    EXPECT_EQ (device.getReceivedImage(), bytesOf (carried.toMemoryBlock()));
    EXPECT_EQ (lastQuestion().message, "Firmware update succeeded");
    EXPECT_EQ (lastQuestion().buttons, juce::StringArray ({ "Okay" }));
    EXPECT_EQ (u.getErrorFlags(), 0);
    EXPECT_EQ (comm.getState(), 0);
    EXPECT_EQ (u.quits, 0);

    // Resting again: a new pass may start, and finds nothing left to do.
    identify (188);
    // Taken before the new pass, so that an additional question would show as a larger count.
    const auto asked = presenter.questions.size();
    EXPECT_TRUE (u.restart());
    EXPECT_EQ (stateName(), "UpdaterEndState");
    EXPECT_EQ (presenter.questions.size(), asked);
}

TEST_F (FirmwareUpdaterTest, ReceiverJobThatTimesOutEndsWithItsErrorCodeAndQuits)
{
    connectReceiver();
    makeBootloader (simulator.receiver, standardReceiverBootloader());
    // Has to come before the receiver falls silent, as it waits for the receiver's answer.
    identify (180);
    simulator.receiver.setSilent (true);

    auto& u = makeUpdater();
    // Queued ahead, so both questions are answered during start and the transfer begins without a
    // press.
    presenter.answerWith ("Update");
    presenter.answerWith ("Begin ");
    u.start();

    ASSERT_TRUE (runUntilState ("UpdaterFailedState", 30));

    // Timeout code 5 and no confirmed job.
    EXPECT_EQ (lastQuestion().message, "The firmware has failed to update properly. Please restart the application "
                                       "to restart the update process.\nError Code: 4200000");
    EXPECT_EQ (lastQuestion().buttons, juce::StringArray ({ "Close Korvelline" }));
    EXPECT_EQ (lastQuestion().escapeButton, 0);
    // Showing the failure does not quit by itself; that waits for the button.
    EXPECT_EQ (u.quits, 0);

    ASSERT_TRUE (presenter.press ("Close Korvelline"));
    EXPECT_EQ (u.quits, 1);
}

TEST_F (FirmwareUpdaterTest, AJobWhoseRequestIsRefusedFailsVisiblyAndAPassFromTheStartThenSucceeds)
{
    auto& device = connectOutdatedReceiver();

    auto& u = makeUpdater();
    u.start();
    ASSERT_TRUE (presenter.press ("Update"));

    // The channel refuses the transfer's first request.
    channel.setSuspended (true);
    ASSERT_TRUE (presenter.press ("Begin "));
    ASSERT_TRUE (runUntilState ("UpdaterFailedState"));
    EXPECT_EQ (lastQuestion().message, "The firmware has failed to update properly. Please restart the application "
                                       "to restart the update process.\nError Code: 4200000");
    // The engine must be free again, or the second pass could not start its job.
    EXPECT_FALSE (comm.isBusy());

    // Started again from its first state, the updater asks again and the update goes through.
    channel.setSuspended (false);
    identify (180);
    // Goes back to the first state by hand: makeCurrent selects it and enter then runs it.
    u.makeCurrent (u.getState (FirmwareUpdater::initial));
    u.getCurrentState().enter();
    ASSERT_TRUE (presenter.press ("Update"));
    ASSERT_TRUE (presenter.press ("Begin "));
    ASSERT_TRUE (runUntilState ("UpdaterEndState"));

    const auto& carried = FirmwareImages::get (FirmwareImages::Id::standardReceiver);
    EXPECT_EQ (device.getReceivedImage(), bytesOf (carried.toMemoryBlock()));
    // The second pass must not carry over the error flags of the first.
    EXPECT_EQ (u.getErrorFlags(), 0);
}

TEST_F (FirmwareUpdaterTest, RefusingEitherQuestionQuits)
{
    // Labels are matched exactly: the first question's button is " Quit " with spaces, the
    // second's is "Quit" without.
    const std::vector<std::vector<juce::String>> refusals { { " Quit " }, { "Update", "Quit" } };

    for (auto& answers : refusals)
    {
        // Written straight to the status model, as no transfer takes place and no receiver is
        // needed.
        status.setReceiverVersion (180);
        auto& u = makeUpdater();
        u.start();

        for (auto& answer : answers)
            ASSERT_TRUE (presenter.press (answer)) << answer;

        EXPECT_EQ (u.quits, 1) << answers.back();
        // Refusing the second question must also leave no job behind in the engine.
        EXPECT_EQ (comm.getNumJobs(), 0);

        // The program would be gone; the next round starts from an idle engine.
        comm.detachFromChannels();
        comm.setState (0);
    }
}

TEST_F (FirmwareUpdaterTest, ControllerUpdateWaitsForMoreThanTwentyPercentBattery)
{
    connectReceiver();
    // 188 is the carried receiver version, so the controller at 250 against 282 is the one device
    // left to update.
    status.setReceiverVersion (188);
    status.setControllerVersion (250);

    auto& u = makeUpdater();
    u.start();
    EXPECT_EQ (lastQuestion().message, "Korvelline's Controller from V2.50 to V2.82 firmware needs to be updated.");

    ASSERT_TRUE (presenter.press ("Update"));
    EXPECT_EQ (lastQuestion().message, "Important!!\n\nBefore choosing Begin, please hold wireless controller so "
                                       "it is touching receiver dongle during the update.");

    // Cleared just before the press, so the first two messages received are the battery request
    // checked below.
    simulator.receiver.clearReceived();
    ASSERT_TRUE (presenter.press ("Begin "));

    // No battery value yet: it is asked for, and the user is asked to charge.
    EXPECT_EQ (presenter.questions[presenter.questions.size() - 2].message, "Checking battery level...");
    EXPECT_EQ (stateName(), "UpdaterWaitChargerState");
    EXPECT_EQ (lastQuestion().message, "The battery is low.\n\nPlease plug in the charger.");
    EXPECT_EQ (lastQuestion().buttons, juce::StringArray ({ "Cancel" }));
    // Delivery takes time; without this wait the two indexes below could lie past the end.
    ASSERT_TRUE (pumpUntil ([&] { return simulator.receiver.getReceivedBytes().size() >= 2; }));
    const auto wire = simulator.receiver.getReceivedBytes();
    // 0xb7 is a controller change on MIDI channel 8. Controllers 31 and 63 form a pair, since 32
    // to 63 carry the low parts of 0 to 31: value 7, then 0.
    EXPECT_EQ (wire[0], (std::vector<juce::uint8> { 0xb7, 0x1f, 0x07 }));
    EXPECT_EQ (wire[1], (std::vector<juce::uint8> { 0xb7, 0x3f, 0x00 }));

    status.setBatteryFromVoltage (report20Percent);
    // Gives the updater time to react to the new value, so that staying in the same state means
    // something.
    pumpMessages (50);
    EXPECT_EQ (stateName(), "UpdaterWaitChargerState");

    status.setBatteryFromVoltage (report21Percent);
    // The change comes through the message loop, so it is waited for and not checked at once.
    ASSERT_TRUE (pumpUntil ([&] { return stateName() == "UpdaterDoUpdateState"; }));
    EXPECT_EQ (lastQuestion().message, "Updating firmware for:  Controller.  Do not turn anything off.");
    EXPECT_TRUE (presenter.getOpenQuestions().size() == 1u);    // the charger question was closed
}

TEST_F (FirmwareUpdaterTest, PairedReceiverSkipsTheBatteryCheck)
{
    connectReceiver ("Korvelline Halcyon");
    // 113 matches the carried image for this edition and 150 is below the paired controller's 162,
    // so again just the controller is due.
    status.setReceiverVersion (113);
    status.setControllerVersion (150);

    auto& u = makeUpdater();
    u.start();
    EXPECT_EQ (lastQuestion().message, "Korvelline's Controller from V1.50 to V1.62 firmware needs to be updated.");

    ASSERT_TRUE (presenter.press ("Update"));
    // The plain text appears here, not the request to hold the controller against the receiver.
    EXPECT_EQ (lastQuestion().message, "Ready to begin the update. ");

    ASSERT_TRUE (presenter.press ("Begin "));
    EXPECT_EQ (presenter.questions[presenter.questions.size() - 2].message, "Please wait...");
    // No battery value was set in this test, yet the transfer starts straight away.
    EXPECT_EQ (stateName(), "UpdaterDoUpdateState");
    EXPECT_EQ (lastQuestion().message, "Updating firmware for:  Controller.  Do not turn anything off.");
}

TEST_F (FirmwareUpdaterTest, ReceiverInItsBootloaderGetsTheMandatoryUpdateAndMayRetry)
{
    connectReceiver ("Korvelline Bramble");
    // A silent receiver makes the transfer run into its deadlines, which leads to the failure
    // question.
    simulator.receiver.setSilent (true);
    status.setReceiverVersion (102);
    status.setReceiverInBootloader (1);

    auto& u = makeUpdater();
    u.start();
    // The update starts without asking first, unlike the ordinary receiver update.
    EXPECT_EQ (stateName(), "UpdaterDongleUpdateState");
    EXPECT_EQ (lastQuestion().message, "Performing mandatory receiver update");
    EXPECT_EQ (lastQuestion().buttons, juce::StringArray ({ "Stand by.." }));
    EXPECT_EQ (comm.getNumJobs(), 1);
    EXPECT_EQ (comm.getDeviceKind(), 6);
    // 7023 bytes is the size of the Bramble receiver image, so the edition was recognised from the
    // device name.
    EXPECT_EQ (u.selectReceiverImage().getSize(), 7023u);

    ASSERT_TRUE (runUntilState ("UpdaterFailedDongleState", 30));
    EXPECT_EQ (lastQuestion().message, "Mandatory receiver firmware update failed");
    EXPECT_EQ (lastQuestion().buttons, juce::StringArray ({ "Continue", "Retry" }));
    EXPECT_EQ (lastQuestion().escapeButton, 0);
    EXPECT_EQ (lastQuestion().returnButton, 1);

    // The transfer's end forgot the versions: the retry finds nothing to decide.
    ASSERT_TRUE (presenter.press ("Retry"));
    EXPECT_EQ (presenter.questions[presenter.questions.size() - 1].message, "Waiting for Controller and Receiver...");
    EXPECT_EQ (stateName(), "UpdaterEndState");
    EXPECT_TRUE (presenter.getOpenQuestions().empty());
    EXPECT_EQ (u.quits, 0);
}

TEST_F (FirmwareUpdaterTest, ForcingTheFootControllerWithoutOneSaysSo)
{
    auto& u = makeUpdater();
    u.forceUpdate (3);
    // The recorded alert is the title and the message joined by a space.
    EXPECT_EQ (context.alerts, juce::StringArray ({ "Couldn't proceed. No RK-4 connected. " }));
    // A refused request is not remembered, so it cannot take effect when a foot controller is
    // plugged in later.
    EXPECT_FALSE (u.isForced (3));

    // Device 16 is accepted although no hardware was connected in this test.
    u.forceUpdate (16);
    EXPECT_TRUE (u.isForced (16));
}
