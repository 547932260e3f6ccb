/*
 * Exercises the CSV export and import of the hardware patches, from the 240 slots of the store to
 * a file and back. Helpers put patches into the store, fill them with varied values and turn a
 * patch into a list of strings that can be compared. The tests cover the round trip, the layout of
 * the file, the matching of lines to slots, failures, the file dialogs, the built-in table and the
 * clamping of cells. Patches must be in their slots before an import, because lines whose slot has
 * no patch are passed over. The store and settings are singletons, so deleting them forces the
 * next read to come from what was saved.
 */
#include "base/AppSettings.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "support/KVTestFixture.h"
#include "support/ScriptedPresenter.h"

#include "KorvellineData.h"
#include "SoundTestSupport.h"
#include "PatchStoreTestSupport.h"

namespace
{
    // The order matters: fillDistinct and the built-in table test count these sections as b from 0
    // to 4, with the hold sound last.
    const char* const sections[] = { "sound1", "sound2", "sound3", "sound4", "holdSound" };
    const char* const soundKeys[] = { "programNumber", "midiLSB", "midiMSB", "quantMode", "transpose", "volume",
                                      "dynamicSensitivity", "dynamicOffset", "reverb", "volumeUI", "reverbUI" };

    /** Every value the CSV carries, so that two patches can be compared column by column. */
    juce::StringArray snapshot (Patch& patch)
    {
        juce::StringArray values { patch.getDisplayedName() };

        for (auto* key : { "holdMode", "splitLow", "splitHigh", "arpeggioMode", "arpeggioSpeed", "arpeggioLength",
                           "pickSensitivity", "polyForPatch", "bendRangeForPatch" })
            values.add (juce::String (key) + "=" + patch.getPropertyText (key, {}));

        // The property text gives the device form and the getters the value form, which can differ
        // for these two settings. Comparing both catches a wrong conversion as well as a wrong
        // stored number.
        values.add ("speed value " + juce::String (patch.getArpeggioSpeed()));
        values.add ("length value " + juce::String (patch.getArpeggioLength()));

        for (auto* section : sections)
            for (auto* key : soundKeys)
                values.add (juce::String (section) + "." + key + "=" + patch.getPropertyText (key, section));

        // Records whether a slot has a plug-in, not which one. fillDistinct puts a different synth
        // into sound 2 on some slots, and that difference does not show in the snapshot.
        for (int slot : { 1, 2, 3, 4, 0 })
            values.add ("slot " + juce::String (slot) + (patch.getSoundPluginName (slot)->isEmpty() ? " off" : " on"));

        return values;
    }

