/*
 * Tests the main component on a simulated receiver and guitar controller, with the patch in slot
 * 239 as the one being edited. Guitar buttons are simulated by firing the status model's
 * broadcasters; such messages arrive later, so each step pumps the message loop before it checks
 * anything. Results are read from the patch, the panels, or the writes the simulated receiver
 * heard. A value set directly in the patch has to be followed by fetched(), or the output panel
 * goes on working from its old state.
 */
#include "LiveInterfaceRigTest.h"
#include "support/ScriptedPresenter.h"

#include "device/models/HardwareParameters.h"
#include "ui/main/MainComponent.h"

namespace
{
    using G = GlobalSettings;
}

// Adds the main component to the rig. It is not built in advance, because some tests need the
// receiver or the patch in place first and others need them absent.
class MainComponentTest : public LiveInterfaceRigTest
{
protected:
    void TearDown() override
    {
        // The component was built on the rig's context, so it has to go before the base class
        // destroys the rig and the patch store.
        main.reset();
        LiveInterfaceRigTest::TearDown();
    }

    void build()   { main = std::make_unique<MainComponent> (context()); }

    /** The receiver and a linked controller, the edited patch, and the main component. */
    Patch& buildLinked()
    {
        // The order matters: the patch is stored and the controller linked before the component is
        // built, so its panels find both from the start. The store owns the patch, and the
        // returned reference is good until the store is deleted at tear-down.
        auto& patch = addEditedPatch();
        EXPECT_TRUE (rig->connect());
        EXPECT_TRUE (rig->linkController());
        build();
        pumpMessages (20);
        return patch;
    }

    /** The play model has the controller's settings in the edited patch: a
        second later the output panel takes them, at its next paint.
    */
    void fetched()
    {
        // The panel re-reads the patch only once its own edits are committed.
        auto& panel = main->getOutputPanel();

        if (panel.getEditCommit().isPending())
            panel.getEditCommit().commitNow();

        // The message is delivered later, so the loop is pumped until the panel has heard it and
        // started its timer. A failed ASSERT here leaves this helper but not the test that called
        // it.
        context().editedPatchInStep.sendChangeMessage();
        pumpMessages (10);
        ASSERT_TRUE (panel.isTimerRunning (PanelFrame::fetchDoneTimer));
        // Calling the timer's callback directly saves the wait of a second. It only marks the
        // refresh; the paint that follows applies it.
        panel.timerCallback (PanelFrame::fetchDoneTimer);
        paintNow (panel);
    }

    // Change messages are asynchronous, and several sent before delivery merge into one. Pumping
    // after each press makes sure that two presses count as two.
    void press (juce::ChangeBroadcaster& button)
    {
        button.sendChangeMessage();
        pumpMessages (10);
    }

    // Keeps the dialogs asked for in its questions list, where a test reads their texts. It is
    // declared before the component and so outlives it.
    ScriptedPresenter presenter;
    std::unique_ptr<MainComponent> main;
};

