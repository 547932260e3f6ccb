/*
 * Draws each control of the look and feel into an off-screen image and compares chosen pixels with
 * expected colours, mostly within a small tolerance. Tables of cases pass the mouse flags straight
 * to the drawing calls, while enabled and toggle states are set on the component first. The slider
 * button test is the exception: it moves the real pointer and is skipped where that is impossible.
 * The remaining tests read back what the look and feel creates (value boxes, alert windows, fonts)
 * and check that the embedded fonts share one typeface each and differ in weight.
 */
#include <gtest/gtest.h>

#include "support/ImageChecks.h"

#include "ui/look/KVTextButton.h"
#include "ui/look/KVFonts.h"
#include "ui/look/KVGlowyLookAndFeel.h"

using juce::Colour;

namespace
{
    ::testing::AssertionResult near (Colour actual, Colour expected, int tolerance = 2)
    {
        // The default tolerance of 2 leaves room for rounding when colours are blended. Samples on
        // a gradient or near a soft edge pass a wider one.
        return coloursNear (actual, expected, tolerance);
    }

    // Gives the opaque colour that a translucent fill leaves on the white canvas, so a table can
    // name the fill itself. For 0x190000ff the alpha is 25 of 255, so red and green drop to about
    // 230 and blue stays 255.
    Colour onWhite (Colour c)   { return juce::Colours::white.overlaidWith (c); }
}

TEST (GlowyLookAndFeel, GreyGlassButtonFillsWithItsStateColourAndThickensItsOutlineUnderTheMouse)
{
    struct Case { bool over, down; juce::uint32 centre, base; };
    // Being down counts only together with over: the second row equals the first, while the fourth
    // is lighter than the hovered one. The centre is the lighter end of the gradient and the base
    // the darker end.
    const Case cases[] = {
        { false, false, 0xffdddddd, 0xffbfbfbf },
        { false, true,  0xffdddddd, 0xffbfbfbf },   // pressed without the mouse over it keeps the base
        { true,  false, 0xffd3d3d3, 0xffadadad },
        { true,  true,  0xffe6e6e6, 0xffd1d1d1 },
    };

    KVGlowyLookAndFeel laf (0);
    juce::TextButton button ("b");
    button.setSize (100, 30);

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("over ") + (c.over ? "1" : "0") + " down " + (c.down ? "1" : "0"));
        // The red background colour is handed in on purpose: the expected colours are all grey, so
        // a fill that took the argument would fail. The button itself is not hovered or pressed;
        // both flags come from the table.
        auto image = renderImage (100, 30, [&] (juce::Graphics& g) { laf.drawButtonBackground (g, button, juce::Colours::red, c.over, c.down); });

        EXPECT_TRUE (near (image.getPixelAt (50, 15), Colour (c.centre)));
        // The radial gradient reaches the base colour at the corner's distance.
        EXPECT_TRUE (near (image.getPixelAt (3, 15), Colour (c.base), 6));

        // Row 0 catches the outer part of the stroke round y = 1: darker for 1.4 than for 1.0.
        auto edge = image.getPixelAt (50, 0).getRed();
        // Row 0 covers y 0 to 1. A stroke 1.4 wide round y = 1 starts at 0.3 and covers 0.7 of
        // that row, one 1.0 wide covers half of it. The limits 100 and 110 leave a gap between the
        // two results, so neither stroke can pass for the other.
        if (c.over) EXPECT_LT (edge, 100);
        else        EXPECT_GT (edge, 110);
    }
}

