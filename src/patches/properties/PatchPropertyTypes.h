#pragma once

#include "KVPropertyType.h"

/** The registry of patch property types: one instance of each, found by its
    type name. The property table's rows point into it.
*/
class PatchPropertyTypes
{
public:
    PatchPropertyTypes();

    /** The first type whose name equals the given one, letter case included. */
    const KVPropertyType* find (const juce::String& typeName) const;

    int size() const noexcept                                { return types.size(); }
    const KVPropertyType* getType (int index) const noexcept { return types[index]; }

private:
    juce::OwnedArray<KVPropertyType> types;

    JUCE_DECLARE_NON_COPYABLE (PatchPropertyTypes)
};
