/*
 * Draws sliders and buttons for components that use this look. drawLinearSlider() paints the
 * background, then for the two bar styles the gradient and value line, and hands over to
 * drawLinearSliderThumb() for the handle. That method and getSliderThumbRadius() both size the
 * handle as the artwork's view box times thumbScale, so setThumbImage() affects drawing and slider
 * geometry alike. Without artwork no handle is drawn and the radius comes from the slider's size.
 */
#include "MyPanelLookAndFeel.h"

#include "PanelArtwork.h"

void MyPanelLookAndFeel::setThumbImage (const void* artwork, size_t sizeInBytes, float scale)
{
    thumbScale = scale;
    thumb = PanelArtwork::createDrawable (artwork, sizeInBytes);
}

void MyPanelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool isMouseOverButton, bool)
{
    const bool on = button.getToggleState();
    auto fill = button.findColour (juce::TextButton::buttonColourId);

    // A button that is on ignores the mouse. One that is off shows its full colour under the mouse
    // and 90% of its alpha otherwise, e.g. 200 becomes 180.
    if (on)
        fill = button.findColour (juce::TextButton::buttonOnColourId);
    else if (! isMouseOverButton)
        fill = fill.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (fill.getAlpha() * 0.9f)));

    g.setColour (fill);
    g.fillRect (button.getLocalBounds());

    g.setColour (on ? onOutline : offOutline);
    g.drawRect (button.getLocalBounds().toFloat(), on ? onOutlineThickness : offOutlineThickness);
}

void MyPanelLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float minSliderPos, float maxSliderPos,
                                           juce::Slider::SliderStyle style, juce::Slider& slider)
{
    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));

    const bool horizontalBar = style == juce::Slider::LinearBar;
    const bool verticalBar = style == juce::Slider::LinearBarVertical;

    if (horizontalBar || verticalBar)
    {
        // The horizontal bar leaves the top 19 pixels free, so a height of 40 gives a bar 21 tall.
        // The vertical one hangs from the value to a fixed bottom edge: with sliderPos 30 and
        // height 100 it is 71 tall and ends at 101.
        const auto bar = horizontalBar
                           ? juce::Rectangle<float> ((float) x, (float) y + 19.0f, sliderPos - (float) x, (float) height - 19.0f)
                           : juce::Rectangle<float> ((float) x, sliderPos, (float) width, (float) height + 1.0f - sliderPos);

        // The gradient ends are tied to the slider's width and not to the value, so a short
        // horizontal bar shows only the first part of the blend.
        g.setGradientFill (juce::ColourGradient (juce::Colour (barStart), 0.0f, 0.0f,
                                                 juce::Colour (barEnd), (float) width, 0.0f, false));
        g.fillRect (bar);

        g.setColour (juce::Colour (valueLine));

        if (horizontalBar)
            g.fillRect (juce::Rectangle<float> (sliderPos, (float) y, 1.0f, (float) height));
        else
            g.fillRect (juce::Rectangle<float> ((float) x, sliderPos, (float) width, 1.0f));
    }

    // Drawn last, so that the handle lies over the bar and the value line.
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void MyPanelLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height,
                                                float sliderPos, float, float,
                                                juce::Slider::SliderStyle style, juce::Slider&)
{
    if (thumb == nullptr)
        return;

    // LinearBarVertical gets no handle, only its value line.
    if (style != juce::Slider::LinearHorizontal && style != juce::Slider::LinearVertical
         && style != juce::Slider::LinearBar)
        return;

    const auto natural = PanelArtwork::naturalBounds (*thumb);
    const float tw = natural.getWidth() * thumbScale;
    const float th = natural.getHeight() * thumbScale;

    juce::Rectangle<float> area;

    // The handle is centred on the value along the direction of travel and on the middle of the
    // slider across it.
    if (style == juce::Slider::LinearVertical)
        area = { (float) x + (float) width * 0.5f - tw * 0.5f, sliderPos - th * 0.5f, tw, th };
    else
        area = { sliderPos - tw * 0.5f, (float) y + (float) height * 0.5f - th * 0.5f, tw, th };

    PanelArtwork::drawWithin (g, *thumb, area, 1.0f);
}

int MyPanelLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    const auto style = slider.getSliderStyle();

    if (thumb != nullptr && (style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearVertical))
    {
        // Half the handle's length along the travel, cut to a whole number: artwork 25 wide at
        // scale 0.5 gives 6.
        const auto natural = PanelArtwork::naturalBounds (*thumb);
        return style == juce::Slider::LinearHorizontal ? (int) (natural.getWidth() * thumbScale * 0.5f)
                                                       : (int) (natural.getHeight() * thumbScale * 0.5f);
    }

    // Between 2 and 9 for the other cases: a 200 by 10 slider gives min (100, 5, 7) + 2 = 7.
    return juce::jmin (slider.getWidth() / 2, juce::jmin (slider.getHeight() / 2, 7)) + 2;
}

juce::Slider::SliderLayout MyPanelLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    const int width = slider.getWidth();
    // Keeps 30 pixels free at both ends: a width of 200 leaves 140 for the track. At 60 or less
    // the track has no width instead of a negative one. The text box bounds stay empty.
    layout.sliderBounds = { 30, 0, width > 60 ? width - 60 : 0, slider.getHeight() };
    return layout;
}
