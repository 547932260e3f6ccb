// The pedal calibration wizard in its dialog, opened by the real
// foot-controller processor on the ports of the simulated RK-4, which
// reports the pedal as controllers 3 and 35 and records every write.
#include "support/ChannelStandIns.h"
#include "support/HardwareSimulator.h"
#include "support/KVTestFixture.h"
#include "support/ScopedVirtualMidiDevices.h"

#include "device/models/GuitarStatus.h"
#include "firmware/RK4Processor.h"
#include "ui/look/DefaultDialogWindow.h"
#include "ui/look/KVGlowyLookAndFeel.h"
#include "ui/library/rk4/CalibratePedalComponent.h"

namespace
{
    using Bytes = std::vector<juce::uint8>;

    /** What a test does next in the dialog. */
    enum class Do { read, next, recalibrate, save, dontSave, closeButton };

    // A plain aggregate, so the tables can write { Do::next } and leave the reading at 0. Readings
    // are 14-bit values, from 0 to 16383.
    struct Action
    {
        Do what;
        int reading = 0;   ///< the pedal value the controller reports, for Do::read
    };
}

class CalibratePedalComponentTest : public KVTestFixture,
                                    private juce::Timer
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        status.setHardwareOwner (true);
        status.setPortConnected (true);

        // The device is plugged in before the processor is made, and the timer starts before the
        // waits: connecting and detecting advance only through the timer callback, so without it
        // both waits would time out.
        simulator.plugInRK4();
        processor = std::make_unique<RK4Processor> (&context);
        startTimer (20);

        ASSERT_TRUE (pumpUntil ([&] { return processor->isConnected() && processor->isDetected(); }));
        // Byte 2 of record 3 starts out as 0xff here; waiting for it to change keeps that exchange
        // from overlapping with a test.
        ASSERT_TRUE (pumpUntil ([&] { return processor->getLatestRecord (3)[2] != 0xff; }));
    }

    void TearDown() override
    {
        // The timer stops before the processor goes, so no callback runs during its destruction.
        stopTimer();
        processor = nullptr;
        KVTestFixture::TearDown();
    }

    /** The central processor's part: the drain of the input and the 20 ms refresh. */
    void timerCallback() override
    {
        // One test destroys the processor while this timer is still running.
        if (processor == nullptr)
            return;

        // Input is drained first, so the refresh works with the newest controller values.
        processor->handleIncomingMessages();
        processor->handleTimedRefresh (juce::Time::currentTimeMillis());
    }

    DefaultDialogWindow* dialog() const
    {
        return dynamic_cast<DefaultDialogWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    CalibratePedalComponent* wizard() const
    {
        auto* d = dialog();
        // Null once the dialog has gone or when it holds other content. The helpers below use the
        // result unchecked, so they need an open wizard.
        return d != nullptr ? dynamic_cast<CalibratePedalComponent*> (d->getContentComponent()) : nullptr;
    }

    void open()
    {
        // Forgetting earlier writes makes the counts start anew: entry 0 of the calibration mode
        // writes is then the one that enters the mode, and later entries are those that leave it.
        simulator.rk4Device.clear();
        CalibratePedalComponent::openFor (*processor);
        ASSERT_NE (wizard(), nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return calibrationModeWrites().size() == 1; }));
    }

    juce::String prompt() const
    {
        // Takes the first label among the children as the prompt.
        for (auto* c : wizard()->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (c))
                return label->getText();
        return "(no prompt)";
    }

    /** The buttons stand at x 50 (save), 175 (middle) and 300 (recalibrate). */
    juce::TextButton* buttonAt (int x) const
    {
        // Matches the left edge exactly and gives null for any other position; a layout change in
        // the wizard has to be followed here and in the callers.
        for (auto* c : wizard()->getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (c); b != nullptr && b->getX() == x)
                return b;
        return nullptr;
    }

    /** "S", "M:<text>", "R" for each visible button, e.g. "M:Next". */
    juce::String visibleButtons() const
    {
        // The order is fixed and a single space separates the entries, so the last step reads
        // "S:Save M:Don't Save R:Recalibrate" and a wizard without visible buttons gives an empty
        // string.
        juce::StringArray shown;
        if (buttonAt (50)->isVisible())   shown.add ("S:" + buttonAt (50)->getButtonText());
        if (buttonAt (175)->isVisible())  shown.add ("M:" + buttonAt (175)->getButtonText());
        if (buttonAt (300)->isVisible())  shown.add ("R:" + buttonAt (300)->getButtonText());
        return shown.joinIntoString (" ");
    }

    void click (int x)
    {
        auto* button = buttonAt (x);
        // A click triggered from code does not need a visible button, so this check keeps a test
        // from taking a step the user could not. The click itself arrives as a message, hence the
        // pumping.
        ASSERT_TRUE (button->isVisible()) << "clicked a hidden button";
        button->triggerClick();
        pumpMessages (30);
    }

    void perform (const Action& a)
    {
        switch (a.what)
        {
            case Do::read:
                // The high seven bits go out first and the low seven complete the reading: 130 is
                // sent as 1 and 2 (1 * 128 + 2), 500 as 3 and 116.
                simulator.rk4Device.sendController (1, 3, (a.reading >> 7) & 0x7f);
                simulator.rk4Device.sendController (1, 35, a.reading & 0x7f);
                ASSERT_TRUE (pumpUntil ([&] { return processor->liveValue == a.reading; }));
                pumpMessages (30);   // the view's update follows the processor's
                break;

            case Do::next:        click (175); break;
            // The same middle button as Next; which of the two it means depends on the step the
            // wizard has reached.
            case Do::dontSave:    click (175); break;
            case Do::recalibrate: click (300); break;
            case Do::save:        click (50); break;
            case Do::closeButton: dialog()->closeButtonPressed(); break;
        }
    }

    // Returns copies in the order the device received them, so an index into the result is also a
    // position in time.
    std::vector<SimulatedRK4::Write> writesOf (int group, int parameter, int index) const
    {
        std::vector<SimulatedRK4::Write> found;
        for (auto& w : simulator.rk4Device.getWrites())
            if (w.group == group && w.parameter == parameter && w.index == index)
                found.push_back (w);
        return found;
    }

    std::vector<SimulatedRK4::Write> calibrationModeWrites() const   { return writesOf (0, 127, 0); }

    /** Closed: the dialog is gone and the controller told to leave calibration
        mode, once by the view's going and once before by the processor when
        the dialog was ended through it.
    */
    void expectClosedAndLeft (size_t timesLeft)
    {
        // The 1 stands for the write that entered the mode. After the expected count is reached,
        // another 50 ms lets a surplus write arrive, and only then is the count compared exactly:
        // with timesLeft 2, three writes in all.
        ASSERT_TRUE (pumpUntil ([&] { return dialog() == nullptr && ! processor->isCalibrationToolOpen(); }));
        ASSERT_TRUE (pumpUntil ([&] { return calibrationModeWrites().size() >= 1 + timesLeft; }));
        pumpMessages (50);
        ASSERT_EQ (calibrationModeWrites().size(), 1 + timesLeft);

        // Starts at 1 to skip the entering write, whose data is 1 rather than 0.
        for (size_t i = 1; i <= timesLeft; ++i)
        {
            EXPECT_EQ (calibrationModeWrites()[i].data, Bytes ({ 0 }));
            EXPECT_EQ (calibrationModeWrites()[i].command, 0x10);
        }
    }

    // The order of these members is needed: the simulator is built on the devices and the context
    // on the status, and the processor uses the context.
    ScopedVirtualMidiDevices devices;
    HardwareSimulator simulator { devices };
    GuitarStatus status;
    ModelContext context { &status };
    std::unique_ptr<RK4Processor> processor;
};

