/*
 * Checks the queue of KVCommandProcessor, which takes notifications from threads and hands them to
 * a handler on the thread that drains it. Posting goes through postCommand, and processCommands,
 * called here from the test's own thread, runs the handler. RecordingProcessor logs each call as
 * "name:argument", so both tests read order and completeness from a single list.
 */
#include "base/KVCommandProcessor.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <thread>

namespace
{
    /** Records every handled notification and whether it ran on the message thread. */
    struct RecordingProcessor : KVCommandProcessor
    {
        void handleCommand (const juce::String& name, const juce::String& argument) override
        {
            handled.add (name + ":" + argument);
            // Combined with its former value, so a single call on a wrong thread keeps the flag
            // false to the end.
            allOnMessageThread = allOnMessageThread
                                 && juce::MessageManager::getInstance()->isThisTheMessageThread();

            // Runs after the entry is logged, so whatever the hook posts comes later in the list
            // than its cause.
            if (onHandle)
                onHandle (name, argument);
        }

        juce::StringArray handled;
        bool allOnMessageThread = true;
        std::function<void (const juce::String&, const juce::String&)> onHandle;
    };
}

TEST (KVCommandProcessor, PostsFromManyThreadsComeOutOnceEachInPerThreadOrderOnTheMessageThread)
{
    constexpr int numThreads = 6, perThread = 500;
    RecordingProcessor processor;
    std::atomic<int> ready { 0 };

    std::vector<std::thread> posters;

    for (int t = 0; t < numThreads; ++t)
        posters.emplace_back ([&, t]
        {
            ++ready;
            // Spins until all six threads are up, so that their posts really overlap.
            while (ready.load() < numThreads) {}

            for (int i = 0; i < perThread; ++i)
                processor.postCommand ("t" + juce::String (t), juce::String (i));
        });

    // Drain on the message thread while the posters are still running.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (processor.handled.size() < numThreads * perThread
           && juce::Time::getMillisecondCounter() < deadline)
        processor.processCommands();

    for (auto& p : posters)
        p.join();

    // With the posters joined nothing more can arrive, so this drain takes whatever the loop above
    // left behind.
    processor.processCommands();

    ASSERT_EQ (processor.handled.size(), numThreads * perThread);
    EXPECT_TRUE (processor.allOnMessageThread);

    std::vector<int> nextExpected (numThreads, 0);

    for (auto& entry : processor.handled)
    {
        // An entry such as "t3:41" gives thread 3 and index 41.
        const auto thread = entry.upToFirstOccurrenceOf (":", false, false).substring (1).getIntValue();
        const auto index = entry.fromFirstOccurrenceOf (":", false, false).getIntValue();

        ASSERT_EQ (index, nextExpected[(size_t) thread]) << "out of order for thread " << thread;
        ++nextExpected[(size_t) thread];
    }
}

TEST (KVCommandProcessor, NotificationPostedByAHandlerIsHandledInTheSameDrainAfterThoseAlreadyQueued)
{
    RecordingProcessor processor;
    processor.onHandle = [&] (const juce::String& name, const juce::String&)
    {
        if (name == "first")
            processor.postCommand ("followUp", "x");
    };

    processor.postCommand ("first", "1");
    processor.postCommand ("second", "");
    processor.processCommands();

    EXPECT_EQ (processor.handled.joinIntoString ("|"), "first:1|second:|followUp:x");

    processor.processCommands();
    EXPECT_EQ (processor.handled.size(), 3);
}