TEST (GlowyLookAndFeel, OutlineButtonStrokesInTheAccentOfItsStateAndFillsNothing)
{
    struct Case { bool enabled, over, down; juce::uint32 outline; };
    // Disabled wins over the mouse: the last row passes over and down as true and still expects
    // the grey outline.
    const Case cases[] = {
        { true,  false, false, 0xff00aeff },
        { true,  true,  false, 0xff48c5ff },
        { true,  true,  true,  0xff78d4ff },
        { false, true,  true,  0xff555555 },
    };

    KVGlowyLookAndFeel laf (1);
    juce::TextButton button ("b");
    button.setSize (100, 30);

    for (auto& c : cases)
    {
        // The enabled state is read from the component and not from an argument, so it has to be
        // set before the image is rendered.
        button.setEnabled (c.enabled);
        auto image = renderImage (100, 30, [&] (juce::Graphics& g) { laf.drawButtonBackground (g, button, juce::Colours::red, c.over, c.down); });

        // Pixel (50, 1) lies on the top outline and (50, 15) in the middle of the button. White in
        // the middle means that the canvas shows through, although red was passed as the
        // background.
        EXPECT_TRUE (near (image.getPixelAt (50, 1), Colour (c.outline)));
        EXPECT_TRUE (near (image.getPixelAt (50, 15), juce::Colours::white));
    }
}

TEST (GlowyLookAndFeel, MetalButtonIsTintedOnlyUnderTheMouseWhenNeitherDownNorOn)
{
    struct Case { bool on, over, down, tinted; };
    const Case cases[] = {
        { false, false, false, false },
        { false, true,  false, true  },
        { true,  true,  false, false },
        { false, true,  true,  false },
    };

    KVGlowyLookAndFeel laf (2);
    juce::TextButton button ("b");
    button.setSize (131, 26);

    // The untinted picture is rendered first and serves as the reference for the cases below, so
    // the test need not hold the picture's own pixel values. It has to be taken before the toggle
    // state is changed.
    auto plain = renderImage (131, 26, [&] (juce::Graphics& g) { laf.drawButtonBackground (g, button, {}, false, false); });
    auto plainCentre = plain.getPixelAt (65, 13);
    EXPECT_LT (plainCentre.getBrightness(), 0.5f) << "the dark picture is drawn";
    // The tolerance of 40 lets a faint trace of the picture's edge reach the corner pixel without
    // failing the check.
    EXPECT_TRUE (near (plain.getPixelAt (0, 0), juce::Colours::white, 40)) << "its corners are transparent";

    for (auto& c : cases)
    {
        // One button serves all the cases, so its toggle state is set in every round; otherwise
        // the "on" of the third case would carry over into the fourth.
        button.setToggleState (c.on, juce::dontSendNotification);
        auto image = renderImage (131, 26, [&] (juce::Graphics& g) { laf.drawButtonBackground (g, button, {}, c.over, c.down); });
        // The tint is 0xbf grey at alpha 0x3f, about a quarter, laid over the picture. A channel
        // of 40 would become roughly 40 * 0.75 + 191 * 0.25, about 77, well beyond the tolerance
        // of 2.
        auto expected = c.tinted ? plainCentre.overlaidWith (Colour (0x3fbfbfbf)) : plainCentre;
        EXPECT_TRUE (near (image.getPixelAt (65, 13), expected)) << "on " << c.on << " over " << c.over << " down " << c.down;
    }
}

TEST (GlowyLookAndFeel, ToggleInARadioGroupDrawsACircleAndOtherwiseATickBox)
{
    // 100 x 20: font 15, box 16.5 wide at (4, 1.75); pixel (9, 10) is the
    // tick box's middle and inside the radio circle; (10, 10) the circle's centre.
    struct Case { int group; bool ticked, enabled; int x, y; juce::uint32 expected; };
    // Group 0 means no radio group in JUCE. The unticked tick box has a faint fill while the
    // unticked circle leaves the canvas white, which is how the first three rows tell the shapes
    // apart. The disabled fill comes out at about 251, only some four steps below white, so a
    // tolerance wider than 3 could let a missing fill pass.
    const Case cases[] = {
        { 0, false, true,  9, 10, onWhite (Colour (0x190000ff)).getARGB() },
        { 0, false, false, 9, 10, onWhite (Colour (0x19d3d3d3)).getARGB() },
        { 1, false, true,  9, 10, 0xffffffff },
        { 1, true,  true, 10, 10, 0xff00aeff },
        { 1, true,  false,10, 10, 0xff808080 },
    };

    KVGlowyLookAndFeel laf (0);

    for (auto& c : cases)
    {
        // A new toggle for each case keeps group, tick and enabled state from leaking into the
        // next. It has no parent, so ticking it in a group has no siblings to switch off.
        juce::ToggleButton toggle;
        toggle.setSize (100, 20);
        toggle.setRadioGroupId (c.group);
        toggle.setToggleState (c.ticked, juce::dontSendNotification);
        toggle.setEnabled (c.enabled);

        auto image = renderImage (100, 20, [&] (juce::Graphics& g) { laf.drawToggleButton (g, toggle, false, false); });
        EXPECT_TRUE (near (image.getPixelAt (c.x, c.y), Colour (c.expected), 3))
            << "group " << c.group << " ticked " << c.ticked << " enabled " << c.enabled;
    }
}

