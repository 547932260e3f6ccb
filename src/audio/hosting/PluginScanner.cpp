/*
 * Runs a plug-in scan from backup to report. scanForPlugins fills a working list, from the stored
 * lists unless everything is to be scanned anew, and sends a VST and then a VST3 pass through
 * runPass, which loads candidates and hands finds to the settings. A cancelled scan brings the
 * stored lists back from their backups; a completed one drops the backups, blacklists what failed
 * and tells the user. The crash record on disk is read before the passes, so modules named there
 * are passed over.
 */
#include "PluginScanner.h"

#include "base/KVContext.h"
#include "base/AppSettings.h"
#include "base/UserPresenter.h"
#include "base/IPlayModel.h"

#include <memory>

namespace
{
    constexpr int settleMs = 30;

    // The program's own plug-in build is never loaded into itself.
    const char* const ownPluginName = "Korvelline Utility";

    void runMessageLoop (int milliseconds)
    {
       #if JUCE_MODAL_LOOPS_PERMITTED
        // Pending messages are handled here, which is what lets the progress window redraw and
        // take clicks during the long call.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
       #else
        juce::ignoreUnused (milliseconds);
       #endif
    }

    /** Whether a listed plug-in's file (or bundle folder) is still there to be read. */
    bool canBeOpened (const juce::String& fileOrIdentifier)
    {
        // Anything but an absolute path counts as gone, so takeOverList drops its entry.
        if (! juce::File::isAbsolutePath (fileOrIdentifier))
            return false;

        const juce::File file (fileOrIdentifier);
        // A bundle is a folder, which a file stream cannot open, so for it existence is enough.
        return file.isDirectory() || juce::FileInputStream (file).openedOk();
    }

    /** Plug-in names in the order they were first met, each with the number
        of patches that use it; setting a name again replaces its number.
    */
    struct AffectedPatches
    {
        // Both arrays grow together, so a name and its number share one index.
        void set (const juce::String& pluginName, int patchCount)
        {
            const int index = names.indexOf (pluginName);

            if (index < 0)
            {
                names.add (pluginName);
                counts.add (patchCount);
            }
            else
            {
                counts.set (index, patchCount);
            }
        }

        juce::String describe (const juce::String& kind) const
        {
            // With 3 stored for "Foo" and the kind "factory" this gives "3 factory patches are
            // affected by the missing Foo plugin."
            juce::String text;

            for (int i = 0; i < names.size(); ++i)
                text << juce::String (counts[i]) << " " << kind << " patches are affected by the missing "
                     << names[i] << " plugin.";

            return text;
        }

        bool isEmpty() const    { return names.isEmpty(); }

        juce::StringArray names;
        juce::Array<int> counts;
    };
}

//==============================================================================
/** The scan's progress window: a Cancel button (Escape) and, for a scan of
    many plug-ins, a progress bar. Any answer cancels the scan.
*/
class PluginScanner::ProgressWindow
{
public:
    ProgressWindow (const juce::String& title, const juce::String& message, bool withProgressBar)
    {
        UserPresenter::Question question;
        question.title = title;
        question.message = message;
        question.buttons = { juce::translate ("Cancel") };
        question.backgroundColour = juce::Colour (0xff000000);
        question.textColour = juce::Colour (0xffd3d3d3);
        question.outlineColour = juce::Colour (0xff008000);
        // Button 0 is Cancel; -1 is the index of no button.
        question.returnButton = -1;
        question.escapeButton = 0;
        // The question receives the address of a member, so this object must outlive the open
        // window.
        question.progress = withProgressBar ? &progress : nullptr;

        // The callback holds its own share of the flag, so it can still write to it after this
        // object has gone.
        auto flag = cancelled;
        window = UserPresenter::get().open (question, [flag] (int) { *flag = true; });
    }

    void setMessage (const juce::String& text)
    {
        // After close() there is no window left to write to.
        if (window != nullptr)
            window->setMessage (text);
    }

    bool wasCancelled() const   { return *cancelled; }

    /** Takes the window off the screen without an answer. */
    void close()                { window = nullptr; }

    // Written by runPass after each load. It is declared before the window, and members are
    // destroyed in reverse order, so the window goes first.
    double progress = 0.0;

private:
    std::shared_ptr<bool> cancelled = std::make_shared<bool> (false);
    std::unique_ptr<UserPresenter::OpenQuestion> window;
};