TEST_F (MainComponentTest, BuildsTheTopBarAndOverlaysInTheirPlacesAndStacking)
{
    build();
    EXPECT_EQ (main->getWidth(), 440);
    EXPECT_EQ (main->getHeight(), 822);

    struct Place { const char* name; juce::Rectangle<int> bounds; };
    const Place places[] = { { "btnLogo", { 12, 0, 118, 80 } },     { "btnOutput", { 208, 12, 54, 54 } },
                             { "btnInput", { 264, 12, 54, 54 } },   { "btnTuner", { 320, 12, 54, 54 } },
                             { "btnSettings", { 376, 12, 54, 54 } } };

    // The order of the children is the stacking order, back to front: the background comes first
    // and the overlays last, so they cover the panels.
    auto& children = main->getChildren();
    ASSERT_EQ (children.size(), 13);   // background, five buttons, four panels, three overlays
    EXPECT_NE (dynamic_cast<MyImageComponent*> (children[0]), nullptr);
    EXPECT_EQ (static_cast<MyImageComponent*> (children[0])->getScale(), 0.5f);

    // The background is child 0, so button i is child i + 1.
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (places[i].name);
        EXPECT_EQ (children[i + 1]->getName(), places[i].name);
        EXPECT_EQ (children[i + 1]->getBounds(), places[i].bounds);
    }

    auto* output = static_cast<juce::Button*> (child (*main, "btnOutput"));
    EXPECT_TRUE (output->getToggleState());
    EXPECT_EQ (output->getRadioGroupId(), 1234);
    // The logo opens an overlay instead of choosing a panel, so it neither toggles by itself nor
    // takes the selection from the panel buttons.
    EXPECT_FALSE (static_cast<juce::Button*> (child (*main, "btnLogo"))->getClickingTogglesState());

    EXPECT_EQ (children[6], &main->getOutputPanel());
    EXPECT_EQ (children[7], &main->getInputPanel());
    // 73 + 727 is 800, the height to which the scaling test below relates the content, although
    // the component itself starts 822 high.
    EXPECT_EQ (main->getInputPanel().getBounds(), juce::Rectangle<int> (0, 73, 440, 727));
    EXPECT_TRUE (main->getOutputPanel().isVisible());
    EXPECT_FALSE (main->getInputPanel().isVisible());

    for (int i : { 8, 9 })
    {
        EXPECT_NE (dynamic_cast<PanelFrame*> (children[i]), nullptr);
        EXPECT_EQ (children[i]->getBounds(), juce::Rectangle<int> (0, 73, 440, 727));
        EXPECT_FALSE (children[i]->isVisible());
    }

    EXPECT_EQ (children[10], &main->getAboutOverlay());
    EXPECT_EQ (children[11], &main->getNoControllerOverlay());
    EXPECT_EQ (children[12], &main->getInitialisingOverlay());
    EXPECT_EQ (main->getAboutOverlay().getBounds(), juce::Rectangle<int> (0, 73, 440, 727));
    EXPECT_EQ (main->getNoControllerOverlay().getBounds(), juce::Rectangle<int> (-4, -7, 440, 800));
    EXPECT_FALSE (main->getAboutOverlay().isVisible());
    // Nothing is connected yet, so the no-controller screen is up from the start.
    EXPECT_TRUE (main->getNoControllerOverlay().isVisible());
    EXPECT_FALSE (main->getInitialisingOverlay().isVisible());
}

TEST_F (MainComponentTest, TheOverlaysFollowTheConnectionStatesAndTheUpload)
{
    build();
    ASSERT_TRUE (rig->connect());
    ASSERT_TRUE (pumpUntil ([&] { return main->getConnectionState() != GuitarStatus::nothingConnected; }));
    // The comparison relies on the states being ordered: those below linkUp have no link.
    EXPECT_LT (main->getConnectionState(), GuitarStatus::linkUp);
    // The overlay's visibility is brought up to date in paint, so a state change shows only after
    // one.
    paintNow (*main);
    EXPECT_TRUE (main->getNoControllerOverlay().isVisible());

    // A click hides it, but the next paint brings it back while no controller is linked.
    main->getNoControllerOverlay().buttonClicked (&main->getNoControllerOverlay().getButton());
    EXPECT_FALSE (main->getNoControllerOverlay().isVisible());
    paintNow (*main);
    EXPECT_TRUE (main->getNoControllerOverlay().isVisible());

    ASSERT_TRUE (rig->linkController());
    ASSERT_TRUE (pumpUntil ([&] { return main->getConnectionState() == GuitarStatus::linkUpWithController; }));
    paintNow (*main);
    EXPECT_FALSE (main->getNoControllerOverlay().isVisible());

    // Unlike the no-controller screen, this overlay follows its messages directly, and no paint is
    // needed in between.
    context().uploadStarted.sendChangeMessage();
    ASSERT_TRUE (pumpUntil ([&] { return main->getInitialisingOverlay().isVisible(); }));
    context().uploadFinished.sendChangeMessage();
    ASSERT_TRUE (pumpUntil ([&] { return ! main->getInitialisingOverlay().isVisible(); }));

    // The watchdog sees no activity and drops the link; the clock moves on
    // while the test waits, past any sign of life still on its way.
    rig->simulator.unplugReceiver();
    ASSERT_TRUE (pumpUntil ([&] { rig->clock.advance (100); return main->getConnectionState() < GuitarStatus::linkUp; }));
    paintNow (*main);
    EXPECT_TRUE (main->getNoControllerOverlay().isVisible());
}

