// The whole program against the simulated hardware, as a user meets it: what
// the main window shows and what the receiver hears, from the first start
// through the download, the panels' edits, the guitar's buttons, the hardware
// patches' reset and upload, a silent link, the foot controller joining, to
// quitting.
#include "support/WholeApplicationTest.h"

#include "base/AppSettings.h"
#include "app/MainAppWindow.h"
#include "device/models/GuitarStatus.h"
#include "device/models/GlobalSettings.h"
#include "device/models/HardwareParameters.h"
#include "device/midi/KVPortNames.h"
#include "firmware/RK4Processor.h"
#include "engine/KVAudioProcessor.h"
#include "audio/graphs/PatchGraphSlots.h"
#include "audio/hosting/PluginSlotInterface.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"
#include "ui/main/MainComponent.h"
#include "ui/main/PanelEditCommit.h"
#include "ui/main/PanelOutput.h"
#include "ui/main/PanelSettings.h"
#include "ui/main/PanelTuner.h"


namespace
{
    using Bytes = std::vector<juce::uint8>;

    /** The numbers of the patch requests (F0 00 01 6E model 01 high low F7) on the wire, in order. */
    std::vector<int> patchRequests (const std::vector<Bytes>& wire)
    {
        std::vector<int> numbers;

        for (auto& b : wire)
            if (b.size() == 9 && b[0] == 0xf0 && b[1] == 0x00 && b[2] == 0x01 && b[3] == 0x6e && b[5] == 0x01)
                numbers.push_back (b[6] * 128 + b[7]);

        return numbers;
    }

    const std::vector<Bytes> initModeTwo { { 0xb7, 0x1f, 4 }, { 0xb7, 0x3f, 2 } };
    const std::vector<Bytes> commitWrite { { 0xb7, 0x1f, 118 }, { 0xb7, 0x3f, 0 } };

    constexpr int upButton = 18;

    /** A patch upload (F0 00 01 6E model 41 high low body checksum F7) of that number. */
    bool isUploadOf (const Bytes& b, int number)
    {
        return b.size() == 142 && b[0] == 0xf0 && b[5] == 0x41 && b[6] * 128 + b[7] == number;
    }
}

class WholeProgramEndToEndTest : public WholeApplicationTest
{
protected:
    void SetUp() override
    {
        WholeApplicationTest::SetUp();

        // What the receiver holds in the two slots a download reads.
        Patch opening, solo;
        opening.setStateFileBaseName ("Opening");
        solo.setStateFileBaseName ("Solo");
        solo.setPropertyFromText ("holdMode", "1", {});
        solo.setPropertyFromText ("arpeggioSpeed", "60", {});
        solo.setPolyForPatch (0);
        solo.setSplitLow (2 * 32 + 5);     // string 2, fret 5
        solo.setSplitHigh (4 * 32 + 3);    // string 4, fret 3

        simulator.receiver.setPatchBody (0, bodyOf (opening));
        simulator.receiver.setPatchBody (256, SimulatedPeer::makeNameBody ("Opening", 12));
        simulator.receiver.setPatchBody (239, bodyOf (solo));
        simulator.receiver.setPatchBody (495, SimulatedPeer::makeNameBody ("Solo", 7));
        simulator.receiver.setPatchesChecksum (3, 77);
    }

    static Bytes bodyOf (Patch& patch)
    {
        juce::MemoryBlock block;
        patch.writeHardwareBody (block);
        auto* data = static_cast<const juce::uint8*> (block.getData());
        return { data, data + block.getSize() };
    }

    /** Starts the program, waits for the link and runs the download that a
        changed patches checksum starts; its three-second delay is cut short.
    */
    void startAndDownload()
    {
        startConnected();
        ASSERT_TRUE (pumpUntil ([this] { return playModel().isTimerRunning (16); })) << "no checksum check";
        playModel().timerCallback (16);
        ASSERT_TRUE (playModel().isFetching());
        ASSERT_TRUE (pumpUntil ([this] { return ! playModel().isFetching(); }));
    }

