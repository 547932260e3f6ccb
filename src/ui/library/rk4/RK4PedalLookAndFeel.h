#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws a group box as the expression pedal: a bevelled bar across a black
    plate, and the pedal as a shaded trapezoid that tilts with its position.
    It sets no colours.
*/
class RK4PedalLookAndFeel : public juce::LookAndFeel_V2
{
public:
    RK4PedalLookAndFeel();
    ~RK4PedalLookAndFeel() override;

    void drawGroupComponentOutline (juce::Graphics&, int width, int height, const juce::String& text,
                                    const juce::Justification&, juce::GroupComponent&) override;

    /** 0 heel down, 1 toe down. */
    float pedalPosition = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RK4PedalLookAndFeel)
};
