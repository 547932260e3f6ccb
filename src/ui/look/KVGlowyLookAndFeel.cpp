/*
 * Paints buttons, check boxes, scroll bar arrows, combo boxes, sliders, group outlines, progress
 * bars and level meters, and builds the parts of a slider. JUCE passes the state to show into the
 * draw methods, so nothing is remembered between calls; the one member, the style number, is fixed
 * at construction and read by the push button methods. Toggle buttons go through the header's
 * template, which calls back into the radio or tick box method and then the text method. The
 * static paint functions do the drawing without needing an instance. SliderButton paints itself,
 * using the same colour values.
 */
#include "KVGlowyLookAndFeel.h"
#include "KVFonts.h"

#include "KorvellineData.h"

using namespace juce;

namespace
{
    // Butt ends stop exactly at the last point, so a line is not lengthened by its own thickness,
    // and mitred corners stay sharp.
    PathStrokeType strokeOf (float thickness)
    {
        return PathStrokeType (thickness, PathStrokeType::mitered, PathStrokeType::butt);
    }

    // ImageCache keeps the decoded picture for a while, so a run of repaints does not decode the
    // PNG each time.
    Image metalButtonPicture (bool dark)
    {
        return dark ? ImageCache::getFromMemory (KorvellineData::ButtonDarkMetal_png, KorvellineData::ButtonDarkMetal_pngSize)
                    : ImageCache::getFromMemory (KorvellineData::ButtonLightMetal_png, KorvellineData::ButtonLightMetal_pngSize);
    }
}

KVGlowyLookAndFeel::KVGlowyLookAndFeel (int styleNumber) : style (styleNumber) {}
KVGlowyLookAndFeel::~KVGlowyLookAndFeel() = default;

//==============================================================================
void KVGlowyLookAndFeel::drawButtonBackground (Graphics& g, Button& button, const Colour&,
                                               bool isMouseOver, bool isButtonDown)
{
    auto w = button.getWidth();
    auto h = button.getHeight();

    if (style == 0)
    {
        // A tenth of the shorter side, rounded: a button of 100 x 24 gives min (2, 10), so a
        // radius of 2.
        auto corner = (float) jmin (roundToInt (h * 0.1), roundToInt (w * 0.1));
        Path outline;
        outline.addRoundedRectangle (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f, corner);

        const Colour glass (0xffbfbfbf);
        // The press is looked at inside the hover case: hovering darkens the glass a little,
        // pressing makes it lighter than at rest.
        auto base = ! isMouseOver ? glass
                                  : (isButtonDown ? Colour (0xffd1d1d1) : glass.darker (0.1f));

        // A radial gradient, lightest in the middle. Its outer point is the corner (0, 0), so the
        // plain base colour is reached just at the corners.
        g.setGradientFill (ColourGradient (base.brighter (0.9f), (float) w * 0.5f, (float) h * 0.5f,
                                           base, 0.0f, 0.0f, true));
        g.fillPath (outline);

        g.setColour (Colours::black);
        g.strokePath (outline, strokeOf (isMouseOver ? 1.4f : 1.0f));
    }
    else if (style == 2 || style == 3)
    {
        auto picture = metalButtonPicture (style == 2);

        // Pressed and switched-on buttons show the bare picture. Hovering adds a grey tint with
        // alpha 0x3f, about a quarter, on top of it.
        auto overlay = (isButtonDown || button.getToggleState()) ? Colours::transparentBlack
                                                                 : (isMouseOver ? Colour (0x3fbfbfbf) : Colours::transparentBlack);

        if (overlay.getAlpha() != 0xff)
        {
            // drawImage takes its strength from the current opacity, so a value left over from
            // earlier drawing would fade the picture.
            g.setOpacity (1.0f);
            g.drawImage (picture, 0, 0, w, h, 0, 0, picture.getWidth(), picture.getHeight());
        }

        if (overlay.getAlpha() != 0)
        {
            g.setColour (overlay);
            // The last argument makes the picture a mask for the current colour, so the tint
            // follows the button's shape and leaves its transparent parts alone.
            g.drawImage (picture, 0, 0, w, h, 0, 0, picture.getWidth(), picture.getHeight(), true);
        }
    }
    else
    {
        // The first match wins: disabled, then pressed, then hovered, so a disabled button does
        // not react to the mouse.
        Colour colour (! button.isEnabled() ? (uint32) disabled
                                            : (isButtonDown ? (uint32) accentDown
                                                            : (isMouseOver ? (uint32) accentOver : (uint32) accent)));
        Path outline;
        // The inset of 1 leaves room for the outer half of the 2 pixel stroke; without it the
        // component's edge would cut the line.
        outline.addRoundedRectangle (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f, 3.0f);
        g.setColour (colour);
        g.strokePath (outline, strokeOf (2.0f));
    }
}

