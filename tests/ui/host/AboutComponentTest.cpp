// The about box and its radio channel dialog over the real processor, with
// the simulated receiver (and, where it matters, the RK-4 and its
// bootloader) on the virtual ports: the information text as the hardware
// reports itself, service mode, the transfer reports, the service menu, an
// RK-4 update from a file that goes on after the box, and the channel dialog's
// request, answer and missing answer.
#include "support/ProcessorWireFixture.h"
#include "support/ScriptedPresenter.h"
#include "support/SimulatedBootloader.h"

#include "device/midi/MidiDeviceSystem.h"
#include "device/channels/RK4Channel.h"
#include "firmware/FirmwareComm.h"
#include "firmware/FirmwareUpdater.h"
#include "firmware/RK4Processor.h"
#include "ui/host/dialogs/AboutComponent.h"
#include "ui/look/KVGlowyLookAndFeel.h"
#include "base/KVUIController.h"

#include <iterator>


namespace
{
    using Bytes = std::vector<juce::uint8>;

    /** What the processor hands to the attached view. */
    struct RecordingView : KVUIController
    {
        void setStatusText (const juce::String& text) override  { texts.add (text); }

        void showAlert (const juce::String& message, const juce::String& title, const juce::String&,
                        const juce::String&, juce::Colour colour) override
        {
            // Title and message become one string with a blank between them, so an alert with an
            // empty message ends in a blank. The tests compare this joined form.
            alerts.add (title + " " + message);
            alertColours.add (colour);
        }

        juce::StringArray texts, alerts;
        juce::Array<juce::Colour> alertColours;
    };

    // The serial number is put together from both values: 12345 gives the digit groups 012 and
    // 345, the bytes 0x4b and 0x4c are the letters K and L, and the low part 7 is the closing 07.
    const juce::uint32 lmNumber = 12345, ptNumber = 0x4b4c0007;   // K-012-L-345-07
}

// Fixture shared by all tests here. It owns the box, the scripted answers to its questions and the
// view that records status texts and alerts. Audio blocks and messages advance only when a test
// runs them through blocksUntil() or pumpMessages().
class AboutComponentTest : public ProcessorWireFixture
{
protected:
    void SetUp() override
    {
        // Plugged in ahead of the base SetUp, so the foot controller is there from the start. A
        // derived fixture must therefore set the flag before it calls this method.
        if (withFootController)
            simulator.plugInRK4();

        ProcessorWireFixture::SetUp();

        // The tests step the connection themselves and want no update prompt.
        p().stopTimer (KVAudioProcessor::connectionTimer);
        p().stopTimer (KVAudioProcessor::firmwarePromptTimer);
        p().setListener (&view);
    }

    void TearDown() override
    {
        // The box was built on the processor and the bootloader on the simulated RK-4, so both go
        // before the base TearDown. The view is detached as well, since it is a member of this
        // fixture and not of the processor.
        about = nullptr;
        bootloader = nullptr;
        p().setListener (nullptr);
        ProcessorWireFixture::TearDown();
    }

    // Runs audio blocks and the message loop in turns until the condition holds. The condition is
    // tested first, so one that already holds costs no block. With a condition that is never true
    // it simply runs the program for timeoutMs and returns false.
    bool blocksUntil (std::function<bool()> condition, int timeoutMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            block();
            pumpMessages (10);
        }

