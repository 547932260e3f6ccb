#pragma once

#include "KVFaderLookAndFeel.h"

/** The look of the master strip's fader. It draws as the channel faders do;
    it is a type of its own so the master's look can part from them.
*/
class MasterFaderLookAndFeel : public KVFaderLookAndFeel
{
public:
    MasterFaderLookAndFeel() = default;
    ~MasterFaderLookAndFeel() override = default;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterFaderLookAndFeel)
};
