/*
 * Converts the hold mode between words and numbers through one table that serves both directions.
 * Input matching no word is read as a number.
 */
#include "PatchHoldPropertyType.h"

PatchHoldPropertyType::PatchHoldPropertyType (const juce::String& name, int minimumValue, int maximumValue, int offsetValue)
    : KVPropertyType (name, minimumValue, maximumValue, offsetValue)
{
}

namespace
{
    // The value is stored beside the word because the numbers have a gap: 5 has no word, so a
    // position would not do.
    struct HoldWord { int value; const char* word; };

    // The display words; "DOWN" is also read as 3 but never shown.
    const HoldWord holdWords[] = {
        { 0, "COMMON" }, { 1, "SUSTAIN" }, { 2, "SEPARATE_PLUS" },
        { 3, "SEPARATE_MINUS" }, { 4, "ALTERNATE" }, { 6, "LOOP" }
    };
}

juce::String PatchHoldPropertyType::toValueText (const juce::String& input) const
{
    return juce::String (textToValue (input));
}

int PatchHoldPropertyType::textToValue (const juce::String& input) const
{
    // Only this word is matched ignoring case; those below must match exactly.
    if (input.equalsIgnoreCase ("COMMON"))
        return 0;

    if (input == "DOWN")
        return 3;

    for (auto& h : holdWords)
        if (input == h.word)
            return h.value;

    return readNumber (input);
}

bool PatchHoldPropertyType::toDisplayText (const juce::String& valueText, juce::String& displayText) const
{
    displayText = valueText;

    // "6" shows "LOOP", while "5" finds no entry and stays "5".
    for (auto& h : holdWords)
        if (valueText == juce::String (h.value))
            displayText = h.word;

    return true;
}
