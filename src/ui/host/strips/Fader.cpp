#include "Fader.h"

#include "device/models/FaderLaw.h"

using namespace juce;

Fader::Fader (KVFaderLookAndFeel* lookAndFeelToOwn)
    : faderLook (lookAndFeelToOwn)
{
    setLookAndFeel (faderLook.get());
    setSliderStyle (LinearVertical);
    setTextValueSuffix ("dB");
    setColour (textBoxBackgroundColourId, Colour (0xff000000));
    setColour (textBoxTextColourId, Colour (0xff00aeff));
}

Fader::~Fader()
{
    // The value box goes with the slider's own members; the look-and-feel
    // must outlive it, so it is released only after the slider lets go of it.
    if (&getLookAndFeel() == faderLook.get())
        setLookAndFeel (nullptr);
}

void Fader::setBoundsAndRange (int x, int y, int width, int height)
{
    setBounds (x, y, width, height);
    setRange (0.0, 1.0, 1.0 / 180.0);
    setDoubleClickReturnValue (true, zeroDecibelPosition, ModifierKeys::altModifier);
}

void Fader::setFaderEnabled (bool shouldBeEnabled)
{
    setEnabled (shouldBeEnabled);

    if (auto* box = faderLook->getTextBox())
        box->setEnabled (shouldBeEnabled);
}

void Fader::setDecibels (float decibels)
{
    setValue (decibelsToFaderPosition (decibels, maximumDecibels), dontSendNotification);
}

float Fader::getDecibels() const
{
    return faderPositionToDecibels ((float) getValue(), maximumDecibels);
}

String Fader::getTextFromValue (double value)
{
    if (value == 0.0)
        return String (CharPointer_UTF8 ("-\xe2\x88\x9e dB"));

    auto decibels = faderPositionToDecibels ((float) value, maximumDecibels);

    // Never show a negative zero.
    if (decibels > -0.001f && decibels < 0.0f)
        decibels = 0.0f;

    return String (decibels, 1) + "dB";
}
