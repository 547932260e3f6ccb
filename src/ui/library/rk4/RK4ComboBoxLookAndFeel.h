#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The combo boxes of the foot-controller view and the controller debugger:
    a dark box with a bevelled grey button whose arrow shows only while the
    box is enabled, white popup menus with a thin dark outline, and white
    button texts. It sets no colours.
*/
class RK4ComboBoxLookAndFeel : public juce::LookAndFeel_V2
{
public:
    RK4ComboBoxLookAndFeel();
    ~RK4ComboBoxLookAndFeel() override;

    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOver, bool isButtonDown) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RK4ComboBoxLookAndFeel)
};
