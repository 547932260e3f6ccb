/*
 * Paints a plug-in selection button in layers: fill, bevel, then outline. The button's text picks
 * a gradient or a flat fill, and the alert flag, flipped between repaints by the button's blink
 * timer, picks the outline colour.
 */
#include "PluginSelectionButtonLookAndFeel.h"

using namespace juce;

void PluginSelectionButtonLookAndFeel::drawButtonBackground (Graphics& g, Button& button, const Colour& backgroundColour,
                                                             bool isMouseOverButton, bool isButtonDown)
{
    const int w = button.getWidth();
    const int h = button.getHeight();

    Path outline;
    // The half-pixel inset puts a one-pixel stroke on whole pixels, so the outline stays sharp and
    // within the button.
    outline.addRectangle (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f);

    auto c = backgroundColour;

    if (isMouseOverButton)
        c = c.brighter (isButtonDown ? 0.4f : 0.1f);

    if (button.getButtonText() != "None")
    {
        g.setGradientFill (ColourGradient (c.darker (0.7f), (float) w * 0.5f, (float) h * 0.5f,
                                           c, 0.0f, 0.0f, true));
        g.fillPath (outline);
    }
    else
    {
        g.setColour (c);
        g.fillPath (outline);
    }

    LookAndFeel_V2::drawBevel (g, 0, 0, w, h, 4, c.brighter (0.9f), c.darker (0.3f), true, true);

    g.setColour (alert ? alertColour() : outlineColour());
    g.strokePath (outline, PathStrokeType (isMouseOverButton ? 1.4f : 1.0f));
}

Font PluginSelectionButtonLookAndFeel::getTextButtonFont (TextButton&, int)
{
    return Font (10.8f);
}