// The size depends on the style alone; the button height is ignored. drawButtonText asks here too,
// so both agree on the font.
Font KVGlowyLookAndFeel::getTextButtonFont (TextButton&, int)
{
    return makeMediumFont (style == 0 ? 14.0f : 16.0f);
}

void KVGlowyLookAndFeel::drawButtonText (Graphics& g, TextButton& button, bool isMouseOver, bool isButtonDown)
{
    auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    auto w = button.getWidth();
    auto h = button.getHeight();
    // With a button of 100 x 24 and the 14 point font, yIndent is min (4, 7) = 4, cornerSize 12
    // and fontHeight 8. Each side indent is then min (8, 2 + 6) = 8, or 2 + 3 = 5 on a side
    // connected to a neighbour, which leaves an unconnected button a text area of 84 x 16.
    auto yIndent = jmin (4, roundToInt (h * 0.3));
    auto cornerSize = jmin (h, w) / 2;
    auto fontHeight = roundToInt (font.getHeight() * 0.6f);
    auto leftIndent  = jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft()  ? 4 : 2));
    auto rightIndent = jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    auto textW = w - leftIndent - rightIndent;
    auto textH = h - yIndent * 2;
    auto text = button.getButtonText();

    auto drawAt = [&] (int x, int y)
    {
        g.drawFittedText (text, x, y, textW, textH, Justification::centred, 1);
    };

    // This style draws its text once and without a shadow, at the offset that the other styles use
    // for theirs.
    if (style == 1)
    {
        auto colour = button.findColour (TextButton::textColourOnId, false);

        if (isButtonDown)      colour = colour.brighter (0.9f);
        else if (isMouseOver)  colour = colour.brighter (0.4f);

        // Tested after the mouse states, so that it overrides whatever they chose.
        if (! button.isEnabled())
            colour = Colour ((uint32) disabled);

        g.setColour (colour);
        drawAt (leftIndent + 1, yIndent + 1);
        return;
    }

    Colour shadow (style == 2 ? 0xff000000 : (uint32) lightGrey);
    Colour textColour (style == 2 ? (uint32) lightGrey : (uint32) nearBlack);

    if (! button.isEnabled())
    {
        // Halving the alpha of both colours keeps the shadow and the text in proportion when the
        // button is disabled.
        shadow = shadow.withMultipliedAlpha (0.5f);
        textColour = textColour.withMultipliedAlpha (0.5f);
    }

    g.setColour (shadow);
    // The shadow goes first, one pixel right and down, so that the text covers all but its edge.
    drawAt (leftIndent + 1, yIndent + 1);
    g.setColour (textColour);
    drawAt (leftIndent, yIndent);
}

// Passing *this lets the template call this look's own box methods; drawTickBox is virtual, so a
// derived look's version is honoured.
void KVGlowyLookAndFeel::drawToggleButton (Graphics& g, ToggleButton& button, bool isMouseOver, bool isButtonDown)
{
    drawToggleButtonWith (*this, g, button, isMouseOver, isButtonDown);
}

void KVGlowyLookAndFeel::drawToggleText (Graphics& g, ToggleButton& button, float fontSize, float tickWidth)
{
    g.setColour (button.findColour (ToggleButton::textColourId));
    g.setFont (fontSize);

    // setOpacity changes the current colour, so it has to follow setColour, which would replace
    // the alpha again.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // The template draws the box at x = 4. With the largest font size, 15, tickWidth is 16.5, so
    // the box area ends at 20.5 and the text starts at 16 + 5 = 21.
    auto textX = (int) tickWidth + 5;
    g.drawFittedText (button.getButtonText(), textX, 0, button.getWidth() - textX - 2, button.getHeight(),
                      Justification::centredLeft, 10);
}

