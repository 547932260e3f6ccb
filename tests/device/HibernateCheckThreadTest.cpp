/*
 * Exercises a checker that recognises a suspended machine by the size of the gap between two looks
 * at the clock. A large gap sets a resumed flag, starts a timer that later clears it, and notifies
 * change listeners. Two tests step a manual clock and call the look directly, one lets the real
 * thread do the looking, and the last one checks how the thread ends when a look is slow.
 */
#include "device/channels/HibernateCheckThread.h"
#include "support/KVTestFixture.h"
#include "support/ManualClock.h"

namespace
{
    // The thread flag starts true and a single callback on another thread turns it false for good.
    // It also stays true when nothing was called, so it means something only together with the
    // count.
    struct ChangeCounter final : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            ++count;
            onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        }

        int count = 0;
        bool onMessageThread = true;
    };
}

class HibernateCheckThreadTest : public KVTestFixture
{
protected:
    ManualClock clock;
};

// The limit is strict: a gap of 3000 ms is ignored and 3001 ms is reported. The look right after a
// report is not reported whatever its gap, and it re-arms the check, so three gaps of 5000 give
// true, false, true. A clock set forward counts like a suspension, while one set back does not.
TEST_F (HibernateCheckThreadTest, OnlyJumpsOverThreeSecondsAreReportedOncePerSuspension)
{
    struct Case
    {
        const char* what;
        std::vector<juce::int64> gaps;      // clock steps between looks
        // Holds one entry for each gap, at the same index.
        std::vector<bool> reported;         // whether each look broadcast
    };

    const std::vector<Case> cases {
        { "looks a second apart",        { 1000, 1000, 1000 },      { false, false, false } },
        { "exactly three seconds",       { 3000, 1000 },            { false, false } },
        { "just over three seconds",     { 3001, 1000 },            { true, false } },
        { "a second gap in a row",       { 5000, 5000, 1000, 5000 }, { true, false, false, true } },
        { "the look after re-arms",      { 5000, 5000, 5000 },      { true, false, true } },
        { "clock turned back",           { -60000, 1000 },          { false, false } },
        { "clock turned forward",        { 3600000 },               { true } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new checker for each case, so that no case inherits the unarmed state left by a
        // report.
        HibernateCheckThread checker;
        ChangeCounter counter;
        checker.addChangeListener (&counter);

        for (size_t i = 0; i < c.gaps.size(); ++i)
        {
            auto before = counter.count;
            clock.advance (c.gaps[i]);
            checker.lookAtClock();
            // Delivers a waiting change at once, so the count can be read without running the
            // message loop.
            checker.dispatchPendingMessages();

            EXPECT_EQ (counter.count - before, c.reported[i] ? 1 : 0) << "look " << i;
        }

        // The counter is destroyed before the checker, so it has to be unregistered first.
        checker.removeChangeListener (&counter);
    }
}

TEST_F (HibernateCheckThreadTest, ResumedHoldsUntilTheWindowTimerFires)
{
    HibernateCheckThread checker;
    EXPECT_FALSE (checker.hasResumed());

    clock.advance (3001);
    checker.lookAtClock();

    EXPECT_TRUE (checker.hasResumed());
    EXPECT_TRUE (checker.isTimerRunning (0));
    // The window lasts seven seconds; the test fires the callback by hand instead of waiting for
    // it.
    EXPECT_EQ (checker.getTimerInterval (0), 7000);

    checker.timerCallback (1);      // not the window's timer
    EXPECT_TRUE (checker.hasResumed());

    checker.timerCallback (0);
    EXPECT_FALSE (checker.hasResumed());
    EXPECT_FALSE (checker.isTimerRunning (0));

    // Ordinary looks leave it cleared; a new jump sets it again.
    clock.advance (1000);
    checker.lookAtClock();
    EXPECT_FALSE (checker.hasResumed());
    // The ordinary look just before has re-armed the check, so this gap of 4000 ms counts as a new
    // jump.
    clock.advance (4000);
    checker.lookAtClock();
    EXPECT_TRUE (checker.hasResumed());
}

TEST_F (HibernateCheckThreadTest, RunningThreadBroadcastsAJumpOnTheMessageThread)
{
    HibernateCheckThread checker;
    ChangeCounter counter;
    checker.addChangeListener (&counter);

    checker.startThread();
    pumpMessages (300);             // let it take its first look
    clock.advance (10000);

    ASSERT_TRUE (pumpUntil ([&] { return counter.count > 0; }));
    // Later looks see no further gap because the manual clock stands still again.
    EXPECT_EQ (counter.count, 1);
    EXPECT_TRUE (counter.onMessageThread);
    EXPECT_TRUE (checker.hasResumed());

    // Measured in real time, not on the manual clock. The 2000 ms is only the limit for stopping.
    auto start = juce::Time::getMillisecondCounter();
    checker.stopThread (2000);
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 500u);   // wakes from its wait

    checker.removeChangeListener (&counter);
}

TEST (HibernateCheckThreadStop, StoppingWaitsForTheLookInProgressHoweverLongItTakes)
{
    // A machine so busy that one look at the clock takes longer than a
    // stop should ever wait: the look ends, the thread is not killed.
    struct SlowClock final : public KVClock
    {
        SlowClock()  { KVClock::install (this); }
        ~SlowClock() override  { KVClock::install (nullptr); }

        juce::int64 currentTimeMillis() override
        {
            // Null on threads that JUCE did not start, so only looks made by the checker's thread
            // are slow and counted.
            if (juce::Thread::getCurrentThread() != nullptr)
            {
                ++looksStarted;
                juce::Thread::sleep (HibernateCheckThread::lookIntervalMs + 1500);
                ++looksFinished;
            }

            // A constant time, so no look ever sees a jump.
            return 1700000000000LL;
        }

        juce::uint32 millisecondCounter() override  { return 1000; }

        std::atomic<int> looksStarted { 0 }, looksFinished { 0 };
    };

    SlowClock clock;

    {
        HibernateCheckThread thread;
        thread.startThread();
        // Waits until a look has begun, so that leaving the scope destroys the checker in the
        // middle of it. The clock is declared outside because the thread still uses it then.
        ASSERT_TRUE (MessagePump::pumpUntil ([&] { return clock.looksStarted.load() > 0; }));
    }

    // A thread killed during its look would leave the started count one higher than the finished
    // count.
    EXPECT_EQ (clock.looksFinished.load(), clock.looksStarted.load());
}
