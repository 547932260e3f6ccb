/*
 * Tests how AppSettings keeps the two known plug-in lists, their blacklists and backups, and the
 * plug-in state files beside them. Most tests first lay out settings and state files on disk, then
 * call AppSettings::getInstance(), whose start does the clean-up and the moving of folders, and
 * then compare memory with what is really in the file. The order matters: a file written after
 * that first call is not seen by the start. The last tests go further and scan, create and play a
 * real test instrument through the same lists.
 */
#include "support/KVTestFixture.h"
#include "support/SettingsFiles.h"
#include "support/TestPlugin.h"
#include "base/AppSettings.h"
#include "audio/hosting/InternalPluginFormat.h"
#include "patches/record/PluginRef.h"

namespace
{
    // The user folder, the factory folder and the old installation's folder each hold a settings
    // file of this name, so the folder alone tells them apart.
    const juce::String settingsName = "Korvelline Utility.settings";

    // Builds a description without scanning anything. An empty file stands for a reference that
    // must be looked up in a list, and a uid of 0 for one that carries no identifier.
    juce::PluginDescription plugin (const juce::String& name, const juce::String& file, bool instrument,
                                    const juce::String& format = "VST3", int uid = 0)
    {
        juce::PluginDescription d;
        d.name = name;
        d.pluginFormatName = format;
        d.category = instrument ? "Instrument" : "Fx";
        d.fileOrIdentifier = file;
        d.isInstrument = instrument;
        // Both identifiers get the same number, so a case needs one uid whichever of the two
        // fields is compared.
        d.deprecatedUid = d.uniqueId = uid;
        return d;
    }

    // Lets JUCE write the list, so the stored text has the form that a real list has. A file may
    // be given both as a type and as blacklisted; blacklisting it here does not take its type out.
    juce::String knownPluginXml (std::initializer_list<juce::PluginDescription> types,
                                 std::initializer_list<const char*> blacklisted = {})
    {
        juce::KnownPluginList list;

        for (auto& t : types)
            list.addType (t);

        for (auto* b : blacklisted)
            list.addToBlacklist (b);

        return list.createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }


    // Gives each patch just its name, which is what the clean-up of state files is tested against.
    juce::String masterListXml (std::initializer_list<const char*> patchNames)
    {
        juce::XmlElement list ("patchlist");

        for (auto* name : patchNames)
            list.createNewChildElement ("patch")->setAttribute ("name", name);

        return list.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }


    /** The names and the blacklist of a stored known-plug-in list. */
    struct StoredList
    {
        // Both keep the order of the XML, so comparing names with an expected array also checks
        // the stored order.
        juce::StringArray names, blacklist;
    };

    // Reads the settings file again on each call, so a check made through it proves that a change
    // was saved and not only made in memory. A missing key gives two empty arrays, the same as an
    // empty list; tests that must tell them apart read the key's text and compare it with
    // "<missing>".
    StoredList storedList (const juce::File& file, const juce::String& key)
    {
        StoredList result;

        if (auto xml = juce::parseXML (SettingsFileContents::read (file, key)))
        {
            for (auto* e : xml->getChildIterator())
            {
                // PLUGIN and BLACKLISTED, with the path in "id", are the tags that JUCE's
                // KnownPluginList writes.
                if (e->getTagName() == "PLUGIN")
                    result.names.add (e->getStringAttribute ("name"));
                else if (e->getTagName() == "BLACKLISTED")
                    result.blacklist.add (e->getStringAttribute ("id"));
            }
        }

        return result;
    }

    void writeFile (const juce::File& file, const juce::String& content = "state")
    {
        // The folder is made first because cases name folders that do not exist yet, such as
        // ViSettings/nested.
        file.getParentDirectory().createDirectory();
        // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
        // goes on.
        ASSERT_TRUE (file.replaceWithText (content));
    }
}

// Names the places that the tests fill and check. The paths are worked out on each call and
// nothing is created by asking for them, so a test can still check that a folder does not exist.
class AppSettingsPluginsTest : public KVTestFixture
{
protected:
    juce::File userFile() const          { return userFolder().getChildFile (settingsName); }
    juce::File factoryFile() const       { return factoryFolder().getChildFile (settingsName); }
    juce::File userStates() const        { return userFolder().getChildFile ("PluginState"); }
    juce::File factoryStates() const     { return factoryFolder().getChildFile ("PluginState"); }
};

