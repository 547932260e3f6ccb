// Runs one full plug-in scan of a folder in a process of its own, as the
// program does, so that a module that crashes on load takes only this
// process down. The data root and the home folder (where the VST3 pass
// looks) come from the environment the test sets.
//
//   kv_scan_child <VST folder>   prints "scan finished" when it survives
#include "support/ScriptedPresenter.h"
#include "app/AppSettings.h"
#include "engine/KVContext.h"
#include "engine/PluginScanner.h"

#include <cstdio>

namespace
{
    struct ScanContext : KVContext
    {
        AppSettings* getAppSettings() override                      { return AppSettings::getInstance(); }
        FirmwareComm* getFirmwareComm() override                    { return nullptr; }
        FootSwitchChannel* getFootSwitchChannel() override          { return nullptr; }
        HardwareSynthChannel* getHardwareSynthChannel() override    { return nullptr; }
        GuitarStatus* getGuitarStatus() override                    { return nullptr; }
        GuitarNavigation* getGuitarNavigation() override            { return nullptr; }
        PlayModel* getPlayModel() override                          { return nullptr; }
        KVAudioProcessor* getProcessor() override                   { return nullptr; }
        GlobalSettings* getGlobalSettings() override                { return nullptr; }
        CommandChannel* getCommandChannel() override                { return nullptr; }
        void handleCommand (const juce::String&, const juce::String&) override {}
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
    if (argc != 2)
        return 2;

    juce::ScopedJuceInitialiser_GUI gui;
    ScriptedPresenter presenter;
    ScanContext context;

    {
        FolderScanner scanner (&context, juce::File (juce::String::fromUTF8 (argv[1])));
        scanner.scanForPlugins (false, nullptr, nullptr);
    }

    AppSettings::deleteInstance();
    std::puts ("scan finished");
    std::fflush (stdout);
    return 0;
}
