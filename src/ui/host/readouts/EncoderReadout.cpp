/*
 * Shows either the string levels or the tuner under a status strip and keeps a slider, used as a
 * switch, equal to one shared value. Moving the slider writes the value; a change of the value,
 * from whichever side, comes back through an asynchronous update that sets the slider and swaps
 * the two views. Without the value the levels are shown.
 */
#include "EncoderReadout.h"

#include "device/models/GuitarStatus.h"
#include "base/KVContext.h"

EncoderReadout::EncoderReadout (KVContext& context)
    : ReadoutComponent (context.getGuitarStatus()),
      statusStrip (context),
      levels (context),
      tuner (context)
{
    statusStrip.setBounds (8, 8, 384, 30);
    addAndMakeVisible (statusStrip);

    tunerSwitch.setSliderStyle (juce::Slider::LinearHorizontal);
    tunerSwitch.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    tunerSwitch.setRange (levelsPosition, tunerPosition);
    tunerSwitch.setLookAndFeel (&switchLook);
    tunerSwitch.setBounds (180, 44, 40, 20);
    tunerSwitch.addListener (this);
    addAndMakeVisible (tunerSwitch);

    // Both views are added hidden; which one appears is decided below, once the value has been
    // looked up.
    levels.setBounds (8, 72, 384, 250);
    addChildComponent (levels);

    tuner.setBounds (8, 84, 384, 170);
    addChildComponent (tuner);

    if (statusModel != nullptr)
        tunerDisplay = statusModel->findValue ("showTuner");

    if (tunerDisplay != nullptr)
        tunerDisplay->addListener (this);

    const bool showTuner = tunerDisplay != nullptr && tunerDisplay->getValue() != 0;
    tunerSwitch.setValue (showTuner ? tunerPosition : levelsPosition, juce::dontSendNotification);
    tuner.setVisible (showTuner);
    levels.setVisible (! showTuner);
}

EncoderReadout::~EncoderReadout()
{
    if (tunerDisplay != nullptr)
        tunerDisplay->removeListener (this);

    // After the listener is gone no value change can trigger another update, so this cancel is
    // final.
    cancelPendingUpdate();
    tunerSwitch.removeListener (this);
    tunerSwitch.setLookAndFeel (nullptr);
}

void EncoderReadout::valueChanged (ZIntWithValid&)
{
    // May come from the thread that reads the hardware.
    triggerAsyncUpdate();
}

void EncoderReadout::handleAsyncUpdate()
{
    const bool showTuner = tunerDisplay != nullptr && tunerDisplay->getValue() != 0;

    // The notification leads back to sliderValueChanged, but the slider then agrees with the value
    // and setIfChanged ends the circle.
    tunerSwitch.setValue (showTuner ? tunerPosition : levelsPosition, juce::sendNotificationAsync);
    tuner.setVisible (showTuner);
    levels.setVisible (! showTuner);
}

void EncoderReadout::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &tunerSwitch)
        return;

    // A two-position switch: whatever the drag left, it snaps to the nearer end.
    const bool towardsTuner = tunerSwitch.getValue() > 5.0;
    // Runs during the drag as well: 7 snaps to 10 and selects the tuner, while 5 or less goes to
    // 0. Sending no notification keeps this method from calling itself.
    tunerSwitch.setValue (towardsTuner ? tunerPosition : levelsPosition, juce::dontSendNotification);

    // Its listeners, this readout among them, follow the new value.
    if (tunerDisplay != nullptr)
        tunerDisplay->setIfChanged (towardsTuner ? 1 : 0);
}

void EncoderReadout::paint (juce::Graphics& g)
{
    paintPanel (g, *this, panel);

    g.setFont (juce::Font ("Arial", 12.0f, juce::Font::plain));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb3));

    const auto s = tunerSwitch.getBounds();
    const int y = s.getY() + (s.getHeight() - 14) / 2;

    g.drawText ("Levels", s.getX() - 55, y, 50, 14, juce::Justification::right, false);
    g.drawText ("Tuner", s.getRight() + 5, y, 50, 14, juce::Justification::left, false);
}