        return true;
    }

    bool serialNumbersRead()
    {
        juce::uint32 lm = 0, pt = 0;
        // Both reads have to succeed; the zeros are only places for the results and are not looked
        // at.
        return settings().getLmSerialNumber (lm) && settings().getPtSerialNumber (pt);
    }

    /** The connection runs to its end: versions known, and the serial
        numbers read again after the link completed, with nothing left to read.
    */
    void connectHardware()
    {
        // Set before the first connection step, so that no request for the serial numbers meets a
        // receiver without an answer for it.
        simulator.receiver.answerSerialNumbers (lmNumber, ptNumber);

        // Each step is followed by 400 ms of blocks in which the devices can answer. Six steps
        // limit the attempt to about 2.4 seconds, after which the assertion below reports the
        // state that was reached.
        for (int i = 0; i < 6 && status().getConnectionState() != GuitarStatus::linkUpWithController; ++i)
        {
            p().runConnectionStateMachine();
            blocksUntil ([] { return false; }, 400);
        }

        ASSERT_EQ (status().getConnectionState(), GuitarStatus::linkUpWithController);
        ASSERT_TRUE (blocksUntil ([this]
        {
            // Numbers that are present may still be from an earlier read. Only an empty queue and
            // a stopped timer show that no further request is due, which keeps late traffic out of
            // the test that follows.
            return serialNumbersRead() && settings().getSerialModeQueue().isEmpty()
                    && ! settings().isTimerRunning (GlobalSettings::serialNumberTimer);
        }));
    }

    AboutComponent& makeAbout (bool ctrlHeld = false)
    {
        // The key counts as held only while the box is constructed, which is when service mode is
        // decided. Resetting it afterwards keeps it from affecting later steps.
        presenter.ctrlHeld = ctrlHeld;
        // The new box is constructed before the old one is destroyed. A reference returned by an
        // earlier call is invalid from here on, as it is after the test sets about to null.
        about = std::make_unique<AboutComponent> (&p());
        presenter.ctrlHeld = false;
        pumpMessages (30);
        return *about;
    }

    /** Whether the wire carried these messages one after the other. */
    bool receiverHeardInOrder (const std::vector<Bytes>& sequence)
    {
        const auto heard = simulator.receiver.getReceivedBytes();
        // The messages must be adjacent: with A, X, B on the wire, a search for A, B fails. Two
        // separate calls say nothing about which sequence came first.
        return std::search (heard.begin(), heard.end(), sequence.begin(), sequence.end()) != heard.end();
    }

    bool receiverHeardAnyDeviceParameter()
    {
        // 0xb0 is a control change on the first MIDI channel, the form in which the channel tests
        // below see parameters sent. Empty entries are skipped before the first byte is read.
        for (auto& m : simulator.receiver.getReceivedBytes())
            if (! m.empty() && m[0] == 0xb0)
                return true;

        return false;
    }

    // Read once, in SetUp; changing it inside a test has no effect.
    bool withFootController = false;
    ScriptedPresenter presenter;
    RecordingView view;
    std::unique_ptr<AboutComponent> about;
    std::unique_ptr<SimulatedBootloader> bootloader;
};

//==============================================================================
TEST_F (AboutComponentTest, InfoTextFollowsTheHardwareFromUnknownToConnected)
{
    auto& box = makeAbout();
    EXPECT_EQ (box.getInfoText(), "Software version: 1.1.29 64-bit\n\n"
                                  "Receiver version: ...\n"
                                  "Controller version: ...\n"
                                  "Serial number: ...\n\n"
                                  "Controller type: ...\n");

    // Versions and serial numbers as the simulated units report them; the
    // box refreshes itself from the broadcasts.
    connectHardware();
    // No refreshInfo() here: the wait succeeds only if the box updates its own text while messages
    // are pumped.
    ASSERT_TRUE (pumpUntil ([&] { return box.getInfoText().contains ("K-012"); }));
    EXPECT_EQ (box.getInfoText(), "Software version: 1.1.29 64-bit\n\n"
                                  "Receiver version: 2.30\n"
                                  "Controller version: 2.26\n"
                                  "Serial number: K-012-L-345-07\n\n"
                                  "Controller type: KV Wireless\n");

    // The statistics count what the channel sent on the way, with no failures.
    box.timerCallback();
    EXPECT_TRUE (box.getStatisticsText().startsWith ("Total messages: "));
    // getIntValue() stops at the first character that is no digit, so this reads just the number
    // behind the label and ignores the lines that follow.
    EXPECT_GT (box.getStatisticsText().fromFirstOccurrenceOf ("Total messages: ", false, false).getIntValue(), 10);
    EXPECT_TRUE (box.getStatisticsText().contains ("\nFailed messages: 0\n"));
}