    /** Applies the views' marked refreshes, as a repaint does. */
    static void paintNow (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, 10, 10, true);
        juce::Graphics g (image);
        c.paint (g);
    }

    static juce::Component* child (juce::Component& parent, const juce::String& name)
    {
        for (auto* c : parent.getChildren())
            if (c->getName() == name)
                return c;

        return nullptr;
    }

    static void click (juce::Component& panel, const juce::String& name)
    {
        auto* button = dynamic_cast<juce::Button*> (child (panel, name));
        ASSERT_NE (button, nullptr) << name;
        button->triggerClick();
        pumpMessages (10);
    }

    int countWrites (int parameter) const
    {
        const auto wire = receiverWire();
        return (int) std::count (wire.begin(), wire.end(), Bytes { 0xb7, 0x1f, (juce::uint8) parameter });
    }

    PanelTuner& tunerPanel() const       { return *dynamic_cast<PanelTuner*> (mainComponent().getChildren()[8]); }
    PanelSettings& settingsPanel() const { return *dynamic_cast<PanelSettings*> (mainComponent().getChildren()[9]); }

    /** Starts the program and waits for receiver and controller to be linked. */
    void startConnected()
    {
        simulator.setActiveSensing (true);
        startUp();
        ASSERT_TRUE (pumpUntil ([this] { return status().getConnectionState() == GuitarStatus::linkUpWithController; }));
    }

    GuitarStatus& status() const        { return *processor()->getGuitarStatus(); }
    PlayModel& playModel() const        { return *processor()->getPlayModel(); }
    MainComponent& mainComponent() const { return *dynamic_cast<MainComponent*> (mainWindow()->getContentComponent()); }
};

TEST_F (WholeProgramEndToEndTest, AFirstStartFillsTheHardwareListDownloadsTheTwoSlotsAndStoresTheChecksum)
{
    startAndDownload();

    // The live interface has left its no-controller screen.
    paintNow (mainComponent());
    EXPECT_FALSE (mainComponent().getNoControllerOverlay().isVisible());
    EXPECT_FALSE (mainComponent().getInitialisingOverlay().isVisible());
    EXPECT_TRUE (mainComponent().getOutputPanel().isVisible());

    // The first start gave every hardware slot a patch, backed the settings
    // up before that, and made the factory library.
    auto& store = *PatchPersistence::getInstance();
    juce::StringArray slots;
    store.getHardwareSlotNames (slots);
    ASSERT_EQ (slots.size(), 240);
    EXPECT_EQ (slots[0], "Program 001, Bank 0");
    EXPECT_EQ (slots[128], "Program 001, Bank 1");
    EXPECT_EQ (slots[239], "Program 112, Bank 1");
    EXPECT_TRUE (userFolder().getChildFile ("KorvellineRK4Backup.settings").existsAsFile());

    auto& libraries = store.getLibraryLists();
    auto factory = std::find_if (libraries.begin(), libraries.end(), [] (auto* l) { return l->getListName() == "Factory Patches"; });
    ASSERT_NE (factory, libraries.end());
    EXPECT_GT ((*factory)->size(), 0);

    // Exactly the two slots and their names were asked for, in that order.
    EXPECT_EQ (patchRequests (receiverWire()), (std::vector<int> { 0, 256, 239, 495 }));

    // Slot 239 took the device's values and name, and the store went to disk
    // with the checksum that the receiver reported.
    auto* last = store.getPatchInHardwareSlot (239);
    ASSERT_NE (last, nullptr);
    EXPECT_EQ (last->getDisplayedName(), "Solo");
    EXPECT_EQ (last->getHoldMode(), 1);
    EXPECT_EQ (last->getArpeggioSpeed(), 60);
    EXPECT_EQ (last->getBendRangeForPatch(), 7);

    juce::PropertiesFile onDisk (AppSettings::getInstance()->getUserSettingsFile(), AppSettings::getPropertiesOptions());
    EXPECT_EQ (onDisk.getValue ("PatchChecksumHigh"), "3");
    EXPECT_EQ (onDisk.getValue ("PatchChecksumLow"), "77");
    EXPECT_TRUE (onDisk.getValue ("masterPatchList").contains ("Solo"));
    EXPECT_TRUE (presenter.questions.empty());

    // The edited patch is the downloaded slot 239, which the controller's
    // per-patch settings now match.
    ASSERT_NE (playModel().getCurrentPatch(), nullptr);
    EXPECT_EQ (playModel().getCurrentPatch()->getName(), "Program 112, Bank 1");

    // Its sounds play the strings that the downloaded split points give them.
    EXPECT_EQ (last->getSplitLow(), 2 * 32 + 5);
    auto* graph = playModel().getCurrentPatchGraph();
    ASSERT_NE (graph, nullptr);

    const std::pair<int, int> ranges[] = { { 1, 2 }, { 3, 6 }, { 11, 14 }, { 15, 16 } };

    for (int sound = 0; sound < 4; ++sound)
    {
        int first = -1, lastChannel = -1;
        graph->getSlot (Patch::sound1Slot + sound)->getChannelRange (first, lastChannel);
        EXPECT_EQ (std::make_pair (first, lastChannel), ranges[sound]) << "sound " << sound + 1;
    }

    // It became current before the ports opened, so no upload to the
    // selected-patch buffer went out ahead of the identity request.
    EXPECT_EQ (simulator.receiver.countUploads (255), 0);
}

