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
    juce::Font getLabelFont (juce::Label&) override;

    /** The font narrowed just enough for each of the text's own lines to fit
        the width. Texts that carry their own line breaks cannot be wrapped
        again without reading wrongly, and the panels' font may be a wider
        stand-in on systems without it.
    */
    static juce::Font fitLinesToWidth (const juce::Font&, const juce::String& text, float width);

    /** The bevel's two colours from a fill colour, keeping its alpha: each
        channel moved 2/7 of the way to white, or to black.
    */
    static juce::Colour bevelLight (juce::Colour fill);
    static juce::Colour bevelDark (juce::Colour fill);

    static constexpr juce::uint32 innerOutline = 0xff111111, frame = 0xfff5911e;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UtilityAppComboBoxLookAndFeel)
};