TEST_F (AboutComponentTest, FootControllerLinesOnlyForVersionsAboveZero)
{
    auto& box = makeAbout();
    auto& rk4 = *p().getRK4Channel();

    // The major number alone decides whether a line appears: 0.13 and 0.9 give none although their
    // minor numbers are above zero, and -1 is treated like 0. The two lines are independent of
    // each other, so either can stand alone.
    const struct { int major, minor, blMajor, blMinor; const char* lines; } cases[] = {
        { 1, 13, 2, 5, "RK-4 version: 1.13\n\nRK-4 BL version: 2.5\n\n" },
        { 0, 13, 2, 5, "RK-4 BL version: 2.5\n\n" },
        { 1, 2,  0, 9, "RK-4 version: 1.2\n\n" },
        { 0, 0,  0, 0, "" },
        { -1, -1, -1, -1, "" },
    };

    for (auto& c : cases)
    {
        // The fields are written directly and nothing is broadcast, hence the explicit
        // refreshInfo() below.
        rk4.firmwareMajor = c.major;   rk4.firmwareMinor = c.minor;
        rk4.bootloaderMajor = c.blMajor; rk4.bootloaderMinor = c.blMinor;
        box.refreshInfo();

        // Compares everything between the serial number and the controller type, so an extra line
        // or a missing blank line fails too.
        EXPECT_EQ (box.getInfoText().fromFirstOccurrenceOf ("Serial number: ...\n\n", false, false)
                                    .upToFirstOccurrenceOf ("Controller type", false, false),
                   juce::String (c.lines)) << c.major << "." << c.minor << " / " << c.blMajor;
    }
}

TEST_F (AboutComponentTest, ServiceModeNamesTheMenuAndShowsTheFirmwareStatus)
{
    for (bool ctrl : { false, true })
    {
        auto& box = makeAbout (ctrl);
        EXPECT_EQ (box.isServiceMode(), ctrl);
        // Without the key the array still holds one entry, an empty name. The menu therefore
        // exists at index 0 and can be asked for its items in both passes.
        EXPECT_EQ (box.getMenuBarNames(), juce::StringArray (ctrl ? "Options" : ""));

        // The unnamed menu still opens the same items.
        juce::StringArray items;
        const auto menu = box.getMenuForIndex (0, {});
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.add (it.getItem().isSeparator ? juce::String ("-") : it.getItem().text);

        EXPECT_EQ (items, juce::StringArray ({ "Force a RK-4 firmware update", "Force a Receiver firmware update",
                                               "Force a Controller firmware update", "Select RK-4 firmware file", "-",
                                               "Show MIDI ports", "-", "Show app info" }));

        // Code 21 is reported in both modes, but its text reaches the information only in service
        // mode. The second value, 7, does not appear there.
        box.statusChanged (21, 7);
        box.refreshInfo();
        EXPECT_EQ (box.getInfoText().contains ("\nFW update status: eRK4FirmwareWrite\n\n"), ctrl);
    }
}

TEST_F (AboutComponentTest, TransferReportsSetProgressStatusAndLog)
{
    auto& box = makeAbout (true);

    // The percentage is cut off and not rounded: 0.456 is 45.6 and shows 45, and 0.999 is 99.9 and
    // shows 99. So 100% appears only when the transfer is really at its end. The last entry shows
    // that progress may also go back to zero.
    const std::pair<double, const char*> progress[] = {
        { 0.456, "45% complete." }, { 0.999, "99% complete." }, { 1.0, "100% complete." }, { 0.0, "0% complete." }
    };

    for (auto& [value, text] : progress)
    {
        box.progressChanged (value);
        EXPECT_EQ (box.getProgressText(), text) << value;
    }

    // The total is 2, and only exactly 2 reads as a plain success. Other counts, even 3, are
    // printed as they are against that total.
    const std::pair<int, const char*> finished[] = {
        { 2, "Update succeeded" }, { 1, "1 of 2 updates succeeded" }, { 0, "0 of 2 updates succeeded" }, { 3, "3 of 2 updates succeeded" }
    };

    for (auto& [count, text] : finished)
    {
        box.transferFinished (count);
        EXPECT_EQ (box.getFirmwareStatus(), text);
        EXPECT_TRUE (box.getInfoText().contains (juce::String ("FW update status: ") + text + "\n")) << count;
    }

    // Codes are turned into names or, as for 19, into a readable text. The last two, 27 and -1,
    // lie just outside the known range at either end and must give dots instead of reading past
    // the names.
    const std::pair<int, const char*> codes[] = {
        { 0, "eFirmwareIdle" }, { 5, "eDongleFirmwareUpdateFailed" }, { 12, "eEncoderFirmwareUpdateFailed" },
        { 19, "Restarting RK4.." }, { 23, "eRK4FirmwareUpdateFailed" }, { 26, "eRK4FirmwareUpdateCompleted" },
        { 27, "..." }, { -1, "..." }
    };

    // Only these reports enter the log. Eight codes make eight lines, although transferFinished()
    // was called four times before.
    for (auto& [code, text] : codes)
    {
        box.statusChanged (code, 31);
        EXPECT_EQ (box.getFirmwareStatus(), text) << code;
    }

    // Each report is a line of the firmware log, shown under the statistics.
    EXPECT_EQ (box.getFirmwareLog().size(), (int) std::size (codes));
    // Index 3 is the fourth code, 19. The log line adds the second argument, 31, which the status
    // text leaves out.
    EXPECT_EQ (box.getFirmwareLog()[3], "Restarting RK4.. 31");
    box.refreshStats();
    // The log is listed oldest first, so codes 0 and 5 stand next to each other in the order they
    // were reported.
    EXPECT_TRUE (box.getStatisticsText().contains ("\nFW: eFirmwareIdle 31\nFW: eDongleFirmwareUpdateFailed 31\n"));
}

