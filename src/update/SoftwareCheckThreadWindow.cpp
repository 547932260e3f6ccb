/*
 * Runs the update fetch on the progress window's thread and keeps its two results under one lock
 * for the getters.
 */
#include "SoftwareCheckThreadWindow.h"

SoftwareCheckThreadWindow::SoftwareCheckThreadWindow (int timeout)
    : juce::ThreadWithProgressWindow ("Software Update", true, true, -1, {}, nullptr),
      address (SoftwareUpdateCheck::getUpdateAddress()),
      timeoutMs (timeout)
{
}

SoftwareCheckThreadWindow::~SoftwareCheckThreadWindow()
{
    // Cancelling abandons the request; the thread is waited for, since one
    // killed after a time-out ends the program.
    stopThread (-1);
}

void SoftwareCheckThreadWindow::run()
{
    // A value outside 0 to 1 gives a bar without a percentage, as the length of a request is
    // unknown.
    setProgress (-1.0);
    setStatusMessage ("Checking for new software...");

    bool reached = false;
    auto result = fetchUpdateLink (address, reached, timeoutMs);

    // Taken only after the fetch, so a getter never waits for the network.
    const juce::ScopedLock sl (resultLock);
    serverReached = reached;
    link = result;
}

juce::String SoftwareCheckThreadWindow::getLink() const
{
    const juce::ScopedLock sl (resultLock);
    return link;
}

bool SoftwareCheckThreadWindow::wasServerReached() const
{
    const juce::ScopedLock sl (resultLock);
    return serverReached;
}
