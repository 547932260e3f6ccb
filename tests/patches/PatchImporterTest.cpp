/*
 * Drives PatchImporter from a patch file on disk to the stored result, with a scripted presenter
 * in the user's place. Answers are queued before importPatches() is called and used up in the
 * order of the questions: delete or add, or replace a library, then the summary. User imports go
 * into the user slots, library installs into a list named after the file. Both store patches under
 * new names, so the tests find them by slot or list and compare the part before " copy ". Since
 * restart() drops the store, patches and libraries are looked up again after it.
 */
#include "PatchFileTestSupport.h"

#include "patches/files/PatchImporter.h"

namespace
{
    /** The part of a copy name before " copy ". */
    juce::String baseOf (const juce::String& copyName)
    {
        // A name without " copy " comes back whole, so this alone does not prove that a patch was
        // renamed; the adding test checks for " copy " as well.
        return copyName.upToFirstOccurrenceOf (" copy ", false, false);
    }
}

class PatchImporterTest : public PatchFileTest
{
protected:
    // This lies outside the settings and factory folders, so a library installed from here gets a
    // copy beside the settings. Only the path is made; the folder is created when a file is
    // written.
    juce::File outside (const juce::String& name) const   { return root.getChildFile ("downloads").getChildFile (name); }

    /** The summary window's areas, as the presenter saw them. */
    juce::StringArray summaryAreas (size_t questionIndex) const
    {
        // The texts are kept by question, so the index is the same as in presenter.questions, and
        // at() throws for a question that was not asked.
        return presenter.extraTexts.at (questionIndex);
    }

    /** The stored patch in that user slot, or null. */
    static Patch* inUserSlot (int slot)
    {
        // The pointer goes with the current store; after restart() it has to be fetched again.
        return store().findPatch (store().getFavoritesList().getSlotName (slot));
    }

    // Built with the fixture, before SetUp() loads the store, and kept through a restart().
    PatchImporter importer { &context };
};

