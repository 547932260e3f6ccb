#include "LiveInterfaceTest.h"

#include "device/models/HardwareParameters.h"
#include "ui/main/PanelInput.h"

namespace
{
    using Bytes = std::vector<std::vector<juce::uint8>>;

    const char* const rowNames[] = { "HiE", "B", "G", "D", "A", "LoE" };

    juce::String plus (int string)    { return juce::String ("btn") + rowNames[string] + "StrValuePlus"; }
    juce::String minus (int string)   { return juce::String ("btn") + rowNames[string] + "StrValueMinus"; }
}

class PanelInputTest : public LiveInterfaceTest
{
protected:
    void TearDown() override
    {
        panel.reset();
        LiveInterfaceTest::TearDown();
    }

    /** The receiver with a linked controller, the edited patch when asked for, and the panel. */
    void buildLinked (bool withPatch = true)
    {
        if (withPatch)
            patch = &addEditedPatch();

        ASSERT_TRUE (rig->connect());
        ASSERT_TRUE (rig->linkController());
        panel = std::make_unique<PanelInput> (context());
        pumpMessages (20);
    }

    /** The hardware reports a string's sensitivity, and the panel shows what it holds. */
    void reportSensitivity (int string, int value)
    {
        rig->simulator.receiver.reportParameter (HardwareParameter::EDG_SENS, string * 16 + value - 1);
        int held = -1;
        ASSERT_TRUE (pumpUntil ([&] { rig->globals->getStringSensitivity (held, string); return held == value; }));
        pumpMessages (10);
        paintNow (*panel);
    }

    void click (const juce::String& name)
    {
        button (*panel, name).triggerClick();
        pumpMessages (10);
    }

    Bytes wire() const   { return rig->simulator.receiver.getReceivedBytes(); }

    Patch* patch = nullptr;
    std::unique_ptr<PanelInput> panel;
};

TEST_F (PanelInputTest, BuildsItsRowsAndControlsInPlaceUnderTheFetchOverlay)
{
    buildLinked();

    struct Place { juce::String name; juce::Rectangle<int> bounds; };
    const Place places[] = {
        { "btnSensitivityInfo",          { 395, 52, 28, 28 } },  { "btnMonitorHandPositionInfo", { 395, 608, 28, 28 } },
        { "btnHiEStrBackground",         { 41, 126, 306, 26 } }, { "btnLoEStrBackground",        { 41, 418, 300, 26 } },
        { "btnGStrLevelIndicator",       { 41, 243, 300, 26 } }, { "btnBStrValuePlus",           { 347, 182, 32, 16 } },
        { "btnAStrValueMinus",           { 347, 373, 32, 16 } }, { "btnMonitorHandPositionOnOff", { 287, 614, 28, 28 } },
    };

    for (auto& p : places)
    {
        SCOPED_TRACE (p.name);
        auto* c = child (*panel, p.name);
        ASSERT_NE (c, nullptr);
        EXPECT_EQ (c->getBounds(), p.bounds);
    }

    EXPECT_EQ (panel->getPlayStyleSlider().getBounds(), juce::Rectangle<int> (50, 519, 340, 43));
    EXPECT_EQ (panel->getPlayStyleSlider().getMaximum(), 9.0);
    EXPECT_TRUE (panel->getHandPositionButton().getToggleState());
    EXPECT_EQ (panel->getSensitivityLabel (0).getText(), "-1");   // nothing reported yet

    // The overlays lie on top, the fetching one last and shown.
    auto& children = panel->getChildren();
    auto* fetching = panel->getFetchOverlay();
    EXPECT_EQ (children.getLast(), fetching);
    EXPECT_TRUE (fetching->isVisible());

    for (int i = children.size() - 4; i < children.size() - 1; ++i)
    {
        EXPECT_NE (dynamic_cast<PanelInfo*> (children[i]), nullptr);
        EXPECT_FALSE (children[i]->isVisible());
    }

    click ("btnPlayStyleInfo");
    EXPECT_TRUE (children[children.size() - 3]->isVisible());
}

