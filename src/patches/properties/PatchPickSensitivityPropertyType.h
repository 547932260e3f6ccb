#pragma once

#include "KVPropertyType.h"

/** The pick sensitivity, shown as "P1" to "P10" for the values 0 to 9. */
class PatchPickSensitivityPropertyType : public KVPropertyType
{
public:
    PatchPickSensitivityPropertyType (const juce::String& typeName, int minimum, int maximum, int offset);

    juce::String toValueText (const juce::String& input) const override;
    int textToValue (const juce::String& input) const override;
    bool toDisplayText (const juce::String& valueText, juce::String& displayText) const override;
};
