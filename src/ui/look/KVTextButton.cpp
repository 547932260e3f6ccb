/*
 * Both constructors make the button draw through the look-and-feel it holds as a member.
 */
#include "KVTextButton.h"

KVTextButton::KVTextButton() : ownLookAndFeel (2)
{
    setColour (juce::TextButton::textColourOnId, juce::Colour ((juce::uint32) KVGlowyLookAndFeel::accent));
    setLookAndFeel (&ownLookAndFeel);
}

KVTextButton::KVTextButton (const juce::String& text, int style)
    : juce::TextButton (text), ownLookAndFeel (style)
{
    setColour (juce::TextButton::textColourOnId, juce::Colour ((juce::uint32) KVGlowyLookAndFeel::accent));
    setLookAndFeel (&ownLookAndFeel);
}

KVTextButton::~KVTextButton()
{
    // The member is destroyed before the juce::TextButton base, which must not still point at it.
    setLookAndFeel (nullptr);
}
