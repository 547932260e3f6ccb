/*
 * Forwards the drawing of toggle buttons, tick boxes and radio rings to static routines of
 * KVGlowyLookAndFeel, so this look shares their appearance without deriving from that class.
 */
#include "RK4CheckBoxLookAndFeel.h"

#include "ui/look/KVGlowyLookAndFeel.h"

RK4CheckBoxLookAndFeel::RK4CheckBoxLookAndFeel() = default;
RK4CheckBoxLookAndFeel::~RK4CheckBoxLookAndFeel() = default;

void RK4CheckBoxLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                               bool isMouseOver, bool isButtonDown)
{
    // The look passes itself along, because the shared routine is static and has no look of its
    // own.
    KVGlowyLookAndFeel::drawToggleButtonWith (*this, g, button, isMouseOver, isButtonDown);
}

void RK4CheckBoxLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                          bool ticked, bool isEnabled, bool, bool isButtonDown)
{
    // The mouse-over flag is dropped here; only the pressed state reaches the painter.
    KVGlowyLookAndFeel::paintTickBox (g, x, y, w, h, ticked, isEnabled, isButtonDown);
}

void RK4CheckBoxLookAndFeel::drawRadioBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                           bool ticked, bool isEnabled)
{
    KVGlowyLookAndFeel::paintRadioBox (g, x, y, w, h, ticked, isEnabled);
}
