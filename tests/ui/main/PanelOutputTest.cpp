#include "LiveInterfaceTest.h"

#include "device/models/HardwareParameters.h"
#include "ui/main/PanelOutput.h"

namespace
{
    using Bytes = std::vector<std::vector<juce::uint8>>;
}

class PanelOutputTest : public LiveInterfaceTest
{
protected:
    void TearDown() override
    {
        panel.reset();
        LiveInterfaceTest::TearDown();
    }

    void buildLinked()
    {
        patch = &addEditedPatch();
        ASSERT_TRUE (rig->connect());
        ASSERT_TRUE (rig->linkController());
        panel = std::make_unique<PanelOutput> (context());
        pumpMessages (20);
    }

    /** The controller's settings are in: the panel re-reads the edited patch at its next paint. */
    void refresh()
    {
        panel->timerCallback (PanelFrame::fetchDoneTimer);
        paintNow (*panel);
    }

    /** Starts from a committed state, so that a pending commit shows a new edit. */
    void settle()
    {
        panel->getEditCommit().commitNow();
        pumpMessages (100);   // the channel sends what is queued
        rig->simulator.receiver.clearReceived();
        context().currentPatchSends = 0;
    }

    void click (const juce::String& name, int nth = 0)
    {
        button (*panel, name, nth).triggerClick();
        pumpMessages (10);
    }

    Bytes wire() const   { return rig->simulator.receiver.getReceivedBytes(); }

    Patch* patch = nullptr;
    std::unique_ptr<PanelOutput> panel;
};

TEST_F (PanelOutputTest, StartsFromTheEditedPatchWithItsControlsInPlace)
{
    auto& p = addEditedPatch();
    p.findValue ("polyForPatch")->setValue (0);
    p.findValue ("bendRangeForPatch")->setValue (7);
    p.findSoundValue ("transpose", 1)->setValue (-5);
    p.findSoundValue ("quantMode", 1)->setValue (2);
    panel = std::make_unique<PanelOutput> (context());
    pumpMessages (20);

    EXPECT_TRUE (button (*panel, "btnMultiChannel").getToggleState());
    EXPECT_FALSE (button (*panel, "btnSingleChannel").getToggleState());
    EXPECT_EQ (button (*panel, "btnMultiChannel").getRadioGroupId(), 1235);
    EXPECT_TRUE (button (*panel, "btnSemitoneTranspose").getToggleState());
    EXPECT_EQ (panel->getTransposeValueLabel().getText(), "-5");
    EXPECT_TRUE (button (*panel, "btnOtherBendRange").getToggleState());
    EXPECT_EQ (panel->getOtherRangeLabel().getText(), "7");
    EXPECT_TRUE (button (*panel, "btnBendModeTrigger", 1).getToggleState());   // the Stepped button
    EXPECT_EQ (panel->getHelpLabel().getText(), PanelOutput::getBendModeHelpText (2));
    EXPECT_EQ (panel->getDynamicsSlider().getValue(), 100.0);
    EXPECT_FALSE (panel->getEditCommit().isPending());

    struct Place { juce::String name; int nth; juce::Rectangle<int> bounds; };
    const Place places[] = {
        { "btnSingleChannel", 0, { 12, 96, 211, 78 } },    { "btnTransposeDown", 0, { 59, 276, 34, 17 } },
        { "btnOctaveTranspose", 0, { 234, 275, 28, 28 } }, { "btnOtherBendRange", 0, { 250, 382, 28, 28 } },
        { "btnBendRangeInfo", 2, { 395, 624, 28, 28 } },   { "btnBendModeTrigger", 1, { 328, 493, 80, 38 } },
    };

    for (auto& place : places)
    {
        SCOPED_TRACE (place.name);
        EXPECT_EQ (child (*panel, place.name, place.nth)->getBounds(), place.bounds);
    }

    EXPECT_EQ (panel->getChildren().getLast(), panel->getFetchOverlay());
    EXPECT_TRUE (panel->getFetchOverlay()->isVisible());
}

