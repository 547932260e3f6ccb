/*
 * Gives popup menus light grey Verdana text on black. Highlighted and plain items share one text
 * colour, so the grey background alone marks the highlight. The font is made anew on each request.
 */
#include "KVMenuBarLookAndFeel.h"

KVMenuBarLookAndFeel::KVMenuBarLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId,            juce::Colour (0xff000000));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff555555));
    setColour (juce::PopupMenu::highlightedTextColourId,       juce::Colour (0xffd3d3d3));
    setColour (juce::PopupMenu::textColourId,                  juce::Colour (0xffd3d3d3));
    setColour (juce::PopupMenu::headerTextColourId,            juce::Colour (0xffd3d3d3));
}

juce::Font KVMenuBarLookAndFeel::getPopupMenuFont()
{
    return juce::Font ("Verdana", 17.0f, juce::Font::plain);
}