void KVGlowyLookAndFeel::drawRadioBox (Graphics& g, Component&, float x, float y, float w, float h,
                                       bool ticked, bool isEnabled)
{
    paintRadioBox (g, x, y, w, h, ticked, isEnabled);
}

void KVGlowyLookAndFeel::paintRadioBox (Graphics& g, float x, float y, float w, float h, bool ticked, bool isEnabled)
{
    // The circle takes 80% of the width and is centred vertically, but stays at the left: for 16.5
    // x 16.5 it is 13.2 across and starts 1.65 below y.
    auto d = w * 0.8f;
    auto top = y + (h - d) * 0.5f;

    g.setColour (Colour ((uint32) grey));
    g.drawEllipse (x, top, d, d, 2.0f);

    if (ticked)
    {
        g.setColour (Colour (isEnabled ? (uint32) accent : (uint32) grey));
        // The outline reaches 1 pixel inwards, so an inset of 2 leaves a ring of 1 pixel between
        // it and the dot.
        g.fillEllipse (x + 2.0f, top + 2.0f, d - 4.0f, d - 4.0f);
    }
}

// The hover flag is dropped: of the mouse states, a press alone changes the box, through a
// stronger fill.
void KVGlowyLookAndFeel::drawTickBox (Graphics& g, Component&, float x, float y, float w, float h,
                                      bool ticked, bool isEnabled, bool, bool isButtonDown)
{
    paintTickBox (g, x, y, w, h, ticked, isEnabled, isButtonDown);
}

void KVGlowyLookAndFeel::paintTickBox (Graphics& g, float x, float y, float w, float h,
                                       bool ticked, bool isEnabled, bool isButtonDown)
{
    // Drawn in a 9 x 9 unit space, stroke widths included.
    auto toBox = AffineTransform::scale (w / 9.0f, h / 9.0f).translated (x, y);

    Path box;
    box.addRoundedRectangle (0.0f, 2.0f, 6.0f, 6.0f, 1.0f);

    // The uint8 casts pick the 0 to 255 overload of withAlpha, which also has a float one. 0x4c is
    // about 30% and 0x19 about 10%.
    g.setColour (isEnabled ? Colour (0xff0000ff).withAlpha ((uint8) (isButtonDown ? 0x4c : 0x19))
                           : Colour ((uint32) lightGrey).withAlpha ((uint8) 0x19));
    g.fillPath (box, toBox);

    Path boxOutline;
    // The stroke is turned into a shape in unit space and then filled through toBox, so its
    // thickness grows with the box: 2 units are about 3.7 pixels at a width of 16.5.
    strokeOf (2.0f).createStrokedPath (boxOutline, box);
    g.setColour (Colour ((uint32) grey));
    g.fillPath (boxOutline, toBox);

    if (ticked)
    {
        // The tick rises to y = 0 while the box starts at y = 2, so its long arm sticks out of the
        // top. It is drawn last to lie over the outline.
        Path tick;
        tick.startNewSubPath (1.5f, 3.0f);
        tick.lineTo (3.0f, 6.0f);
        tick.lineTo (6.0f, 0.0f);

        Path tickOutline;
        strokeOf (2.5f).createStrokedPath (tickOutline, tick);
        g.setColour (Colour (isEnabled ? (uint32) accent : (uint32) grey));
        g.fillPath (tickOutline, toBox);
    }
}

//==============================================================================
void KVGlowyLookAndFeel::drawScrollbarButton (Graphics& g, ScrollBar&, int width, int height,
                                              int buttonDirection, bool, bool isMouseOver, bool isButtonDown)
{
    paintScrollbarButton (g, width, height, buttonDirection, isMouseOver, isButtonDown);
}