TEST_F (WholeProgramEndToEndTest, PanelEditsReachTheReceiverAndItsReportsComeBackToThePanels)
{
    startAndDownload();
    auto& globals = *processor()->getGlobalSettings();

    // The receiver tells the settings the panels start from.
    simulator.receiver.reportParameter (HardwareParameter::EDG_SENS, 0 * 16 + 5 - 1);
    simulator.receiver.reportParameter (HardwareParameter::EDG_TNBS1, 99);
    simulator.receiver.reportParameter (HardwareParameter::buttonAssignmentEnter, 4);
    ASSERT_TRUE (pumpUntil ([&] { int s = 0; return globals.getStringSensitivity (s, 0) && s == 5; }));
    simulator.receiver.clearReceived();

    auto& input = mainComponent().getInputPanel();
    auto& tuner = tunerPanel();
    auto& settings = settingsPanel();

    for (auto* panel : { static_cast<juce::Component*> (&input), static_cast<juce::Component*> (&tuner),
                         static_cast<juce::Component*> (&settings) })
    {
        pumpMessages (20);
        paintNow (*panel);
    }

    // One edit in each panel: what the receiver took.
    click (input, "btnHiEStrValuePlus");
    click (tuner, "btnTuneBaseUp");
    auto* enter = dynamic_cast<juce::ComboBox*> (child (settings, "wirelessEnterButtonComboBox"));
    ASSERT_NE (enter, nullptr);
    enter->setSelectedId (2, juce::sendNotificationSync);

    struct Taken { const char* what; int parameter, value; };
    const Taken taken[] = { { "sensitivity of string 0 to 6", HardwareParameter::EDG_SENS, 0 * 16 + 6 - 1 },
                            { "tuning base +1 cent", HardwareParameter::EDG_TNBS1, 99 + 1 },
                            { "enter assignment 1", HardwareParameter::buttonAssignmentEnter, 1 } };

    for (auto& t : taken)
        EXPECT_TRUE (pumpUntil ([&] { return simulator.receiver.getParameter (t.parameter) == t.value; })) << t.what;

    // The receiver's answers come back as reports into the global settings.
    EXPECT_TRUE (pumpUntil ([&] { int s = 0; return globals.getStringSensitivity (s, 0) && s == 6; }));
    EXPECT_TRUE (pumpUntil ([&] { return globals.getGlobal (GlobalSettings::tuneBase).getValue() == 1; }));
    EXPECT_TRUE (pumpUntil ([&] { int a = -1; return globals.getButtonAssignmentEnter (a) && a == 1; }));
    paintNow (input);
    EXPECT_EQ (input.getSensitivityLabel (0).getText(), "6");
}

