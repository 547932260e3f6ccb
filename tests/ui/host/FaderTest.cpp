/*
 * These tests check the fader control and its drawing without a strip or mixer. The first group
 * covers the mapping between slider position and decibels, its text, its steps and the way a fader
 * is reset or disabled. The second calls the look-and-feel's drawing methods directly on an
 * off-screen image and compares single pixels, so it needs no window. Expected pixel positions
 * depend on the sizes passed in and on the size of the thumb picture.
 */
#include <gtest/gtest.h>

#include "ui/look/KVFaderLookAndFeel.h"
#include "ui/look/MasterFaderLookAndFeel.h"
#include "ui/host/strips/Fader.h"
#include "ui/look/PanelComponent.h"

using juce::Colour;

namespace
{
    const juce::String infinity = juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e dB"));

    // Draws over opaque white, so translucent paint shows up as a blended colour. Black at about
    // 30 percent, for instance, leaves 255 - 77 = 178.
    juce::Image render (int w, int h, std::function<void (juce::Graphics&)> draw)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        draw (g);
        return image;
    }
}

TEST (Fader, ShowsDecibelsWithOneDecimalAndNeverANegativeZero)
{
    Fader fader (new KVFaderLookAndFeel());
    fader.setBoundsAndRange (0, 0, 60, 200);

    // The values lie on two straight lines that meet at 1/6. Below it decibels are -96 + 432 *
    // position, so 1/180 gives -93.6; above it they are -30 + 36 * position, so 0.5 gives -12.
    // Position 0 is shown as minus infinity, which the null pointer stands for here. At 150/180
    // the result can be a tiny negative number, which plain rounding to one decimal would print
    // with a minus sign.
    const std::pair<double, const char*> cases[] = {
        { 0.0,                      nullptr },        // silence
        { 1.0 / 180.0,              "-93.6dB" },      // the first step above it
        { 1.0 / 6.0,                "-24.0dB" },
        { 0.5,                      "-12.0dB" },
        { Fader::zeroDecibelPosition, "0.0dB" },
        { 150.0 / 180.0,            "0.0dB" },        // the step of 0 dB, a hair below 5/6 in double
        { 1.0,                      "6.0dB" },
    };

    for (auto& c : cases)
        EXPECT_EQ (fader.getTextFromValue (c.first), c.second == nullptr ? infinity : juce::String (c.second)) << c.first;
}

TEST (Fader, RangeStepsAndTheReturnToZeroDecibels)
{
    Fader fader (new KVFaderLookAndFeel());
    fader.setBoundsAndRange (10, 20, 60, 200);

    EXPECT_EQ (fader.getBounds(), juce::Rectangle<int> (10, 20, 60, 200));
    EXPECT_EQ (fader.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (fader.getRange(), juce::Range<double> (0.0, 1.0));
    // One step is 0.2 dB on the upper part of the travel (36 / 180) and 2.4 dB on the lower part
    // (432 / 180).
    EXPECT_DOUBLE_EQ (fader.getInterval(), 1.0 / 180.0);
    EXPECT_TRUE (fader.isDoubleClickReturnEnabled());
    // The expected number is a single-precision value just above 5/6, hence the tolerance instead
    // of an exact comparison.
    EXPECT_NEAR (fader.getDoubleClickReturnValue(), 0.8333333730697632, 1e-6);
    EXPECT_EQ (fader.findColour (juce::Slider::textBoxTextColourId), Colour (0xff00aeff));

    // An Alt click returns as a double click does.
    fader.setValue (0.2);
    fader.setSize (60, 200);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The event is built by hand and passed straight to mouseDown(), so no window or real mouse is
    // involved. Both modifiers are needed: Alt selects the reset and the left button makes it a
    // click.
    const juce::MouseEvent altClick (source, { 30.0f, 100.0f }, juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier),
                                     0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &fader, &fader, juce::Time::getCurrentTime(),
                                     { 30.0f, 100.0f }, juce::Time::getCurrentTime(), 1, false);
    fader.mouseDown (altClick);
    EXPECT_NEAR (fader.getValue(), 5.0 / 6.0, 1e-6);   // the return value, snapped to its step
}

