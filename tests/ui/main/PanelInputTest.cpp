/*
 * Checks the input panel, with its string sensitivities, level meters, play style slider and hand
 * position switch, against a simulated receiver. A control's change shows at once and is written
 * to the hardware or the edited patch; what the hardware reports back then replaces the shown
 * value at the next paint. The tests therefore act, look at the immediate display, wait for the
 * write or the report, paint, and look again. Writes are counted from the last clearReceived(), so
 * that call comes after the setup that writes by itself.
 */
#include "LiveInterfaceTest.h"

#include "device/models/HardwareParameters.h"
#include "ui/main/PanelInput.h"

namespace
{
    // The index is the string number used throughout, from 0 for the high E to 5 for the low E.
    // plus (2), for example, gives "btnGStrValuePlus".
    const char* const rowNames[] = { "HiE", "B", "G", "D", "A", "LoE" };

    juce::String plus (int string)    { return juce::String ("btn") + rowNames[string] + "StrValuePlus"; }
    juce::String minus (int string)   { return juce::String ("btn") + rowNames[string] + "StrValueMinus"; }
}

class PanelInputTest : public LiveInterfaceTest
{
protected:
    // The panel was built on the fixture's context, so it has to go before the base class takes
    // that down.
    void TearDown() override
    {
        panel.reset();
        LiveInterfaceTest::TearDown();
    }

    /** The receiver with a linked controller, the edited patch, and the panel. */
    void buildLinked()
    {
        ASSERT_TRUE (connectAndLink());
        patch = editedPatch();
        panel = std::make_unique<PanelInput> (context());
        pumpMessages (20);
    }

    /** The hardware holds the string's sensitivity: written, reported back, and shown. */
    void haveSensitivity (int string, int value)
    {
        globals().setStringSensitivity (string, value);
        ASSERT_TRUE (quiet());
        // Starting from -1 makes the check fail if no value is held for the string.
        int held = -1;
        globals().getStringSensitivity (held, string);
        ASSERT_EQ (held, value);
        paintNow (*panel);
    }

    // triggerClick() only posts the click, so messages have to be pumped before its effect can be
    // seen.
    void click (const juce::String& name)
    {
        button (*panel, name).triggerClick();
        pumpMessages (10);
    }

    juce::String shown (int string)   { return panel->getSensitivityLabel (string).getText(); }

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
    // Ten positions, 0 to 9, one for each play style value.
    EXPECT_EQ (panel->getPlayStyleSlider().getMaximum(), 9.0);
    EXPECT_TRUE (panel->getHandPositionButton().getToggleState());
    int highE = -1;
    globals().getStringSensitivity (highE, 0);
    EXPECT_EQ (panel->getSensitivityLabel (0).getText(), juce::String (highE));   // as the hardware reported it

    // The overlays lie on top, the fetching one last and shown.
    auto& children = panel->getChildren();
    auto* fetching = panel->getFetchOverlay();
    EXPECT_EQ (children.getLast(), fetching);
    EXPECT_TRUE (fetching->isVisible());

    // The last four children are three info overlays and the fetching one. The loop covers size -
    // 4 to size - 2 and leaves out the last, which is visible.
    for (int i = children.size() - 4; i < children.size() - 1; ++i)
    {
        EXPECT_NE (dynamic_cast<PanelInfo*> (children[i]), nullptr);
        EXPECT_FALSE (children[i]->isVisible());
    }

    click ("btnPlayStyleInfo");
    // size - 3 is the middle one of the three info overlays.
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
        haveSensitivity (c.string, c.before);
        EXPECT_EQ (shown (c.string), juce::String (c.before));
        // Drops the write that haveSensitivity() made, so that the click's own write is the only
        // one found below.
        simulator.receiver.clearReceived();

        click (plus (c.string));
        // The label follows the click at once, before the receiver has answered.
        EXPECT_EQ (shown (c.string), juce::String (c.after));

        // Parameter 60 with the string in the high bits and the value less one in the low.
        ASSERT_TRUE (pumpUntil ([&] { return ! writesOf (HardwareParameter::EDG_SENS).empty(); }));
        // String 0 going to 6 is written as 0 * 16 + 5 = 5, and string 5 going to 10 as 5 * 16 + 9
        // = 89.
        EXPECT_EQ (writesOf (HardwareParameter::EDG_SENS), std::vector<int> ({ c.string * 16 + c.after - 1 }));

        // The receiver takes it and reports it back into the global settings.
        int held = -1;
        ASSERT_TRUE (pumpUntil ([&] { globals().getStringSensitivity (held, c.string); return held == c.after; }));
        pumpMessages (20);
        paintNow (*panel);
        EXPECT_EQ (panel->getStringSensitivity (c.string), c.after);
        EXPECT_EQ (shown (c.string), juce::String (c.after));
    }
}

