/*
 * Checks the settings panel: its information lines, the button assignments, the update check and
 * the web page buttons. Hardware facts come from a simulated controller and receiver, and the
 * panel takes them over when it is painted, so the tests link, move the clock and paint until a
 * line shows the expected text. Update replies come from a local server, while questions and
 * opened pages are recorded by a presenter instead of reaching the user. The time of the last
 * update check is a stored setting that the panel's constructor reads, so it has to be set before
 * a panel is built.
 */
#include "LiveInterfaceTest.h"

#include "base/AppSettings.h"
#include "update/SoftwareUpdateCheck.h"
#include "device/models/HardwareParameters.h"
#include "ui/main/PanelSettings.h"

namespace
{
    // Finds a label by its exact bounds, so a check covers the place as well as the text. The
    // fallback text keeps a missing label apart from an empty one in a failure message.
    juce::String labelText (juce::Component& parent, juce::Rectangle<int> bounds)
    {
        for (auto* c : parent.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (c); label != nullptr && label->getBounds() == bounds)
                return label->getText();

        return "<no label>";
    }

    // One patch version above the 1.1.29 that the program reports, so this document must lead to
    // an offer and the next one must not.
    const std::string newerDocument =
        R"(<update><win><installer version="1.1.30" link="https://downloads.example.com/setup-1.1.30.exe"/></win></update>)";
    const std::string sameDocument =
        R"(<update><win><installer version="1.1.29" link="https://downloads.example.com/setup-1.1.29.exe"/></win></update>)";

    juce::StringArray pair (const juce::String& first, const juce::String& second)
    {
        juce::StringArray texts;
        texts.add (first);
        texts.add (second);
        return texts;
    }

    constexpr juce::int64 now = 1800000000000;
    // 48 hours are 172,800,000 ms, and one more second makes 172,801,000. The check is due once
    // exactly this much time has passed.
    constexpr juce::int64 dueAfterMs = 172801000;
}

class PanelSettingsTest : public LiveInterfaceTest
{
protected:
    void SetUp() override
    {
        LiveInterfaceTest::SetUp();
        // The time is fixed so that elapsed times and stored times can be checked to the
        // millisecond. The base class is set up first, and the setting is written before any test
        // connects.
        clock.setTime (now);

        // The main window's own settings panel finds the update check not due.
        settings().setValue ("lastCheckForUpdateTime", juce::String::toHexString (now));
    }

    void TearDown() override
    {
        // The panel uses the fixture's context, so it is destroyed while that still exists.
        // Clearing it twice does no harm, which matters to the test that calls TearDown() itself.
        panel = nullptr;
        LiveInterfaceTest::TearDown();
    }

    AppSettings& settings()   { return *AppSettings::getInstance(); }

    /** The panel, with the update check not yet due unless a test says otherwise. */
    void build (bool checkDue = false)
    {
        // With the last check at the current time the elapsed time is 0, so the constructor starts
        // no check that would add requests or questions to a test about something else.
        if (! checkDue)
            settings().setValue ("lastCheckForUpdateTime", juce::String::toHexString (now));

        panel = std::make_unique<PanelSettings> (context());
        panel->setBounds (0, 73, 440, 727);
    }

    // Painting is what makes the panel bring its lines up to date. The tests look at the
    // components and never at the pixels, so a tiny image is enough.
    void paint()
    {
        juce::Image image (juce::Image::ARGB, 10, 10, true);
        juce::Graphics g (image);
        panel->paint (g);
    }

    /** The hardware becomes ready; the panel hears it and refreshes its information. */
    void linkAndRefresh()
    {
        // Linking the controller is not enough by itself: the panel hears of it through messages,
        // so its own state is awaited before the paint that fills in the lines.
        ASSERT_TRUE (linkController());
        ASSERT_TRUE (pumpUntil ([&] { return panel->getConnectionState() == GuitarStatus::linkUpWithController; }));
        paint();
    }

