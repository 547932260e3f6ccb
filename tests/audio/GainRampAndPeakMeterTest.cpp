/*
 * Checks two per-sample audio helpers against exact sample counts at 44100 Hz. A ramp is prepared,
 * given a target, started for a block and then advanced one sample at a time. The meter is fed
 * single samples and its level read back between them.
 */
#include <gtest/gtest.h>

#include "audio/graphs/GainRamp.h"
#include "audio/graphs/PeakMeter.h"

namespace
{
    /** Samples until the ramp stands at its target, the gains it passes through. */
    std::vector<double> runRamp (GainRamp& ramp, int limit = 100000)
    {
        // Set the target before the call, as the direction is taken by the single startBlock. The
        // exact comparison ends the loop only because the ramp lands precisely on its target; the
        // limit stops a ramp that never moves.
        std::vector<double> gains;
        ramp.startBlock();

        while (ramp.getCurrent() != ramp.getTarget() && (int) gains.size() < limit)
        {
            gains.push_back (ramp.getCurrent());
            ramp.advance();
        }

        return gains;
    }
}

TEST (GainRamp, MovesOnePerRampTimeAndLandsOnTheTarget)
{
    struct Case { double rampTime, from, to; size_t samples; };
    // A full-range move takes 44100 * 0.05 = 2205 samples. Half the range needs 1102.5 steps, and
    // the expected 1102 means the leftover half step is absorbed by the landing.
    const Case cases[] = { { 0.05, 1.0, 0.0, 2205 }, { 0.05, 0.0, 1.0, 2205 }, { 0.2, 1.0, 0.0, 8820 },
                           { 0.05, 1.0, 0.5, 1102 }, { 0.05, 0.25, 0.75, 1102 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.rampTime);
        GainRamp ramp (c.rampTime);
        ramp.prepare (44100.0);
        EXPECT_DOUBLE_EQ (ramp.getStep(), 1.0 / (44100.0 * c.rampTime));

        // Park the gain at the start point first.
        ramp.setTarget (c.from);
        runRamp (ramp);
        ASSERT_EQ (ramp.getCurrent(), c.from);

        ramp.setTarget (c.to);
        const auto gains = runRamp (ramp);
        EXPECT_EQ (gains.size(), c.samples);
        EXPECT_EQ (gains.front(), c.from);
        EXPECT_EQ (ramp.getCurrent(), c.to);

        for (auto g : gains)
            ASSERT_TRUE (c.to > c.from ? (g < c.to) : (g > c.to)) << "never past the target";
    }
}

TEST (GainRamp, TheDirectionIsFixedPerBlock)
{
    GainRamp ramp;
    ramp.prepare (44100.0);
    ramp.setTarget (0.0);
    ramp.startBlock();
    ramp.advance();
    const double afterOne = ramp.getCurrent();

    // A target written inside the block is taken at the next block start.
    ramp.setTarget (1.0);
    // Still moves down, although the target now lies above.
    ramp.advance();
    EXPECT_LT (ramp.getCurrent(), afterOne);
    ramp.startBlock();
    ramp.advance();
    EXPECT_NEAR (ramp.getCurrent(), afterOne, 1.0e-12);

    // Unprepared, the gain does not move.
    GainRamp unprepared;
    unprepared.setTarget (0.0);
    unprepared.startBlock();
    unprepared.advance();
    EXPECT_EQ (unprepared.getCurrent(), 1.0);
}

TEST (PeakMeter, HalvesEveryHalfLifeAndDropsToZero)
{
    PeakMeter meter;
    meter.prepare (44100.0);
    EXPECT_EQ (meter.getLevel(), 0.0f);

    meter.process (0.8f);
    meter.process (0.3f);
    // The decayed 0.8 is still above 0.3, so the smaller input leaves no trace, while the 1.0
    // below is taken at once.
    EXPECT_FLOAT_EQ (meter.getLevel(), 0.8f * meter.getDecay());
    meter.process (1.0f);
    EXPECT_EQ (meter.getLevel(), 1.0f);

    for (int i = 0; i < 8820; ++i)   // 0.2 s
        meter.process (0.0f);

    EXPECT_NEAR (meter.getLevel(), 0.5f, 1.0e-3f);

    float last = meter.getLevel();
    int samples = 0;

    // From 0.5 down to 0.0001 is about 12.3 half-lives, some 108000 samples, well inside the
    // limit.
    while (meter.getLevel() > 0.0f && samples < 1000000)
    {
        last = meter.getLevel();
        meter.process (0.0f);
        ++samples;
    }

    EXPECT_LE (last, 0.0001f) << "the last level before 0 was at or below the floor";
    // Undoing one decay step gives a level above the floor, so the meter went to 0 on the first
    // sample after reaching it.
    EXPECT_GT (last * (1.0f / meter.getDecay()), 0.0001f);

    meter.process (0.5f);
    meter.reset();
    EXPECT_EQ (meter.getLevel(), 0.0f);
}
