/*
 * Draws a mixer fader from one cached cap picture and supplies its button and value box.
 * drawLinearSlider paints the background, then the track, then the cap over both.
 * createSliderTextBox passes the slider's colours to a FaderLabel, and drawLabel later reads them
 * back from the label to paint it.
 */
#include "KVFaderLookAndFeel.h"

#include "KorvellineData.h"

using namespace juce;

KVFaderLookAndFeel::KVFaderLookAndFeel()
    : thumbPicture (ImageCache::getFromMemory (KorvellineData::FaderCap_png, KorvellineData::FaderCap_pngSize))
{
}

KVFaderLookAndFeel::~KVFaderLookAndFeel()
{
    thumbPicture = {};
}

Range<int> KVFaderLookAndFeel::getTrackRange (int width)
{
    // A width of 60 gives a start of 16 + (30 - 3) = 43 and a length of 3. At a width of 10 the
    // tenth and the fifth of the width count instead: the start is 16 + (5 - 1) = 20 and the
    // length 2.
    const auto start = 16 + roundToInt (width * 0.5 - jmin (width * 0.1, 3.0));
    return Range<int>::withStartAndLength (start, jmin (roundToInt (width * 0.2), 3));
}

void KVFaderLookAndFeel::drawLinearSlider (Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float, float,
                                           Slider::SliderStyle, Slider& slider)
{
    g.fillAll (slider.findColour (Slider::backgroundColourId));

    // 77 is 0.3 of full opacity: a disabled fader keeps a faint track.
    g.setColour (Colour (0xff000000).withAlpha ((uint8) (slider.isEnabled() ? 255 : 77)));
    const auto track = getTrackRange (width);
    g.fillRect (x + track.getStart(), y, track.getLength(), height);

    // An opaque colour, so the cap is drawn whole even on a disabled fader.
    g.setColour (Colour (0xff555555));
    // The slider position marks the cap's middle, so half the picture's height is taken off: a cap
    // 40 high at position 100 is drawn from 80.
    g.drawImageAt (thumbPicture, x + 27, (int) sliderPos - thumbPicture.getHeight() / 2);
}

Button* KVFaderLookAndFeel::createSliderButton (Slider&, bool)
{
    auto* button = new ImageButton ("thumb");
    // The three pictures are for the normal, mouse-over and pressed states: slightly faded, full,
    // and full under a blue tint. The last value makes pixels less than half opaque ignore the
    // mouse. The caller takes ownership of the button.
    button->setImages (true, true, true,
                       thumbPicture, 0.7f, Colours::transparentBlack,
                       thumbPicture, 1.0f, Colours::transparentBlack,
                       thumbPicture, 1.0f, Colour (0xff0000ff).withAlpha ((uint8) 0xcc),
                       0.5f);
    return button;
}

Label* KVFaderLookAndFeel::createSliderTextBox (Slider& slider)
{
    auto* label = new FaderLabel();
    label->setJustificationType (Justification::centred);
    label->setFont (Font (12.0f));

    const auto text = slider.findColour (Slider::textBoxTextColourId);
    const auto background = slider.findColour (Slider::textBoxBackgroundColourId);
    const auto outline = slider.findColour (Slider::textBoxOutlineColourId);

    label->setColour (Label::textColourId, text);
    // The label's own background is transparent, so the slider's shows through. The slider's text
    // box background goes to the editor colours below, which apply while the value is being
    // edited.
    label->setColour (Label::backgroundColourId, Colours::transparentBlack);
    label->setColour (Label::outlineColourId, outline);
    label->setColour (TextEditor::textColourId, text);
    label->setColour (TextEditor::backgroundColourId,
                      background.withAlpha (slider.getSliderStyle() == Slider::LinearBar ? 0.7f : 1.0f));
    label->setColour (TextEditor::outlineColourId, outline);

    // Keeps hold of the box made last; the label itself belongs to the slider that asked for it.
    textBox = label;
    return label;
}

void KVFaderLookAndFeel::drawLabel (Graphics& g, Label& label)
{
    const auto w = label.getWidth();
    const auto h = label.getHeight();

    g.setColour (label.findColour (Label::backgroundColourId));
    g.fillRoundedRectangle (1.0f, 1.0f, (float) (w - 2), (float) (h - 2), 3.0f);

    // A disabled box shows its background only.
    const float alpha = label.isEnabled() ? 1.0f : 0.0f;

    // While the label is being edited its editor shows the text, so here just the outline is left
    // to draw.
    if (! label.isBeingEdited())
    {
        const auto font = getLabelFont (label);
        g.setColour (label.findColour (Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);

        const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        // The number of lines is what fits the height, but at least one: an area 30 high with a
        // font of 12 allows two.
        g.drawFittedText (label.getText(), area, label.getJustificationType(),
                          jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else
    {
        if (! label.isEnabled())
            return;

        g.setColour (label.findColour (Label::outlineColourId));
    }

    // Uses the colour set by the branch taken above; for a disabled label it has no opacity, so no
    // outline appears.
    g.drawRect (0, 0, w, h, 1);
}
