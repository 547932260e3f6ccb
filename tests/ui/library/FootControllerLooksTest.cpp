#include <gtest/gtest.h>

#include "support/ImageChecks.h"

#include "ui/look/KVGlowyLookAndFeel.h"
#include "ui/library/rk4/RK4CheckBoxLookAndFeel.h"
#include "ui/library/rk4/RK4ComboBoxLookAndFeel.h"
#include "ui/library/rk4/RK4LookAndFeel.h"
#include "ui/library/rk4/RK4PedalBackgroundLookAndFeel.h"
#include "ui/library/rk4/RK4PedalLookAndFeel.h"
#include "ui/library/rk4/RK4SliderLabelLookAndFeel.h"

using juce::Colour;

namespace
{
    ::testing::AssertionResult near (Colour actual, Colour expected, int tolerance = 2)
    {
        return coloursNear (actual, expected, tolerance);
    }

    bool sameImages (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    /** The first and last column of a row that the pedal covers (lighter than the black plate). */
    std::pair<int, int> pedalSpan (const juce::Image& image, int row)
    {
        int first = -1, last = -1;

        for (int x = 0; x < image.getWidth(); ++x)
        {
            if (image.getPixelAt (x, row).getRed() > 0x20)
            {
                if (first < 0)
                    first = x;
                last = x;
            }
        }

        return { first, last };
    }
}

TEST (FootControllerLooks, PedalTiltsAndShadesWithItsPosition)
{
    // 100 x 160: the inner area is 84 x 144 from (8, 8); rows 20 and 140 lie
    // clear of the bar across the middle (y 67 to 92).
    struct Case { float p; int topGrey, bottomGrey; float topWidth, bottomWidth; };
    const Case cases[] = {
        { 0.5f, 0x4f, 0x4f, 79.8f, 79.8f },   // level: symmetric, one grey throughout
        { 0.0f, 0x77, 0x3b, 84.0f, 75.6f },   // as the configuration view always draws it
        { 1.0f, 0x3b, 0x77, 75.6f, 84.0f },
    };

    juce::GroupComponent group;
    group.setSize (100, 160);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.p);
        RK4PedalLookAndFeel laf;
        laf.pedalPosition = c.p;
        auto image = renderImage (100, 160, [&] (juce::Graphics& g) { laf.drawGroupComponentOutline (g, 100, 160, "x", juce::Justification::centred, group); });

        // The plate round the pedal is black.
        EXPECT_TRUE (near (image.getPixelAt (3, 20), Colour (0xff000000)));

        // The ends of the pedal: the gradient runs from its top to its bottom edge.
        const int top = 14, bottom = 145;
        EXPECT_TRUE (near (image.getPixelAt (50, top), Colour::greyLevel (c.topGrey / 255.0f), 3));
        EXPECT_TRUE (near (image.getPixelAt (50, bottom), Colour::greyLevel (c.bottomGrey / 255.0f), 3));

        // Width near each end, centred: as many plate columns left as right.
        for (auto [row, width] : { std::pair<int, float> { top, c.topWidth }, { bottom, c.bottomWidth } })
        {
            const auto span = pedalSpan (image, row);
            EXPECT_NEAR (span.second - span.first + 1, width, 2.0f) << "row " << row;
            EXPECT_NEAR (span.first, 99 - span.second, 1) << "row " << row;
        }
    }

    // Level, the colour is the same at both ends and in between.
    RK4PedalLookAndFeel level;
    level.pedalPosition = 0.5f;
    auto image = renderImage (100, 160, [&] (juce::Graphics& g) { level.drawGroupComponentOutline (g, 100, 160, {}, juce::Justification::centred, group); });
    for (int row : { 9, 40, 80, 120, 150 })
        EXPECT_TRUE (near (image.getPixelAt (50, row), Colour (0xff4f4f4f), 1)) << "row " << row;
}

