/*
 * Returns the installed clock, or the system clock when none is installed. The pointer is atomic
 * so threads can read it during an install.
 */
#include "KVClock.h"

#include <atomic>

namespace
{
    struct SystemClock final : public KVClock
    {
        juce::int64 currentTimeMillis() override   { return juce::Time::currentTimeMillis(); }
        juce::uint32 millisecondCounter() override { return juce::Time::getMillisecondCounter(); }
    };

    SystemClock systemClock;
    std::atomic<KVClock*> installedClock { nullptr };
}

KVClock& KVClock::get() noexcept
{
    // Loaded once, so the null test and the dereference see the same pointer.
    if (auto* clock = installedClock.load (std::memory_order_acquire))
        return *clock;

    return systemClock;
}

void KVClock::install (KVClock* replacement) noexcept
{
    installedClock.store (replacement, std::memory_order_release);
}
