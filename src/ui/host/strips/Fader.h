#pragma once

#include "ui/look/KVFaderLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The vertical volume fader of a mixer strip. Its position runs from 0 to 1
    in 180 steps and reads as decibels on the fader law with a maximum of
    +6 dB; a double click, or a click with Alt held, puts it back at 0 dB.
    It owns the look-and-feel it is given, which draws it and makes its
    read-only value box.
*/
class Fader : public juce::Slider
{
public:
    explicit Fader (KVFaderLookAndFeel* lookAndFeelToOwn);
    ~Fader() override;

    /** The decibels the fader shows at its top. */
    static constexpr float maximumDecibels = 6.0f;

    /** The position of 0 dB: 5/6 in single precision. */
    static constexpr double zeroDecibelPosition = (double) (5.0f / 6.0f);

    /** Sets the bounds, the range 0..1 in steps of 1/180 and the return to 0 dB. */
    virtual void setBoundsAndRange (int x, int y, int width, int height);

    /** Enables or disables the fader together with its value box. */
    virtual void setFaderEnabled (bool shouldBeEnabled);

    /** Moves to the position of those decibels without telling the listeners. */
    void setDecibels (float decibels);
    float getDecibels() const;

    /** "-∞ dB" at the bottom, else the decibels with one decimal and "dB". */
    juce::String getTextFromValue (double value) override;

    KVFaderLookAndFeel& getFaderLookAndFeel() const noexcept  { return *faderLook; }

private:
    std::unique_ptr<KVFaderLookAndFeel> faderLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fader)
};
