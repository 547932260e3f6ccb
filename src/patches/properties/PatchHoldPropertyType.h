#pragma once

#include "KVPropertyType.h"

/** The hold mode, shown by its word; the modes 5, 7 and 8 have none. */
class PatchHoldPropertyType : public KVPropertyType
{
public:
    PatchHoldPropertyType (const juce::String& typeName, int minimum, int maximum, int offset);

    juce::String toValueText (const juce::String& input) const override;
    int textToValue (const juce::String& input) const override;
    bool toDisplayText (const juce::String& valueText, juce::String& displayText) const override;
};
