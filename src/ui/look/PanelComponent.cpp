/*
 * Paints the panel in layers: fill, optional bevel, dark border, then the highlight on top.
 */
#include "PanelComponent.h"

using namespace juce;

void PanelComponent::setHighlighted (bool shouldBeHighlighted)
{
    highlighted = shouldBeHighlighted;
    repaint();
}

void PanelComponent::paint (Graphics& g)
{
    g.fillAll (Colour (0xff303030));

    // The bevel appears only under a look-and-feel derived from LookAndFeel_V2.
    if (dynamic_cast<LookAndFeel_V2*> (&getLookAndFeel()) != nullptr)
        LookAndFeel_V2::drawBevel (g, 0, 0, getWidth(), getHeight(), 4,
                                   Colour (0xff6b6b6b), Colour (0xff222222), true, true);

    g.setColour (Colour (0xff232323));
    g.drawRect (getLocalBounds(), 1);

    if (highlighted)
    {
        g.setColour (Colour (0xff00aeff));
        // Covers the third and fourth pixel from each edge, clear of the border.
        g.drawRect (2, 2, getWidth() - 4, getHeight() - 4, 2);
    }
}
