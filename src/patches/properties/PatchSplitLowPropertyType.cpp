#include "PatchSplitLowPropertyType.h"

PatchSplitLowPropertyType::PatchSplitLowPropertyType (const juce::String& name, int minimumValue, int maximumValue, int offsetValue)
    : KVPropertyType (name, minimumValue, maximumValue, offsetValue)
{
}

namespace
{
    constexpr int lowSplitOff = 223;
}

juce::String PatchSplitLowPropertyType::toValueText (const juce::String& input) const
{
    return juce::String (textToValue (input));
}

int PatchSplitLowPropertyType::textToValue (const juce::String& input) const
{
    return input.equalsIgnoreCase ("OFF") ? lowSplitOff : readNumber (input);
}

bool PatchSplitLowPropertyType::toDisplayText (const juce::String& valueText, juce::String& displayText) const
{
    displayText = readNumber (valueText) == lowSplitOff ? juce::String ("OFF") : valueText;
    return true;
}
