/*
 * Checks for another running instance, arms the timers and turns the first tick of timer 1 into
 * the call of initialize.
 */
#include "KVProcessor.h"

#include "base/KVLog.h"
#include "base/AppInstanceLock.h"
#include "ui/look/KVGlowyLookAndFeel.h"

KVProcessor::KVProcessor (KVContext* processorContext)
    : context (processorContext),
      instanceLock (std::make_unique<AppInstanceLock> (lockName)),
      lookAndFeel (std::make_unique<KVGlowyLookAndFeel> (0))
{
    if (! instanceLock->enter (0))
    {
        logWithTimestamp (juce::String ("Another instance of ") + KV_APP_NAME + " is running");
        isOnlyInstance = false;
    }

    startTimer (1, initialisationDelayMs);
    startTimer (2, slowTimerMs);
}

KVProcessor::~KVProcessor()
{
    stopTimer (1);
    stopTimer (0);
    lookAndFeel.reset();

    // Only an instance that entered the lock may leave it; otherwise it belongs to another holder.
    if (isOnlyInstance)
        instanceLock->exit();

    instanceLock.reset();
}

void KVProcessor::timerCallback (int timerID)
{
    if (timerID == 1)
    {
        // A MultiTimer timer repeats until it is stopped, so without this initialize would run
        // again every 3000 ms.
        stopTimer (1);
        initialize();
    }
}
