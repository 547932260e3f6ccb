#include "PatchSplitHighPropertyType.h"

PatchSplitHighPropertyType::PatchSplitHighPropertyType (const juce::String& name, int minimumValue, int maximumValue, int offsetValue)
    : KVPropertyType (name, minimumValue, maximumValue, offsetValue)
{
}

namespace
{
    constexpr int splitOff = 223;
}

juce::String PatchSplitHighPropertyType::toValueText (const juce::String& input) const
{
    return juce::String (textToValue (input));
}

int PatchSplitHighPropertyType::textToValue (const juce::String& input) const
{
    return input.equalsIgnoreCase ("OFF") ? splitOff : readNumber (input);
}

bool PatchSplitHighPropertyType::toDisplayText (const juce::String& valueText, juce::String& displayText) const
{
    displayText = readNumber (valueText) == splitOff ? juce::String ("OFF") : valueText;
    return true;
}
