/*
 * Keeps a drawable made from artwork data and paints it from the top-left corner.
 */
#include "MyImageComponent.h"

#include "PanelArtwork.h"

void MyImageComponent::setImage (const void* data, size_t sizeInBytes, float newScale)
{
    scale = newScale;
    drawable = PanelArtwork::createDrawable (data, sizeInBytes);
    repaint();
}

void MyImageComponent::paint (juce::Graphics& g)
{
    if (drawable == nullptr)
        return;

    const auto natural = PanelArtwork::naturalBounds (*drawable);
    // The component's own size plays no part: a natural width of 880 at scale 0.5 gives 440.
    PanelArtwork::drawWithin (g, *drawable, { 0.0f, 0.0f, natural.getWidth() * scale, natural.getHeight() * scale }, 1.0f);
}
