#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KVContext;
class GuitarStatus;

/** The guitar controller's tuner: the note it hears, the deviation as a
    number, a needle on a pivot below the component and two arrows that
    light on the flat or sharp side and turn green in tune.

    The needle follows the reported deviation through a smoothing filter
    stepped every 40 ms, so it glides instead of jumping; with no note heard
    it glides to its rest at -45. The timer runs only while the needle moves.
*/
class TunerComponent : public juce::Component,
                       public juce::ChangeListener,
                       public juce::Timer
{
public:
    explicit TunerComponent (KVContext& context);
    ~TunerComponent() override;

    void paint (juce::Graphics& g) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

    /** The filtered deviation that the needle and the number show. */
    float getNeedle() const noexcept                { return needle; }

    static constexpr int timerPeriodMs = 40;
    static constexpr float restPosition = -45.0f;

private:
    juce::Image background;
    KVContext* context;
    GuitarStatus* statusModel;
    juce::Image leftIndicator, leftIndicatorGreen, rightIndicator, rightIndicatorGreen;
    float needle = restPosition;

    // A critically damped second-order low-pass (two equal real poles):
    // no overshoot, so the needle never swings past the note, and a gain
    // of 1 at rest, so it settles exactly on the target.
    double b0, b1, b2, a1, a2;
    double x1, x2, y1, y2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerComponent)
};
