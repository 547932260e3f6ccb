#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the panels' bar sliders (an orange gradient up to the value,
    a faint line at it and a handle drawn from artwork) and of the buttons
    drawn through it (a flat fill; the outlines are transparent by default).
*/
class MyPanelLookAndFeel : public juce::LookAndFeel_V3
{
public:
    MyPanelLookAndFeel() = default;

    /** Keeps the scale and makes the slider handle from the artwork. */
    void setThumbImage (const void* artwork, size_t sizeInBytes, float scale);

    juce::Drawable* getThumb() const noexcept     { return thumb.get(); }
    float getThumbScale() const noexcept          { return thumbScale; }

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height,
                                float sliderPos, float minSliderPos, float maxSliderPos,
                                juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    /** Colours of the bar: the gradient runs from the first to the second across the slider. */
    static constexpr juce::uint32 barStart = 0xd9f5911e, barEnd = 0x3ff5911e, valueLine = 0x7ff5911e;

private:
    juce::Colour offOutline { 0x00555555 }, onOutline { 0x00555555 };
    float offOutlineThickness = 0.0f, onOutlineThickness = 0.0f;
    std::unique_ptr<juce::Drawable> thumb;
    float thumbScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyPanelLookAndFeel)
};
