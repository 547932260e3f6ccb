/*
 * Checks the artwork, fonts and look-and-feel classes behind the panels by drawing them into small
 * off-screen images and comparing single pixels, or by asking them for sizes and layouts. Artwork
 * is fetched by file name through PanelArtwork, and its data and size are then handed to the image
 * component, the info overlay or the slider handle with a scale, so the natural sizes listed here
 * decide the pixel numbers expected later. The drawing methods are called directly with explicit
 * positions and states, so no window has to be open. Probe points are picked on either side of an
 * edge, so that a shifted or wrongly scaled drawing changes at least one of them.
 */
#include <gtest/gtest.h>

#include <set>

#include "support/ImageChecks.h"

#include "ui/look/KVFonts.h"
#include "ui/main/MyImageComponent.h"
#include "ui/main/MyPanelLookAndFeel.h"
#include "ui/main/PanelArtwork.h"
#include "ui/main/PanelFonts.h"
#include "ui/main/PanelInfo.h"
#include "ui/main/UtilityAppComboBoxLookAndFeel.h"

using juce::Colour;

namespace
{
    ::testing::AssertionResult near (Colour actual, Colour expected, int tolerance = 3)
    {
        // The default tolerance of 3 leaves room for rounding when translucent colours are
        // blended. Tests that probe a gradient or the slider handle pass a larger one.
        return coloursNear (actual, expected, tolerance);
    }

    // Gives the opaque colour that a translucent one leaves on the white ground of a rendered
    // picture. For 0xb40000ff, alpha 180 of 255 lets 75 of the white through, so the result is
    // (75, 75, 255).
    Colour onWhite (juce::uint32 argb)   { return juce::Colours::white.overlaidWith (Colour (argb)); }

    // One row per piece of artwork. The sizes are floats because some pieces have fractional ones,
    // such as 292.51 by 99. A new piece needs its own row, since the test below walks this table
    // and nothing else.
    struct ViewBox { const char* file; float width, height; };

