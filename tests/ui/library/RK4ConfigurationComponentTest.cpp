// The foot controller's configuration view on the real foot-controller
// processor, against the simulated RK-4 on its ports: it reports its switch
// and pedal records and controllers, and records every write with the
// replaceable clock's counter. The message loop is pumped throughout; the
// view's intervals run on a manual clock that the tests step.
#include "support/ChannelStandIns.h"
#include "support/HardwareSimulator.h"
#include "support/KVTestFixture.h"
#include "support/ManualClock.h"
#include "support/ScopedVirtualMidiDevices.h"

#include "device/models/GuitarStatus.h"
#include "firmware/RK4Processor.h"
#include "ui/library/rk4/CalibratePedalComponent.h"
#include "ui/library/rk4/RK4ConfigurationComponent.h"
#include "ui/library/rk4/RK4SliderLabelLookAndFeel.h"

namespace
{
    using Bytes = std::vector<juce::uint8>;

    /** A 43-byte switch record as the RK-4 stores it. */
    Bytes record (int mode, int target, int controller, const std::string& name)
    {
        // Byte 0 holds the mode, byte 2 the target, byte 10 the controller, and the name starts at
        // byte 11; what it does not fill stays zero. record (1, 28, 68, "CC68") thus has 1, 28 and
        // 68 in those places and the name in bytes 11 to 14. The name may be at most 32 characters
        // long, as 43 - 11 = 32.
        Bytes r (43, 0);
        r[0] = (juce::uint8) mode;
        r[1] = 1;
        r[2] = (juce::uint8) target;
        r[3] = 1;
        r[4] = 3;
        r[9] = 127;
        r[10] = (juce::uint8) controller;

        for (size_t i = 0; i < name.size(); ++i)
            r[11 + i] = (juce::uint8) name[i];

        return r;
    }

    /** The context through which the view finds the processor. */
    struct FootControllerContext : public ModelContext
    {
        using ModelContext::ModelContext;
        RK4Processor* getRK4Processor() override   { return rk4; }
        // Null until connect() has built the processor, so the context can exist first and be
        // passed to the processor's constructor.
        RK4Processor* rk4 = nullptr;
    };

    // The tests take this text as the sign of a finished load. To catch a further load they first
    // empty the status line and wait for the text to come back.
    const juce::String loadStatus = "Processing the updated parameters from the RK-4..";
}

