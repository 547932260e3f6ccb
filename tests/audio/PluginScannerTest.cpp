// Plug-in scans over folders of real modules: the in-tree test synth in both
// formats, junk that only looks like plug-ins, and a module that aborts the
// process that loads it. The crash happens in a process of its own; this
// process then scans the same folder, which it would not survive if the
// crashed module were loaded again.
#include "support/EngineTestSupport.h"
#include "support/MessagePump.h"
#include "support/RecordingPlayModel.h"
#include "support/ScriptedPresenter.h"
#include "support/SettingsFiles.h"
#include "audio/hosting/PluginScanner.h"

#include <cstdlib>

namespace
{
    /** A play model whose store has patches that use the plug-in "KVJunk". */
    class ScanPlayModel : public RecordingPlayModel
    {
    public:
        using RecordingPlayModel::RecordingPlayModel;

        juce::StringArray getPatchNamesInList (const juce::String& pluginName, int listType) override
        {
            asked.add (pluginName + "/" + juce::String (listType));

            if (pluginName != "KVJunk")
                return {};

            return listType == 0 ? juce::StringArray { "Warm Pad", "Bright Lead" } : juce::StringArray { "My Pad" };
        }

        juce::StringArray asked;
    };

    class ScanContext : public SettingsContext
    {
    public:
        PlayModel* getPlayModel() override   { return playModel; }
        IPlayModel* getPlayModelInterface() override { return playModel; }
        PlayModel* playModel = nullptr;
    };

    /** Scans one VST folder; can press Cancel after the first plug-in it adds. */
    class FolderScanner : public PluginScanner
    {
    public:
        FolderScanner (KVContext* c, const juce::File& folder) : PluginScanner (c)
        {
            searchPath = juce::FileSearchPath (folder.getFullPathName());
        }

        void addScannedPlugin (const juce::PluginDescription& description) override
        {
            PluginScanner::addScannedPlugin (description);
            added.add (description.pluginFormatName + ":" + description.name);

            if (cancelAfterFirst != nullptr && added.size() == 1)
                cancelAfterFirst->press ("Cancel");
        }

        void restoreBackupLists() override
        {
            ++restores;
            PluginScanner::restoreBackupLists();
        }

        juce::StringArray added;
        ScriptedPresenter* cancelAfterFirst = nullptr;
        int restores = 0;
    };

    juce::StringArray formatsOf (const juce::KnownPluginList& list)
    {
        juce::StringArray formats;

        for (auto& type : list.getTypes())
            formats.add (type.pluginFormatName + ":" + type.name);

        formats.sort (false);
        return formats;
    }
}

class PluginScannerTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();

        // The VST3 pass looks in the format's own folders, "~/.vst3" among them.
        if (auto* previous = std::getenv ("HOME"))
            savedHome = previous;

        home = root.getChildFile ("home");
        vst3Folder = home.getChildFile (".vst3");
        vstFolder = root.getChildFile ("vst");
        ASSERT_TRUE (vst3Folder.createDirectory());
        ASSERT_TRUE (vstFolder.createDirectory());
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        ASSERT_TRUE (testVst2Module().createSymbolicLink (vstFolder.getChildFile ("KVTestSynth.so"), true));
        ASSERT_TRUE (testVst3Bundle().createSymbolicLink (vst3Folder.getChildFile ("KVTestSynth.vst3"), true));
    }

    void TearDown() override
    {
        setenv ("HOME", savedHome.toRawUTF8(), 1);
        KVTestFixture::TearDown();
    }

    /** Files that look like plug-ins to each pass but hold none. */
    void addJunk()
    {
        ASSERT_TRUE (vstFolder.getChildFile ("KVJunk.so").replaceWithText ("not a plug-in at all"));
        ASSERT_TRUE (vst3Folder.getChildFile ("KVJunk.vst3").createDirectory());
    }

    juce::String stored (const juce::String& key)
    {
        return SettingsFileContents::read (AppSettings::getInstance()->getUserSettingsFile(), key);
    }

    juce::File home, vstFolder, vst3Folder;
    juce::String savedHome;
};

