/*
 * Checks the conversions between fader position and decibels against worked numbers, then against
 * each other. The law has two straight segments that meet at position 1/6 and -24 dB: the lower
 * one starts at -96 dB, the upper one ends at the given maximum at position 1. Positions at or
 * below 0 give -99999 dB.
 */
#include "device/models/FaderLaw.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (FaderLaw, PositionsGiveTheWorkedLevels)
{
    struct Case { float position, maximum, decibels; };
    const Case exact[] {
        { 0.0f,         6.0f, -99999.0f },                          // closed fader is silence
        { -0.25f,       6.0f, -99999.0f },
        { 1.0f,         6.0f, 6.0f },                               // the top of the upper segment
        { 1.0f,         0.0f, 0.0f },
        { 1.5f,         6.0f, 6.0f },                               // beyond the travel: the maximum exactly
        { 2.0f,         0.0f, 0.0f },
        { 0.16666667f,  6.0f, -24.0f },                             // float one sixth lies on the upper segment
        { 0.5f,         6.0f, std::nextafter (-12.0f, -100.0f) },   // -12.0000004 in single precision
    };

    for (auto& c : exact)
        EXPECT_EQ (faderPositionToDecibels (c.position, c.maximum), c.decibels)
            << "position " << c.position << ", maximum " << c.maximum;

    // The lower segment climbs 72 dB in a sixth of the travel, 432 dB per unit: 0.1 gives -96 +
    // 43.2 = -52.8. With maximum 0 the upper one climbs 28.8 per unit: 0.75 gives -0.25 * 28.8 =
    // -7.2.
    const Case approximate[] {
        { 0.1f,         6.0f, -52.8f },
        { 0.083333336f, 0.0f, -60.0f },
        { 1.0e-6f,      0.0f, -96.0f },
        { 0.75f,        0.0f, -7.2f },
    };

    for (auto& c : approximate)
        EXPECT_NEAR (faderPositionToDecibels (c.position, c.maximum), c.decibels, 1.0e-3f)
            << "position " << c.position << ", maximum " << c.maximum;
}

TEST (FaderLaw, LevelsGiveTheWorkedPositions)
{
    struct Case { float decibels, maximum, position; };
    // With maximum 6 the upper segment covers 36 dB per unit, so -6 dB, 12 below the top, lies at
    // 1 - 12 / 36 = 0.6667.
    const Case exact[] {
        { -6.0f,      6.0f, 0.6666667f },
        { -24.0f,     6.0f, 0.16666667f },    // the lower segment's top meets the upper formula
        { -96.0f,     6.0f, 0.0f },
        { -200.0f,    0.0f, 0.0f },
        { -99999.0f,  0.0f, 0.0f },
        { 7.0f,       6.0f, 1.0f },           // above the maximum
        { 0.5f,       0.0f, 1.0f },
    };

    for (auto& c : exact)
        EXPECT_EQ (decibelsToFaderPosition (c.decibels, c.maximum), c.position)
            << c.decibels << " dB, maximum " << c.maximum;

    EXPECT_NEAR (decibelsToFaderPosition (-60.0f, 6.0f), 0.083333336f, 1.0e-6f);
    EXPECT_NEAR (decibelsToFaderPosition (6.0f, 6.0f), 1.0f, 1.0e-6f);
}

TEST (FaderLaw, EveryControllerValueSurvivesTheRoundTrip)
{
    for (float maximum : { 0.0f, 6.0f })
        for (int value = 1; value <= 127; ++value)
        {
            auto position = (float) value / 127.0f;
            auto decibels = faderPositionToDecibels (position, maximum);

            EXPECT_GT (decibels, -96.0f);
            EXPECT_LE (decibels, maximum + 1.0e-5f);
            EXPECT_NEAR (decibelsToFaderPosition (decibels, maximum), position, 1.0e-5f)
                << "value " << value << ", maximum " << maximum;
        }
}
