/*
 * Runs JUCE's dispatch loop on the calling thread, which must be the message thread.
 */
#include "MessagePump.h"

#include <juce_events/juce_events.h>

void MessagePump::pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool MessagePump::pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        // The last slice may have fulfilled the condition, so it is asked once more.
        if (juce::Time::getMillisecondCounter() > end)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}
