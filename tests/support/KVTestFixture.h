#pragma once

#include "MessagePump.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** Base of tests that touch files or the settings object: each test gets a
    fresh, empty data root (KORVELLINE_DATA_ROOT) and no settings object left
    over from an earlier test. The message loop runs on the test's thread.
*/
class KVTestFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** The per-user settings folder and the factory folder under the root. */
    juce::File userFolder() const;
    juce::File commonFolder() const;
    juce::File factoryFolder() const;

    /** Runs the message loop for the given time, dispatching timers and async calls. */
    static void pumpMessages (int milliseconds)     { MessagePump::pumpFor (milliseconds); }

    /** Pumps until the condition holds or the time-out passes; returns the condition. */
    static bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = MessagePump::eventDeadlineMs)
    {
        return MessagePump::pumpUntil (condition, timeoutMs);
    }

    juce::File root;
};