TEST_F (MainComponentTest, TheLogoTogglesTheAboutScreenAndThePanelButtonsCloseIt)
{
    build();
    auto* logo = static_cast<juce::Button*> (child (*main, "btnLogo"));
    auto* tuner = static_cast<juce::Button*> (child (*main, "btnTuner"));
    auto* output = static_cast<juce::Button*> (child (*main, "btnOutput"));

    // triggerClick posts the click instead of running it at once, hence the waits after each one.
    logo->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return main->getAboutOverlay().isVisible(); }));
    logo->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! main->getAboutOverlay().isVisible(); }));

    logo->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return main->getAboutOverlay().isVisible(); }));
    tuner->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! main->getAboutOverlay().isVisible(); }));
    // The panel buttons form one radio group, so choosing the tuner also switches the output
    // button off.
    EXPECT_TRUE (tuner->getToggleState());
    EXPECT_FALSE (output->getToggleState());
}

TEST_F (MainComponentTest, ScalesTheContentToItsParent)
{
    build();
    juce::Component window;
    window.setSize (440, 822);
    window.addAndMakeVisible (*main);
    // Adding the component to a parent does not report a size, so the first call is made by hand.
    // The later window.setSize triggers it through JUCE.
    main->parentSizeChanged();

    EXPECT_EQ (main->getBounds(), juce::Rectangle<int> (0, 0, 440, 822));
    // Each axis scales on its own: the width by 440 / 440 = 1, the height by 822 / 800 = 1.0275.
    const auto expected = juce::AffineTransform::scale (1.0f, (float) (822.0 / 800.0));
    EXPECT_EQ (child (*main, "btnLogo")->getTransform(), expected);
    EXPECT_EQ (main->getAboutOverlay().getTransform(), expected);
    // This overlay is enlarged by a further 2 percent on both axes.
    EXPECT_EQ (main->getNoControllerOverlay().getTransform(), juce::AffineTransform::scale (1.02f, 1.02f * (float) (822.0 / 800.0)));

    window.setSize (220, 411);
    EXPECT_EQ (main->getBounds(), juce::Rectangle<int> (0, 0, 220, 411));
    // At half the window size the factors are 220 / 440 = 0.5 and 411 / 800, about 0.514.
    EXPECT_EQ (child (*main, "btnSettings")->getTransform(), juce::AffineTransform::scale (0.5f, (float) (411.0 / 800.0)));

    // The component outlives the local window, so it is taken out while both still exist.
    window.removeChildComponent (main.get());
}

TEST_F (MainComponentTest, IsTheContextsMessageServiceWhileItExists)
{
    build();
    auto* service = context().getMessageService();
    ASSERT_NE (service, nullptr);
    EXPECT_EQ (service->getDialogParent(), main.get());

    service->showMessage ("Patch Import", "Imported 3 patches", "OK");
    ASSERT_EQ (presenter.questions.size(), 1u);
    EXPECT_EQ (presenter.questions[0].title, "Patch Import");
    EXPECT_EQ (presenter.questions[0].message, "Imported 3 patches");
    EXPECT_EQ (presenter.questions[0].buttons, juce::StringArray ("OK"));
    EXPECT_EQ (presenter.questions[0].outlineColour, juce::Colour (0xff008000));

    // Destroying the component has to clear the context's pointer, or later messages would go to
    // an object that is gone.
    main.reset();
    EXPECT_EQ (context().getMessageService(), nullptr);
}

