/*
 * Replaces the program's clock with two hand-driven counters, a wall time and a millisecond
 * counter, which are atomic so that other threads can read them while a test moves them.
 */
#pragma once

#include "base/KVClock.h"

#include <atomic>

/** A clock that moves only when told to; installs itself for its lifetime. */
class ManualClock final : public KVClock
{
public:
    explicit ManualClock (juce::int64 startMillis = 1700000000000LL, juce::uint32 startCounter = 1000)
        : nowMillis (startMillis), counterMillis (startCounter)
    {
        KVClock::install (this);
    }

    ~ManualClock() override                     { KVClock::install (nullptr); }

    juce::int64 currentTimeMillis() override    { return nowMillis.load(); }
    juce::uint32 millisecondCounter() override  { return counterMillis.load(); }

    /* Moves both together: from the defaults, advance (5000) gives 1700000005000 and 6000. */
    void advance (juce::int64 millis)
    {
        nowMillis += millis;
        counterMillis += (juce::uint32) millis;
    }

    /* Sets the wall time alone; intervals measured on the millisecond counter do not change. */
    void setTime (juce::int64 millis)           { nowMillis = millis; }

private:
    std::atomic<juce::int64> nowMillis;
    std::atomic<juce::uint32> counterMillis;
};
