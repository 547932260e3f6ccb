#pragma once

#include <juce_core/juce_core.h>

/** The one clock that time-dependent behaviour reads (hold-back windows,
    watchdogs, tap tempo, sleep detection, update-due checks), so that tests
    can replace it and step time instead of sleeping.
*/
class KVClock
{
public:
    virtual ~KVClock() = default;

    /** Milliseconds since 1970. */
    virtual juce::int64 currentTimeMillis() = 0;

    /** A monotonic millisecond counter, as juce::Time::getMillisecondCounter. */
    virtual juce::uint32 millisecondCounter() = 0;

    /** The clock in use: the system's unless a replacement is installed. */
    static KVClock& get() noexcept;

    /** Installs a replacement; nullptr restores the system clock. The caller
        keeps ownership and must uninstall it before deleting it.
    */
    static void install (KVClock* replacement) noexcept;

    static juce::int64 now() noexcept                { return get().currentTimeMillis(); }
    static juce::uint32 counter() noexcept           { return get().millisecondCounter(); }
};