//==============================================================================
TEST_F (AppSettingsPluginsTest, FormatsInTheirOrder)
{
    auto* settings = AppSettings::getInstance();

    // Other tests pass these positions as plain numbers: 0 for VST, 1 for VST3 and 2 for the
    // internal format. A change of order has to be followed there too.
    const char* expected[] = { "VST", "VST3", "Internal" };

    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE (settings->getFormat (i), nullptr);
        EXPECT_EQ (settings->getFormat (i)->getName(), expected[i]);
    }

    // An index past either end gives null, so callers can probe without knowing the count.
    EXPECT_EQ (settings->getFormat (3), nullptr);
    EXPECT_EQ (settings->getFormat (-1), nullptr);
    // Asking twice must give the same object, not a copy, since callers change the list through
    // the reference. Index 1 is the effect list; 0 is the instrument list, and so is 2, which
    // shows that an index beyond the two falls back to the instruments.
    EXPECT_EQ (&settings->getPluginList (1), &settings->getPluginList (1));
    EXPECT_NE (&settings->getPluginList (1), &settings->getPluginList (0));
    EXPECT_EQ (&settings->getPluginList (2), &settings->getPluginList (0));
}

TEST_F (AppSettingsPluginsTest, CrashedPluginsEndOnBothBlacklistsAndLeaveTheLists)
{
    // Crashy's file is on both lists under different names, so it has to be matched by path.
    // Banned is stored as a type and as blacklisted but is not in the crash file; it must leave as
    // well, which takes the instruments from three to one.
    SettingsFileContents::write (userFile(), {
        { "pluginList64", knownPluginXml ({ plugin ("Crashy", "/p/crashy.vst3", true),
                                            plugin ("Banned", "/p/banned.vst3", true),
                                            plugin ("Good", "/p/good.vst3", true) },
                                          { "/p/banned.vst3" }) },
        { "pluginVGRList_64", knownPluginXml ({ plugin ("CrashyFx", "/p/crashy.vst3", false),
                                                plugin ("Fine", "/p/fine.vst3", false) }) },
    });

    // The lines end in CR LF, and a blank line and one of spaces lie between the paths. Neither
    // may become a blacklist entry, and no path may keep its CR.
    writeFile (userFolder().getChildFile ("RecentlyCrashedPluginsList"),
               "/p/crashy.vst3\r\n   \r\n\r\n/p/never-listed.so\r\n");

    auto* settings = AppSettings::getInstance();

    for (auto* key : { "pluginList64", "pluginVGRList_64" })
    {
        // A crashed file goes on both blacklists even when neither list knows it, as
        // never-listed.so shows.
        auto stored = storedList (userFile(), key);
        EXPECT_TRUE (stored.blacklist.contains ("/p/crashy.vst3")) << key;
        EXPECT_TRUE (stored.blacklist.contains ("/p/never-listed.so")) << key;
        EXPECT_FALSE (stored.blacklist.contains ("   ")) << key;
        EXPECT_FALSE (stored.blacklist.contains ("")) << key;
    }

    EXPECT_EQ (storedList (userFile(), "pluginList64").names, juce::StringArray ("Good"));
    EXPECT_EQ (storedList (userFile(), "pluginVGRList_64").names, juce::StringArray ("Fine"));
    // The lists in memory must agree with the file: one type left in each.
    EXPECT_EQ (settings->getPluginList (0).getNumTypes(), 1);
    EXPECT_EQ (settings->getPluginList (1).getNumTypes(), 1);

    // The crash list is only read.
    EXPECT_TRUE (userFolder().getChildFile ("RecentlyCrashedPluginsList").existsAsFile());
}

TEST_F (AppSettingsPluginsTest, WithoutCrashesTheStoredListsAreLeftAsTheyWere)
{
    // Stored in an order that the start's sorting would change.
    auto stored = knownPluginXml ({ plugin ("A", "/p/a.vst3", true), plugin ("B", "/p/b.vst3", true) });
    // JUCE puts the type added last at the front, so B is stored before A. Without this the test
    // could not tell a list that was left alone from one that was sorted and stored again.
    ASSERT_TRUE (stored.indexOf ("\"B\"") < stored.indexOf ("\"A\""));
    SettingsFileContents::write (userFile(), { { "pluginList64", stored } });

    auto* settings = AppSettings::getInstance();

    // The whole text is compared, so even storing the same entries in another order would fail.
    // The effect list, which had no key, must not gain an empty one either.
    EXPECT_EQ (SettingsFileContents::read (userFile(), "pluginList64"), stored);
    EXPECT_EQ (SettingsFileContents::read (userFile(), "pluginVGRList_64"), "<missing>");
    ASSERT_EQ (settings->getPluginList (0).getNumTypes(), 2);
    EXPECT_EQ (settings->getPluginList (0).getTypes()[0].name, "A"); // sorted in memory
}

