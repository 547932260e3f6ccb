#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SpriteSheet;

/** A named picture of the sprite sheet stretched over the whole component,
    laid over a panel for its sheen. Not opaque.
*/
class Glare : public juce::Component
{
public:
    Glare (SpriteSheet* sheet, const juce::String& spriteName);

    void paint (juce::Graphics&) override;

private:
    SpriteSheet* sheet;
    juce::String spriteName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Glare)
};
