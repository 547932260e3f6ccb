/*
 * Converts the arpeggio mode between words and numbers. Input goes through textToValue, which
 * tries the words before the number, and toDisplayText turns the stored number back into its word.
 */
#include "PatchArpModePropertyType.h"

PatchArpModePropertyType::PatchArpModePropertyType (const juce::String& name, int minimumValue, int maximumValue, int offsetValue)
    : KVPropertyType (name, minimumValue, maximumValue, offsetValue)
{
}

namespace
{
    // A word's position is its stored value, so the order must not change.
    const char* const arpModeWords[] = { "SEQUENTIAL", "UP", "DOWN", "UP_DOWN", "Random" };
}

juce::String PatchArpModePropertyType::toValueText (const juce::String& input) const
{
    return juce::String (textToValue (input));
}

int PatchArpModePropertyType::textToValue (const juce::String& input) const
{
    // The upper-case spelling is accepted too, but value 4 is shown as "Random".
    if (input == "RANDOM")
        return 4;

    for (int i = 0; i < juce::numElementsInArray (arpModeWords); ++i)
        if (input == arpModeWords[i])
            return i;

    return readNumber (input);
}

bool PatchArpModePropertyType::toDisplayText (const juce::String& valueText, juce::String& displayText) const
{
    displayText = valueText;

    // The comparison is between texts: "2" shows "DOWN", while "02" or "7" is shown unchanged.
    for (int i = 0; i < juce::numElementsInArray (arpModeWords); ++i)
        if (valueText == juce::String (i))
            displayText = arpModeWords[i];

    return true;
}