TEST_F (MainComponentTest, ALinkedControllerWithNewEnoughFirmwareGetsThePerPatchBendRange)
{
    struct Case { const char* receiver; int controllerVersion; int writes; };
    // The required version depends on the receiver: 255 for the first, 141 for the Halcyon, each
    // tested on both sides of its limit. Two writes are expected because the state is announced
    // twice, once by the link and once by the new receiver version.
    const Case cases[] = {
        { "Quillon Korvelline", 254, 0 },
        { "Quillon Korvelline", 255, 2 },
        { "Korvelline Halcyon", 140, 0 },
        { "Korvelline Halcyon", 141, 2 },
        { "Korvelline Bramble", 141, 2 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.receiver) + " " + juce::String (c.controllerVersion));
        // The component goes before the rig whose context it uses, the same order as in TearDown.
        main.reset();
        rig.reset();   // one set of virtual devices and one clock at a time
        rig = std::make_unique<LiveInterfaceRig>();
        build();
        ASSERT_TRUE (rig->connect (c.receiver));
        ASSERT_TRUE (rig->linkController (c.controllerVersion));
        pumpMessages (100);

        // The state is announced again (the receiver reports a new version): the write is repeated.
        rig->status.setReceiverVersion (301);
        pumpMessages (300);

        EXPECT_EQ (countWrites (MainComponent::bendRangeEnableParameter), c.writes);
        // The parameter's value is looked up only in the cases where a write was expected.
        if (c.writes > 0)
        {
            EXPECT_EQ (rig->simulator.receiver.getParameter (MainComponent::bendRangeEnableParameter), 1);
        }
    }
}

//==============================================================================
TEST_F (MainComponentTest, UpAndDownStepTheProgramNumberWithinItsRangeAndAlwaysWriteIt)
{
    auto& patch = buildLinked();
    ASSERT_EQ (main->getUpDownAction(), 1);   // the controller's default assignment, program up/down
    auto& up = rig->status.upButtonBroadcaster;
    auto& down = rig->status.downButtonBroadcaster;

    // Starts one below the top, so the first press reaches 127 and the second meets the limit.
    patch.findSoundValue ("programNumber", 1)->setValue (126);
    fetched();
    press (up);
    EXPECT_EQ (soundValue (patch, "programNumber"), 127);

    // Clears the commit left by the first press, so a pending one afterwards can come only from
    // the press at the limit.
    main->getOutputPanel().getEditCommit().commitNow();
    press (up);   // at the top: written again, and the commit waits again
    EXPECT_EQ (soundValue (patch, "programNumber"), 127);
    EXPECT_TRUE (main->getOutputPanel().getEditCommit().isPending());

    patch.findSoundValue ("programNumber", 1)->setValue (0);
    fetched();
    press (down);
    EXPECT_EQ (soundValue (patch, "programNumber"), 0);
    press (up);
    EXPECT_EQ (soundValue (patch, "programNumber"), 1);
}

TEST_F (MainComponentTest, UpAndDownTransposeBySemitoneOrOctaveWithinTwoOctaves)
{
    auto& patch = buildLinked();
    auto& up = rig->status.upButtonBroadcaster;
    auto& down = rig->status.downButtonBroadcaster;
    // Writes to the patch behind the panel's back, so each use is followed by fetched().
    auto setTranspose = [&] (int t) { patch.findSoundValue ("transpose", 1)->setValue (t); };

    rig->globals->setButtonAssignmentUpDownFromDevice (1);   // semitones
    pumpMessages (10);
    // The component's action number is the assignment reported by the device plus one: 1 gives 2
    // here, and the default 0 gives 1.
    ASSERT_EQ (main->getUpDownAction(), 2);

    setTranspose (23);
    fetched();
    press (up);
    EXPECT_EQ (soundValue (patch, "transpose"), 24);
    EXPECT_EQ (main->getOutputPanel().getEdits().transposeInSemitones, 1);
    EXPECT_EQ (main->getOutputPanel().getTransposeValueLabel().getText(), "24");
    EXPECT_EQ (main->getOutputPanel().getTransposeUnitLabel().getText(), "semitones");

    // Clears the earlier commit so that the check below can show that this press starts none. The
    // program number behaves differently: at its limit it is written again.
    main->getOutputPanel().getEditCommit().commitNow();
    press (up);   // at the limit nothing at all happens
    EXPECT_EQ (soundValue (patch, "transpose"), 24);
    EXPECT_FALSE (main->getOutputPanel().getEditCommit().isPending());

    rig->globals->setButtonAssignmentUpDownFromDevice (2);   // octaves
    pumpMessages (10);

    struct Case { int from; bool up; int to; };
    // An octave step goes to the next multiple of 12 in its direction and is not a plain addition:
    // 18 up gives 24, 5 up gives 12 and 7 down gives 0. The limits are 24 and -24, so -24 down
    // stays where it is.
    const Case cases[] = { { 18, true, 24 }, { 5, true, 12 }, { -12, false, -24 }, { -24, false, -24 }, { 7, false, 0 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + (c.up ? " up" : " down"));
        setTranspose (c.from);
        fetched();
        press (c.up ? up : down);
        EXPECT_EQ (soundValue (patch, "transpose"), c.to);
    }

    // These checks look at what the last case left behind, so they depend on the order of the
    // table.
    EXPECT_EQ (main->getOutputPanel().getEdits().transposeInSemitones, 0);
    EXPECT_EQ (main->getOutputPanel().getTransposeValueLabel().getText(), "0");   // 7 down an octave
    EXPECT_EQ (main->getOutputPanel().getTransposeUnitLabel().getText(), "octaves");
}