TEST (Fader, SetDecibelsMovesOnTheFaderLawWithoutTellingListeners)
{
    struct Counter : juce::Slider::Listener
    {
        // Counts every notification; it is declared before the fader, so it outlives it.
        void sliderValueChanged (juce::Slider*) override  { ++calls; }
        int calls = 0;
    } counter;

    Fader fader (new KVFaderLookAndFeel());
    fader.setBoundsAndRange (0, 0, 60, 200);
    fader.addListener (&counter);

    // 0 dB is step 150 of 180 and -24 dB is step 30. The other two lie outside the range and stop
    // at its ends: -100 is under the floor and 10 is over the +6 dB top.
    const std::pair<float, double> cases[] = { { 0.0f, 150.0 / 180.0 }, { -100.0f, 0.0 }, { 10.0f, 1.0 }, { -24.0f, 30.0 / 180.0 } };

    for (auto& c : cases)
    {
        fader.setDecibels (c.first);
        EXPECT_NEAR (fader.getValue(), c.second, 1e-6) << c.first;
    }

    // This setValue() is silenced explicitly, so the count checked below is about setDecibels()
    // alone.
    fader.setValue (1.0 / 6.0, juce::dontSendNotification);
    EXPECT_NEAR (fader.getDecibels(), -24.0f, 1e-4f);
    EXPECT_EQ (counter.calls, 0);
    fader.removeListener (&counter);
}

TEST (Fader, DisablingTheFaderDisablesItsValueBox)
{
    // The cast gives both list elements the same pointer type; without it the list's type could
    // not be deduced.
    for (auto* look : { new KVFaderLookAndFeel(), (KVFaderLookAndFeel*) new MasterFaderLookAndFeel() })
    {
        Fader fader (look);
        fader.setTextBoxStyle (juce::Slider::TextBoxAbove, true, 50, 20);
        fader.setBoundsAndRange (0, 0, 60, 200);

        // Fetched after setTextBoxStyle(), because changing the style can make the slider create a
        // new box and leave an earlier pointer stale.
        auto* box = look->getTextBox();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getParentComponent(), &fader);

        fader.setFaderEnabled (false);
        EXPECT_FALSE (fader.isEnabled());
        // A component reports itself enabled only if its parents are too, so the box, a child of
        // the fader, follows the fader's state.
        EXPECT_FALSE (box->isEnabled());

        fader.setFaderEnabled (true);
        EXPECT_TRUE (fader.isEnabled());
        EXPECT_TRUE (box->isEnabled());
    }
}

TEST (FaderLookAndFeel, TrackSitsRightOfTheMiddleWithAtMostThreePixels)
{
    struct Case { int width, start, length; };
    // For a width of 40 the track covers x 33 to 35, well right of the middle at 20. A width of 10
    // is too narrow for three pixels and gets two.
    for (auto c : { Case { 40, 33, 3 }, Case { 10, 20, 2 }, Case { 57, 42, 3 } })
    {
        const auto track = KVFaderLookAndFeel::getTrackRange (c.width);
        EXPECT_EQ (track.getStart(), c.start) << c.width;
        EXPECT_EQ (track.getLength(), c.length) << c.width;
    }
}