TEST_F (CalibratePedalComponentTest, OpensInCalibrationModeAndWaitsForTheFirstReading)
{
    open();

    EXPECT_EQ (calibrationModeWrites()[0].data, Bytes ({ 1 }));
    EXPECT_EQ (calibrationModeWrites()[0].command, 0x10);
    EXPECT_TRUE (calibrationModeWrites()[0].checksumOk);

    EXPECT_EQ (dialog()->getName(), "Calibrate Pedal");
    EXPECT_EQ (dialog()->getBackgroundColour(), juce::Colour (0xff555555));
    EXPECT_EQ (wizard()->getWidth(), 450);
    EXPECT_EQ (wizard()->getHeight(), 115);
    auto* look = dynamic_cast<KVGlowyLookAndFeel*> (&wizard()->getLookAndFeel());
    ASSERT_NE (look, nullptr);
    EXPECT_EQ (look->getStyle(), 0);

    EXPECT_EQ (prompt(), "Move pedal to its minimum setting.");
    EXPECT_EQ (visibleButtons(), "");

    // Half a reading (the high bits alone) does not count as one.
    simulator.rk4Device.sendController (1, 3, 64);
    // Long enough for several 20 ms callbacks, so the half reading has been drained and was
    // ignored, not just still waiting.
    pumpMessages (150);
    EXPECT_EQ (visibleButtons(), "");

    // Ending through the processor sends the leaving write twice, once from the processor and once
    // from the view.
    processor->closeCalibrationTool();
    expectClosedAndLeft (2);
}

