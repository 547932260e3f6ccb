#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws a group box as the foot-controller view's bevelled panel, the one
    behind its expression pedal. It sets no colours.
*/
class RK4PedalBackgroundLookAndFeel : public juce::LookAndFeel_V2
{
public:
    RK4PedalBackgroundLookAndFeel();
    ~RK4PedalBackgroundLookAndFeel() override;

    void drawGroupComponentOutline (juce::Graphics&, int width, int height, const juce::String& text,
                                    const juce::Justification&, juce::GroupComponent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RK4PedalBackgroundLookAndFeel)
};