TEST (GlowyLookAndFeel, LevelMeterLightsRoundedSegmentsWithTheLastOneRed)
{
    // Lit segments are g, the lit last one is r and unlit ones are o. Because g is taken by a
    // colour here, the graphics context in the lambda below is called gr.
    const juce::uint32 g = 0xff008000, r = 0xffff0000, o = 0xff555555;
    struct Case { float level; juce::uint32 segments[7]; };
    // The number of lit segments is the level times 7, rounded. 0.93 gives 6.51, so all seven
    // light and the red one shows; 0.9 gives 6.3, so six light and the last stays unlit.
    const Case cases[] = {
        { 1.0f,  { g, g, g, g, g, g, r } },
        { 0.93f, { g, g, g, g, g, g, r } },
        { 0.9f,  { g, g, g, g, g, g, o } },
        { 0.5f,  { g, g, g, g, o, o, o } },   // round (3.5) = 4
        { 0.07f, { o, o, o, o, o, o, o } },   // round (0.49) = 0
    };

    KVGlowyLookAndFeel laf (0);

    for (auto& c : cases)
    {
        // Width 76: segments 10 wide from x = 3, filled from 1 to 9.
        auto image = renderImage (76, 20, [&] (juce::Graphics& gr) { laf.drawLevelMeter (gr, 76, 20, c.level); });

        // Segment i runs from 3 + 10 * i to 13 + 10 * i, so x = 8 + 10 * i samples its middle,
        // away from the rounded corners. The last sample is at x = 68.
        for (int i = 0; i < 7; ++i)
            EXPECT_TRUE (near (image.getPixelAt (8 + 10 * i, 10), Colour (c.segments[i]))) << "level " << c.level << " segment " << i;

        // x = 3 is the one-pixel margin before the first segment's filled part, so it has to stay
        // white even at full level.
        EXPECT_TRUE (near (image.getPixelAt (3, 10), juce::Colours::white)) << "no background";
    }
}

TEST (GlowyLookAndFeel, ProgressBarFillsItsShareAndShowsStripesWhenDone)
{
    KVGlowyLookAndFeel laf (0);
    // The progress bar keeps a reference to this variable, so it is declared first and outlives
    // the bar. Its value plays no part in the pictures: the progress drawn is the argument of
    // drawProgressBar.
    double progressValue = 0.0;
    juce::ProgressBar bar (progressValue);
    // Light grey at alpha 0x99 is 60 percent opaque: 211 * 0.6 + 255 * 0.4 gives about 229 per
    // channel on white.
    const auto background = onWhite (Colour (0xffd3d3d3).withAlpha ((juce::uint8) 0x99));

    auto half = renderImage (100, 20, [&] (juce::Graphics& g) { laf.drawProgressBar (g, bar, 100, 20, 0.5, {}); });
    EXPECT_TRUE (near (half.getPixelAt (80, 10), background));
    // At 0.5 the filled share ends near x = 50, so x = 25 lies inside it and x = 80 outside. The
    // fill is recognised by blue exceeding red by more than 40, which holds for its shades without
    // fixing one exact colour.
    EXPECT_GT (half.getPixelAt (25, 10).getBlue(), half.getPixelAt (25, 10).getRed() + 40);

    auto done = renderImage (100, 20, [&] (juce::Graphics& g) { laf.drawProgressBar (g, bar, 100, 20, 1.0, {}); });
    int backgroundPixels = 0, bluePixels = 0;

    // Scans the middle row from x 5 to 94, leaving out five columns at each end so that the counts
    // come from the inside of the bar.
    for (int x = 5; x < 95; ++x)
    {
        auto p = done.getPixelAt (x, 10);
        // Blended pixels at a stripe's edge may match neither test and are then not counted. That
        // does no harm, because both counts merely have to be above zero.
        if (near (p, background))                   ++backgroundPixels;
        else if (p.getBlue() > p.getRed() + 40)     ++bluePixels;
    }

    EXPECT_GT (backgroundPixels, 0) << "stripes leave gaps, a full bar would not";
    EXPECT_GT (bluePixels, 0);
}