    // The casts are not checked at run time, so each name must belong to a component of that type.
    juce::ComboBox& combo (const char* name)   { return *static_cast<juce::ComboBox*> (child (*panel, name)); }
    juce::Button& button (const char* name)    { return *static_cast<juce::Button*> (child (*panel, name)); }

    void useUpdateServer (const juce::String& origin)
    {
        settings().setValue (SoftwareUpdateCheck::serverSettingKey, origin);
    }

    // The time is kept as hexadecimal text of the milliseconds, so the checks compare it with
    // toHexString() of the expected time.
    juce::String storedCheckTime()   { return settings().getValue ("lastCheckForUpdateTime"); }

    std::unique_ptr<PanelSettings> panel;
};

TEST (PanelSettingsSerialNumber, PrintsAsTheControllerCarriesIt)
{
    // The first number's top two bytes are the letters, 0x41 for A and 0x42 for B, and its lowest
    // byte is the ending 05. The second number is split into two groups of three digits, 123 and
    // 456.
    EXPECT_EQ (PanelSettings::serialNumberText (0x41420c05, 123456), "A-123-B-456-05");
    // Small numbers are padded with zeros: 7 is treated as 000007 and gives the groups 000 and
    // 007.
    EXPECT_EQ (PanelSettings::serialNumberText (0x5a590001, 7), "Z-000-Y-007-01");
}

TEST_F (PanelSettingsTest, InformationLinesFollowTheHardwareOnceItIsReady)
{
    // The arguments come in the opposite order to serialNumberText(): the plain number first, then
    // the one with the letters.
    simulator.receiver.answerSerialNumbers (123456, 0x41420c05);
    ASSERT_TRUE (connect());
    build();

    // The program's own version is known at once, while the hardware lines show dots until the
    // link is up.
    EXPECT_EQ (labelText (*panel, { 69, 134, 300, 15 }), "Software Version: 1.1.29");
    EXPECT_EQ (labelText (*panel, { 65, 149, 300, 15 }), "Controller Version: ...");
    EXPECT_EQ (labelText (*panel, { 88, 194, 300, 15 }), "RK-4 Version: ...");
    for (auto* name : { "wirelessUpDownButtonComboBox", "wiredUpDownButtonComboBox" })
        EXPECT_FALSE (combo (name).isVisible()) << name;

    // The versions are the ones the simulated controller (2.82) and receiver (1.88) report.
    linkAndRefresh();
    EXPECT_EQ (labelText (*panel, { 65, 149, 300, 15 }), "Controller Version: 2.82");
    EXPECT_EQ (labelText (*panel, { 70, 164, 300, 15 }), "Receiver Version: 1.88");
    EXPECT_EQ (labelText (*panel, { 88, 194, 300, 15 }), "RK-4 Version: n/a");
    for (auto* name : { "wirelessUpDownButtonComboBox", "wirelessEnterButtonComboBox", "wirelessExitButtonComboBox" })
        EXPECT_TRUE (combo (name).isVisible()) << name;
    for (auto* name : { "wiredUpDownButtonComboBox", "wiredDoublePressButtonComboBox" })
        EXPECT_FALSE (combo (name).isVisible()) << name;

    // The lines refresh every second from then on: the serial number once the
    // hardware has answered, the RK-4's version (the simulated one reports 1.13) once one is plugged in.
    auto refreshed = [&] (juce::Rectangle<int> line, const juce::String& text)
    {
        // The refresh is timed by the fixture's clock, so each try moves it on a full second and
        // paints. Without both, the line would keep its old text until the wait ran out.
        return pumpUntil ([&] { advanceClock (1000); paint(); return labelText (*panel, line) == text; });
    };

    EXPECT_TRUE (refreshed ({ 82, 179, 300, 15 }, "Serial Number: A-123-B-456-05")) << labelText (*panel, { 82, 179, 300, 15 });
    simulator.plugInRK4();
    EXPECT_TRUE (refreshed ({ 88, 194, 300, 15 }, "RK-4 Version: 1.13")) << labelText (*panel, { 88, 194, 300, 15 });
    simulator.unplugRK4();
    EXPECT_TRUE (refreshed ({ 88, 194, 300, 15 }, "RK-4 Version: n/a")) << labelText (*panel, { 88, 194, 300, 15 });
}