TEST_F (MainComponentTest, UpAndDownToggleBendRangePolyAndBendMode)
{
    auto& patch = buildLinked();
    auto& up = rig->status.upButtonBroadcaster;
    auto& down = rig->status.downButtonBroadcaster;

    // With this assignment the two buttons do different things: up switches the bend range between
    // 2 and 12, down switches the bend mode between 0 and 3.
    rig->globals->setButtonAssignmentUpDownFromDevice (3);
    pumpMessages (10);
    patch.findValue ("bendRangeForPatch")->setValue (2);
    fetched();
    press (up);
    EXPECT_EQ (patchValue (patch, "bendRangeForPatch"), 12);
    int globalRange = 0;
    // The new range goes to the global setting as well as to the patch; getBendRange returns it
    // through its argument.
    rig->globals->getBendRange (globalRange);
    EXPECT_EQ (globalRange, 12);
    press (up);
    EXPECT_EQ (patchValue (patch, "bendRangeForPatch"), 2);

    patch.findSoundValue ("quantMode", 1)->setValue (0);
    fetched();
    press (down);
    EXPECT_EQ (soundValue (patch, "quantMode"), 3);
    press (down);
    EXPECT_EQ (soundValue (patch, "quantMode"), 0);

    rig->globals->setButtonAssignmentUpDownFromDevice (4);
    pumpMessages (10);
    patch.findValue ("polyForPatch")->setValue (1);
    fetched();
    press (up);
    EXPECT_EQ (patchValue (patch, "polyForPatch"), 0);
    press (up);
    EXPECT_EQ (patchValue (patch, "polyForPatch"), 1);
}

