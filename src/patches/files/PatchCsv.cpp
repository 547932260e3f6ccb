/*
 * Turns a patch into one row of the hardware CSV and sets a patch from such a row, both following
 * the column order of PatchCsvColumns. Writing takes display texts; reading turns them back into
 * stored values, which for some columns means adding an offset. Reading runs from left to right,
 * so a block's sound values are set before its enable cell is reached. That cell can change the
 * slot's plug-in and reset those values, in which case readCsvEnable reads the block's cells
 * again.
 */
#include "patches/record/Patch.h"
#include "PatchCsvColumns.h"
#include "base/AppSettings.h"

namespace
{
    using Columns = PatchCsvColumns;

    constexpr int maxCellLength = 255;

    bool isEnableColumn (int column) noexcept
    {
        // The end is exclusive: columns 55 to 59.
        return column >= Columns::firstEnableColumn && column < Columns::firstEnableColumn + Columns::numSoundBlocks;
    }

    bool isSoundColumn (int column) noexcept
    {
        // Five blocks of nine from column 9 on, so columns 9 to 53.
        return column >= Columns::firstSoundColumn
            && column < Columns::firstSoundColumn + Columns::numSoundBlocks * Columns::soundBlockSize;
    }

    int cellNumber (const juce::String& cell)
    {
        return KVPropertyType::readNumber (cell);
    }

    // The name goes between quotes and the reader splits only at commas outside
    // quotes, so a quote inside the name would shift every later column; a line
    // end inside it would split the row. Neither survives the export.
    juce::String nameCell (const juce::String& displayedName)
    {
        // Two characters are kept back for the quotes, so the cut to maxCellLength in writeCsvRow
        // can't remove the closing one.
        auto text = displayedName.removeCharacters ("\"\r\n").substring (0, maxCellLength - 2);
        return "\"" + text + "\"";
    }
}

void Patch::writeCsvRow (juce::String& row, const PatchCsvColumns& columns)
{
    row.clear();

    for (int i = 0; i < columns.size(); ++i)
    {
        const auto column = columns.getColumn (i);
        juce::String cell;

        if (i == Columns::patchNumberColumn)
        {
            // Slots count from 0 and the file from 1: slot 0 is written as "1".
            cell = juce::String ((juce::int64) slotNumber + 1);
        }
        else if (i == Columns::nameColumn)
        {
            cell = nameCell (displayedName);
        }
        else if (isEnableColumn (i))
        {
            const auto* pluginName = getSoundPluginName (Columns::blockSlotType (i - Columns::firstEnableColumn));
            cell = pluginName != nullptr && pluginName->isNotEmpty() ? "On" : "Off";
        }
        else if (auto* entry = findProperty (column.key, column.section))
        {
            entry->getDisplayText (cell);
        }

        // A property that isn't found leaves an empty cell, yet its comma is still written, so
        // later columns keep their places.
        row << cell.substring (0, maxCellLength);

        if (i < columns.size() - 1)
            row << ",";
    }
}

void Patch::readCsvRow (const juce::StringArray& cells)
{
    // Cells beyond the table are ignored, and a short row leaves the remaining properties as they
    // were.
    const int count = juce::jmin (cells.size(), (int) Columns::numColumns);

    for (int i = 0; i < count; ++i)
    {
        if (isEnableColumn (i))
            readCsvEnable (i - Columns::firstEnableColumn, cells);
        else
            readCsvCell (i, cells[i]);
    }
}

void Patch::readCsvCell (int column, const juce::String& cell)
{
    // The number in the file doesn't move the patch; it keeps its own slot.
    if (column == Columns::patchNumberColumn)
        return;

    const auto layout = Columns::standard().getColumn (column);

    if (column == Columns::nameColumn)
    {
        setPropertyUndoable ("displayedName", cell.removeCharacters ("\""), {}, nullptr);
        return;
    }

    if (column == Columns::pickSensitivityColumn)
    {
        // "P5" is the device form 4.
        setPropertyUndoable (layout.key, juce::String ((juce::int64) cellNumber (cell.substring (1, 10)) - 1), {}, nullptr);
        return;
    }

    if (! isSoundColumn (column))
    {
        setPropertyUndoable (layout.key, cell, {}, nullptr);
        return;
    }

    const auto& section = layout.section;

    // The remainder is the value's place in its block: column 22 gives (22 - 9) % 9 = 4, the
    // transpose.
    switch ((column - Columns::firstSoundColumn) % Columns::soundBlockSize)
    {
        case Columns::transposeOffset:
            // Stored without a sign: "-24" becomes 0 and "0" becomes 24.
            setPropertyUndoable (layout.key, juce::String ((juce::int64) cellNumber (cell) + 24), section, nullptr);
            break;

        case Columns::dynamicSensitivityOffset:
        case Columns::dynamicOffsetOffset:
            // The same idea with an offset of 10: "-10" becomes 0 and "0" becomes 10.
            setPropertyUndoable (layout.key, juce::String ((juce::int64) cellNumber (cell) + 10), section, nullptr);
            break;

        case Columns::volumeOffset:
        case Columns::reverbOffset:
        {
            // One cell sets three properties. "5" stores 5, with 4 in the "UI" value and "1" in
            // the "SendUI" value; "Off" stores "0" in all three.
            const auto text = cell.equalsIgnoreCase ("Off") ? juce::String ("0") : cell;
            const int n = cellNumber (text);

            setPropertyUndoable (layout.key, text, section, nullptr);
            setPropertyUndoable (layout.key + "UI", n < 1 ? text : juce::String ((juce::int64) n - 1), section, nullptr);
            setPropertyUndoable (layout.key + "SendUI", n > 0 ? "1" : "0", section, nullptr);
            break;
        }

        default:
            setPropertyUndoable (layout.key, cell, section, nullptr);
            break;
    }
}

void Patch::readCsvEnable (int block, const juce::StringArray& cells)
{
    const int slotType = Columns::blockSlotType (block);
    auto& sound = getSlot (slotType);

    auto soundValues = [&sound]
    {
        juce::StringArray values;

        for (auto* key : { "programNumber", "midiLSB", "midiMSB", "quantMode", "transpose",
                           "volume", "dynamicSensitivity", "dynamicOffset", "reverb" })
            values.add (sound.getPropertyText (key));

        return values;
    };

    // Must be taken before the plug-in changes, as it is what the values are compared with
    // afterwards.
    const auto before = soundValues();

    if (cells[Columns::firstEnableColumn + block].equalsIgnoreCase ("On"))
    {
        const auto hardwareSynth = AppSettings::getInstance()->getHardwareSynthDescription();
        setSoundSlotPlugin (slotType, &hardwareSynth);
    }
    else
    {
        // Whatever isn't "On", in either case, empties the slot.
        setSoundSlotPlugin (slotType, nullptr);
    }

    // A new plug-in resets the slot's sound values, which this row set a few
    // columns earlier; read them again so the row's values hold.
    if (soundValues() != before)
    {
        // Block 1 starts at 9 + 1 * 9 = 18 and ends at column 26.
        const int first = Columns::firstSoundColumn + block * Columns::soundBlockSize;

        for (int i = first; i < first + Columns::soundBlockSize && i < cells.size(); ++i)
            readCsvCell (i, cells[i]);
    }
}