    /** Values that differ from slot to slot and from column to column. */
    void fillDistinct (Patch& patch, int s)
    {
        const auto synth = hardwareSynthReference();
        const auto other = soundtest::description ("Other Synth", "/plugins/other.vst3", 77);
        // Odd slots get a hold sound, even ones get sound 4, and every third one gets sound 2.
        // Sound 3 is left alone, so the rows mix used and unused sounds.
        const bool holdOn = s % 2 == 1;

        patch.setSoundSlotPlugin (Patch::sound1Slot, &synth);
        patch.setSoundSlotPlugin (Patch::sound2Slot, s % 3 == 0 ? &other : nullptr);
        patch.setSoundSlotPlugin (Patch::sound4Slot, s % 2 == 0 ? &synth : nullptr);
        patch.setSoundSlotPlugin (Patch::holdSlot, holdOn ? &synth : nullptr);

        // These hold modes go with a hold sound; without one the mode is 0 or 1. Slot 7 has a hold
        // sound and takes entry 7 / 2 = 3, which is mode 6, while slot 6 has none and takes 3 % 2
        // = 1.
        const int pedalHolds[] = { 2, 3, 4, 6 };
        // The comma in the name is deliberate: the round trip works only if the name is quoted on
        // export and its comma is not taken for a column break.
        patch.setDisplayedName ("Lead, " + juce::String (s));
        patch.setPropertyFromText ("holdMode", juce::String (holdOn ? pedalHolds[(s / 2) % 4] : (s / 2) % 2), {});
        patch.setPropertyFromText ("splitLow", juce::String (33 + s % 150), {});
        patch.setPropertyFromText ("splitHigh", juce::String (40 + s % 200), {});
        patch.setPropertyFromText ("arpeggioMode", juce::String (s % 5), {});
        // Slots run from 0 to 239, so this gives 10 to 249 and stays below the limit of 255. The
        // other formulas wrap with % to stay within range too, since a clamped cell would spoil
        // the comparison after the import.
        patch.setPropertyFromText ("arpeggioSpeed", juce::String (10 + s), {});
        patch.setPropertyFromText ("arpeggioLength", juce::String (5 + s % 90), {});
        patch.setPropertyFromText ("pickSensitivity", juce::String (s % 10), {});
        patch.setPropertyFromText ("polyForPatch", juce::String (s % 2), {});
        patch.setPropertyFromText ("bendRangeForPatch", juce::String (1 + s % 24), {});

        for (int b = 0; b < 5; ++b)
        {
            // Takes the device form, not the number a user sees, so transpose runs from 0 to 48
            // and dynamic sensitivity from 10 to 20. For slot 7 and b = 4 the program is 11, the
            // LSB 25, the volume 35 and the reverb 39, so a swap of these columns would show.
            auto set = [&] (const char* key, int deviceForm) { patch.setPropertyFromText (key, juce::String (deviceForm), sections[b]); };
            set ("programNumber", (s + b) % 128);
            set ("midiLSB", (3 * s + b) % 128);
            set ("midiMSB", b);
            set ("quantMode", (s + b) % 4);
            set ("transpose", (s + b) % 49);
            set ("volume", (s + 7 * b) % 129);
            set ("dynamicSensitivity", 10 + (s + b) % 11);
            set ("dynamicOffset", (s + 2 * b) % 21);
            set ("reverb", (5 * s + b) % 129);
        }
    }

    juce::StringArray labels()
    {
        juce::StringArray l;
        const auto& columns = PatchPersistence::getInstance()->getCsvColumns();

        for (int i = 0; i < columns.size(); ++i)
            l.add (columns.getColumn (i).label);

        return l;
    }
}

