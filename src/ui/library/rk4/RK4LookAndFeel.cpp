/*
 * Paints the foot-controller view's buttons and group boxes. A group box goes through the static
 * drawPanelBackground, which takes its measures and colours from a PanelStyle, so other looks can
 * draw the same panel without an instance of this one. A button is built in two layers, a
 * translucent dark shadow and then a grey glass lozenge, with its state choosing the outline and
 * the grey.
 */
#include "RK4LookAndFeel.h"

using namespace juce;

const RK4LookAndFeel::PanelStyle RK4LookAndFeel::footControllerPanel {
    Colour (0xff444444), 3.0f, Colour (0xff424242), Colour (0xff202020), 2.5f, 2, 3,
    Colour (0xff525252), Colour (0xff1c1c1c), true
};

RK4LookAndFeel::RK4LookAndFeel() = default;
RK4LookAndFeel::~RK4LookAndFeel() = default;

void RK4LookAndFeel::drawPanelBackground (Graphics& g, int width, int height, const PanelStyle& style)
{
    const auto w = (float) width, h = (float) height;

    g.setColour (style.base);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, style.corner);

    g.setGradientFill (ColourGradient (style.top, w / 2.0f, 0.0f, style.bottom, w / 2.0f, h, false));
    // The bevel drawn next covers this area's rim: with footControllerPanel and a width of 200,
    // the gradient spans 2.5 to 197.5 and the bevel 2 to 197.
    g.fillRect (style.inset, style.inset, w - 2.0f * style.inset, h - 2.0f * style.inset);

    LookAndFeel_V2::drawBevel (g, style.bevelPosition, style.bevelPosition,
                               (int) (w - 2.0f * style.inset), (int) (h - 2.0f * style.inset),
                               style.bevelThickness, style.topLeft, style.bottomRight, false, style.sharpEdgeOutside);
}

void RK4LookAndFeel::drawGroupComponentOutline (Graphics& g, int width, int height, const String&,
                                                const Justification&, GroupComponent&)
{
    drawPanelBackground (g, width, height, footControllerPanel);
}

void RK4LookAndFeel::drawButtonBackground (Graphics& g, Button& button, const Colour&,
                                           bool isMouseOver, bool isButtonDown)
{
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();

    const float outline = ! button.isEnabled() ? 0.4f : ((isButtonDown || isMouseOver) ? 1.2f : 0.7f);
    // A free side is indented by half the outline, 0.35 for an idle button, to keep the stroke
    // within bounds; a side joined to a neighbour gets only 0.1.
    auto indent = [outline] (bool connected) { return connected ? 0.1f : outline / 2.0f; };

    const float left = indent (button.isConnectedOnLeft()), right = indent (button.isConnectedOnRight());
    const float top = indent (button.isConnectedOnTop()), bottom = indent (button.isConnectedOnBottom());

    g.setColour (Colour (0xff333333).withAlpha ((uint8) 0xb3));
    g.fillRoundedRectangle (left, top, w, h, w / 2.0f);

    // The colour argument is not used: these buttons keep their own grey.
    Colour base (0xffcccccc);

    if (isMouseOver)
        base = Colour (isButtonDown ? 0xffaaaaaa : 0xffbbbbbb);

    // Stops about 2 pixels short of the right and bottom edges, so the full-size shadow shows
    // there. The negative corner size asks for fully rounded ends.
    LookAndFeel_V2::drawGlassLozenge (g, left, top, w - left - right - 2.0f, h - top - bottom - 2.0f, base, outline, -1.0f,
                                      button.isConnectedOnLeft(), button.isConnectedOnRight(),
                                      button.isConnectedOnTop(), button.isConnectedOnBottom());
}
