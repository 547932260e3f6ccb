#include "FaderLaw.h"

namespace
{
    constexpr float oneSixth = 0.16666667f;
    constexpr float fiveSixths = 0.8333333f;
}

float faderPositionToDecibels (float position, float maximumDecibels)
{
    if (position > 1.0f)
        return maximumDecibels;

    // Compared in double, so that the float nearest one sixth (a hair above
    // it) already lies on the upper segment.
    if ((double) position > 1.0 / 6.0)
        return (position - oneSixth) / fiveSixths * (maximumDecibels + 24.0f) - 24.0f;

    if (position > 0.0f)
        return position / oneSixth * 72.0f - 96.0f;

    return faderSilenceDecibels;
}

float decibelsToFaderPosition (float decibels, float maximumDecibels)
{
    if (decibels > maximumDecibels)
        return 1.0f;

    if (decibels > -24.0f)
        return (decibels + 24.0f) / (maximumDecibels + 24.0f) * 5.0f / 6.0f + oneSixth;

    if (decibels > -96.0f)
        return (decibels + 96.0f) / 72.0f * oneSixth;

    return 0.0f;
}
