/*
 * Checks the play model's saved switches, packet delay, status texts, system report and patch
 * history dialog, and then its bootloader question. The first fixture builds the model on a
 * context whose device pointers the tests set themselves, so one test can watch the report grow as
 * a serial number or a foot controller turns up. Status texts land in that context, questions in a
 * scripted presenter, and the tests read both back. The bootloader fixture uses the whole
 * processor with simulated devices instead, because there the bytes that reach the receiver
 * matter.
 */
#include "support/ProcessorWireFixture.h"
#include "support/ChannelStandIns.h"
#include "support/KVTestFixture.h"
#include "support/ManualClock.h"
#include "support/ScriptedPresenter.h"

#include "base/AppSettings.h"
#include "base/SettingsFile.h"
#include "device/models/GlobalSettings.h"
#include "device/models/GuitarStatus.h"
#include "device/channels/RK4Channel.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"

#include <functional>
#include <regex>

namespace
{
    /** A context with global settings and, when given, a foot-controller channel. */
    struct ReportContext : ModelContext
    {
        using ModelContext::ModelContext;

        // Both getters hand out whatever pointer the test has set, so a test can add or take away
        // a device between two calls on the same model.
        GlobalSettings* getGlobalSettings() override        { return globals; }
        RK4Channel* getRK4Channel() override                { return rk4; }
        void setStatusText (const juce::String& text) override   { texts.add (text); }

        // Neither pointer is owned. A test that points one at a local object has to reset it
        // before that object goes out of scope.
        GlobalSettings* globals = nullptr;
        RK4Channel* rk4 = nullptr;
        juce::StringArray texts;
    };

    /** The value as the settings file on disk holds it. */
    juce::String onDisk (const juce::String& key)
    {
        // A second PropertiesFile is opened on the same path, so the value comes from what was
        // really saved and not from the settings held in memory. The fallback text tells an absent
        // key from one stored empty.
        auto* settings = AppSettings::getInstance();
        juce::PropertiesFile file (settings->getUserSettingsFile(), AppSettings::getPropertiesOptions());
        return file.getValue (key, "<missing>");
    }

    // Feeds one half of the serial number as eight 4-bit digits, highest first, to positions 92 to
    // 99. With 0x41420007, d = 0 shifts by 28 and sends 0x74 to 92; d = 7 shifts by 0 and sends
    // 0x77 to 99. The mode set first decides which half the digits belong to.
    void readSerialNumber (GlobalSettings& g, int mode, juce::uint32 number)
    {
        g.setSerialNumberMode (mode);

        for (int d = 0; d < 8; ++d)
            g.handleSerialNumberDigit (92 + d, 0x70 | (int) ((number >> (28 - 4 * d)) & 0x0f));
    }
}

class PlayModelSettingsTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        // The context must know the global settings before the model is built on it. The texts are
        // cleared last, so that tests can count status messages from zero whatever the start-up
        // reported.
        KVTestFixture::SetUp();
        globals = std::make_unique<GlobalSettings> (context);
        context.globals = globals.get();
        model = std::make_unique<PlayModel> (&context);
        model->initialise (nullptr, nullptr, &context);
        context.texts.clear();
    }

    void TearDown() override
    {
        // The model goes first, while the settings, the context and the store it works with still
        // exist. Deleting the store singleton afterwards gives the next test a new one.
        model = nullptr;
        globals = nullptr;
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    juce::StringArray reportLines()
    {
        // The report is built anew on each call, so changes made to the context since the last
        // call show up.
        juce::String report;
        model->buildSystemInfoReport (report);
        return juce::StringArray::fromLines (report);
    }

    ManualClock clock { 1700000000000LL };
    // Must stay above the context, which takes its address when constructed.
    GuitarStatus status;
    ReportContext context { &status };
    std::unique_ptr<GlobalSettings> globals;
    std::unique_ptr<PlayModel> model;
};

