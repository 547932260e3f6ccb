/*
 * Checks how a patch travels to and from one CSV line, cell by cell. For writing, a shared column
 * table turns the patch into a line of 61 cells, which is split again so that cells can be looked
 * up by index. For reading, a row is made by hand, cut after the last cell of interest and given
 * to readCsvRow(); the patch's values, or the row written from it, are then compared. The cut
 * matters, because an empty cell can still change the patch, while columns beyond the end of the
 * line leave it alone.
 */
#include "patches/record/Patch.h"
#include "patches/files/PatchCsvColumns.h"
#include "patches/store/PatchPersistence.h"
#include "support/KVTestFixture.h"

#include "SoundTestSupport.h"

#include <limits>

namespace
{
    // The table is built on the first call and kept for the rest of the run. It is const and
    // shared by reference, so a test that wants to clear a table has to build its own.
    const PatchCsvColumns& columns()
    {
        static const PatchCsvColumns c = []
        {
            PatchCsvColumns built;
            built.build();
            return built;
        }();

        return c;
    }

    // Writes the patch as a CSV line and splits that line again, so the cells have the form they
    // have in the file, with the quotes still around the name. The property list is built and
    // refreshed on each call before writing, so a patch can be changed and passed in again to get
    // its new row.
    juce::StringArray rowOf (Patch& patch)
    {
        patch.buildPropertyList();
        patch.refreshPropertyValues();

        juce::String row;
        patch.writeCsvRow (row, columns());
        return PatchPersistence::splitCsvLine (row);
    }

    /** A row of 61 cells, all empty but the ones given. */
    juce::StringArray rowWith (std::initializer_list<std::pair<int, const char*>> cells)
    {
        juce::StringArray row;

        // The row gets its full width first because set() replaces an index that exists but
        // appends for one past the end. The indices given must lie between 0 and 60.
        for (int i = 0; i < PatchCsvColumns::numColumns; ++i)
            row.add ({});

        for (auto& c : cells)
            row.set (c.first, c.second);

        return row;
    }

    /** The first n cells of a row: a line that ends there. */
    juce::StringArray firstCells (const juce::StringArray& row, int n)
    {
        // Copies n strings from the start without a bounds check, so n must not exceed row.size().
        // To keep column 13 as the last cell, pass 14.
        return juce::StringArray (row.begin(), n);
    }

    // A plug-in other than the hardware synth, which lets a test see whether a slot's plug-in was
    // replaced or removed.
    juce::PluginDescription otherSynth()
    {
        return soundtest::description ("Other Synth", "/plugins/other.vst3", 77);
    }
}

class PatchCsvTest : public KVTestFixture {};

TEST_F (PatchCsvTest, ColumnTableHasTheFileLayout)
{
    const auto& c = columns();
    ASSERT_EQ (c.size(), 61);

    struct Expected { int index; const char* key; const char* label; const char* section; };
    // The sound columns come in blocks of nine that start at 9, 18, 27, 36 and 45, so Sound4
    // Reverb is 36 + 8 = 44. The enable cells stand apart at 55 to 59, and all share one key, so a
    // column is identified by key and section together.
    const Expected expected[] =
    {
        { 0,  "patchNumber",        "Patch No:",            "" },
        { 1,  "displayedName",      "Patch Name:",          "" },
        { 8,  "pickSensitivity",    "Patch Pick Sens.:",    "" },
        { 9,  "programNumber",      "Sound1 Program:",      "sound1" },
        { 19, "midiLSB",            "Sound2 Bank LSB:",     "sound2" },
        { 44, "reverb",             "Sound4 Reverb:",       "sound4" },
        { 52, "dynamicOffset",      "Hold Dynamics Offs:",  "holdSound" },
        { 54, "polyForPatch",       "Mono/Poly:",           "" },
        { 55, "enable",             "Sound1 Enable:",       "sound1" },
        { 59, "enable",             "Hold Enable:",         "holdSound" },
        { 60, "bendRangeForPatch",  "Bend Range:",          "" },
    };

    for (auto& e : expected)
    {
        const auto column = c.getColumn (e.index);
        EXPECT_EQ (column.key, e.key) << e.index;
        EXPECT_EQ (column.label, e.label) << e.index;
        EXPECT_EQ (column.section, e.section) << e.index;
    }

    // One step outside either end has to give an empty column instead of reading past the table.
    for (int outside : { -1, 61 })
    {
        const auto column = c.getColumn (outside);
        EXPECT_TRUE (column.key.isEmpty() && column.label.isEmpty() && column.section.isEmpty());
    }

    // The built-in table was written by its own generator: its header must be these labels.
    juce::StringArray labels;

    for (int i = 0; i < c.size(); ++i)
        labels.add (c.getColumn (i).label);

    EXPECT_EQ (PatchPersistence::getDefaultHardwarePatchLines()[0], labels.joinIntoString (","));

    PatchCsvColumns cleared;
    cleared.build();
    cleared.clear();
    EXPECT_TRUE (cleared.isEmpty());
}