    // The layout is drawn against these natural sizes.
    const ViewBox viewBoxes[] = {
        { "BG_Main_black_full.svg",                        1100.0f, 2000.0f },
        { "btn_Top_KVUtility_icon_OFF.svg",                 287.0f,   97.0f },
        { "btn_Top_KVUtility_icon_ON.svg",                  292.51f,  99.0f },
        { "btn_Top_MIDISettings_icon_OFF.svg",              120.0f,  120.0f },
        { "btn_Top_MIDISettings_icon_ON.svg",               120.0f,  120.0f },
        { "btn_Top_SensitivitySettings_icon_OFF.svg",       120.0f,  120.0f },
        { "btn_Top_SensitivitySettings_icon_ON.svg",        120.0f,  120.0f },
        { "btn_Top_Tuner_icon_OFF.svg",                     120.0f,  120.0f },
        { "btn_Top_Tuner_icon_ON.svg",                      120.0f,  120.0f },
        { "btn_Top_Settings_icon_OFF.svg",                  120.0f,  120.0f },
        { "btn_Top_Settings_icon_ON.svg",                   120.0f,  120.0f },
        { "overlay_AboutScreen.svg",                       1100.0f, 1818.0f },
        { "overlay_LookingForController_Screen.svg",       1100.0f, 2000.0f },
        { "overlay_initializeController.svg",              1100.0f, 2000.0f },
        { "overlay_fetchControllerSettings.svg",           1100.0f, 1818.0f },
        { "indicator_Top_WirelessBattery_icon_nofill.svg",   84.0f,   36.0f },
        { "indicator_Top_WirelessBattery_level_fill.svg",    68.0f,   26.0f },
        { "indicator_Top_WirelessBattery_LOWlevel_fill.svg",  4.0f,   26.0f },
        { "handle_PlayStyle_grab_handle_fill_bar.svg",       32.0f,  105.0f },
        { "BG_Tuner_OpenStrings.svg",                      1100.0f, 1818.0f },
        { "graphic_Tuner_ArrowLft_Flat.svg",                 51.99f, 104.0f },
        { "graphic_Tuner_ArrowGreenLft_Tuned.svg",           51.99f, 104.0f },
        { "graphic_Tuner_ArrowRt_Sharp.svg",                 51.99f, 104.0f },
        { "graphic_Tuner_ArrowGreenRt_Tuned.svg",            51.99f, 104.0f },
        { "graphic_Tuner_needle_crop.svg",                  100.0f,  467.0f },
        { "btn_Trans_BndRange_Arrow_Up_Null.svg",            80.76f,  40.76f },
        { "btn_Trans_BndRange_Arrow_Up_OFF.svg",             80.76f,  40.76f },
        { "btn_Trans_BndRange_Arrow_Up_ON.svg",              80.76f,  40.76f },
        { "btn_Trans_BndRange_Arrow_Dn_Null.svg",            80.76f,  40.76f },
        { "btn_Trans_BndRange_Arrow_Dn_OFF.svg",             80.76f,  40.76f },
        { "btn_Trans_BndRange_Arrow_Dn_ON.svg",              80.76f,  40.76f },
        { "btn_OpenString_Arrow_Up_Null.svg",               130.76f,  45.76f },
        { "btn_OpenString_Arrow_Up_OFF.svg",                130.76f,  45.76f },
        { "btn_OpenString_Arrow_Up_ON.svg",                 130.76f,  45.76f },
        { "btn_OpenString_Arrow_Dn_Null.svg",               130.76f,  45.76f },
        { "btn_OpenString_Arrow_Dn_OFF.svg",                130.76f,  45.76f },
        { "btn_OpenString_Arrow_Dn_ON.svg",                 130.76f,  45.76f },
        { "overlay_Tuner_Info.svg",                        1100.0f, 1818.0f },
        { "overlay_OpenStringTuning_Info.svg",             1100.0f, 1818.0f },
        { "BG_Settings_KVHalcyon.svg",                     1100.0f, 1818.0f },
        { "BG_Settings_KVSparrow.svg",                     1100.0f, 1818.0f },
        { "BG_Settings_KVWireless.svg",                    1100.0f, 1818.0f },
        { "btn_ControllerInfo_blank_OFF.svg",               402.0f,   60.0f },
        { "btn_ControllerInfo_blank_ON.svg",                402.0f,   60.0f },
        { "overlay_DeviceProgram_Info.svg",                1100.0f, 1818.0f },
        { "BG_MIDISettings.svg",                          1100.0f, 1818.0f },
        { "BG_Sensitivities.svg",                         1100.0f, 1818.0f },
        { "overlay_MIDIMode_Info.svg",                    1100.0f, 1818.0f },
        { "overlay_Transpose_Info.svg",                   1100.0f, 1818.0f },
        { "overlay_BendRange_Info.svg",                   1100.0f, 1818.0f },
        { "overlay_BendMode_Info.svg",                    1100.0f, 1818.0f },
        { "overlay_Dynamics_Info.svg",                    1100.0f, 1818.0f },
        { "overlay_Sensitivities_Info.svg",               1100.0f, 1818.0f },
        { "overlay_PlayStyle_Info_p2.svg",                1100.0f, 1818.0f },
        { "overlay_MonitorHands_Info_p2.svg",             1100.0f, 1818.0f },
        { "meter_Sensitivity_overlay_fullColor.svg",       747.0f,   52.0f },
        { "meter_Sensitivity_overlay_semitrans.svg",       745.0f,   50.0f },
        { "btn_Sensitivities_ArrowUp_OFF.svg",              80.76f,  40.76f },
        { "btn_Sensitivities_ArrowUp_ON.svg",               80.76f,  40.76f },
        { "btn_Sensitivities_ArrowUp_Null.svg",             80.78f,  40.38f },
        { "btn_Sensitivities_ArrowDn_OFF.svg",              80.76f,  40.76f },
        { "btn_Sensitivities_ArrowDn_ON.svg",               80.76f,  40.76f },
        { "btn_Sensitivities_ArrowDn_Null.svg",             80.78f,  40.38f },
        { "btn_white_bubble_fill_OFF.svg",                  53.0f,   53.0f },
        { "btn_white_bubble_fill_ON.svg",                   53.0f,   53.0f },
        // Sizes of our own choosing: the buttons fit them into their bounds.
        { "graphic_MIDILightActivity_OFF.svg",               60.0f,   60.0f },
        { "graphic_MIDILightActivity_ON.svg",                60.0f,   60.0f },
        { "btn_Info_icon_OFF.svg",                           70.0f,   70.0f },
        { "btn_MIDIMode_SingleCh_Poly_OFF.svg",             528.0f,  195.0f },
        { "btn_MIDIMode_SingleCh_Poly_ON.svg",              528.0f,  195.0f },
        { "btn_MIDIMode_MultiCh_Mono_OFF.svg",              528.0f,  195.0f },
        { "btn_MIDIMode_MultiCh_Mono_ON.svg",               528.0f,  195.0f },
        { "btn_BndMode_Trigger_OFF.svg",                    200.0f,   95.0f },
        { "btn_BndMode_Trigger_ON.svg",                     200.0f,   95.0f },
        { "btn_BndMode_Auto_OFF.svg",                       200.0f,   95.0f },
        { "btn_BndMode_Auto_ON.svg",                        200.0f,   95.0f },
        { "btn_BndMode_Smooth_OFF.svg",                     200.0f,   95.0f },
        { "btn_BndMode_Smooth_ON.svg",                      200.0f,   95.0f },
        { "btn_BndMode_Step_OFF.svg",                       200.0f,   95.0f },
        { "btn_BndMode_Step_ON.svg",                        200.0f,   95.0f },
    };
}

