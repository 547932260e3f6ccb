/*
 * Draws a group box as a pedal whose shape and shading both follow pedalPosition, read afresh at
 * each paint. The formulas expect a position from 0 to 1 and do not limit it.
 */
#include "RK4PedalLookAndFeel.h"

using namespace juce;

namespace
{
    Path pedalOutline (int width, int height, float p)
    {
        // Seen in perspective: the edge tilted away looks narrower, and the pedal
        // looks longest when it lies level.
        const float innerW = (float) width - 16.0f, innerH = (float) height - 16.0f;
        // Each edge loses up to a tenth of the inner width: at p = 0 the top is full and the
        // bottom 0.9, at p = 1 the reverse, and at 0.5 both are 0.95.
        const float topW = (1.0f - p / 10.0f) * innerW;
        const float bottomW = (1.0f - (1.0f - p) / 10.0f) * innerW;
        const float pedalH = (1.0f - std::abs (p - 0.5f) / 10.0f) * innerH;

        const float centreX = 8.0f + innerW / 2.0f;
        const float top = 8.0f + (innerH - pedalH) / 2.0f, bottom = top + pedalH;

        Path pedal;
        pedal.startNewSubPath (centreX - topW / 2.0f, top);
        pedal.lineTo (centreX + topW / 2.0f, top);
        pedal.lineTo (centreX + bottomW / 2.0f, bottom);
        pedal.lineTo (centreX - bottomW / 2.0f, bottom);
        pedal.closeSubPath();
        return pedal;
    }
}

RK4PedalLookAndFeel::RK4PedalLookAndFeel() = default;
RK4PedalLookAndFeel::~RK4PedalLookAndFeel() = default;

void RK4PedalLookAndFeel::drawGroupComponentOutline (Graphics& g, int width, int height, const String&,
                                                     const Justification&, GroupComponent&)
{
    const float p = pedalPosition;

    g.setColour (Colour (0xff000000));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 10.0f);

    // The bar starts 12 pixels left of the plate and ends 13 beyond its right edge, so the bevel's
    // short ends fall outside and only the long edges show.
    LookAndFeel_V2::drawBevel (g, -12, (int) ((float) height / 2.0f - 12.5f), (int) ((float) width + 25.0f), 25, 12,
                               Colour (0xffc3c3c3), Colour (0xff505050), true, true);

    const auto pedal = pedalOutline (width, height, p);
    const auto bounds = pedal.getBounds();

    auto grey = [] (float level) { const auto v = (uint8) (int) level; return Colour (v, v, v); };

    // The wider edge is also the brighter one: p = 0 gives grey 119 at the top and 59 at the
    // bottom, p = 1 swaps them, and 0.5 gives 79 at both.
    g.setGradientFill (ColourGradient (grey (119.0f / (1.0f + p)), 0.0f, bounds.getY(),
                                       grey (119.0f / (2.0f - p)), 0.0f, bounds.getBottom(), false));
    g.fillPath (pedal);
}
