/*
 * Draws two parts of a table: the scroll bar arrows, handed on to the program's shared painter,
 * and the header background.
 */
#include "PatchDiffLookAndFeel.h"

#include "ui/look/KVGlowyLookAndFeel.h"

void PatchDiffLookAndFeel::drawScrollbarButton (juce::Graphics& g, juce::ScrollBar&, int width, int height,
                                                int buttonDirection, bool, bool isMouseOver, bool isButtonDown)
{
    KVGlowyLookAndFeel::paintScrollbarButton (g, width, height, buttonDirection, isMouseOver, isButtonDown);
}

void PatchDiffLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    const int width = header.getWidth();
    const int height = header.getHeight();

    g.fillAll (juce::Colours::black);

    // The gradient ends on the last pixel row, where the line below is drawn: in a 24 pixel header
    // it fades from y 0 to y 23.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff444444), 0.0f, 0.0f,
                                             juce::Colour (0xff000000), 0.0f, (float) (height - 1), false));
    g.fillRect (0, 0, width, height);

    g.setColour (juce::Colour (0xff777777));
    g.drawLine (0.0f, (float) (height - 1), (float) (width - 1), (float) (height - 1));
}
