/*
 * Washes a panel in translucent grey and writes the reason across it in large text. Each paint
 * reads the connection state afresh and maps it to a message; without a context or status model it
 * falls back to state 0. A state with no message, such as 6, still gets the grey wash.
 */
#include "GreyOut.h"

#include "device/models/GuitarStatus.h"
#include "base/KVContext.h"
#include "ui/look/KVFonts.h"

GreyOut::GreyOut (KVContext* c) : context (c)
{
}

GreyOut::~GreyOut() = default;

juce::String GreyOut::getTextForConnectionState (int connectionState)
{
    switch (connectionState)
    {
        case 0:  return "Looking for\rReceiver...";
        case 1:
        case 2:  return "Looking for\rReceiver..";
        case 3:
        case 4:  return "Looking for\rController...";
        case 5:  return "Audio\routput\rmissing";
        case 7:  return "Controller\rin use";
        default: return {};
    }
}

void GreyOut::paint (juce::Graphics& g)
{
    auto* status = context != nullptr ? context->getGuitarStatus() : nullptr;
    const auto text = getTextForConnectionState (status != nullptr ? status->getConnectionState() : 0);

    g.fillAll (juce::Colour (0xff808080).withAlpha ((juce::uint8) 0xb3));

    if (text.isEmpty())
        return;

    // Fitted text breaks its lines at the carriage returns, each line centred.
    g.setFont (makeRegularFont (36.0f));
    const int w = getWidth(), h = getHeight();

    // Black goes first, 3 pixels right and down, so the white copy on top leaves it showing as a
    // shadow.
    g.setColour (juce::Colour (0xff000000));
    g.drawFittedText (text, 3, 3, w, h, juce::Justification::centred, 1, 0.0f);

    g.setColour (juce::Colour (0xffffffff));
    g.drawFittedText (text, 0, 0, w, h, juce::Justification::centred, 1, 0.0f);
}
