#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

/** Runs the function on the message thread and returns when it has run. On
    the message thread itself it runs at once.

    Jobs that run on their own thread behind a progress window use this for
    every call into the models that belong to the message thread (the patch
    store, the play model): the message thread keeps dispatching while the
    window's modal loop runs, so the call takes its turn between the
    message thread's own timers and messages instead of racing them.

    The message thread may stop the job while the call still waits for its
    turn (Thread::stopThread, e.g. when the progress window stops being
    modal): it no longer dispatches, so waiting on would hold both threads
    until the thread is killed, and the queued call would later run a
    function that is gone. A JUCE thread that is asked to exit therefore
    gives up a call that has not started, which then never runs. A call that
    has started is always waited for.

    Returns true when the function ran, false when it was given up.
*/
inline bool callOnMessageThread (const std::function<void()>& function)
{
    auto* manager = juce::MessageManager::getInstance();

    if (manager->isThisTheMessageThread())
    {
        function();
        return true;
    }

    auto* thread = juce::Thread::getCurrentThread();

    if (thread != nullptr && thread->threadShouldExit())
        return false;

    struct Call : public juce::ReferenceCountedObject
    {
        enum State { waiting, running, givenUp };

        std::function<void()> function;
        std::atomic<int> state { waiting };
        juce::WaitableEvent finished;
    };

    juce::ReferenceCountedObjectPtr<Call> call (new Call());
    call->function = function;

    const bool posted = juce::MessageManager::callAsync ([call]
    {
        int expected = Call::waiting;

        if (call->state.compare_exchange_strong (expected, Call::running))
        {
            call->function();
            call->finished.signal();
        }
    });

    if (! posted)
        return false;

    // Only a JUCE thread can be asked to exit; any other waits to the end.
    const int checkInterval = thread != nullptr ? 10 : -1;

    while (! call->finished.wait (checkInterval))
    {
        if (! thread->threadShouldExit())
            continue;

        int expected = Call::waiting;

        if (call->state.compare_exchange_strong (expected, Call::givenUp))
            return false;

        call->finished.wait (-1);
        break;
    }

    return true;
}
