#pragma once

#include "KVPropertyType.h"

/** One row of the patch property table: a property's key, the sound slot it
    belongs to (empty for the patch's own properties) and its type.
*/
class PatchPropertyRow
{
public:
    PatchPropertyRow (int index, const juce::String& key, const KVPropertyType* type, const juce::String& slotName);

    /** With a slot name equal to this row's (ignoring case), the key must equal
        this row's key; otherwise the key need only end with it.
    */
    bool matches (const juce::String& key, const juce::String& slotName) const;

    const int index;
    const juce::String key;
    const KVPropertyType* const type;
    const juce::String slotName;

private:
    JUCE_DECLARE_NON_COPYABLE (PatchPropertyRow)
};
