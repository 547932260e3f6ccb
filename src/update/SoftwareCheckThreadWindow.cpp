#include "SoftwareCheckThreadWindow.h"

SoftwareCheckThreadWindow::SoftwareCheckThreadWindow (int timeout)
    : juce::ThreadWithProgressWindow ("Software Update", true, true, 10000, {}, nullptr),
      address (SoftwareUpdateCheck::getUpdateAddress()),
      timeoutMs (timeout)
{
}

SoftwareCheckThreadWindow::~SoftwareCheckThreadWindow()
{
    stopThread (10000);
}

void SoftwareCheckThreadWindow::run()
{
    setProgress (-1.0);
    setStatusMessage ("Checking for new software...");

    bool reached = false;
    auto result = fetchUpdateLink (address, reached, timeoutMs);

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