TEST_F (PanelInputTest, PlusGoesToTheHardwareAsTwoControllersAndTheReportBroughtBackAgrees)
{
    buildLinked();

    struct Case { int string, before, after; };
    const Case cases[] = { { 0, 5, 6 }, { 5, 9, 10 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.string);
        reportSensitivity (c.string, c.before);
        EXPECT_EQ (panel->getSensitivityLabel (c.string).getText(), juce::String (c.before));
        rig->simulator.receiver.clearReceived();

        click (plus (c.string));
        EXPECT_EQ (panel->getSensitivityLabel (c.string).getText(), juce::String (c.after));

        // Parameter 60 with the string in the high bits and the value less one in the low.
        const Bytes expected { { 0xb7, 31, 60 }, { 0xb7, 63, (juce::uint8) (c.string * 16 + c.after - 1) } };
        ASSERT_TRUE (pumpUntil ([&] { return wire().size() >= 2; }));

        // The receiver takes it and reports it back into the global settings.
        int held = -1;
        ASSERT_TRUE (pumpUntil ([&] { rig->globals->getStringSensitivity (held, c.string); return held == c.after; }));
        pumpMessages (20);
        paintNow (*panel);
        EXPECT_EQ (wire(), expected);
        EXPECT_EQ (panel->getStringSensitivity (c.string), c.after);
        EXPECT_EQ (panel->getSensitivityLabel (c.string).getText(), juce::String (c.after));
    }

    // A value the hardware changes by itself shows at the next paint.
    reportSensitivity (0, 12);
    EXPECT_EQ (panel->getSensitivityLabel (0).getText(), "12");
}

TEST_F (PanelInputTest, SensitivitiesStopAtOneAndSixteenAndUnreportedStringsSendNothing)
{
    buildLinked();
    reportSensitivity (1, 16);
    reportSensitivity (2, 1);
    rig->simulator.receiver.clearReceived();

    click (plus (1));
    click (minus (2));
    click (plus (3));    // the D string has not been reported
    click (minus (3));
    pumpMessages (100);

    EXPECT_TRUE (wire().empty());
    EXPECT_EQ (panel->getSensitivityLabel (1).getText(), "16");
    EXPECT_EQ (panel->getSensitivityLabel (2).getText(), "1");
    EXPECT_EQ (panel->getSensitivityLabel (3).getText(), "-1");
    EXPECT_EQ (panel->getStringSensitivity (3), -1);

    // From the clamp it steps as usual.
    click (minus (1));
    ASSERT_TRUE (pumpUntil ([&] { return wire().size() >= 2; }));
    EXPECT_EQ (wire(), (Bytes { { 0xb7, 31, 60 }, { 0xb7, 63, 16 + 14 } }));
    EXPECT_EQ (panel->getSensitivityLabel (1).getText(), "15");
}

TEST_F (PanelInputTest, TheLevelCoverUncoversTheMeterUpToTheLevel)
{
    buildLinked();

    struct Case { int string, level, edge; };
    const Case cases[] = { { 0, 0, 41 }, { 1, 3, 105 }, { 2, 15, 336 }, { 3, 8, 201 }, { 4, 11, 259 } };
    const int rowY[] = { 126, 184, 243, 301, 360, 418 };

    for (auto& c : cases)
        rig->status.setStringLevel (c.string * 16 + c.level);

    pumpMessages (20);
    paintNow (*panel);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        EXPECT_EQ (panel->getLevelIndicator (c.string).getBounds(), juce::Rectangle<int> (c.edge, rowY[c.string], 341 - c.edge, 26));
    }

    // The low E string has reported no level: its meter is dimmed whole.
    EXPECT_EQ (panel->getLevelIndicator (5).getBounds(), juce::Rectangle<int> (41, 418, 300, 26));
    EXPECT_EQ (PanelInput::levelEdge (-1), 41);
    EXPECT_EQ (PanelInput::levelEdge (16), 41);
}

