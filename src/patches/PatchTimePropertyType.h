#pragma once

#include "KVPropertyType.h"

/** A time in the patch: stored and shown as the number it is. */
class PatchTimePropertyType : public KVPropertyType
{
public:
    PatchTimePropertyType (const juce::String& typeName, int minimum, int maximum, int offset);

};
