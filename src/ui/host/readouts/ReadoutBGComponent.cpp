/*
 * Supplies the readouts' background: the picture comes from JUCE's image cache, sets the initial
 * size, and is drawn from its top left corner.
 */
#include "ReadoutBGComponent.h"

#include "KorvellineData.h"

ReadoutBGComponent::ReadoutBGComponent()
    : panel (getPanelPicture())
{
    setSize (panel.getWidth(), panel.getHeight());
}

juce::Image ReadoutBGComponent::getPanelPicture()
{
    return juce::ImageCache::getFromMemory (KorvellineData::ReadoutBG_png, KorvellineData::ReadoutBG_pngSize);
}

void ReadoutBGComponent::paintPanel (juce::Graphics& g, const juce::Component& c, const juce::Image& picture)
{
    const int w = c.getWidth(), h = c.getHeight();
    // Source and destination are the same rectangle, so resizing the component does not stretch
    // the picture.
    g.drawImage (picture, 0, 0, w, h, 0, 0, w, h);
}

void ReadoutBGComponent::paint (juce::Graphics& g)
{
    paintPanel (g, *this, panel);
}