TEST_F (PanelSettingsTest, WiredReceiversShowTheirBackgroundAndTwoAssignments)
{
    struct Case { const char* receiver; bool wired; };
    const Case cases[] = { { "Korvelline Halcyon", true }, { "Korvelline Sparrow", true }, { "Quillon Korvelline", false } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.receiver);
        panel = nullptr;
        // The first pass ends what the framework's SetUp() began, and the framework's final
        // TearDown() ends the last pass, so the calls stay paired. The receiver is unplugged in
        // between, so that only the next case's receiver is present.
        TearDown();   // one program, one set of virtual devices and one clock at a time
        simulator.unplugReceiver();
        SetUp();
        ASSERT_TRUE (connect (c.receiver));
        build();
        linkAndRefresh();

        EXPECT_EQ (combo ("wiredUpDownButtonComboBox").isVisible(), c.wired);
        EXPECT_EQ (combo ("wiredDoublePressButtonComboBox").isVisible(), c.wired);
        EXPECT_EQ (combo ("wirelessEnterButtonComboBox").isVisible(), ! c.wired);

        // The backgrounds: the frame's (wireless) first, then Halcyon and Sparrow above it.
        int shownBackgrounds = 0;
        // Only visible images that fill the whole panel count as backgrounds. Exactly one may
        // show, since a second would mean that an image for another receiver was left on.
        for (auto* ch : panel->getChildren())
            if (auto* image = dynamic_cast<MyImageComponent*> (ch); image != nullptr && image->getBounds() == panel->getLocalBounds()
                                                                      && image->isVisible())
                ++shownBackgrounds;
        EXPECT_EQ (shownBackgrounds, 1);
    }
}

TEST_F (PanelSettingsTest, AssignmentsShowTheHardwaresValuesAndChoicesGoOnTheWire)
{
    ASSERT_TRUE (connect());
    build();
    linkAndRefresh();

    auto& enter = combo ("wirelessEnterButtonComboBox");
    auto& upDown = combo ("wirelessUpDownButtonComboBox");
    EXPECT_EQ (upDown.getNumItems(), 5);
    EXPECT_EQ (enter.getNumItems(), 9);
    // getItemText() takes an index from 0, so this is the fourth item, whose id is 4.
    EXPECT_EQ (upDown.getItemText (3), "Up: Range +/-2, +/-12\nDn: Mode Auto, Trigger");
    EXPECT_EQ (enter.getItemText (3), "Bend Range:  +/-2, +/-12");

    // The hardware holds 4 and 2: the fifth and third items show; the fetch overlay goes.
    globals().getGlobal (GlobalSettings::buttonAssignmentEnter).setValue (4);
    globals().getGlobal (GlobalSettings::buttonAssignmentUpDown).setValue (2);
    // Item ids are the hardware's values plus one, because JUCE keeps id 0 for no selection: 4
    // selects id 5 and 2 selects id 3.
    ASSERT_TRUE (pumpUntil ([&] { paint(); return enter.getSelectedId() == 5 && upDown.getSelectedId() == 3; }));
    EXPECT_FALSE (panel->getFetchingOverlay().isVisible());

    struct Choice { const char* combo; int id; int parameter; };
    // The ids include the ends of the lists: id 1 must arrive as 0, id 9 as 8, and the up/down
    // list's last id, 5, as 4.
    const Choice choices[] = { { "wirelessEnterButtonComboBox", 1, HardwareParameter::buttonAssignmentEnter },
                               { "wirelessExitButtonComboBox", 9, HardwareParameter::buttonAssignmentExit },
                               { "wirelessUpDownButtonComboBox", 5, HardwareParameter::buttonAssignmentUpDown } };

    for (auto& c : choices)
    {
        SCOPED_TRACE (c.combo);
        // The synchronous notice runs the panel's handler at once; only the way to the receiver
        // has to be awaited.
        combo (c.combo).setSelectedId (c.id, juce::sendNotificationSync);
        ASSERT_TRUE (pumpUntil ([&] { return simulator.receiver.getParameter (c.parameter) == c.id - 1; }));
    }
}

