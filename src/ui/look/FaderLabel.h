#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The read-only value box of a mixer fader. It is a plain label; its own
    type lets the fader look-and-feel tell its box from other labels.
*/
class FaderLabel : public juce::Label
{
public:
    FaderLabel() : juce::Label ({}, {}) {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FaderLabel)
};