TEST_F (PatchImporterTest, EachFileFaultGivesItsErrorAndChangesNothing)
{
    RecordingMessageService messages;
    // With a message service set, the file errors end up here. Tests that set none find them among
    // the presenter's questions.
    context.setMessageService (&messages);

    // With a user patch in place, mode 0 asks about deleting or adding before it reports the
    // file's fault.
    addUserPatch ("Mine", 3);
    const auto slotsBefore = userSlots();
    const int patchesBefore = store().getMasterPatches().size();

    const auto emptyList = propertiesText ({ "<VALUE name=\"masterPatchList\"><patchlist/></VALUE>" });
    // Valid content that goes behind a wrong fourth header byte, so the header alone has to cause
    // the refusal.
    const auto oneValidPatch = propertiesText ({ patchListValue ({ { "Lead", {}, 0, Patch::sound1Slot, "Piano", "state" } }) });

    struct Case { const char* file; juce::String header; juce::String rest; const char* error; };
    // The three letters decide whether this is a patch file at all, and a fourth byte other than
    // zero makes it an unsupported format. Behind a good header, broken XML, a missing list and an
    // empty list share one error.
    const Case cases[] =
    {
        { "notes.patches",    "Just a",       " plain text file\n",        "Incompatible file format" },
        { "short.patches",    "QK",           {},                           "Incompatible file format" },
        { "version1.patches", "QKV\x01",      oneValidPatch,                "Unsupported Korvelline patch file format" },
        { "garbage.patches",  {},             "not xml at all",             "No patches found" },
        { "nolist.patches",   {},             propertiesText ({ "<VALUE name=\"KorvellineVersion\" val=\"1.1.29\"/>" }),
                                                                            "No patches found" },
        { "empty.patches",    {},             emptyList,                    "No patches found" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        auto file = outside (c.file);

        // An empty header entry means the good one, as a juce::String made from "QKV\0" would end
        // before the zero byte.
        if (c.header.isEmpty())
            writeFile (file, "QKV\0", 4, c.rest);
        else
            writeFile (file, c.header.toRawUTF8(), (size_t) c.header.length(), c.rest);

        for (int mode : { 0, 1 })
        {
            messages.messages.clear();

            if (mode == 0)
                presenter.answerWith ("Add");

            importer.importPatches (mode, file);

            const juce::String title = mode == 0 ? "Patch Import Error" : "Patch Install Error";
            EXPECT_EQ (messages.messages, juce::StringArray (title + " | " + c.error + " | Okay"));
        }
    }

    // The examined files left nothing behind: no patches, slots, libraries,
    // state files, and no copy of a library file in the settings folder.
    EXPECT_EQ (userSlots(), slotsBefore);
    EXPECT_EQ (store().getMasterPatches().size(), patchesBefore);
    EXPECT_EQ (store().getLibraryLists().size(), 0);
    EXPECT_TRUE (stateFiles().isEmpty());
    EXPECT_TRUE (userFolder().findChildFiles (juce::File::findFiles, false, "*.patches").isEmpty());

    // The user's patches were there, so each import asked Delete or Add first.
    ASSERT_FALSE (presenter.questions.empty());
    EXPECT_EQ (presenter.questions[0].title, "Import User Patches");
    EXPECT_EQ (presenter.questions[0].message, "Delete or Add to existing user patches?");
    EXPECT_EQ (presenter.questions[0].buttons, juce::StringArray ({ "Delete", "Add", "Cancel" }));
    // This is the index of "Cancel", so Escape cancels.
    EXPECT_EQ (presenter.questions[0].escapeButton, 2);
}

TEST_F (PatchImporterTest, FilesThatHungOrOverranTheXmlParserAreRefused)
{
    RecordingMessageService messages;
    context.setMessageService (&messages);
    addUserPatch ("Mine", 3);
    const auto slotsBefore = userSlots();

    const auto patchList = patchListValue ({ { "Lead", {}, 0 } });
    const std::string valid (propertiesText ({ patchList }).toRawUTF8());
    // The second and third entries hold the same characters, first as single raw bytes and then as
    // UTF-8. The fourth is the first half of a valid file, ending in two bytes of a three-byte
    // UTF-8 character. The backslash in "?\?>" keeps a compiler that knows trigraphs from
    // replacing those characters.
    const std::string cases[] =
    {
        // JUCE's parser looped for ever on this one.
        "<PROPERTIES><VALUE name=\"masterPatchList\"><patchlist><?pi?>text</patchlist></VALUE></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"masterPatchList\"><patchlist><patch name=\"a\"><x\xff<?\xc4\xc0\xc0\xc0?\?>",
        "<PROPERTIES><VALUE name=\"masterPatchList\"><patchlist><patch name=\"a\"><x\xc3\xbf<?\xc3\x84\xc3\x80\xc3\x80\xc3\x80?\?>",
        valid.substr (0, valid.size() / 2) + "\xe2\x82",
        // The list as a value's text: the same bytes, escaped.
        "<PROPERTIES><VALUE name=\"masterPatchList\" val=\"&lt;patchlist&gt;&lt;?pi?&gt;text&lt;/patchlist&gt;\"/></PROPERTIES>",
    };

    for (auto& rest : cases)
    {
        auto file = outside ("damaged.patches");
        file.getParentDirectory().createDirectory();
        // The four characters are the three letters and the literal's own terminating zero, which
        // completes the header. The bytes stay in a std::string because some entries are not valid
        // UTF-8, and writeFile() would take them as a juce::String.
        const auto bytes = std::string ("QKV", 4) + rest;
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

        messages.messages.clear();
        importer.importPatches (1, file);
        EXPECT_EQ (messages.messages, juce::StringArray ("Patch Install Error | No patches found | Okay"));
    }

    EXPECT_EQ (userSlots(), slotsBefore);
    EXPECT_EQ (store().getLibraryLists().size(), 0);
}

TEST_F (PatchImporterTest, AddingPutsPatchesIntoTheFreeSlotsUnderNewNames)
{
    // Slots 1, 3 and 4 are the first free ones. The new patches take them in file order, whatever
    // slot the file gives them.
    addUserPatch ("Kept A", 0);
    addUserPatch ("Kept B", 2);

    auto file = writePatchFile (outside ("Set.patches"), {
        { "Lead", "Lead Shown", 2 },
        { "Bass", {}, -1 },
        { "Pad", "Pad Shown", 4 },
    });

    presenter.answerWith ("Add");
    presenter.answerWith ("Okay");
    importer.importPatches (PatchImporter::importUserPatches, file);

    ASSERT_EQ (presenter.questions.size(), 2u);
    const auto& summary = presenter.questions[1];
    EXPECT_EQ (summary.buttons, juce::StringArray ({ "Okay", "Cancel" }));
    // Nothing is overwritten and no plug-in is missing; either would make this the warning icon.
    EXPECT_EQ (summary.icon, juce::MessageBoxIconType::InfoIcon);
    // The numbers count from 1. The left one is the file's slot, or the place in the list for a
    // patch without a slot: Lead in slot 2 shows as 3, and Bass, the second patch, shows as 2. The
    // right one is the user slot it goes to.
    EXPECT_EQ (summaryAreas (1), juce::StringArray ({ "Ready to import 3 user patches:",
                                                      "3->2 Lead Shown\n2->4 Bass\n5->5 Pad Shown\n" }));

    // The user's own patches stay; the new ones fill the gaps after them.
    EXPECT_EQ (inUserSlot (0)->getName(), "Kept A");
    EXPECT_EQ (inUserSlot (2)->getName(), "Kept B");

    const std::pair<int, const char*> placed[] = { { 1, "Lead Shown" }, { 3, "Bass" }, { 4, "Pad Shown" } };

    for (auto& [slot, shown] : placed)
    {
        auto* patch = inUserSlot (slot);
        ASSERT_NE (patch, nullptr) << slot;
        // Bass has no displayed name in the file and gets its old name as one.
        EXPECT_EQ (patch->getDisplayedName(), shown);
        EXPECT_TRUE (patch->getName().contains (" copy "));
        // The copy name is built on the patch's name and not on the displayed one, so "Lead Shown"
        // must be stored under a name starting with "Lead copy ".
        EXPECT_EQ (baseOf (patch->getName()), juce::String (shown).upToFirstOccurrenceOf (" Shown", false, false));
        EXPECT_GE (store().getMasterList().indexOf (patch->getName()), 0);
    }

    // What was installed is stored: a restart finds it where it was put.
    const auto slots = userSlots();
    restart();
    EXPECT_EQ (userSlots(), slots);
    EXPECT_TRUE (playModel.allOnMessageThread);
    EXPECT_EQ (playModel.importCalls, 3);
}

TEST_F (PatchImporterTest, IntoEmptyUserPatchesNothingIsAskedBeforeTheSummary)
{
    // Adding does not keep the file's slot 4 even though it is free: the patch goes to the first
    // free slot, 0, hence "5->1".
    auto file = writePatchFile (outside ("Set.patches"), { { "Lead", "Shown", 4 } });

    presenter.answerWith ("Okay");
    importer.importPatches (PatchImporter::importUserPatches, file);

    ASSERT_EQ (presenter.questions.size(), 1u);
    EXPECT_EQ (summaryAreas (0)[1], "5->1 Shown\n");
    ASSERT_NE (inUserSlot (0), nullptr);
    EXPECT_EQ (inUserSlot (0)->getDisplayedName(), "Shown");
}

TEST_F (PatchImporterTest, DeletingClearsEveryUserSlotAndUsesTheFilesSlots)
{
    addUserPatch ("Old A", 0);
    addUserPatch ("Old B", 5);

    // New Y has no slot and takes its place in the list, index 1. Neither old slot is a target of
    // the new patches, yet both must be empty afterwards.
    auto file = writePatchFile (outside ("Set.patches"), {
        { "New X", {}, 3 },
        { "New Y", {}, -1 },
    });

    presenter.answerWith ("Delete");
    presenter.answerWith ("Okay");
    importer.importPatches (PatchImporter::importUserPatches, file);

    ASSERT_EQ (presenter.questions.size(), 2u);
    EXPECT_EQ (presenter.questions[1].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (summaryAreas (1), juce::StringArray ({ "Ready to import 2 user patches:",
                                                      "4 New X\n2 New Y\n",
                                                      "All User Patches will be overwritten:",
                                                      "1 Old A -- will be overwritten\n6 Old B -- will be overwritten\n" }));

    EXPECT_EQ (store().getFavoritesList().getSlotName (0), "");
    EXPECT_EQ (store().getFavoritesList().getSlotName (5), "");
    ASSERT_NE (inUserSlot (3), nullptr);
    ASSERT_NE (inUserSlot (1), nullptr);
    EXPECT_EQ (inUserSlot (3)->getDisplayedName(), "New X");
    EXPECT_EQ (inUserSlot (1)->getDisplayedName(), "New Y");
}

TEST_F (PatchImporterTest, OnlyTheFreeSlotsAreFilledAndAFullListIsAnError)
{
    // Filling 2040 of the 2048 slots leaves eight. Saving is turned off here and done once after
    // the loop instead of for each patch.
    for (int slot = 0; slot < 2040; ++slot)
        addUserPatch ("User " + juce::String (slot), slot, false);

    store().rebuildRefList (store().getMasterPatches(), store().getMasterList(), true);
    store().saveFavoriteList();

    std::vector<PatchSpec> twenty;

    for (int i = 0; i < 20; ++i)
        twenty.push_back ({ "Imported " + juce::String (i), {}, i });

    auto file = writePatchFile (outside ("Twenty.patches"), twenty);

    presenter.answerWith ("Add");
    presenter.answerWith ("Okay");
    importer.importPatches (PatchImporter::importUserPatches, file);

    ASSERT_EQ (presenter.questions.size(), 2u);
    auto areas = summaryAreas (1);
    EXPECT_EQ (areas[0], "Only room to import 8 of 20 user patches:");
    EXPECT_TRUE (areas[1].startsWith ("1->2041 Imported 0\n"));
    EXPECT_TRUE (areas[1].endsWith ("8->2048 Imported 7\n"));
    EXPECT_EQ (inUserSlot (2047)->getDisplayedName(), "Imported 7");
    EXPECT_EQ (inUserSlot (2039)->getName(), "User 2039");

    // One answer is enough, because the full list ends this import before a summary.
    presenter.answerWith ("Add");
    importer.importPatches (PatchImporter::importUserPatches, file);

    ASSERT_EQ (presenter.questions.size(), 4u);
    EXPECT_EQ (presenter.questions[3].title, "Patch Import Error");
    EXPECT_EQ (presenter.questions[3].message, "User patches list is full");
    EXPECT_EQ (presenter.questions[3].buttons, juce::StringArray ("Okay"));
}

TEST_F (PatchImporterTest, ALibraryInstallLeavesEveryUserSlotAsItWasAlsoAfterARestart)
{
    addUserPatch ("Mine 0", 0);
    addUserPatch ("Mine 1", 1);
    addUserPatch ("Mine 7", 7);
    const auto slotsBefore = userSlots();

    // The file's slots 0 and 1 are taken by the user's own patches, which a library install must
    // not touch.
    auto file = writePatchFile (outside ("Drums.kvlib"), {
        { "Kick", {}, 0 },
        { "Snare", "Snare Shown", 1 },
        { "Toms", {}, -1 },
    });

    // No file is passed to importPatches() below, so the importer asks for one.
    presenter.answerFileWith (file);
    presenter.answerWith ("Okay");
    importer.importPatches (PatchImporter::installLibrary);

    EXPECT_EQ (presenter.fileQuestions.at (0).title, "Install Additional Factory Patches");
    EXPECT_EQ (presenter.fileQuestions.at (0).patterns, "*.kvlib;*.patches");
    ASSERT_EQ (presenter.questions.size(), 1u);
    // There is one number and no arrow, since a library patch goes to no user slot. Toms has no
    // slot in the file and shows its place, 3.
    EXPECT_EQ (summaryAreas (0), juce::StringArray ({ "Ready to install Library 'Drums'",
                                                      "1 Kick\n2 Snare Shown\n3 Toms\n" }));

    // The library is looked up on each call because restart() drops the store. A failed ASSERT
    // leaves only the lambda, so the steps after the call still run.
    auto checkLibrary = [&]
    {
        EXPECT_EQ (userSlots(), slotsBefore);

        auto* library = store().findLibrary ("Drums");
        ASSERT_NE (library, nullptr);
        ASSERT_EQ (library->size(), 3);
        EXPECT_EQ (baseOf (library->getName (0)), "Kick");
        EXPECT_EQ (baseOf (library->getName (1)), "Snare");
        EXPECT_EQ (baseOf (library->getName (2)), "Toms");

        for (auto& name : library->getNames())
            EXPECT_NE (store().findPatch (name), nullptr) << name;

        for (auto& mine : { "Mine 0", "Mine 1", "Mine 7" })
            EXPECT_NE (store().findPatch (mine), nullptr) << mine;
    };

    checkLibrary();
    restart();
    checkLibrary();

    // Installed from elsewhere, the file is kept beside the settings.
    EXPECT_TRUE (userFolder().getChildFile ("Drums.kvlib").hasIdenticalContentTo (file));
}

TEST_F (PatchImporterTest, AnExistingLibraryIsReplacedOnlyWhenTheUserSaysSo)
{
    auto file = writePatchFile (outside ("Drums.kvlib"), { { "Kick", {}, 0 } });
    importer.importPatches (PatchImporter::installLibraryQuietly, file);
    // The full copy name is not known beforehand, so it is remembered to prove that cancelling
    // left this very patch in the library.
    const auto firstName = store().findLibrary ("Drums")->getName (0);

    // The same path with other content, so the library's name collides while its patches differ.
    writePatchFile (file, { { "Snare", {}, 0 }, { "Hat", {}, 1 } });

    presenter.answerFileWith (file);
    presenter.answerWith ("Cancel");
    importer.importPatches (PatchImporter::installLibrary);

    ASSERT_EQ (presenter.questions.size(), 1u);
    EXPECT_EQ (presenter.questions[0].title, "Library Exists!");
    EXPECT_EQ (presenter.questions[0].message, "Replace existing Library 'Drums'?");
    EXPECT_EQ (presenter.questions[0].buttons, juce::StringArray ({ "Replace", "Cancel" }));
    EXPECT_EQ (store().findLibrary ("Drums")->getNames(), juce::StringArray (firstName));

    presenter.answerFileWith (file);
    // The answers go to the replace question and then to the summary.
    presenter.answerWith ("Replace");
    presenter.answerWith ("Okay");
    importer.importPatches (PatchImporter::installLibrary);

    auto* library = store().findLibrary ("Drums");
    ASSERT_EQ (library->size(), 2);
    EXPECT_EQ (baseOf (library->getName (0)), "Snare");
    EXPECT_EQ (baseOf (library->getName (1)), "Hat");
    EXPECT_EQ (store().getLibraryLists().size(), 1);
}

TEST_F (PatchImporterTest, QuietLibraryInstallsAskNothingAndNameTheLibraryUpToTheLastDot)
{
    writePatchFile (factoryFolder().getChildFile ("My.Set.kvlib"), { { "One", {}, 0 } });
    writePatchFile (factoryFolder().getChildFile ("Alpha.patches"), { { "Two", {}, 0 } });
    writeFile (factoryFolder().getChildFile ("Broken.kvlib"), "QKV\x02", 4, {});

    // The broken file comes second, so its error must not keep the one after it from being
    // installed.
    for (auto name : { "Alpha.patches", "Broken.kvlib", "My.Set.kvlib" })
        importer.importPatches (PatchImporter::installLibraryQuietly, factoryFolder().getChildFile (name));

    juce::StringArray libraries;

    for (auto* library : store().getLibraryLists())
        libraries.add (library->getListName() + ":" + baseOf (library->getName (0)));

    // My.Set.kvlib keeps its first dot, as only the part from the last one on is cut off.
    EXPECT_EQ (libraries, juce::StringArray ({ "Alpha:Two", "My.Set:One" }));
    EXPECT_TRUE (userSlots().isEmpty());

    // No questions and no summaries; the broken file's error is still shown.
    ASSERT_EQ (presenter.questions.size(), 1u);
    EXPECT_EQ (presenter.questions[0].title, "Patch Install Error");
    EXPECT_EQ (presenter.questions[0].message, "Unsupported Korvelline patch file format");

    // Files of the factory folder are not copied anywhere.
    EXPECT_TRUE (userFolder().findChildFiles (juce::File::findFiles, false, "*.kvlib;*.patches").isEmpty());
}

TEST_F (PatchImporterTest, MissingPluginsAreListedAndStateFilesWaitForTheInstall)
{
    // Two slots of one patch use the same missing plug-in; it is listed once.
    auto file = outside ("Synths.patches");
    auto patch = makePatch ({ "Lead", {}, 0, Patch::sound1Slot, "Ghost", "lead state" });
    auto ghost = pluginNamed ("Ghost");
    auto other = pluginNamed ("Other");
    // PatchSpec holds a single plug-in, so the other two slots are filled by hand. They get no
    // state, which is why one state file is expected below.
    patch->setSoundSlotPlugin (Patch::sound3Slot, &ghost);
    patch->setSoundSlotPlugin (Patch::vgrSlot, &other);

    juce::XmlElement list ("patchlist");
    list.addChildElement (patch->writeToXml (false, true).release());
    list.addChildElement (makePatch ({ "Plain", {}, 1 })->writeToXml (false, true).release());
    // No version value is written here, and the import does not need one.
    writeFile (file, "QKV\0", 4,
               propertiesText ({ "<VALUE name=\"masterPatchList\">" + list.toString (juce::XmlElement::TextFormat().withoutHeader()) + "</VALUE>" }));

    // The user slots are empty, so the summary is the first question and takes this answer.
    presenter.answerWith ("Cancel");
    importer.importPatches (PatchImporter::importUserPatches, file);

    ASSERT_EQ (presenter.questions.size(), 1u);
    EXPECT_EQ (presenter.questions[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (presenter.questions[0].buttons, juce::StringArray ({ "Import Anyway", "Cancel" }));
    EXPECT_EQ (summaryAreas (0), juce::StringArray ({ "Ready to import 2 user patches:",
                                                      "1->1 Lead\n2->2 Plain\n",
                                                      "Some Patches have missing plugins!",
                                                      "1->1 Lead -- missing: 'Ghost','Other'\n" }));

    // Cancelled: nothing stored, no state file written.
    EXPECT_TRUE (userSlots().isEmpty());
    EXPECT_TRUE (stateFiles().isEmpty());

    presenter.answerWith ("Import Anyway");
    importer.importPatches (PatchImporter::importUserPatches, file);

    // These are the cancelled summary, the second summary and the note about missing plug-ins.
    ASSERT_EQ (presenter.questions.size(), 3u);
    EXPECT_EQ (presenter.questions[2].title, "Importing user patches with missing plugin");
    EXPECT_EQ (presenter.questions[2].message,
               "Note: Patch names will appear in red until the missing plugin is installed and scanned.");

    // Installed: the embedded state now lives in the new patch's state file.
    auto* lead = inUserSlot (0);
    ASSERT_NE (lead, nullptr);
    EXPECT_EQ (stateFiles().size(), 1);
    EXPECT_TRUE (stateFiles()[0].getFileName().startsWith (lead->getName()));
    EXPECT_EQ (stateFiles()[0].loadFileAsString(), "lead state");

    // The missing plug-in leaves its slots not ready.
    EXPECT_FALSE (lead->getSlot (Patch::sound1Slot).isPluginAvailable());
    EXPECT_TRUE (inUserSlot (1)->getSlot (Patch::sound1Slot).isPluginAvailable());
}

TEST_F (PatchImporterTest, CancellingTheExamineLeavesTheStoreAsItWasAndTheNextImportRuns)
{
    addUserPatch ("Mine", 3);
    const auto slotsBefore = userSlots();
    const auto settingsFile = AppSettings::getInstance()->getUserSettingsFile();
    const auto settingsBefore = settingsFile.loadFileAsString();

    auto file = writePatchFile (outside ("Set.patches"), {
        { "Lead", {}, 0, Patch::sound1Slot, "Piano", "lead state" },
        { "Bass", {}, 1 },
    });

    juce::Button* cancel = nullptr;

    // The button is found by its text among the window's children, so a changed label fails at the
    // ASSERT below.
    for (auto* child : importer.getAlertWindow()->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "Cancel")
            cancel = button;

    ASSERT_NE (cancel, nullptr);

    // The click is handled in the progress window's modal loop, before the
    // job's first turn on the message thread.
    presenter.answerWith ("Add");
    // triggerClick() delivers the click asynchronously, so it can be called before the import that
    // will handle it.
    cancel->triggerClick();
    importer.importPatches (PatchImporter::importUserPatches, file);

    ASSERT_EQ (presenter.questions.size(), 1u);
    EXPECT_EQ (presenter.questions[0].title, "Import User Patches");
    EXPECT_EQ (userSlots(), slotsBefore);
    EXPECT_TRUE (stateFiles().isEmpty());
    EXPECT_EQ (settingsFile.loadFileAsString(), settingsBefore);

    // The user's patch is still there, so the question comes again. Piano is not installed, which
    // makes the summary's button "Import Anyway".
    presenter.answerWith ("Add");
    presenter.answerWith ("Import Anyway");
    importer.importPatches (PatchImporter::importUserPatches, file);

    // One question came from the cancelled run; then follow delete or add, the summary and the
    // note, so the summary has index 2.
    ASSERT_EQ (presenter.questions.size(), 4u);
    EXPECT_EQ (summaryAreas (2)[1], "1->1 Lead\n2->2 Bass\n");
    ASSERT_NE (inUserSlot (0), nullptr);
    EXPECT_EQ (inUserSlot (0)->getDisplayedName(), "Lead");
    EXPECT_EQ (stateFiles().size(), 1);
}

TEST_F (PatchImporterTest, ALibraryLargerThanTheRoomSaysHowManyPatchesAreLeftOut)
{
    std::vector<PatchSpec> patches;

    // Two more patches than a library has room for, which gives the 2048 of 2050 in the message.
    for (int i = 0; i < PatchPersistence::favoriteSlotCount + 2; ++i)
        patches.push_back ({ "Big " + juce::String (i) });

    auto file = writePatchFile (outside ("Big.kvlib"), patches);
    const auto settingsBefore = AppSettings::getInstance()->getUserSettingsFile().loadFileAsString();

    presenter.answerWith ("Cancel");
    importer.importPatches (PatchImporter::installLibrary, file);

    ASSERT_EQ (presenter.questions.size(), 1u);
    const auto areas = summaryAreas (0);
    EXPECT_EQ (areas[0], "Only room to install 2048 of 2050 patches of Library 'Big', 2 left out:");
    // Positions count from 1 and the names from 0, so the last patch with room is number 2048 and
    // is called "Big 2047".
    EXPECT_TRUE (areas[1].endsWith ("2048 Big 2047\n"));

    // Cancelled at the summary: no library, nothing written.
    EXPECT_EQ (store().findLibrary ("Big"), nullptr);
    EXPECT_EQ (AppSettings::getInstance()->getUserSettingsFile().loadFileAsString(), settingsBefore);
}

TEST_F (PatchImporterTest, ImportedPatchesAreStoredAsTheFileHadThemStatesIncluded)
{
    // Enough patches, with states in different sound slots, for the install
    // to take several turns on the message thread.
    juce::Random random (3);
    std::vector<PatchSpec> specs;

    for (int i = 0; i < 300; ++i)
    {
        juce::String state;

        // The fixed seed gives the same states on each run, and 2000 random letters make a mix-up
        // between patches visible.
        for (int c = 0; c < 2000; ++c)
            state << juce::String::charToString ((juce::juce_wchar) ('a' + random.nextInt (26)));

        specs.push_back ({ "P" + juce::String (i), "Shown " + juce::String (i), -1,
                           i % 3 == 0 ? Patch::sound1Slot : Patch::sound4Slot, "Synth " + juce::String (i % 5), state });
    }

    auto file = writePatchFile (outside ("Many.patches"), specs);

    presenter.answerWith ("Import Anyway");
    importer.importPatches (PatchImporter::importUserPatches, file);
    // Without the restart the comparison would look at patches still in memory and not at what was
    // saved.
    restart();

    juce::String error;
    auto inFile = PatchImporter::readPatchList (file, error);
    ASSERT_NE (inFile, nullptr);
    ASSERT_EQ (inFile->getNumChildElements(), (int) specs.size());

    for (int i = 0; i < (int) specs.size(); ++i)
    {
        SCOPED_TRACE (i);
        // The user slots were empty, so patch i of the file went to slot i.
        auto* stored = inUserSlot (i);
        ASSERT_NE (stored, nullptr);

        // The file's patch under its new name; the user slot that names it
        // is its place, the stored slot number stays as the store keeps it.
        auto* element = inFile->getChildElement (i);
        // The two attributes an import may change are taken from the stored patch, so that
        // everything else can be compared as text.
        element->setAttribute ("name", stored->getName());
        element->setAttribute ("slotNumber", stored->getSlotNumber());
        Patch expected;
        ASSERT_TRUE (expected.readFromXml (*element, false));

        // Both sides go through Patch and are written with the arguments the fixture uses for its
        // files, so the embedded states are compared too.
        EXPECT_EQ (stored->writeToXml (false, true)->toString(), expected.writeToXml (false, true)->toString());
    }

    EXPECT_EQ (stateFiles().size(), (int) specs.size());
}
