/*
 * Looks up embedded artwork by file name, turns it into drawables and builds buttons from them.
 * The name-based createDrawable() goes through named() to the data-based one, so an unknown name
 * ends as a null drawable. naturalBounds() supplies the size that drawWithin() fits to its target
 * area. The artwork struct only points at the embedded bytes, while created drawables and buttons
 * belong to the caller.
 */
#include "PanelArtwork.h"

#include "KorvellineData.h"

PanelArtwork PanelArtwork::named (const juce::String& fileName)
{
    for (int i = 0; i < KorvellineData::namedResourceListSize; ++i)
    {
        // The two resource lists run in parallel: the match is made on the original file name,
        // case included, and the same index gives the identifier that getNamedResource() needs.
        if (fileName == KorvellineData::originalFilenames[i])
        {
            int size = 0;
            auto* data = KorvellineData::getNamedResource (KorvellineData::namedResourceList[i], size);
            return { data, size };
        }
    }

    // Stops only in debug builds; a release build carries on with the invalid artwork.
    jassertfalse;   // artwork missing from resources/data/artwork
    return {};
}

std::unique_ptr<juce::Drawable> PanelArtwork::createDrawable (const juce::String& fileName)
{
    auto artwork = named (fileName);
    return createDrawable (artwork.data, (size_t) artwork.size);
}

std::unique_ptr<juce::Drawable> PanelArtwork::createDrawable (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    // The result can also be null when the data is not an image JUCE can read, so callers must
    // check it.
    return juce::Drawable::createFromImageData (data, size);
}

juce::Rectangle<float> PanelArtwork::naturalBounds (const juce::Drawable& drawable)
{
    // The content of an SVG may not reach its view box's edges; the view box
    // is what the layout is drawn against.
    if (auto* composite = dynamic_cast<const juce::DrawableComposite*> (&drawable))
        return composite->getContentArea();

    // Other kinds of drawable have no content area, so their own bounds have to do.
    return drawable.getDrawableBounds();
}

void PanelArtwork::drawWithin (juce::Graphics& g, const juce::Drawable& drawable, juce::Rectangle<float> area, float opacity)
{
    const auto natural = naturalBounds (drawable);

    // A rectangle without extent gives no usable scale.
    if (natural.isEmpty() || area.isEmpty())
        return;

    // One scale serves both directions, the smaller of the two ratios: a 100 by 50 view box in a
    // 200 by 200 area is drawn at 200 by 100 with 50 free above and below. Small artwork is
    // enlarged too.
    drawable.draw (g, opacity, juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (natural, area));
}

std::unique_ptr<juce::DrawableButton> PanelArtwork::makeButton (const juce::String& name, const juce::String& offArtwork,
                                                                const juce::String& onArtwork,
                                                                juce::DrawableButton::ButtonStyle style)
{
    auto button = std::make_unique<juce::DrawableButton> (name, style);
    auto off = createDrawable (offArtwork);
    auto on = onArtwork.isNotEmpty() ? createDrawable (onArtwork) : nullptr;
    // Without ON artwork the disabled toggled image is the OFF one, so a disabled button looks the
    // same in both toggle states.
    auto* toggled = on != nullptr ? on.get() : off.get();

    // The button copies each image it is given, and copying artwork redraws
    // its outlines: a missing over, down or toggled image falls back to the
    // one it would equal. Disabled images stay, or they would be dimmed.
    button->setImages (off.get(), nullptr, nullptr, off.get(), on.get(), nullptr, nullptr, toggled);
    button->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0x00ffffff));
    button->setToggleState (false, juce::dontSendNotification);
    return button;
}

std::unique_ptr<juce::DrawableButton> PanelArtwork::makeThreeLookButton (const juce::String& name, const juce::String& plainArtwork,
                                                                         const juce::String& brightArtwork,
                                                                         const juce::String& pressedArtwork)
{
    auto button = std::make_unique<juce::DrawableButton> (name, juce::DrawableButton::ImageStretched);
    auto plain = createDrawable (plainArtwork);
    auto bright = createDrawable (brightArtwork);
    auto pressed = createDrawable (pressedArtwork);

    // The order is normal, over, down, disabled, then the same four for the toggled state. JUCE
    // falls back to the plain and bright images for the two null toggled ones.
    button->setImages (plain.get(), bright.get(), pressed.get(), plain.get(),
                       nullptr, nullptr, pressed.get(), plain.get());
    button->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0x00ffffff));
    button->setClickingTogglesState (false);
    button->setToggleState (false, juce::dontSendNotification);
    return button;
}