//==============================================================================
PluginScanner::PluginScanner (KVContext* scanContext)
    : context (scanContext)
{
    // Without settings the format stays null, and scanForPlugins then returns at once.
    auto* settings = context != nullptr ? context->getAppSettings() : nullptr;

    if (settings == nullptr)
        return;

    format = settings->getFormat (0);

    // The format's own folders serve only as the fallback when no path is stored.
    const auto defaults = format != nullptr ? format->getDefaultLocationsToSearch() : juce::FileSearchPath();
    searchPath = juce::FileSearchPath (settings->getValue (AppSettings::getLastPluginScanPathKey(), defaults.toString()));
}

PluginScanner::~PluginScanner() = default;

juce::File PluginScanner::getDeadMansPedalFile()
{
    return AppSettings::getInstance()->getUserSettingsFile().getSiblingFile ("RecentlyCrashedPluginsList");
}

void PluginScanner::addScannedPlugin (const juce::PluginDescription& description)
{
    if (auto* settings = context->getAppSettings())
        settings->addScannedPlugin (description);
}

void PluginScanner::restoreBackupLists()
{
    // Undoes what the scan has removed, cleared or added in the lists since backupPluginLists.
    if (auto* settings = context->getAppSettings())
        settings->restorePluginListBackups();
}

//==============================================================================
void PluginScanner::scanForPlugins (bool newOnly, juce::File* fileToRescan, juce::PluginDescription* descriptionToRescan)
{
    auto* settings = context != nullptr ? context->getAppSettings() : nullptr;

    if (settings == nullptr || format == nullptr)
        return;

    // Either pointer makes this a rescan of one plug-in; when both are given, the file is the one
    // acted on below.
    const bool singlePlugin = fileToRescan != nullptr || descriptionToRescan != nullptr;
    auto* playModel = context->getPlayModelInterface();

    // No cached patch keeps a module loaded while modules are tried out.
    if (playModel != nullptr)
    {
        playModel->unloadCachedPatches();
        // Both ways out below must clear this again, the cancelled one included.
        playModel->setPluginScanRunning (true);
    }

    const auto title = singlePlugin ? juce::String ("Rescanning selected plugin")
                                    : juce::translate ("Scanning for ") + format->getName() + " plugins...";
    const auto message = singlePlugin ? juce::String ("Please wait...\n")
                                      : juce::translate ("Searching for all possible plugin files...");

    ProgressWindow window (title, message, ! singlePlugin);
    runMessageLoop (settleMs);

    // Has to come before the first change to the lists, since a cancelled scan returns to this
    // state.
    settings->backupPluginLists();
    juce::KnownPluginList working;

    // Message loop time before each candidate: 1 ms in a scan of many, 0 when one plug-in is
    // rescanned.
    int loopMs = 1;
    bool fullRescan = false;

    const auto deadMansPedal = getDeadMansPedalFile();

    if (fileToRescan != nullptr)
    {
        // The file must leave both records: takeOverList would carry a blacklist entry into the
        // working list, and runPass would pass over a module named in the crash record.
        settings->removeFromBlacklists (fileToRescan->getFullPathName());
        forgetCrash (deadMansPedal, fileToRescan->getFullPathName());
        loopMs = 0;
    }
    else if (descriptionToRescan != nullptr)
    {
        // Once out of the stored list it is also missing from the working list, so the pass loads
        // it again.
        settings->removePluginType (*descriptionToRescan);
        loopMs = 0;
    }
    else if (! newOnly)
    {
        settings->clearPluginLists();
        fullRescan = true;
    }

    // Starting from the stored lists spares listed, up-to-date plug-ins another load. After a full
    // clear the working list stays empty, so they are all loaded again.
    if (! fullRescan)
    {
        takeOverList (0, working);
        takeOverList (1, working);
    }

    // Modules that took a scan down stay out of every scan, a full rescan
    // included, until a rescan of that very file.
    const auto crashed = readCrashedModules (deadMansPedal);
    // Kept outside the blocks below, because the scanners that collect the failures are gone when
    // the report is made.
    juce::StringArray failedVst, failedVst3;
    bool completed = false;

    {
        // The scanner adds to the working list; the settings get their finds through
        // addScannedPlugin. The first flag includes subfolders, the last one refuses plug-ins that
        // can only be created asynchronously.
        juce::PluginDirectoryScanner scanner (working, *format, searchPath, true, deadMansPedal, false);
        // The continue mark is cleared after the passes, while the complete mark is set only at
        // the end of a finished scan; the cancelled path does not set it.
        settings->setPluginScanComplete (false);
        settings->setPluginScanContinue (true);
        completed = runPass (scanner, working, crashed, "Testing VST:\n\n", singlePlugin, loopMs, window);
        failedVst = scanner.getFailedFiles();
    }

    // A cancelled first pass skips this one. Without a VST3 format the result of the first pass
    // stands.
    if (auto* vst3 = settings->getFormat (1); completed && vst3 != nullptr)
    {
        juce::PluginDirectoryScanner scanner (working, *vst3, vst3->getDefaultLocationsToSearch(), true,
                                              deadMansPedal, false);
        completed = runPass (scanner, working, crashed, "Testing VST3:\n\n", singlePlugin, loopMs, window);
        failedVst3 = scanner.getFailedFiles();
    }

    runMessageLoop (settleMs);
    settings->setPluginScanContinue (false);

    if (! completed)
    {
        window.close();
        restoreBackupLists();

        if (playModel != nullptr)
            playModel->setPluginScanRunning (false);

        return;
    }

    // The crashed modules are blacklisted in the working list from the crash
    // record; the stored lists keep them too, as the program reads them at start.
    for (auto& file : working.getBlacklistedFiles())
        settings->addPluginToBlacklist (file);

    // From here on there is no way back to the old lists, so this must stay behind the check for a
    // cancelled scan.
    settings->removePluginListBackups();
    window.close();

    if (! failedVst.isEmpty() || ! failedVst3.isEmpty())
        showReport (failedVst, failedVst3);

    settings->setPluginScanComplete (true);

    if (playModel != nullptr)
    {
        // The running mark falls last, after patches and list have been brought up to date with
        // the scan.
        playModel->reloadAllCachedPatches();
        playModel->refreshPluginList();
        playModel->setPluginScanRunning (false);
    }
}