TEST_F (PanelInputTest, TheLabelShowsWhatTheDeviceAnswersForTheStringNotWhatWasWritten)
{
    buildLinked();
    // Both values are set before the answer below is installed; after it, the G string could no
    // longer be brought to 8.
    haveSensitivity (2, 8);
    haveSensitivity (1, 5);

    // The receiver keeps the G string at 13 whatever is written to it.
    simulator.receiver.setParameterAnswer (HardwareParameter::EDG_SENS,
                                           [] (int written) { return written / 16 == 2 ? 2 * 16 + 12 : written; });
    simulator.receiver.clearReceived();

    click (plus (2));
    // First the clicked value, 8 + 1, then the device's 13 once the answer is in and painted.
    EXPECT_EQ (shown (2), "9");
    EXPECT_TRUE (pumpUntil ([&] { paintNow (*panel); return shown (2) == "13"; }));
    EXPECT_EQ (panel->getStringSensitivity (2), 13);
    EXPECT_EQ (shown (1), "5");

    // The answer settled the write: past every reply window it went out once.
    pumpMessages (1500);
    // The write was 40 and the answer 44. The difference must not make the panel or the settings
    // write again.
    EXPECT_EQ (writesOf (HardwareParameter::EDG_SENS), std::vector<int> ({ 2 * 16 + 8 }));
}

TEST_F (PanelInputTest, SensitivitiesStopAtOneAndSixteenAndUnreportedStringsSendNothing)
{
    // buildLinked() is not used here because the settings have to be invalidated before the panel
    // is built and reads them.
    ASSERT_TRUE (connectAndLink());

    // The D string has not been reported (nor has any other yet).
    using G = GlobalSettings;
    for (auto which : { G::sensitivityHighE, G::sensitivityB, G::sensitivityG, G::sensitivityD, G::sensitivityA, G::sensitivityLowE })
        globals().getGlobal (which).invalidate();

    panel = std::make_unique<PanelInput> (context());
    haveSensitivity (1, 16);
    haveSensitivity (2, 1);
    simulator.receiver.clearReceived();

    // Plus at 16 and minus at 1 meet the ends of the range; string 3 has no value to step from, so
    // both of its buttons must do nothing.
    click (plus (1));
    click (minus (2));
    click (plus (3));
    click (minus (3));
    // Gives a wrong write the time to go out before its absence is checked.
    pumpMessages (100);

    EXPECT_TRUE (writesOf (HardwareParameter::EDG_SENS).empty());
    EXPECT_EQ (shown (1), "16");
    EXPECT_EQ (shown (2), "1");
    EXPECT_EQ (shown (3), "-1");
    EXPECT_EQ (panel->getStringSensitivity (3), -1);

    // From the clamp it steps as usual.
    click (minus (1));
    ASSERT_TRUE (pumpUntil ([&] { return ! writesOf (HardwareParameter::EDG_SENS).empty(); }));
    // String 1 at 15 is written as 1 * 16 + 14 = 30.
    EXPECT_EQ (writesOf (HardwareParameter::EDG_SENS), std::vector<int> ({ 16 + 14 }));
    EXPECT_EQ (shown (1), "15");
}

TEST_F (PanelInputTest, TheLevelCoverUncoversTheMeterUpToTheLevel)
{
    buildLinked();

    struct Case { int string, level, edge; };
    // The edge is where the cover starts, and it always reaches to 341. Level 0 starts it at 41,
    // so all 300 points are covered; level 15 starts it at 336 and leaves 5 covered.
    const Case cases[] = { { 0, 0, 41 }, { 1, 3, 105 }, { 2, 15, 336 }, { 3, 8, 201 }, { 4, 11, 259 } };
    // The six rows share 418 - 126 = 292 points in five steps of 58.4, rounded: 184.4 becomes 184
    // and 242.8 becomes 243.
    const int rowY[] = { 126, 184, 243, 301, 360, 418 };

    // The receiver reports each string's level as controller 30 on channel 8.
    for (auto& c : cases)
        simulator.receiver.send (juce::MidiMessage::controllerEvent (8, 30, c.string * 16 + c.level));

    // Waits for the report sent last, string 4 at level 11, which follows the others in order.
    ASSERT_TRUE (pumpUntil ([&] { int level = -1; status().getStringLevel (4, level); return level == 11; }));
    pumpMessages (20);
    paintNow (*panel);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        EXPECT_EQ (panel->getLevelIndicator (c.string).getBounds(), juce::Rectangle<int> (c.edge, rowY[c.string], 341 - c.edge, 26));
    }

    // Levels outside 0 to 15 are treated like 0 and cover the whole meter.
    EXPECT_EQ (PanelInput::levelEdge (-1), 41);
    EXPECT_EQ (PanelInput::levelEdge (16), 41);
}

