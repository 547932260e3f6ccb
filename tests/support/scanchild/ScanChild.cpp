// Runs one full plug-in scan of a folder in a process of its own, as the
// program does, so that a module that crashes on load takes only this
// process down. The data root and the home folder (where the VST3 pass
// looks) come from the environment the test sets.
//
//   kv_scan_child <VST folder> [file]   prints "scan finished" when it survives;
//                                        with a file, rescans only that file
#include "support/ChannelStandIns.h"
#include "support/ScriptedPresenter.h"
#include "base/AppSettings.h"
#include "audio/hosting/PluginScanner.h"

#include <cstdio>

namespace
{
    /** The scan reads the plug-in settings; nothing else stands behind it. */
    struct ScanContext : BareContext
    {
        AppSettings* getAppSettings() override      { return AppSettings::getInstance(); }
    };

    struct FolderScanner : PluginScanner
    {
        FolderScanner (KVContext* c, const juce::File& folder) : PluginScanner (c)
        {
            searchPath = juce::FileSearchPath (folder.getFullPathName());
        }
    };
}

int main (int argc, char** argv)
{
    if (argc != 2 && argc != 3)
        return 2;

    juce::ScopedJuceInitialiser_GUI gui;
    ScriptedPresenter presenter;
    ScanContext context;

    {
        FolderScanner scanner (&context, juce::File (juce::String::fromUTF8 (argv[1])));
        juce::File file (argc == 3 ? juce::String::fromUTF8 (argv[2]) : juce::String());
        scanner.scanForPlugins (false, argc == 3 ? &file : nullptr, nullptr);
    }

    AppSettings::deleteInstance();
    std::puts ("scan finished");
    std::fflush (stdout);
    return 0;
}
