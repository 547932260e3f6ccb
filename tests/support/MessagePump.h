#pragma once

#include <functional>

/** Runs the message loop on the test's thread (its message thread). */
namespace MessagePump
{
    /** How long a wait for an event goes on before the event counts as never
        coming. Only a failing test ever waits this long: the wait returns as
        soon as the event is there, however slow or busy the machine is.
    */
    constexpr int eventDeadlineMs = 30000;

    /** Runs the loop for the given time, dispatching timers and async calls. */
    void pumpFor (int milliseconds);

    /** Pumps until the condition holds or the time-out passes; returns the condition. */
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = eventDeadlineMs);
}