// Loads each piece in the table by name and measures it twice: by its natural bounds, which the
// layout scales, and by the bounds of what is drawn. The two must agree, or a piece would sit
// differently in a button than in a component that scales it from its natural size.
TEST (PanelArtwork, EveryPieceHasItsViewBoxAndDrawsNothingOutsideIt)
{
    for (auto& v : viewBoxes)
    {
        // The rows share the same checks, so a failure is only traceable to its piece through this
        // file name.
        SCOPED_TRACE (v.file);
        auto drawable = PanelArtwork::createDrawable (v.file);
        // This has to be an ASSERT, because the lines after it dereference the drawable. A missing
        // piece therefore ends the test, and the rows after it are not checked in that run.
        ASSERT_NE (drawable, nullptr);

        const auto natural = PanelArtwork::naturalBounds (*drawable);
        EXPECT_FLOAT_EQ (natural.getX(), 0.0f);
        EXPECT_FLOAT_EQ (natural.getY(), 0.0f);
        EXPECT_FLOAT_EQ (natural.getWidth(), v.width);
        EXPECT_FLOAT_EQ (natural.getHeight(), v.height);

        // Buttons fit their images by what is drawn: it must be the view box too.
        const auto drawn = drawable->getDrawableBounds();
        // Right and bottom are compared rather than width and height, so a drawing that is shifted
        // as well as resized cannot pass by having the right size.
        EXPECT_NEAR (drawn.getX(), 0.0f, 0.01f);
        EXPECT_NEAR (drawn.getY(), 0.0f, 0.01f);
        EXPECT_NEAR (drawn.getRight(), v.width, 0.01f);
        EXPECT_NEAR (drawn.getBottom(), v.height, 0.01f);
    }
}

// Covers both ways of asking for artwork that does not exist: a name that is not known gives an
// invalid result, and null data of length 0 gives a null drawable instead of an error.
TEST (PanelArtwork, UnknownNamesAndEmptyDataGiveNoDrawable)
{
    EXPECT_FALSE (PanelArtwork::named ("no_such_file.svg").isValid());
    EXPECT_EQ (PanelArtwork::createDrawable (nullptr, 0), nullptr);

    MyImageComponent image;
    // The scale is kept even though no drawable comes out of the data, so getScale() still answers
    // 0.5 below.
    image.setImage (nullptr, 0, 0.5f);
    image.setSize (20, 20);
    EXPECT_EQ (image.getDrawable(), nullptr);
    EXPECT_EQ (image.getScale(), 0.5f);
    renderImage (20, 20, [&] (juce::Graphics& g) { image.paint (g); });   // draws nothing, and does not crash
}

