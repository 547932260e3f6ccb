#include "PatchCsvRanges.h"
#include "PatchCsvColumns.h"
#include "patches/properties/PatchPropertyTable.h"
#include "patches/properties/PatchPropertyRow.h"
#include "patches/properties/KVPropertyType.h"
#include "patches/record/Patch.h"

std::vector<PatchCsvRanges::Change> PatchCsvRanges::clampCells (Patch& patch, juce::StringArray& cells)
{
    const auto& columns = PatchCsvColumns::standard();
    std::vector<Change> changes;
    const int count = juce::jmin (cells.size(), (int) PatchCsvColumns::numColumns);

    for (int i = PatchCsvColumns::nameColumn + 1; i < count; ++i)
    {
        const auto column = columns.getColumn (i);

        if (column.key == "enable")
            continue;

        const int slotType = column.section.isEmpty() ? -1
                           : PatchCsvColumns::blockSlotType ((i - PatchCsvColumns::firstSoundColumn) / PatchCsvColumns::soundBlockSize);
        auto* value = slotType < 0 ? patch.findValue (column.key) : patch.getSlot (slotType).findPropertyValue (column.key);
        auto* row = Patch::getPropertyTable().findRow (column.key, column.section);

        if (value == nullptr || row == nullptr)
            continue;

        // Each cell holds the value itself (not its device form), as the row
        // reader takes it: the pick sensitivity as "P" and its number.
        const bool pick = i == PatchCsvColumns::pickSensitivityColumn;
        const auto& cell = cells.getReference (i);
        const int number = pick ? KVPropertyType::readNumber (cell.substring (1, 10)) : row->type->textToValue (cell);
        const int limited = juce::jlimit (value->getMin(), value->getMax(), number);

        // A value the patch holds already is left alone: a new patch's unset
        // arpeggio length (0) comes back from the program's own export.
        if (limited != number && number != value->getValue())
        {
            const auto after = (pick ? "P" : "") + juce::String (limited);
            changes.push_back ({ i, cell, after });
            cells.set (i, after);
        }
    }

    return changes;
}
