/*
 * Pairs a value text with its type and leaves the conversions to that type, which is held by
 * reference and must outlive the entry.
 */
#include "PatchPropertyEntry.h"

PatchPropertyEntry::PatchPropertyEntry (const KVPropertyType& entryType, const juce::String& text)
    : type (entryType), valueText (text)
{
}

void PatchPropertyEntry::setText (const juce::String& input)
{
    valueText = type.toValueText (input);
}

void PatchPropertyEntry::getDisplayText (juce::String& displayText) const
{
    type.getDisplayText (valueText, displayText);
}