TEST_F (MainComponentTest, EnterExitAndBothTogetherActByTheirAssignments)
{
    auto& patch = buildLinked();
    auto& globals = *rig->globals;

    struct Case { int assignment, quantBefore, quantAfter, polyBefore, polyAfter; };
    // Assignment 0 flips the channel mode and leaves the bend mode alone, the others do the
    // reverse. Assignment 1 gives 3 from 0 and from 2; assignment 2 moves on by one and wraps from
    // 3 to 0. Assignment 3, hand position monitoring, is missing because it does not act on the
    // patch's bend or channel mode and has a test of its own.
    const Case cases[] = {
        { 0, 1, 1, 1, 0 },   // channel mode
        { 1, 0, 3, 1, 1 },   // Auto <-> Trigger
        { 1, 2, 3, 1, 1 },
        { 2, 3, 0, 1, 1 },   // next bend mode
        { 2, 1, 2, 1, 1 },
        { 4, 2, 0, 1, 1 },   // Auto
        { 5, 0, 3, 1, 1 },   // Trigger
        { 6, 0, 1, 1, 1 },   // Smooth
        { 7, 0, 2, 1, 1 },   // Stepped
    };

    // Ties together what differs between the three buttons: the event that simulates a press, the
    // setter for the device's assignment and the getter for the resulting action. The same table
    // then runs for each of them.
    struct Button { juce::ChangeBroadcaster& event; void (G::*assign) (int); std::function<int()> action; };
    Button buttons[] = {
        { rig->status.enterButtonBroadcaster,      &G::setButtonAssignmentEnterFromDevice,      [&] { return main->getEnterAction(); } },
        { rig->status.exitButtonBroadcaster,       &G::setButtonAssignmentExitFromDevice,       [&] { return main->getExitAction(); } },
        { rig->status.upPlusDownButtonBroadcaster, &G::setButtonAssignmentUpPlusDownFromDevice, [&] { return main->getUpPlusDownAction(); } },
    };

    for (auto& b : buttons)
    {
        for (auto& c : cases)
        {
            SCOPED_TRACE ("assignment " + juce::String (c.assignment));
            (globals.*b.assign) (c.assignment);
            pumpMessages (10);
            ASSERT_EQ (b.action(), c.assignment + 1);

            patch.findSoundValue ("quantMode", 1)->setValue (c.quantBefore);
            patch.findValue ("polyForPatch")->setValue (c.polyBefore);
            fetched();
            // Commits whatever is waiting, so the pending commit checked after the press belongs
            // to that press.
            main->getOutputPanel().getEditCommit().commitNow();

            press (b.event);
            EXPECT_EQ (soundValue (patch, "quantMode"), c.quantAfter);
            EXPECT_EQ (patchValue (patch, "polyForPatch"), c.polyAfter);
            EXPECT_TRUE (main->getOutputPanel().getEditCommit().isPending());
        }
    }

    // The output panel's controls follow the guitar's edits.
    auto& output = main->getOutputPanel();
    // Looks at the last case run, assignment 7, which left the bend mode at 2. The help text is
    // derived from the patch's value, so panel and patch must agree.
    EXPECT_EQ (output.getHelpLabel().getText(), PanelOutput::getBendModeHelpText (soundValue (patch, "quantMode")));

    // Setting the bend mode it already has writes nothing and commits nothing.
    globals.setButtonAssignmentEnterFromDevice (4);
    pumpMessages (10);
    // Assignment 4 sets mode 0, so starting from 0 makes the press a change to the same value.
    patch.findSoundValue ("quantMode", 1)->setValue (0);
    fetched();
    main->getOutputPanel().getEditCommit().commitNow();
    press (rig->status.enterButtonBroadcaster);
    EXPECT_FALSE (main->getOutputPanel().getEditCommit().isPending());
}

TEST_F (MainComponentTest, HandPositionMonitoringTogglesTheInputPanelsSwitchAndTheGlobalSetting)
{
    buildLinked();
    rig->globals->setButtonAssignmentExitFromDevice (3);
    pumpMessages (10);

    // The link's start-up reads (the hand position among them) are answered
    // first: a late answer would overwrite what the presses request.
    for (int round = 0, quietRounds = 0; round < 300 && quietRounds < 3; ++round)
    {
        const auto heardBefore = rig->simulator.receiver.getReceived().size();
        pumpMessages (20);
        // Counts the rounds in a row in which the receiver heard nothing new; one new message sets
        // the count back to 0. Three quiet rounds of 20 ms end the loop, and 300 rounds bound it.
        quietRounds = rig->simulator.receiver.getReceived().size() == heardBefore ? quietRounds + 1 : 0;
    }

    auto& input = main->getInputPanel();
    auto& handPosition = rig->globals->getGlobal (G::handPosition);
    // Monitoring is on at the start, so the first press has to turn it off and the second on
    // again.
    ASSERT_TRUE (input.isHandPositionOn());

    // Twice before the hardware reports back: off, then on again.
    for (int expected : { 0, 1 })
    {
        press (rig->status.exitButtonBroadcaster);
        EXPECT_EQ (input.isHandPositionOn(), expected == 1);
        EXPECT_EQ (input.getHandPositionButton().getToggleState(), expected == 1);
        // The panel's switch turns at once, while the request and the receiver's own parameter
        // follow through the message loop, hence the waits.
        EXPECT_TRUE (pumpUntil ([&] { return handPosition.getRequestedValue() == expected; })) << expected;
        ASSERT_TRUE (pumpUntil ([&] { return rig->simulator.receiver.getParameter (HardwareParameter::EDG_ENABLE_FRETLIM) == expected; }));
    }
}

