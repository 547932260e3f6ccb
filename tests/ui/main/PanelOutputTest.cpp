/*
 * Drives the output panel against a simulated instrument. A test puts values into the edited
 * patch, lets the panel read them, clicks its buttons, and then checks the labels, the patch
 * values and the state of the delayed commit. A click changes the panel first; the written value
 * goes to the hardware, whose report brings it back into the patch, so patch checks wait while
 * label checks can follow at once. The commit delay runs on a clock that the tests move by hand.
 * Tests that look for a pending commit settle first, so that earlier edits are not mistaken for
 * the new one.
 */
#include "LiveInterfaceTest.h"

#include "device/models/HardwareParameters.h"
#include "app/MainAppWindow.h"
#include "ui/main/MainComponent.h"
#include "ui/main/PanelOutput.h"

// The patch and the panel stay null until buildLinked() has run, so it has to be the first call in
// each test; the helpers below use both without checking.
class PanelOutputTest : public LiveInterfaceTest
{
protected:
    void TearDown() override
    {
        // The panel was built on the fixture's context, so it has to go before the base class
        // takes that context down.
        panel.reset();
        LiveInterfaceTest::TearDown();
    }

    // Links first, then fetches the patch, then builds the panel, because the panel reads the
    // edited patch. The short pump handles the messages that building it has posted.
    void buildLinked()
    {
        ASSERT_TRUE (connectAndLink());
        patch = editedPatch();
        panel = std::make_unique<PanelOutput> (context());
        pumpMessages (20);
    }

    /** Puts a value into the edited patch as the hardware has it: written, then reported back. */
    void setSound (const char* key, int value)   { setValue (patch->findSoundValue (key, 1), value); }
    void setPatch (const char* key, int value)   { setValue (patch->findValue (key), value); }

    // Returns only when the value reads back as written, so a following refresh() cannot pick up
    // the old one. A key that finds no value gives null and fails here, before it is used.
    void setValue (ZIntWithValid* v, int value)
    {
        ASSERT_NE (v, nullptr);
        v->setValue (value);
        ASSERT_TRUE (pumpUntil ([&] { return v->getValue() == value; })) << v->getName();
    }

    /** Waits until the edited patch holds the value (the hardware reports each write back). */
    bool soundBecomes (const char* key, int value)   { return pumpUntil ([&] { return soundValue (*patch, key) == value; }); }
    bool patchBecomes (const char* key, int value)   { return pumpUntil ([&] { return patchValue (*patch, key) == value; }); }

    /** The controller's settings are in: the panel re-reads the edited patch at its next paint. */
    void refresh()
    {
        panel->timerCallback (PanelFrame::fetchDoneTimer);
        paintNow (*panel);
    }

    /** Starts from a committed state, so that a pending commit shows a new edit. */
    void settle()
    {
        // The order matters: committing first sends out whatever is pending, and waiting lets it
        // arrive. Only then are the received writes cleared and the sends counted, so that neither
        // holds anything from before this point.
        panel->getEditCommit().commitNow();
        ASSERT_TRUE (quiet());   // the commit and the patch have gone out
        simulator.receiver.clearReceived();
        sendsBefore = currentPatchSends();
    }

    int sendsSinceSettled() const   { return currentPatchSends() - sendsBefore; }

    // triggerClick() only posts the click, so messages must be pumped before its effect can be
    // checked. Some buttons share a name; nth picks among them, counting from 0.
    void click (const juce::String& name, int nth = 0)
    {
        button (*panel, name, nth).triggerClick();
        pumpMessages (10);
    }

    Patch* patch = nullptr;
    int sendsBefore = 0;
    std::unique_ptr<PanelOutput> panel;
};