TEST_F (AboutComponentTest, ServiceMenuWithoutFootControllerRefusesItsJobs)
{
    auto& box = makeAbout (true);

    // The file update stops before the chooser opens.
    box.menuItemSelected (AboutComponent::footControllerFileUpdate, 0);
    pumpMessages (20);
    EXPECT_TRUE (presenter.fileQuestions.empty());
    // The whole list is compared, so a second alert for the same refusal would fail as well.
    EXPECT_EQ (view.alerts, juce::StringArray ({ "Couldn't proceed. No RK-4 connected. " }));
    EXPECT_EQ (view.alertColours[0], juce::Colour (0xffffff00));
    EXPECT_TRUE (view.texts.contains ("Updating RK-4 firmware.."));

    // A forced RK-4 update starts the updater, which refuses it the same way.
    box.menuItemSelected (AboutComponent::forceFootControllerUpdate, 0);
    pumpMessages (20);
    // Checked with ASSERT because the next line dereferences it.
    ASSERT_NE (playModel().getFirmwareUpdater(), nullptr);
    // 3 is the RK-4's model id, the one the transfer logs as "ModelId: 3" in the file update test.
    // A refused update must not leave the unit marked as forced.
    EXPECT_FALSE (playModel().getFirmwareUpdater()->isForced (3));
    EXPECT_EQ (view.alerts.size(), 2);
    EXPECT_EQ (view.alerts[1], "Couldn't proceed. No RK-4 connected. ");
    EXPECT_TRUE (view.texts.contains ("Forcing the firmware to be update.."));

    // Items of any other menu index do nothing.
    box.menuItemSelected (AboutComponent::footControllerFileUpdate, 1);
    // The same item id refused with an alert under index 0; a count still at 2 shows that index 1
    // did not reach it.
    pumpMessages (20);
    EXPECT_EQ (view.alerts.size(), 2);
}

TEST_F (AboutComponentTest, PortListAndAppInfoShowWhatTheProgramSees)
{
    // Done before the box is made, so the versions and the serial number are already known when
    // the app info is put together.
    connectHardware();
    auto& box = makeAbout();

    // The ports of the program's own device list, so the virtual ones show.
    box.menuItemSelected (AboutComponent::showMidiPorts, 0);
    ASSERT_EQ (presenter.questions.size(), 1u);
    const auto& ports = presenter.questions.back();
    EXPECT_EQ (ports.title, "MIDI Ports");
    EXPECT_EQ (ports.message, "Inputs: \nMIDIIN2 (Quillon Korvelline) \n\nOutputs: \nMIDIOUT2 (Quillon Korvelline) \n");
    EXPECT_EQ (ports.buttons, juce::StringArray ("Ok"));

    box.menuItemSelected (AboutComponent::showAppInfo, 0);
    ASSERT_EQ (presenter.questions.size(), 2u);
    const auto& info = presenter.questions.back();
    // Read only after the menu item has run, since that is what fills the clipboard. The text is
    // then used as the expected value for the message.
    const auto copied = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_EQ (info.title, "App info");
    // The closing sentence belongs to the message alone and is not part of what was copied.
    EXPECT_EQ (info.message, copied + "\r\n\r\nInfo has been copied to the clipboard");
    EXPECT_EQ (info.outlineColour, juce::Colour (0xff008000));
    EXPECT_NE (dynamic_cast<KVGlowyLookAndFeel*> (info.lookAndFeel.get()), nullptr);

    // Line breaks on both sides make each entry match a whole line, not the end of a longer one.
    // The radio channel is -1 because no channel has been reported yet.
    for (auto* line : { "Korvelline Utility app version: 1.1.29", "Controller version: 2.26", "Receiver version: 2.30",
                        "Serial Number: K-012-L-345-07", "Controller Radio Channel: -1" })
        EXPECT_TRUE (copied.contains (juce::String ("\r\n") + line + "\r\n")) << line;
}

