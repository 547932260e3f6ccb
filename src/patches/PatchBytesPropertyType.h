#pragma once

#include "KVPropertyType.h"

/** A byte-sized value, always stored as a plain number. */
class PatchBytesPropertyType : public KVPropertyType
{
public:
    PatchBytesPropertyType (const juce::String& typeName, int minimum, int maximum, int offset);

    juce::String toValueText (const juce::String& input) const override;
};
