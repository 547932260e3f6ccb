#include "PatchPersistence.h"

#include "patches/files/PatchCsvRanges.h"
#include "patches/record/Patch.h"
#include "base/UserPresenter.h"

#include "KorvellineData.h"

namespace
{
    const char* const lineEnd = "\r\n";

    /** Lines ended by CR LF, LF or CR; a line end after the last line does not
        start another one.
    */
    juce::StringArray splitLines (const juce::String& text)
    {
        juce::StringArray lines;
        lines.addLines (text);

        if (! lines.isEmpty() && lines[lines.size() - 1].isEmpty() && (text.endsWithChar ('\n') || text.endsWithChar ('\r')))
            lines.remove (lines.size() - 1);

        return lines;
    }

    /** Replaces the file's content with the text, as UTF-8 without a byte-order mark. */
    bool writeWholeFile (const juce::File& file, const juce::String& text)
    {
        juce::FileOutputStream out (file, 16384);

        if (out.failedToOpen())
            return false;

        out.setPosition (0);

        if (out.truncate().failed())
            return false;

        out.writeText (text, false, false, nullptr);
        out.flush();
        return out.getStatus().wasOk();
    }

    /** The given file, or the one the user chooses when none was given (none when cancelled). */
    juce::File givenOrChosenCsvFile (const juce::File& given, const juce::String& title, bool forSaving)
    {
        if (given != juce::File())
            return given;

        UserPresenter::FileQuestion question;
        question.title = title;
        question.patterns = "*.csv";
        question.forSaving = forSaving;
        question.warnAboutOverwriting = forSaving;
        return UserPresenter::get().chooseFile (question);
    }
}

const PatchCsvColumns& PatchPersistence::getCsvColumns()
{
    if (csvColumns.isEmpty())
        csvColumns.build();

    return csvColumns;
}

juce::StringArray PatchPersistence::splitCsvLine (const juce::String& line)
{
    juce::StringArray cells;
    juce::String cell;
    bool quoted = false;

    for (auto p = line.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '"')
            quoted = ! quoted;

        if (c == ',' && ! quoted)
        {
            cells.add (cell);
            cell.clear();
        }
        else
        {
            cell << juce::String::charToString (c);
        }
    }

    cells.add (cell);
    return cells;
}

juce::StringArray PatchPersistence::getDefaultHardwarePatchLines()
{
    return splitLines (juce::String::createStringFromData (KorvellineData::DefaultHardwarePatches_csv,
                                                           KorvellineData::DefaultHardwarePatches_csvSize));
}

bool PatchPersistence::exportHardwarePatchesCsv (juce::String& status, const juce::File& target)
{
    const auto file = givenOrChosenCsvFile (target, "Export Hardware Patches", true);

    if (file == juce::File())
        return false;

    const auto& columns = getCsvColumns();
    juce::String text;

    for (int i = 0; i < columns.size(); ++i)
    {
        if (i > 0)
            text << ",";

        text << columns.getColumn (i).label;
    }

    text << lineEnd;

    for (int slot = 0; slot < hardwareSlotCount; ++slot)
    {
        auto* patch = getPatchInHardwareSlot (slot);

        // An empty slot keeps its line, so every later row stays in its own slot on import.
        if (patch == nullptr)
        {
            text << lineEnd;
            continue;
        }

        // The cells are the property list's texts; make sure they are the patch's current values.
        patch->buildPropertyList();
        patch->refreshPropertyValues();

        juce::String row;
        patch->writeCsvRow (row, columns);
        text << row.removeCharacters ("\r\n") << lineEnd;
    }

    if (! writeWholeFile (file, text))
    {
        status = "Error! Could not write " + file.getFileName();
        return false;
    }

    status = "Success! Exported " + file.getFileName();
    return true;
}

bool PatchPersistence::importHardwarePatchesCsv (juce::String& status, const juce::File& source)
{
    const auto file = givenOrChosenCsvFile (source, "Please select a file to import", false);

    if (file == juce::File())
        return false;

    if (file.getFileExtension().toLowerCase() != ".csv")
        return false;

    const auto lines = splitLines (file.loadFileAsString());

    if (lines.isEmpty())
    {
        status = "Error! No data in " + file.getFileName();
        return false;
    }

    juce::String changedCells;

    if (! applyCsvLines (changedCells, lines))
        return false;

    status = "Success! Imported " + file.getFileName();

    if (changedCells.isNotEmpty())
        status << "\n\n" << changedCells;

    return true;
}

bool PatchPersistence::applyCsvLines (juce::String& status, const juce::StringArray& lines)
{
    if (lines.isEmpty())
    {
        status = "Error! No data in CSV import";
        return false;
    }

    // Line 0 is the header; data line k belongs to hardware slot k - 1 whatever its first cell says.
    juce::StringArray changes;

    for (int k = 1; k < lines.size() && k <= hardwareSlotCount; ++k)
    {
        if (auto* patch = getPatchInHardwareSlot (k - 1); patch != nullptr && lines[k].trim().isNotEmpty())
        {
            auto cells = splitCsvLine (lines[k]);

            for (auto& change : PatchCsvRanges::clampCells (*patch, cells))
                changes.add ("line " + juce::String (k + 1) + ", " + getCsvColumns().getColumn (change.column).label
                             + " " + change.before + " -> " + change.after);

            patch->readCsvRow (cells);
        }
    }

    saveMasterList (false);

    if (! changes.isEmpty())
        status = describeChangedCells (changes);

    return true;
}

juce::String PatchPersistence::describeChangedCells (const juce::StringArray& changes)
{
    // A file can change thousands of cells; the first ones show what happened.
    constexpr int shown = 20;
    auto text = "Values outside their range were set to the nearest allowed value:\n"
              + changes.joinIntoString ("\n", 0, shown);

    if (changes.size() > shown)
        text << "\n... and " << (changes.size() - shown) << " more";

    return text;
}