//==============================================================================
TEST (RK4ConfigurationLayout, ChildrenTextsBoundsAndBoxItems)
{
    // Without a context there is no processor to load from, so this view shows its layout and the
    // state before a first load.
    RK4ConfigurationComponent view (nullptr);
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 1070, 550));
    EXPECT_EQ (view.getNumChildComponents(), 27);

    // Each child found by its text (labels, buttons) or tooltip (boxes).
    auto find = [&view] (const juce::String& key) -> juce::Component*
    {
        for (auto* c : view.getChildren())
        {
            if (auto* l = dynamic_cast<juce::Label*> (c); l != nullptr && l->getText() == key)
                return c;
            if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getButtonText() == key)
                return c;
            if (auto* t = dynamic_cast<juce::SettableTooltipClient*> (c); t != nullptr && t->getTooltip() == key)
                return c;
        }
        return nullptr;
    };

    struct Child { const char* key; juce::Rectangle<int> bounds; };
    // The box columns start 208 pixels apart (200, 408, 616, 824) and the box rows 56 apart (208,
    // 264, 320), so moving one entry alone breaks the grid.
    const Child children[] = {
        { "FOOTSWITCHES", { 408, 96, 168, 24 } },
        { "RIGHT", { 616, 144, 168, 24 } },
        { "LEFT", { 200, 144, 168, 24 } },
        { "CENTER", { 408, 144, 168, 24 } },
        { "EXPRESSION\nPEDAL", { 832, 144, 150, 48 } },
        { "\"patch-\"", { 200, 170, 168, 24 } },
        { "\"patch+\"", { 408, 170, 168, 24 } },
        { "\"hold\"", { 616, 170, 168, 24 } },
        { "MIDI CC:", { 28, 209, 150, 24 } },
        { "Channel:", { 28, 265, 150, 24 } },
        { "Mode:", { 28, 321, 150, 24 } },
        { "Sets the MIDI Continuous Controller number for Left switch.", { 200, 208, 170, 30 } },
        { "Sets the MIDI Continuous Controller number for Center switch.", { 408, 208, 170, 30 } },
        { "Sets the MIDI Continuous Controller number for Right switch.", { 616, 208, 170, 30 } },
        { "Sets the MIDI Continuous Controller number for Expression Pedal.", { 824, 208, 170, 30 } },
        { "Sets the MIDI Channel for Left switch.", { 200, 264, 170, 30 } },
        { "Sets the MIDI Channel for Center switch.", { 408, 264, 170, 30 } },
        { "Sets the MIDI Channel for Right switch.", { 616, 264, 170, 30 } },
        { "Sets the MIDI Channel for Expression Pedal.", { 824, 264, 170, 30 } },
        { "Sets the Mode for Left Switch.", { 200, 320, 170, 30 } },
        { "Sets the Mode for Center Switch.", { 408, 320, 170, 30 } },
        { "Sets the Mode for Right Switch.", { 616, 320, 170, 30 } },
        { "Calibrate Pedal", { 824, 320, 168, 30 } },
        { "Korvelline Patch Select", { 411, 408, 170, 31 } },
    };

    for (auto& c : children)
    {
        SCOPED_TRACE (c.key);
        auto* child = find (c.key);
        ASSERT_NE (child, nullptr);
        EXPECT_EQ (child->getBounds(), c.bounds);
        EXPECT_TRUE (child->isVisible());
    }

    EXPECT_EQ (view.getStatusLine().getBounds(), juce::Rectangle<int> (24, 520, 1024, 24));
    EXPECT_EQ (view.getPedalLevelBar().getBounds(), juce::Rectangle<int> (826, 368, 166, 8));
    EXPECT_EQ (view.getPedalLevelBar().getName(), "Pedal Slider");
    EXPECT_NE (dynamic_cast<RK4SliderLabelLookAndFeel*> (&view.getPedalLevelBar().getLookAndFeel()), nullptr);
    EXPECT_EQ (view.getPatchSelectToggle().getName(), "Korvelline Patch Select checkbox");
    EXPECT_EQ (view.getCalibrateButton().getName(), "new button");
    EXPECT_EQ (view.getCalibrateButton().getTooltip(), "Opens the pedal calibration tool.");

    // Box items: index, text and the value sent (id - 1).
    struct Item { juce::ComboBox* box; int index; const char* text; int value; };
    // A combo box uses id 0 for no selection, so the ids start at 1 and the value sent is id - 1:
    // controller 0 has id 1 and target 28 has id 29.
    const Item items[] = {
        { &view.getControllerBox (0), 0, "0 Bank Select (MSB)", 0 },
        { &view.getControllerBox (1), 3, "3 ", 3 },
        { &view.getControllerBox (2), 68, "68 patch -", 68 },
        { &view.getControllerBox (0), 81, "81 General Purpose Button 2 on/off ", 81 },
        { &view.getPedalControllerBox(), 127, "127 Poly Operation", 127 },
        { &view.getTargetBox (0), 0, "1", 0 },
        { &view.getTargetBox (1), 15, "16", 15 },
        { &view.getTargetBox (2), 21, "Split 1 + 2", 21 },
        { &view.getPedalTargetBox(), 28, "Internal (inc/dec/hold patch)", 28 },
        { &view.getModeBox (0), 0, "Momentary", 0 },
        { &view.getModeBox (2), 1, "Latching", 1 },
    };

    for (auto& item : items)
    {
        SCOPED_TRACE (item.text);
        EXPECT_EQ (item.box->getItemText (item.index), item.text);
        EXPECT_EQ (item.box->getItemId (item.index) - 1, item.value);
    }

    for (int s = 0; s < 3; ++s)
    {
        EXPECT_EQ (view.getControllerBox (s).getNumItems(), 128);
        EXPECT_EQ (view.getTargetBox (s).getNumItems(), 29);
        EXPECT_EQ (view.getModeBox (s).getNumItems(), 2);
        EXPECT_EQ (view.getControllerBox (s).getSelectedId(), 0);
        EXPECT_EQ (view.getControllerBox (s).getText(), "");
    }

    EXPECT_EQ (juce::String (midiControllerNames[82]), "General Purpose Button 3 on/off ");
    EXPECT_EQ (juce::String (midiControllerNames[119]), "");
    EXPECT_EQ (juce::String (midiControllerNames[80]), "Korvelline Volume Control");
}

