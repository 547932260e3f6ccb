#pragma once

#include "KVPropertyType.h"

/** The higher split point; 223 is a split that is switched off, shown as "OFF". */
class PatchSplitHighPropertyType : public KVPropertyType
{
public:
    PatchSplitHighPropertyType (const juce::String& typeName, int minimum, int maximum, int offset);

    juce::String toValueText (const juce::String& input) const override;
    int textToValue (const juce::String& input) const override;
    bool toDisplayText (const juce::String& valueText, juce::String& displayText) const override;
};
