/*
 * Checks AppSettings against real settings files in the fixture's user, common and factory
 * folders. A test usually writes files first and then calls getInstance, because the merging,
 * migration and repair under test happen when the instance starts. To test another start it calls
 * deleteInstance, prepares the files and asks for the instance again. Reading the user file
 * directly, rather than through the instance, shows what has reached the disk. ManualClock and
 * ScriptedPresenter stand in for the time and for the user's answers.
 */
#include "support/KVTestFixture.h"
#include "support/SettingsFiles.h"
#include "support/ManualClock.h"
#include "support/ScriptedPresenter.h"
#include "base/AppSettings.h"

namespace
{
    const juce::String settingsName = "Korvelline Utility.settings";
}

// Both paths end in the same file name, so only the folder tells a user file from a factory file.
class AppSettingsTest : public KVTestFixture
{
protected:
    juce::File userFile() const     { return userFolder().getChildFile (settingsName); }
    juce::File factoryFile() const  { return factoryFolder().getChildFile (settingsName); }
};

// The result is 1, -1 or 0 for a newer, older or equal first version. Fields compare as numbers
// from the left: 29 beats 3 in the third field, and 2 beats 1.99.99 in the first.
TEST (CompareVersions, FieldByField)
{
    struct Case { const char* a; const char* b; int expected; };

    const Case cases[] = {
        { "1.5.0", "1.1.29", 1 },
        { "1.1.29", "1.5.0", -1 },
        { "1.1.29", "1.1.29", 0 },
        { "1.1.29", "1.1.3", 1 },     // numeric, not textual
        { "1.2", "1.2.0", 0 },        // a missing field counts as 0
        { "1.2", "1.2.1", -1 },
        { "2", "1.99.99", 1 },
        { "", "0.0", 0 },
        { "1.10", "1.9", 1 },
    };

    for (auto& c : cases)
        EXPECT_EQ (compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST_F (AppSettingsTest, FirstStartWritesVersionAndClearsScanFlag)
{
    auto* settings = AppSettings::getInstance();
    ASSERT_NE (settings, nullptr);
    // A second call must hand out the same object, not load the files again.
    EXPECT_EQ (settings, AppSettings::getInstance());

    EXPECT_EQ (settings->getValue ("KorvellineVersion"), "1.1.29");
    // The key must be stored, not merely absent: a missing key would make the next line return its
    // default, "unset".
    EXPECT_TRUE (settings->getUserSettings()->containsKey ("pluginScanComplete64"));
    EXPECT_EQ (settings->getValue ("pluginScanComplete64", "unset"), "");

    EXPECT_EQ (juce::File (settings->getSettingsFolder()), userFolder());
    EXPECT_EQ (juce::File (settings->getFactorySettingsFolder()), factoryFolder());
    EXPECT_EQ (juce::File (AppSettings::getDataFolder()), factoryFolder());

    // Values reach the file only with a save, so this comes before the direct read.
    EXPECT_TRUE (settings->saveNow());
    EXPECT_EQ (SettingsFileContents::read (userFile(), "KorvellineVersion"), "1.1.29");
}

// What counts is the version stored in the user file. At 1.1.29, the running version, the flag is
// cleared at start; at the newer 1.6.0 it keeps its "1".
TEST_F (AppSettingsTest, ScanFlagClearedEvenWhenVersionIsCurrent)
{
    SettingsFileContents::write (userFile(), { { "KorvellineVersion", "1.1.29" }, { "pluginScanComplete64", "1" } });

    auto* settings = AppSettings::getInstance();
    EXPECT_EQ (settings->getValue ("pluginScanComplete64", "unset"), "");

    // The instance holds the values it loaded, so it has to go before the new file is written; the
    // next getInstance then reads that file.
    AppSettings::deleteInstance();
    SettingsFileContents::write (userFile(), { { "KorvellineVersion", "1.6.0" }, { "pluginScanComplete64", "1" } });
    EXPECT_EQ (AppSettings::getInstance()->getValue ("pluginScanComplete64"), "1");
}

TEST_F (AppSettingsTest, BooleansAreTrueOnlyForExactTrue)
{
    auto* settings = AppSettings::getInstance();

    struct Case { const char* stored; bool expected; };
    const Case cases[] = { { "True", true }, { "true", false }, { "1", false }, { "False", false }, { "", false } };

    for (auto& c : cases)
    {
        settings->setValue ("flag", c.stored);
        // The default is true on purpose: a false result can then come only from the stored text,
        // not from the fallback.
        EXPECT_EQ (settings->getBool ("flag", true), c.expected) << c.stored;
    }

    EXPECT_TRUE (settings->getBool ("missing", true));
    EXPECT_FALSE (settings->getBool ("missing", false));

    settings->setBool ("flag", true);
    EXPECT_EQ (settings->getValue ("flag"), "True");
    settings->setBool ("flag", false);
    EXPECT_EQ (settings->getValue ("flag"), "False");
}

// A key missing from the user settings is looked up in the file of the same name in the common
// folder. Once the user has a value of their own, that one wins.
TEST_F (AppSettingsTest, MissingUserKeyFallsBackToAllUsersTwin)
{
    SettingsFileContents::write (commonFolder().getChildFile (settingsName), { { "sharedKey", "fromTwin" } });

    auto* settings = AppSettings::getInstance();
    EXPECT_EQ (settings->getValue ("sharedKey"), "fromTwin");

    settings->setValue ("sharedKey", "mine");
    EXPECT_EQ (settings->getValue ("sharedKey"), "mine");
}

TEST_F (AppSettingsTest, CacheSizeFallsBackToLegacyKeyThenTen)
{
    {
        auto* settings = AppSettings::getInstance();
        EXPECT_EQ (settings->getCacheSize(), 10);
        // No saveNow was called, so getCacheSize itself has stored the default of 10 on disk.
        EXPECT_EQ (SettingsFileContents::read (userFile(), "cacheSize64"), "10");
    }

    AppSettings::deleteInstance();
    userFile().deleteFile();
    // A stored 0 counts as no size. The older key then supplies 6, which is also written under the
    // new key.
    SettingsFileContents::write (userFile(), { { "cacheSize64", "0" }, { "cacheSize", "6" } });

    auto* settings = AppSettings::getInstance();
    EXPECT_EQ (settings->getCacheSize(), 6);
    EXPECT_EQ (SettingsFileContents::read (userFile(), "cacheSize64"), "6");

    // Zero and negative sizes are ignored, so the 6 stays.
    settings->setCacheSize (0);
    settings->setCacheSize (-3);
    EXPECT_EQ (settings->getCacheSize(), 6);

    settings->setCacheSize (24);
    EXPECT_EQ (SettingsFileContents::read (userFile(), "cacheSize64"), "24");
    EXPECT_EQ (settings->getCacheSize(), 24);

    // Asking for a size once stored writes nothing, nor what waits for its
    // own delayed save.
    settings->setValue ("waiting", "1");
    EXPECT_EQ (settings->getCacheSize(), 24);
    // "waiting" is set but not yet saved. If getCacheSize saved on every call, the key would
    // already be in the file.
    EXPECT_EQ (SettingsFileContents::read (userFile(), "waiting"), "<missing>");
}

// The limit is exact to the millisecond: 48 hours are 172800000 ms, so at 172800999 ms the check
// is not yet due, and at 172801000 ms it is.
TEST_F (AppSettingsTest, UpdateCheckIsDueAfterFortyEightHoursAndOneSecond)
{
    ManualClock clock (1700000000000LL);
    auto* settings = AppSettings::getInstance();

    EXPECT_TRUE (settings->isUpdateCheckDue()); // never checked

    settings->setLastCheckForUpdateTime();
    EXPECT_EQ (settings->getValue ("lastCheckForUpdateTime"), juce::String::toHexString (1700000000000LL));
    // The time is stored as hexadecimal milliseconds and is on disk at once, without saveNow.
    EXPECT_EQ (SettingsFileContents::read (userFile(), "lastCheckForUpdateTime"), "18bcfe56800");
    EXPECT_FALSE (settings->isUpdateCheckDue());

    clock.advance (172800999);
    EXPECT_FALSE (settings->isUpdateCheckDue());
    clock.advance (1);
    EXPECT_TRUE (settings->isUpdateCheckDue());

    // A "0x" prefix and upper-case digits read as the same number.
    clock.setTime (1700000000000LL + 172800999);
    settings->setValue ("lastCheckForUpdateTime", "0x18BCFE56800");
    EXPECT_FALSE (settings->isUpdateCheckDue());
}

TEST_F (AppSettingsTest, ComponentLayoutRoundTripsAndKeepsDefaults)
{
    auto* settings = AppSettings::getInstance();

    int x = 1, y = 2, w = 3, h = 4, zoom = 5, s1 = 6, s2 = 7;
    // Nothing is stored for "Main" yet, so the variables passed in keep their values and act as
    // the defaults.
    settings->restoreComponentLayout ("Main", x, y, w, h, zoom, s1, s2);
    EXPECT_EQ (std::vector<int> ({ x, y, w, h, zoom, s1, s2 }), std::vector<int> ({ 1, 2, 3, 4, 5, 6, 7 }));

    settings->saveComponentLayout ("Main", 10, 20, 300, 400, 150, 60, 70);
    // Each number has its own key, made of "Component.", the component's name and a suffix.
    EXPECT_EQ (settings->getValue ("Component.MainW"), "300");
    EXPECT_EQ (settings->getValue ("Component.MainSplitter2"), "70");

    settings->restoreComponentLayout ("Main", x, y, w, h, zoom, s1, s2);
    EXPECT_EQ (std::vector<int> ({ x, y, w, h, zoom, s1, s2 }), std::vector<int> ({ 10, 20, 300, 400, 150, 60, 70 }));
}

TEST_F (AppSettingsTest, TextFilesGetCrLfLineEnds)
{
    auto* settings = AppSettings::getInstance();

    // No user file on disk yet: nothing is written.
    userFile().deleteFile();
    EXPECT_FALSE (settings->writeTextFile ("log", "x"));
    EXPECT_FALSE (userFolder().getChildFile ("log.txt").exists());

    settings->setValue ("something", "1");
    ASSERT_TRUE (settings->saveNow());

    ASSERT_TRUE (settings->writeTextFile ("log", juce::String ("a\nb\r\nc\rd\n\ne")));

    juce::MemoryBlock written;
    // Loaded as raw bytes, so that no line end is converted on the way in. A lone \n becomes \r\n,
    // an existing \r\n is not doubled, and a lone \r stays as it is.
    ASSERT_TRUE (userFolder().getChildFile ("log.txt").loadFileAsData (written));
    EXPECT_EQ (written.toString(), "a\r\nb\r\nc\rd\r\n\r\ne");
}

TEST_F (AppSettingsTest, TextFileReportsAFailedWrite)
{
    auto* settings = AppSettings::getInstance();
    settings->setValue ("something", "1");
    // Without a user file writeTextFile would fail for that reason alone, and the blocked path
    // would not be tested.
    ASSERT_TRUE (settings->saveNow());

    // A folder where the file should go makes the write impossible.
    ASSERT_TRUE (userFolder().getChildFile ("blocked.txt/keep").create());
    EXPECT_FALSE (settings->writeTextFile ("blocked", "text"));
}

TEST_F (AppSettingsTest, BackupIsWrittenOnceAndRestored)
{
    auto* settings = AppSettings::getInstance();
    ASSERT_TRUE (userFile().deleteFile());
    EXPECT_FALSE (settings->saveSettingsBackup ("early")) << "no user file on disk";

    settings->setValue ("rk4List", "first");
    // The backup is taken from the file on disk, so the value has to be saved first.
    ASSERT_TRUE (settings->saveNow());

    ASSERT_TRUE (settings->saveSettingsBackup ("KorvellineRK4Backup"));
    auto backup = userFolder().getChildFile ("KorvellineRK4Backup.settings");
    EXPECT_EQ (SettingsFileContents::read (backup, "rk4List"), "first");

    settings->setValue ("rk4List", "second");
    settings->setValue ("extra", "added later");
    ASSERT_TRUE (settings->saveNow());
    // An existing backup is never overwritten: the second call fails and the backup still holds
    // "first".
    EXPECT_FALSE (settings->saveSettingsBackup ("KorvellineRK4Backup"));
    EXPECT_EQ (SettingsFileContents::read (backup, "rk4List"), "first");

    // Restoring replaces the whole set instead of merging into it, so "extra", added after the
    // backup, disappears.
    settings->restoreSettingsBackup ("KorvellineRK4Backup");
    EXPECT_EQ (settings->getValue ("rk4List"), "first");
    EXPECT_FALSE (settings->getUserSettings()->containsKey ("extra"));

    settings->restoreSettingsBackup ("noSuchBackup"); // nothing happens
    EXPECT_EQ (settings->getValue ("rk4List"), "first");
}

TEST_F (AppSettingsTest, ExportCopiesTheUserFileToTheChosenFile)
{
    ScriptedPresenter presenter;
    auto* settings = AppSettings::getInstance();
    settings->setValue ("exported", "yes");
    ASSERT_TRUE (settings->saveNow());

    // The presenter has no answer prepared yet, which counts as cancelling; the question is
    // recorded all the same.
    EXPECT_FALSE (settings->exportSettingsFile()); // cancelled
    ASSERT_EQ (presenter.fileQuestions.size(), 1u);
    EXPECT_EQ (presenter.fileQuestions[0].title, "Please select or enter a file name");

    auto target = root.getChildFile ("exported.settings");
    // The target exists already, so this also shows that an export replaces the old content.
    target.replaceWithText ("old content");
    presenter.answerFileWith (target);
    EXPECT_TRUE (settings->exportSettingsFile());
    EXPECT_EQ (SettingsFileContents::read (target, "exported"), "yes");
}

// At start a factory value is taken where the user has no value or an empty one, and a user value
// that is set stays. The two old plugin keys are removed from the user settings.
TEST_F (AppSettingsTest, FactoryValuesFillOnlyEmptyUserKeys)
{
    SettingsFileContents::write (userFile(), { { "kept", "user" }, { "empty", "" }, { "pluginList", "legacy" },
                                     { "lastPluginScanPath_VST", "legacy" } });
    SettingsFileContents::write (factoryFile(), { { "kept", "factory" }, { "empty", "factory" }, { "added", "factory" } });

    auto* settings = AppSettings::getInstance();
    EXPECT_EQ (settings->getValue ("kept"), "user");
    EXPECT_EQ (settings->getValue ("empty"), "factory");
    EXPECT_EQ (settings->getValue ("added"), "factory");
    EXPECT_FALSE (settings->getUserSettings()->containsKey ("pluginList"));
    EXPECT_FALSE (settings->getUserSettings()->containsKey ("lastPluginScanPath_VST"));
}

TEST_F (AppSettingsTest, TemplatePatchesFollowTheTemplatesFile)
{
    juce::XmlElement factoryList ("patchlist");

    for (auto name : { "Alpha", "Beta", "Gamma" })
        factoryList.createNewChildElement ("patch")->setAttribute ("name", name);

    SettingsFileContents::write (factoryFile(), { { "factoryPatchList", factoryList.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) } });
    factoryFolder().getChildFile ("PatchNames").createDirectory();
    // The order differs from the factory list on purpose, "Missing" has no patch and Beta is not
    // named. The result should be Gamma, then Alpha.
    factoryFolder().getChildFile ("PatchNames/templates").replaceWithText ("Gamma\r\nMissing\r\nAlpha\r\n");

    auto* settings = AppSettings::getInstance();
    auto templates = settings->getUserSettings()->getXmlValue ("factoryPatchList");
    ASSERT_NE (templates, nullptr);
    ASSERT_EQ (templates->getNumChildElements(), 2);
    EXPECT_EQ (templates->getChildElement (0)->getStringAttribute ("name"), "Gamma");
    EXPECT_EQ (templates->getChildElement (1)->getStringAttribute ("name"), "Alpha");
    // Read from disk without a saveNow, so the start itself has saved.
    EXPECT_EQ (SettingsFileContents::read (userFile(), "KorvellineVersion"), "1.1.29") << "saved at once";
}

TEST_F (AppSettingsTest, FirstStartBesideAnOldInstallationTakesItsPatches)
{
    // There is a factory file but no user file, which makes this a first start.
    SettingsFileContents::write (factoryFile(), { { "unrelated", "1" } });
    auto oldFile = root.getChildFile ("user/KorvellineUtility").getChildFile (settingsName);
    SettingsFileContents::write (oldFile, { { "masterPatchList", "<patchlist><patch name=\"Old\"/></patchlist>" },
                                  { "favoriteList", "not xml" } });

    auto* settings = AppSettings::getInstance();
    auto master = settings->getUserSettings()->getXmlValue ("masterPatchList");
    ASSERT_NE (master, nullptr);
    EXPECT_EQ (master->getChildElement (0)->getStringAttribute ("name"), "Old");
    // A list from the old file is taken over only if it parses as XML; "not xml" leaves no key
    // behind.
    EXPECT_FALSE (settings->getUserSettings()->containsKey ("favoriteList"));
    EXPECT_TRUE (userFile().existsAsFile());
}

TEST_F (AppSettingsTest, AllowedNameCharacters)
{
    EXPECT_EQ (AppSettings::getAllowedNameCharacters(),
               "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ '+,.#");
}

// Runs a full start for each damaged content in each of the three folders. The contents range from
// nested elements, stray bytes and a cut-off character to a very long attribute, a wrong root and
// a blank file. The backslash in "?\?>" keeps those characters from forming a trigraph.
TEST_F (AppSettingsTest, ADamagedSettingsFileIsSetAsideAndTheProgramStartsFromDefaults)
{
    // Each of these crashed or hung JUCE's properties loader at every start.
    const std::string damaged[] =
    {
        "<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"k\"><a>t<b><c/></b></a></VALUE></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"k\" val=\"v\"/><?pi?>text</PROPERTIES>",
        "<PROPERTIES><VALUE name=\"k\" val=\"v\"/><x\xff<?\xc4\xc0\xc0\xc0?\?>",
        "<PROPERTIES><VALUE name=\"k\" val=\"\xe2\x82",
        "<PROPERTIES a=\"" + std::string (9000, 'x') + "\"/>",
        "<other/>",
        " \n",
    };

    for (auto folder : { userFolder(), commonFolder(), factoryFolder() })
    {
        for (auto& bytes : damaged)
        {
            SCOPED_TRACE (folder.getFileName() + ": " + juce::String (bytes.substr (0, 40)));
            // Must exist before getInstance, because the start raises the question about the
            // damaged file.
            ScriptedPresenter presenter;

            // Beside good user and factory files, so every way of reading runs.
            SettingsFileContents::write (userFile(), { { "KorvellineVersion", "1.1.29" }, { "kept", "yes" } });
            SettingsFileContents::write (factoryFile(), { { "fromFactory", "1" } });
            const auto file = folder.getChildFile (settingsName);
            file.getParentDirectory().createDirectory();
            // Overwrites one of the good files when the folder is the user's or the factory's; in
            // the common folder it is an extra file.
            ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

            auto* settings = AppSettings::getInstance();
            ASSERT_NE (settings, nullptr);
            EXPECT_EQ (settings->getValue ("KorvellineVersion"), "1.1.29");
            // "kept" is lost only when the user file itself is the damaged one.
            EXPECT_EQ (settings->getValue ("kept"), folder == userFolder() ? "" : "yes");
            settings->setValue ("afterwards", "written");
            // Saving has to work again, also in the place the damaged file was moved away from.
            EXPECT_TRUE (settings->saveNow());

            // Nothing of the damaged file is lost: it lies beside, byte for byte.
            const auto aside = folder.getChildFile (settingsName + ".damaged");
            juce::MemoryBlock asideBytes;
            ASSERT_TRUE (aside.loadFileAsData (asideBytes));
            EXPECT_EQ (asideBytes, juce::MemoryBlock (bytes.data(), bytes.size()));

            // The question arrives through the message loop, not during getInstance, so messages
            // have to be pumped until it is there.
            ASSERT_TRUE (pumpUntil ([&] { return ! presenter.questions.empty(); }));
            EXPECT_EQ (presenter.questions[0].title, "Damaged Settings File");
            EXPECT_TRUE (presenter.questions[0].message.contains (file.getFullPathName()));
            EXPECT_TRUE (presenter.questions[0].message.contains ("starts from default settings"));

            AppSettings::deleteInstance();
            // Cleared so that the next round cannot mistake this copy for its own.
            EXPECT_TRUE (aside.deleteFile());
        }
    }

    // The next start reads the files written since without complaint.
    ScriptedPresenter presenter;
    EXPECT_EQ (AppSettings::getInstance()->getValue ("afterwards"), "written");
    // Gives a late question time to arrive; without the wait the list would be empty in any case.
    pumpMessages (50);
    EXPECT_TRUE (presenter.questions.empty());
}

TEST_F (AppSettingsTest, ADamagedBackupRestoresNothing)
{
    auto* settings = AppSettings::getInstance();
    settings->setValue ("rk4List", "current");

    const std::string bytes = "<PROPERTIES><VALUE name=\"rk4List\"><a>t<b><c/></b></a></VALUE></PROPERTIES>";
    ASSERT_TRUE (userFolder().getChildFile ("Broken.settings").replaceWithData (bytes.data(), bytes.size()));

    // Unlike a damaged settings file, a damaged backup is not set aside: it keeps its name, and
    // the current values stay untouched.
    settings->restoreSettingsBackup ("Broken");
    EXPECT_EQ (settings->getValue ("rk4List"), "current");
    EXPECT_TRUE (userFolder().getChildFile ("Broken.settings").existsAsFile());
}