TEST_F (PanelInputTest, ThePlayStyleSliderWritesThePatchAndCommitsOnceASecondAfterTheLastRelease)
{
    buildLinked();
    auto& slider = panel->getPlayStyleSlider();
    // The play style value for each slider position: positions 0 to 4 give 6 to 10, and 5 to 9
    // give 1 to 5. positionForPlayStyle() has to be the exact inverse.
    const int table[] = { 6, 7, 8, 9, 10, 1, 2, 3, 4, 5 };

    for (int p = 0; p < 10; ++p)
    {
        SCOPED_TRACE (p);
        slider.setValue (p, juce::sendNotificationSync);
        EXPECT_TRUE (pumpUntil ([&] { return patchValue (*patch, "pickSensitivity") == table[p]; }));
        EXPECT_EQ (PanelInput::positionForPlayStyle (table[p]), p);
    }

    // Released where it already is: nothing.
    panel->getEditCommit().commitNow();
    ASSERT_TRUE (quiet());   // the commit and the patch have gone out
    simulator.receiver.clearReceived();
    const int sendsBefore = currentPatchSends();
    // The loop ended at 9, so the value does not change and the slider notifies nobody.
    slider.setValue (9, juce::sendNotificationSync);
    EXPECT_FALSE (panel->getEditCommit().isPending());

    // Two releases within a second: one commit, a second after the last.
    slider.setValue (2, juce::sendNotificationSync);
    advanceClock (500);
    pumpMessages (50);
    slider.setValue (6, juce::sendNotificationSync);
    // The clock is now 1100 past the first release but 600 past the second. No commit yet shows
    // that the second release restarted the wait; the next 400 complete its second.
    advanceClock (600);
    pumpMessages (50);
    EXPECT_EQ (currentPatchSends(), sendsBefore);
    EXPECT_TRUE (pumpUntil ([&] { return patchValue (*patch, "pickSensitivity") == 2; }));

    advanceClock (400);
    ASSERT_TRUE (pumpUntil ([&] { return currentPatchSends() == sendsBefore + 1; }));
    EXPECT_EQ (writesOf (PanelEditCommit::commitParameter), std::vector<int> ({ 0 }));
    advanceClock (1100);
    pumpMessages (50);
    EXPECT_EQ (currentPatchSends(), sendsBefore + 1);
}

TEST_F (PanelInputTest, TheSliderFollowsThePatchOnceTheControllersSettingsAreIn)
{
    buildLinked();
    auto& pick = *patch->findValue ("pickSensitivity");
    pick.setValue (3);
    ASSERT_TRUE (pumpUntil ([&] { return pick.getValue() == 3; }));

    // The controller's settings are in: the panel re-reads the edited patch at its next paint.
    panel->timerCallback (PanelFrame::fetchDoneTimer);
    paintNow (*panel);

    // Value 3 stands at index 7 of the play style table.
    EXPECT_EQ (panel->getPlayStylePosition(), 7);
    ASSERT_TRUE (pumpUntil ([&] { return panel->getPlayStyleSlider().getValue() == 7.0; }));
    pumpMessages (20);
    EXPECT_FALSE (panel->getEditCommit().isPending());   // taking the patch's value is no edit
}

TEST_F (PanelInputTest, TheHandPositionSwitchWritesTheGlobalAndFollowsTheHardware)
{
    buildLinked();
    simulator.receiver.clearReceived();

    // Monitoring starts switched on, so the first click turns it off and writes 0.
    click ("btnMonitorHandPositionOnOff");
    EXPECT_FALSE (panel->isHandPositionOn());
    EXPECT_FALSE (panel->getHandPositionButton().getToggleState());
    ASSERT_TRUE (quiet());
    EXPECT_EQ (globals().getGlobal (GlobalSettings::handPosition).getValue(), 0);
    EXPECT_EQ (writesOf (HardwareParameter::EDG_ENABLE_FRETLIM), std::vector<int> ({ 0 }));

    // The hardware answers the next write by keeping monitoring off.
    simulator.receiver.setParameterAnswer (HardwareParameter::EDG_ENABLE_FRETLIM, [] (int) { return 0; });
    click ("btnMonitorHandPositionOnOff");
    EXPECT_TRUE (panel->isHandPositionOn());
    // Two, because the write of the first click is still in the list.
    ASSERT_TRUE (pumpUntil ([&] { return writesOf (HardwareParameter::EDG_ENABLE_FRETLIM).size() == 2; }));
    EXPECT_TRUE (pumpUntil ([&] { paintNow (*panel); return ! panel->isHandPositionOn(); }));
    EXPECT_FALSE (panel->getHandPositionButton().getToggleState());
}