TEST_F (PluginScannerTest, AModuleThatCrashedAScanIsSkippedNextTimeAndFailedFilesAreReported)
{
    addJunk();
    const auto crasher = vstFolder.getChildFile ("KVCrasher.so");
    ASSERT_TRUE (testCrashingModule().createSymbolicLink (crasher, true));

    // The program's own build is never loaded: it would crash this process.
    ASSERT_TRUE (testCrashingModule().createSymbolicLink (vstFolder.getChildFile ("Korvelline Utility.so"), true));

    // First scan, in a process of its own: the crasher takes it down.
    {
        juce::ChildProcess child;
        ASSERT_TRUE (child.start (juce::StringArray { KV_SCAN_CHILD_PATH, vstFolder.getFullPathName() }));
        const auto output = child.readAllProcessOutput();
        ASSERT_TRUE (child.waitForProcessToFinish (10000));
        ASSERT_FALSE (output.contains ("scan finished")) << output;
    }

    // Read before the program starts again (a start forgets the scan state).
    juce::StringArray pedal;
    userFolder().getChildFile ("RecentlyCrashedPluginsList").readLines (pedal);
    pedal.removeEmptyStrings();
    ASSERT_FALSE (pedal.isEmpty());
    EXPECT_EQ (pedal[pedal.size() - 1], crasher.getFullPathName()) << "the module being loaded stays written down";
    const auto settingsFile = userFolder().getChildFile ("Korvelline Utility.settings");
    EXPECT_EQ (SettingsFileContents::read (settingsFile, "pluginScanComplete64"), "0");
    EXPECT_EQ (SettingsFileContents::read (settingsFile, "pluginScanContinue64"), "1");

    // The program starts again and the user scans again.
    AppSettings::deleteInstance();
    ScriptedPresenter presenter;
    ScanContext context;
    ScanPlayModel playModel (&context);
    context.playModel = &playModel;

    {
        FolderScanner scanner (&context, vstFolder);
        scanner.scanForPlugins (false, nullptr, nullptr);
        EXPECT_EQ (scanner.added.size(), 2) << scanner.added.joinIntoString (", ");
    }

    auto* settings = AppSettings::getInstance();
    EXPECT_EQ (formatsOf (settings->getPluginList (0)), (juce::StringArray { "VST3:KVTestSynth", "VST:KVTestSynth" }));
    EXPECT_EQ (settings->getPluginList (1).getNumTypes(), 0);

    ASSERT_EQ (presenter.questions.size(), 2u);
    auto& progress = presenter.questions.front();
    EXPECT_EQ (progress.title, "Scanning for VST plugins...");
    EXPECT_EQ (progress.message, "Searching for all possible plugin files...");
    EXPECT_EQ (progress.buttons, juce::StringArray { "Cancel" });
    EXPECT_EQ (progress.escapeButton, 0);
    EXPECT_NE (progress.progress, nullptr);
    EXPECT_EQ (progress.backgroundColour, juce::Colour (0xff000000));
    EXPECT_EQ (progress.outlineColour, juce::Colour (0xff008000));

    // Only the ".vst3" failure counts patches; the crasher is not reported.
    auto& report = presenter.questions.back();
    EXPECT_EQ (report.title, "Scan complete");
    EXPECT_EQ (report.buttons, juce::StringArray { "OK" });
    EXPECT_EQ (report.message,
               "Note that the following files appeared to be plugin files, but failed to load correctly: "
               "KVJunk.so, KVJunk.vst3"
               "\n\n2 factory patches are affected by the missing KVJunk plugin."
               "\n\n1 user patches are affected by the missing KVJunk plugin."
               "\n\n\n\nPatches with missing plugins will be listed in red in patch lists.");
    EXPECT_EQ (playModel.asked, (juce::StringArray { "KVJunk/0", "KVJunk/3" }));

    // The crasher stays blacklisted in the stored lists, so no later scan loads it.
    EXPECT_TRUE (settings->getPluginList (0).getBlacklistedFiles().contains (crasher.getFullPathName()));

    for (auto& path : { vstFolder.getChildFile ("KVJunk.so").getFullPathName(),
                        vst3Folder.getChildFile ("KVJunk.vst3").getFullPathName() })
    {
        EXPECT_TRUE (settings->getPluginList (0).getBlacklistedFiles().contains (path)) << path;
        EXPECT_TRUE (settings->getPluginList (1).getBlacklistedFiles().contains (path)) << path;
    }

    EXPECT_EQ (stored ("pluginScanComplete64"), "1");
    EXPECT_EQ (stored ("pluginScanContinue64"), "0");
    EXPECT_EQ (stored ("pluginList64_backup"), "<missing>");
    EXPECT_EQ (playModel.pluginListRefreshes.load(), 1);
    EXPECT_FALSE (playModel.pluginScanRunning_.load());

    // A new-only scan loads nothing known, blacklisted or crashed, and reports nothing.
    presenter.questions.clear();
    {
        FolderScanner scanner (&context, vstFolder);
        scanner.scanForPlugins (true, nullptr, nullptr);
    }
    EXPECT_EQ (presenter.questions.size(), 1u) << "the progress window only";
    EXPECT_EQ (settings->getPluginList (0).getNumTypes(), 2);

    // A rescan of one file that failed before loads it again.
    presenter.questions.clear();
    auto junkModule = vstFolder.getChildFile ("KVJunk.so");
    {
        FolderScanner scanner (&context, vstFolder);
        scanner.scanForPlugins (false, &junkModule, nullptr);
    }
    ASSERT_EQ (presenter.questions.size(), 2u);
    EXPECT_EQ (presenter.questions.front().title, "Rescanning selected plugin");
    EXPECT_EQ (presenter.questions.front().progress, nullptr) << "no progress bar for one plug-in";
    EXPECT_EQ (presenter.questions.back().message,
               "The 'KVJunk.so' file appeared to be a plugin file but failed to load correctly.");
}