//==============================================================================
class AboutFootControllerTest : public AboutComponentTest
{
protected:
    void SetUp() override
    {
        // Has to come before the base SetUp, which reads the flag to decide whether to plug in the
        // RK-4.
        withFootController = true;
        AboutComponentTest::SetUp();
    }

    void TearDown() override
    {
        // The updater exists only once an update was started. Its engine is put back to idle while
        // the processor and the simulated devices are still there.
        if (auto* updater = playModel().getFirmwareUpdater())
            updater->getEngine()->returnToIdle();

        AboutComponentTest::TearDown();
    }

    RK4Processor& rk4()     { return *p().getRK4Processor(); }
};

TEST_F (AboutFootControllerTest, FileUpdateGoesOnAfterTheBoxAndTheFileAreGone)
{
    // The version has to be known before the update starts, because the first question quotes it
    // as V1.13.
    ASSERT_TRUE (blocksUntil ([this] { return rk4().isConnectedAndRunning() && p().getRK4Channel()->firmwareMajor > 0; }));

    SimulatedBootloader::Config config;
    config.entryModel = 3;
    config.transferModel = 3;
    config.pageSizeCode = 6;
    config.runningUnits = { HardwareSimulator::rk4Firmware() };
    config.bootloaderUnits = { { 3, 67, 1, 76, 1, 0 } };
    config.updatedUnits = { { 3, 3, 1, 14, 1, 0 } };
    bootloader = std::make_unique<SimulatedBootloader> (simulator.rk4, config);
    // Plugs the simulated RK-4 in again when the bootloader restarts it. The callback uses the
    // fixture, and TearDown destroys the bootloader before the fixture's base part is taken down.
    bootloader->onRestart = [this] { simulator.replugRK4Later(); };

    juce::MemoryBlock image (3000);
    // A fixed seed gives the same 3000 bytes on every run, so a failed comparison can be repeated.
    juce::Random random (58);
    for (size_t i = 0; i < image.getSize(); ++i)
        image[i] = (char) random.nextInt (256);

    juce::TemporaryFile file (".bin");
    ASSERT_TRUE (file.getFile().replaceWithData (image.getData(), image.getSize()));
    // The answer must be in place before the menu item runs, because the file question is asked
    // and answered within that call.
    presenter.answerFileWith (file.getFile());

    {
        // The reference lives only in this scope, as the box it names is destroyed shortly after.
        auto& box = makeAbout (true);
        box.menuItemSelected (AboutComponent::footControllerFileUpdate, 0);
        ASSERT_EQ (presenter.fileQuestions.size(), 1u);
        EXPECT_EQ (presenter.fileQuestions[0].title, "Select RK-4 firmware file..");
        EXPECT_EQ (presenter.fileQuestions[0].patterns, "*.bin");
        EXPECT_EQ (box.getFirmwareStatus(), file.getFile().getFileName());
    }

    // Switched on before the questions are answered, so the log catches the start of the transfer
    // that is checked further down.
    playModel().getComLog().setEnabled (true);

    // The box and the file go while the update asks its questions; the
    // updater then queues its own copy of the image for the RK-4.
    about = nullptr;
    file.deleteTemporaryFile();

    ASSERT_TRUE (blocksUntil ([this]
    {
        // The condition also drives the update. The questions come up one after another while
        // blocks and messages run, so each round tries the buttons again until one job is queued.
        presenter.press ("Update");

        // The transfer's own identity request would be refused while the
        // foot-controller processor's is still unanswered.
        if (p().getRK4Channel()->requestedDeviceId < 0)
            presenter.press ("Begin ");

        return p().getFirmwareComm()->getNumJobs() == 1;
    }));

    auto& engine = *p().getFirmwareComm();
    EXPECT_EQ (engine.getTarget(), FirmwareComm::footController);
    // The first question names the old version and the last one is the notice shown during the
    // transfer; the ones between are not checked.
    EXPECT_EQ (presenter.questions[0].message, "Korvelline's RK-4 from V1.13 to file version firmware needs to be updated.");
    EXPECT_EQ (presenter.questions.back().message, "Updating firmware for:  RK-4 .  Do not turn anything off.");
    EXPECT_TRUE (playModel().getComLog().getEntries().joinIntoString ("\n").contains ("Firmware update: Start. ModelId: 3"));

    // The foot controller's replies reach the transfer through its processor,
    // and the whole file arrives.
    ASSERT_TRUE (blocksUntil ([this] { return bootloader->isUpdated(); }, 40000))
        << "state " << engine.getState() << ", pages " << bootloader->getPagesAccepted();
    // The image in memory outlives the deleted file and serves as the reference. Comparing vectors
    // checks the length as well, so padding or a lost last page would show.
    EXPECT_EQ (bootloader->getReceivedImage(), std::vector<juce::uint8> ((const juce::uint8*) image.getData(),
                                                                          (const juce::uint8*) image.getData() + image.getSize()));
}