TEST_F (AppSettingsPluginsTest, BlacklistingGoesToTheListThatKnowsTheFile)
{
    auto* settings = AppSettings::getInstance();
    settings->addScannedPlugin (plugin ("Synth", "/p/synth.vst3", true));
    settings->addScannedPlugin (plugin ("Delay", "/p/delay.vst3", false));

    struct Case { const char* file; bool onInstruments, onEffects; };

    const Case cases[] = {
        { "/p/synth.vst3", true, false },
        { "/p/delay.vst3", false, true },
        { "/p/unknown.vst3", true, true },
    };

    for (auto& c : cases)
    {
        // A file that one list knows is blacklisted there alone. A file that neither knows goes on
        // both, since nothing tells which kind it is.
        settings->addPluginToBlacklist (c.file);
        EXPECT_EQ (storedList (userFile(), "pluginList64").blacklist.contains (c.file), c.onInstruments) << c.file;
        EXPECT_EQ (storedList (userFile(), "pluginVGRList_64").blacklist.contains (c.file), c.onEffects) << c.file;
    }

    // An empty path must add no entry.
    settings->addPluginToBlacklist ({});
    EXPECT_FALSE (settings->getPluginList (0).getBlacklistedFiles().contains ({}));

    // Removing from the effect list only stores that list: an unsaved change
    // to the instrument list stays out of the file until the instrument list
    // is stored.
    settings->getPluginList (0).addType (plugin ("Unsaved", "/p/unsaved.vst3", true));
    // The type added just above went straight into the list object, past the settings' own
    // methods, so it is in memory but not on disk. That makes it a marker: it appears in the file
    // as soon as the instrument list is stored.
    settings->removePluginFromBlacklist ("/p/delay.vst3");
    EXPECT_FALSE (storedList (userFile(), "pluginVGRList_64").blacklist.contains ("/p/delay.vst3"));
    EXPECT_FALSE (storedList (userFile(), "pluginList64").names.contains ("Unsaved"));

    // This call works on both lists and stores both, so the marker now reaches the file. It takes
    // off just the named path: synth.vst3 stays blacklisted.
    settings->removeFromBlacklists ("/p/unknown.vst3");
    EXPECT_TRUE (storedList (userFile(), "pluginList64").names.contains ("Unsaved"));
    EXPECT_FALSE (storedList (userFile(), "pluginList64").blacklist.contains ("/p/unknown.vst3"));
    EXPECT_FALSE (storedList (userFile(), "pluginVGRList_64").blacklist.contains ("/p/unknown.vst3"));
    EXPECT_TRUE (storedList (userFile(), "pluginList64").blacklist.contains ("/p/synth.vst3"));
}

TEST_F (AppSettingsPluginsTest, DescriptionsWithoutFileAreResolvedThroughTheirList)
{
    auto* settings = AppSettings::getInstance();
    settings->addScannedPlugin (plugin ("Strings", "/p/strings.vst3", true, "VST3", 4711));
    settings->addScannedPlugin (plugin ("play_VST_x64", "/p/play.so", true, "VST", 99));
    settings->addScannedPlugin (plugin ("Echo", "/p/echo.vst3", false, "VST3", 12));
    // Blacklisting leaves the entry in the list, so "Play" below still resolves to its file and is
    // reported as blacklisted.
    settings->addPluginToBlacklist ("/p/play.so");

    struct Case { juce::PluginDescription held; const char* file; int uid; bool blacklisted; };

    // The instrument flag chooses the list, so Echo held as an instrument finds nothing. Within
    // the list the format must agree. "Play" matches "play_VST_x64", with case and the module's
    // suffix ignored. "Renamed" matches no name but is found by its identifier 12. In the last
    // case the reference has a file of its own, which is returned as it stands with its own uid 5,
    // not the 4711 of the listed Strings.
    const Case cases[] = {
        { plugin ("Strings", {}, true), "/p/strings.vst3", 4711, false },
        { plugin ("Play", {}, true, "VST"), "/p/play.so", 99, true },
        { plugin ("Play", {}, true, "VST3"), "", 0, false },             // another format
        { plugin ("Echo", {}, true), "", 0, false },                     // looked for among the instruments
        { plugin ("Echo", {}, false), "/p/echo.vst3", 12, false },
        { plugin ("Renamed", {}, false, "VST3", 12), "/p/echo.vst3", 12, false },
        { plugin ("Strings", "/elsewhere.vst3", true, "VST3", 5), "/elsewhere.vst3", 5, false },
    };

    for (auto& c : cases)
    {
        EXPECT_EQ (settings->resolvePluginFile (c.held), c.file) << c.held.name;
        EXPECT_EQ (settings->getPluginUid (c.held), c.uid) << c.held.name;
        EXPECT_EQ (settings->isPluginBlacklisted (c.held), c.blacklisted) << c.held.name;
    }

    EXPECT_EQ (indexOfPluginDescription (plugin ("Play", {}, true, "VST"), settings->getPluginList (0)), 0);
    EXPECT_EQ (indexOfPluginDescription (plugin ("Strings", {}, true), settings->getPluginList (0)), 1);
    // No match gives -1, so the result has to be checked before it is used as an index.
    EXPECT_EQ (indexOfPluginDescription (plugin ("Nothing", {}, true), settings->getPluginList (0)), -1);

    // A plug-in whose file is unknown is not known; one whose file has gone does not exist.
    EXPECT_FALSE (settings->isKnownPlugin (plugin ("Nothing", {}, true)));
    // The list gives /p/strings.vst3 for this reference, but no such file is on the disk, so being
    // listed is not enough.
    EXPECT_FALSE (settings->isKnownPlugin (plugin ("Strings", {}, true)));
    // No format is called AU and the list has Strings as VST3, so a matching name alone must not
    // make it known.
    EXPECT_FALSE (settings->isKnownPlugin (plugin ("Strings", {}, true, "AU")));
}

