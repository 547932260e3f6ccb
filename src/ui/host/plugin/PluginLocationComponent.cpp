/*
 * Paints a folder of the search path as one row of text, sized and placed in proportion to the row
 * height, over a background colour set once at construction.
 */
#include "PluginLocationComponent.h"

PluginLocationComponent::PluginLocationComponent()
{
    setColour (juce::FileSearchPathListComponent::backgroundColourId, juce::Colour (0xff000000));
}

void PluginLocationComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    const auto h = (float) height;

    g.setColour (juce::Colour (0xffd3d3d3));

    juce::GlyphArrangement text;
    text.addCurtailedLineOfText (juce::Font ("Arial", juce::jlimit (0.1f, 10000.0f, 0.7f * h), juce::Font::plain), getPath()[row].getFullPathName(),
                                 10.0f, 0.8f * h, (float) (width - 12), true);
    text.draw (g);

    if (selected)
    {
        // Half transparent, because it goes over the text already drawn.
        g.fillAll (juce::Colour (0x7f00aeff));
        g.setColour (juce::Colour (0xff00aeff));
        g.drawLine (0.0f, 0.0f, (float) width, 0.0f, 1.0f);
        g.drawLine (0.0f, 22.0f, (float) width, 22.0f, 1.0f);
    }
}
