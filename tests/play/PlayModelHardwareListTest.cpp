/*
 * Checks how the play model fills, renames, exports, imports and restocks the patch store at
 * program start and on request. The fixture builds a model over stored settings, and the tests
 * then read the results back through the store rather than from the model's own state. A restart
 * is played by dropping the model, the store and the settings, then building them again, so what
 * is seen afterwards has come through saved files. User-facing texts land in the context's line
 * list, and file questions are answered by a scripted presenter.
 */
#include "support/ChannelStandIns.h"
#include "support/KVTestFixture.h"
#include "support/ScriptedPresenter.h"
#include "patches/PatchFileTestSupport.h"

#include "base/AppSettings.h"
#include "device/models/GuitarStatus.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"

namespace
{
    /** A context with the real settings and the play model, keeping status texts and alerts. */
    struct HardwareListContext : ModelContext
    {
        using ModelContext::ModelContext;

        AppSettings* getAppSettings() override      { return AppSettings::getInstance(); }
        PlayModel* getPlayModel() override          { return playModel; }
        IPlayModel* getPlayModelInterface() override { return playModel; }
        void setStatusText (const juce::String& text) override      { lines.add ("status: " + text); }
        void showAlert (const juce::String& message, const juce::String& title, const juce::String& button,
                        const juce::String&, juce::Colour) override { lines.add ("alert: " + message + " | " + title + " | " + button); }

        // Not owned: the fixture's start() points this at the model it has just built, before
        // initialise() runs, so the setup can already reach the model through the context.
        PlayModel* playModel = nullptr;
        juce::StringArray lines;
    };

    /** Reaches the patch-file writer of the patch tests. */
    struct PatchFiles : PatchFileTest
    {
        using PatchFileTest::writePatchFile;
    };

    juce::File backupFile (const juce::File& folder)    { return folder.getChildFile ("KorvellineRK4Backup.settings"); }
}

class PlayModelHardwareListTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        start();
    }

    void TearDown() override
    {
        // The model goes before the store, so that nothing in its destructor can meet a deleted
        // singleton; the base fixture is taken down last.
        model = nullptr;
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    /** A program start: the play model's setup over the stored settings. */
    void start()
    {
        model = std::make_unique<PlayModel> (&context);
        context.playModel = model.get();
        model->initialise (nullptr, nullptr, &context);
    }

    void restart()
    {
        // Deleting both singletons is what makes this a restart: the next getInstance() builds new
        // objects, so changes held only in memory are lost and a test sees just what was saved.
        model = nullptr;
        PatchPersistence::deleteInstance();
        AppSettings::deleteInstance();
        start();
    }

    static PatchPersistence& store()    { return *PatchPersistence::getInstance(); }

    juce::StringArray displayedNames()
    {
        juce::StringArray names;

        // Each slot is dereferenced without a null check, so this may be called only while all the
        // hardware slots are filled; after a clearSlot() it would crash.
        for (int slot = 0; slot < PatchPersistence::hardwareSlotCount; ++slot)
            names.add (store().getPatchInHardwareSlot (slot)->getDisplayedName());

        return names;
    }

    juce::StringArray libraryNames()
    {
        juce::StringArray names;

        for (auto* library : store().getLibraryLists())
            names.add (library->getListName());

        return names;
    }

    static void writeLibrary (const juce::File& file, const juce::String& patchName)
    {
        PatchFiles::writePatchFile (file, { { patchName, {}, 0 } });
    }

    ScriptedPresenter presenter;
    GuitarStatus status;
    // Built on the status above, so the declaration order matters: members are destroyed in
    // reverse, which keeps the status alive as long as the context.
    HardwareListContext context { &status };
    std::unique_ptr<PlayModel> model;
};

TEST_F (PlayModelHardwareListTest, AFirstStartGivesEverySlotItsDefaultPatchAndBacksUpOnce)
{
    EXPECT_TRUE (backupFile (userFolder()).existsAsFile());

    // Slots count from 0 but names count from 1 and start again at slot 128. Slot 239 is 239 - 128
    // + 1 = 112 in Bank 1, and its shown name changes from Poly to Mono along with the bank.
    struct Case { int slot; const char* name; const char* shown; };
    const Case cases[] = { { 0, "Program 001, Bank 0", "Poly Program 1" }, { 127, "Program 128, Bank 0", "Poly Program 128" },
                           { 128, "Program 001, Bank 1", "Mono Program 1" }, { 239, "Program 112, Bank 1", "Mono Program 112" } };

    for (auto& c : cases)
    {
        auto* patch = store().getPatchInHardwareSlot (c.slot);
        ASSERT_NE (patch, nullptr) << c.slot;
        EXPECT_EQ (patch->getName(), c.name);
        EXPECT_EQ (patch->getDisplayedName(), c.shown);
        EXPECT_EQ (patch->getSlotNumber(), c.slot);
    }

    // A later start with one slot emptied refills that slot only and makes no backup.
    ASSERT_TRUE (backupFile (userFolder()).deleteFile());
    auto* other = store().getPatchInHardwareSlot (20);
    other->setDisplayedName ("Kept");
    store().storePatch (other);
    ASSERT_TRUE (store().getRk4List().clearSlot (10));
    store().saveRk4List();

    // With the first backup file deleted above, a backup made by this second start would show up
    // as a new file.
    restart();

    EXPECT_FALSE (backupFile (userFolder()).exists());
    EXPECT_EQ (store().getPatchInHardwareSlot (11)->getName(), "Program 012, Bank 0");
}

