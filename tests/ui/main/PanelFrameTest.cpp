/*
 * Checks the frame that panels share, by building a small panel over a simulated receiver and
 * controller. The tests change the status, the link or the rig's clock, pump messages so that the
 * change reaches the panel, and call paint() where a change is applied at a repaint. They follow
 * the battery display, the MIDI light, the fetch overlay, the delayed commit of edits and the
 * scaled layout.
 */
#include "LiveInterfaceRigTest.h"

#include "ui/main/PanelFrame.h"

namespace
{
    /** The frame with one info button, as a panel builds it. */
    class TestPanel : public PanelFrame
    {
    public:
        TestPanel (KVContext& c, bool editsController) : PanelFrame (c, "overlay_AboutScreen.svg", editsController)
        {
            // The button comes back by reference; its address is kept so that a test can hand it
            // to buttonClicked().
            info = &addInfoButton ("btnChannelModeInfo", 52, "overlay_AboutScreen.svg");
            finishFrame();
        }

        using PanelFrame::background;
        using PanelFrame::batteryIcon;
        using PanelFrame::batteryLevelBar;
        using PanelFrame::batteryLowBar;
        using PanelFrame::midiActivity;
        using PanelFrame::refreshFromPatch;

        juce::DrawableButton* info = nullptr;
    };
}

class PanelFrameTest : public LiveInterfaceRigTest
{
protected:
    // editsController decides whether the panel gets a fetch overlay. The bounds end at 73 + 727 =
    // 800, the height that the scaling test divides by. The panel has no window here, so no
    // repaint arrives by itself and the tests call paint().
    std::unique_ptr<TestPanel> makePanel (bool editsController = true)
    {
        auto p = std::make_unique<TestPanel> (context(), editsController);
        p->setBounds (0, 73, 440, 727);
        return p;
    }

    /** Applies the marked refreshes, as a repaint does. */
    static void paint (TestPanel& p)
    {
        // No pixel is checked, so a tiny image is enough to give paint() a Graphics to draw into.
        juce::Image image (juce::Image::ARGB, 10, 10, true);
        juce::Graphics g (image);
        p.paint (g);
    }
};

TEST_F (PanelFrameTest, TheBatteryShowsForALinkedStandardReceiverWithTheBarForItsLevel)
{
    ASSERT_TRUE (rig->connect());
    ASSERT_TRUE (rig->linkController());
    auto panel = makePanel();
    pumpMessages (20);

    // One report that gives a low level and one that gives a good one, through
    // the status model's battery table.
    auto reportFor = [] (std::function<bool (int)> wanted)
    {
        // Takes the first report from 0 to 127 whose percentage is wanted. The -1 after the loop
        // means that none was, and the ASSERT_GE below stops the test on it.
        for (int r = 0; r < 128; ++r)
            if (wanted (GuitarStatus::batteryPercent (r)))
                return r;
        return -1;
    };

    struct Case { int report; bool low; };
    // The low range ends at 20 and the good one starts at 22, so neither case depends on how 21 is
    // treated.
    const Case cases[] = { { reportFor ([] (int p) { return p >= 12 && p <= 20; }), true },
                           { reportFor ([] (int p) { return p >= 22; }), false } };

    for (auto& c : cases)
    {
        ASSERT_GE (c.report, 0);
        const int percent = GuitarStatus::batteryPercent (c.report);
        SCOPED_TRACE (percent);

        rig->status.setBatteryFromVoltage (c.report);
        pumpMessages (20);
        paint (*panel);

        EXPECT_EQ (panel->getBatteryLevel(), percent);
        // Both bars are checked because they share one place: exactly one of them may show for a
        // known level.
        auto& shown = c.low ? *panel->batteryLowBar : *panel->batteryLevelBar;
        auto& hidden = c.low ? *panel->batteryLevelBar : *panel->batteryLowBar;
        EXPECT_TRUE (panel->batteryIcon->isVisible());
        EXPECT_TRUE (shown.isVisible());
        EXPECT_FALSE (hidden.isVisible());
        // Left, top and height stay fixed and the width alone follows the level, for example 5
        // points at 20 percent.
        EXPECT_EQ (shown.getBounds(), juce::Rectangle<int> (329, 17, PanelFrame::batteryBarWidth (percent), 10));
    }

    // A new connection state forgets the level until the next report.
    rig->status.setControllerVersion (301);
    pumpMessages (20);
    paint (*panel);
    // -1 stands for no known level, and the icon and both bars hide with it.
    EXPECT_EQ (panel->getBatteryLevel(), -1);
    EXPECT_FALSE (panel->batteryIcon->isVisible());
    EXPECT_FALSE (panel->batteryLevelBar->isVisible());
    EXPECT_FALSE (panel->batteryLowBar->isVisible());
}

