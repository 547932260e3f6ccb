#pragma once

#include "KVPropertyType.h"

/** The quantize mode of a sound slot, shown by its word. */
class PatchQuantizeModePropertyType : public KVPropertyType
{
public:
    PatchQuantizeModePropertyType (const juce::String& typeName, int minimum, int maximum, int offset);

    juce::String toValueText (const juce::String& input) const override;
    int textToValue (const juce::String& input) const override;
    bool toDisplayText (const juce::String& valueText, juce::String& displayText) const override;
};