TEST_F (PlayModelHardwareListTest, DisplayedNamesFollowATemplateAndCanBeCleared)
{
    EXPECT_TRUE (model->applyDisplayedNameTemplate ("Patch [n] of [n]"));
    // Both placeholders are replaced, each with the slot's number counted from 1, so slot 0 gives
    // "Patch 1 of 1" and not a total.
    EXPECT_EQ (displayedNames()[0], "Patch 1 of 1");
    EXPECT_EQ (displayedNames()[239], "Patch 240 of 240");

    model->clearHardwareDisplayedNames();
    // A patch without a displayed name shows its own name.
    EXPECT_EQ (displayedNames()[5], "Program 006, Bank 0");

    model->resetHardwareSlotToDefault (130);
    // Slot 130 is the third of the second bank: 130 - 128 + 1 = 3. Only this slot gets its default
    // back; the others stay cleared, which the checks after the restart rely on.
    EXPECT_EQ (displayedNames()[130], "Mono Program 3");

    // Saved; at the next start an empty displayed name shows the patch's name.
    restart();
    EXPECT_EQ (displayedNames()[130], "Mono Program 3");
    EXPECT_EQ (displayedNames()[131], "Program 004, Bank 1");
}

TEST_F (PlayModelHardwareListTest, CsvExportAndImportRoundTripWithAnEmptySlot)
{
    // Without both devices nothing is read.
    EXPECT_FALSE (model->importPatchesFromCsv());
    EXPECT_TRUE (context.lines.contains ("status: Can't import CSV files if a Controller is not detected"));
    // The refusal comes before the user is asked for a file, so the presenter must have recorded
    // no question.
    EXPECT_TRUE (presenter.fileQuestions.empty());

    status.setReceiverVersion (230);
    status.setControllerVersion (230);

    // The two named slots lie on either side of slot 5, which is emptied next, so a row that slid
    // into the gap would be noticed.
    for (int slot : { 4, 6 })
        model->getHardwarePatch (slot)->setDisplayedName ("Exported " + juce::String (slot));

    ASSERT_TRUE (store().getRk4List().clearSlot (5));

    const auto file = userFolder().getChildFile ("hardware.csv");
    // The answer has to be in place before the call that asks for a file; it is given again before
    // the import.
    presenter.answerFileWith (file);
    model->exportPatches();
    EXPECT_TRUE (context.lines.contains ("alert: Success! Exported hardware.csv | Patch Export | Ok"));

    // Overwriting the names first means that the old ones can only come back through the file.
    for (int slot : { 4, 6 })
        model->getHardwarePatch (slot)->setDisplayedName ("Changed");

    presenter.answerFileWith (file);
    EXPECT_TRUE (model->importPatchesFromCsv());
    EXPECT_TRUE (context.lines.contains ("alert: Success! Imported hardware.csv | Patch Import | Ok"));

    EXPECT_EQ (model->getHardwarePatch (4)->getDisplayedName(), "Exported 4");
    EXPECT_EQ (model->getHardwarePatch (6)->getDisplayedName(), "Exported 6") << "the row after the gap kept its slot";
    EXPECT_EQ (model->getHardwarePatch (5), nullptr);
}

TEST_F (PlayModelHardwareListTest, LibrariesInstallInNaturalOrderAndKeepDottedNames)
{
    // The patch name is cut at the first dot, so "a10.patches" holds "a10 patch". The names mix
    // case, endings and numbers to put the sort order to the test.
    for (auto name : { "a.kvlib", "B.kvlib", "a10.patches", "a2.patches" })
        writeLibrary (factoryFolder().getChildFile (name), juce::String (name).upToFirstOccurrenceOf (".", false, false) + " patch");

    writeLibrary (userFolder().getChildFile ("Jazz.v2.kvlib"), "Swing");
    writeLibrary (userFolder().getChildFile ("ZZZZZZZZZZZZ.kvlib"), "Never");

    model->loadFactoryPatches (false);
    // Natural order compares digits as numbers, so a2 precedes a10, and it ignores case, so B
    // follows the a's. Only the last ending is dropped: "Jazz.v2.kvlib" is listed as "Jazz.v2".
    // The ZZZZZZZZZZZZ file must not appear.
    EXPECT_EQ (libraryNames(), juce::StringArray ({ "Factory Patches", "a", "a2", "a10", "B", "Jazz.v2" }));

    // Twice more, as at two further starts: nothing is removed or installed again.
    const auto jazzEntry = store().findLibrary ("Jazz.v2")->getName (0);
    restart();
    restart();
    EXPECT_EQ (libraryNames(), juce::StringArray ({ "Factory Patches", "a", "a2", "a10", "B", "Jazz.v2" }));
    // The list of names alone would look the same after a second installation; the stored entry's
    // name would not need to, so it is compared with the one noted before the restarts.
    EXPECT_EQ (store().findLibrary ("Jazz.v2")->getName (0), jazzEntry);

    // A library whose file has gone is removed; force installs the rest again.
    ASSERT_TRUE (factoryFolder().getChildFile ("B.kvlib").deleteFile());
    model->loadFactoryPatches (true);
    auto names = libraryNames();
    // Sorted here so that the check doesn't depend on the order left by the forced install. This
    // plain sort ignores case but compares digits as characters, which puts a10 before a2, unlike
    // the list above.
    names.sort (true);
    EXPECT_EQ (names, juce::StringArray ({ "a", "a10", "a2", "Factory Patches", "Jazz.v2" }));
}
