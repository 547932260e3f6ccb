#include "Glare.h"

#include "ui/look/SpriteSheet.h"

Glare::Glare (SpriteSheet* sheetToUse, const juce::String& name)
    : sheet (sheetToUse), spriteName (name)
{
    setOpaque (false);
}

void Glare::paint (juce::Graphics& g)
{
    if (sheet != nullptr)
        sheet->drawSprite (g, 0, 0, getWidth(), getHeight(), spriteName);
}
