/*
 * Reduces input to a plain number through the inherited textToValue, so " 12x" is stored as "12".
 */
#include "PatchArpSpeedPropertyType.h"

PatchArpSpeedPropertyType::PatchArpSpeedPropertyType (const juce::String& name, int minimumValue, int maximumValue, int offsetValue)
    : KVPropertyType (name, minimumValue, maximumValue, offsetValue)
{
}

juce::String PatchArpSpeedPropertyType::toValueText (const juce::String& input) const
{
    return juce::String (textToValue (input));
}
