/*
 * Draws a fixed-size notice with a title, a message of up to two lines and a warning sign over
 * them. The sign is built once as a path in the constructor, so painting just fills it.
 */
#include "configAlert.h"

#include "ui/look/KVFonts.h"

configAlert::configAlert (const juce::String& titleText, const juce::String& messageText)
    : message (messageText), title (titleText)
{
    setSize (300, 150);

    // A rounded triangle with a "!" in it, reaching above the top edge, where
    // painting clips it.
    const int c = juce::jmin (getHeight() + 20, 130);
    // At a height of 150, c is min (170, 130) = 130 and b is -13. The tip then lies at (52, -13)
    // and the base runs from x = -13 to 117 at y = 117.
    const int b = c / -10;
    const auto cf = (float) c, bf = (float) b;

    juce::Path triangle;
    triangle.startNewSubPath (cf * 0.5f + bf, bf);
    triangle.lineTo (cf + bf, cf + bf);
    triangle.lineTo (bf, cf + bf);
    triangle.closeSubPath();
    warningSign = triangle.createPathWithRoundedCorners (5.0f);

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold", cf * 0.9f),
                          "!", bf, bf, cf, cf, juce::Justification::centred, 0);
    // Appends the glyph's outline to the triangle, so one fill draws both.
    glyphs.createPath (warningSign);
}

void configAlert::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));

    g.setColour (juce::Colour (0xfff5911e));
    g.drawRect (getLocalBounds(), 1);

    g.setColour (juce::Colour (0xffffffff));
    g.setFont (makeRegularFont (18.0f));
    g.drawText (title, 0, 10, getWidth(), 24, juce::Justification::centred, false);

    g.setFont (makeMediumFont (18.0f));
    g.drawFittedText (message, 10, 10, getWidth() - 20, getHeight() - 20, juce::Justification::centred, 2);

    // Alpha 0x55 is a third of full opacity, so the text beneath stays readable.
    g.setColour (juce::Colour (0x55ff5555));
    g.fillPath (warningSign);
}