TEST (FootControllerLooks, PanelBackgroundIsABevelledGradientAndTheSameForBothPanels)
{
    juce::GroupComponent group;
    group.setSize (100, 60);

    RK4LookAndFeel panelLook;
    RK4PedalBackgroundLookAndFeel pedalBackgroundLook;

    auto panel = renderImage (100, 60, [&] (juce::Graphics& g) { panelLook.drawGroupComponentOutline (g, 100, 60, "Text", juce::Justification::centred, group); });
    auto pedalBackground = renderImage (100, 60, [&] (juce::Graphics& g) { pedalBackgroundLook.drawGroupComponentOutline (g, 100, 60, {}, juce::Justification::centred, group); });

    struct Sample { int x, y; juce::uint32 colour; const char* what; };
    const Sample samples[] = {
        { 50, 1,  0xff444444, "base round the inner area" },
        { 50, 3,  0xff525252, "bevel, top" },
        { 50, 55, 0xff1c1c1c, "bevel, bottom" },
        { 50, 30, 0xff313131, "gradient half way down" },
    };

    for (auto& s : samples)
        EXPECT_TRUE (near (panel.getPixelAt (s.x, s.y), Colour (s.colour))) << s.what;

    EXPECT_TRUE (near (panel.getPixelAt (50, 10), Colour (0xff3c3c3c), 3)) << "lighter near the top";
    EXPECT_TRUE (sameImages (panel, pedalBackground));
}

TEST (FootControllerLooks, ButtonIgnoresItsColourAndDarkensUnderTheMouse)
{
    RK4LookAndFeel laf;
    juce::TextButton button ("b");
    button.setSize (100, 30);

    auto draw = [&] (Colour colour, bool over, bool down)
    {
        return renderImage (100, 30, [&] (juce::Graphics& g) { laf.drawButtonBackground (g, button, colour, over, down); });
    };

    const auto plain = draw (juce::Colours::red, false, false);
    EXPECT_TRUE (sameImages (plain, draw (juce::Colours::green, false, false)));

    // Held down without the mouse over it: the thicker outline, the same fill.
    const auto downOnly = draw (juce::Colours::red, false, true);
    EXPECT_FALSE (sameImages (plain, downOnly));
    EXPECT_EQ (plain.getPixelAt (50, 15), downOnly.getPixelAt (50, 15));

    // The lozenge's middle is lit from its base colour: cc, then bb over it, aa pressed.
    const auto brightness = [] (const juce::Image& image) { return image.getPixelAt (50, 20).getBrightness(); };
    const auto over = draw (juce::Colours::red, true, false), pressed = draw (juce::Colours::red, true, true);
    EXPECT_GT (brightness (plain), brightness (over));
    EXPECT_GT (brightness (over), brightness (pressed));
}

TEST (FootControllerLooks, ValueBarFillsBlueUpToItsValue)
{
    struct Case { float value; bool leftBlue, rightBlue; };
    const Case cases[] = { { 0.0f, false, false }, { 0.5f, true, false }, { 1.0f, true, true } };

    juce::Label label ("l", "text is not drawn");
    label.setSize (100, 10);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        RK4SliderLabelLookAndFeel laf;
        laf.barValue = c.value;
        auto image = renderImage (100, 10, [&] (juce::Graphics& g) { laf.drawLabel (g, label); });

        const Colour blue (0xff3388ff), black (0xff000000);
        EXPECT_TRUE (near (image.getPixelAt (5, 5), c.leftBlue ? blue : black));
        EXPECT_TRUE (near (image.getPixelAt (45, 5), c.leftBlue ? blue : black));
        EXPECT_TRUE (near (image.getPixelAt (55, 5), c.rightBlue ? blue : black));
        EXPECT_TRUE (near (image.getPixelAt (97, 5), c.rightBlue ? blue : black));
    }
}

