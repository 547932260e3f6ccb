#pragma once

#include <juce_core/juce_core.h>

/** Writes "<milliseconds since 1970>: <text>" to JUCE's current logger, or to
    the debugger output when no logger is set.
*/
void logWithTimestamp (const juce::String& text);