TEST_F (PanelOutputTest, StartsFromTheEditedPatchWithItsControlsInPlace)
{
    buildLinked();
    setPatch ("polyForPatch", 0);
    setPatch ("bendRangeForPatch", 7);
    setSound ("transpose", -5);
    setSound ("quantMode", 2);
    // A second panel is built because this test is about what the constructor reads: the first one
    // was made before these values were set.
    panel = std::make_unique<PanelOutput> (context());
    pumpMessages (20);

    EXPECT_TRUE (button (*panel, "btnMultiChannel").getToggleState());
    EXPECT_FALSE (button (*panel, "btnSingleChannel").getToggleState());
    EXPECT_EQ (button (*panel, "btnMultiChannel").getRadioGroupId(), 1235);
    EXPECT_TRUE (button (*panel, "btnSemitoneTranspose").getToggleState());
    EXPECT_EQ (panel->getTransposeValueLabel().getText(), "-5");
    // A range of 7 is neither of the fixed choices, 2 and 12, so the panel must select the other
    // range and show the number there.
    EXPECT_TRUE (button (*panel, "btnOtherBendRange").getToggleState());
    EXPECT_EQ (panel->getOtherRangeLabel().getText(), "7");
    EXPECT_TRUE (button (*panel, "btnBendModeTrigger", 1).getToggleState());   // the Stepped button
    EXPECT_EQ (panel->getHelpLabel().getText(), PanelOutput::getBendModeHelpText (2));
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

    // JUCE paints later children over earlier ones, so the fetch overlay must be the last child to
    // cover all the controls.
    EXPECT_EQ (panel->getChildren().getLast(), panel->getFetchOverlay());
    EXPECT_TRUE (panel->getFetchOverlay()->isVisible());
}

TEST_F (PanelOutputTest, TransposeStepsBySemitoneOrOctaveWithinTwoOctaves)
{
    buildLinked();
    // Prepares one case. The first settle() ends the previous case's commit; the last one clears
    // any edit made by choosing the unit, so that a commit pending afterwards can only come from
    // the step itself.
    auto startAt = [&] (int t, bool inSemitones)
    {
        settle();
        setSound ("transpose", t);
        refresh();
        click (inSemitones ? "btnSemitoneTranspose" : "btnOctaveTranspose");
        settle();
    };

    struct Case { int from; bool inSemitones, up; int to; const char* shown; };
    // The patch holds semitones in both units, and only the label changes scale: an octave step
    // from 12 stores 24 and shows 24 / 12 = 2. Each limit is also approached or pressed from the
    // limit itself, where the value must stay.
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
        EXPECT_TRUE (soundBecomes ("transpose", c.to)) << soundValue (*patch, "transpose") << " label " << panel->getTransposeValueLabel().getText();
        EXPECT_EQ (panel->getTransposeValueLabel().getText(), c.shown);
        EXPECT_EQ (panel->getTransposeUnitLabel().getText(), c.inSemitones ? "semitones" : "octaves");
        // A press at the limit, such as 24 up to 24, changes nothing and so must not start the
        // commit delay.
        EXPECT_EQ (panel->getEditCommit().isPending(), c.to != c.from);
    }
}

TEST_F (PanelOutputTest, QuickStepPressesEachCountBeforeTheHardwareReportsThem)
{
    buildLinked();
    setSound ("transpose", 0);
    setPatch ("bendRangeForPatch", 10);
    refresh();
    click ("btnSemitoneTranspose");
    settle();

    // Presses 20 ms apart: the hardware has not reported the first when the next comes.
    for (int i = 0; i < 5; ++i)
    {
        // Both buttons are triggered before the pump, so each round has two edits under way at
        // once.
        button (*panel, "btnTransposeUp").triggerClick();
        button (*panel, "btnBendRangeUp").triggerClick();
        pumpMessages (20);
    }

    // Five presses from 0 and from 10 must give 5 and 15. If a step started from the last reported
    // value, the second press would work out 0 + 1 again and a press would be lost.
    EXPECT_EQ (panel->getTransposeValueLabel().getText(), "5");
    EXPECT_EQ (panel->getOtherRangeLabel().getText(), "15");
    EXPECT_TRUE (soundBecomes ("transpose", 5));
    EXPECT_TRUE (patchBecomes ("bendRangeForPatch", 15));
    // The last write must have reached the receiver before the panel re-reads the patch, or the
    // labels could be checked against a value still on its way.
    ASSERT_TRUE (pumpUntil ([&] { return simulator.receiver.getParameter (HardwareParameter::EDG_BRNG) == 15; }));

    // The commit re-reads the patch: the reports brought back the same.
    panel->getEditCommit().commitNow();
    refresh();
    EXPECT_EQ (panel->getTransposeValueLabel().getText(), "5");
    EXPECT_EQ (panel->getOtherRangeLabel().getText(), "15");
}