void KVGlowyLookAndFeel::paintScrollbarButton (Graphics& g, int width, int height, int buttonDirection,
                                               bool isMouseOver, bool isButtonDown)
{
    auto w = (float) width;
    auto h = (float) height;

    Path p;
    p.addRoundedRectangle (1.0f, 1.0f, w - 2.0f, w - 2.0f, w * 0.2f);

    // Direction 0 points up and every other value points down. At 16 x 16 the upward tip is at (8,
    // 5.6) with its feet at y = 8.8.
    if (buttonDirection == 0)
    {
        // Both arms start at the tip as separate sub-paths, so no mitred join forms a spike there.
        p.startNewSubPath (0.5f * w, 0.35f * h);  p.lineTo (0.25f * w, 0.55f * h);
        p.startNewSubPath (0.5f * w, 0.35f * h);  p.lineTo (0.75f * w, 0.55f * h);
    }
    else
    {
        p.startNewSubPath (0.5f * w, 0.55f * h);  p.lineTo (0.25f * w, 0.35f * h);
        p.startNewSubPath (0.5f * w, 0.55f * h);  p.lineTo (0.75f * w, 0.35f * h);
    }

    g.setColour (Colour (isButtonDown ? (uint32) accentDown : (isMouseOver ? (uint32) accentOver : (uint32) accent)));
    g.strokePath (p, strokeOf (2.0f));
}

// The inherited version makes the system beep, so this empty body is what keeps alerts silent.
void KVGlowyLookAndFeel::playAlertSound() {}

AlertWindow* KVGlowyLookAndFeel::createAlertWindow (const String& title, const String& message,
                                                    const String& button1, const String& button2,
                                                    const String& button3, MessageBoxIconType iconType,
                                                    int numButtons, Component* associatedComponent)
{
    auto* window = LookAndFeel_V2::createAlertWindow (title, message, button1, button2, button3,
                                                      iconType, numButtons, associatedComponent);
    // Colours set on the window itself take precedence over those of any look, so they hold for
    // this alert alone.
    window->setColour (AlertWindow::backgroundColourId, Colours::black);
    window->setColour (AlertWindow::textColourId, Colour ((uint32) lightGrey));
    return window;
}

void KVGlowyLookAndFeel::drawComboBox (Graphics& g, int width, int height, bool isButtonDown,
                                       int buttonX, int buttonY, int buttonW, int buttonH, ComboBox& box)
{
    auto background = box.findColour (ComboBox::backgroundColourId);
    auto button = box.findColour (ComboBox::buttonColourId);

    g.fillAll (background);

    // While pressed, the button area takes the button colour and the arrow the background colour;
    // otherwise it is the other way round, so the arrow stands out in both states.
    g.setColour (isButtonDown ? button : background);
    g.fillRect (buttonX, buttonY, buttonW, buttonH);

    // Drawn after both fills, which would otherwise cover the outline.
    g.setColour (box.findColour (ComboBox::outlineColourId));
    g.drawRect (0, 0, width, height);

    if (box.isEnabled())
    {
        auto bx = (float) buttonX, by = (float) buttonY - 5.0f, bw = (float) buttonW, bh = (float) buttonH;
        Path arrow;
        // The tip points down. With buttonY 0 and buttonH 24, by is -5, so the flat side lies at
        // 8.2 and the tip at 20.2. A disabled box gets no arrow.
        arrow.addTriangle (bx + bw * 0.5f, by + bh * 1.05f,
                           bx + bw * 0.8f, by + bh * 0.55f,
                           bx + bw * 0.2f, by + bh * 0.55f);

        // The arrow takes the colour that the button area does not.
        g.setColour (isButtonDown ? background : button);
        g.fillPath (arrow);
    }
}

//==============================================================================
void KVGlowyLookAndFeel::drawLinearSlider (Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float, float, Slider::SliderStyle, Slider& slider)
{
    // For a height of 20 the track starts at y + 5 and is 7 high. The thumb below keeps its 10 x
    // 15 size at any height.
    g.setColour (Colour ((uint32) grey));
    g.drawRoundedRectangle ((float) (x - 5), (float) (y + height / 4), (float) (width + 5), (float) height * 0.35f,
                            3.0f, 1.0f);

    // No mouse flags are passed in for sliders, so the pressed state is asked of the slider
    // itself.
    g.setColour (Colour (! slider.isEnabled() ? (uint32) disabled
                                              : (slider.isMouseButtonDown() ? (uint32) accentDown : (uint32) accent)));
    g.fillRoundedRectangle (sliderPos - (float) x, (float) y, 10.0f, 15.0f, 4.0f);
}

// The slider takes ownership of the returned button, as it does of the label from
// createSliderTextBox.
Button* KVGlowyLookAndFeel::createSliderButton (Slider&, bool isIncrement)
{
    return new SliderButton (isIncrement);
}