TEST_F (PanelInputTest, ThePlayStyleSliderWritesThePatchAndCommitsOnceASecondAfterTheLastRelease)
{
    buildLinked();
    auto& slider = panel->getPlayStyleSlider();
    const int table[] = { 6, 7, 8, 9, 10, 1, 2, 3, 4, 5 };

    for (int p = 0; p < 10; ++p)
    {
        SCOPED_TRACE (p);
        slider.setValue (p, juce::sendNotificationSync);
        EXPECT_EQ (patchValue (*patch, "pickSensitivity"), table[p]);
        EXPECT_EQ (PanelInput::positionForPlayStyle (table[p]), p);
    }

    // Released where it already is: nothing.
    panel->getEditCommit().commitNow();
    pumpMessages (100);   // the channel sends what is queued
    context().currentPatchSends = 0;
    rig->simulator.receiver.clearReceived();
    slider.setValue (9, juce::sendNotificationSync);
    EXPECT_FALSE (panel->getEditCommit().isPending());

    // Two releases within a second: one commit, a second after the last.
    slider.setValue (2, juce::sendNotificationSync);
    rig->advanceClock (500);
    pumpMessages (50);
    slider.setValue (6, juce::sendNotificationSync);
    rig->advanceClock (600);
    pumpMessages (50);
    EXPECT_EQ (context().currentPatchSends, 0);
    EXPECT_EQ (patchValue (*patch, "pickSensitivity"), 2);

    rig->advanceClock (400);
    ASSERT_TRUE (pumpUntil ([&] { return context().currentPatchSends == 1; }));
    ASSERT_TRUE (pumpUntil ([&] { return wire().size() >= 2; }));
    EXPECT_EQ (wire(), (Bytes { { 0xb7, 31, 118 }, { 0xb7, 63, 0 } }));
    rig->advanceClock (1100);
    pumpMessages (50);
    EXPECT_EQ (context().currentPatchSends, 1);
}

TEST_F (PanelInputTest, TheSliderFollowsThePatchOnceTheControllersSettingsAreIn)
{
    buildLinked();
    patch->findValue ("pickSensitivity")->setValue (3);
    context().editedPatchInStep.sendChangeMessage();
    ASSERT_TRUE (pumpUntil ([&] { return ! panel->getFetchOverlay()->isVisible(); }));
    paintNow (*panel);

    EXPECT_EQ (panel->getPlayStylePosition(), 7);
    ASSERT_TRUE (pumpUntil ([&] { return panel->getPlayStyleSlider().getValue() == 7.0; }));
    pumpMessages (20);
    EXPECT_FALSE (panel->getEditCommit().isPending());   // taking the patch's value is no edit
}

TEST_F (PanelInputTest, WithoutTheEditedPatchTheSliderMovesButNothingIsCommitted)
{
    buildLinked (false);
    panel->getPlayStyleSlider().setValue (3, juce::sendNotificationSync);
    EXPECT_EQ (panel->getPlayStylePosition(), 3);
    EXPECT_FALSE (panel->getEditCommit().isPending());

    panel->timerCallback (PanelFrame::fetchDoneTimer);
    paintNow (*panel);
    EXPECT_EQ (panel->getPlayStylePosition(), 3);
}

TEST_F (PanelInputTest, TheHandPositionSwitchWritesTheGlobalAndFollowsTheHardware)
{
    buildLinked();
    rig->simulator.receiver.clearReceived();

    click ("btnMonitorHandPositionOnOff");
    EXPECT_FALSE (panel->isHandPositionOn());
    EXPECT_FALSE (panel->getHandPositionButton().getToggleState());
    ASSERT_TRUE (pumpUntil ([&] { return wire().size() >= 2; }));
    EXPECT_EQ (wire(), (Bytes { { 0xb7, 31, 110 }, { 0xb7, 63, 0 } }));

    // The hardware switches it on again by itself.
    rig->simulator.receiver.reportParameter (HardwareParameter::EDG_ENABLE_FRETLIM, 1);
    ASSERT_TRUE (pumpUntil ([&] { return rig->globals->getGlobal (GlobalSettings::handPosition).getValue() == 1; }));
    pumpMessages (10);
    paintNow (*panel);
    EXPECT_TRUE (panel->isHandPositionOn());
    EXPECT_TRUE (panel->getHandPositionButton().getToggleState());
}
