#pragma once

#include "KVPropertyType.h"

/** The arpeggio speed, always stored as a plain number. */
class PatchArpSpeedPropertyType : public KVPropertyType
{
public:
    PatchArpSpeedPropertyType (const juce::String& typeName, int minimum, int maximum, int offset);

    juce::String toValueText (const juce::String& input) const override;
};
