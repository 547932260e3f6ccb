#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class KVContext;

/** Finds the VST and VST3 plug-ins on disk, loads each candidate file once
    to learn what it holds, and records what it finds in the settings
    object's instrument and effect lists.

    A scan runs on the message thread as one long call under a progress
    window whose Cancel button works because the message loop runs for a
    moment between candidates. While a candidate loads, its file stands in
    the dead-man's-pedal file beside the settings, so one that takes the
    program down is blacklisted and never loaded again by a later scan.
    At the end the user learns which files failed to load and how many
    stored patches use the plug-ins that are now missing.
*/
class PluginScanner
{
public:
    /** Reads the VST search path from the settings (the VST format's
        default folders when none is stored).
    */
    explicit PluginScanner (KVContext* context);
    virtual ~PluginScanner();

    /** Runs a whole scan and returns when it has ended and any report was
        closed. With a file or a description only that plug-in is scanned
        again; otherwise new-only scans what is not listed yet, and a full
        rescan empties the lists and loads every candidate. A module that
        crashed a scan is loaded again only by a rescan of its file.
    */
    void scanForPlugins (bool newOnly, juce::File* fileToRescan, juce::PluginDescription* descriptionToRescan);

    /** Hook for each candidate the scan found a description for: adds it to
        the settings object's list of its kind.
    */
    virtual void addScannedPlugin (const juce::PluginDescription& description);

    /** Hook for a cancelled scan: the lists come back from their backups. */
    virtual void restoreBackupLists();

    /** The file where the candidate being loaded is written down. */
    static juce::File getDeadMansPedalFile();

protected:
    KVContext* context = nullptr;
    juce::AudioPluginFormat* format = nullptr;

    /** The folders of the VST pass; a derived class may replace them before a scan. */
    juce::FileSearchPath searchPath;

private:
    class ProgressWindow;

    void takeOverList (int kind, juce::KnownPluginList& working);

    /** Tests the pass's candidates one by one, passing over the modules that
        crashed a scan; false when the user cancelled.
    */
    bool runPass (juce::PluginDirectoryScanner& scanner, juce::KnownPluginList& working,
                  const juce::StringArray& crashed, const juce::String& label, bool singlePlugin, int loopMs,
                  ProgressWindow& window);

    /** The modules written down in the crash record. */
    static juce::StringArray readCrashedModules (const juce::File& deadMansPedal);

    /** Takes one module out of the crash record, so that it is tried again. */
    static void forgetCrash (const juce::File& deadMansPedal, const juce::String& file);
    void showReport (const juce::StringArray& failedVst, const juce::StringArray& failedVst3);

    JUCE_DECLARE_NON_COPYABLE (PluginScanner)
};
