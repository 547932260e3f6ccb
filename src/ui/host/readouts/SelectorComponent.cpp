/*
 * Draws a small framed pair of up and down buttons and leaves the action to whoever listens to
 * them. Each button paints its own chevron by its state, while the parent paints the frame and
 * dividing line beneath them. The owner enables or disables each button and repaints the selector
 * so the frame follows.
 */
#include "SelectorComponent.h"

#include "ui/look/KVGlowyLookAndFeel.h"

namespace
{
    using Colours = KVGlowyLookAndFeel::ColourValues;

    const juce::PathStrokeType strokeOfTwo (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
}

SelectorComponent::SelectorButton::SelectorButton (int d)
    : juce::Button ({}), direction (d)
{
}

void SelectorComponent::SelectorButton::paintButton (juce::Graphics& g, bool highlighted, bool pressed)
{
    // isEnabled is false also while the parent is disabled.
    g.setColour (juce::Colour (! isEnabled() ? Colours::disabled
                                             : pressed ? Colours::accentDown
                                                       : highlighted ? Colours::accentOver : Colours::accent));

    const float w = (float) getWidth(), h = (float) getHeight();
    const bool up = direction == 0;
    // Direction 0 points up. In a 16 by 12 button its apex is at y 4.2 with the arms ending at
    // 6.6; otherwise the apex is at 7.2 and the arms end at 4.2.
    const juce::Point<float> apex (0.5f * w, (up ? 0.35f : 0.6f) * h);
    const float armY = (up ? 0.55f : 0.35f) * h;

    juce::Path chevron;
    chevron.startNewSubPath (apex);
    chevron.lineTo (0.3f * w, armY);
    chevron.startNewSubPath (apex);
    chevron.lineTo (0.7f * w, armY);

    g.strokePath (chevron, strokeOfTwo);
}

//==============================================================================
SelectorComponent::SelectorComponent (const juce::String& suffix, const juce::String& prefix,
                                      const juce::String& upWord, const juce::String& downWord)
{
    setSize (16, 24);

    upButton.setBounds (0, 0, 16, 12);
    downButton.setBounds (0, 12, 16, 12);
    addAndMakeVisible (upButton);
    addAndMakeVisible (downButton);

    // With all the parts empty no tooltip is set, rather than one made of two spaces.
    if (prefix.isNotEmpty() || downWord.isNotEmpty() || suffix.isNotEmpty())
        downButton.setTooltip (prefix + " " + downWord + " " + suffix);

    if (prefix.isNotEmpty() || upWord.isNotEmpty() || suffix.isNotEmpty())
        upButton.setTooltip (prefix + " " + upWord + " " + suffix);
}

void SelectorComponent::paint (juce::Graphics& g)
{
    // The frame turns to the disabled colour only when neither button can be used.
    const bool anyEnabled = upButton.isEnabled() || downButton.isEnabled();
    g.setColour (juce::Colour (anyEnabled ? Colours::accent : Colours::disabled));

    const float w = (float) getWidth(), h = (float) getHeight();
    const float corner = 0.2f * w;

    juce::Path frame;
    // The inset of 1 is half the stroke's width, which keeps the whole outline inside the
    // component.
    frame.addRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, corner, corner, true, true, true, true);
    frame.startNewSubPath (0.0f, h / 2.0f);
    frame.lineTo (w, h / 2.0f);

    g.strokePath (frame, strokeOfTwo);
}
