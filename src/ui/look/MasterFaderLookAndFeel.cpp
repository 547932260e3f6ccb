/*
 * Passes slider drawing unchanged to KVFaderLookAndFeel, so an edit to that base method changes
 * the master fader as well.
 */
#include "MasterFaderLookAndFeel.h"

void MasterFaderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPos, float minSliderPos, float maxSliderPos,
                                               juce::Slider::SliderStyle style, juce::Slider& slider)
{
    KVFaderLookAndFeel::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}
