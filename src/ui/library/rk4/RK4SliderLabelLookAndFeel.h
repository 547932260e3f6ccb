#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws a label as a value bar: a black box filled in blue from the left
    up to the bar value. The label's text is not drawn; the owner sets the
    value and repaints the label. It sets no colours.
*/
class RK4SliderLabelLookAndFeel : public juce::LookAndFeel_V2
{
public:
    RK4SliderLabelLookAndFeel();
    ~RK4SliderLabelLookAndFeel() override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    /** The filled part of the bar, 0 to 1. */
    float barValue = 0.5f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RK4SliderLabelLookAndFeel)
};