TEST_F (PanelOutputTest, SwitchingToOctavesMovesTheTransposeToTheNearestOctave)
{
    buildLinked();

    struct Case { int from, to; };
    // The nearest octave is the value divided by 12 and rounded: 7 / 12 is about 0.58 and gives
    // 12, while 5 / 12 is about 0.42 and gives 0. The halfway case goes away from zero, so -6
    // becomes -12.
    const Case cases[] = { { 7, 12 }, { -6, -12 }, { 5, 0 }, { 24, 24 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.from);
        settle();
        setSound ("transpose", c.from);
        refresh();
        // Semitones are chosen first so that the octave click below is a real switch, even for 24,
        // which already is a whole octave.
        click ("btnSemitoneTranspose");
        settle();

        click ("btnOctaveTranspose");
        EXPECT_TRUE (soundBecomes ("transpose", c.to)) << soundValue (*patch, "transpose") << " label " << panel->getTransposeValueLabel().getText();
        EXPECT_EQ (panel->getEditCommit().isPending(), c.to != c.from);
        EXPECT_EQ (panel->getTransposeValueLabel().getText(), juce::String (c.to / 12));
        EXPECT_TRUE (button (*panel, "btnOctaveTranspose").getToggleState());
    }
}

TEST_F (PanelOutputTest, BendRangeChoicesWriteThePatchAndTheGlobalRangeAndCommit)
{
    buildLinked();
    setPatch ("bendRangeForPatch", 2);
    refresh();
    settle();

    // The global range, then a second later the commit and the current patch.
    click ("btnOctaveBendRange");
    EXPECT_TRUE (patchBecomes ("bendRangeForPatch", 12));
    // The delay passes only when the clock is moved; pumping alone would never bring the commit.
    // One send of the current patch must follow.
    advanceClock (PanelEditCommit::delayMs);
    ASSERT_TRUE (pumpUntil ([&] { return sendsSinceSettled() == 1; }));
    EXPECT_EQ (writesOf (HardwareParameter::EDG_BRNG), std::vector<int> ({ 12 }));
    EXPECT_EQ (writesOf (PanelEditCommit::commitParameter), std::vector<int> ({ 0 }));

    // The other range starts at 24 and stops there.
    click ("btnOtherBendRange");
    EXPECT_TRUE (patchBecomes ("bendRangeForPatch", 24));
    settle();
    click ("btnBendRangeUp");
    // Gives an unwanted write time to arrive, so that the empty list checked below means
    // something. settle() has already cleared the write of 24.
    pumpMessages (50);
    EXPECT_EQ (panel->getOtherRangeLabel().getText(), "24");
    EXPECT_FALSE (panel->getEditCommit().isPending());
    EXPECT_TRUE (writesOf (HardwareParameter::EDG_BRNG).empty());

    click ("btnBendRangeDown");
    EXPECT_EQ (panel->getOtherRangeLabel().getText(), "23");
    EXPECT_TRUE (patchBecomes ("bendRangeForPatch", 23));
    ASSERT_TRUE (pumpUntil ([&] { return simulator.receiver.getParameter (HardwareParameter::EDG_BRNG) == 23; }));

    // And at 0 at the bottom; the up and down buttons write whatever the choice.
    click ("btnTwoSemiBendRange");
    settle();
    // A range of 1 again fits neither fixed choice, so it becomes the other range's own number.
    setPatch ("bendRangeForPatch", 1);
    refresh();
    EXPECT_TRUE (button (*panel, "btnOtherBendRange").getToggleState());
    EXPECT_EQ (panel->getOtherRangeLabel().getText(), "1");
    click ("btnTwoSemiBendRange");
    // The step goes from the 1 still shown for the other range, not from the fixed range just
    // chosen: 1 - 1 = 0, and that 0 is what the hardware receives.
    click ("btnBendRangeDown");
    EXPECT_EQ (panel->getOtherRangeLabel().getText(), "0");
    ASSERT_TRUE (pumpUntil ([&] { return simulator.receiver.getParameter (HardwareParameter::EDG_BRNG) == 0; }));
    settle();
    click ("btnBendRangeDown");
    EXPECT_EQ (panel->getOtherRangeLabel().getText(), "0");
    EXPECT_FALSE (panel->getEditCommit().isPending());
}

