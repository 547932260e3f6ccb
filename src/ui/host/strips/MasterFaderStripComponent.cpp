/*
 * Builds the master strip's controls from its current size, then loads them from the mixer. Later
 * changes run through the base class's callbacks.
 */
#include "MasterFaderStripComponent.h"

#include "ui/look/MasterFaderLookAndFeel.h"

using namespace juce;

MasterFaderStripComponent::MasterFaderStripComponent (KVContext* contextToUse, PlayModel* model, const String& stripTitle)
    : FaderStripComponent (contextToUse, model, masterChannel, stripTitle)
{
}

void MasterFaderStripComponent::createControls()
{
    const int w = getWidth();
    const int h = getHeight();

    muteButton.setClickingTogglesState (true);
    // Removing first keeps a single registration if the controls are made again.
    muteButton.removeListener (this);
    muteButton.addListener (this);
    muteButton.setBounds (4, 4, w - 8, h / 15);
    addAndMakeVisible (muteButton);

    titleLabel.setText (title, dontSendNotification);
    titleLabel.setColour (Label::textColourId, Colour (0xffd3d3d3));
    titleLabel.setBounds (4, h - h / 12 - 8, w - 8, h / 12);
    addAndMakeVisible (titleLabel);

    const int m = muteButton.getHeight();

    // Any earlier fader is deleted here; the new one owns its look-and-feel.
    fader = std::make_unique<Fader> (new MasterFaderLookAndFeel());
    fader->addListener (this);
    fader->setTextBoxStyle (Slider::TextBoxAbove, true, w - 10, 20);
    fader->setBoundsAndRange (4, m + 8, w - 8, h - 60);
    addAndMakeVisible (*fader);

    meter.setSegmentCount (36);
    // 216 pixels over 36 segments leaves 6 pixels for each.
    meter.setBounds (fader->getX() + 4, m + 46, 12, 216);
    addAndMakeVisible (meter);

    meterBackground.setBounds (4, meter.getY() - 10, meter.getWidth() + 18, meter.getHeight() + 18);
    addAndMakeVisible (meterBackground);
    // Added last, the background would otherwise cover the meter.
    meterBackground.toBack();

    // These come last because they need the fader and its range.
    enableControls();
    updateFromMixer();
}