TEST_F (AppSettingsPluginsTest, InternalProcessorsNeedNoFile)
{
    auto* settings = AppSettings::getInstance();
    auto* internal = dynamic_cast<InternalPluginFormat*> (settings->getFormat (2));
    ASSERT_NE (internal, nullptr);

    auto synth = *internal->getDescription (InternalPluginFormat::hardwareSynth);
    // The empty file would make a VST3 reference unknown; for the internal format it must not
    // count against it.
    EXPECT_TRUE (synth.fileOrIdentifier.isEmpty());
    EXPECT_TRUE (settings->isKnownPlugin (synth));

    juce::String error;
    // Internal processors are created by the same call as scanned plug-ins, so callers need no
    // separate path for them.
    auto output = settings->createPluginInstance (*internal->getDescription (InternalPluginFormat::audioOutput),
                                                  48000.0, 128, error);
    ASSERT_NE (output, nullptr) << error;
    EXPECT_EQ (output->getName(), "Audio Output");
}

TEST_F (AppSettingsPluginsTest, ListOperationsStoreAndSaveAtOnce)
{
    auto* settings = AppSettings::getInstance();
    settings->addScannedPlugin (plugin ("Zither", "/p/z.vst3", true));
    settings->addScannedPlugin (plugin ("Accordion", "/p/a.vst3", true));
    settings->addScannedPlugin (plugin ("Reverb", "/p/r.vst3", false));

    EXPECT_EQ (storedList (userFile(), "pluginList64").names, juce::StringArray ("Accordion", "Zither"));
    EXPECT_EQ (storedList (userFile(), "pluginVGRList_64").names, juce::StringArray ("Reverb"));

    // Each operation is followed by a read of the file, with no separate save in between.
    settings->removePluginType (plugin ("Zither", "/p/z.vst3", true));
    EXPECT_EQ (storedList (userFile(), "pluginList64").names, juce::StringArray ("Accordion"));

    settings->setPluginScanContinue (true);
    settings->setPluginScanComplete (false);
    // The flags are stored as the texts "1" and "0".
    EXPECT_EQ (SettingsFileContents::read (userFile(), "pluginScanContinue64"), "1");
    EXPECT_EQ (SettingsFileContents::read (userFile(), "pluginScanComplete64"), "0");

    // Backups survive clearing and come back, sorted, under the list keys.
    settings->backupPluginLists();
    EXPECT_NE (SettingsFileContents::read (userFile(), "pluginList64_backup"), "<missing>");
    EXPECT_NE (SettingsFileContents::read (userFile(), "pluginVGRList_64_backup"), "<missing>");

    // Neither list knows this file, so it lands on both blacklists. That gives the clearing below
    // something to remove from each, and it comes after the backup, so restoring does not bring it
    // back.
    settings->addPluginToBlacklist ("/p/x.vst3");
    settings->clearPluginLists();
    EXPECT_TRUE (storedList (userFile(), "pluginList64").names.isEmpty());
    EXPECT_TRUE (storedList (userFile(), "pluginList64").blacklist.isEmpty());
    EXPECT_TRUE (storedList (userFile(), "pluginVGRList_64").blacklist.isEmpty());

    settings->restorePluginListBackups();
    // Restoring replaces the stored lists and those in memory, then drops the backup keys, so one
    // backup can be restored once.
    EXPECT_EQ (storedList (userFile(), "pluginList64").names, juce::StringArray ("Accordion"));
    EXPECT_EQ (storedList (userFile(), "pluginVGRList_64").names, juce::StringArray ("Reverb"));
    EXPECT_EQ (settings->getPluginList (1).getNumTypes(), 1);
    EXPECT_EQ (SettingsFileContents::read (userFile(), "pluginList64_backup"), "<missing>");
    EXPECT_EQ (SettingsFileContents::read (userFile(), "pluginVGRList_64_backup"), "<missing>");

    // An empty list is not backed up.
    settings->clearPluginLists();
    // Only the effect list has a type now. Each list is judged by itself: the effects get a backup
    // while the empty instrument list gets none.
    settings->addScannedPlugin (plugin ("Chorus", "/p/c.vst3", false));
    settings->backupPluginLists();
    EXPECT_EQ (SettingsFileContents::read (userFile(), "pluginList64_backup"), "<missing>");
    EXPECT_NE (SettingsFileContents::read (userFile(), "pluginVGRList_64_backup"), "<missing>");
}