TEST (PanelFrameBattery, BarWidthsRoundToTheNearestPointOfTwentySix)
{
    struct Case { int percent, width; };
    // The width is percent * 26 / 100. 19 gives 4.94 and 22 gives 5.72, which truncation would
    // turn into 4 and 5; 20 gives 5.2 and goes down to 5.
    const Case cases[] = { { 19, 5 }, { 20, 5 }, { 22, 6 }, { 0, 0 }, { 100, 26 }, { 50, 13 } };

    for (auto& c : cases)
        EXPECT_EQ (PanelFrame::batteryBarWidth (c.percent), c.width) << c.percent << " %";
}

TEST_F (PanelFrameTest, TheBatteryStaysHiddenForPairedReceiversAndWithoutALinkedController)
{
    struct Case { const char* receiver; bool link; };
    // The first two cases have the link but a paired receiver, the third lacks the link, so each
    // condition is tried without the other.
    const Case cases[] = { { "Korvelline Halcyon", true }, { "Korvelline Sparrow", true }, { "Quillon Korvelline", false } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.receiver);
        // Assigning a new rig directly would construct it while the old one still exists, so the
        // old one is destroyed first. The panel is local to the loop body and is gone by then.
        rig.reset();   // one set of virtual devices and one clock at a time
        rig = std::make_unique<LiveInterfaceRig>();
        ASSERT_TRUE (rig->connect (c.receiver));

        if (c.link)
        {
            ASSERT_TRUE (rig->linkController());
        }

        auto panel = makePanel();
        rig->status.setBatteryFromVoltage (100);
        pumpMessages (20);
        paint (*panel);

        // The level did arrive, so what hides the battery is the receiver or the absent link, not
        // a missing report.
        EXPECT_GT (panel->getBatteryLevel(), 5);
        EXPECT_FALSE (panel->shouldShowBattery());
        EXPECT_FALSE (panel->batteryIcon->isVisible());
        EXPECT_FALSE (panel->batteryLevelBar->isVisible());
    }
}

TEST_F (PanelFrameTest, TheMidiLightFollowsTheTrafficIndicator)
{
    auto panel = makePanel();
    EXPECT_FALSE (panel->midiActivity->getToggleState());

    rig->status.flashMidiTraffic();
    ASSERT_TRUE (pumpUntil ([&] { return panel->midiActivity->getToggleState(); }));

    // Calling the callback directly ends the flash without waiting for the real timer. The light
    // changes only through messages, hence the polling.
    rig->status.timerCallback (GuitarStatus::trafficTimer);   // the indicator's 250 ms are over
    ASSERT_TRUE (pumpUntil ([&] { return ! panel->midiActivity->getToggleState(); }));
}

TEST_F (PanelFrameTest, TheFetchOverlayCoversThePanelUntilASecondAfterTheEditedPatchIsInStep)
{
    ASSERT_TRUE (rig->connect());
    auto panel = makePanel();
    auto* fetch = panel->getFetchOverlay();
    ASSERT_NE (fetch, nullptr);
    EXPECT_TRUE (fetch->isVisible());
    EXPECT_EQ (panel->getChildren().getLast(), fetch);   // above everything

    // A click does not take it away.
    fetch->buttonClicked (&fetch->getButton());
    EXPECT_TRUE (fetch->isVisible());

    ASSERT_TRUE (rig->linkController());
    // The message starts a wait instead of uncovering the panel at once: after 500 ms the overlay
    // is still there and no refresh is marked.
    context().editedPatchInStep.sendChangeMessage();
    pumpMessages (500);
    EXPECT_TRUE (fetch->isVisible());
    EXPECT_FALSE (panel->refreshFromPatch);

    ASSERT_TRUE (pumpUntil ([&] { return ! fetch->isVisible(); }));
    // The end of the wait hides the overlay and marks the refresh. Nothing paints the panel in
    // this test, so the mark is still set when it is read.
    EXPECT_TRUE (panel->refreshFromPatch);

    // Losing the controller brings it back.
    rig->status.setControllerLinkActive (false);
    ASSERT_TRUE (pumpUntil ([&] { return fetch->isVisible(); }));
}

