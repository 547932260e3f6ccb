/*
 * Shifts between the stored number and a label one higher, so "P10" is stored as "9" and shown as
 * "P10" again.
 */
#include "PatchPickSensitivityPropertyType.h"

PatchPickSensitivityPropertyType::PatchPickSensitivityPropertyType (const juce::String& name, int minimumValue, int maximumValue, int offsetValue)
    : KVPropertyType (name, minimumValue, maximumValue, offsetValue)
{
}

juce::String PatchPickSensitivityPropertyType::toValueText (const juce::String& input) const
{
    return juce::String (textToValue (input));
}

int PatchPickSensitivityPropertyType::textToValue (const juce::String& input) const
{
    for (int i = 0; i < 10; ++i)
        if (input == "P" + juce::String (i + 1))
            return i;

    // A label outside P1 to P10, such as "P11", starts with no digit and reads as 0.
    return readNumber (input);
}

bool PatchPickSensitivityPropertyType::toDisplayText (const juce::String& valueText, juce::String& displayText) const
{
    // The 64-bit addition keeps the largest int from overflowing.
    displayText = "P" + juce::String ((juce::int64) readNumber (valueText) + 1);
    return true;
}