class PatchPersistenceCsvTest : public KVTestFixture
{
protected:
    void TearDown() override
    {
        // The store goes first, before the base fixture takes down what the store was working
        // with.
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    static PatchPersistence& store()    { return *PatchPersistence::getInstance(); }

    static Patch* addHardwarePatch (int slot)
    {
        auto patch = std::make_unique<Patch>();
        patch->setStateFileBaseName ("HW " + juce::String (slot));
        patch->setSlotNumber (slot);

        auto* added = patch.get();

        // On a refusal the unique_ptr still owns the patch and deletes it on return. Once the
        // store has accepted it, ownership must be released, or the patch would be deleted twice.
        if (! store().addPatchIfNew (patch.get()))
            return nullptr;

        patch.release();
        // Adding the patch to the store does not place it. Its name also goes into the hardware
        // list at the index of the slot, which is where the tests look it up.
        store().getRk4List().putNames (added->getName(), slot, false);
        return added;
    }

    static void fillHardwareList()
    {
        // Needs a store that does not have these patches yet, because a refused patch comes back
        // as null and is dereferenced here.
        for (int s = 0; s < PatchPersistence::hardwareSlotCount; ++s)
            fillDistinct (*addHardwarePatch (s), s);
    }

    juce::File file (const juce::String& name) const   { return root.getChildFile (name); }
};

TEST_F (PatchPersistenceCsvTest, ExportThenImportGivesTheSamePatches)
{
    fillHardwareList();

    std::vector<juce::StringArray> before;

    for (int s = 0; s < PatchPersistence::hardwareSlotCount; ++s)
        before.push_back (snapshot (*store().getPatchInHardwareSlot (s)));

    juce::String status;
    ASSERT_TRUE (store().exportHardwarePatchesCsv (status, file ("hardware.csv")));
    EXPECT_EQ (status, "Success! Exported hardware.csv");

    // Overwrite every patch with the factory table, then read the export back.
    ASSERT_TRUE (store().applyCsvLines (status, PatchPersistence::getDefaultHardwarePatchLines()));
    // Proves that the factory table really replaced the values. Without this check, an import that
    // did nothing would pass the comparison below.
    ASSERT_NE (snapshot (*store().getPatchInHardwareSlot (7)), before[7]);

    ASSERT_TRUE (store().importHardwarePatchesCsv (status, file ("hardware.csv")));
    EXPECT_EQ (status, "Success! Imported hardware.csv");

    // Each snapshot is joined into one string, so a failure prints both patches in full along with
    // the slot.
    for (int s = 0; s < PatchPersistence::hardwareSlotCount; ++s)
        EXPECT_EQ (snapshot (*store().getPatchInHardwareSlot (s)).joinIntoString ("\n"),
                   before[(size_t) s].joinIntoString ("\n")) << "slot " << s;

    // The import saved the master list. Stored patches keep the sound values
    // of the slots that have a plug-in only, so compare the patch's own values
    // and those of sound 1.
    auto keptByXml = [] (const juce::StringArray& values)
    {
        juce::StringArray kept;

        for (auto& v : values)
            if (! v.containsChar ('.') || v.startsWith ("sound1."))
                kept.add (v);

        return kept.joinIntoString ("\n");
    };

    // Both singletons must go, so that patch 100 is read from disk and not from memory.
    PatchPersistence::deleteInstance();
    AppSettings::deleteInstance();
    store().loadMasterList();
    auto* reloaded = store().findPatch ("HW 100");
    ASSERT_NE (reloaded, nullptr);
    EXPECT_EQ (keptByXml (snapshot (*reloaded)), keptByXml (before[100]));
}

TEST_F (PatchPersistenceCsvTest, ExportedFileHasAHeaderAndOneCrLfLinePerSlot)
{
    for (int slot : { 0, 1, 5 })
        fillDistinct (*addHardwarePatch (slot), slot);

    // An empty name must still fill its cell, as a pair of quotes, so that the columns after it do
    // not shift.
    store().getPatchInHardwareSlot (5)->setDisplayedName ({});

    // An older, longer file of the same name leaves nothing behind.
    ASSERT_TRUE (file ("out.csv").replaceWithText (juce::String::repeatedString ("stale,", 20000)));

    juce::String status;
    ASSERT_TRUE (store().exportHardwarePatchesCsv (status, file ("out.csv")));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file ("out.csv").loadFileAsData (bytes));
    const auto text = bytes.toString();

    EXPECT_FALSE (text.startsWithChar ((juce::juce_wchar) 0xfeff));
    EXPECT_TRUE (text.endsWith ("\r\n"));
    // With all CR LF pairs taken out, a CR or LF that is left would be a lone one.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "every line ends in CR LF";

    // Empty slots keep their (empty) lines, so each row stays at its slot's position.
    juce::StringArray lines;
    // The final CR LF is cut off first, or the split would add a blank line at the end. The pairs
    // become single line feeds because each break character splits by itself, and CR LF would
    // count as two breaks.
    lines.addTokens (text.dropLastCharacters (2).replace ("\r\n", "\n"), "\n", "");
    ASSERT_EQ (lines.size(), 1 + PatchPersistence::hardwareSlotCount);
    EXPECT_EQ (lines[0], labels().joinIntoString (","));

