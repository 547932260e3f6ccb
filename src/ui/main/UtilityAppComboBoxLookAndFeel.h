#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the settings panel's combo boxes: no fill of their own, a
    dark outline, a bevel and an orange frame, with the panels' font.
*/
class UtilityAppComboBoxLookAndFeel : public juce::LookAndFeel_V2
{
public:
    UtilityAppComboBoxLookAndFeel() = default;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Font getPopupMenuFont() override;
    /** Texts with their own line breaks are narrowed rather than wrapped: the
        panels' font may be a wider stand-in on systems without it. */
    juce::Font getLabelFont (juce::Label&) override;


    /** The bevel's two colours from a fill colour, keeping its alpha: each
        channel moved 2/7 of the way to white, or to black.
    */
    static juce::Colour bevelLight (juce::Colour fill);
    static juce::Colour bevelDark (juce::Colour fill);

    static constexpr juce::uint32 innerOutline = 0xff111111, frame = 0xfff5911e;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UtilityAppComboBoxLookAndFeel)
};