//==============================================================================
class RK4ConfigurationTest : public KVTestFixture,
                             private juce::Timer
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        status.setHardwareOwner (true);
        status.setPortConnected (true);
    }

    void TearDown() override
    {
        // The view goes first because it works with the processor, then the timer, whose callback
        // uses the processor, and the processor after both.
        view = nullptr;
        stopTimer();
        processor = nullptr;
        KVTestFixture::TearDown();
    }

    /** The central processor's part: the drain of the input and the 20 ms refresh. */
    void timerCallback() override
    {
        if (processor == nullptr)
            return;

        // juce::Timer runs in real time, independent of the manual clock, so the processor keeps
        // working during pumpMessages() even while the clock stands still.
        processor->handleIncomingMessages();
        processor->handleTimedRefresh (0);
    }

    /** Plugs in the RK-4 and waits until its four records have been read. */
    void connect()
    {
        simulator.plugInRK4();
        processor = std::make_unique<RK4Processor> (&context);
        // Set before the timer starts and before a view is built, as the view finds the processor
        // through the context.
        context.rk4 = processor.get();
        startTimer (20);

        ASSERT_TRUE (pumpUntil ([&] { return processor->isConnected() && processor->isDetected(); }));
        // Record 3 is the last of the four; its byte 2 reads 0xff until the record has come in.
        ASSERT_TRUE (pumpUntil ([&] { return processor->getLatestRecord (3)[2] != 0xff; }));

        // The channel opens its ports once more some 3 s after they were
        // first found, and the processor then reads the controller again:
        // until that is over.
        pumpMessages (3200);

        // Ends after a 200 ms stretch without a new request. With eight requests on record, asked
        // goes from 0 to 8, and if the count is still 8 after the pumping the loop stops.
        for (size_t asked = 0; asked != simulator.rk4Device.getRequests().size();)
        {
            asked = simulator.rk4Device.getRequests().size();
            pumpMessages (200);
        }
    }

    /** Opens the view as its opener does (the processor told of it). The
        processor reads the controller again for it, and the view loads what
        it read on command message 7.
    */
    void open()
    {
        // Drops the requests made by connect(), so a test can see what opening the view asked for.
        simulator.rk4Device.clear();
        view = std::make_unique<RK4ConfigurationComponent> (&context);
        processor->setConfigurationWindow (nullptr, view.get());
        ASSERT_TRUE (pumpUntil ([&] { return view->getStatusLine().getText() == loadStatus; }));
        pumpMessages (30);   // the boxes' own change notices
    }

    /** The view's own timer loads once more 250 ms after opening. */
    void openAndLoad()
    {
        open();
        view->getStatusLine().setText ({}, juce::dontSendNotification);
        // One millisecond short of the interval. The pumping gives a timer that comes due too
        // early the real time it needs to fire, so an empty line proves that none did.
        clock.advance (249);
        pumpMessages (120);
        ASSERT_EQ (view->getStatusLine().getText(), "") << "loaded before 250 ms";

        clock.advance (1);
        ASSERT_TRUE (pumpUntil ([&] { return view->getStatusLine().getText() == loadStatus; }));
        pumpMessages (30);
    }

    /** ...and waits out the 500 ms in which the view's changes are not sent. */
    void openLoadAndSettle()
    {
        openAndLoad();
        // The 500 ms count from the load just seen, since the manual clock has not moved in
        // between.
        clock.advance (500);
        pumpMessages (150);
    }

    /** The clock moves on; the view's timers catch up. */
    void elapse (int milliseconds)
    {
        clock.advance (milliseconds);
        pumpMessages (70);
    }

    /** Lets the queue send everything it holds. */
    void flushQueue()
    {
        // The queue sends one record per 10 ms, so fourteen steps make room for fourteen waiting
        // records. Steps of 10 also let each record arrive at its own clock reading.
        for (int i = 0; i < 14; ++i)
            elapse (10);
    }

    /** The switch and pedal records written since the last clear. */
    std::vector<SimulatedRK4::Write> assignments() const
    {
        std::vector<SimulatedRK4::Write> found;
        // Group 1 covers both kinds of record; the parameter then tells them apart, 0 to 2 for the
        // switches and 7 for the pedal.
        for (auto& w : simulator.rk4Device.getWrites())
            if (w.group == 1)
                found.push_back (w);
        return found;
    }

    void change (juce::ComboBox& box, int itemIndex)
    {
        // Notified asynchronously, so the view handles the change during the pumping below.
        // Selecting the item already shown sends no notice at all.
        box.setSelectedItemIndex (itemIndex, juce::sendNotificationAsync);
        pumpMessages (20);
    }

    void click (juce::Button& button)
    {
        button.triggerClick();
        pumpMessages (40);
    }

    /** "controller/target/mode" item indexes of a switch. */
    juce::String shown (int s) const
    {
        // "68/28/0" reads as controller 68, target "Internal (inc/dec/hold patch)" and mode
        // "Momentary"; a box without a choice gives -1.
        return juce::String (view->getControllerBox (s).getSelectedItemIndex()) + "/"
             + juce::String (view->getTargetBox (s).getSelectedItemIndex()) + "/"
             + juce::String (view->getModeBox (s).getSelectedItemIndex());
    }

    // The order matters: the simulator refers to devices and the context to status, and members
    // are destroyed from the last to the first, so the view and the processor go before what they
    // use.
    ManualClock clock;
    ScopedVirtualMidiDevices devices;
    HardwareSimulator simulator { devices };
    GuitarStatus status;
    FootControllerContext context { &status };
    std::unique_ptr<RK4Processor> processor;
    std::unique_ptr<RK4ConfigurationComponent> view;
};