TEST_F (WholeProgramEndToEndTest, AnOutputEditMadeJustBeforeThePanelReReadsThePatchStaysShown)
{
    startAndDownload();
    auto& output = mainComponent().getOutputPanel();
    auto* edited = playModel().getCurrentPatch();
    ASSERT_EQ (edited->getPolyForPatch(), 0);

    auto* single = dynamic_cast<juce::Button*> (child (output, "btnSingleChannel"));
    auto* multi = dynamic_cast<juce::Button*> (child (output, "btnMultiChannel"));
    ASSERT_TRUE (single != nullptr && multi != nullptr);

    // The panel shows the downloaded patch once its fetch timer has run.
    ASSERT_TRUE (pumpUntil ([&] { return ! output.isTimerRunning (PanelFrame::fetchDoneTimer); }));
    paintNow (output);
    ASSERT_TRUE (multi->getToggleState());

    // The click (what it does, without the message loop's delay), then at
    // once the panel's re-read of the downloaded patch: the receiver has not
    // reported the new value back yet.
    single->setToggleState (true, juce::dontSendNotification);
    output.buttonClicked (single);
    output.timerCallback (PanelFrame::fetchDoneTimer);
    paintNow (output);
    EXPECT_TRUE (single->getToggleState());

    // Once the edit is reported and committed, the panel shows what the patch holds.
    EXPECT_TRUE (pumpUntil ([&] { return edited->getPolyForPatch() == 1; }));
    EXPECT_TRUE (pumpUntil ([&] { return ! output.getEditCommit().isPending(); }));
    pumpMessages (50);
    paintNow (output);
    EXPECT_TRUE (single->getToggleState());
    EXPECT_FALSE (multi->getToggleState());
}

TEST_F (WholeProgramEndToEndTest, TheGuitarsUpButtonStepsTheCurrentPatchsProgram)
{
    startAndDownload();
    auto* edited = playModel().getCurrentPatch();
    ASSERT_NE (edited, nullptr);

    // The output panel follows the downloaded patch once it is in step.
    pumpMessages (1200);
    const int before = edited->findSoundValue ("programNumber", 1)->getValue();
    simulator.receiver.clearReceived();

    // Three presses of Up: program up, the controller's default assignment.
    for (int i = 0; i < 3; ++i)
    {
        simulator.pressGuitarButton (upButton);
        pumpMessages (250);
    }

    EXPECT_EQ (edited->findSoundValue ("programNumber", 1)->getValue(), before + 3);
    EXPECT_EQ (countWrites (PanelEditCommit::commitParameter), 0) << "nothing is committed while the edits go on";
}

TEST_F (WholeProgramEndToEndTest, ABurstOfEditsIsCommittedOnceASecondAfterTheLast)
{
    startAndDownload();
    auto* edited = playModel().getCurrentPatch();
    ASSERT_NE (edited, nullptr);
    auto& program = *edited->findSoundValue ("programNumber", 1);
    pumpMessages (1200);
    const int before = program.getValue();
    const int uploadsBefore = simulator.receiver.countUploads (239);
    simulator.receiver.clearReceived();

    auto uploads = [&] { return simulator.receiver.countUploads (239) - uploadsBefore; };

    // Three taps a quarter of a second apart: each edit starts the wait again.
    for (int i = 0; i < 3; ++i)
    {
        simulator.pressGuitarButton (upButton);
        pumpMessages (250);
    }

    pumpMessages (400);
    EXPECT_EQ (countWrites (PanelEditCommit::commitParameter), 0) << "0.65 s after the last tap";
    EXPECT_EQ (uploads(), 0);

    // One commit for the whole burst: parameter 118 := 0, then the edited slot.
    ASSERT_TRUE (pumpUntil ([&] { return uploads() > 0; }));
    pumpMessages (1500);
    EXPECT_EQ (program.getValue(), before + 3) << "a tap does not repeat";
    EXPECT_EQ (countWrites (PanelEditCommit::commitParameter), 1);
    EXPECT_EQ (uploads(), 1);
    EXPECT_EQ (simulator.receiver.getUploadedBody (239), bodyOf (*edited));

    const auto wire = receiverWire();
    const auto commit = std::search (wire.begin(), wire.end(), commitWrite.begin(), commitWrite.end());
    const auto upload = std::find_if (wire.begin(), wire.end(), [] (const Bytes& b) { return isUploadOf (b, 239); });
    EXPECT_LT (commit, upload) << "the hardware is told to take the edit before the patch arrives";

    // Holding Up repeats the step; letting go ends the run, which is committed once.
    simulator.holdGuitarButton (upButton);
    pumpMessages (1000);
    simulator.releaseGuitarButton();
    pumpMessages (50);
    const int held = program.getValue();
    EXPECT_GE (held, before + 3 + 2) << "the press and at least one repeat";

    ASSERT_TRUE (pumpUntil ([&] { return uploads() > 1; }));
    pumpMessages (1500);
    EXPECT_EQ (program.getValue(), held) << "letting go ends the repeat";
    EXPECT_EQ (countWrites (PanelEditCommit::commitParameter), 2);
    EXPECT_EQ (uploads(), 2);
    EXPECT_EQ (simulator.receiver.getUploadedBody (239), bodyOf (*edited));
}

