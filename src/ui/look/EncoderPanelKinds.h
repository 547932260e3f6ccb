#pragma once

#include <juce_graphics/juce_graphics.h>

/** The kinds of the encoder parameter panels: 0 the expression pedal (the
    hold slot), 1 to 4 the four splits. Any other number is unknown.
*/
juce::String encoderPanelKindName (int kind);
juce::Colour encoderPanelKindColour (int kind);

/** The font of a value box: its size follows the box's width, not its height. */
juce::Font makeValueBoxFont (int width);

/** One labelled box: when filled, a rounded box in the colour with a brighter
    outline; the text in light grey either way, centred, shortened with an
    ellipsis when it does not fit.
*/
void drawValueBox (juce::Graphics& g, int x, int y, int w, int h,
                   juce::Colour colour, const juce::String& text, bool filled);