// The component is made larger than the scaled artwork on purpose, 20 x 60 against 8 x 52, so that
// there is bare ground to the right and below. A picture stretched to the component or centred in
// it would colour that ground.
TEST (MyImageComponent, DrawsItsArtworkAtTheScaleOfItsViewBoxFromTheTopLeft)
{
    // The low-battery bar is plain red, 4 x 26: at scale 2 it covers 8 x 52.
    auto art = PanelArtwork::named ("indicator_Top_WirelessBattery_LOWlevel_fill.svg");
    MyImageComponent image;
    image.setImage (art.data, (size_t) art.size, 2.0f);
    image.setSize (20, 60);

    auto picture = renderImage (20, 60, [&] (juce::Graphics& g) { image.paint (g); });

    EXPECT_TRUE (near (picture.getPixelAt (1, 1), juce::Colours::red));
    // The covered pixels run from 0 to 7 across and from 0 to 51 down, so this one lies in the
    // last column and near the last row. The next two lie just beyond the right and the bottom
    // edge.
    EXPECT_TRUE (near (picture.getPixelAt (7, 50), juce::Colours::red));
    EXPECT_TRUE (near (picture.getPixelAt (9, 20), juce::Colours::white));
    EXPECT_TRUE (near (picture.getPixelAt (3, 54), juce::Colours::white));
}

// An overlay can be dismissed in two ways, by its button and by a mouse press on the component
// itself, and both must obey the same hideOnClick flag. The button's size comes from the artwork
// and the scale: 1100 x 2000 at 0.4 gives 440 x 800, and 1100 x 1818 gives 440 x 727.2, which
// becomes 727.
TEST (PanelInfo, ItsButtonCoversTheArtworkAtTheScaleAndAClickHidesItOnlyWhenAsked)
{
    struct Case { const char* file; int width, height; bool hideOnClick; };
    const Case cases[] = {
        { "overlay_LookingForController_Screen.svg", 440, 800, true },
        { "overlay_fetchControllerSettings.svg",     440, 727, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        auto art = PanelArtwork::named (c.file);
        PanelInfo info (nullptr, art.data, (size_t) art.size, 0.4f, c.hideOnClick);
        // Both cases get the same 440 x 800 bounds. The second one thereby shows that the button
        // takes its height from the artwork, 727, and not from the component around it.
        info.setBounds (0, 0, 440, 800);
        info.setVisible (true);

        auto& button = info.getButton();
        // The name is the same whichever artwork is shown, so it cannot be used to tell two
        // overlays apart.
        EXPECT_EQ (button.getName(), "btnBendRangeInfo");
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height));
        EXPECT_FALSE (button.getClickingTogglesState());
        EXPECT_NE (button.getNormalImage(), nullptr);

        // The handler is called directly, so its effect can be checked at once without running the
        // message loop.
        info.buttonClicked (&button);
        EXPECT_EQ (info.isVisible(), ! c.hideOnClick);

        // The click above has hidden the first overlay. It must be visible again here, or the
        // check after the mouse press would pass without the press doing anything.
        info.setVisible (true);
        info.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f,
                                          0.0f, 0.0f, 0.0f, 0.0f, &info, &info, juce::Time(), {}, juce::Time(), 1, false));
        EXPECT_EQ (info.isVisible(), ! c.hideOnClick);
    }
}

//==============================================================================
class PanelLookTest : public ::testing::Test
{
protected:
    // Each test starts with a fresh look whose handle is set at scale 0.4. Tests that must see
    // what lies beneath the handle build a look of their own without one.
    void SetUp() override
    {
        auto art = PanelArtwork::named ("handle_PlayStyle_grab_handle_fill_bar.svg");
        look.setThumbImage (art.data, (size_t) art.size, 0.4f);
    }

    MyPanelLookAndFeel look;
};

