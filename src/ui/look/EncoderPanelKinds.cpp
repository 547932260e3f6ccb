/*
 * Looks up an encoder panel's name and colour and draws value boxes. Both lookups go through
 * kindOf, so they read the same table row, while drawValueBox takes its colour and text from the
 * caller.
 */
#include "EncoderPanelKinds.h"

namespace
{
    struct PanelKind
    {
        const char* name;
        juce::uint32 colour;
    };

    // The row's position is the kind's number, so reordering the rows changes what existing
    // numbers mean.
    const PanelKind panelKinds[] = {
        { "Pedal",   0xff666666 },
        { "Split 1", 0xff730000 },
        { "Split 2", 0xff9c9300 },
        { "Split 3", 0xff00265f },
        { "Split 4", 0xff005100 },
    };

    const PanelKind unknownKind { "UNKNOWN", 0xff000000 };

    const PanelKind& kindOf (int kind)
    {
        // Kinds 0 to 4 pick a row; -1 or 5 falls back to unknownKind instead of reading outside
        // the table.
        return juce::isPositiveAndBelow (kind, (int) juce::numElementsInArray (panelKinds)) ? panelKinds[kind]
                                                                                          : unknownKind;
    }
}

juce::String encoderPanelKindName (int kind)
{
    return kindOf (kind).name;
}

juce::Colour encoderPanelKindColour (int kind)
{
    return juce::Colour (kindOf (kind).colour);
}

juce::Font makeValueBoxFont (int width)
{
    // A box 39 wide gets a font height of 10; the lower limit keeps the height above zero for a
    // box without width.
    return juce::Font ("Arial", juce::jlimit (0.1f, 10000.0f, (float) width / 3.9f), juce::Font::plain);
}

void drawValueBox (juce::Graphics& g, int x, int y, int w, int h,
                   juce::Colour colour, const juce::String& text, bool filled)
{
    if (filled)
    {
        // The inset of 1 leaves room for the 2-pixel outline, half of which lies outside the box's
        // edge.
        const juce::Rectangle<float> box ((float) x + 1.0f, (float) y + 1.0f, (float) w - 2.0f, (float) h - 2.0f);
        g.setColour (colour);
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (colour.brighter (0.5f));
        g.drawRoundedRectangle (box, 3.0f, 2.0f);
    }

    g.setColour (juce::Colour (0xffd3d3d3));
    g.setFont (makeValueBoxFont (w));
    g.drawText (text, x, y, w, h, juce::Justification::centred, true);
}
