#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The live interface's SVG artwork, compiled into the program under the
    file names the panels use (e.g. "btn_Info_icon_OFF.svg").
*/
struct PanelArtwork
{
    const char* data = nullptr;
    int size = 0;

    bool isValid() const noexcept   { return data != nullptr && size > 0; }

    /** The embedded file of that name; an invalid artwork when there is none. */
    static PanelArtwork named (const juce::String& fileName);

    /** A drawable made from the named artwork; null when there is none. */
    static std::unique_ptr<juce::Drawable> createDrawable (const juce::String& fileName);

    /** The natural size of a drawable made from artwork: its view box. */
    static juce::Rectangle<float> naturalBounds (const juce::Drawable& drawable);

    /** Draws the drawable's view box into the area, proportions kept, centred. */
    static void drawWithin (juce::Graphics&, const juce::Drawable&, juce::Rectangle<float> area, float opacity);

    /** Makes a drawable from artwork data; null for an empty block. */
    static std::unique_ptr<juce::Drawable> createDrawable (const void* data, size_t size);

    /** A button of the live interface: the OFF artwork for the four normal
        images and, when given, the ON artwork for the four toggled ones; its
        background stays transparent when it is on.
    */
    static std::unique_ptr<juce::DrawableButton> makeButton (const juce::String& name, const juce::String& offArtwork,
                                                             const juce::String& onArtwork = {},
                                                             juce::DrawableButton::ButtonStyle = juce::DrawableButton::ImageFitted);

    /** A button of three looks that does not toggle: the plain artwork when
        normal or disabled, the bright one under the mouse, the pressed one
        while held; the toggled-on images are the same. Stretched to its bounds.
    */
    static std::unique_ptr<juce::DrawableButton> makeThreeLookButton (const juce::String& name, const juce::String& plain,
                                                                      const juce::String& bright, const juce::String& pressed);
};
