/*
 * Turns a level into a column of coloured blocks: setSegmentCount fixes the colours, setLevel
 * stores the value and requests a repaint, and paint asks isSegmentLit about each block.
 */
#include "StripMeter.h"

using namespace juce;

void StripMeter::setSegmentCount (int count)
{
    segmentHeight = 6;
    segmentColours.clearQuick();

    for (int i = 0; i < count; ++i)
    {
        // With 12 segments, 0 to 5 are green, 6 to 9 yellow, 10 and 11 red.
        if (i < count * 0.5)
            segmentColours.add (Colour (0xff008000));
        else if (i < count * 0.8333333333333334)
            segmentColours.add (Colour (0xffffff00));
        else
            segmentColours.add (Colour (0xffff0000));
    }

    repaint();
}

void StripMeter::setLevel (double newLevel)
{
    if (newLevel == level)
        return;

    level = jlimit (0.0, 1.0, newLevel);
    repaint();
}

bool StripMeter::isSegmentLit (int index) const noexcept
{
    // With 12 segments, level 0 lights none, and level 0.5 gives 6.5, which lights 0 to 6.
    return (segmentColours.size() + 1) * level > index;
}

void StripMeter::paint (Graphics& g)
{
    if (! isEnabled() || segmentColours.isEmpty())
        return;

    for (int i = 0; i < segmentColours.size(); ++i)
    {
        const auto colour = segmentColours.getReference (i);
        g.setColour (isSegmentLit (i) ? colour : colour.darker (0.999f).withAlpha ((uint8) 0x4c));

        // One pixel of each segment's height is the gap above it.
        g.fillRect (0, getHeight() - segmentHeight * (i + 1), getWidth(), segmentHeight - 1);
    }
}