TEST_F (PatchCsvTest, LinesSplitAtCommasOutsideQuotes)
{
    // The splitter leaves the quotes on the cell; removing them is the reader's part.
    EXPECT_EQ (PatchPersistence::splitCsvLine ("1,\"Lead, bright\",SUSTAIN"),
               juce::StringArray ({ "1", "\"Lead, bright\"", "SUSTAIN" }));
    // A trailing comma opens one more, empty cell, so this line has four. An empty line still has
    // one empty cell, not none.
    EXPECT_EQ (PatchPersistence::splitCsvLine ("a,,b,"), juce::StringArray ({ "a", "", "b", "" }));
    EXPECT_EQ (PatchPersistence::splitCsvLine (""), juce::StringArray ({ "" }));
}

TEST_F (PatchCsvTest, RowWriterGivesNumberNameDisplayTextsAndEnables)
{
    Patch patch;
    // Slots count from zero and the file counts from one, so 6 is written as 7.
    patch.setSlotNumber (6);
    patch.setDisplayedName ("Lead, bright");
    patch.setPropertyFromText ("holdMode", "1", {});
    // Stored values and cell texts differ by field. A split of 223 is written as OFF, pick
    // sensitivity 0 as P1 (one higher), transpose 12 as -12 (24 lower) and dynamic sensitivity 20
    // as 10 (10 lower).
    patch.setPropertyFromText ("splitLow", "223", {});
    patch.setPropertyFromText ("arpeggioMode", "3", {});
    patch.setPropertyFromText ("arpeggioSpeed", "130", {});
    patch.setPropertyFromText ("pickSensitivity", "0", {});
    patch.setPropertyFromText ("transpose", "12", "sound2");
    patch.setPropertyFromText ("dynamicSensitivity", "20", "holdSound");
    patch.setPropertyFromText ("quantMode", "3", "sound4");

    const auto synth = otherSynth();
    // This is not the hardware synth, yet the slot's enable cell at index 57 must still say On.
    patch.setSoundSlotPlugin (Patch::sound3Slot, &synth);

    const auto cells = rowOf (patch);
    ASSERT_EQ (cells.size(), 61);

    EXPECT_EQ (cells[0], "7");
    EXPECT_EQ (cells[1], "\"Lead, bright\"");
    EXPECT_EQ (cells[2], "SUSTAIN");
    EXPECT_EQ (cells[3], "OFF");
    EXPECT_EQ (cells[5], "UP_DOWN");
    EXPECT_EQ (cells[6], "130");
    EXPECT_EQ (cells[8], "P1");
    EXPECT_EQ (cells[22], "-12");       // Sound2 Transpose
    EXPECT_EQ (cells[51], "10");        // Hold Dynamics Sens
    EXPECT_EQ (cells[39], "Trigger");   // Sound4 Quantize Mode
    EXPECT_EQ (juce::StringArray (cells.begin() + 55, 5), juce::StringArray ({ "Off", "Off", "On", "Off", "Off" }));

    // A quote in the name would move every later column; it is left out, as are line ends.
    patch.setDisplayedName ("12\" \"Drum\r\nKit");
    // Both quotes and the line end go, but the space between the quotes stays.
    EXPECT_EQ (rowOf (patch)[1], "\"12 DrumKit\"");
    EXPECT_EQ (rowOf (patch).size(), 61);

    patch.setDisplayedName ({});
    EXPECT_EQ (rowOf (patch)[1], "\"\"");

    // Long names stay inside one closed quoted cell.
    patch.setDisplayedName (juce::String::repeatedString ("x", 300));
    const auto longName = rowOf (patch)[1];
    // The limit of 255 counts the quotes as well, so 253 of the 300 characters are left and the
    // closing quote is not cut off.
    EXPECT_EQ (longName.length(), 255);
    EXPECT_TRUE (longName.endsWithChar ('"'));

    // A patch file may give the largest slot number; the row counts from one
    // without wrapping round.
    patch.setSlotNumber (std::numeric_limits<int>::max());
    // This is one more than an int can hold, so the addition has to be done in a wider type.
    EXPECT_EQ (rowOf (patch)[0], "2147483648");
}