TEST_F (MainComponentTest, AnAssignmentReportedInvalidKeepsThePreviousAction)
{
    buildLinked();
    auto& globals = *rig->globals;

    globals.setButtonAssignmentEnterFromDevice (2);
    pumpMessages (10);
    ASSERT_EQ (main->getEnterAction(), 3);

    // The setting is made invalid and both broadcasters are fired, so the component does hear of a
    // change. It has to keep action 3 and not fall back to a default.
    globals.getGlobal (G::buttonAssignmentEnter).invalidate();
    globals.buttonEnterBroadcaster.sendChangeMessage();
    globals.sendChangeMessage();
    pumpMessages (10);
    EXPECT_EQ (main->getEnterAction(), 3);
}

TEST_F (MainComponentTest, GuitarEditsCommitOnceASecondAfterTheLast)
{
    auto& patch = buildLinked();
    patch.findSoundValue ("programNumber", 1)->setValue (10);
    fetched();
    // Drops everything heard during start-up, so the count of commit writes below begins at zero.
    rig->simulator.receiver.clearReceived();

    for (int i = 0; i < 3; ++i)
    {
        press (rig->status.upButtonBroadcaster);
        // Each press restarts the delay. The three come 400 ms apart, and the clock moves on 400
        // ms after the last one too.
        rig->advanceClock (400);
        pumpMessages (50);
    }

    EXPECT_EQ (soundValue (patch, "programNumber"), 13);
    // 400 + (delayMs - 401) is delayMs - 1 since the last press, one millisecond short of the
    // commit. A delay counted from the first press would have run out by now.
    rig->advanceClock (PanelEditCommit::delayMs - 401);
    pumpMessages (50);
    EXPECT_EQ (context().currentPatchSends, 0);

    rig->advanceClock (1);
    ASSERT_TRUE (pumpUntil ([&] { return context().currentPatchSends == 1; }));
    ASSERT_TRUE (pumpUntil ([&] { return countWrites (PanelEditCommit::commitParameter) == 1; }));
    EXPECT_EQ (rig->simulator.receiver.getParameter (PanelEditCommit::commitParameter), 0);
    // More than another second passes, to show that the commit does not repeat.
    rig->advanceClock (1100);
    pumpMessages (50);
    EXPECT_EQ (context().currentPatchSends, 1);
}

TEST_F (MainComponentTest, WithoutTheEditedPatchTheStateStillChangesButNothingIsWritten)
{
    ASSERT_TRUE (rig->connect());
    build();
    auto& edits = main->getOutputPanel().getEdits();
    EXPECT_EQ (edits.polyMode, 0);   // no patch to read

    rig->globals->setButtonAssignmentEnterFromDevice (0);
    pumpMessages (10);
    press (rig->status.enterButtonBroadcaster);
    // The panel's own state turns from 0 to 1 even though there is no patch to write it to.
    EXPECT_EQ (edits.polyMode, 1);

    press (rig->status.upButtonBroadcaster);   // program number: nothing to step
    // The presses must not have created a patch in the slot either.
    EXPECT_EQ (PatchPersistence::getInstance()->getPatch (239, 6, nullptr), nullptr);
}

TEST_F (MainComponentTest, WithoutModelsItStillBuildsAndShowsTheNoControllerScreen)
{
    BareContext bare;
    auto lonely = std::make_unique<MainComponent> (bare);
    paintNow (*lonely);
    EXPECT_TRUE (lonely->getNoControllerOverlay().isVisible());
    // Without settings to read, the action keeps its default of 1, which corresponds to assignment
    // 0.
    EXPECT_EQ (lonely->getEnterAction(), 1);
    // Destroyed here by hand, while the context still exists, so the cleared message service can
    // be checked.
    lonely.reset();
    EXPECT_EQ (bare.getMessageService(), nullptr);
}