TEST (FaderLookAndFeel, DisabledFaderDrawsAFaintTrackUnderAnOpaqueThumb)
{
    KVFaderLookAndFeel look;
    // The sample positions below rely on this size: half of 51, rounded down, is the 25 by which
    // the thumb's top lies above the slider position.
    ASSERT_EQ (look.getThumbPicture().getWidth(), 32);
    ASSERT_EQ (look.getThumbPicture().getHeight(), 51);

    juce::Slider slider;
    slider.setColour (juce::Slider::backgroundColourId, juce::Colours::white);

    for (bool enabled : { true, false })
    {
        slider.setEnabled (enabled);
        const auto image = render (100, 200, [&] (juce::Graphics& g)
        {
            // The slider is 40 wide but the image is 100, because the thumb spans x 27 to 58 and
            // would otherwise be cut off.
            look.drawLinearSlider (g, 0, 0, 40, 200, 100.0f, 0.0f, 200.0f, juce::Slider::LinearVertical, slider);
        });

        // The track at x 33..35, far from the thumb.
        EXPECT_NEAR (image.getPixelAt (34, 10).getRed(), enabled ? 0 : 255 - 77, 2) << enabled;
        // x 36 is the first column after the track, so it must stay white in both states.
        EXPECT_EQ (image.getPixelAt (36, 10), juce::Colours::white) << enabled;

        // The thumb at (27, 100 - 25) covers the track with its own pixels.
        for (auto p : { juce::Point<int> (16, 24), { 10, 9 }, { 16, 40 } })
        {
            // The sampled points fall at x 43 and 37, beside the track, so plain white is the
            // right colour to blend with. The same result is expected in both passes: disabling
            // must not fade the thumb.
            const auto expected = juce::Colours::white.overlaidWith (look.getThumbPicture().getPixelAt (p.x, p.y));
            const auto actual = image.getPixelAt (27 + p.x, 75 + p.y);
            EXPECT_NEAR (actual.getRed(), expected.getRed(), 2) << enabled << " " << p.toString();
            EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 2) << enabled << " " << p.toString();
        }
    }
}

TEST (FaderLookAndFeel, DisabledValueBoxShowsOnlyItsBackground)
{
    KVFaderLookAndFeel look;
    juce::Slider slider;
    // The caller owns the returned label, while the look keeps a plain pointer to it. Declared
    // after the look, the label is destroyed first.
    std::unique_ptr<juce::Label> box (look.createSliderTextBox (slider));
    ASSERT_EQ (box.get(), look.getTextBox());
    EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (box->getFont().getHeight(), 12.0f);

    // Fill, text and outline get clearly different colours so that each can be counted separately
    // in the image.
    box->setColour (juce::Label::backgroundColourId, Colour (0xff000080));
    box->setColour (juce::Label::textColourId, Colour (0xffff0000));
    box->setColour (juce::Label::outlineColourId, Colour (0xff00ff00));
    box->setText ("WWWWWWWW", juce::dontSendNotification);
    box->setSize (60, 20);

    auto countOf = [] (const juce::Image& image, std::function<bool (Colour)> test)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += test (image.getPixelAt (x, y));
        return n;
    };
    auto isOutline = [] (Colour c) { return c == Colour (0xff00ff00); };
    // Edge pixels of the letters are blends, so this is a threshold and not an exact match. The
    // navy fill and green outline have no red, and the white corners have too much blue, so none
    // of them count as text.
    auto isText = [] (Colour c) { return c.getRed() > 100 && c.getBlue() < 100; };   // red over the navy fill

    for (bool enabled : { true, false })
    {
        box->setEnabled (enabled);
        const auto image = render (60, 20, [&] (juce::Graphics& g) { look.drawLabel (g, *box); });

        EXPECT_EQ (image.getPixelAt (30, 1), Colour (0xff000080)) << enabled;   // the rounded fill
        EXPECT_EQ (countOf (image, isOutline) > 0, enabled);
        EXPECT_EQ (countOf (image, isText) > 0, enabled);
    }
}

TEST (PanelComponent, HighlightDrawsABlueInnerFrame)
{
    // At 10 by 10 the inner frame covers pixels 2 to 7 and is two thick. The points tested are two
    // opposite corners and the inner edge of its left and top sides; (4, 4) is the first pixel
    // inside.
    PanelComponent panel;
    panel.setSize (10, 10);

    for (bool highlighted : { false, true })
    {
        panel.setHighlighted (highlighted);
        const auto image = panel.createComponentSnapshot (panel.getLocalBounds());

        // The panel's own outer edge keeps its colour whether highlighted or not.
        EXPECT_EQ (image.getPixelAt (0, 0), Colour (0xff232323));
        for (auto p : { juce::Point<int> (2, 2), { 7, 7 }, { 3, 5 }, { 5, 3 } })
            EXPECT_EQ (image.getPixelAt (p.x, p.y) == Colour (0xff00aeff), highlighted) << p.toString();

        // Inside the 2-pixel frame (2, 2, 6, 6) nothing is blue.
        EXPECT_NE (image.getPixelAt (4, 4), Colour (0xff00aeff));
    }
}
