// The controller debugger over the real processor and play model, with the
// simulated receiver answering its writes. Block processing runs as on the
// path without a sound card: every 20 ms on the message thread, or, where a
// test races the debugger's end against it, on a thread of its own.
#include "support/ProcessorWireFixture.h"
#include "support/ScriptedPresenter.h"

#include "device/models/HardwareParameters.h"
#include "ui/host/dialogs/KVControllerDebuggerComponent.h"

#include <atomic>
#include <thread>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    template <typename Type>
    Type* childWhere (juce::Component& parent, std::function<bool (Type&)> matches)
    {
        for (auto* c : parent.getChildren())
            if (auto* t = dynamic_cast<Type*> (c); t != nullptr && matches (*t))
                return t;

        return nullptr;
    }

    /** True when the peer heard the write of the parameter with the value as
        controller 31 then 63 on MIDI channel 8.
    */
    bool heardWrite (const SimulatedPeer& peer, int parameter, int value)
    {
        const auto wire = peer.getReceivedBytes();

        for (size_t i = 0; i + 1 < wire.size(); ++i)
            if (wire[i] == Bytes { 0xb7, 0x1f, (juce::uint8) parameter }
                 && wire[i + 1] == Bytes { 0xb7, 0x3f, (juce::uint8) value })
                return true;

        return false;
    }
}

class KVControllerDebuggerComponentTest : public ProcessorWireFixture,
                                          private juce::Timer
{
protected:
    void TearDown() override
    {
        stopTimer();
        debugger = nullptr;
        ProcessorWireFixture::TearDown();
    }

    /** Opens the debugger with block processing on the 20 ms timer; waits
        until the command box's first choice has arrived.
    */
    void open()
    {
        startTimer (20);
        debugger = std::make_unique<KVControllerDebuggerComponent> (processor.get());
        ASSERT_TRUE (pumpUntil ([this] { return statusText() != "Ready"; }));
    }

    void timerCallback() override      { block(); }

    juce::Label* labelAt (int x, int y)
    {
        return childWhere<juce::Label> (*debugger, [x, y] (juce::Label& l) { return l.getPosition() == juce::Point<int> (x, y); });
    }

    juce::String statusText()           { return labelAt (10, 102)->getText(); }
    juce::String responseText()         { return labelAt (170, 68)->getText(); }

    juce::Button& button (const juce::String& text)
    {
        return *childWhere<juce::Button> (*debugger, [&] (juce::Button& b) { return b.getButtonText() == text; });
    }

    juce::ComboBox& commandBox()        { return *childWhere<juce::ComboBox> (*debugger, [] (juce::ComboBox&) { return true; }); }

    juce::StringArray logLines()
    {
        return childWhere<AlertLogListBox> (*debugger, [] (AlertLogListBox&) { return true; })->getLines();
    }

    /** The log as one text, so that a failure shows it. */
    juce::String logText()              { return logLines().joinIntoString ("|"); }

    /** Clicks arrive asynchronously, as from the mouse. */
    void click (const juce::String& text)
    {
        button (text).triggerClick();
        pumpMessages (10);
    }

    void send (const juce::String& valueText)
    {
        childWhere<juce::TextEditor> (*debugger, [] (juce::TextEditor&) { return true; })->setText (valueText);
        click ("Send");
    }

    bool logs (const juce::String& line)
    {
        return pumpUntil ([&] { return logLines().contains (line); });
    }

    ScriptedPresenter presenter;
    std::unique_ptr<KVControllerDebuggerComponent> debugger;
};

TEST_F (KVControllerDebuggerComponentTest, OpensOnTheFirstParameterOfTheTableAndLeavesNothingBehind)
{
    auto* defaultBefore = &juce::LookAndFeel::getDefaultLookAndFeel();

    debugger = std::make_unique<KVControllerDebuggerComponent> (processor.get());
    EXPECT_EQ (debugger->getWidth(), 450);
    EXPECT_EQ (debugger->getHeight(), 350);
    EXPECT_EQ (p().getControllerCommandListener(), debugger.get());
    EXPECT_NE (dynamic_cast<KVGlowyLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    // The first choice arrives asynchronously.
    EXPECT_EQ (statusText(), "Ready");
    ASSERT_TRUE (pumpUntil ([this] { return statusText() != "Ready"; }));
    EXPECT_EQ (statusText(), "INIT_MODE id: 4 - Controller mode. 0:simple, 1:hardware, 2:software");

    auto& box = commandBox();
    // Every row of the hardware parameter table, in its stored order.
    ASSERT_EQ (box.getNumItems(), HardwareParameter::getTableSize());
    EXPECT_EQ (box.getItemText (0), "4 INIT_MODE Controller mode. 0:simple, 1:hardware, 2:software");
    EXPECT_EQ (box.getItemText (2), "6 GUITAR_NAVIGATION ");
    EXPECT_EQ (box.getItemText (21), "110 EDG_ENABLE_FRETLIM Hand position logic on/off");
    EXPECT_EQ (box.getItemText (box.getNumItems() - 1), "107 PTCCHKS_LSB Patches checksum LSB");
    EXPECT_EQ (box.getSelectedId(), 1);

    debugger = nullptr;
    EXPECT_EQ (p().getControllerCommandListener(), nullptr);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), defaultBefore);
}

