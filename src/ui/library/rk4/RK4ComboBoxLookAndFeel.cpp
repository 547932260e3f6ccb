/*
 * Paints combo boxes, text button captions and popup backgrounds with fixed colours, apart from
 * the popup outline, which derives from the menu text colour. The combo box is built up in layers:
 * rounded body, shaded button, bevel, then the arrow, so each later layer covers the one before.
 */
#include "RK4ComboBoxLookAndFeel.h"

using namespace juce;

RK4ComboBoxLookAndFeel::RK4ComboBoxLookAndFeel() = default;
RK4ComboBoxLookAndFeel::~RK4ComboBoxLookAndFeel() = default;

void RK4ComboBoxLookAndFeel::drawComboBox (Graphics& g, int width, int height, bool isButtonDown,
                                           int buttonX, int buttonY, int buttonW, int buttonH, ComboBox& box)
{
    const auto w = (float) width, h = (float) height;

    g.setColour (Colour (0xff111111));
    // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it sharp.
    g.fillRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 3.0f);
    g.setColour (Colour (0xff888888));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 3.0f, 1.0f);

    // This colour feeds the bevel only. The button's gradient stays the same when pressed, so a
    // press shows in the bevel and in the arrow's edge.
    const Colour button (isButtonDown ? 0xff888888 : 0xffbbbbbb);

    g.setGradientFill (ColourGradient (Colour (0xffdddddd), w / 2.0f, 0.0f, Colour (0xff888888), w / 2.0f, h - 5.0f, false));
    g.fillRect (buttonX, buttonY, buttonW, buttonH);

    LookAndFeel_V2::drawBevel (g, buttonX, buttonY, buttonW, buttonH, 3,
                               button.brighter (0.5f), button.darker (0.5f), true, true);

    // A disabled box keeps its button but shows no arrow.
    if (! box.isEnabled())
        return;

    const auto bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;

    Path arrow;
    // The triangle points down. For a 30 x 30 button at 0, 0 the tip is at 15, 23.5 and the upper
    // edge runs from 6 to 24 at y = 8.5.
    arrow.addTriangle (bx + 0.5f * bw, by - 8.0f + 1.05f * bh,
                       bx + 0.8f * bw, by - 8.0f + 0.55f * bh,
                       bx + 0.2f * bw, by - 8.0f + 0.55f * bh);
    g.setColour (Colour (isButtonDown ? 0xffbbbbbb : 0xffdddddd));
    g.fillPath (arrow);

    // The same triangle a pixel smaller inside it, shaded from dark to light.
    Path inner;
    inner.addTriangle (bx + 0.5f * bw, by - 8.0f + 1.05f * bh - 1.0f,
                       bx + 0.8f * bw - 1.0f, by - 8.0f + 0.55f * bh + 1.0f,
                       bx + 0.2f * bw + 1.0f, by - 8.0f + 0.55f * bh + 1.0f);

    const auto centreX = (float) (buttonX + buttonW / 2);
    g.setGradientFill (ColourGradient (Colour (0xff111111), centreX, by - 3.0f,
                                       Colour (0xffeeeeee), centreX, by - 8.0f + bh, false));
    g.fillPath (inner);
}

void RK4ComboBoxLookAndFeel::drawButtonText (Graphics& g, TextButton& button, bool, bool)
{
    const auto w = button.getWidth(), h = button.getHeight();
    // The text takes 60% of the height up to 15: a button 20 high gets 12, one 30 high would get
    // 18 and is held at 15.
    const Font font (jmin ((float) h * 0.6f, 15.0f));
    g.setFont (font);

    const auto yIndent = jmin (4, roundToInt ((float) h * 0.3f));
    const auto cornerSize = jmin (h, w) / 2;
    const auto fontHeight = roundToInt (font.getHeight() * 0.6f);
    // A side joined to another button gets a smaller indent. At 100 x 30 the corner size is 15 and
    // the limit 9, so a free side gets 2 + 7 = 9 and a joined one 2 + 3 = 5.
    const auto leftIndent  = jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft()  ? 4 : 2));
    const auto rightIndent = jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));

    g.setColour (Colour (button.isEnabled() ? 0xffffffff : 0xff555555));
    g.drawFittedText (button.getButtonText(), leftIndent + 1, yIndent + 1,
                      w - leftIndent - rightIndent, h - 2 * yIndent, Justification::centred, 1);
}

void RK4ComboBoxLookAndFeel::drawPopupMenuBackground (Graphics& g, int width, int height)
{
    // White whatever the combo box's own colours, so the items always read.
    g.fillAll (Colour (0xffffffff));
    g.setColour (findColour (PopupMenu::textColourId).withAlpha ((uint8) 0x99));
    g.drawRect (0, 0, width, height);
}
