/*
 * A background loop compares each clock reading with the one before; a large gap sets a locked
 * flag, starts the timer that clears it and broadcasts the change.
 */
#include "HibernateCheckThread.h"
#include "base/KVClock.h"

HibernateCheckThread::HibernateCheckThread()
    : juce::Thread ("HibernateCheckThread"),
      lastTime (KVClock::now())
{
}

HibernateCheckThread::~HibernateCheckThread()
{
    // Waited for, however busy the machine: a killed thread ends the program.
    stopThread (-1);
    stopTimer (0);
}

void HibernateCheckThread::run()
{
    // Read again here, or a long pause between construction and thread start would count as a
    // jump.
    lastTime = KVClock::now();

    while (! threadShouldExit())
    {
        lookAtClock();
        wait (lookIntervalMs);
    }
}

void HibernateCheckThread::lookAtClock()
{
    auto now = KVClock::now();
    // Stores the new reading and fetches the old: 10000 followed by 15200 gives 5200, above the
    // threshold.
    auto delta = now - lastTime.exchange (now);

    if (delta > jumpThresholdMs && armed)
    {
        startTimer (0, resumedWindowMs);

        {
            const juce::ScopedLock sl (resumedLock);
            resumed = true;
        }

        sendChangeMessage();
        armed = false;
    }
    else
    {
        armed = true;
    }
}

bool HibernateCheckThread::hasResumed() const
{
    const juce::ScopedLock sl (resumedLock);
    return resumed;
}

void HibernateCheckThread::timerCallback (int timerID)
{
    if (timerID != 0)
        return;

    {
        const juce::ScopedLock sl (resumedLock);
        resumed = false;
    }

    stopTimer (0);
}
