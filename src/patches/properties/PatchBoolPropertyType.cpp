/*
 * Converts between the words true and false, in any case, and the numbers 1 and 0. Other input is
 * read as a number.
 */
#include "PatchBoolPropertyType.h"

PatchBoolPropertyType::PatchBoolPropertyType (const juce::String& name, int minimumValue, int maximumValue, int offsetValue)
    : KVPropertyType (name, minimumValue, maximumValue, offsetValue)
{
}

juce::String PatchBoolPropertyType::toValueText (const juce::String& input) const
{
    return juce::String (textToValue (input));
}

int PatchBoolPropertyType::textToValue (const juce::String& input) const
{
    if (input.equalsIgnoreCase ("true"))   return 1;
    if (input.equalsIgnoreCase ("false"))  return 0;

    return readNumber (input);
}

bool PatchBoolPropertyType::toDisplayText (const juce::String& valueText, juce::String& displayText) const
{
    // The test is on the text, so it relies on toValueText having turned input such as "01" into
    // "1".
    displayText = valueText == "1" ? "True" : "False";
    return true;
}
