/*
 * Checks what a processor sets up on construction and undoes on destruction: a named lock shared
 * with another program, a delayed one-time initialisation, and updates that merge value changes. A
 * subclass counts the callbacks, and a helper process takes or probes the lock from outside. Timer
 * callbacks are called directly where waiting would be slow, while asynchronous updates need the
 * message loop to be pumped before they run.
 */
#include "device/channels/KVProcessor.h"
#include "device/values/ZIntWithValid.h"
#include "base/AppInstanceLock.h"
#include "base/KVContext.h"
#include "support/ChannelStandIns.h"
#include "support/KVTestFixture.h"
#include "support/ManualClock.h"

#include <atomic>
#include <thread>

namespace
{
    // The lock the separate foot-controller utility takes (in the test's data root).
    juce::String utilityLock()   { return AppInstanceLock::lockNameFor ("RK4Utility"); }

    // Fills in the abstract parts of the processor with counters and empty logging, so a test can
    // see when the base class calls them.
    struct RecordingProcessor final : public KVProcessor
    {
        using KVProcessor::KVProcessor;
        // A pending update would call handleAsyncUpdate(), which belongs to this class, so it has
        // to be cancelled before this part of the object is gone.
        ~RecordingProcessor() override  { cancelPendingUpdate(); }

        void handleAsyncUpdate() override   { ++asyncUpdates; }
        void initialize() override          { ++initialisations; }

        void logMidiMessage (const juce::MidiMessage&, const juce::String&) override {}
        void logMessage (KVMessage*, const juce::String&) override {}
        void logText (const juce::String&) override {}
        bool isComLogOn() override { return false; }

        bool onlyInstance() const   { return isOnlyInstance; }

        std::atomic<int> asyncUpdates { 0 };
        int initialisations = 0;
    };

    struct RecordingLogger final : public juce::Logger
    {
        RecordingLogger()   { juce::Logger::setCurrentLogger (this); }
        ~RecordingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
        void logMessage (const juce::String& message) override  { lines.add (message); }
        juce::StringArray lines;
    };

    /** Asks a separate process whether it could take the lock right now. */
    juce::String lockStateSeenFromAnotherProcess()
    {
        juce::ChildProcess probe;

        // This text equals neither "locked" nor "busy", so a helper that fails to start fails the
        // comparison and names the reason.
        if (! probe.start (juce::StringArray { KV_LOCK_HOLDER_PATH, "try", utilityLock() }))
            return "helper did not start";

        // Reads until the helper's output ends. "locked" means that it could take the lock, "busy"
        // that somebody else holds it.
        return probe.readAllProcessOutput().trim();
    }
}

class KVProcessorTest : public KVTestFixture
{
protected:
    BareContext context;
    ManualClock clock;
    // As a fixture member it is installed before a test body builds its processor, so lines logged
    // by the constructor are caught too.
    RecordingLogger logger;
};

TEST_F (KVProcessorTest, AloneItHoldsTheUtilityLockForItsLifetime)
{
    // The lock must be free at the start, or the later "busy" would say nothing about the
    // processor.
    ASSERT_EQ (lockStateSeenFromAnotherProcess(), "locked") << "lock left over from elsewhere";

    {
        RecordingProcessor processor (&context);
        EXPECT_TRUE (processor.onlyInstance());
        EXPECT_TRUE (logger.lines.isEmpty());
        EXPECT_EQ (lockStateSeenFromAnotherProcess(), "busy");
    }

    EXPECT_EQ (lockStateSeenFromAnotherProcess(), "locked");
}

TEST_F (KVProcessorTest, AnotherProgramHoldingTheLockIsLoggedOnceAndConstructionGoesOn)
{
    juce::ChildProcess holder;
    ASSERT_TRUE (holder.start (juce::StringArray { KV_LOCK_HOLDER_PATH, "hold", utilityLock() }));

    char reply[7] = {};
    // Waits for the seven characters of "locked\n", so the other process is known to hold the lock
    // before the processor is built.
    ASSERT_EQ (holder.readProcessOutput (reply, (int) sizeof (reply)), (int) sizeof (reply));
    // The buffer has no room for a terminating zero, so the length must be passed along.
    ASSERT_EQ (juce::String (reply, sizeof (reply)), "locked\n");

    {
        RecordingProcessor processor (&context);
        EXPECT_FALSE (processor.onlyInstance());
        EXPECT_EQ (logger.lines,
                   juce::StringArray ({ "1700000000000: Another instance of Korvelline Utility is running" }));

        // Failing to get the lock does not cut construction short: the timer for the delayed
        // initialisation is still started.
        EXPECT_TRUE (processor.isTimerRunning (1));
        EXPECT_EQ (processor.getTimerInterval (1), 3000);
    }

    // Ending a processor that never held the lock leaves the other program's lock alone.
    EXPECT_EQ (lockStateSeenFromAnotherProcess(), "busy");
    EXPECT_TRUE (holder.kill());
    // Waits for the process to be gone, since a holder still running could keep the lock into the
    // next test.
    holder.waitForProcessToFinish (5000);
}

TEST_F (KVProcessorTest, DeviceIsInitialisedOnceByTheDelayedTimer)
{
    {
        RecordingProcessor processor (&context);
        EXPECT_TRUE (processor.isTimerRunning (1));
        EXPECT_EQ (processor.getTimerInterval (1), 3000);

        // Timers 0 and 2 must not trigger the initialisation; it belongs to timer 1 alone.
        processor.timerCallback (0);
        processor.timerCallback (2);
        EXPECT_EQ (processor.initialisations, 0);

        processor.timerCallback (1);
        EXPECT_EQ (processor.initialisations, 1);
        // The timer would repeat every 3000 ms, so stopping it is what limits the initialisation
        // to one.
        EXPECT_FALSE (processor.isTimerRunning (1));
    }

    // Ended before the delay: never initialised, and no timer fires afterwards.
    auto processor = std::make_unique<RecordingProcessor> (&context);
    // 50 ms is well short of the 3000 ms delay, so the processor is destroyed with its timer still
    // running.
    pumpMessages (50);
    EXPECT_EQ (processor->initialisations, 0);
    processor.reset();
    pumpMessages (50);
}

TEST_F (KVProcessorTest, ValueChangesCollapseIntoOneAsyncUpdate)
{
    RecordingProcessor processor (&context);
    ZIntWithValid value (0, 0);
    value.addListener (&processor);

    value.setValue (1);
    value.setValue (2);
    // Nothing runs inside setValue() itself; the update waits for the message loop, which has not
    // been pumped yet.
    EXPECT_EQ (processor.asyncUpdates, 0);
    EXPECT_TRUE (pumpUntil ([&] { return processor.asyncUpdates > 0; }));
    // Goes on pumping after the first update, so that a second one would have time to show up.
    pumpMessages (20);
    EXPECT_EQ (processor.asyncUpdates, 1);

    // From another thread as well.
    std::thread worker ([&] { processor.valueChanged (value); processor.valueChanged (value); });
    // Both calls are finished before the loop is pumped again, so they must merge into a single
    // update.
    worker.join();
    EXPECT_TRUE (pumpUntil ([&] { return processor.asyncUpdates > 1; }));
    pumpMessages (20);
    EXPECT_EQ (processor.asyncUpdates, 2);

    value.removeListener (&processor);
}