TEST (GlowyLookAndFeel, SliderThumbShowsEnabledState)
{
    KVGlowyLookAndFeel laf (0);
    juce::Slider slider;
    slider.setSize (200, 20);

    for (auto enabled : { true, false })
    {
        slider.setEnabled (enabled);
        auto image = renderImage (200, 20, [&] (juce::Graphics& g) { laf.drawLinearSlider (g, 0, 0, 200, 20, 50.0f, 0, 0, juce::Slider::LinearHorizontal, slider); });
        // The thumb's position is the 50.0f argument, not the slider's value. The sampled pixel is
        // 5 to the right of it and 3 above the middle row, on the thumb's body beside its centre.
        EXPECT_TRUE (near (image.getPixelAt (55, 7), Colour (enabled ? 0xff00aeff : 0xff555555)));
    }
}

TEST (GlowyLookAndFeel, ComboBoxArrowTakesTheColourTheButtonAreaDoesNot)
{
    // Three distinct opaque colours, so each sampled pixel shows which part painted it and can be
    // compared exactly, without a tolerance.
    const Colour background (0xff101010), buttonColour (0xff2040ff), outline (0xffff0000);

    struct Case { bool enabled, down; Colour area, arrow; };
    const Case cases[] = {
        { true,  false, background,   buttonColour },
        { true,  true,  buttonColour, background },
        { false, false, background,   background },   // no arrow when disabled
    };

    KVGlowyLookAndFeel laf (0);
    juce::ComboBox box;
    box.setColour (juce::ComboBox::backgroundColourId, background);
    box.setColour (juce::ComboBox::buttonColourId, buttonColour);
    box.setColour (juce::ComboBox::outlineColourId, outline);

    for (auto& c : cases)
    {
        box.setEnabled (c.enabled);
        // Button area x 80..100; the arrow points down from y 6 to y 16 around x 90.
        auto image = renderImage (100, 20, [&] (juce::Graphics& g) { laf.drawComboBox (g, 100, 20, c.down, 80, 0, 20, 20, box); });

        EXPECT_EQ (image.getPixelAt (50, 0), outline);
        EXPECT_EQ (image.getPixelAt (40, 10), background);
        // (82, 17) is inside the button area but left of and below the arrow, while (90, 9) is
        // inside the arrow. When disabled both expect the background, which is how a missing arrow
        // shows.
        EXPECT_EQ (image.getPixelAt (82, 17), c.area) << "enabled " << c.enabled << " down " << c.down;
        EXPECT_EQ (image.getPixelAt (90, 9), c.arrow) << "enabled " << c.enabled << " down " << c.down;
    }
}

