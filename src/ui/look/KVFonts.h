#pragma once

#include <juce_graphics/juce_graphics.h>

/** Fonts of the two typefaces the program carries inside itself, one family
    in two weights. Each typeface is parsed from its compressed resource on
    first use and then shared by every font made from it.
*/
juce::Font makeRegularFont (float height);
juce::Font makeMediumFont (float height);

/** The font narrowed just enough for each of the text's own lines to fit the
    width; unchanged for a text without line breaks or whose lines fit. A text
    that carries its own line breaks reads wrongly when wrapped again.
*/
juce::Font fitLinesToWidth (const juce::Font&, const juce::String& text, float width);
