#include "AppInstanceLock.h"

AppInstanceLock::AppInstanceLock (const juce::String& applicationName)
    : name (applicationName),
      lock ("juceAppLock_" + applicationName)
{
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
