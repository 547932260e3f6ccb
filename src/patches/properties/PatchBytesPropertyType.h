#pragma once

#include "KVPropertyType.h"

/** A value that is always stored as a clean decimal number, whatever text it is given. */
class PatchBytesPropertyType : public KVPropertyType
{
public:
    PatchBytesPropertyType (const juce::String& typeName, int minimum, int maximum, int offset);

    juce::String toValueText (const juce::String& input) const override;
};
