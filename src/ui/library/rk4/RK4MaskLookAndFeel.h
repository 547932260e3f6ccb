#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A look of its own for the foot-controller view's masks, so that they keep
    the framework's plain drawing whatever look their parent has. It draws
    nothing differently and sets no colours.
*/
class RK4MaskLookAndFeel : public juce::LookAndFeel_V2
{
public:
    RK4MaskLookAndFeel();
    ~RK4MaskLookAndFeel() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RK4MaskLookAndFeel)
};