TEST_F (PanelOutputTest, TransposeStepsBySemitoneOrOctaveWithinTwoOctaves)
{
    buildLinked();
    auto transposeOf = [&] { return soundValue (*patch, "transpose"); };
    auto startAt = [&] (int t, bool inSemitones)
    {
        settle();
        patch->findSoundValue ("transpose", 1)->setValue (t);
        refresh();
        click (inSemitones ? "btnSemitoneTranspose" : "btnOctaveTranspose");
        settle();
    };

    struct Case { int from; bool inSemitones, up; int to; const char* shown; };
    const Case cases[] = {
        { 23, true, true, 24, "24" },   { 24, true, true, 24, "24" },
        { 12, false, true, 24, "2" },   { 24, false, true, 24, "2" },
        { -12, false, false, -24, "-2" }, { -24, false, false, -24, "-2" },
        { -23, true, false, -24, "-24" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + (c.up ? " up" : " down") + (c.inSemitones ? " semitones" : " octaves"));
        startAt (c.from, c.inSemitones);
        click (c.up ? "btnTransposeUp" : "btnTransposeDown");
        EXPECT_EQ (transposeOf(), c.to);
        EXPECT_EQ (panel->getTransposeValueLabel().getText(), c.shown);
        EXPECT_EQ (panel->getTransposeUnitLabel().getText(), c.inSemitones ? "semitones" : "octaves");
        EXPECT_EQ (panel->getEditCommit().isPending(), c.to != c.from);
    }
}

TEST_F (PanelOutputTest, SwitchingToOctavesMovesTheTransposeToTheNearestOctave)
{
    buildLinked();

    struct Case { int from, to; };
    const Case cases[] = { { 7, 12 }, { -6, -12 }, { 5, 0 }, { 24, 24 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.from);
        settle();
        patch->findSoundValue ("transpose", 1)->setValue (c.from);
        refresh();
        click ("btnSemitoneTranspose");
        settle();

        click ("btnOctaveTranspose");
        EXPECT_EQ (soundValue (*patch, "transpose"), c.to);
        EXPECT_EQ (panel->getEditCommit().isPending(), c.to != c.from);
        EXPECT_EQ (panel->getTransposeValueLabel().getText(), juce::String (c.to / 12));
        EXPECT_TRUE (button (*panel, "btnOctaveTranspose").getToggleState());
    }
}

TEST_F (PanelOutputTest, BendRangeChoicesWriteThePatchAndTheGlobalRangeAndCommit)
{
    buildLinked();
    patch->findValue ("bendRangeForPatch")->setValue (2);
    refresh();
    settle();

    // Exactly the global range, then a second later the commit.
    click ("btnOctaveBendRange");
    EXPECT_EQ (patchValue (*patch, "bendRangeForPatch"), 12);
    rig->advanceClock (PanelEditCommit::delayMs);
    ASSERT_TRUE (pumpUntil ([&] { return context().currentPatchSends == 1; }));
    ASSERT_TRUE (pumpUntil ([&] { return wire().size() >= 4; }));
    pumpMessages (50);
    EXPECT_EQ (wire(), (Bytes { { 0xb7, 31, 64 }, { 0xb7, 63, 12 }, { 0xb7, 31, 118 }, { 0xb7, 63, 0 } }));

    // The other range starts at 24 and stops there.
    click ("btnOtherBendRange");
    EXPECT_EQ (patchValue (*patch, "bendRangeForPatch"), 24);
    settle();
    click ("btnBendRangeUp");
    pumpMessages (50);
    EXPECT_EQ (panel->getOtherRangeLabel().getText(), "24");
    EXPECT_FALSE (panel->getEditCommit().isPending());
    EXPECT_TRUE (wire().empty());

    click ("btnBendRangeDown");
    EXPECT_EQ (panel->getOtherRangeLabel().getText(), "23");
    EXPECT_EQ (patchValue (*patch, "bendRangeForPatch"), 23);
    ASSERT_TRUE (pumpUntil ([&] { return rig->simulator.receiver.getParameter (HardwareParameter::EDG_BRNG) == 23; }));

    // And at 0 at the bottom; the up and down buttons write whatever the choice.
    click ("btnTwoSemiBendRange");
    settle();
    patch->findValue ("bendRangeForPatch")->setValue (1);
    refresh();
    EXPECT_TRUE (button (*panel, "btnOtherBendRange").getToggleState());
    EXPECT_EQ (panel->getOtherRangeLabel().getText(), "1");
    click ("btnTwoSemiBendRange");
    click ("btnBendRangeDown");
    EXPECT_EQ (panel->getOtherRangeLabel().getText(), "0");
    ASSERT_TRUE (pumpUntil ([&] { return rig->simulator.receiver.getParameter (HardwareParameter::EDG_BRNG) == 0; }));
    settle();
    click ("btnBendRangeDown");
    EXPECT_EQ (panel->getOtherRangeLabel().getText(), "0");
    EXPECT_FALSE (panel->getEditCommit().isPending());
}