TEST_F (PanelSettingsTest, ManualCheckGivesItsThreeOutcomesAndStoresTheTime)
{
    ASSERT_TRUE (connect());
    build();
    auto& server = updateServer;
    auto& check = button ("btnCheckUpdates");

    // A newer version: the offer, and the download in the browser.
    server.setReply ({ 200, newerDocument });
    // Each of the three checks gets its own time, 10, 20 and 30 ms on, so a stored time proves
    // that this very check wrote it.
    clock.setTime (now + 10);
    // The answer is set beforehand because the question is asked and answered inside
    // buttonClicked(), which leaves no chance to reply later.
    presenter.answerWith ("Download");
    testing::internal::CaptureStdout();
    panel->buttonClicked (&check);
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "clicked on btnCheckUpdates!\n");
    ASSERT_EQ (presenter.questions.size(), 1u);
    EXPECT_EQ (presenter.questions[0].title, "Software Update");
    EXPECT_EQ (presenter.questions[0].buttons, juce::StringArray ({ "Download", "Cancel" }));
    EXPECT_EQ (presenter.openedUrls, juce::StringArray ("https://downloads.example.com/setup-1.1.30.exe"));
    EXPECT_EQ (panel->getUpdateLink(), "https://downloads.example.com/setup-1.1.30.exe");
    EXPECT_EQ (storedCheckTime(), juce::String::toHexString (now + 10));

    // Up to date.
    server.setReply ({ 200, sameDocument });
    clock.setTime (now + 20);
    panel->checkForUpdates();
    ASSERT_EQ (presenter.questions.size(), 2u);
    EXPECT_EQ (presenter.questions[1].title, "Software Update");
    EXPECT_EQ (presenter.questions[1].message, "Your software is up to date");
    EXPECT_EQ (presenter.questions[1].buttons, juce::StringArray ("Okay"));
    EXPECT_EQ (presenter.questions[1].outlineColour, juce::Colour (0xff008000));
    EXPECT_EQ (storedCheckTime(), juce::String::toHexString (now + 20));

    // No server.
    useUpdateServer ("http://127.0.0.1:" + juce::String (LoopbackHttpServer::findUnusedPort()));
    clock.setTime (now + 30);
    panel->checkForUpdates();
    ASSERT_EQ (presenter.questions.size(), 3u);
    EXPECT_EQ (presenter.questions[2].title, "Software Update Server Not Found");
    EXPECT_EQ (presenter.questions[2].message,
               "Unable to connect to the update server. Please check your network connection and try again.");
    EXPECT_EQ (storedCheckTime(), juce::String::toHexString (now + 30));
    // Still only the page from the first check. The link found then must be gone too, so that a
    // failed check leaves no old download behind.
    EXPECT_EQ (presenter.openedUrls.size(), 1);
    EXPECT_EQ (panel->getUpdateLink(), "");
}

