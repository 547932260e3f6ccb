#pragma once

#include <juce_core/juce_core.h>

/** Re-cuts binary data into 7-bit groups so it may travel inside a
    system-exclusive message, whose data bytes carry only 7 bits.

    The source is read as one bit stream (bytes in order, most significant bit
    first) and each group of 7 bits becomes one destination byte (0..127), the
    first bit taken landing in bit 6. The last group is padded with zero bits
    at its low end, so m source bytes give ceil (8m / 7) groups.

    Group k overwrites destination[k] where that element exists and is
    appended otherwise; elements beyond the last group are left as they were.
    The source is emptied afterwards and its storage released.
*/
void pack8BitTo7Bit (juce::Array<juce::uint8>& source, juce::Array<juce::uint8>& destination);
