#pragma once

#include <juce_graphics/juce_graphics.h>

/** A font of the family the live interface names (Arial), or, where the
    system has no such family, the program's own embedded typeface at the
    same height and style.
*/
juce::Font makePanelFont (float height, int styleFlags = juce::Font::plain);

/** Whether the system has a typeface family of that name. */
bool isFontFamilyInstalled (const juce::String& family);