TEST_F (KVControllerDebuggerComponentTest, SendWritesTheValueWithinADataByteAndShowsTheAnswer)
{
    open();

    struct Case { const char* text; int sent; };
    const Case cases[] = { { "5", 5 }, { "abc", 0 }, { "300", 127 }, { "-4", 0 }, { "12x", 12 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        simulator.receiver.clearReceived();
        const juce::String value (c.sent);

        send (c.text);
        EXPECT_TRUE (logLines().contains ("Sending Command: 4 value: " + value)) << logText();
        ASSERT_TRUE (pumpUntil ([&] { return heardWrite (simulator.receiver, 4, c.sent); }));
        ASSERT_TRUE (logs ("Got reponse: " + value));
        EXPECT_EQ (responseText(), value);

        click ("Clear log");
        EXPECT_TRUE (logLines().isEmpty());
    }
}

TEST_F (KVControllerDebuggerComponentTest, OnlyReportsOfTheChosenParameterReachTheLog)
{
    open();

    // EDG_SENS, the 17th row.
    commandBox().setSelectedId (17, juce::sendNotificationSync);
    EXPECT_EQ (statusText(), "EDG_SENS id: 60 - String sensitivity");

    simulator.receiver.reportParameter (HardwareParameter::INIT_MODE, 2);
    simulator.receiver.reportParameter (HardwareParameter::EDG_SENS, 37);
    simulator.receiver.reportParameter (HardwareParameter::BATTERY_VOLTAGE, 90);

    ASSERT_TRUE (logs ("Got reponse: 37"));
    pumpMessages (100);
    EXPECT_EQ (logText(), "Got reponse: 37");
    EXPECT_EQ (responseText(), "37");

    // With no parameter chosen, nothing is sent and no report is shown.
    commandBox().setSelectedId (0, juce::sendNotificationSync);
    simulator.receiver.clearReceived();
    send ("1");
    simulator.receiver.reportParameter (HardwareParameter::EDG_SENS, 38);
    pumpMessages (200);
    EXPECT_EQ (logText(), "Got reponse: 37|No Command selected. Please select a Command.");
    EXPECT_FALSE (heardWrite (simulator.receiver, HardwareParameter::EDG_SENS, 1));
}

TEST_F (KVControllerDebuggerComponentTest, AWriteWithoutAnAnswerLogsNoAck)
{
    open();

    // Any answer counts: a refused value comes back as the value kept.
    struct Case { SimulatedPeer::WriteAnswer answer; const char* line; };
    const Case cases[] = { { SimulatedPeer::WriteAnswer::ignore, "No ack. " },
                           { SimulatedPeer::WriteAnswer::refuse, "Got reponse: 2" } };

    simulator.receiver.setParameter (HardwareParameter::INIT_MODE, 2);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        click ("Clear log");
        simulator.receiver.setWriteAnswer (c.answer);

        send ("1");
        ASSERT_TRUE (logs (c.line)) << logText();
        pumpMessages (100);
        EXPECT_EQ (logText(), "Sending Command: 4 value: 1|" + juce::String (c.line));
    }
}

TEST_F (KVControllerDebuggerComponentTest, OptionsMenuClearsCopiesAndSavesTheLog)
{
    open();
    EXPECT_EQ (debugger->getMenuBarNames(), juce::StringArray ("Options"));

    debugger->appendToLog ("first");
    debugger->appendToLog ("second");

    debugger->menuItemSelected (2, 0);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "first\r\nsecond");

    juce::TemporaryFile target (".txt");
    presenter.answerFileWith (target.getFile());
    debugger->menuItemSelected (3, 0);
    EXPECT_EQ (target.getFile().loadFileAsString(), "first\r\nsecond");

    debugger->menuItemSelected (1, 0);
    EXPECT_TRUE (logLines().isEmpty());
}

TEST_F (KVControllerDebuggerComponentTest, NothingReachesAClosedDebuggerWhileReportsStream)
{
    // Block processing on a thread of its own, as an audio device runs it.
    std::atomic<bool> running { true };
    std::thread audio ([this, &running]
    {
        juce::AudioBuffer<float> buffer (2, 64);

        while (running)
        {
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi, false);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    for (int round = 0; round < 20; ++round)
    {
        debugger = std::make_unique<KVControllerDebuggerComponent> (processor.get());
        pumpMessages (5);

        // A write that is never answered keeps the debugger as its judge
        // until it expires, long after the debugger is gone.
        simulator.receiver.setWriteAnswer (round % 2 == 0 ? SimulatedPeer::WriteAnswer::ignore
                                                          : SimulatedPeer::WriteAnswer::acknowledge);
        send (juce::String (round));

        for (int i = 0; i < 20; ++i)
            simulator.receiver.reportParameter (HardwareParameter::INIT_MODE, i);

        debugger = nullptr;
        EXPECT_EQ (p().getControllerCommandListener(), nullptr);

        for (int i = 0; i < 20; ++i)
            simulator.receiver.reportParameter (HardwareParameter::INIT_MODE, i);
    }

    // Long enough for the unanswered writes to run out of retries.
    pumpMessages (1500);
    running = false;
    audio.join();
    EXPECT_EQ (p().getControllerCommandListener(), nullptr);
}
