/*
 * Converts a low split value between number and text, with 223 standing for "OFF" in both
 * directions and other text read by readNumber.
 */
#include "PatchSplitLowPropertyType.h"

PatchSplitLowPropertyType::PatchSplitLowPropertyType (const juce::String& name, int minimumValue, int maximumValue, int offsetValue)
    : KVPropertyType (name, minimumValue, maximumValue, offsetValue)
{
}

namespace
{
    constexpr int splitOff = 223;
}

juce::String PatchSplitLowPropertyType::toValueText (const juce::String& input) const
{
    return juce::String (textToValue (input));
}

int PatchSplitLowPropertyType::textToValue (const juce::String& input) const
{
    return input.equalsIgnoreCase ("OFF") ? splitOff : readNumber (input);
}

// The stored text is compared as a number; other values are shown unchanged.
bool PatchSplitLowPropertyType::toDisplayText (const juce::String& valueText, juce::String& displayText) const
{
    displayText = readNumber (valueText) == splitOff ? juce::String ("OFF") : valueText;
    return true;
}
