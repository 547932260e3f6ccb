/*
 * Builds the fixed list of property rows and looks rows up by key or index. The constructor adds
 * 16 rows for the patch itself, then 11 for each of five sound slots, 71 in all. A row's index is
 * its position in that order, so inserting or moving an addRow call renumbers the rows after it.
 */
#include "PatchPropertyTable.h"

PatchPropertyTable::PatchPropertyTable (const PatchPropertyTypes& registry)
    : types (registry)
{
    addRow ("name",              "string");
    addRow ("displayedName",     "string");
    addRow ("holdMode",          "holdMode");
    addRow ("splitLow",          "splitLow");
    addRow ("splitHigh",         "splitHigh");
    addRow ("arpeggioMode",      "arpMode");
    addRow ("arpeggioSpeed",     "arpSpeed");
    addRow ("arpeggioLength",    "int");
    addRow ("pickSensitivity",   "pickSensitivity");
    addRow ("polyForPatch",      "int");
    addRow ("bendRangeForPatch", "int");
    addRow ("factoryPatch",      "bool");
    addRow ("tapTempoEnabled",   "bool");
    addRow ("patchTempo",        "int");
    addRow ("melodyLen",         "int");
    addRow ("melody",            "bytes");

    // The slots share the same keys, so only the slot name tells their rows apart. The volume row
    // of "sound2" has index 16 + 11 + 5 = 32.
    for (auto* slot : { "sound1", "sound2", "sound3", "sound4", "holdSound" })
        addSoundRows (slot);
}

void PatchPropertyTable::addRow (const juce::String& key, const juce::String& typeName, const juce::String& slotName)
{
    auto* type = types.find (typeName);
    // In a release build jassert does nothing and the row would carry a null type, so every type
    // name used here must be known to the registry.
    jassert (type != nullptr);

    rows.add (new PatchPropertyRow (rows.size(), key, type, slotName));
}

void PatchPropertyTable::addSoundRows (const juce::String& slotName)
{
    addRow ("programNumber",      "int",                slotName);
    addRow ("midiMSB",            "int",                slotName);
    addRow ("midiLSB",            "int",                slotName);
    addRow ("quantMode",          "quantizeMode",       slotName);
    addRow ("transpose",          "transpose",          slotName);
    addRow ("volume",             "int",                slotName);
    addRow ("dynamicSensitivity", "dynamicSensitivity", slotName);
    addRow ("dynamicOffset",      "dynamicOffset",      slotName);
    addRow ("reverb",             "int",                slotName);
    addRow ("reverbUI",           "int",                slotName);
    addRow ("volumeUI",           "int",                slotName);
}

const PatchPropertyRow* PatchPropertyTable::findRow (const juce::String& key, const juce::String& slotName) const
{
    for (auto* row : rows)
        if (row->slotName == slotName && key.endsWith (row->key))
            return row;

    return nullptr;
}

void PatchPropertyTable::getKey (int index, juce::String& key) const
{
    // When there is no such row, key keeps what the caller put in it; getSlotName treats its
    // argument likewise.
    if (auto* row = getRow (index))
        key = row->key;
}

void PatchPropertyTable::getSlotName (int index, juce::String& slotName) const
{
    if (auto* row = getRow (index))
        slotName = row->slotName;
}
