#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws a plug-in selection button: a dark radial shine while a plug-in is
    chosen, a bevel, and an outline that turns red while the alert flag is
    set (the button's blink timer toggles it).
*/
class PluginSelectionButtonLookAndFeel : public juce::LookAndFeel_V1
{
public:
    PluginSelectionButtonLookAndFeel() = default;

    /** Inverts the alert flag and returns its new value. */
    bool toggleAlert() noexcept                 { alert = ! alert; return alert; }
    void clearAlert() noexcept                  { alert = false; }
    bool isAlert() const noexcept               { return alert; }

    static juce::Colour outlineColour()         { return juce::Colour (0xff232323); }
    static juce::Colour alertColour()           { return juce::Colour (0xffff0000); }

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

private:
    bool alert = false;

    JUCE_DECLARE_NON_COPYABLE (PluginSelectionButtonLookAndFeel)
};