TEST_F (CalibratePedalComponentTest, StepsFollowTheReadingsAndSaveWritesMaximumThenMinimum)
{
    struct Step { Action action; const char* prompt; const char* buttons; };
    // One continuous run in a single dialog, where each row depends on those before it. Successive
    // readings differ, so the wait in perform cannot succeed on an old value. Prompts are compared
    // exactly, including the space that follows the sentence after Next but not after Recalibrate.
    // The 16000 at the question changes neither the prompt nor the buttons.
    const Step steps[] = {
        { { Do::read, 8191 },   "Move pedal to its minimum setting. Value: 8191",   "M:Next" },
        { { Do::read, 130 },    "Move pedal to its minimum setting. Value: 130",    "M:Next" },
        { { Do::next },         "Move pedal to its maximum setting. ",              "" },
        { { Do::read, 16383 },  "Move pedal to its maximum setting. Value: 16383",  "M:Next" },
        { { Do::next },         "Save calibration? ",                               "S:Save M:Don't Save R:Recalibrate" },
        { { Do::read, 16000 },  "Save calibration? ",                               "S:Save M:Don't Save R:Recalibrate" },
        { { Do::recalibrate },  "Move pedal to its minimum setting.",               "" },
        { { Do::read, 130 },    "Move pedal to its minimum setting. Value: 130",    "M:Next" },
        { { Do::next },         "Move pedal to its maximum setting. ",              "" },
        { { Do::read, 16383 },  "Move pedal to its maximum setting. Value: 16383",  "M:Next" },
        { { Do::next },         "Save calibration? ",                               "S:Save M:Don't Save R:Recalibrate" },
    };

    open();

    for (auto& step : steps)
    {
        SCOPED_TRACE (step.prompt);
        perform (step.action);
        EXPECT_EQ (prompt(), step.prompt);
        EXPECT_EQ (visibleButtons(), step.buttons);

        // Going back discards both limits at once, not only the minimum that is asked for next.
        if (step.action.what == Do::recalibrate)
            { EXPECT_TRUE (processor->isCalibrationMinimumUnset() && processor->isCalibrationMaximumUnset()); }
    }

    EXPECT_EQ (processor->calibrationAtMinimum, 130);
    EXPECT_EQ (processor->calibrationAtMaximum, 16383);
    EXPECT_TRUE (writesOf (0, 1, 0).empty()) << "nothing is written before Save";

    perform ({ Do::save });
    expectClosedAndLeft (2);

    // Maximum, then minimum, each as its high and low seven bits.
    const auto writes = simulator.rk4Device.getWrites();
    std::vector<std::pair<int, Bytes>> limits;
    for (auto& w : writes)
        if (w.group == 0 && w.parameter == 1)
            limits.push_back ({ w.index, w.data });

    // Index 0 carries the maximum, 16383 = 127 * 128 + 127, and index 2 the minimum, 130 = 1 * 128
    // + 2. Comparing whole lists also fails on a reversed order or an additional write.
    const std::vector<std::pair<int, Bytes>> expected { { 0, { 0x7f, 0x7f } }, { 2, { 0x01, 0x02 } } };
    EXPECT_EQ (limits, expected);
    EXPECT_EQ (writesOf (0, 1, 0)[0].command, 0x20);
    EXPECT_TRUE (writesOf (0, 1, 2)[0].checksumOk);
}

TEST_F (CalibratePedalComponentTest, ClosingInAnyStepLeavesCalibrationModeAndSavesNothing)
{
    // timesLeft is 1 when the close button ends the dialog, and 2 for Don't Save, which ends it
    // through the processor as Save does.
    struct Case { const char* name; std::vector<Action> actions; size_t timesLeft; };
    const Case cases[] = {
        { "before any reading, close button",  { { Do::closeButton } }, 1 },
        { "taking the minimum, close button",  { { Do::read, 500 }, { Do::closeButton } }, 1 },
        { "taking the maximum, close button",  { { Do::read, 500 }, { Do::next }, { Do::read, 9000 }, { Do::closeButton } }, 1 },
        { "at the question, close button",     { { Do::read, 500 }, { Do::next }, { Do::read, 9000 }, { Do::next }, { Do::closeButton } }, 1 },
        { "at the question, Don't Save",       { { Do::read, 500 }, { Do::next }, { Do::read, 9000 }, { Do::next }, { Do::dontSave } }, 2 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case reopens the wizard on the same processor, so anything left behind by one case
        // would show in the next.
        open();

        for (auto& a : c.actions)
            perform (a);

        expectClosedAndLeft (c.timesLeft);
        // Both limits are checked, index 0 for the maximum and index 2 for the minimum, as a lone
        // write of either would already alter the calibration.
        EXPECT_TRUE (writesOf (0, 1, 0).empty() && writesOf (0, 1, 2).empty());

        // Whatever the controller still reports afterwards reaches no view.
        simulator.rk4Device.sendController (1, 35, 5);
        pumpMessages (60);
    }

    // Open again after all that: a fresh start.
    open();
    EXPECT_EQ (prompt(), "Move pedal to its minimum setting.");
    EXPECT_TRUE (processor->isCalibrationMinimumUnset());
}

TEST_F (CalibratePedalComponentTest, TheProcessorGoingFirstClosesTheDialogAndLeavesCalibrationMode)
{
    open();
    perform ({ Do::read, 700 });

    processor = nullptr;
    // No messages are pumped in between: the dialog has to be gone by the time the destructor
    // returns, since its wizard works on that processor.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    // The write still has to travel to the simulated device, so it is awaited. At least one
    // leaving write is required here, without fixing how many.
    ASSERT_TRUE (pumpUntil ([&] { return calibrationModeWrites().size() >= 2; }));
    EXPECT_EQ (calibrationModeWrites()[1].data, Bytes ({ 0 }));
}