TEST_F (AppSettingsPluginsTest, RestoringWithoutBackupsStoresNothing)
{
    // The settings file exists but has no list keys, so any key found afterwards was written by
    // the restore. A missing backup must not be taken for an empty list and stored as one.
    SettingsFileContents::write (userFile(), { { "KorvellineVersion", "1.1.29" } });
    auto* settings = AppSettings::getInstance();

    settings->restorePluginListBackups();

    for (auto* key : { "pluginList64", "pluginVGRList_64", "pluginList64_backup", "pluginVGRList_64_backup" })
        EXPECT_EQ (SettingsFileContents::read (userFile(), key), "<missing>") << key;
}

//==============================================================================
TEST_F (AppSettingsPluginsTest, OrphanedStateFilesAreDeletedAndOthersKept)
{
    // The names cover the hard cases: one holds an underscore, as the separator does, and one has
    // a character that a legal file name drops.
    SettingsFileContents::write (userFile(), { { "masterPatchList", masterListXml ({ "Lead", "My_Lead", "Pad#1", "Bass" }) } });

    struct Case { const char* file; bool kept; };

    // A state file is named patch, underscore, number, then .kvi or .kvv, and the patch is what
    // stands before the last underscore. So My_Lead_2.kvi belongs to "My_Lead", while
    // Lead_Gone_1.kvi belongs to "Lead_Gone", which is not listed, and is deleted although "Lead"
    // is. The extension is compared with its case, so Gone_1.KVI is not taken for a state file.
    // When in doubt the file stays.
    const Case cases[] = {
        { "Lead_1.kvi", true },
        { "My_Lead_2.kvi", true },      // a patch name holding "_"
        { "My_Lead_5.kvv", true },
        { "Pad1_3.kvi", true },         // the state file of "Pad#1", named legally
        { "Pad#1_4.kvi", true },
        { "Bass_0.kvi", true },
        { "Gone_1.kvi", false },
        { "Gone_5.kvv", false },
        { "My_Gone_2.kvi", false },
        { "Lead_Gone_1.kvi", false },
        { "Gone_1.txt", true },         // not a state file
        { "Gone_1.KVI", true },
        { "Gone.kvi", true },           // names that do not say their patch are kept
        { "Gone_x.kvi", true },
        { "Gone_.kvi", true },
    };

    for (auto& c : cases)
        writeFile (userStates().getChildFile (c.file));

    auto* settings = AppSettings::getInstance();

    for (auto& c : cases)
    {
        EXPECT_EQ (userStates().getChildFile (c.file).existsAsFile(), c.kept) << c.file;
        // The folder map must agree with the disk: a deleted file has no entry, and a kept one
        // has, even Gone_1.txt.
        EXPECT_EQ (settings->hasPluginStateFolder (c.file), c.kept) << c.file;
    }
}

TEST_F (AppSettingsPluginsTest, WithoutAMasterListNoStateFileIsDeleted)
{
    // With no master list every state file would look orphaned, so the clean-up must not run at
    // all.
    SettingsFileContents::write (userFile(), { { "KorvellineVersion", "1.1.29" } });
    writeFile (userStates().getChildFile ("Gone_1.kvi"));

    auto* settings = AppSettings::getInstance();

    EXPECT_TRUE (userStates().getChildFile ("Gone_1.kvi").existsAsFile());
    EXPECT_EQ (juce::File (settings->findPluginStateFolder ("Gone_1.kvi")), userStates());
}

