#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The segmented level meter of a mixer strip: green up to half its
    segments, yellow to five sixths, red above, drawn from the bottom. It has
    no decay or peak hold: it shows the last level it was given, a fraction
    0..1 on the fader law's scale.
*/
class StripMeter : public juce::Component
{
public:
    StripMeter() = default;

    /** Fills the segment colours for that many segments. */
    void setSegmentCount (int count);
    int getSegmentCount() const noexcept                        { return segmentColours.size(); }
    juce::Colour getSegmentColour (int index) const             { return segmentColours[index]; }

    /** Stores the level clamped to 0..1 and repaints; nothing when unchanged. */
    void setLevel (double newLevel);
    double getLevel() const noexcept                            { return level; }

    /** Whether the segment (0 the bottom one) is lit at the current level. */
    bool isSegmentLit (int index) const noexcept;

    void paint (juce::Graphics&) override;

private:
    int segmentHeight = 6;
    juce::Array<juce::Colour> segmentColours;
    double level = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StripMeter)
};