TEST_F (PanelLookTest, ABarSliderFillsWithTheGradientUpToItsValueAndMarksIt)
{
    // Without a handle the bar and its line are seen whole.
    MyPanelLookAndFeel bare;
    juce::Slider slider (juce::Slider::LinearBar, juce::Slider::NoTextBox);
    // A transparent background leaves the unfilled part of the bar white, so a white pixel means
    // that nothing was painted there.
    slider.setColour (juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
    slider.setSize (300, 43);
    const int x = 0, y = 0, w = 300, h = 43;
    // The position is given in pixels along a range of 0 to 300, the same as the bar's width, so a
    // position of 150 is also the x of the value line. The slider's own value is not set, as the
    // drawing is steered by the position passed in.
    auto bar = [&] (MyPanelLookAndFeel& l, float position)
    {
        return renderImage (w, h, [&] (juce::Graphics& g) { l.drawLinearSlider (g, x, y, w, h, position, 0.0f, 300.0f, slider.getSliderStyle(), slider); });
    };

    // At the minimum nothing is filled; the value line sits at x.
    auto empty = bar (bare, 0.0f);
    EXPECT_TRUE (near (empty.getPixelAt (150, 30), juce::Colours::white));
    // Row 5 lies above the filled strip, so the line is seen there without the gradient behind it.
    // The white pixel next to it shows that at the minimum the line covers column 0 only.
    EXPECT_TRUE (near (empty.getPixelAt (0, 5), onWhite (MyPanelLookAndFeel::valueLine)));
    EXPECT_TRUE (near (empty.getPixelAt (1, 5), juce::Colours::white));

    // At the maximum the gradient runs across the whole width, below the top 19 points.
    auto full = bar (bare, 300.0f);
    // The probes sit one pixel in from each end, where the gradient has already moved a little
    // away from its end colours, hence the tolerance of 6.
    EXPECT_TRUE (near (full.getPixelAt (1, 30), onWhite (MyPanelLookAndFeel::barStart), 6));
    EXPECT_TRUE (near (full.getPixelAt (298, 30), onWhite (MyPanelLookAndFeel::barEnd), 6));
    EXPECT_TRUE (near (full.getPixelAt (100, 8), juce::Colours::white));

    // Half way the fill stops at the value, where the line is.
    auto half = bar (bare, 150.0f);
    // Only the presence of a fill is checked here. The exact mix in the middle of the gradient is
    // left open.
    EXPECT_FALSE (near (half.getPixelAt (100, 40), juce::Colours::white));
    EXPECT_TRUE (near (half.getPixelAt (200, 40), juce::Colours::white));
    EXPECT_TRUE (near (half.getPixelAt (150, 5), onWhite (MyPanelLookAndFeel::valueLine)));

    // With the handle set, it is drawn over the value.
    auto handled = bar (look, 150.0f);
    EXPECT_TRUE (near (handled.getPixelAt (150, 38), Colour (0xffe6e6e6), 12));
}

TEST_F (PanelLookTest, TheHandleIsCentredOnTheValueAndSizesTheThumbRadius)
{
    // Three slider types take three routes to a radius: half the handle's width, half its height,
    // or a value worked out from the slider's own size when there is no handle to measure.
    juce::Slider horizontal (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    juce::Slider vertical (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    juce::Slider rotary (juce::Slider::Rotary, juce::Slider::NoTextBox);
    horizontal.setSize (200, 60);
    rotary.setSize (40, 10);

    // The handle is 32 x 105 at 0.4: 12.8 x 42.
    EXPECT_EQ (look.getSliderThumbRadius (horizontal), 6);
    // The vertical slider is never given a size, yet its radius is 21, half of 42. For the linear
    // sliders the radius comes from the handle and not from the component.
    EXPECT_EQ (look.getSliderThumbRadius (vertical), 21);
    // The 20 and the 5 are half of the slider's 40 x 10, and 7 is the upper limit before the 2 is
    // added. The height decides here, giving 5 + 2.
    EXPECT_EQ (look.getSliderThumbRadius (rotary), 7);   // min (20, min (5, 7)) + 2

    // Drawn around x = 100 over a white track: grey-white handle with an orange rim.
    auto picture = renderImage (200, 60, [&] (juce::Graphics& g)
                           { look.drawLinearSliderThumb (g, 0, 0, 200, 60, 100.0f, 0.0f, 200.0f, horizontal.getSliderStyle(), horizontal); });
    // Centred on 100, a handle 12.8 wide reaches from 93.6 to 106.4. Column 94 is then just inside
    // its left rim and column 120 well outside. A handle that started at 100 instead would leave
    // column 94 white.
    EXPECT_TRUE (near (picture.getPixelAt (100, 40), Colour (0xffe6e6e6), 12));
    EXPECT_TRUE (near (picture.getPixelAt (120, 30), juce::Colours::white));
    EXPECT_FALSE (near (picture.getPixelAt (94, 30), juce::Colours::white));

    // Styles other than the three linear ones get no handle.
    auto none = renderImage (200, 60, [&] (juce::Graphics& g)
                        { look.drawLinearSliderThumb (g, 0, 0, 200, 60, 100.0f, 0.0f, 200.0f, juce::Slider::TwoValueHorizontal, horizontal); });
    // The slider passed in is still the horizontal one, so the style argument alone decides
    // whether a handle is drawn.
    EXPECT_TRUE (near (none.getPixelAt (100, 30), juce::Colours::white));
}

TEST_F (PanelLookTest, TheSliderAreaLeavesThirtyPointsEachSideAndNoTextBox)
{
    // The slider asks for a text box on its left. The layout must ignore that and return an empty
    // one, or the bar would lose width to it.
    juce::Slider slider (juce::Slider::LinearBar, juce::Slider::TextBoxLeft);

    slider.setSize (340, 43);
    auto layout = look.getSliderLayout (slider);
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (30, 0, 280, 43));
    EXPECT_TRUE (layout.textBoxBounds.isEmpty());

    // At a width of 60 the two margins use up everything: 60 - 2 * 30 leaves a bar of width 0,
    // still placed at x = 30.
    slider.setSize (60, 43);
    EXPECT_EQ (look.getSliderLayout (slider).sliderBounds, juce::Rectangle<int> (30, 0, 0, 43));
}

TEST_F (PanelLookTest, ButtonsFillWithTheirOnColourWhenOnAndAFainterColourWhenNotUnderTheMouse)
{
    juce::TextButton button ("b");
    button.setSize (40, 20);
    button.setColour (juce::TextButton::buttonColourId, Colour (0xc8000000 | 0x0000ff));   // blue at alpha 200
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::red);

    // The background colour argument is left empty, so the fill has to come from the colours set
    // on the button. The over flag is passed in, which spares the test a real mouse position.
    auto draw = [&] (bool over) { return renderImage (40, 20, [&] (juce::Graphics& g) { look.drawButtonBackground (g, button, {}, over, false); }); };

    EXPECT_TRUE (near (draw (true).getPixelAt (20, 10), onWhite (0xc80000ff)));
    // On white the two alphas differ clearly: 200 leaves red and green at 55, 180 leaves them at
    // 75. That gap of 20 is far beyond the tolerance of 3, so the two states cannot be mistaken
    // for each other.
    EXPECT_TRUE (near (draw (false).getPixelAt (20, 10), onWhite (0xb40000ff)));   // 200 * 0.9 = 180

    button.setToggleState (true, juce::dontSendNotification);
    // This is drawn without the mouse over it, yet full red is expected: the fainter colour
    // applies to the off state only. At nine tenths of its alpha, red on white would show green
    // and blue at about 25 and fail.
    EXPECT_TRUE (near (draw (false).getPixelAt (20, 10), juce::Colours::red));
    // The default outlines are transparent: the edge shows the fill too.
    EXPECT_TRUE (near (draw (false).getPixelAt (0, 0), juce::Colours::red));
}

//==============================================================================
TEST (PanelFonts, ArialWhereInstalledOtherwiseTheEmbeddedTypefaceInTheSameStyle)
{
    const auto plain = makePanelFont (13.0f);
    const auto italic = makePanelFont (13.0f, juce::Font::italic);
    EXPECT_FLOAT_EQ (plain.getHeight(), 13.0f);
    EXPECT_TRUE (italic.isItalic());

    // Which branch runs depends on the fonts of the machine, so a single run covers one of the
    // two.
    if (isFontFamilyInstalled ("Arial"))
    {
        EXPECT_EQ (plain.getTypefaceName(), "Arial");
    }
    else
    {
        // The names of the resolved typefaces are compared, so this holds only if the fallback
        // really uses the same embedded typeface as the regular font, not merely a font of the
        // same height.
        EXPECT_EQ (plain.getTypefacePtr()->getName(), makeRegularFont (13.0f).getTypefacePtr()->getName());
    }
}

TEST (UtilityAppComboBoxLook, DrawsOnlyOutlinesAndNoFillOfItsOwn)
{
    UtilityAppComboBoxLookAndFeel look;
    juce::ComboBox box;
    box.setSize (120, 24);
    // The box is given a blue background and drawn over green. If the look filled the box with its
    // own background colour, the probes inside would turn blue.
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::blue);

    auto picture = renderImage (120, 24, [&] (juce::Graphics& g) { look.drawComboBox (g, 120, 24, false, 100, 0, 20, 24, box); },
                           juce::Colours::green);

    EXPECT_TRUE (near (picture.getPixelAt (60, 12), juce::Colours::green));    // the panel shows through
    // This is the middle of the button area, which is passed as x = 100 and width 20. Nothing is
    // painted there either.
    EXPECT_TRUE (near (picture.getPixelAt (110, 12), juce::Colours::green));
    // The orange frame lies on the edge pixels (half covering them): only it brings red.
    EXPECT_GT (picture.getPixelAt (60, 0).getRed(), 100);
    // The green ground has no red in it at all, so a red value above 100 can only come from the
    // frame.
    EXPECT_GT (picture.getPixelAt (0, 12).getRed(), 100);
    EXPECT_GT (picture.getPixelAt (119, 12).getRed(), 100);
}