void PluginScanner::takeOverList (int kind, juce::KnownPluginList& working)
{
    auto* settings = context->getAppSettings();
    auto& list = settings->getPluginList (kind);

    // A listed plug-in whose file has gone leaves the list before the scan.
    for (bool removedOne = true; removedOne;)
    {
        removedOne = false;

        // Removing an entry changes the list, so the walk starts over with a fresh copy: two
        // missing plug-ins take three walks. The outer loop ends only if removePluginType really
        // takes the entry out.
        for (auto& type : list.getTypes())
        {
            if (! canBeOpened (type.fileOrIdentifier))
            {
                settings->removePluginType (type);
                removedOne = true;
                break;
            }
        }
    }

    for (auto& type : list.getTypes())
        working.addType (type);

    // Without these, a scan for new plug-ins would load files again that failed in an earlier one.
    for (auto& file : list.getBlacklistedFiles())
        working.addToBlacklist (file);
}

juce::StringArray PluginScanner::readCrashedModules (const juce::File& deadMansPedal)
{
    juce::StringArray crashed;

    // No record file simply means no crashed modules.
    if (deadMansPedal.existsAsFile())
        deadMansPedal.readLines (crashed);

    // Blank lines name no module; lines of nothing but spaces go too.
    crashed.removeEmptyStrings (true);
    return crashed;
}

void PluginScanner::forgetCrash (const juce::File& deadMansPedal, const juce::String& file)
{
    auto crashed = readCrashedModules (deadMansPedal);

    // The whole path must match, case included. The file is rewritten only when the entry was
    // there, and duplicates of it go as well.
    if (crashed.contains (file))
    {
        crashed.removeString (file);
        // The flags write UTF-16 with a byte order mark, by which the text is recognised when it
        // is read back.
        deadMansPedal.replaceWithText (crashed.joinIntoString ("\n"), true, true);
    }
}

