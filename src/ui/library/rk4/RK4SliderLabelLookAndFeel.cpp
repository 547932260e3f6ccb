/*
 * Paints a label as a horizontal bar, blue laid over a full-size black box.
 */
#include "RK4SliderLabelLookAndFeel.h"

RK4SliderLabelLookAndFeel::RK4SliderLabelLookAndFeel() = default;
RK4SliderLabelLookAndFeel::~RK4SliderLabelLookAndFeel() = default;

void RK4SliderLabelLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto w = (float) label.getWidth(), h = (float) label.getHeight();

    g.setColour (juce::Colour (0xff000000));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 1.0f);

    g.setColour (juce::Colour (0xff3388ff));
    // The value is used unclamped, so it must stay within 0 to 1; 0.5 fills 50 pixels of a
    // 100-pixel label.
    g.fillRoundedRectangle (0.0f, 0.0f, w * barValue, h, 1.0f);
}
