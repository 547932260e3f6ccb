#include "SimpleDeviceManagerInputLevelMeter.h"

SimpleDeviceManagerInputLevelMeter::SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager& m)
    : inputLevelGetter (m.getInputLevelGetter())
{
    startTimer (50);
}

SimpleDeviceManagerInputLevelMeter::~SimpleDeviceManagerInputLevelMeter() = default;

void SimpleDeviceManagerInputLevelMeter::timerCallback()
{
    if (! isShowing())
        return;

    const auto newLevel = (float) inputLevelGetter->getCurrentLevel();

    if (std::abs (level - newLevel) > 0.005f)
    {
        level = newLevel;
        repaint();
    }
}

void SimpleDeviceManagerInputLevelMeter::paint (juce::Graphics& g)
{
    // A cube root spreads the quiet end of the scale over more of the meter.
    getLookAndFeel().drawLevelMeter (g, getWidth(), getHeight(), (float) std::exp (std::log (level) / 3.0));
}