TEST_F (PatchCsvTest, RowReaderTakesTheExportedFormsBack)
{
    // The stored field is the property text after reading, and exported is the cell written from
    // it. They can differ from the input: a transpose of "none" is stored as 24 and comes back as
    // "0".
    struct Case { int column; const char* cell; const char* key; const char* section; const char* stored; const char* exported; };

    // The offsets of the writer are undone on the way in: -12 is stored as -12 + 24 = 12 and P10
    // as 10 - 1 = 9. They apply again to a clamped value on the way out, so a transpose held at
    // 127 is written as 127 - 24 = 103 and a dynamic offset as 127 - 10 = 117.
    const Case cases[] =
    {
        { 2,  "SUSTAIN",    "holdMode",          "",          "1",   "SUSTAIN" },
        { 3,  "off",        "splitLow",          "",          "223", "OFF" },
        { 4,  "150",        "splitHigh",         "",          "150", "150" },
        { 5,  "Random",     "arpeggioMode",      "",          "4",   "Random" },
        { 6,  "200",        "arpeggioSpeed",     "",          "200", "200" },
        { 7,  "45",         "arpeggioLength",    "",          "45",  "45" },
        { 8,  "P1",         "pickSensitivity",   "",          "0",   "P1" },
        { 8,  "P10",        "pickSensitivity",   "",          "9",   "P10" },
        { 9,  "42",         "programNumber",     "sound1",    "42",  "42" },
        { 12, "trigger",    "quantMode",         "sound1",    "3",   "Trigger" },
        { 13, "-12",        "transpose",         "sound1",    "12",  "-12" },
        { 13, "none",       "transpose",         "sound1",    "24",  "0" },
        { 15, "10",         "dynamicSensitivity", "sound1",   "20",  "10" },
        { 25, "-10",        "dynamicOffset",     "sound2",    "0",   "-10" },
        { 14, "off",        "volume",            "sound1",    "0",   "0" },
        { 32, "OFF",        "volume",            "sound3",    "0",   "0" },
        { 50, "Off",        "volume",            "holdSound", "0",   "0" },
        { 41, "90",         "volume",            "sound4",    "90",  "90" },
        { 44, "128",        "reverb",            "sound4",    "128", "128" },
        { 54, "1",          "polyForPatch",      "",          "1",   "1" },
        { 60, "2",          "bendRangeForPatch", "",          "2",   "2" },
        // Beyond the int range: clamped to what a device form can be (255; a
        // typed change goes out in 7 bits), never wrapped round.
        { 6,  "99999999999",  "arpeggioSpeed",   "",          "255", "255" },
        { 13, "99999999999",  "transpose",       "sound1",    "127", "103" },
        { 13, "-99999999999", "transpose",       "sound1",    "0",   "-24" },
        { 25, "2147483647",   "dynamicOffset",   "sound2",    "127", "117" },
        { 41, "99999999999",  "volume",          "sound4",    "255", "255" },
        { 8,  "P99999999999", "pickSensitivity", "",          "127", "P128" },
        { 60, "-99999999999", "bendRangeForPatch", "",        "0",   "0" },
    };

    for (auto& c : cases)
    {
        Patch patch;
        // The row ends with the cell under test, so no later column, such as an enable cell, can
        // act on the fresh patch.
        patch.readCsvRow (firstCells (rowWith ({ { c.column, c.cell } }), c.column + 1));

        EXPECT_EQ (patch.getPropertyText (c.key, c.section), c.stored) << c.column << " " << c.cell;
        EXPECT_EQ (rowOf (patch)[c.column], c.exported) << c.column << " " << c.cell;
    }

    // Volume and reverb also set the level the interface shows.
    Patch patch;
    patch.readCsvRow (firstCells (rowWith ({ { 41, "90" }, { 44, "off" } }), 45));
    auto& sound4 = patch.getSlot (Patch::sound4Slot);
    // The level shown is one below the stored value but not below zero: 90 gives 89, while a
    // reverb that is off gives 0.
    EXPECT_EQ (sound4.getPropertyText ("volumeUI"), "89");
    EXPECT_EQ (sound4.getPropertyText ("volumeSendUI"), "1");
    EXPECT_EQ (sound4.getPropertyText ("reverbUI"), "0");
}

