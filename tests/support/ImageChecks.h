#pragma once

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

/** Runs the drawing on a fresh image filled with the background first (white
    unless said otherwise), so blended colours are predictable.
*/
template <typename DrawFn>
juce::Image renderImage (int w, int h, DrawFn&& draw, juce::Colour background = juce::Colours::white)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (background);
    draw (g);
    return image;
}

/** Whether red, green and blue each lie within the tolerance of the expected
    colour's (alpha is not compared); a failure names both colours.
*/
inline ::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    auto diff = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };

    if (diff (actual.getRed(), expected.getRed()) <= tolerance
         && diff (actual.getGreen(), expected.getGreen()) <= tolerance
         && diff (actual.getBlue(), expected.getBlue()) <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "got " << actual.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true);
}
