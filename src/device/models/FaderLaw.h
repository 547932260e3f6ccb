#pragma once

/** The fader law: a fader position between 0 and 1 against a level in
    decibels. The lowest sixth of the travel covers -96 dB to -24 dB, the rest
    -24 dB to the fader's maximum; a position of 0 or less is silence.
    Every volume that comes from a fader or a 7-bit controller (value v as
    position v / 127) goes through this pair, in single precision, so that all
    of them agree to the last bit.
*/

/** The level returned for a closed fader. */
inline constexpr float faderSilenceDecibels = -99999.0f;

float faderPositionToDecibels (float position, float maximumDecibels);

float decibelsToFaderPosition (float decibels, float maximumDecibels);