TEST_F (AppSettingsPluginsTest, FactoryStateFilesTakePrecedence)
{
    SettingsFileContents::write (userFile(), { { "masterPatchList", masterListXml ({ "Strings", "Mine" }) } });
    SettingsFileContents::write (factoryFile(), { { "KorvellineVersion", "1.1.29" } });
    writeFile (factoryStates().getChildFile ("Strings_2.kvi"), "factory");
    // "Other" is in no master list, yet its file must stay: the clean-up works on the user's
    // folder, not on the factory's.
    writeFile (factoryStates().getChildFile ("Other_1.kvi"), "factory other");
    writeFile (userStates().getChildFile ("Strings_2.kvi"), "user");
    writeFile (userStates().getChildFile ("Mine_1.kvi"), "mine");

    auto* settings = AppSettings::getInstance();

    // "Strings" is a listed patch, so this user file is no orphan. It goes because the factory
    // folder has a file of the same name.
    EXPECT_FALSE (userStates().getChildFile ("Strings_2.kvi").existsAsFile());
    EXPECT_TRUE (factoryStates().getChildFile ("Strings_2.kvi").existsAsFile());

    struct Case { const char* name; juce::File folder; const char* content; };

    const Case cases[] = {
        { "Strings_2.kvi", factoryStates(), "factory" },
        { "Other_1.kvi", factoryStates(), "factory other" },
        { "Mine_1.kvi", userStates(), "mine" },
    };

    for (auto& c : cases)
    {
        EXPECT_TRUE (settings->hasPluginStateFolder (c.name)) << c.name;
        EXPECT_EQ (juce::File (settings->findPluginStateFolder (c.name)), c.folder) << c.name;
        EXPECT_EQ (settings->getPluginStateFile (c.name).loadFileAsString(), c.content) << c.name;
    }

    EXPECT_FALSE (settings->hasPluginStateFolder ({}));
    EXPECT_FALSE (settings->hasPluginStateFolder ("Unknown_1.kvi"));
}

TEST_F (AppSettingsPluginsTest, StateFilesOnUse)
{
    auto* settings = AppSettings::getInstance();
    // The start does not create the folder; the first request for a state file does.
    EXPECT_FALSE (userStates().exists());

    // Asking for a path also enters the name in the folder map, although no file exists yet.
    auto file = settings->getPluginStateFile ("Strings_2.kvi");
    EXPECT_TRUE (userStates().isDirectory());
    EXPECT_EQ (file, userStates().getChildFile ("Strings_2.kvi"));
    EXPECT_EQ (juce::File (settings->findPluginStateFolder ("Strings_2.kvi")), userStates());

    // A mapped name whose file is missing keeps its entry.
    EXPECT_FALSE (settings->deletePluginStateFile ("Strings_2.kvi"));
    EXPECT_TRUE (settings->hasPluginStateFolder ("Strings_2.kvi"));

    writeFile (file);
    // The entry goes only together with a file that was really deleted, so the next attempt finds
    // neither and returns false.
    EXPECT_TRUE (settings->deletePluginStateFile ("Strings_2.kvi"));
    EXPECT_FALSE (file.exists());
    EXPECT_FALSE (settings->hasPluginStateFolder ("Strings_2.kvi"));

    EXPECT_FALSE (settings->deletePluginStateFile ("Strings_2.kvi"));
    EXPECT_FALSE (settings->deletePluginStateFile ({}));

    // Whatever a name holds, its file stays in the state folder.
    for (auto* name : { "../../escape_1.kvi", "/tmp/abs_1.kvi", "~/home_1.kvi", ".." })
    {
        // Parent steps, absolute paths and a home prefix must all end as a plain file name
        // directly in the folder.
        auto f = settings->getPluginStateFile (name);
        EXPECT_EQ (f.getParentDirectory(), userStates()) << name;
    }

    // A folder set by hand takes the place of the default user folder for that name.
    settings->setPluginStateFolder ("Set_1.kvi", factoryStates().getFullPathName());
    EXPECT_EQ (settings->getPluginStateFile ("Set_1.kvi"), factoryStates().getChildFile ("Set_1.kvi"));
}