TEST (UtilityAppComboBoxLook, BevelColoursMoveTwoSeventhsTowardsWhiteOrBlackKeepingAlpha)
{
    // The channels are 70, 90 and 100 at alpha 0x80. For the light bevel, the distance to white
    // shrinks to five sevenths and is cut to a whole number: 255 - 70 = 185 becomes 132, giving
    // 123. For the dark one the channel itself shrinks the same way: 90 * 5 / 7 = 64.3 gives 64.
    // The comparison is exact, so a change in rounding shows: 90 gives 138 on the light side,
    // where rounding 137.1 would give 137.
    const Colour fill (0x80465a64);
    EXPECT_EQ (UtilityAppComboBoxLookAndFeel::bevelLight (fill), Colour ((juce::uint8) 123, 138, 145, (juce::uint8) 0x80));
    EXPECT_EQ (UtilityAppComboBoxLookAndFeel::bevelDark (fill), Colour ((juce::uint8) 50, 64, 71, (juce::uint8) 0x80));
}

TEST (UtilityAppComboBoxLook, TextAndMenuUseThePanelFontSizes)
{
    UtilityAppComboBoxLookAndFeel look;
    juce::ComboBox box;
    juce::Label label;
    box.setSize (150, 26);

    EXPECT_FLOAT_EQ (look.getComboBoxFont (box).getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 16.5f);

    // Positioning does two things to the label: it insets it by one point on each side, 150 x 26
    // becoming 148 x 24, and it gives it the combo box font. The label has no such bounds or font
    // before this call.
    look.positionComboBoxText (box, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 148, 24));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 14.0f);
}

