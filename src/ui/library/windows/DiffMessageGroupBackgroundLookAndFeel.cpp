/*
 * Paints a group component in three layers over its full bounds: a black plate with 8 pixel
 * corners, a vertical gradient on an inset area, and a bevel along that area's edge.
 */
#include "DiffMessageGroupBackgroundLookAndFeel.h"

void DiffMessageGroupBackgroundLookAndFeel::drawGroupComponentOutline (juce::Graphics& g, int width, int height,
                                                                       const juce::String&, const juce::Justification&,
                                                                       juce::GroupComponent&)
{
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 8.0f);

    // The inset of 5 pixels per side leaves the plate visible as a rim: a 200 x 100 group gets a
    // 190 x 90 inner area.
    const juce::Rectangle<int> inner (5, 5, width - 10, height - 10);
    const float centreX = (float) width * 0.5f;

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff363636), centreX, 0.0f,
                                             juce::Colour (0xff161616), centreX, (float) height, false));
    g.fillRect (inner);

    juce::LookAndFeel_V2::drawBevel (g, inner.getX(), inner.getY(), inner.getWidth(), inner.getHeight(), 2,
                                     juce::Colour (0xff464646), juce::Colour (0xff131313), false, false);
}