    for (int slot = 0; slot < PatchPersistence::hardwareSlotCount; ++slot)
    {
        const auto& line = lines[slot + 1];

        if (slot != 0 && slot != 1 && slot != 5)
        {
            EXPECT_TRUE (line.isEmpty()) << "slot " << slot;
            continue;
        }

        const auto cells = PatchPersistence::splitCsvLine (line);
        EXPECT_EQ (cells.size(), 61) << line;
        EXPECT_EQ (cells[0], juce::String (slot + 1));
    }

    // Splitting keeps the quotes in the cell and does not break at the comma inside them. Slot 0
    // is at lines[1] and slot 5 at lines[6], as the header takes index 0.
    EXPECT_EQ (PatchPersistence::splitCsvLine (lines[1])[1], "\"Lead, 0\"");
    EXPECT_EQ (PatchPersistence::splitCsvLine (lines[6])[1], "\"\"");
}

TEST_F (PatchPersistenceCsvTest, DataLinesGoToSlotsByPositionUpToTheLastSlot)
{
    // Slot 3 is left without a patch, to show that its line is skipped while the lines after it
    // keep their own slots.
    for (int s = 0; s < PatchPersistence::hardwareSlotCount; ++s)
        if (s != 3)
            addHardwarePatch (s);

    juce::StringArray lines { "any header" };

    // The first cell says 999 on each line, so a match by slot number would fail and position
    // alone must decide. There are 300 lines for 240 slots, and the surplus must be ignored. The
    // lines stop after three cells, which must be accepted too.
    for (int k = 1; k <= 300; ++k)
        lines.add ("999,\"Line " + juce::String (k) + "\",LOOP");

    // An exported empty slot's line leaves its slot as it was.
    lines.set (3, {});
    const auto slot2Name = store().getPatchInHardwareSlot (2)->getDisplayedName();

    juce::String status ("untouched");
    ASSERT_TRUE (store().applyCsvLines (status, lines));
    // applyCsvLines leaves the status alone on success; the success text comes from the import
    // that reads a file.
    EXPECT_EQ (status, "untouched");

    EXPECT_EQ (store().getPatchInHardwareSlot (0)->getDisplayedName(), "Line 1");
    EXPECT_EQ (store().getPatchInHardwareSlot (4)->getDisplayedName(), "Line 5");     // line 4 had no patch
    EXPECT_EQ (store().getPatchInHardwareSlot (2)->getDisplayedName(), slot2Name);
    EXPECT_EQ (store().getPatchInHardwareSlot (239)->getDisplayedName(), "Line 240");
    // LOOP in the third cell is read as hold mode 6.
    EXPECT_EQ (store().getPatchInHardwareSlot (239)->getHoldMode(), 6);
}

