#pragma once

#include "FaderLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws the volume faders of the mixer strips: a thin dark track, the
    picture of a fader cap as the thumb and a rounded value box. It makes
    each fader's value box and remembers the last one, so that the fader can
    enable and disable the box together with itself.
*/
class KVFaderLookAndFeel : public juce::LookAndFeel_V2
{
public:
    KVFaderLookAndFeel();
    ~KVFaderLookAndFeel() override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Button* createSliderButton (juce::Slider&, bool isIncrement) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    /** The value box made last; null until one is made. The slider owns it. */
    FaderLabel* getTextBox() const noexcept             { return textBox.getComponent(); }

    const juce::Image& getThumbPicture() const noexcept { return thumbPicture; }

    /** The track's left edge (relative to the slider area's x) and width for
        a slider area of that width.
    */
    static juce::Range<int> getTrackRange (int width);

private:
    juce::Component::SafePointer<FaderLabel> textBox;
    juce::Image thumbPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVFaderLookAndFeel)
};