TEST_F (PlayModelSettingsTest, AutomaticTransferSwitchesDefaultOnAndFlipUnderTheirKeys)
{
    // Ties a settings key to its getter and its setter. The setters take no value: a call flips
    // the switch.
    struct Case
    {
        const char* key;
        std::function<bool (PlayModel&)> get;
        std::function<void (PlayModel&)> toggle;
    };

    const Case cases[] = {
        { "ShouldAutomatciallySendChangeToDevice",
          [] (PlayModel& m) { return m.getAutoSendChanges(); },       [] (PlayModel& m) { m.setAutoSendChanges(); } },
        { "ShouldAutomatciallyUploadSyncChangesToDevice",
          [] (PlayModel& m) { return m.getAutoUploadSyncChanges(); }, [] (PlayModel& m) { m.setAutoUploadSyncChanges(); } },
        { "ShouldAutomatciallyDownloadFromDevice",
          [] (PlayModel& m) { return m.getAutoDownloadFromDevice(); }, [] (PlayModel& m) { m.setAutoDownloadFromDevice(); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        // Checked before the first toggle, so the default of on comes from the getter and not from
        // a value written at start-up. That is also why the first flip stores "False".
        EXPECT_EQ (onDisk (c.key), "<missing>");
        EXPECT_TRUE (c.get (*model));

        c.toggle (*model);
        EXPECT_EQ (onDisk (c.key), "False") << "written at once";
        EXPECT_FALSE (c.get (*model));

        c.toggle (*model);
        EXPECT_EQ (onDisk (c.key), "True");
        EXPECT_TRUE (c.get (*model));
    }

    // Any text but "True" reads as off.
    AppSettings::getInstance()->setValue ("ShouldAutomatciallySendChangeToDevice", "true");
    EXPECT_FALSE (model->getAutoSendChanges());
}

TEST_F (PlayModelSettingsTest, PacketDelayMovesInStepsWithinItsLimits)
{
    // The argument is a signed step, not the new delay. A refused step leaves no status text,
    // which is how the refusal is seen here.
    model->setPacketDelay (-50);
    EXPECT_TRUE (context.texts.isEmpty()) << "no decrease below 0";

    // Twenty steps of 50 lead from 0 exactly to the upper limit of 1000, moving the patch and the
    // name delay together and writing one text per step.
    for (int i = 0; i < 20; ++i)
        model->setPacketDelay (50);

    EXPECT_EQ (model->getPatchPacketDelay(), 1000);
    EXPECT_EQ (model->getNamePacketDelay(), 1000);
    EXPECT_EQ (context.texts.size(), 20);
    EXPECT_EQ (context.texts[19], "Packet delay changed: 1000 and 1000");

    model->setPacketDelay (50);
    EXPECT_EQ (model->getNamePacketDelay(), 1000);
    EXPECT_EQ (context.texts.size(), 20) << "refused silently";

    // Nineteen steps down leave 1000 - 950 = 50, so the next one lands exactly on the lower limit
    // and must still be accepted.
    for (int i = 0; i < 19; ++i)
        model->setPacketDelay (-50);

    model->setPacketDelay (-50);        // at 50: allowed
    EXPECT_EQ (model->getPatchPacketDelay(), 0);
    EXPECT_EQ (context.texts.getReference (context.texts.size() - 1), "Packet delay changed: 0 and 0");
}

TEST_F (PlayModelSettingsTest, SmallSwitchesAndQueries)
{
    EXPECT_TRUE (model->isFirmwareCheckOn());
    model->toggleFirmwareUpdateChecking();
    model->toggleFirmwareUpdateChecking();
    // The whole array is compared, so the order counts and no other status text may have come in
    // since SetUp.
    EXPECT_EQ (context.texts, juce::StringArray ({ "Disabled firmware update checking", "Enabled firmware update checking" }));

    // Starting from -1 shows that the query writes its result even when it returns false: the
    // caller then gets 9.
    int mode = -1;
    EXPECT_FALSE (model->getNavigationMode (mode));
    EXPECT_EQ (mode, 9);
    model->navigationMode_ = 4;
    EXPECT_TRUE (model->getNavigationMode (mode));
    EXPECT_EQ (mode, 4);

    // The return value is the state after the flip, not the one before.
    EXPECT_TRUE (model->toggleAutoTest());
    EXPECT_TRUE (model->autoTest_);
    EXPECT_FALSE (model->toggleAutoTest());

    EXPECT_FALSE (model->isControllerAndReceiverConnected());
}

//==============================================================================
TEST_F (PlayModelSettingsTest, ReportListsTheMachineTheProgramAndTheHardware)
{
    auto lines = reportLines();
    // Later checks go by fixed line positions, so a wrong count ends the test here and prints the
    // whole report.
    ASSERT_EQ (lines.size(), 14) << lines.joinIntoString ("|");

    const char* const prefixes[] = { "Date/Time: ", "Computer name: ", "Computer speed: ", "Computer cpu vendor: ",
                                     "Computer num cpus: ", "Computer os: ", "Computer memory: " };

    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE (lines[i].startsWith (prefixes[i])) << lines[i];

    // Date and time without seconds, on the twelve-hour clock.
    EXPECT_TRUE (std::regex_match (lines[0].toStdString(),
                                   std::regex ("Date/Time: \\d{1,2} [A-Z][a-z]{2} \\d{4} \\d{1,2}:\\d{2}(am|pm)"))) << lines[0];
    // These figures depend on the machine running the test, so only their units can be checked.
    EXPECT_TRUE (lines[2].endsWith ("MHz"));
    EXPECT_TRUE (lines[6].endsWith ("MB"));

    EXPECT_EQ (lines[7], "Korvelline Utility app version: 1.1.29");
    EXPECT_EQ (lines[8], "App number of bits: 64");
    EXPECT_EQ (lines[9], "Patch caches: " + juce::String (model->getNumPatchCaches()));
    EXPECT_EQ (lines[10], "Controller version: " + status.getControllerVersionText());
    EXPECT_EQ (lines[11], "Receiver version: " + status.getReceiverVersionText());
    EXPECT_EQ (lines[12], "Controller Radio Channel: -1");
    EXPECT_EQ (lines[13], "Receiver Radio Channel: -1");

    // The serial number needs both numbers complete.
    globals->setSerialNumberReading (true);
    readSerialNumber (*globals, GlobalSettings::modeLM, 123456);
    EXPECT_FALSE (reportLines().joinIntoString ("|").contains ("Serial Number"));

    // The second half completes the number. Its bytes 0x41 and 0x42 give the letters A and B and
    // its low part gives 07, while 123456 from the first half is split into 123 and 456. The line
    // goes in at index 12, ahead of the radio channels.
    readSerialNumber (*globals, GlobalSettings::modePT, 0x41420007);
    lines = reportLines();
    ASSERT_EQ (lines.size(), 15);
    EXPECT_EQ (lines[12], "Serial Number: A-123-B-456-07");

    // The foot controller's lines appear with its channel, each only for a known version.
    RecordingNotificationHost host;
    RK4Channel rk4 (&context, &host);
    context.rk4 = &rk4;
    // A channel whose versions are not yet known adds no line, so the count stays at 15.
    EXPECT_EQ (reportLines().size(), 15);

    rk4.firmwareMajor = 2;
    rk4.firmwareMinor = 5;
    rk4.bootloaderMajor = 1;
    rk4.bootloaderMinor = 76;
    lines = reportLines();
    ASSERT_EQ (lines.size(), 17);
    EXPECT_EQ (lines[13], "RK-4 version: 2.5");
    EXPECT_EQ (lines[14], "RK-4 Bootloader version: 1.76");
    // The channel is a local object, but the context lives on until the fixture is destroyed, so
    // the pointer must not outlast this test.
    context.rk4 = nullptr;
}

TEST_F (PlayModelSettingsTest, SwitchingTheLogOnWritesTheReportIntoIt)
{
    model->setComLogEnabled (true);

    const auto entries = model->getComLog().getEntries();
    // The report goes in as a single entry with its lines joined by CR and LF, not as one entry
    // per line.
    ASSERT_EQ (entries.size(), 1);
    EXPECT_TRUE (entries[0].contains ("Korvelline Utility app version: 1.1.29\r\nApp number of bits: 64"));
}

TEST_F (PlayModelSettingsTest, PatchChangeHistoryIsShownAndCopied)
{
    ScriptedPresenter presenter;
    auto& s = *PatchPersistence::getInstance();
    // Gives the history a first change, so that the text shown has an entry numbered 1.
    s.replacePatch (model.get(), 1, factoryListType);

    model->showPatchChangeHistory();

    ASSERT_EQ (presenter.questions.size(), 1u);
    auto& q = presenter.questions[0];
    EXPECT_EQ (q.title, "Patch Change History");
    EXPECT_EQ (q.message, s.describeHistory());
    EXPECT_TRUE (q.message.startsWith ("1. "));
    EXPECT_EQ (q.buttons, juce::StringArray ({ "Ok" }));
    EXPECT_EQ (q.outlineColour, juce::Colour (0xff008000));
}

//==============================================================================
class PlayModelBootloaderTest : public ProcessorWireFixture
{
protected:
    bool receiverHeard (std::vector<juce::uint8> bytes)
    {
        // Waiting first matters most when the answer should be no: bytes still on their way would
        // otherwise pass for bytes not sent. A message counts only if it matches from first to
        // last byte.
        devices.waitUntilDelivered();

        for (auto& b : simulator.receiver.getReceivedBytes())
            if (b == bytes)
                return true;

        return false;
    }

    ScriptedPresenter presenter;
};

TEST_F (PlayModelBootloaderTest, TheReceiverIsSwitchedOnlyAfterTheUserAgrees)
{
    presenter.answerWith ("Cancel");
    playModel().confirmSelectBootloader (0);

    ASSERT_EQ (presenter.questions.size(), 1u);
    EXPECT_EQ (presenter.questions[0].title, "Selecting a bootloader");
    EXPECT_EQ (presenter.questions[0].message,
               "Are you sure you want to select a bootloader? This can render the device inoperable.");
    EXPECT_EQ (presenter.questions[0].buttons, juce::StringArray ({ "OK", "Cancel" }));
    // A complete MIDI system exclusive message, from 0xf0 to 0xf7. The same bytes are expected
    // below once the user agrees, so the two checks prove each other.
    EXPECT_FALSE (receiverHeard ({ 0xf0, 0x00, 0x01, 0x6e, 0x00, 0x52, 0xf7 }));
    EXPECT_TRUE (channel().isConnected());

    // A target the menu does not offer switches nothing.
    presenter.answerWith ("OK");
    // Has to run before the real switch, since that one ends the connection these checks rely on.
    playModel().confirmSelectBootloader (5);
    EXPECT_TRUE (channel().isConnected());
    EXPECT_TRUE (channel().isAutoReconnectEnabled());

    presenter.answerWith ("OK");
    playModel().confirmSelectBootloader (0);
    // Sending needs the message loop to run, so the test pumps it until the bytes arrive.
    // Afterwards the channel is disconnected, and with automatic reconnection off as well it stays
    // that way.
    EXPECT_TRUE (pumpUntil ([this] { return receiverHeard ({ 0xf0, 0x00, 0x01, 0x6e, 0x00, 0x52, 0xf7 }); }));
    EXPECT_FALSE (channel().isAutoReconnectEnabled());
    EXPECT_FALSE (channel().isConnected());
}

TEST_F (PlayModelBootloaderTest, TheProcessorAsksThePlayModelWhetherFirmwareUpdatesMayStart)
{
    // The processor keeps no separate answer: a flip on the play model shows in its next reply.
    EXPECT_TRUE (p().isFirmwareUpdateCheckingEnabled());
    playModel().toggleFirmwareUpdateChecking();
    EXPECT_FALSE (p().isFirmwareUpdateCheckingEnabled());
}