TEST_F (AppSettingsPluginsTest, LegacyStateFoldersMoveIntoPluginState)
{
    // There is no master list here, so the orphan clean-up leaves the files alone and what is
    // missing afterwards is missing because of the move.
    SettingsFileContents::write (userFile(), { { "KorvellineVersion", "1.1.29" } });
    SettingsFileContents::write (factoryFile(), { { "KorvellineVersion", "1.1.29" } });
    writeFile (userFolder().getChildFile ("ViSettings/Lead_1.kvi"), "new vi");
    writeFile (userFolder().getChildFile ("ViSettings/nested/Deep_1.kvi"));
    writeFile (userFolder().getChildFile ("VgrSettings/Lead_5.kvv"), "vgr");
    writeFile (userStates().getChildFile ("Lead_1.kvi"), "old");

    auto* settings = AppSettings::getInstance();

    // The old folders go as a whole once their files are moved.
    EXPECT_FALSE (userFolder().getChildFile ("ViSettings").exists());
    EXPECT_FALSE (userFolder().getChildFile ("VgrSettings").exists());
    // Both folders had a Lead_1.kvi; the one moved in replaces the one already there.
    EXPECT_EQ (userStates().getChildFile ("Lead_1.kvi").loadFileAsString(), "new vi");
    EXPECT_EQ (userStates().getChildFile ("Lead_5.kvv").loadFileAsString(), "vgr");
    // Files directly in the old folder are moved, those in nested folders are not, and they
    // disappear with it.
    EXPECT_FALSE (userStates().getChildFile ("Deep_1.kvi").exists());
    EXPECT_TRUE (settings->hasPluginStateFolder ("Lead_5.kvv"));
}

TEST_F (AppSettingsPluginsTest, OldInstallationStateFilesAreCopiedAndKeptForItsPatches)
{
    auto oldFolder = root.getChildFile ("user/KorvellineUtility");
    // The user's own settings file is not written, so "Old_Patch" can only come from the old
    // installation's list, and the state files are judged by that list.
    SettingsFileContents::write (oldFolder.getChildFile (settingsName), { { "masterPatchList", masterListXml ({ "Old_Patch" }) } });
    writeFile (oldFolder.getChildFile ("PluginState/Old_Patch_1.kvi"), "old state");
    writeFile (oldFolder.getChildFile ("PluginState/Gone_1.kvi"));
    SettingsFileContents::write (factoryFile(), { { "KorvellineVersion", "1.1.29" } });

    auto* settings = AppSettings::getInstance();

    EXPECT_EQ (userStates().getChildFile ("Old_Patch_1.kvi").loadFileAsString(), "old state");
    EXPECT_FALSE (userStates().getChildFile ("Gone_1.kvi").exists());
    // The old installation is copied, not moved, so its files stay, even one whose patch is gone
    // and that the new folder does not keep.
    EXPECT_TRUE (oldFolder.getChildFile ("PluginState/Gone_1.kvi").existsAsFile());
    EXPECT_TRUE (settings->hasPluginStateFolder ("Old_Patch_1.kvi"));
}

TEST_F (AppSettingsPluginsTest, AuditionFilesLiveInTheDataFolder)
{
    writeFile (factoryFolder().getChildFile ("Audition/Lead.info"), "Play it softly");

    auto* settings = AppSettings::getInstance();

    EXPECT_EQ (settings->loadAuditionInfo ("Lead"), "Play it softly");
    // A missing text gives an empty string, not an error.
    EXPECT_EQ (settings->loadAuditionInfo ("Missing"), "");
    // Just the path is worked out: Lead.mid does not exist here, so callers must check for it
    // themselves.
    EXPECT_EQ (settings->getAuditionMidiFile ("Lead"), factoryFolder().getChildFile ("Audition/Lead.mid"));
    EXPECT_EQ (settings->getAuditionMidiFile ("../x").getParentDirectory(), factoryFolder().getChildFile ("Audition"));
}

//==============================================================================
namespace
{
    /** Finds the test instrument in its module with the format at that index,
        adds it to the known list and creates it from a slot's reference, which
        carries no file; then plays it and moves its state out and back in.
    */
    void checkTestInstrumentIsFoundAndCreated (int formatIndex, const juce::File& module, const juce::String& formatName,
                                               const juce::String& pluginName)
    {
        // The rest needs the built module, so the helper ends here when it is missing.
        ASSERT_TRUE (module.exists()) << module.getFullPathName();

        auto* settings = AppSettings::getInstance();
        auto* format = settings->getFormat (formatIndex);
        ASSERT_NE (format, nullptr);
        ASSERT_EQ (format->getName(), formatName);

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, module.getFullPathName());
        ASSERT_EQ (found.size(), 1);
        EXPECT_EQ (found[0]->name, pluginName);
        EXPECT_EQ (found[0]->pluginFormatName, formatName);
        EXPECT_TRUE (found[0]->isInstrument);

        settings->addScannedPlugin (*found[0]);

        // A slot's reference, as a patch stores it, has no file: that comes from the list.
        PluginRef held;
        // Writing the reference to XML and reading it back drops the file path, as the next line
        // makes sure. Everything after this has to find the module through the list.
        ASSERT_TRUE (held.readFromXml (*PluginRef (found[0]).writeToXml()));
        ASSERT_TRUE (held.fileOrIdentifier.isEmpty());
        // The flag has to be set again by hand, because it chooses the list that is searched.
        held.isInstrument = true;

