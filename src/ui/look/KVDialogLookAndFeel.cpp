/*
 * Draws the message box's window border and progress bar. The border ignores the size it is handed
 * and is 3 pixels thick, in whatever borderColour holds at that moment.
 */
#include "KVDialogLookAndFeel.h"

KVDialogLookAndFeel::KVDialogLookAndFeel() : KVGlowyLookAndFeel (2) {}

KVDialogLookAndFeel::~KVDialogLookAndFeel() = default;

void KVDialogLookAndFeel::drawResizableWindowBorder (juce::Graphics& g, int w, int h, const juce::BorderSize<int>&,
                                                     juce::ResizableWindow&)
{
    g.setColour (borderColour);
    g.drawRect (0, 0, w, h, 3);
}

void KVDialogLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar&, int width, int height,
                                           double progress, const juce::String& textToShow)
{
    const juce::Colour background (0xff808080);
    const auto lozenge = juce::Colour ((juce::uint32) accent).withAlpha ((juce::uint8) 0xb3);

    g.fillAll (background);

    // Unknown progress (outside 0..1) shows no moving stripes, only the text.
    if (progress >= 0.0 && progress <= 1.0)
    {
        const float fullWidth = (float) (width - 2);
        // At a width of 202 and a progress of 0.25 the bar is 50 of 200 pixels long. The inner
        // jmax keeps the upper limit from going negative when the component is less than 2 pixels
        // wide.
        const float lozengeWidth = juce::jlimit (0.0f, juce::jmax (0.0f, fullWidth), (float) progress * fullWidth);

        juce::LookAndFeel_V2::drawGlassLozenge (g, 1.0f, 1.0f, lozengeWidth, (float) (height - 2),
                                                lozenge, 0.5f, 0.0f, true, true, true, true);
    }

    if (textToShow.isNotEmpty())
    {
        // The text can lie over both the bar and the bare background, so its colour is chosen to
        // stand out against the two. It is drawn last to stay on top.
        g.setColour (juce::Colour::contrasting (background, lozenge));
        g.setFont ((float) height * 0.6f);
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}
