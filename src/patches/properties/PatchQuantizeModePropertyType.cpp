#include "PatchQuantizeModePropertyType.h"

PatchQuantizeModePropertyType::PatchQuantizeModePropertyType (const juce::String& name, int minimumValue, int maximumValue, int offsetValue)
    : KVPropertyType (name, minimumValue, maximumValue, offsetValue)
{
}

namespace
{
    const char* const quantizeWords[] = { "Auto", "Off", "On", "Trigger", "Unknown" };
}

juce::String PatchQuantizeModePropertyType::toValueText (const juce::String& input) const
{
    return juce::String (textToValue (input));
}

int PatchQuantizeModePropertyType::textToValue (const juce::String& input) const
{
    for (int i = 0; i < juce::numElementsInArray (quantizeWords); ++i)
        if (input.equalsIgnoreCase (quantizeWords[i]))
            return i;

    // "Unknown" is reachable only by its word; a number must name a real mode.
    auto number = readNumber (input);
    return juce::isPositiveAndNotGreaterThan (number, 3) ? number : 0;
}

bool PatchQuantizeModePropertyType::toDisplayText (const juce::String& valueText, juce::String& displayText) const
{
    displayText = valueText;

    for (int i = 0; i < juce::numElementsInArray (quantizeWords); ++i)
        if (valueText == juce::String (i))
            displayText = quantizeWords[i];

    return true;
}
