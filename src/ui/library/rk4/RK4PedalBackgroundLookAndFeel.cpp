/*
 * Hands group boxes to the static panel drawing of RK4LookAndFeel with footControllerPanel, so a
 * change to that style or routine alters both looks alike.
 */
#include "RK4PedalBackgroundLookAndFeel.h"
#include "RK4LookAndFeel.h"

RK4PedalBackgroundLookAndFeel::RK4PedalBackgroundLookAndFeel() = default;
RK4PedalBackgroundLookAndFeel::~RK4PedalBackgroundLookAndFeel() = default;

void RK4PedalBackgroundLookAndFeel::drawGroupComponentOutline (juce::Graphics& g, int width, int height, const juce::String&,
                                                               const juce::Justification&, juce::GroupComponent&)
{
    RK4LookAndFeel::drawPanelBackground (g, width, height, RK4LookAndFeel::footControllerPanel);
}
