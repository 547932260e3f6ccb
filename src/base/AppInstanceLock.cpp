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
    // The data root may be chosen after this object was made (the
    // application object exists before its data root is set up): the lock
    // follows the root in force when it is first taken.
    if (entries == 0)
    {
        if (const auto current = lockNameFor (name); current != lockName)
        {
            auto next = lockObjectFor (current);
            const std::lock_guard<std::mutex> sl (registryLock);
            lockName = current;
            lock = std::move (next);
        }
    }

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
