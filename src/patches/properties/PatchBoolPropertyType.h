#pragma once

#include "KVPropertyType.h"

/** An on/off value: "True" or "False" on screen, 1 or 0 in the patch. */
class PatchBoolPropertyType : public KVPropertyType
{
public:
    PatchBoolPropertyType (const juce::String& typeName, int minimum, int maximum, int offset);

    juce::String toValueText (const juce::String& input) const override;
    int textToValue (const juce::String& input) const override;
    bool toDisplayText (const juce::String& valueText, juce::String& displayText) const override;
};