TEST_F (PanelOutputTest, ChannelAndBendModeButtonsWriteOnlyChanges)
{
    buildLinked();
    setPatch ("polyForPatch", 1);
    setSound ("quantMode", 0);
    refresh();
    settle();

    click ("btnSingleChannel");   // already single channel
    EXPECT_FALSE (panel->getEditCommit().isPending());
    click ("btnMultiChannel");
    EXPECT_TRUE (patchBecomes ("polyForPatch", 0));
    EXPECT_TRUE (panel->getEditCommit().isPending());

    struct Case { const char* name; int nth, mode; };
    // The modes run 0, 3, 1, 2, 0, so each click changes the value and no check can pass on what
    // the previous case left behind. The two buttons that share a name stand for modes 3 and 2.
    const Case cases[] = { { "btnBendModeTrigger", 0, 3 }, { "btnBendModeSmooth", 0, 1 },
                           { "btnBendModeTrigger", 1, 2 }, { "btnBendModeAuto", 0, 0 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        click (c.name, c.nth);
        EXPECT_TRUE (soundBecomes ("quantMode", c.mode));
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

    // The slider runs in tens: 70 is stored as sensitivity 7, and the offset is what is left to
    // 10, here 3. The synchronous notice makes the panel write before setValue() returns.
    panel->getDynamicsSlider().setValue (70.0, juce::sendNotificationSync);
    EXPECT_TRUE (soundBecomes ("dynamicSensitivity", 7));
    EXPECT_TRUE (soundBecomes ("dynamicOffset", 3));
    EXPECT_TRUE (panel->getEditCommit().isPending());

    // A patch whose offset does not match is put right when it is read.
    setSound ("dynamicSensitivity", 4);
    // Sensitivity 4 calls for offset 10 - 4 = 6, so 9 does not match. settle() comes before
    // refresh() to show that reading the patch is what starts the commit.
    setSound ("dynamicOffset", 9);
    settle();
    refresh();
    EXPECT_TRUE (soundBecomes ("dynamicOffset", 6));
    EXPECT_TRUE (panel->getEditCommit().isPending());
    EXPECT_EQ (panel->getDynamicsSlider().getValue(), 40.0);

    // A matching one is left alone, and the slider's own notice is no edit.
    settle();
    // Reading moves the slider, and its notice must not count as an edit; otherwise merely showing
    // a patch would commit it.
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
        // Each pause is shorter than the delay, so every new edit must start the wait afresh.
        advanceClock (400);
        pumpMessages (50);
    }

    // 1,200 ms after the first edit, 400 after the last: still waiting.
    EXPECT_EQ (sendsSinceSettled(), 0);
    // With the 400 ms already passed since the last edit, this comes to delayMs - 1, the last
    // moment at which nothing may be sent. The single millisecond below completes the delay.
    advanceClock (PanelEditCommit::delayMs - 401);
    pumpMessages (50);
    EXPECT_EQ (sendsSinceSettled(), 0);

    advanceClock (1);
    ASSERT_TRUE (pumpUntil ([&] { return sendsSinceSettled() == 1; }));
    ASSERT_TRUE (pumpUntil ([&] { return countWrites (PanelEditCommit::commitParameter) == 1; }));
    // More than another full delay passes, which would bring out a second commit if each edit had
    // kept its own timer.
    advanceClock (1100);
    pumpMessages (50);
    EXPECT_EQ (sendsSinceSettled(), 1);
    EXPECT_EQ (countWrites (PanelEditCommit::commitParameter), 1);
}

TEST_F (PanelOutputTest, InfoButtonsOpenTheirOverlays)
{
    buildLinked();
    auto& children = panel->getChildren();
    // The last six children are the five info overlays, in the order of the buttons below, and
    // then the fetch overlay. Adding a child after them, or reordering them, breaks this lookup.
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

TEST_F (PanelOutputTest, TheGuitarsEnterButtonStepsTheBendModeRoundFromTriggerBackToAuto)
{
    buildLinked();
    auto* main = dynamic_cast<MainComponent*> (mainWindow()->getContentComponent());
    ASSERT_NE (main, nullptr);

    // Enter assigned to "next bend mode".
    globals().getGlobal (GlobalSettings::buttonAssignmentEnter).setValue (2);
    // The action is numbered one above the stored assignment: 2 is read as action 3. The wait is
    // needed because the button does nothing new until the main component has taken over the
    // setting.
    ASSERT_TRUE (pumpUntil ([&] { return main->getEnterAction() == 3; }));
    setSound ("quantMode", 0);
    // The guitar's button acts on the main window's own panel, not on the fixture's, so settle()
    // and refresh() cannot be used and their steps are done on that panel here.
    main->getOutputPanel().getEditCommit().commitNow();
    main->getOutputPanel().timerCallback (PanelFrame::fetchDoneTimer);
    paintNow (main->getOutputPanel());

    // The round is (mode + 1) % 4 from 0. The last press shows that it goes on after wrapping from
    // 3 to 0.
    for (int expected : { 1, 2, 3, 0, 1 })
    {
        simulator.pressGuitarButton (KVAudioProcessor::enterButton);
        EXPECT_TRUE (soundBecomes ("quantMode", expected)) << expected;
        EXPECT_EQ (main->getOutputPanel().getEdits().bendMode, expected);
    }
}