bool PluginScanner::runPass (juce::PluginDirectoryScanner& scanner, juce::KnownPluginList& working,
                             const juce::StringArray& crashed, const juce::String& label, bool singlePlugin,
                             int loopMs, ProgressWindow& window)
{
    for (;;)
    {
        // Must be asked before scanNextFile, which moves on to the following candidate.
        const auto candidate = scanner.getNextPluginFileThatWillBeScanned();

        // A crashed module is passed over here rather than by the directory
        // scanner, which would take it out of the crash record as it skips it:
        // the next full rescan, whose lists start empty, would then load it.
        if (candidate.contains (ownPluginName) || crashed.contains (candidate))
        {
            // Steps past the candidate without loading it. False means none is left, which ends
            // the pass as completed, not cancelled.
            if (! scanner.skipNextFile())
                return true;

            continue;
        }

        window.setMessage (singlePlugin ? juce::String ("Please wait...\n") : label + candidate);
        // Lets the window show the new text and take a click before the load blocks the thread. A
        // Cancel taken here is acted on only after this candidate has been tried.
        runMessageLoop (loopMs);

        // Loads the candidate unless the working list has it up to date or
        // blacklisted (the dead-man's-pedal file's entries included).
        juce::String nameBeingScanned;
        const bool more = scanner.scanNextFile (true, nameBeingScanned);
        window.progress = scanner.getProgress();

        // Plug-ins that were already listed pass through here as well as new ones. One description
        // per file goes to the hook.
        if (auto found = working.getTypeForFile (candidate))
            addScannedPlugin (*found);

        // Checked before the end of the pass, so a Cancel during the last candidate still counts
        // as one.
        if (window.wasCancelled())
            return false;

        if (! more)
            return true;
    }
}

void PluginScanner::showReport (const juce::StringArray& failedVst, const juce::StringArray& failedVst3)
{
    auto* settings = context->getAppSettings();
    auto* playModel = context->getPlayModelInterface();

    juce::StringArray failedNames;
    AffectedPatches factoryPatches, userPatches;

    // Handles one format's failures: blacklists each file, notes its name for the report and
    // counts the patches that use it.
    auto takeFailures = [&] (const juce::StringArray& failed, const char* countedExtension)
    {
        for (auto& path : failed)
        {
            // The next scan for new plug-ins takes this over through takeOverList and leaves the
            // file alone.
            settings->addPluginToBlacklist (path);

            // "/plugins/Foo.vst3" becomes "Foo.vst3"; a path without a separator stays whole.
            const auto fileName = path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
            failedNames.add (fileName);

            // Files with another ending, or without a play model to ask, are still named in the
            // report but get no patch count.
            if (playModel == nullptr || ! fileName.endsWithIgnoreCase (countedExtension))
                continue;

            // "Foo.vst3" less the five characters of ".vst3" leaves "Foo", the name the patches
            // are searched for.
            const auto pluginName = fileName.dropLastCharacters ((int) strlen (countedExtension));

            // A plug-in that no patch uses adds no entry, which keeps the patch paragraphs out of
            // the report.
            if (auto factory = playModel->getPatchNamesInList (pluginName, 0); ! factory.isEmpty())
                factoryPatches.set (pluginName, factory.size());

            if (auto user = playModel->getPatchNamesInList (pluginName, 3); ! user.isEmpty())
                userPatches.set (pluginName, user.size());
        }
    };

    takeFailures (failedVst, ".vst");
    // A plug-in that failed in both formats appears as two files but has one patch count, because
    // set replaces the number.
    takeFailures (failedVst3, ".vst3");

    juce::String text;

    // The caller makes sure at least one file failed, so the other branch means two or more.
    if (failedNames.size() == 1)
        text = "The '" + failedNames[0] + "' file appeared to be a plugin file but failed to load correctly.";
    else
        text = "Note that the following files appeared to be plugin files, but failed to load correctly: "
             + failedNames.joinIntoString (", ");

    if (! factoryPatches.isEmpty())
        text << "\n\n" << factoryPatches.describe ("factory");

    if (! userPatches.isEmpty())
        text << "\n\n" << userPatches.describe ("user");

    if (! factoryPatches.isEmpty() || ! userPatches.isEmpty())
        text << "\n\n\n\nPatches with missing plugins will be listed in red in patch lists.";

    UserPresenter::Question report;
    report.title = "Scan complete";
    report.message = text;
    report.buttons = { "OK" };
    report.escapeButton = 0;
    UserPresenter::get().ask (report);
}
