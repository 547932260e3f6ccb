#pragma once

#include <cmath>

/** A linear gain ramp: the gain moves toward its target by 1.0 per ramp time,
    one step per sample. The direction is fixed at the start of each block, so
    a target written between blocks is picked up at the next block and the
    gain never jumps inside one.

    Used only by the thread that renders; owners copy their targets in at the
    start of a block.
*/
class GainRamp
{
public:
    explicit GainRamp (double rampTimeSeconds = 0.05) noexcept
        : rampTime (rampTimeSeconds)
    {
    }

    /** Sets the sample rate and the step, 1 / (sample rate × ramp time). */
    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        step = sampleRate > 0.0 && rampTime > 0.0 ? 1.0 / (sampleRate * rampTime) : 0.0;
        signedStep = 0.0;
    }

    void setTarget (double newTarget) noexcept      { target = newTarget; }
    double getTarget() const noexcept               { return target; }
    double getCurrent() const noexcept              { return current; }
    double getStep() const noexcept                 { return step; }
    double getSampleRate() const noexcept           { return sampleRate; }
    double getRampTime() const noexcept             { return rampTime; }

    /** Picks the direction toward the target for the coming block. */
    void startBlock() noexcept
    {
        signedStep = target > current ? step : (target < current ? -step : 0.0);
    }

    /** Moves the gain by one sample. */
    void advance() noexcept
    {
        if (signedStep == 0.0)
            return;

        current += signedStep;

        if (std::abs (target - current) < step * closeEnough)
        {
            current = target;
            signedStep = 0.0;
        }
    }

    /** How many samples of the coming block go by before the gain stands at
        its target, at most the limit (0 when it stands there already).
    */
    int samplesToReachTarget (int limit) const noexcept
    {
        auto ramp = *this;
        int n = 0;

        while (n < limit && ramp.current != ramp.target && ramp.signedStep != 0.0)
        {
            ramp.advance();
            ++n;
        }

        return ramp.current == ramp.target ? n : limit;
    }

private:
    // "Closer than one step", less a hair: a distance of n whole steps then
    // takes exactly n samples, whichever way the running sum happened to round.
    static constexpr double closeEnough = 1.0 - 1.0e-6;

    double rampTime;
    double current = 1.0;
    double target = 1.0;
    double sampleRate = 44100.0;
    double step = 0.0;
    double signedStep = 0.0;
};