TEST_F (RK4ConfigurationTest, ReportedPatchSelectShowsTheDefaultsAndTurningItOffRestoresThem)
{
    // The left switch in patch-select form (mode 0): the others' own settings give way too.
    simulator.rk4Device.setControlRecord (0, record (0, 3, 20, "S0"));
    // Both records are set before connect(), so the processor's first reading already finds them.
    simulator.rk4Device.setControlRecord (1, record (2, 5, 21, "S1"));
    connect();
    open();

    // Opening asked the controller for its four records again.
    const std::vector<std::array<int, 3>> asked { { 1, 0, 0 }, { 1, 1, 0 }, { 1, 2, 0 }, { 1, 7, 0 } };
    EXPECT_EQ (simulator.rk4Device.getRequests(), asked);

    const juce::String defaults[] = { "68/28/0", "67/28/0", "66/28/0" };

    // In patch select the nine switch boxes are disabled, while the pedal's controls and the
    // toggle stay enabled, or the user could not leave the mode.
    auto expectSwitches = [&] (const juce::String* expected, bool patchSelect)
    {
        EXPECT_EQ (view->getPatchSelectToggle().getToggleState(), patchSelect);

        for (int s = 0; s < 3; ++s)
        {
            EXPECT_EQ (shown (s), expected[s]);
            EXPECT_EQ (view->getControllerBox (s).isEnabled(), ! patchSelect);
            EXPECT_EQ (view->getTargetBox (s).isEnabled(), ! patchSelect);
            EXPECT_EQ (view->getModeBox (s).isEnabled(), ! patchSelect);
        }

        for (auto* c : { (juce::Component*) &view->getPedalControllerBox(), (juce::Component*) &view->getPedalTargetBox(),
                         (juce::Component*) &view->getCalibrateButton(), (juce::Component*) &view->getPatchSelectToggle() })
            EXPECT_TRUE (c->isEnabled());
    };

    expectSwitches (defaults, true);
    EXPECT_EQ (view->getPedalControllerBox().getSelectedItemIndex(), 7);

    // Later loads show what the controller reports (the mode stays momentary
    // while patch select is reported); the defaults stay saved.
    view->getStatusLine().setText ({}, juce::dontSendNotification);
    // open() is used without openAndLoad() so that the defaults of the first load can be checked
    // before the view's timer brings this second one.
    clock.advance (250);
    ASSERT_TRUE (pumpUntil ([&] { return view->getStatusLine().getText() == loadStatus; }));
    pumpMessages (30);
    // The center switch was stored with mode byte 2 and still shows item 0; the right one was not
    // set by the test and comes from the simulated controller's own settings.
    const juce::String reported[] = { "20/3/0", "21/5/0", "66/0/0" };
    expectSwitches (reported, true);
    EXPECT_TRUE (assignments().empty()) << "a load sends nothing back";

    clock.advance (500);
    pumpMessages (150);
    click (view->getPatchSelectToggle());
    flushQueue();

    // The defaults were saved at the first load, so they come back.
    expectSwitches (defaults, false);

    const auto writes = assignments();
    ASSERT_GE (writes.size(), 3u);
    // The mode byte is 1 here, for Momentary, where patch select itself writes 0; the name is
    // built from the controller, 68 giving "CC68".
    const Bytes expected[] = { record (1, 28, 68, "CC68"), record (1, 28, 67, "CC67"), record (1, 28, 66, "CC66") };

    for (size_t i = 0; i < writes.size(); ++i)
    {
        SCOPED_TRACE (i);
        const int s = writes[i].parameter;
        ASSERT_TRUE (s >= 0 && s < 3);
        EXPECT_EQ (writes[i].data, expected[s]);
        EXPECT_EQ (writes[i].command, 0x20);

        // Further writes may follow as repeats; the order is laid down for the first three.
        if (i < 3)
        {
            EXPECT_EQ (s, (int) i) << "left, center, right first";
        }
    }
}