TEST_F (PanelOutputTest, ChannelAndBendModeButtonsWriteOnlyChanges)
{
    buildLinked();
    patch->findValue ("polyForPatch")->setValue (1);
    patch->findSoundValue ("quantMode", 1)->setValue (0);
    refresh();
    settle();

    click ("btnSingleChannel");   // already single channel
    EXPECT_FALSE (panel->getEditCommit().isPending());
    click ("btnMultiChannel");
    EXPECT_EQ (patchValue (*patch, "polyForPatch"), 0);
    EXPECT_TRUE (panel->getEditCommit().isPending());

    struct Case { const char* name; int nth, mode; };
    const Case cases[] = { { "btnBendModeTrigger", 0, 3 }, { "btnBendModeSmooth", 0, 1 },
                           { "btnBendModeTrigger", 1, 2 }, { "btnBendModeAuto", 0, 0 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        click (c.name, c.nth);
        EXPECT_EQ (soundValue (*patch, "quantMode"), c.mode);
        EXPECT_EQ (panel->getHelpLabel().getText(), PanelOutput::getBendModeHelpText (c.mode));
        EXPECT_TRUE (button (*panel, c.name, c.nth).getToggleState());
    }

    EXPECT_EQ (PanelOutput::getBendModeHelpText (0),
               "Pitch bends occur automatically when a bend is detected\nor will move the note to the nearest semitone");
    EXPECT_EQ (PanelOutput::getBendModeHelpText (3),
               "Pitch bends are turned OFF and detected bends will\nretrigger a note at the nearest semitone");
    EXPECT_EQ (PanelOutput::getBendModeHelpText (4), "Unknown bend mode");
}

TEST_F (PanelOutputTest, DynamicsWriteTheSensitivityWithItsMatchingOffset)
{
    buildLinked();
    settle();

    panel->getDynamicsSlider().setValue (70.0, juce::sendNotificationSync);
    EXPECT_EQ (soundValue (*patch, "dynamicSensitivity"), 7);
    EXPECT_EQ (soundValue (*patch, "dynamicOffset"), 3);
    EXPECT_TRUE (panel->getEditCommit().isPending());

    // A patch whose offset does not match is put right when it is read.
    patch->findSoundValue ("dynamicSensitivity", 1)->setValue (4);
    patch->findSoundValue ("dynamicOffset", 1)->setValue (9);
    settle();
    refresh();
    EXPECT_EQ (soundValue (*patch, "dynamicOffset"), 6);
    EXPECT_TRUE (panel->getEditCommit().isPending());
    EXPECT_EQ (panel->getDynamicsSlider().getValue(), 40.0);

    // A matching one is left alone, and the slider's own notice is no edit.
    settle();
    refresh();
    pumpMessages (20);
    EXPECT_FALSE (panel->getEditCommit().isPending());
}

TEST_F (PanelOutputTest, ABurstOfEditsCommitsOnceASecondAfterTheLast)
{
    buildLinked();
    refresh();
    settle();

    for (auto* name : { "btnMultiChannel", "btnTransposeUp", "btnBendModeSmooth" })
    {
        click (name);
        rig->advanceClock (400);
        pumpMessages (50);
    }

    // 1,200 ms after the first edit, 400 after the last: still waiting.
    EXPECT_EQ (context().currentPatchSends, 0);
    rig->advanceClock (PanelEditCommit::delayMs - 401);
    pumpMessages (50);
    EXPECT_EQ (context().currentPatchSends, 0);

    rig->advanceClock (1);
    ASSERT_TRUE (pumpUntil ([&] { return context().currentPatchSends == 1; }));
    ASSERT_TRUE (pumpUntil ([&] { return countWrites (PanelEditCommit::commitParameter) == 1; }));
    rig->advanceClock (1100);
    pumpMessages (50);
    EXPECT_EQ (context().currentPatchSends, 1);
    EXPECT_EQ (countWrites (PanelEditCommit::commitParameter), 1);
}

TEST_F (PanelOutputTest, InfoButtonsOpenTheirOverlays)
{
    buildLinked();
    auto& children = panel->getChildren();
    const int firstOverlay = children.size() - 6;

    const std::pair<const char*, int> infos[] = { { "btnChannelModeInfo", 0 }, { "btnTransposeInfo", 0 }, { "btnBendRangeInfo", 0 },
                                                  { "btnBendRangeInfo", 1 }, { "btnBendRangeInfo", 2 } };

    for (int i = 0; i < 5; ++i)
    {
        auto* overlay = dynamic_cast<PanelInfo*> (children[firstOverlay + i]);
        ASSERT_NE (overlay, nullptr);
        EXPECT_FALSE (overlay->isVisible());
        click (infos[i].first, infos[i].second);
        EXPECT_TRUE (overlay->isVisible());
        overlay->buttonClicked (&overlay->getButton());
        EXPECT_FALSE (overlay->isVisible());
    }
}
