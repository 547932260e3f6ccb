/*
 * Draws combo boxes that let the background show through, and sets the fonts of the box, its text
 * and its popup menu. The bevel colours are worked out from the fill, while the outline and frame
 * colours are fixed.
 */
#include "UtilityAppComboBoxLookAndFeel.h"

#include "PanelFonts.h"
#include "ui/look/KVFonts.h"

juce::Colour UtilityAppComboBoxLookAndFeel::bevelLight (juce::Colour fill)
{
    // Integer arithmetic: 0 becomes 255 - 182 = 73, and 255 stays 255.
    auto light = [] (juce::uint8 c) { return (juce::uint8) (255 - (255 - c) * 5 / 7); };
    return juce::Colour (light (fill.getRed()), light (fill.getGreen()), light (fill.getBlue()), fill.getAlpha());
}

juce::Colour UtilityAppComboBoxLookAndFeel::bevelDark (juce::Colour fill)
{
    // The opposite of bevelLight: 255 becomes 182, and 0 stays 0.
    auto dark = [] (juce::uint8 c) { return (juce::uint8) (c * 5 / 7); };
    return juce::Colour (dark (fill.getRed()), dark (fill.getGreen()), dark (fill.getBlue()), fill.getAlpha());
}

void UtilityAppComboBoxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                                  int, int, int buttonW, int, juce::ComboBox&)
{
    // The box shows the panel's artwork behind it.
    const auto fill = juce::Colours::transparentBlack;
    g.fillAll (fill);

    const juce::Rectangle<float> outline (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    g.setColour (juce::Colour (innerOutline));
    g.drawRect (outline, 1.0f);

    juce::LookAndFeel_V2::drawBevel (g, 0, 0, width - 2 - buttonW, height - 2, 3,
                                     bevelLight (fill), bevelDark (fill), true, true);

    g.setColour (juce::Colour (frame));
    g.drawRect (outline, 1.0f);
}

juce::Font UtilityAppComboBoxLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return makePanelFont (14.0f);
}

void UtilityAppComboBoxLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Leaves one pixel free on each side for the frame: a box of 100 by 24 gets a label of 98 by
    // 22.
    label.setBounds (1, 1, box.getWidth() - 2, box.getHeight() - 2);
    label.setFont (makePanelFont (14.0f));
}

juce::Font UtilityAppComboBoxLookAndFeel::getPopupMenuFont()
{
    return makePanelFont (16.5f);
}

juce::Font UtilityAppComboBoxLookAndFeel::getLabelFont (juce::Label& label)
{
    // The border is taken off first, so the lines are fitted to the width really left for text.
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    return fitLinesToWidth (label.getFont(), label.getText(), (float) area.getWidth());
}
