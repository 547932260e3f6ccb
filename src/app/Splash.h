#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The start-up picture with the version line, shown while the audio side
    is being built.
*/
class Splash : public juce::AlertWindow
{
public:
    Splash();
    ~Splash() override;

    void paint (juce::Graphics&) override;

private:
    // Stretched rather than drawn on a button background: JUCE 7 shrinks an
    // image on a button background to half its size and fills the rest with
    // the button colour, which would hide the version line painted beneath.
    juce::DrawableButton background { "btnDrawableBackground", juce::DrawableButton::ImageStretched };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Splash)
};
