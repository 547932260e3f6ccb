#pragma once

#include "SoftwareCheckThreadDelegate.h"
#include "SoftwareUpdateCheck.h"

#include <juce_events/juce_events.h>

/** The automatic update check. Building it starts the check on its own
    thread, so a slow or unreachable server never holds up the window; the
    delegate hears the result on the message thread. Deleting the object
    abandons a check in progress, and the delegate is then not called.
*/
class SoftwareCheckThread final : public juce::Thread,
                                  private juce::AsyncUpdater
{
public:
    /** Reads the server from the settings and starts the check. */
    explicit SoftwareCheckThread (SoftwareCheckThreadDelegate& delegate,
                                  int timeoutMs = SoftwareUpdateCheck::defaultTimeoutMs);

    ~SoftwareCheckThread() override;

    void run() override;

    /** The link of the finished check; empty before it has finished. */
    juce::String getLink() const;

private:
    void handleAsyncUpdate() override;

    SoftwareCheckThreadDelegate& delegate;
    const juce::URL address;
    const int timeoutMs;

    mutable juce::CriticalSection linkLock;
    juce::String link;

    JUCE_DECLARE_NON_COPYABLE (SoftwareCheckThread)
};
