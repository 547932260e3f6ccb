#pragma once

#include <juce_core/juce_core.h>

/** The program's single-instance lock: a system-wide named lock,
    "juceAppLock_" followed by the application name.

    Entering it is re-entrant within the object that holds it (entries are
    counted), and fails at once while another process holds it. On Linux the
    lock is a file lock owned by the whole process, and closing any handle on
    the file drops it, so a process must keep one object per name and enter
    that one again rather than make a second.
*/
class AppInstanceLock
{
public:
    explicit AppInstanceLock (const juce::String& applicationName);
    ~AppInstanceLock();

    /** True when this process holds the lock after the call. */
    bool enter (int timeoutMs = 0);

    /** Undoes one successful enter. */
    void exit();

    const juce::String& getName() const noexcept      { return name; }
    juce::String getLockName() const                  { return "juceAppLock_" + name; }

private:
    juce::String name;
    juce::InterProcessLock lock;

    JUCE_DECLARE_NON_COPYABLE (AppInstanceLock)
};
