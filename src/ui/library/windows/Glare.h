#pragma once

#include "ui/look/SpriteSheet.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A named picture of the host views' sprite sheet stretched over the whole
    component, laid over a panel for its sheen. Not opaque.
*/
class Glare : public juce::Component
{
public:
    explicit Glare (const juce::String& spriteName);

    void paint (juce::Graphics&) override;

private:
    juce::SharedResourcePointer<PerformanceSprites> sprites;
    juce::String spriteName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Glare)
};