TEST_F (RK4ConfigurationTest, RecordsOnTheWireForPatchSelectAndThePedal)
{
    // The simulated controller reports switches on 67, 68, 66, channel 1, momentary; the pedal on 7.
    connect();
    openLoadAndSettle();

    struct Step
    {
        const char* name;
        std::function<void()> action;
        std::vector<std::pair<int, Bytes>> firstRecords;   ///< (switch index, bytes) in order
        bool onlyThese;
    };

    // The steps build on one another. Turning patch select off brings back the 67 and 68 that
    // turning it on had exchanged on left and center, and the last step still carries the
    // controller 11 chosen in the step before.
    const Step steps[] = {
        { "patch select on", [&] { click (view->getPatchSelectToggle()); },
          { { 0, record (0, 28, 68, "patch -") }, { 1, record (0, 28, 67, "patch +") }, { 2, record (0, 28, 66, "hold") } },
          false },
        { "patch select off", [&] { click (view->getPatchSelectToggle()); },
          { { 0, record (1, 0, 67, "CC67") }, { 1, record (1, 0, 68, "CC68") }, { 2, record (1, 0, 66, "CC66") } },
          false },
        { "pedal controller 11", [&] { change (view->getPedalControllerBox(), 11); },
          { { 7, record (0, 0, 11, "CC11") }, { 7, record (0, 0, 11, "CC11") } },
          true },
        { "pedal target Split 2", [&] { change (view->getPedalTargetBox(), 17); },
          { { 7, record (0, 17, 11, "CC11") }, { 7, record (0, 17, 11, "CC11") } },
          true },
    };

    for (auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        simulator.rk4Device.clear();
        step.action();
        flushQueue();

        const auto writes = assignments();
        ASSERT_GE (writes.size(), step.firstRecords.size());

        if (step.onlyThese)
        {
            EXPECT_EQ (writes.size(), step.firstRecords.size());
        }

        for (size_t i = 0; i < writes.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_TRUE (writes[i].checksumOk);
            EXPECT_EQ (writes[i].index, 0);

            // The boxes' own change notices repeat a switch's record; never another one.
            auto expected = i < step.firstRecords.size() ? step.firstRecords[i] : step.firstRecords[(size_t) writes[i].parameter];
            // A repeat is looked up with its parameter as the index, which works because the patch
            // select steps list switches 0, 1 and 2 in that order: a fourth write for switch 1
            // must equal entry 1.
            EXPECT_EQ (writes[i].parameter, expected.first);
            EXPECT_EQ (writes[i].data, expected.second);
        }

        if (step.onlyThese)
        {
            // A pedal change goes out twice with the same bytes, first as command 0x10 and then as
            // 0x20; the switches use 0x20 alone.
            EXPECT_EQ (writes[0].command, 0x10);
            EXPECT_EQ (writes[1].command, 0x20);
        }
        else
        {
            for (auto& w : writes)
                EXPECT_EQ (w.command, 0x20);
        }
    }
}

