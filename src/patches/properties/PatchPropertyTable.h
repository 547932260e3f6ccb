#pragma once

#include "PatchPropertyRow.h"
#include "PatchPropertyTypes.h"

/** Every property a patch offers as text: the patch's own fields, then the
    same eleven values for each sound slot. A patch keeps one entry per row,
    in this order.
*/
class PatchPropertyTable
{
public:
    explicit PatchPropertyTable (const PatchPropertyTypes& types);

    /** The first row of exactly this slot name whose key is a suffix of the
        given key (for the table's own keys, the row with that key); none when
        no row fits.
    */
    const PatchPropertyRow* findRow (const juce::String& key, const juce::String& slotName) const;

    /** The row's key or slot name; an index outside the table leaves the text alone. */
    void getKey (int index, juce::String& key) const;
    void getSlotName (int index, juce::String& slotName) const;

    const PatchPropertyRow* getRow (int index) const noexcept   { return rows[index]; }
    int getNumRows() const noexcept                             { return rows.size(); }

    const PatchPropertyTypes& getTypes() const noexcept         { return types; }

private:
    void addRow (const juce::String& key, const juce::String& typeName, const juce::String& slotName = {});
    void addSoundRows (const juce::String& slotName);

    const PatchPropertyTypes& types;
    juce::OwnedArray<PatchPropertyRow> rows;

    JUCE_DECLARE_NON_COPYABLE (PatchPropertyTable)
};
