#pragma once

#include <atomic>
#include <cmath>

/** A decaying peak level: a louder sample is taken at once, otherwise the
    level halves every half-life and drops to 0 below 0.0001.

    The rendering thread feeds it; views read the level from other threads.
*/
class PeakMeter
{
public:
    explicit PeakMeter (double halfLifeSeconds = 0.2) noexcept
        : halfLife (halfLifeSeconds)
    {
        prepare (44100.0);
    }

    /** Sets the per-sample decay for the rate and clears the level. */
    void prepare (double sampleRate) noexcept
    {
        decay = sampleRate > 0.0 && halfLife > 0.0 ? (float) std::pow (0.5, 1.0 / (sampleRate * halfLife)) : 0.0f;
        reset();
    }

    /** Takes the absolute value of one sample. */
    void process (float magnitude) noexcept
    {
        level.store (next (level.load (std::memory_order_relaxed), magnitude), std::memory_order_relaxed);
    }

    /** The level after one more sample. Block loops keep the level in a
        local with this and publish it with setLevel at the block's end.
    */
    float next (float current, float magnitude) const noexcept
    {
        if (magnitude > current)
            return magnitude;

        return current > 0.0001f ? current * decay : 0.0f;
    }

    float getLevel() const noexcept     { return level.load (std::memory_order_relaxed); }
    void setLevel (float newLevel) noexcept  { level.store (newLevel, std::memory_order_relaxed); }
    float getDecay() const noexcept     { return decay; }
    void reset() noexcept               { level.store (0.0f, std::memory_order_relaxed); }

private:
    double halfLife;
    float decay = 0.0f;
    std::atomic<float> level { 0.0f };
};