        EXPECT_TRUE (settings->isKnownPlugin (held));

        juce::String error;
        auto instance = settings->createPluginInstance (held, 44100.0, 256, error);
        ASSERT_NE (instance, nullptr) << error;
        // The instance gives its own name in both formats, even where the scan listed it under its
        // module's name.
        EXPECT_EQ (instance->getName(), "KVTestSynth");

        instance->prepareToPlay (44100.0, 256);
        juce::AudioBuffer<float> audio (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        instance->processBlock (audio, midi);
        // The last sample of the block is checked: while a note sounds, the test instrument puts
        // out its level, 0.5 at first.
        EXPECT_FLOAT_EQ (audio.getSample (0, 255), 0.5f);

        // The plug-in's state travels out and back in through the host.
        juce::MemoryBlock state;
        // The state is taken while the level is still 0.5. The level is then set to 0.25 and heard
        // as such, and restoring the state must bring 0.5 back, which shows that the state was
        // really applied.
        instance->getStateInformation (state);
        EXPECT_GT (state.getSize(), 0u);

        juce::AudioProcessorParameter* level = nullptr;

        for (auto* p : instance->getParameters())
            if (p->getName (32) == "Level")
                level = p;

        ASSERT_NE (level, nullptr);
        level->setValue (0.25f);
        // The note-on must not be sent again; the note from the first block is still held and
        // keeps sounding.
        midi.clear();
        instance->processBlock (audio, midi);
        EXPECT_FLOAT_EQ (audio.getSample (1, 100), 0.25f);

        instance->setStateInformation (state.getData(), (int) state.getSize());
        instance->processBlock (audio, midi);
        EXPECT_FLOAT_EQ (audio.getSample (1, 100), 0.5f);
        instance->releaseResources();
        // The instance is gone before the lists are cleared, so the failed creation below does not
        // meet a running one.
        instance.reset();

        // Without a file it can be neither found nor created.
        settings->clearPluginLists();
        EXPECT_FALSE (settings->isKnownPlugin (held));
        EXPECT_EQ (settings->createPluginInstance (held, 44100.0, 256, error), nullptr);
        // A failed creation must also say why, since the null result alone tells the caller
        // nothing.
        EXPECT_FALSE (error.isEmpty());
    }
}

TEST_F (AppSettingsPluginsTest, TheTestInstrumentIsFoundAndCreatedThroughTheFormatManager)
{
    checkTestInstrumentIsFoundAndCreated (1, testVst3Bundle(), "VST3", "KVTestSynth");
}

TEST_F (AppSettingsPluginsTest, TheVst2TestInstrumentIsFoundAndCreatedThroughTheFormatManager)
{
    // JUCE's VST2 scan names a plug-in after its module file.
    checkTestInstrumentIsFoundAndCreated (0, testVst2Module(), "VST", testVst2Module().getFileNameWithoutExtension());
}

TEST_F (AppSettingsPluginsTest, AReferenceWithoutIdentifiersTakesThoseOfTheKnownPlugin)
{
    auto* settings = AppSettings::getInstance();

    juce::OwnedArray<juce::PluginDescription> found;
    settings->getFormat (1)->findAllTypesForFile (found, testVst3Bundle().getFullPathName());
    ASSERT_EQ (found.size(), 1);
    // The scanned identifier must not be 0, or the test could not show that it was taken over.
    ASSERT_NE (found[0]->uniqueId, 0);
    settings->addScannedPlugin (*found[0]);

    // A comma-separated row names the plug-in by its fields only.
    PluginRef fromRow;
    fromRow.setFields (found[0]->name, found[0]->pluginFormatName, found[0]->category,
                       found[0]->manufacturerName, found[0]->version);
    fromRow.isInstrument = true;
    // An identifier of 0 means none, and that is what lets the known plug-in's identifiers be
    // filled in.
    ASSERT_EQ (fromRow.uniqueId, 0);
    ASSERT_EQ (fromRow.deprecatedUid, 0);

    juce::String error;
    auto instance = settings->createPluginInstance (fromRow, 44100.0, 256, error);
    ASSERT_NE (instance, nullptr) << error;
    EXPECT_EQ (instance->getName(), "KVTestSynth");
    instance.reset();

    // A reference with an identifier of its own keeps it: a wrong one finds nothing.
    auto wrongId = fromRow;
    // Name and format still match the listed plug-in and only the number is off by one, so the
    // lookup must not fall back to the name once an identifier is given.
    wrongId.uniqueId = wrongId.deprecatedUid = found[0]->uniqueId + 1;
    EXPECT_EQ (settings->createPluginInstance (wrongId, 44100.0, 256, error), nullptr);
}