TEST_F (RK4ConfigurationTest, BoxChangesWithin500msOfALoadSendNothing)
{
    connect();
    openAndLoad();

    // The first load came from the view's own timer, the second from the
    // processor's message after it has read the controller again.
    for (int load = 0; load < 2; ++load)
    {
        SCOPED_TRACE (load);

        if (load == 1)
        {
            // Lets the first round's waiting time run out well before the new load starts it
            // again.
            clock.advance (1000);
            pumpMessages (150);
            view->getStatusLine().setText ({}, juce::dontSendNotification);
            processor->scheduleParameterRequest();
            ASSERT_TRUE (pumpUntil ([&] { return view->getStatusLine().getText() == loadStatus; }));
            pumpMessages (30);
        }

        simulator.rk4Device.clear();
        change (view->getModeBox (0), 1);
        // The first change falls at 0 ms and the second at 499 ms after the load, both inside the
        // window. Flushing after it has closed shows that they were dropped rather than put off.
        clock.advance (499);
        pumpMessages (120);
        change (view->getTargetBox (1), 4);
        clock.advance (1);
        pumpMessages (150);
        flushQueue();
        EXPECT_TRUE (assignments().empty());

        // Takes item 5 because the box already stands on 4, and choosing 4 again would give no
        // change notice.
        change (view->getTargetBox (1), 5);
        flushQueue();
        ASSERT_EQ (assignments().size(), 1u);
        EXPECT_EQ (assignments()[0].parameter, 1);
        EXPECT_EQ (assignments()[0].data[2], 5);
    }
}

TEST_F (RK4ConfigurationTest, ThreeQuickChangesSendThreeIdenticalLeftRecords10msApart)
{
    connect();
    openLoadAndSettle();

    // The clock stands still across the three changes, so they count as made at the same moment;
    // each one asks for a record of the left switch.
    change (view->getControllerBox (0), 12);
    change (view->getTargetBox (0), 2);
    change (view->getModeBox (0), 1);
    const auto start = KVClock::counter();

    elapse (9);
    EXPECT_TRUE (assignments().empty());
    elapse (1);
    flushQueue();

    const auto writes = assignments();
    ASSERT_EQ (writes.size(), 3u);

    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (writes[i].parameter, 0);
        EXPECT_EQ (writes[i].command, 0x20);
        // Even the first record carries all three changes. Mode item 1 goes out as byte 2, that is
        // index + 1, as 0 is kept for patch select.
        EXPECT_EQ (writes[i].data, record (2, 2, 12, "CC12"));
        EXPECT_EQ (writes[i].arrivedAt - start, 10u * (i + 1));
    }
}

TEST_F (RK4ConfigurationTest, TheStatusTextClearsAfter4000ms)
{
    connect();
    openAndLoad();

    // The 4000 ms count from the load's text, as the clock has not moved since openAndLoad() saw
    // it.
    clock.advance (3999);
    pumpMessages (150);
    EXPECT_EQ (view->getStatusLine().getText(), loadStatus);

    clock.advance (1);
    EXPECT_TRUE (pumpUntil ([&] { return view->getStatusLine().getText().isEmpty(); }));

    view->showStatus ("Shown");
    EXPECT_EQ (view->getStatusLine().getText(), "Shown");
    view->showStatus ({});
    EXPECT_EQ (view->getStatusLine().getText(), "") << "an empty text clears at once";
}