TEST (GlowyLookAndFeel, ScrollBarButtonsAreOutlinedInTheAccentOfTheirState)
{
    struct Case { bool over, down; juce::uint32 colour; };
    const Case cases[] = { { false, false, 0xff00aeff }, { true, false, 0xff48c5ff }, { true, true, 0xff78d4ff } };

    KVGlowyLookAndFeel laf (0);
    // The bar is vertical, so its two buttons point up and down, directions 0 and 2 in JUCE's
    // numbering.
    juce::ScrollBar bar (true);

    for (auto& c : cases)
        for (auto direction : { 0, 2 })
        {
            auto image = renderImage (20, 20, [&] (juce::Graphics& g) { laf.drawScrollbarButton (g, bar, 20, 20, direction, true, c.over, c.down); });
            // (10, 1) lies on the outline along the top edge and (10, 15) inside it, so the pair
            // checks the stroke's colour and the empty middle for both directions.
            EXPECT_TRUE (near (image.getPixelAt (10, 1), Colour (c.colour)));
            EXPECT_TRUE (near (image.getPixelAt (10, 15), juce::Colours::white)) << "nothing is filled";
        }
}

TEST (GlowyLookAndFeel, SliderButtonUnderTheMouseIsDecidedByTheSlidersMidpoint)
{
    // Text box 50 wide in a 150 wide slider: the midpoint is 50 + 1 + 50 = 101.
    juce::Slider slider (juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 50, 20);
    slider.setBounds (0, 0, 150, 20);

    SliderButton increment (true);
    // The button becomes a child of the slider so that the slider's geometry is there to decide
    // the hover. It is declared after the slider and so is destroyed first, which takes it out of
    // its parent while that still exists.
    slider.addAndMakeVisible (increment);
    increment.setBounds (101, 0, 49, 20);

    // Paints the button with its over flag true on every call, then searches the whole image for
    // the hover colour. A false result therefore shows that the flag alone does not decide; the
    // pointer's position does.
    auto hasHoverChevron = [&]
    {
        // On black: the accent half-blended onto white would look like the hover colour.
        auto image = renderImage (49, 20, [&] (juce::Graphics& g) { increment.paintButton (g, true, false); }, juce::Colours::black);

        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 49; ++x)
                if (near (image.getPixelAt (x, y), Colour (0xff85d8ff), 3))
                    return true;

        return false;
    };

    // Moves the real pointer and reports whether it arrived. The slider has no window and stands
    // at (0, 0), so the desktop's x is used as the slider's x.
    auto mouseAt = [] (int x)
    {
        juce::Desktop::setMousePosition ({ x, 10 });
        return juce::Desktop::getMousePosition().x == x;
    };

    // Only the first move may skip the test. Once it has worked, a later move that fails is an
    // error, hence the ASSERTs below.
    if (! mouseAt (130))
        GTEST_SKIP() << "the pointer cannot be moved on this display";

    EXPECT_TRUE (hasHoverChevron());
    ASSERT_TRUE (mouseAt (101));
    EXPECT_FALSE (hasHoverChevron()) << "exactly on the midpoint neither button is under the mouse";
    ASSERT_TRUE (mouseAt (60));
    EXPECT_FALSE (hasHoverChevron());
}

TEST (GlowyLookAndFeel, SliderValueBoxAcceptsOnlyANumberOfTheRangesLength)
{
    struct Case { double min, max; const char* typed; const char* kept; };
    // The typed text is filtered before its length is counted: "1a2b7" has five characters, but
    // the letters take no room and 127 remains. A minus sign is kept where the range goes below
    // zero and then counts as one of the three characters, so "-1234" becomes "-12".
    const Case cases[] = {
        {   0.0, 127.0, "-1234", "123" },   // no minus sign, three digits
        { -24.0,  24.0, "-1234", "-12" },
        { -64.0,  63.0, "-6400", "-64" },
        {   0.0, 127.0, "1a2b7", "127" },
    };

    KVGlowyLookAndFeel laf (0);

    for (auto& c : cases)
    {
        juce::Slider slider;
        slider.setRange (c.min, c.max, 1.0);

        std::unique_ptr<juce::Label> label (laf.createSliderTextBox (slider));
        // createEditorComponent is protected in juce::Label, so the test needs the concrete class
        // to call it. The assert guards the pointer used below.
        auto* box = dynamic_cast<KVGlowyLookAndFeel::SliderLabelComp*> (label.get());
        ASSERT_NE (box, nullptr);

        std::unique_ptr<juce::TextEditor> editor (box->createEditorComponent());
        // insertTextAtCaret sends the text through the editor's input filter, as typing does;
        // setText would go round it.
        editor->insertTextAtCaret (c.typed);
        EXPECT_EQ (editor->getText(), juce::String (c.kept)) << c.min << ".." << c.max;
        EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId), Colour (0xff00008b));
    }
}