Label* KVGlowyLookAndFeel::createSliderTextBox (Slider& slider)
{
    auto* label = new SliderLabelComp (slider);
    label->setJustificationType (Justification::centred);

    // In the bar styles the value box lies over the bar, so its background has to be transparent
    // for the bar to show through.
    auto isBar = slider.getSliderStyle() == Slider::LinearBar
              || slider.getSliderStyle() == Slider::LinearBarVertical;

    auto text = slider.findColour (Slider::textBoxTextColourId);
    auto background = slider.findColour (Slider::textBoxBackgroundColourId);
    auto outline = slider.findColour (Slider::textBoxOutlineColourId);

    label->setColour (Label::textColourId, text);
    label->setColour (Label::backgroundColourId, isBar ? Colours::transparentBlack : background);
    label->setColour (Label::outlineColourId, outline);
    label->setColour (TextEditor::textColourId, text);
    label->setColour (TextEditor::backgroundColourId, background.withAlpha (isBar ? 0.7f : 1.0f));
    label->setColour (TextEditor::outlineColourId, outline);
    return label;
}

// Keeps a reference, so the slider must outlive the label; it does, as it owns it.
KVGlowyLookAndFeel::SliderLabelComp::SliderLabelComp (Slider& owner)
    : Label ({}, {}), slider (owner)
{
}

TextEditor* KVGlowyLookAndFeel::SliderLabelComp::createEditorComponent()
{
    auto* editor = Label::createEditorComponent();
    // The base call copies the label's explicit colours to the editor, so these two have to be set
    // after it to take effect.
    editor->setColour (TextEditor::backgroundColourId, Colour (0xff00008b));
    editor->setColour (TextEditor::highlightedTextColourId, Colour ((uint32) accentDown));

    String allowed ("0123456789");

    // The minus sign is let in just when the range goes below zero: -10 to 10 accepts it, 0 to 127
    // takes digits alone.
    if (slider.getMinimum() < 0.0)
        allowed = "-" + allowed;

    // The longer of the two printed limits sets the length. This bounds the number of characters,
    // not the value: with limits printed as 0 and 127, 999 can still be typed.
    auto maxLength = jmax (String (slider.getMinimum()).length(), String (slider.getMaximum()).length());
    // The true hands the filter to the editor, which deletes it.
    editor->setInputFilter (new TextEditor::LengthAndCharacterRestriction (maxLength, allowed), true);
    return editor;
}

//==============================================================================
SliderButton::SliderButton (bool increment) : Button ({}), isIncrement (increment) {}
SliderButton::~SliderButton() = default;