TEST_F (PanelSettingsTest, AutomaticCheckRunsWhenDueAndSpeaksOnlyOfAnUpdate)
{
    ASSERT_TRUE (connect());
    auto& server = updateServer;
    server.setReply ({ 200, newerDocument });

    // Checked 48 hours and one second ago, less a millisecond: not due.
    settings().setValue ("lastCheckForUpdateTime", juce::String::toHexString (now - dueAfterMs + 1));
    panel = std::make_unique<PanelSettings> (context());
    EXPECT_FALSE (panel->isAutomaticCheckRunning());
    // Gives a check that was started by mistake time to reach the server, so that the empty
    // request list is a real result.
    pumpMessages (100);
    EXPECT_TRUE (server.getRequestLines().isEmpty());

    // Exactly due: the check runs, the offer is made (cancelled here), the time stored.
    settings().setValue ("lastCheckForUpdateTime", juce::String::toHexString (now - dueAfterMs));
    // The constructor starts the check, which then runs on while messages are pumped. That is why
    // the test first sees it running and then waits for its end before looking at the questions.
    panel = std::make_unique<PanelSettings> (context());
    EXPECT_TRUE (panel->isAutomaticCheckRunning());
    ASSERT_TRUE (pumpUntil ([&] { return ! panel->isAutomaticCheckRunning(); }));
    ASSERT_EQ (presenter.questions.size(), 1u);
    EXPECT_EQ (presenter.questions[0].title, "Software Update");
    EXPECT_TRUE (presenter.openedUrls.isEmpty());
    EXPECT_EQ (storedCheckTime(), juce::String::toHexString (now));

    // Never checked, server gone: silence, but the time is stored.
    settings().setValue ("lastCheckForUpdateTime", "");
    useUpdateServer ("http://127.0.0.1:" + juce::String (LoopbackHttpServer::findUnusedPort()));
    clock.setTime (now + 5);
    panel = std::make_unique<PanelSettings> (context());
    ASSERT_TRUE (panel->isAutomaticCheckRunning());
    ASSERT_TRUE (pumpUntil ([&] { return ! panel->isAutomaticCheckRunning(); }));
    // Still the one question from the check before: unlike the manual check, a failed automatic
    // one shows no message. It does store its time, so the next attempt waits out the full
    // interval.
    EXPECT_EQ (presenter.questions.size(), 1u);
    EXPECT_EQ (storedCheckTime(), juce::String::toHexString (now + 5));
}

TEST_F (PanelSettingsTest, WebPagesOpenThroughThePresenterWithPlatformAndVersion)
{
    ASSERT_TRUE (connect());
    build();
    // Both pages get the same query. The system's name is escaped as a parameter value, because it
    // can contain spaces.
    const auto query = "?platform=" + juce::URL::addEscapeChars (juce::SystemStats::getOperatingSystemName(), true)
                     + "&version=1.1.29";

    testing::internal::CaptureStdout();
    panel->buttonClicked (&button ("btnQuillonWebsite"));
    panel->buttonClicked (&button ("btnKorvellineSupport"));
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "clicked on btnQuillonWebsite!\nclicked on btnKorvellineSupport!\n");
    EXPECT_EQ (presenter.openedUrls, pair (PanelSettings::defaultWebSite + query,
                                           PanelSettings::defaultWebHost + juce::String ("/korvelline/help") + query));

    // The addresses are settings; only web addresses reach the browser.
    presenter.openedUrls.clear();
    settings().setValue (PanelSettings::webSiteSettingKey, "http://127.0.0.1:8080/home");
    // The slash at the end must not be doubled when the help path is added: the expected address
    // has just one before korvelline.
    settings().setValue (PanelSettings::webHostSettingKey, "https://help.example.org/");
    panel->buttonClicked (&button ("btnQuillonWebsite"));
    panel->buttonClicked (&button ("btnKorvellineSupport"));
    EXPECT_EQ (presenter.openedUrls, pair ("http://127.0.0.1:8080/home" + query, "https://help.example.org/korvelline/help" + query));

    presenter.openedUrls.clear();
    // A file address is no web page, and the host setting may not carry a path of its own, since
    // the help path is added to it. In both cases nothing opens, not even the default address.
    settings().setValue (PanelSettings::webSiteSettingKey, "file:///etc/passwd");
    settings().setValue (PanelSettings::webHostSettingKey, "https://help.example.org/other/path");
    panel->buttonClicked (&button ("btnQuillonWebsite"));
    panel->buttonClicked (&button ("btnKorvellineSupport"));
    EXPECT_TRUE (presenter.openedUrls.isEmpty());
}
