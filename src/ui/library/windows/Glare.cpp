/*
 * Stretches one named sprite from a shared sheet over the component.
 */
#include "Glare.h"

Glare::Glare (const juce::String& name)
    : spriteName (name)
{
    setOpaque (false);
}

void Glare::paint (juce::Graphics& g)
{
    sprites->getSheet().drawSprite (g, 0, 0, getWidth(), getHeight(), spriteName);
}
