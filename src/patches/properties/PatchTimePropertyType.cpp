#include "PatchTimePropertyType.h"

PatchTimePropertyType::PatchTimePropertyType (const juce::String& name, int minimumValue, int maximumValue, int offsetValue)
    : KVPropertyType (name, minimumValue, maximumValue, offsetValue)
{
}