TEST_F (PatchPersistenceCsvTest, FailuresReportAndLeaveTheStatusAsTheyShould)
{
    auto* patch = addHardwarePatch (0);
    patch->setDisplayedName ("Kept");

    // A target that cannot be opened for writing is an error, never a success.
    ASSERT_TRUE (file ("plain.txt").replaceWithText ("x"));
    ASSERT_TRUE (file ("folder.csv").createDirectory());

    // The first target has a plain file where its folder should be, and the second is itself a
    // folder. Neither can be opened as an output file.
    for (auto target : { file ("plain.txt").getChildFile ("out.csv"), file ("folder.csv") })
    {
        juce::String status;
        EXPECT_FALSE (store().exportHardwarePatchesCsv (status, target)) << target.getFullPathName();
        EXPECT_TRUE (status.startsWith ("Error!")) << status;
    }

    // A null content means that the import must leave the name "Kept" alone.
    struct ImportCase { juce::File source; const char* content; bool result; const char* status; };

    ASSERT_TRUE (file ("empty.csv").create());
    ASSERT_TRUE (file ("patches.txt").replaceWithText ("header\r\n1,\"Changed\"\r\n"));
    ASSERT_TRUE (file ("UPPER.CSV").replaceWithText ("header\r\n1,\"Upper\"\r\n"));
    // The null line ending tells JUCE to write the text as it is. The default would turn the line
    // feeds into CR LF and defeat the purpose of this file.
    ASSERT_TRUE (file ("only-lf.csv").replaceWithText ("header\n1,\"Lf\"\n", false, false, nullptr));

    const ImportCase cases[] =
    {
        { file ("patches.txt"), nullptr, false, "before" },
        { file ("empty.csv"), nullptr, false, "Error! No data in empty.csv" },
        { file ("missing.csv"), nullptr, false, "Error! No data in missing.csv" },
        { file ("UPPER.CSV"), "Upper", true, "Success! Imported UPPER.CSV" },
        { file ("only-lf.csv"), "Lf", true, "Success! Imported only-lf.csv" },
    };

    for (auto& c : cases)
    {
        // Reset for each case, since a successful import renames the patch and would carry over
        // into the next one.
        patch->setDisplayedName ("Kept");
        juce::String status ("before");
        EXPECT_EQ (store().importHardwarePatchesCsv (status, c.source), c.result) << c.source.getFileName();
        EXPECT_EQ (status, c.status);
        EXPECT_EQ (patch->getDisplayedName(), c.content != nullptr ? c.content : "Kept") << c.source.getFileName();
    }

    juce::String status ("before");
    // An empty list of lines is an error, unlike a list with blank lines. There is no file to name
    // here, so the message speaks of the CSV import in general.
    EXPECT_FALSE (store().applyCsvLines (status, {}));
    EXPECT_EQ (status, "Error! No data in CSV import");
}

TEST_F (PatchPersistenceCsvTest, WithoutAFileTheUserIsAsked)
{
    addHardwarePatch (0)->setDisplayedName ("Asked");
    ScriptedPresenter presenter;

    juce::String status ("before");
    // The presenter has no answer yet, so both calls end like a cancelled dialog: they return
    // false and write no status, but each question is recorded.
    EXPECT_FALSE (store().exportHardwarePatchesCsv (status, {}));
    EXPECT_FALSE (store().importHardwarePatchesCsv (status, {}));
    EXPECT_EQ (status, "before");

    ASSERT_EQ (presenter.fileQuestions.size(), 2u);
    EXPECT_EQ (presenter.fileQuestions[0].title, "Export Hardware Patches");
    EXPECT_EQ (presenter.fileQuestions[0].patterns, "*.csv");
    EXPECT_TRUE (presenter.fileQuestions[0].forSaving);
    EXPECT_TRUE (presenter.fileQuestions[0].warnAboutOverwriting);
    EXPECT_EQ (presenter.fileQuestions[1].title, "Please select a file to import");
    EXPECT_EQ (presenter.fileQuestions[1].patterns, "*.csv");
    EXPECT_FALSE (presenter.fileQuestions[1].forSaving);

    presenter.answerFileWith (file ("chosen.csv"));
    EXPECT_TRUE (store().exportHardwarePatchesCsv (status, {}));
    EXPECT_EQ (status, "Success! Exported chosen.csv");

    // Changes the name after the export, so that getting "Asked" back proves the chosen file was
    // really read.
    store().getPatchInHardwareSlot (0)->setDisplayedName ("Changed");
    presenter.answerFileWith (file ("chosen.csv"));
    EXPECT_TRUE (store().importHardwarePatchesCsv (status, {}));
    EXPECT_EQ (store().getPatchInHardwareSlot (0)->getDisplayedName(), "Asked");
}