TEST (FootControllerLooks, ComboBoxShowsItsArrowOnlyWhileEnabled)
{
    // Button area 24 x 24 at the right; the arrow's shaded inside crosses row 7.
    RK4ComboBoxLookAndFeel laf;
    juce::ComboBox box;
    box.setSize (150, 24);

    for (bool enabled : { true, false })
    {
        SCOPED_TRACE (enabled);
        box.setEnabled (enabled);
        auto image = renderImage (150, 24, [&] (juce::Graphics& g) { laf.drawComboBox (g, 150, 24, false, 126, 0, 24, 24, box); });

        EXPECT_TRUE (near (image.getPixelAt (60, 12), Colour (0xff111111))) << "the box";

        // The button's gradient (0xdd at the top, 0x88 at h - 5) shows where no arrow is.
        EXPECT_TRUE (near (image.getPixelAt (132, 12), Colour (0xffa5a5a5), 4)) << "button beside the arrow";

        const auto arrowMiddle = image.getPixelAt (138, 7);
        if (enabled)
            EXPECT_LT (arrowMiddle.getRed(), 0xa0) << "the arrow's dark inside";
        else
            EXPECT_TRUE (near (arrowMiddle, Colour (0xffbbbbbb), 4)) << "the gradient, no arrow";
    }
}

TEST (FootControllerLooks, PopupMenuIsWhiteWithAFaintDarkOutlineWhateverItsColours)
{
    RK4ComboBoxLookAndFeel laf;
    laf.setColour (juce::PopupMenu::backgroundColourId, juce::Colours::red);
    laf.setColour (juce::ComboBox::backgroundColourId, juce::Colours::green);

    auto image = renderImage (100, 50, [&] (juce::Graphics& g) { laf.drawPopupMenuBackground (g, 100, 50); }, juce::Colours::blue);

    EXPECT_TRUE (near (image.getPixelAt (50, 25), Colour (0xffffffff)));
    // Black at alpha 0x99 over the white.
    for (auto [x, y] : { std::pair<int, int> { 0, 25 }, { 99, 25 }, { 50, 0 }, { 50, 49 } })
        EXPECT_TRUE (near (image.getPixelAt (x, y), Colour (0xff666666))) << x << ", " << y;
}

TEST (FootControllerLooks, ComboBoxButtonTextIsWhiteOrGreyWhenDisabled)
{
    RK4ComboBoxLookAndFeel laf;
    juce::TextButton button ("b");
    button.setButtonText ("MMMM");
    button.setSize (100, 24);

    for (bool enabled : { true, false })
    {
        SCOPED_TRACE (enabled);
        button.setEnabled (enabled);
        auto image = renderImage (100, 24, [&] (juce::Graphics& g) { laf.drawButtonText (g, button, false, false); }, juce::Colours::black);

        int brightest = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 100; ++x)
                brightest = juce::jmax (brightest, (int) image.getPixelAt (x, y).getRed());

        if (enabled)
            EXPECT_EQ (brightest, 0xff);
        else
            EXPECT_NEAR (brightest, 0x55, 1);
    }
}

TEST (FootControllerLooks, CheckBoxesDrawAsTheGeneralLookDrawsThem)
{
    // Box 16.5 wide at x 4, y 3.75: the ring (or the box's left side) at
    // (4, 12), and a point inside: the dot's middle, or clear of the tick.
    struct Case { int radioGroup; bool on, enabled; int x, y; juce::uint32 inside; };
    const Case cases[] = {
        { 1, true,  true,  10, 12, 0xff00aeff },   // ring and dot
        { 1, false, true,  10, 12, 0xffffffff },   // ring only
        { 1, true,  false, 10, 12, 0xff808080 },
        { 0, true,  true,  12, 15, 0xffe6e6ff },   // a tick box instead: its faint blue fill
    };

    RK4CheckBoxLookAndFeel laf;
    KVGlowyLookAndFeel general (0);

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.radioGroup) + (c.on ? " on" : " off") + (c.enabled ? "" : " disabled"));

        juce::ToggleButton button ("Patch Select");
        button.setSize (120, 24);
        button.setRadioGroupId (c.radioGroup);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);

        auto image = renderImage (120, 24, [&] (juce::Graphics& g) { laf.drawToggleButton (g, button, false, false); });
        auto generalImage = renderImage (120, 24, [&] (juce::Graphics& g) { general.drawToggleButton (g, button, false, false); });

        EXPECT_TRUE (near (image.getPixelAt (c.x, c.y), Colour (c.inside), 3));
        EXPECT_TRUE (near (image.getPixelAt (4, 12), Colour (0xff808080), 12));
        EXPECT_TRUE (sameImages (image, generalImage));
    }
}