TEST_F (RK4ConfigurationTest, ThePedalsControllerMovesTheLevelBar)
{
    connect();
    openLoadAndSettle();
    // The bar's level is kept in its look-and-feel object, so the test reads it there.
    auto& bar = dynamic_cast<RK4SliderLabelLookAndFeel&> (view->getPedalLevelBar().getLookAndFeel());
    ASSERT_EQ (view->getPedalControllerBox().getSelectedId() - 1, 7);

    struct Case { const char* name; int selectedId; int value; float bar; };
    // The level is the value divided by 128, so 64 gives 0.5 and the top value 127 stays just
    // below 1. The order counts: in the second case no controller is chosen, and the bar must keep
    // the 0.5 of the first instead of going to 100 / 128.
    const Case cases[] = {
        { "half way",                   8, 64, 0.5f },
        { "no pedal controller chosen", 0, 100, 0.5f },
        { "a quarter",                  8, 32, 0.25f },
        { "another controller moves",   9, 32, 0.25f },
        { "top",                        8, 127, 127.0f / 128.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Chosen without a notice, as a notice would send a pedal record and break the last check.
        view->getPedalControllerBox().setSelectedId (c.selectedId, juce::dontSendNotification);
        simulator.rk4Device.sendController (1, c.selectedId == 9 ? 9 : 7, c.value);
        // Waits until the processor holds the value, so that the view can find it there when the
        // clock moves on below.
        ASSERT_TRUE (pumpUntil ([&] { return processor->getControllerValue (c.selectedId == 9 ? 9 : 7) == c.value; }));
        pumpMessages (30);
        elapse (10);
        EXPECT_FLOAT_EQ (bar.barValue, c.bar);
    }

    EXPECT_TRUE (assignments().empty()) << "the level bar sends nothing";
}

TEST_F (RK4ConfigurationTest, LosingTheControllerDisablesEveryControlAndFindingItEnablesThem)
{
    connect();
    openLoadAndSettle();

    auto controls = [&]
    {
        // Thirteen controls: four single ones and three boxes for each of the three switches.
        juce::Array<juce::Component*> all { &view->getPedalControllerBox(), &view->getPedalTargetBox(),
                                            &view->getCalibrateButton(), &view->getPatchSelectToggle() };
        for (int s = 0; s < 3; ++s)
            all.addArray (juce::Array<juce::Component*> { &view->getControllerBox (s), &view->getTargetBox (s), &view->getModeBox (s) });
        return all;
    };

    auto enabledCount = [&]
    {
        int n = 0;
        for (auto* c : controls())
            n += c->isEnabled() ? 1 : 0;
        return n;
    };

    ASSERT_EQ (enabledCount(), controls().size());

    // The central processor passes on the system's news of a changed device list.
    simulator.unplugRK4();
    processor->deviceEvent (nullptr, 1);
    EXPECT_TRUE (pumpUntil ([&] { return enabledCount() == 0; }));

    simulator.plugInRK4();
    processor->deviceEvent (nullptr, 1);
    EXPECT_TRUE (pumpUntil ([&] { return enabledCount() == controls().size(); }));
}

TEST_F (RK4ConfigurationTest, CalibratePedalOpensTheWizardAndALostControllerClosesIt)
{
    connect();
    openLoadAndSettle();

    click (view->getCalibrateButton());
    auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_NE (dynamic_cast<CalibratePedalComponent*> (dialog->getContentComponent()), nullptr);
    EXPECT_TRUE (processor->isCalibrationToolOpen());

    // Command message 0 is how the view hears of a lost controller. It is posted, so the closing
    // is awaited, and both the dialog and the processor's flag have to be cleared.
    view->postCommandMessage (0);
    EXPECT_TRUE (pumpUntil ([&] { return juce::Component::getCurrentlyModalComponent() == nullptr
                                          && ! processor->isCalibrationToolOpen(); }));
}

TEST_F (RK4ConfigurationTest, ClosingTheViewWhileTheControllerStreamsDetachesIt)
{
    connect();
    openAndLoad();
    EXPECT_EQ (processor->getConfigurationView(), view.get());

    juce::Component window;
    processor->setConfigurationWindow (&window, view.get());

    for (int i = 0; i < 20; ++i)
        simulator.rk4Device.sendController (1, 7, i);

    // Called directly instead of pumping, so the messages for the view are still waiting when it
    // is deleted.
    processor->handleIncomingMessages();   // commands for the view are on their way
    view = nullptr;

    // Checked before any pumping: the view's destructor has to clear both pointers itself, or
    // later messages could reach a deleted component.
    EXPECT_EQ (processor->getConfigurationView(), nullptr);
    EXPECT_EQ (processor->getConfigurationWindow(), nullptr);

    for (int i = 0; i < 20; ++i)
        simulator.rk4Device.sendController (1, 7, 127 - i);

    pumpMessages (100);
    // The second burst ends with 127 - 19 = 108, which shows that the processor goes on reading
    // with no view attached.
    EXPECT_EQ (processor->getControllerValue (7), 108);
}