TEST_F (PluginScannerTest, CancelRestoresTheListsThatHadEntriesAndEndsTheScan)
{
    ScriptedPresenter presenter;
    ScanContext context;
    auto* settings = AppSettings::getInstance();

    // Known before the scan: the VST3 build. The effect list is empty.
    settings->addScannedPlugin (scanTestSynth (1, testVst3Bundle()));
    addJunk();

    FolderScanner scanner (&context, vstFolder);
    scanner.cancelAfterFirst = &presenter;
    scanner.scanForPlugins (true, nullptr, nullptr);

    // Cancelled in the VST pass after the VST2 build was added: the VST3 pass
    // (which would add the listed VST3 build again) never ran.
    EXPECT_EQ (scanner.added, juce::StringArray { "VST:KVTestSynth" });
    EXPECT_EQ (scanner.restores, 1);
    EXPECT_EQ (formatsOf (settings->getPluginList (0)), juce::StringArray { "VST3:KVTestSynth" });
    EXPECT_EQ (presenter.questions.size(), 1u) << "no report";
    EXPECT_EQ (stored ("pluginScanComplete64"), "0");
    EXPECT_EQ (stored ("pluginList64_backup"), "<missing>");
    EXPECT_TRUE (presenter.getOpenQuestions().empty()) << "the progress window is gone";
}

TEST_F (PluginScannerTest, ModulesThatCrashedAScanStayOutOfFullRescansUntilTheirFileIsRescanned)
{
    const auto first = vstFolder.getChildFile ("KVCrasherA.so");
    const auto second = vstFolder.getChildFile ("KVCrasherB.so");
    ASSERT_TRUE (testCrashingModule().createSymbolicLink (first, true));
    ASSERT_TRUE (testSecondCrashingModule().createSymbolicLink (second, true));

    // A full rescan ("Rescan all"), or a rescan of one file, in a process of
    // its own; true when that process got through.
    auto scanInChild = [this] (const juce::File& fileToRescan)
    {
        juce::StringArray arguments { KV_SCAN_CHILD_PATH, vstFolder.getFullPathName() };

        if (fileToRescan != juce::File())
            arguments.add (fileToRescan.getFullPathName());

        juce::ChildProcess child;

        if (! child.start (arguments))
            return false;

        const auto output = child.readAllProcessOutput();
        child.waitForProcessToFinish (MessagePump::eventDeadlineMs);
        return output.contains ("scan finished");
    };

    // Each module takes one scan down.
    EXPECT_FALSE (scanInChild ({}));
    EXPECT_FALSE (scanInChild ({}));

    // From then on full rescans complete: neither module is loaded again.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (scanInChild ({})) << "full rescan " << i;

    juce::StringArray crashed;
    userFolder().getChildFile ("RecentlyCrashedPluginsList").readLines (crashed);
    EXPECT_TRUE (crashed.contains (first.getFullPathName()));
    EXPECT_TRUE (crashed.contains (second.getFullPathName()));

    // A rescan of that very file tries it again; it crashes again and stays out.
    EXPECT_FALSE (scanInChild (first));
    EXPECT_TRUE (scanInChild ({}));
}