TEST (GlowyLookAndFeel, SliderValueBoxTakesTheSlidersColoursAndIsClearForBarStyles)
{
    KVGlowyLookAndFeel laf (0);

    for (auto style : { juce::Slider::LinearHorizontal, juce::Slider::LinearBar })
    {
        juce::Slider slider (style, juce::Slider::TextBoxLeft);
        slider.setColour (juce::Slider::textBoxTextColourId, Colour (0xff112233));
        slider.setColour (juce::Slider::textBoxBackgroundColourId, Colour (0xff445566));
        slider.setColour (juce::Slider::textBoxOutlineColourId, Colour (0xff778899));

        std::unique_ptr<juce::Label> label (laf.createSliderTextBox (slider));
        auto isBar = style == juce::Slider::LinearBar;

        EXPECT_EQ (label->findColour (juce::Label::textColourId), Colour (0xff112233));
        // In a bar style the value box lies on top of the bar, so an opaque background would hide
        // it. The label is fully clear there, and its editor keeps the slider's colour at 70
        // percent opacity.
        EXPECT_EQ (label->findColour (juce::Label::backgroundColourId), isBar ? Colour (0x00000000) : Colour (0xff445566));
        EXPECT_EQ (label->findColour (juce::Label::outlineColourId), Colour (0xff778899));
        EXPECT_EQ (label->findColour (juce::TextEditor::backgroundColourId), Colour (0xff445566).withAlpha (isBar ? 0.7f : 1.0f));
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centred));
    }
}

TEST (GlowyLookAndFeel, AlertWindowsAreBlackWithLightGreyText)
{
    KVGlowyLookAndFeel laf (0);
    // The caller owns the returned window, hence the unique_ptr. The third button text is empty
    // and the button count is 2.
    std::unique_ptr<juce::AlertWindow> alert (laf.createAlertWindow ("Title", "Message", "Yes", "No", {},
                                                                     juce::MessageBoxIconType::WarningIcon, 2, nullptr));
    EXPECT_EQ (alert->findColour (juce::AlertWindow::backgroundColourId), Colour (0xff000000));
    EXPECT_EQ (alert->findColour (juce::AlertWindow::textColourId), Colour (0xffd3d3d3));
    EXPECT_EQ (alert->getNumButtons(), 2);
}

TEST (GlowyLookAndFeel, TextButtonFontIsTheMediumTypefaceSizedByStyle)
{
    juce::TextButton button ("b");
    const auto mediumName = makeMediumFont (10.0f).getTypefaceName();

    // The button height of 100 passed below does not set the font's height: 14 comes back for
    // style 0 and 16 for the other two.
    for (auto [style, height] : { std::pair { 0, 14.0f }, { 1, 16.0f }, { 2, 16.0f } })
    {
        KVGlowyLookAndFeel laf (style);
        auto font = laf.getTextButtonFont (button, 100);
        EXPECT_FLOAT_EQ (font.getHeight(), height);
        EXPECT_EQ (font.getTypefaceName(), mediumName);
    }
}

TEST (KVTextButton, OwnsALookAndFeelOfItsStyleAndShowsItsOnTextInTheAccent)
{
    struct Case { std::unique_ptr<KVTextButton> button; int style; const char* text; };
    Case cases[] = {
        { std::make_unique<KVTextButton>(), 2, "" },
        { std::make_unique<KVTextButton> ("Test", 1), 1, "Test" },
        { std::make_unique<KVTextButton> ("Save", 2), 2, "Save" },
    };

    for (auto& c : cases)
    {
        // A button without a look and feel of its own would return its parent's or the default
        // one, and the cast would give null. The assert stops before that pointer is used.
        auto* laf = dynamic_cast<KVGlowyLookAndFeel*> (&c.button->getLookAndFeel());
        ASSERT_NE (laf, nullptr);
        EXPECT_EQ (laf->getStyle(), c.style);
        EXPECT_EQ (c.button->getName(), juce::String (c.text));
        EXPECT_EQ (c.button->getButtonText(), juce::String (c.text));
        EXPECT_EQ (c.button->findColour (juce::TextButton::textColourOnId), Colour (0xff00aeff));
    }
}