TEST_F (PatchCsvTest, ReaderSetsTheNameAndLeavesColumnsBeyondTheLineAlone)
{
    Patch patch;
    // These two belong to columns 4 and 18, beyond the three cells of the line read next, so they
    // must survive it.
    patch.setPropertyFromText ("splitHigh", "150", {});
    patch.setPropertyFromText ("programNumber", "9", "sound2");

    // The doubled quote vanishes from the name instead of becoming a single one, and the comma
    // after Pad does not end the cell. LOOP is the cell text for hold mode 6.
    patch.readCsvRow (PatchPersistence::splitCsvLine ("99,\"Pad, \"\"warm\",LOOP"));

    EXPECT_EQ (patch.getDisplayedName(), "Pad, warm");
    EXPECT_EQ (patch.getHoldMode(), 6);
    EXPECT_EQ (patch.getSplitHigh(), 150);
    EXPECT_EQ (patch.getSlot (Patch::sound2Slot).getProgramNumber(), 9);

    // Here the name cell is present but holds nothing between its quotes, which clears the name.
    patch.readCsvRow (PatchPersistence::splitCsvLine ("1,\"\""));
    EXPECT_TRUE (patch.getDisplayedName().isEmpty());

    // Cells past the last column are ignored.
    auto longRow = rowWith ({ { 1, "\"Long\"" }, { 60, "3" } });
    // The two extra cells get the indices 61 and 62, just past the bend range at 60.
    longRow.add ("7");
    longRow.add ("On");
    patch.readCsvRow (longRow);
    EXPECT_EQ (patch.getDisplayedName(), "Long");
    EXPECT_EQ (patch.getBendRangeForPatch(), 3);

    // Every setting is an undoable property change on the patch's own undo manager.
    EXPECT_TRUE (patch.getUndoManager().getUndoDescription().startsWith ("Setting property: "));
}

TEST_F (PatchCsvTest, EnableCellsGiveOrTakeTheHardwareSynthAndKeepTheRowsSoundValues)
{
    struct Case { const char* cell; bool hasSynth; };
    // The word "on" counts in upper and lower case. An empty cell and an unknown word act like
    // Off.
    const Case cases[] = { { "On", true }, { "on", true }, { "ON", true }, { "Off", false }, { "", false }, { "yes", false } };

    for (auto& c : cases)
    {
        Patch patch;
        const auto synth = otherSynth();
        // Starting with another plug-in makes both outcomes visible, since On has to replace it
        // and Off has to remove it.
        patch.setSoundSlotPlugin (Patch::sound2Slot, &synth);

        // Sound2 block: program 42, volume 90, reverb off; then its enable cell.
        patch.readCsvRow (firstCells (rowWith ({ { 18, "42" }, { 20, "3" }, { 21, "Trigger" },
                                                 { 22, "5" }, { 23, "90" }, { 26, "off" },
                                                 { 55, "Off" }, { 56, c.cell } }), 57));

        EXPECT_EQ (*patch.getSoundPluginName (Patch::sound2Slot), c.hasSynth ? "Hardware Synth Plugin" : "") << c.cell;

        // The plug-in change resets a slot's sound values; the row's own must hold.
        auto& sound2 = patch.getSlot (Patch::sound2Slot);
        // The enable cell is column 56 and the sound's own cells are 18 to 26. Applying the cells
        // strictly from left to right would let the plug-in change wipe out the values just read.
        EXPECT_EQ (sound2.getProgramNumber(), 42) << c.cell;
        EXPECT_EQ (sound2.getMidiMSB(), 3) << c.cell;
        EXPECT_EQ (sound2.getQuantMode(), 3) << c.cell;
        // The getter answers with the signed value; the cell 5 is stored as 5 + 24 = 29.
        EXPECT_EQ (sound2.getTranspose(), 5) << c.cell;
        EXPECT_EQ (sound2.getVolume(), 90) << c.cell;
        EXPECT_EQ (sound2.getReverb(), 0) << c.cell;
    }

    // The hold slot's plug-in brings the hold mode into line, as a plug-in change always does.
    Patch patch;
    // SUSTAIN alone would give hold mode 1. Turning on the hold slot in column 59 of the same row
    // leaves it at 3, so the plug-in change prevails over the hold mode cell.
    patch.readCsvRow (firstCells (rowWith ({ { 2, "SUSTAIN" }, { 55, "Off" }, { 56, "Off" }, { 57, "Off" },
                                             { 58, "Off" }, { 59, "On" } }), 60));
    EXPECT_EQ (*patch.getSoundPluginName (Patch::holdSlot), "Hardware Synth Plugin");
    EXPECT_EQ (patch.getHoldMode(), 3);
}