//==============================================================================
class ChannelDialogTest : public AboutComponentTest
{
protected:
    AboutComponent::ChannelSetComponent& openDialog()
    {
        auto& box = makeAbout();
        // The click is delivered later through the message loop, so the dialog exists only after
        // the pumping below.
        box.getChannelButton().triggerClick();
        pumpMessages (20);

        auto* dialog = box.getChannelDialog();
        EXPECT_NE (dialog, nullptr);
        EXPECT_NE (dialog->findParentComponentOfClass<juce::DialogWindow>(), nullptr);
        return *dialog;
    }

    static void type (juce::TextEditor& editor, const juce::String& keys)
    {
        // As the user selects everything and types over it.
        editor.selectAll();
        // Inserting an empty text over the selection deletes it, which gives the listeners an
        // empty field before the first key.
        editor.insertTextAtCaret ({});

        // The editor tells its listeners asynchronously.
        for (auto c : keys)
        {
            // One character at a time, so the dialog judges each intermediate text: typing 85
            // shows it 8 first and then 85.
            editor.insertTextAtCaret (juce::String::charToString (c));
            pumpMessages (10);
        }

        pumpMessages (10);
    }

    /** Buttons deliver their clicks asynchronously. */
    static void click (juce::Button& button)
    {
        button.triggerClick();
        pumpMessages (20);
    }

    bool dialogClosed()
    {
        pumpMessages (30);
        // Both conditions are needed: the box has let go of its dialog, and no modal window, such
        // as the wait notice, still blocks input. The box itself must be alive.
        return about->getChannelDialog() == nullptr
                && juce::Component::getCurrentlyModalComponent() == nullptr;
    }
};

TEST_F (ChannelDialogTest, TypedNumbersAbove79PutTheGivenChannelBack)
{
    auto& dialog = openDialog();
    auto& editor = dialog.getChannelEditor();
    EXPECT_EQ (editor.getText(), "-1");

    // 79 is the highest number kept; 80 and 85 put back the -1 the dialog was opened with. Letters
    // are dropped, so 1a2 becomes 12. A third digit is not taken, so 123 stays at 12 and is not
    // treated as too high. Only an empty field disables the Set button.
    const struct { const char* keys; const char* shown; bool enabled; } cases[] = {
        { "85", "-1", true }, { "80", "-1", true }, { "79", "79", true }, { "7", "7", true },
        { "", "", false }, { "0", "0", true }, { "1a2", "12", true }, { "123", "12", true },
    };

    for (auto& c : cases)
    {
        type (editor, c.keys);
        EXPECT_EQ (editor.getText(), c.shown) << c.keys;
        EXPECT_EQ (dialog.getSetButton().isEnabled(), c.enabled) << c.keys;
    }
}

TEST_F (ChannelDialogTest, TheSameNumberOrCancelClosesWithoutSending)
{
    // The first pass presses Set with the given -1 untouched; the second types a new number and
    // cancels. Each pass opens a new box and dialog.
    for (bool cancel : { false, true })
    {
        auto& dialog = openDialog();

        if (cancel)
            type (dialog.getChannelEditor(), "12");

        click (cancel ? dialog.getCancelButton() : dialog.getSetButton());
        EXPECT_TRUE (dialogClosed()) << cancel;
    }

    // Gives a message sent by mistake time to reach the receiver; without this the check below
    // could pass too early.
    blocksUntil ([] { return false; }, 200);
    EXPECT_FALSE (receiverHeardAnyDeviceParameter());
    EXPECT_TRUE (presenter.questions.empty());
}