void SliderButton::paintButton (Graphics& g, bool isMouseOver, bool isButtonDown)
{
    auto w = (float) getWidth();
    auto h = (float) getHeight();
    auto enabled = isEnabled();
    Colour outlineColour ((uint32) (enabled ? KVGlowyLookAndFeel::accent : KVGlowyLookAndFeel::disabled));

    Path outline;

    // The rounded box is drawn twice as wide as the button and clipped by its bounds, so that
    // corners show on the outer side alone. At a width of 20 the increment box runs from -20 to 19
    // and the decrement box from 1 to 40. The extra line on the shared edge is half clipped in
    // either button, and the two halves make one divider.
    if (isIncrement)
    {
        outline.addRoundedRectangle (-w, 1.0f, 2.0f * w - 1.0f, h - 2.0f, w * 0.2f);
        outline.startNewSubPath (0.0f, 0.0f);
        outline.lineTo (0.0f, h);
    }
    else
    {
        outline.addRoundedRectangle (1.0f, 1.0f, 2.0f * w - 1.0f, h - 2.0f, w * 0.2f);
        outline.startNewSubPath (w, 0.0f);
        outline.lineTo (w, h);
    }

    g.setColour (outlineColour);
    g.strokePath (outline, strokeOf (1.5f));

    // Both buttons may think they are hovered while the mouse crosses from one
    // to the other; the slider's own geometry decides which one really is.
    auto underMouse = false;

    if (auto* slider = dynamic_cast<Slider*> (getParentComponent()))
    {
        // In a slider 120 wide with a value box of 60, the midpoint is 60 + 1 + 30 = 91. At
        // exactly 91 neither button counts as under the mouse, so both can't light up together.
        auto midpoint = slider->getTextBoxWidth() + 1 + (slider->getWidth() - slider->getTextBoxWidth()) / 2;
        auto mouse = slider->getLocalPoint (nullptr, Desktop::getMousePosition());
        underMouse = isIncrement ? mouse.x > midpoint : mouse.x < midpoint;
    }

    Colour chevronColour ((uint32) KVGlowyLookAndFeel::accent);

    // Order matters: a press outranks hovering, and without underMouse the chevron falls back to
    // the outline's colour.
    if (! enabled)                            chevronColour = Colour ((uint32) KVGlowyLookAndFeel::disabled);
    else if (isButtonDown && underMouse)      chevronColour = Colour ((uint32) KVGlowyLookAndFeel::lightGrey);
    else if (isMouseOver && underMouse)       chevronColour = Colour ((uint32) KVGlowyLookAndFeel::sliderButtonOver);
    else if (isButtonDown || isMouseOver)     chevronColour = outlineColour;

    Path chevron;

    if (isIncrement)
    {
        // One pixel left of centre, in step with the increment outline, which ends at w - 1.
        chevron.startNewSubPath (0.5f * w - 1.0f, 0.35f * h);  chevron.lineTo (0.3f * w - 1.0f, 0.57f * h);
        chevron.startNewSubPath (0.5f * w - 1.0f, 0.35f * h);  chevron.lineTo (0.7f * w - 1.0f, 0.57f * h);
    }
    else
    {
        chevron.startNewSubPath (0.5f * w, 0.6f * h);  chevron.lineTo (0.3f * w, 0.35f * h);
        chevron.startNewSubPath (0.5f * w, 0.6f * h);  chevron.lineTo (0.7f * w, 0.35f * h);
    }

    g.setColour (chevronColour);
    g.strokePath (chevron, strokeOf (2.0f));
}

//==============================================================================
void KVGlowyLookAndFeel::drawGroupComponentOutline (Graphics& g, int width, int height, const String& text,
                                                    const Justification& position, GroupComponent& group)
{
    const float textH = 17.0f;
    const float indent = 3.0f;
    const float textEdgeGap = 4.0f;

    auto font = makeMediumFont (textH);

    auto x = indent;
    // The top line runs at this height through the caption, which is drawn from 0 down, so the
    // path needs a gap there.
    auto y = font.getAscent() - 3.0f;
    auto w = jmax (0.0f, (float) width - x * 2.0f);
    auto h = jmax (0.0f, (float) height - y - indent);
    // The radius shrinks with a small group, so opposite corners can't overlap; the clamps above
    // keep w and h from going negative.
    auto cs = jmin (5.0f, w * 0.5f, h * 0.5f);
    auto cs2 = 2.0f * cs;

    // The caption gets 4 pixels of air at either end, but no more than the straight part of the
    // top line allows: in a group 200 wide, w is 194 and the limit 194 - 10 - 8 = 176.
    auto textW = text.isEmpty() ? 0.0f
                                : jlimit (0.0f, jmax (0.0f, w - cs2 - textEdgeGap * 2.0f),
                                          (float) font.getStringWidth (text) + textEdgeGap * 2.0f);
    auto textX = cs + textEdgeGap;

    // With w = 194, cs = 5 and textW = 48, textX is 9 at the left, 73 when centred and 137 at the
    // right.
    if (position.testFlags (Justification::horizontallyCentred))
        textX = cs + (w - cs2 - textW) * 0.5f;
    else if (position.testFlags (Justification::right))
        textX = w - cs - textW - textEdgeGap;

    // Runs clockwise from the caption's right end round to its left end and stays open, which
    // leaves the gap. Without a caption textW is 0, so both ends meet and the frame looks closed.
    Path p;
    p.startNewSubPath (x + textX + textW, y);
    p.lineTo (x + w - cs, y);
    p.addArc (x + w - cs2, y, cs2, cs2, 0, MathConstants<float>::halfPi);
    p.lineTo (x + w, y + h - cs);
    p.addArc (x + w - cs2, y + h - cs2, cs2, cs2, MathConstants<float>::halfPi, MathConstants<float>::pi);
    p.lineTo (x + cs, y + h);
    p.addArc (x, y + h - cs2, cs2, cs2, MathConstants<float>::pi, MathConstants<float>::pi * 1.5f);
    p.lineTo (x, y + cs);
    p.addArc (x, y, cs2, cs2, MathConstants<float>::pi * 1.5f, MathConstants<float>::twoPi);
    p.lineTo (x + textX, y);

    auto colour = Colour ((uint32) lightGrey).withMultipliedAlpha (group.isEnabled() ? 1.0f : 0.5f);
    g.setColour (colour);
    g.strokePath (p, PathStrokeType (1.0f));

    g.setFont (font);
    g.drawText (text, roundToInt (x + textX), 0, roundToInt (textW), roundToInt (textH), Justification::centred, true);
}

