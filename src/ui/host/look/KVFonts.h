#pragma once

#include <juce_graphics/juce_graphics.h>

/** Fonts of the two typefaces the program carries inside itself, one family
    in two weights. Every call parses a fresh typeface from its compressed
    resource; the font keeps the typeface alive.
*/
juce::Font makeRegularFont (float height);
juce::Font makeMediumFont (float height);
