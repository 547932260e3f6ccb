#include "AppInstanceLock.h"

#include "KVPaths.h"

AppInstanceLock::AppInstanceLock (const juce::String& applicationName)
    : name (applicationName),
      lockName (lockNameFor (applicationName)),
      lock (lockName)
{
}

juce::String AppInstanceLock::lockNameFor (const juce::String& applicationName)
{
    return KVPaths::systemLockName ("juceAppLock_" + applicationName);
}

AppInstanceLock::~AppInstanceLock()
{
    name.clear();
    // The lock's own destructor releases every entry still held.
}

bool AppInstanceLock::enter (int timeoutMs)
{
    return lock.enter (timeoutMs);
}

void AppInstanceLock::exit()
{
    lock.exit();
}
