/*
 * Builds the stamped line once, so a logger and the debugger output get identical text.
 */
#include "KVLog.h"
#include "KVClock.h"

void logWithTimestamp (const juce::String& text)
{
    auto line = juce::String (KVClock::now()) + ": " + text;

    if (juce::Logger::getCurrentLogger() != nullptr)
        juce::Logger::writeToLog (line);
    else
        juce::Logger::outputDebugString (line);
}
