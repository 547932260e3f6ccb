#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The instruction panel of the patch tables: a black rounded plate with a
    dark gradient inside a bevel. The group's own text is not drawn.
*/
class DiffMessageGroupBackgroundLookAndFeel : public juce::LookAndFeel_V2
{
public:
    DiffMessageGroupBackgroundLookAndFeel() = default;

    void drawGroupComponentOutline (juce::Graphics&, int width, int height, const juce::String& text,
                                    const juce::Justification&, juce::GroupComponent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiffMessageGroupBackgroundLookAndFeel)
};
