#pragma once

#include "KVPropertyType.h"

/** A time: kept and shown as the text it is given. */
class PatchTimePropertyType : public KVPropertyType
{
public:
    PatchTimePropertyType (const juce::String& typeName, int minimum, int maximum, int offset);
};
