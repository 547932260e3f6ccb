#include "SoftwareCheckThread.h"

SoftwareCheckThread::SoftwareCheckThread (SoftwareCheckThreadDelegate& d, int timeout)
    : juce::Thread ("SoftwareCheckThread"),
      delegate (d),
      address (SoftwareUpdateCheck::getUpdateAddress()),
      timeoutMs (timeout)
{
    startThread();
}

SoftwareCheckThread::~SoftwareCheckThread()
{
    // Asking the thread to exit abandons the request, so this returns
    // quickly; it is waited for, since a thread killed ends the program.
    stopThread (-1);
    cancelPendingUpdate();
}

void SoftwareCheckThread::run()
{
    bool serverReached = false;
    auto result = fetchUpdateLink (address, serverReached, timeoutMs);

    if (threadShouldExit())
        return;

    {
        const juce::ScopedLock sl (linkLock);
        link = result;
    }

    triggerAsyncUpdate();
}

juce::String SoftwareCheckThread::getLink() const
{
    const juce::ScopedLock sl (linkLock);
    return link;
}

void SoftwareCheckThread::handleAsyncUpdate()
{
    delegate.softwareCheckFinished (getLink());
}