//==============================================================================
TEST (EmbeddedFonts, HeightsAreClampedAndStylePlain)
{
    struct Case { float asked, got; };
    // 0.1 and 10000 are the ends of the range to which juce::Font limits heights, so the first two
    // requests land on them and 16 passes unchanged.
    const Case cases[] = { { 0.0f, 0.1f }, { 20000.0f, 10000.0f }, { 16.0f, 16.0f } };

    for (auto make : { &makeRegularFont, &makeMediumFont })
        for (auto& c : cases)
        {
            auto font = make (c.asked);
            EXPECT_FLOAT_EQ (font.getHeight(), c.got);
            EXPECT_EQ (font.getStyleFlags(), (int) juce::Font::plain);
        }
}

TEST (EmbeddedFonts, EveryFontSharesOneParseOfItsTypefaceWithGlyphsUpTo255)
{
    for (auto make : { &makeRegularFont, &makeMediumFont })
    {
        auto a = make (20.0f), b = make (31.0f);
        auto typeface = a.getTypefacePtr();

        ASSERT_NE (dynamic_cast<juce::CustomTypeface*> (typeface.get()), nullptr);
        // Two sizes are asked for and the pointers compared, not the names: equal names could also
        // come from two separate parses.
        EXPECT_EQ (typeface.get(), b.getTypefacePtr().get()) << "parsed once, not at every paint";

        for (int c : { 65, 122, 48, 33, 0xe9, 0xff })   // A z 0 ! and two accented letters
        {
            juce::Path outline;
            // A CustomTypeface looks glyphs up by character code, so the codes in the list serve
            // directly as glyph numbers.
            EXPECT_TRUE (typeface->getOutlineForGlyph (c, outline)) << c;
            // A glyph can be found and still have an empty outline, as a space does, so both are
            // checked. None of the characters in the list is blank.
            EXPECT_FALSE (outline.isEmpty()) << c;
        }
    }
}

TEST (EmbeddedFonts, MediumIsTheHeavierWeightAndNeitherBorrowsGlyphsOfTheOther)
{
    auto regular = makeRegularFont (20.0f), medium = makeMediumFont (20.0f);

    // The glyph cache tells fonts apart by name: equal names would mix glyphs.
    EXPECT_NE (regular.getTypefaceName(), medium.getTypefaceName());
    // The name also has to differ from the default typeface's, or a fallback to the system font
    // could go unnoticed.
    EXPECT_NE (regular.getTypefaceName(), juce::Font (20.0f).getTypefacePtr()->getName());
    EXPECT_GT (medium.getStringWidthFloat ("Korvelline Utility"), regular.getStringWidthFloat ("Korvelline Utility"));

    // Measures how much ink a font lays down: each pixel adds 1 minus its brightness, so white
    // adds 0 and black 1. The text is a row of upright stems, which makes the sum depend mainly on
    // stem thickness.
    auto inkOf = [] (const juce::Font& font)
    {
        auto image = renderImage (200, 40, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::black);
            g.setFont (font);
            g.drawText ("IIIIIIII", 0, 0, 200, 40, juce::Justification::centredLeft, false);
        });

        double ink = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                ink += 1.0 - image.getPixelAt (x, y).getBrightness();
        return ink;
    };

    // If either font drew with the other's glyphs the two sums would be nearly equal; the factor
    // of 1.2 demands a clear difference.
    EXPECT_GT (inkOf (medium), inkOf (regular) * 1.2);
}