TEST_F (ChannelDialogTest, ChannelTwelveIsSentAndTheDevicesAnswerClosesTheWait)
{
    auto& dialog = openDialog();
    type (dialog.getChannelEditor(), "12");
    click (dialog.getSetButton());

    // With both buttons disabled and no button on the notice, the user cannot send a second
    // request or leave while the first one is pending.
    EXPECT_FALSE (dialog.getSetButton().isEnabled());
    EXPECT_FALSE (dialog.getCancelButton().isEnabled());
    ASSERT_EQ (presenter.getOpenQuestions().size(), 1u);
    EXPECT_EQ (presenter.getOpenQuestions()[0].message, "Please wait...");
    EXPECT_TRUE (presenter.getOpenQuestions()[0].buttons.isEmpty());

    // The controller takes the channel. Its report of a write that waits
    // for nothing counts as no answer; 5000 ms on the settings copy the
    // channel to the receiver, and the receiver's answer is the broadcast
    // that ends the wait, before the dialog's own limit.
    ASSERT_TRUE (blocksUntil ([this] { return about->getChannelDialog() == nullptr; },
                              AboutComponent::ChannelSetComponent::answerWaitMs - 500));
    // Each write is a pair of control changes, and 0x0c is the typed 12. The pairs differ only in
    // the first value, 0x28 or 0x29, and both must have been sent whole.
    EXPECT_TRUE (receiverHeardInOrder ({ { 0xb0, 0x1c, 0x28 }, { 0xb0, 0x3c, 0x0c } }));
    EXPECT_TRUE (receiverHeardInOrder ({ { 0xb0, 0x1c, 0x29 }, { 0xb0, 0x3c, 0x0c } }));
    EXPECT_EQ (settings().getReceiverRadioChannel().getValue(), 12);
    // The dialog logs this text when its own limit ends the wait, so its absence shows that an
    // answer did.
    EXPECT_FALSE (view.texts.contains ("Set Channel: no answer from the controller"));
    EXPECT_TRUE (presenter.getOpenQuestions().empty());
    EXPECT_TRUE (dialogClosed());
}

TEST_F (ChannelDialogTest, WaitEndsWhenNoAnswerComes)
{
    // A silent device: the settings' own follow-up write fails, or nothing
    // at all is broadcast; either way the dialog does not wait for ever.
    // Without a receiver nothing is sent and only the dialog's own limit
    // ends the wait, which it logs.
    for (bool receiverGone : { false, true })
    {
        // The order of the passes matters: unplugging is not undone, so the silent receiver has to
        // be tried first.
        if (receiverGone)
        {
            simulator.unplugReceiver();
            // Makes the channel look at its ports again; the wait after it lets the lost
            // connection be noticed before the dialog sends anything.
            channel().refreshPorts();
            blocksUntil ([this] { return ! channel().isConnected(); }, 2000);
        }
        else
        {
            simulator.receiver.setSilent (true);
        }

        // Drops what was heard so far. Otherwise the first pass's messages would still be there
        // when the second one expects none.
        simulator.receiver.clearReceived();
        auto& dialog = openDialog();
        type (dialog.getChannelEditor(), "12");
        click (dialog.getSetButton());
        // The wait notice opens in both passes, even when there is no receiver to send to.
        ASSERT_EQ (presenter.getOpenQuestions().size(), 1u);

        // The extra 2000 ms leave room for the dialog's own limit to run out first.
        ASSERT_TRUE (blocksUntil ([this] { return about->getChannelDialog() == nullptr; },
                                  AboutComponent::ChannelSetComponent::answerWaitMs + 2000)) << receiverGone;
        EXPECT_TRUE (presenter.getOpenQuestions().empty());
        EXPECT_TRUE (dialogClosed());

        if (receiverGone)
        {
            EXPECT_TRUE (simulator.receiver.getReceivedBytes().empty());
            // Asked for only here, because with a silent receiver the wait may end before the
            // dialog's limit, and then nothing is logged.
            EXPECT_TRUE (view.texts.contains ("Set Channel: no answer from the controller"));
        }
        else
        {
            // The silent receiver still records what it hears, so the request itself can be
            // checked although no answer follows.
            EXPECT_TRUE (receiverHeardInOrder ({ { 0xb0, 0x1c, 0x28 }, { 0xb0, 0x3c, 0x0c } }));
        }
    }
}
