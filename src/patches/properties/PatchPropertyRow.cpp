/*
 * Tests whether a key belongs to a row. With no slot name given, "sound1volume" matches a row
 * keyed "volume"; with the row's own slot name it does not.
 */
#include "PatchPropertyRow.h"

PatchPropertyRow::PatchPropertyRow (int rowIndex, const juce::String& rowKey,
                                    const KVPropertyType* rowType, const juce::String& rowSlotName)
    : index (rowIndex), key (rowKey), type (rowType), slotName (rowSlotName)
{
}

bool PatchPropertyRow::matches (const juce::String& otherKey, const juce::String& otherSlotName) const
{
    if (otherSlotName.isNotEmpty() && otherSlotName.equalsIgnoreCase (slotName))
        return otherKey == key;

    return otherKey.endsWith (key);
}
