#include "support/KVTestFixture.h"

#include "base/MessageThreadCall.h"

namespace
{
    /** A job thread that makes one call to the message thread and notes what
        came of it.
    */
    struct CallingJob : public juce::Thread
    {
        explicit CallingJob (std::function<void()> body)
            : juce::Thread ("calling job"), callBody (std::move (body)) {}

        ~CallingJob() override    { stopThread (5000); }

        void run() override
        {
            aboutToCall.signal();
            result = callOnMessageThread ([this]
            {
                onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                callBody();
                ran = true;
            });
            returned = true;
        }

        std::function<void()> callBody;
        juce::WaitableEvent aboutToCall;
        std::atomic<bool> ran { false }, onMessageThread { false }, result { false }, returned { false };
    };

    using MessagePump::pumpUntil;
}

TEST (CallOnMessageThread, RunsTheCallOnTheMessageThreadAndReturnsWhenItHasRun)
{
    // On the message thread itself the call runs at once.
    bool direct = false;
    EXPECT_TRUE (callOnMessageThread ([&] { direct = true; }));
    EXPECT_TRUE (direct);

    CallingJob job ([] {});
    job.startThread();

    EXPECT_TRUE (pumpUntil ([&] { return job.returned.load(); }));
    EXPECT_TRUE (job.ran);
    EXPECT_TRUE (job.onMessageThread);
    EXPECT_TRUE (job.result);
}

TEST (CallOnMessageThread, AJobStoppedWhileItsCallWaitsGivesTheCallUp)
{
    CallingJob job ([] {});
    job.startThread();
    ASSERT_TRUE (job.aboutToCall.wait (5000));

    // The message thread stops the job without dispatching anything, as a
    // progress window does when it stops being modal: the job must not wait
    // for its call's turn, which cannot come.
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (job.stopThread (3000));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
    EXPECT_TRUE (job.returned);
    EXPECT_FALSE (job.result);

    // The given-up call never runs, also when the message loop goes on.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (job.ran);
}

TEST (CallOnMessageThread, ACallThatHasStartedIsWaitedForEvenWhenTheJobIsStopped)
{
    CallingJob* self = nullptr;
    CallingJob job ([&]
    {
        // The stop request comes while the call runs; the job must see the
        // call to its end and report that it ran.
        self->signalThreadShouldExit();
        juce::Thread::sleep (50);
    });
    self = &job;
    job.startThread();

    EXPECT_TRUE (pumpUntil ([&] { return job.returned.load(); }));
    EXPECT_TRUE (job.ran);
    EXPECT_TRUE (job.result);
}