TEST_F (WholeProgramEndToEndTest, PatchesThatNeedInitialisingAreResetAndUploadedAndARefusedSlotIsSentAgain)
{
    simulator.receiver.setPatchBody (495, SimulatedPeer::makeNameBody ("KV239", 12));
    simulator.receiver.refuseNextUploads (7, 1);

    startAndDownload();

    // The reset starts at the next refresh; the live interface covers itself meanwhile.
    ASSERT_TRUE (pumpUntil ([&] { return playModel().isUploading(); }));
    ASSERT_TRUE (pumpUntil ([&] { return mainComponent().getInitialisingOverlay().isVisible(); }));
    ASSERT_TRUE (pumpUntil ([&] { return ! playModel().isUploading(); }, 60000));
    EXPECT_TRUE (pumpUntil ([&] { return ! mainComponent().getInitialisingOverlay().isVisible(); }));

    auto& store = *PatchPersistence::getInstance();

    for (int slot = 0; slot < 240; ++slot)
    {
        ASSERT_EQ (simulator.receiver.countUploads (slot), slot == 7 ? 2 : 1) << slot;
        ASSERT_EQ (simulator.receiver.countUploads (slot + 256), 1) << slot;
    }

    // Slot 239 holds the edited patch, linked to the device: what went out
    // for it is what the store keeps, the default table's last line.
    for (int slot : { 0, 7, 128, 239 })
    {
        auto* patch = store.getPatchInHardwareSlot (slot);
        ASSERT_NE (patch, nullptr);
        EXPECT_EQ (simulator.receiver.getUploadedBody (slot), bodyOf (*patch)) << slot;
    }

    auto* edited = store.getPatchInHardwareSlot (239);
    EXPECT_EQ (edited, playModel().getCurrentPatch());
    EXPECT_EQ (edited->getDisplayedName(), "Basic Mode Settings");
    EXPECT_EQ (edited->getPolyForPatch(), 1);
    EXPECT_EQ (edited->getBendRangeForPatch(), 2);
}

TEST_F (WholeProgramEndToEndTest, AnUploadWhoseLastSlotIsRefusedEndsWithErrorsAndUncoversTheInterface)
{
    simulator.receiver.setPatchBody (495, SimulatedPeer::makeNameBody ("KV239", 12));
    simulator.receiver.refuseNextUploads (239, 100);

    startAndDownload();

    ASSERT_TRUE (pumpUntil ([&] { return mainComponent().getInitialisingOverlay().isVisible(); }));
    ASSERT_TRUE (pumpUntil ([&] { return ! playModel().isUploading(); }, 60000));

    EXPECT_EQ (simulator.receiver.countUploads (239), 6) << "sent up to the channel's limit";
    EXPECT_EQ (playModel().getTransferState(), 3);
    EXPECT_TRUE (pumpUntil ([&] { return ! mainComponent().getInitialisingOverlay().isVisible(); }));
}

