#pragma once

#include "SoftwareUpdateCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The update check the user asks for: a progress window titled "Software
    Update" with an animated bar and a cancel button, while the check runs on
    the window's thread. Run it with runThread(), then read the link and
    whether the server answered. Cancelling abandons the request.
*/
class SoftwareCheckThreadWindow final : public juce::ThreadWithProgressWindow
{
public:
    /** Reads the server from the settings; call on the message thread. */
    explicit SoftwareCheckThreadWindow (int timeoutMs = SoftwareUpdateCheck::defaultTimeoutMs);

    ~SoftwareCheckThreadWindow() override;

    void run() override;

    juce::String getLink() const;
    bool wasServerReached() const;

private:
    const juce::URL address;
    const int timeoutMs;

    mutable juce::CriticalSection resultLock;
    bool serverReached = false;
    juce::String link;

    JUCE_DECLARE_NON_COPYABLE (SoftwareCheckThreadWindow)
};