TEST_F (PanelFrameTest, PanelsThatDoNotEditTheControllerHaveNoFetchOverlay)
{
    auto panel = makePanel (false);
    EXPECT_EQ (panel->getFetchOverlay(), nullptr);
    // With no overlay to take away, this message must not start the timer that ends the fetch.
    context().editedPatchInStep.sendChangeMessage();
    pumpMessages (20);
    EXPECT_FALSE (panel->isTimerRunning (PanelFrame::fetchDoneTimer));
}

TEST_F (PanelFrameTest, EditsWithinASecondCommitOnceASecondAfterTheLast)
{
    ASSERT_TRUE (rig->connect());
    ASSERT_TRUE (rig->linkController());
    auto panel = makePanel();
    rig->simulator.receiver.clearReceived();

    panel->restartEditCommit();
    rig->advanceClock (600);
    pumpMessages (50);
    panel->restartEditCommit();
    // The second restart came at 600, so the clock now stands at 600 + delayMs - 1: past the first
    // edit's deadline and one millisecond short of the second's. A commit that kept its first
    // deadline would have been sent by now.
    rig->advanceClock (PanelEditCommit::delayMs - 1);
    pumpMessages (50);
    EXPECT_EQ (context().currentPatchSends, 0);
    // The simulator gives -1 for a parameter it has not received since clearReceived().
    EXPECT_EQ (rig->simulator.receiver.getParameter (PanelEditCommit::commitParameter), -1);

    rig->advanceClock (1);
    ASSERT_TRUE (pumpUntil ([&] { return context().currentPatchSends > 0; }));
    ASSERT_TRUE (pumpUntil ([&] { return rig->simulator.receiver.getParameter (PanelEditCommit::commitParameter) == 0; }));
    // The clock runs on to show that the commit happens once and does not repeat.
    rig->advanceClock (1200);
    pumpMessages (50);
    EXPECT_EQ (context().currentPatchSends, 1);
    EXPECT_FALSE (panel->getEditCommit().isPending());
}

TEST_F (PanelFrameTest, WithoutAConnectedChannelTheCommitStillHandsOverTheCurrentPatch)
{
    auto panel = makePanel();   // no channel at all
    panel->restartEditCommit();
    // commitNow() does not wait for the clock. The call further down follows no restart, so it
    // needs no pending edit either, and the count still rises to 2.
    panel->getEditCommit().commitNow();
    EXPECT_EQ (context().currentPatchSends, 1);

    ASSERT_TRUE (rig->connect());   // connected, but no link: nothing reaches the receiver yet
    rig->simulator.receiver.clearReceived();
    panel->getEditCommit().commitNow();
    pumpMessages (50);
    EXPECT_EQ (context().currentPatchSends, 2);
    EXPECT_EQ (rig->simulator.receiver.getParameter (PanelEditCommit::commitParameter), -1);
}

TEST_F (PanelFrameTest, LayoutStatusHeaderAndScaling)
{
    auto parent = std::make_unique<juce::Component>();
    parent->setSize (440, 822);
    auto panel = makePanel();
    parent->addAndMakeVisible (*panel);

    EXPECT_EQ (panel->background.getBounds(), juce::Rectangle<int> (0, 0, 440, 727));
    EXPECT_EQ (panel->background.getScale(), 0.4f);
    EXPECT_EQ (panel->midiActivity->getBounds(), juce::Rectangle<int> (398, 10, 24, 24));
    EXPECT_EQ (panel->midiActivity->getName(), "btnMIDIActivity");
    EXPECT_EQ (panel->batteryIcon->getBounds(), juce::Rectangle<int> (320, 12, 48, 20));
    EXPECT_EQ (panel->info->getBounds(), juce::Rectangle<int> (395, 52, 28, 28));

    // The info button opens its overlay, which a click closes.
    panel->buttonClicked (panel->info);
    PanelInfo* overlay = nullptr;
    // The overlay is found by its type. The fetch overlay has to be passed over, since it can
    // match too and a click does not close it.
    for (auto* c : panel->getChildren())
        if (auto* p = dynamic_cast<PanelInfo*> (c); p != nullptr && p != panel->getFetchOverlay())
            overlay = p;
    ASSERT_NE (overlay, nullptr);
    EXPECT_TRUE (overlay->isVisible());
    overlay->buttonClicked (&overlay->getButton());
    EXPECT_FALSE (overlay->isVisible());

    // Every child scales by the parent's size over 440 x 800.
    parent->setSize (880, 1600);
    for (auto* c : panel->getChildren())
        EXPECT_EQ (c->getTransform(), juce::AffineTransform::scale (2.0f, 2.0f));

    // The parent does not own the panel, so it is taken out before the two pointers delete their
    // components.
    parent->removeChildComponent (panel.get());
}
