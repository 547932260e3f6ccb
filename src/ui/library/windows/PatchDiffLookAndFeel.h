#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the patch tables: the program's scroll bar arrows and a dark
    header fading to black with a grey line under it.
*/
class PatchDiffLookAndFeel : public juce::LookAndFeel_V2
{
public:
    PatchDiffLookAndFeel() = default;

    void drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int width, int height,
                              int buttonDirection, bool isScrollbarVertical,
                              bool isMouseOver, bool isButtonDown) override;

    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchDiffLookAndFeel)
};
