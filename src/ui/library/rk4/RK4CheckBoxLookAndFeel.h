#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The check boxes of the foot-controller view, drawn as the host views'
    general look draws them (a tick box, or a ring and dot for a button of a
    radio group) without taking the rest of that look. It sets no colours.
*/
class RK4CheckBoxLookAndFeel : public juce::LookAndFeel_V2
{
public:
    RK4CheckBoxLookAndFeel();
    ~RK4CheckBoxLookAndFeel() override;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOver, bool isButtonDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isMouseOver, bool isButtonDown) override;

    /** The ring and dot of a toggle button that belongs to a radio group. */
    virtual void drawRadioBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                               bool ticked, bool isEnabled);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RK4CheckBoxLookAndFeel)
};
