/*
 * Reduces input to the number at its start: "007" becomes "7" and text without digits becomes "0".
 */
#include "PatchBytesPropertyType.h"

PatchBytesPropertyType::PatchBytesPropertyType (const juce::String& name, int minimumValue, int maximumValue, int offsetValue)
    : KVPropertyType (name, minimumValue, maximumValue, offsetValue)
{
}

juce::String PatchBytesPropertyType::toValueText (const juce::String& input) const
{
    return juce::String (textToValue (input));
}