void KVGlowyLookAndFeel::drawProgressBar (Graphics& g, ProgressBar&, int width, int height,
                                          double progress, const String& textToShow)
{
    auto background = Colour ((uint32) lightGrey).withAlpha ((uint8) 0x99);
    auto foreground = Colour ((uint32) accent).withAlpha ((uint8) 0xb3);

    g.fillAll (background);

    // Progress of 0.25 at a width of 102 fills 25 pixels. A negative value, 1 or more, or NaN
    // fails this test and gets the stripes.
    if (progress >= 0.0 && progress < 1.0)
    {
        drawGlassLozenge (g, 1.0f, 1.0f,
                          (float) jlimit (0.0, width - 2.0, progress * (width - 2.0)),
                          (float) (height - 2),
                          foreground, 0.5f, 0.0f, true, true, true, true);
    }
    else
    {
        // Unknown or finished progress: stripes that move with the clock.
        const int stripeWidth = height * 2;
        // At a height of 20 the pattern repeats every 40 pixels, moves one pixel per 15 ms and so
        // starts over after 600 ms. The test avoids a modulo by zero at zero height.
        const int position = stripeWidth > 0 ? (int) (Time::getMillisecondCounter() / 15) % stripeWidth : 0;

        Path p;

        // A stripeWidth of zero would keep x from advancing, so it is tested here as well. Stripes
        // and gaps are equally wide, and the bottom of a stripe is shifted left by half a period.
        for (auto x = (float) -position; stripeWidth > 0 && x < (float) (width + stripeWidth); x += (float) stripeWidth)
            p.addQuadrilateral (x, 0.0f,
                                x + (float) stripeWidth * 0.5f, 0.0f,
                                x, (float) height,
                                x - (float) stripeWidth * 0.5f, (float) height);

        if (width > 0 && height > 0)
        {
            Image lozenge (Image::ARGB, width, height, true);

            {
                // The inner scope ends this Graphics before the image is used as a fill, so its
                // drawing is complete by then.
                Graphics lg (lozenge);
                drawGlassLozenge (lg, 1.0f, 1.0f, (float) (width - 2), (float) (height - 2),
                                  foreground, 0.5f, 0.0f, true, true, true, true);
            }

            // Filling the stripes with the finished lozenge as a tile keeps its shading continuous
            // across them and leaves the gaps in the background colour.
            g.setTiledImageFill (lozenge, 0, 0, 0.85f);
            g.fillPath (p);
        }
    }

    if (textToShow.isNotEmpty())
    {
        g.setColour (Colour::contrasting (background, foreground));
        g.setFont ((float) height * 0.6f);
        g.drawText (textToShow, 0, 0, width, height, Justification::centred, false);
    }
}

void KVGlowyLookAndFeel::drawLevelMeter (Graphics& g, int width, int height, float level)
{
    const int numSegments = 7;
    // Rounded to the nearest segment: 0.6 gives 4.2 and lights 4. The last, red segment needs a
    // level above roughly 0.93; levels beyond 1 light all seven and negative ones none.
    auto lit = roundToInt (level * (float) numSegments);
    // A width of 76 makes s = 10: segments 8 wide start at 4, 14, 24 and so on, with gaps of 2.
    auto s = (float) (width - 6) / (float) numSegments;

    for (int i = 0; i < numSegments; ++i)
    {
        uint32 colour = disabled;

        if (i < lit)
            colour = i < numSegments - 1 ? 0xff008000 : 0xffff0000;

        g.setColour (Colour (colour));
        g.fillRoundedRectangle (3.0f + (float) i * s + 0.1f * s, 3.0f, 0.8f * s, (float) height - 6.0f, 0.4f * s);
    }
}
