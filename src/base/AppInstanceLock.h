#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The program's single-instance lock: a system-wide named lock,
    "juceAppLock_" followed by the application name (kept in the data root
    while KORVELLINE_DATA_ROOT is set, see KVPaths::systemLockName).

    Entering it is re-entrant within the process (entries are counted), and
    fails at once while another process holds it. On Linux the lock is a file
    lock owned by the whole process, and closing any handle on the file drops
    it, so every object of the same name in a process shares one lock: the
    program takes it before anything else at start, and the parts that ask
    later enter it again. Each object undoes its own entries when it goes.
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
    const juce::String& getLockName() const noexcept  { return lockName; }

    /** The name under which the lock of an application of this name is taken,
        as another process would give it to juce::InterProcessLock.
    */
    static juce::String lockNameFor (const juce::String& applicationName);

private:
    juce::String name, lockName;
    std::shared_ptr<juce::InterProcessLock> lock;
    int entries = 0;

    JUCE_DECLARE_NON_COPYABLE (AppInstanceLock)
};