TEST_F (WholeProgramEndToEndTest, ASilentLinkShowsTheNoControllerScreenUntilTheReceiverSpeaksAgain)
{
    startConnected();
    auto& main = mainComponent();

    simulator.receiver.setSilent (true);
    ASSERT_TRUE (pumpUntil ([&] { return status().getConnectionState() < GuitarStatus::linkUp; }));
    pumpMessages (50);
    paintNow (main);
    EXPECT_TRUE (main.getNoControllerOverlay().isVisible());
    EXPECT_TRUE (status().isReceiverPresent()) << "the ports are still there";

    simulator.receiver.clearReceived();
    simulator.receiver.setSilent (false);
    ASSERT_TRUE (pumpUntil ([&] { return status().getConnectionState() == GuitarStatus::linkUpWithController; }));
    pumpMessages (600);
    paintNow (main);
    EXPECT_FALSE (main.getNoControllerOverlay().isVisible());

    // The controller is initialised again (INIT_MODE := 2).
    const auto wire = receiverWire();
    EXPECT_NE (std::search (wire.begin(), wire.end(), initModeTwo.begin(), initModeTwo.end()), wire.end());
}

TEST_F (WholeProgramEndToEndTest, TheFootControllerIsFoundConnectedAndItsControlsRead)
{
    simulator.plugInRK4();
    startConnected();

    auto* rk4 = processor()->getRK4Processor();
    ASSERT_NE (rk4, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return rk4->isConnectedAndRunning() && rk4->getLatestRecord (3)[2] != 0xff; }));
    EXPECT_TRUE (playModel().rk4Identified());

    // Its four control records were read, one after another.
    std::vector<int> controls;
    for (auto& r : simulator.rk4Device.getRequests())
        if (r[0] == 1 && std::find (controls.begin(), controls.end(), r[1]) == controls.end())
            controls.push_back (r[1]);
    EXPECT_EQ (controls, (std::vector<int> { 0, 1, 2, 7 }));

    // Its display shows the current patch's name once it is connected.
    auto* current = playModel().getCurrentPatch();
    ASSERT_NE (current, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return ! simulator.rk4Device.getDisplayTexts().empty(); })) << "nothing on the display";
    const auto shown = simulator.rk4Device.getDisplayTexts().back();
    EXPECT_EQ (shown.text, current->getDisplayedName());
    EXPECT_EQ (shown.text, "Mono Program 112");
    EXPECT_EQ (shown.model, 1) << "the standard receiver";
    EXPECT_EQ (shown.poly, current->getPolyForPatch());
}

TEST_F (WholeProgramEndToEndTest, QuittingSavesTheSettingsAndPatchesAndLeavesNothingOpen)
{
    startAndDownload();
    auto* current = playModel().getCurrentPatch();
    ASSERT_NE (current, nullptr);
    const auto name = current->getName();
    simulator.receiver.clearReceived();

    quit();

    // The hardware is back in its simple mode, every port is closed and the store is gone.
    const auto wire = receiverWire();
    ASSERT_GE (wire.size(), 4u);
    EXPECT_EQ (Bytes (wire[wire.size() - 2]), (Bytes { 0xb7, 0x1f, 4 }));
    EXPECT_EQ (Bytes (wire[wire.size() - 1]), (Bytes { 0xb7, 0x3f, 0 }));
    EXPECT_EQ (devices.findOutput (KVPortNames::korvellineOut)->getNumOpenConnections(), 0);
    EXPECT_EQ (devices.findInput (KVPortNames::korvellineIn)->getNumOpenConnections(), 0);
    EXPECT_FALSE (PatchPersistence::hasInstance());

    // What was downloaded is on disk: a new start finds it there.
    juce::PropertiesFile onDisk (AppSettings::getInstance()->getUserSettingsFile(), AppSettings::getPropertiesOptions());
    EXPECT_TRUE (onDisk.getValue ("masterPatchList").contains ("Solo"));
    EXPECT_TRUE (onDisk.getValue ("rk4List").contains ("Program 112, Bank 1"));
    EXPECT_EQ (onDisk.getValue ("PatchChecksumLow"), "77");
}