TEST_F (PatchPersistenceCsvTest, BuiltInTableHasItsSizeAndItsFactoryValues)
{
    EXPECT_EQ (KorvellineData::DefaultHardwarePatches_csvSize, 52108);

    // The length is passed explicitly, so the string covers exactly the embedded bytes.
    const juce::String raw (KorvellineData::DefaultHardwarePatches_csv, (size_t) KorvellineData::DefaultHardwarePatches_csvSize);
    // The table has no quotes, so its names must not contain commas, and each line must split into
    // 61 cells as it stands.
    EXPECT_EQ (raw.indexOfChar ('"'), -1);
    EXPECT_TRUE (raw.endsWith ("\r\n"));
    EXPECT_EQ (raw.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1);

    const auto lines = PatchPersistence::getDefaultHardwarePatchLines();
    // One header line and 240 patch lines.
    ASSERT_EQ (lines.size(), 241);

    for (auto& line : lines)
        EXPECT_EQ (PatchPersistence::splitCsvLine (line).size(), 61) << line;

    for (int s = 0; s < PatchPersistence::hardwareSlotCount; ++s)
        addHardwarePatch (s)->createDefaultPatch (s);

    juce::String status;
    ASSERT_TRUE (store().applyCsvLines (status, lines));

    for (int k = 1; k <= 240; ++k)
    {
        auto& patch = *store().getPatchInHardwareSlot (k - 1);
        const bool mono = k == 3 || k == 4 || (k >= 129 && k <= 239);
        const bool basic = k == 240;
        const bool twoSemitones = k == 1 || k == 3 || basic;
        const int nameNumber = k > 128 ? k - 128 : k;

        const juce::String name = basic ? "Basic Mode Settings"
                                        : (mono ? "Mono Program " : "Poly Program ") + juce::String (nameNumber);
        const int program = basic ? 0 : (k == 147 ? 20 : nameNumber - 1);

        SCOPED_TRACE ("line " + juce::String (k).toStdString());
        EXPECT_EQ (patch.getDisplayedName(), name);
        EXPECT_EQ (patch.getHoldMode(), 1);
        EXPECT_EQ (patch.getSplitLow(), 216);
        EXPECT_EQ (patch.getSplitHigh(), 223);
        EXPECT_EQ (patch.getArpeggioMode(), 0);
        EXPECT_EQ (patch.getArpeggioSpeed(), 120);
        EXPECT_EQ (patch.getArpeggioLength(), 60);
        EXPECT_EQ (patch.getPickSensitivity(), 5);
        EXPECT_EQ (patch.getPolyForPatch(), mono ? 0 : 1);
        EXPECT_EQ (patch.getBendRangeForPatch(), twoSemitones ? 2 : 12);

        for (int b = 0; b < 5; ++b)
        {
            auto& sound = patch.getSlot (b == 4 ? Patch::holdSlot : b + 1);
            const bool first = b == 0;
            EXPECT_EQ (sound.getProgramNumber(), first ? program : 0) << b;
            EXPECT_EQ (sound.getMidiLSB(), 0) << b;
            EXPECT_EQ (sound.getMidiMSB(), 0) << b;
            EXPECT_EQ (sound.getQuantMode(), first && twoSemitones ? 3 : 0) << b;
            EXPECT_EQ (sound.getTranspose(), 0) << b;
            EXPECT_EQ (sound.getVolume(), 0) << b;
            EXPECT_EQ (sound.getDynamicSensitivity(), 10) << b;
            EXPECT_EQ (sound.getDynamicOffset(), 0) << b;
            EXPECT_EQ (sound.getReverb(), 0) << b;
            // Sound 1 alone has a plug-in; the other four names must be empty, not just silent.
            EXPECT_EQ (*patch.getSoundPluginName (b == 4 ? Patch::holdSlot : b + 1),
                       first ? "Hardware Synth Plugin" : "") << b;
        }
    }
}

