#include "AppInstanceLock.h"

#include "KVPaths.h"

#include <map>
#include <mutex>

namespace
{
    std::mutex registryLock;
    std::map<juce::String, std::weak_ptr<juce::InterProcessLock>> registry;

    /** The process's one lock object of that name, made when the first handle needs it. */
    std::shared_ptr<juce::InterProcessLock> lockObjectFor (const juce::String& lockName)
    {
        const std::lock_guard<std::mutex> sl (registryLock);
        auto& slot = registry[lockName];
        auto shared = slot.lock();

        if (shared == nullptr)
        {
            shared = std::make_shared<juce::InterProcessLock> (lockName);
            slot = shared;
        }

        return shared;
    }
}

AppInstanceLock::AppInstanceLock (const juce::String& applicationName)
    : name (applicationName),
      lockName (lockNameFor (applicationName)),
      lock (lockObjectFor (lockName))
{
}

juce::String AppInstanceLock::lockNameFor (const juce::String& applicationName)
{
    return KVPaths::systemLockName ("juceAppLock_" + applicationName);
}

AppInstanceLock::~AppInstanceLock()
{
    while (entries > 0)
        exit();

    // The last handle of the name closes the lock file, which lets the lock go.
    const std::lock_guard<std::mutex> sl (registryLock);
    lock = nullptr;
}

bool AppInstanceLock::enter (int timeoutMs)
{
    if (! lock->enter (timeoutMs))
        return false;

    ++entries;
    return true;
}

void AppInstanceLock::exit()
{
    if (entries > 0)
    {
        --entries;
        lock->exit();
    }
}