// Lays the text out as glyphs in the room the label really has and counts the lines. A line too
// wide for the box would wrap and add a third one, so the look has to return a font in which each
// line fits by itself.
TEST (UtilityAppComboBoxLook, TextsWithTheirOwnLineBreaksKeepThemInANarrowBox)
{
    UtilityAppComboBoxLookAndFeel look;
    juce::ComboBox box;
    juce::Label label;
    box.setSize (153, 48);
    look.positionComboBoxText (box, label);

    // The label's border is taken off first, because the text has only the space inside it.
    // Measuring against the full bounds would let a line pass that is too wide on screen.
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds()).toFloat();

    for (auto* text : { "Up: Transpose Semi Up\nDn: Transpose Semi Dn", "Up: Multi-Ch, Single Ch\nDn: Mode Auto, Trigger" })
    {
        // The text must be set before the font is asked for, since getLabelFont() gets nothing but
        // the label and its answer depends on the text in it.
        label.setText (text, juce::dontSendNotification);
        const auto font = look.getLabelFont (label);
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f) << text;

        juce::GlyphArrangement glyphs;
        // Up to three lines are allowed although two are wanted. With a limit of two, an unwanted
        // wrap could not show up as an extra line.
        glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                              juce::Justification::centredLeft, 3);

        // Glyphs on one line share a baseline, so the number of distinct heights is the number of
        // lines. Rounding to whole pixels keeps tiny float differences from counting as separate
        // lines.
        std::set<int> baselines;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            baselines.insert (juce::roundToInt (glyphs.getGlyph (i).getBaselineY()));

        EXPECT_EQ (baselines.size(), 2u) << text;
    }

    // One-line texts are left to the label, which wraps them as usual.
    label.setText ("Bend Mode: Auto, Trigger, Step, Smooth", juce::dontSendNotification);
    // This text is long for the box but has no line break of its own, so the font must keep the
    // horizontal scale it has in the label instead of being narrowed to fit one line.
    EXPECT_FLOAT_EQ (look.getLabelFont (label).getHorizontalScale(), label.getFont().getHorizontalScale());
}
