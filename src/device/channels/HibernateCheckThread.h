#pragma once

#include <juce_events/juce_events.h>

/** Notices that the computer was asleep: it looks at the wall clock once a
    second, and a jump of more than 3000 ms between two looks means the
    process was suspended. It then reports resumed for 7000 ms and broadcasts
    a change (on the message thread), so that the audio side can hold back its
    notices about devices that come and go while the system wakes.

    One suspension gives one broadcast: a second jump right after a reported
    one is not reported, and the next ordinary look re-arms the detection.
    Turning the clock back is never reported; turning it forward by more than
    3000 ms is reported like a sleep.
*/
class HibernateCheckThread final : public juce::Thread,
                                   public juce::ChangeBroadcaster,
                                   public juce::MultiTimer
{
public:
    static constexpr juce::int64 jumpThresholdMs = 3000;
    static constexpr int resumedWindowMs = 7000;
    static constexpr int lookIntervalMs = 1000;

    /** Creates the thread without starting it. */
    HibernateCheckThread();
    ~HibernateCheckThread() override;

    void run() override;

    /** True from a detected jump until the resumed window has passed. */
    bool hasResumed() const;

    /** Timer 0 ends the resumed window. */
    void timerCallback (int timerID) override;

    /** One look at the clock, as run() makes once a second. */
    void lookAtClock();

private:
    std::atomic<bool> armed { true };
    std::atomic<juce::int64> lastTime;

    mutable juce::CriticalSection resumedLock;
    bool resumed = false;

    JUCE_DECLARE_NON_COPYABLE (HibernateCheckThread)
};
