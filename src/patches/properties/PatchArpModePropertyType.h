/*
 * Declares the conversion between the arpeggio mode's words and the values 0 to 4, with other
 * input read as a number.
 */
#pragma once

#include "KVPropertyType.h"

/** The arpeggio mode, shown by its word. */
class PatchArpModePropertyType : public KVPropertyType
{
public:
    PatchArpModePropertyType (const juce::String& typeName, int minimum, int maximum, int offset);

    juce::String toValueText (const juce::String& input) const override;
    int textToValue (const juce::String& input) const override;
    bool toDisplayText (const juce::String& valueText, juce::String& displayText) const override;
};