TEST_F (PatchPersistenceCsvTest, CellsOutsideTheirRangesAreClampedAndListed)
{
    addHardwarePatch (0);
    addHardwarePatch (1);

    struct Cell
    {
        int column;
        const char* text;
        const char* key;
        const char* section;
        // The stored text is in device form, while listedAs uses the scale of the cell. A
        // transpose of -30 is listed as -24 but stored as 0, and a sensitivity of 235 is listed as
        // 10 but stored as 20.
        const char* stored;     // the property text afterwards
        const char* listedAs;   // empty: within its range, not listed
    };

    const Cell line2[] = {
        { 2,  "9",    "holdMode",           "",       "6",   "9 -> 6" },
        { 5,  "7",    "arpeggioMode",       "",       "4",   "7 -> 4" },
        { 6,  "300",  "arpeggioSpeed",      "",       "255", "300 -> 255" },
        { 7,  "1",    "arpeggioLength",     "",       "5",   "1 -> 5" },
        { 8,  "P15",  "pickSensitivity",    "",       "9",   "P15 -> P10" },
        { 9,  "130",  "programNumber",      "sound1", "127", "130 -> 127" },
        { 13, "-30",  "transpose",          "sound1", "0",   "-30 -> -24" },
        { 14, "200",  "volume",             "sound1", "128", "200 -> 128" },
        { 15, "235",  "dynamicSensitivity", "sound1", "20",  "235 -> 10" },
        { 60, "0",    "bendRangeForPatch",  "",       "1",   "0 -> 1" },
    };

    // Words and the forms that mean something keep their meaning.
    const Cell line3[] = {
        { 2,  "SUSTAIN", "holdMode",          "",       "1",   "" },
        { 3,  "5",       "splitLow",          "",       "223", "" },
        { 4,  "OFF",     "splitHigh",         "",       "223", "" },
        { 8,  "P10",     "pickSensitivity",   "",       "9",   "" },
        { 12, "Trigger", "quantMode",         "sound1", "3",   "" },
        { 14, "off",     "volume",            "sound1", "0",   "" },
        { 60, "24",      "bendRangeForPatch", "",       "24",  "" },
    };

    auto lines = PatchPersistence::getDefaultHardwarePatchLines();
    auto edit = [&lines] (int line, const Cell* begin, const Cell* end)
    {
        auto cells = PatchPersistence::splitCsvLine (lines[line - 1]);

        for (auto* c = begin; c != end; ++c)
            cells.set (c->column, c->text);

        lines.set (line - 1, cells.joinIntoString (","));
    };

    edit (2, std::begin (line2), std::end (line2));
    edit (3, std::begin (line3), std::end (line3));
    // Keeps the header and the two edited lines, so the import touches slots 0 and 1 and the
    // status can list no others.
    lines.removeRange (3, lines.size());
    ASSERT_TRUE (file ("ranges.csv").replaceWithText (lines.joinIntoString ("\r\n") + "\r\n"));

    juce::String status;
    ASSERT_TRUE (store().importHardwarePatchesCsv (status, file ("ranges.csv")));
    EXPECT_TRUE (status.startsWith ("Success! Imported ranges.csv\n\n")) << status;
    // Words such as OFF and a split of 5, which is stored as 223, are valid input. Listing them as
    // corrections would mislead the user.
    EXPECT_FALSE (status.contains ("line 3")) << status;

    const auto& columns = store().getCsvColumns();

    auto check = [&] (int slot, const Cell* begin, const Cell* end)
    {
        auto& patch = *store().getPatchInHardwareSlot (slot);

        for (auto* c = begin; c != end; ++c)
        {
            EXPECT_EQ (patch.getPropertyText (c->key, c->section), c->stored) << c->key;

            if (*c->listedAs != 0)
                EXPECT_TRUE (status.contains ("line " + juce::String (slot + 2) + ", " + columns.getColumn (c->column).label
                                              + " " + c->listedAs)) << status;
        }
    };

    check (0, std::begin (line2), std::end (line2));
    check (1, std::begin (line3), std::end (line3));

    // What was saved is what the next start reads.
    PatchPersistence::deleteInstance();
    AppSettings::deleteInstance();
    store().loadMasterList();
    // The clamped 20 must have been saved, not the 235 from the file.
    EXPECT_EQ (store().findPatch ("HW 0")->getPropertyText ("dynamicSensitivity", "sound1"), "20");
}
