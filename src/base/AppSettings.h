#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "SettingsFiles.h"

/** Compares two dotted decimal version texts field by field: 1 when a is
    newer, -1 when b is newer, 0 when they are equal. A missing field counts
    as 0.
*/
int compareVersions (const juce::String& a, const juce::String& b);

/** Index of the first description in the list that matches the given one as
    plug-in references match, -1 when none does.
*/
int indexOfPluginDescription (const juce::PluginDescription& description, const juce::KnownPluginList& list);

/** The one process-wide settings object: the user settings file with its
    all-users twin, typed accessors over them, the folders beside them, and
    the plug-in formats, known-plug-in lists and plug-in state folders.
*/
class AppSettings : public juce::ReferenceCountedObject
{
public:
    /** The object, built on first use. A call made while it is being built
        (from anything its constructor reaches) is a programming error.
    */
    static AppSettings* getInstance();

    /** Destroys the object so that the next getInstance builds a fresh one.
        The program itself never does this; tests use it between data roots.
    */
    static void deleteInstance();

    ~AppSettings() override;

    /** For a copy of the program started while another runs: the settings are
        read, but no settings file is written and nothing beside them is moved
        or removed, since the copy that runs first owns them. Set before the
        object is first built.
    */
    static void setReadOnly (bool shouldBeReadOnly);
    static bool isReadOnly();

    static juce::PropertiesFile::Options getPropertiesOptions();
    static juce::PropertiesFile::Options getFactorySettingsOptions();

    /** The folder of the factory settings file, where the audition files live. */
    static juce::String getDataFolder();

    juce::String getSettingsFolder() const;
    juce::String getFactorySettingsFolder() const;
    juce::File getUserSettingsFile() const;
    juce::File getFactorySettingsFile() const;

    /** The user settings; a key they lack is read from the all-users twin. */
    SettingsFile* getUserSettings();

    /** Writes both files now if they have changes. */
    bool saveNow();

    //==============================================================================
    juce::String getValue (const juce::String& key, const juce::String& defaultValue = {});
    void setValue (const juce::String& key, const juce::String& value);

    bool getBool (const juce::String& key, bool defaultValue);
    void setBool (const juce::String& key, bool value);

    int getCacheSize();
    void setCacheSize (int size);

    bool isUpdateCheckDue();
    void setLastCheckForUpdateTime();

    void saveComponentLayout (const juce::String& name, int x, int y, int w, int h,
                              int zoom, int splitter1, int splitter2);
    void restoreComponentLayout (const juce::String& name, int& x, int& y, int& w, int& h,
                                 int& zoom, int& splitter1, int& splitter2);

    /** Writes the text as name + ".txt" in the settings folder with CR LF line
        ends. Returns false when there is no user file yet or the write failed.
    */
    bool writeTextFile (const juce::String& name, const juce::String& text);

    bool saveSettingsBackup (const juce::String& name);
    void restoreSettingsBackup (const juce::String& name);

    /** Asks for a file and copies the user settings file there. */
    bool exportSettingsFile();

    static juce::String getAllowedNameCharacters();
    static juce::String getLastPluginScanPathKey()      { return "lastPluginScanPath_VST64"; }

    //==============================================================================
    // Plug-ins: formats, the known-plug-in lists of the instrument slots and of
    // the guitar-effects (VGR) slot, their blacklists, backups and scan flags.
    juce::AudioPluginFormatManager& getFormatManager()  { return formatManager; }

    /** The format at that index (VST, VST3, Internal), none past the end. */
    juce::AudioPluginFormat* getFormat (int index);

    /** Kind 1: the effect list; any other kind: the instrument list. */
    juce::KnownPluginList& getPluginList (int kind);

    /** Adds the description to its list (instruments or effects), sorts and stores it. */
    void addScannedPlugin (const juce::PluginDescription& description);
    void removePluginType (const juce::PluginDescription& description);
    void clearPluginLists();

    /** A file the instrument list knows is blacklisted there only, one the
        effect list knows there only, any other file on both lists.
    */
    void setPluginBlacklisted (bool add, const juce::String& pluginFile);
    void addPluginToBlacklist (const juce::String& pluginFile)        { setPluginBlacklisted (true, pluginFile); }
    void removePluginFromBlacklist (const juce::String& pluginFile)   { setPluginBlacklisted (false, pluginFile); }
    void removeFromBlacklists (const juce::String& pluginFile);
    bool isPluginBlacklisted (const juce::PluginDescription& description);

    /** The description's file or identifier, or else that of the first known
        plug-in of its list that matches it; empty when none does.
    */
    juce::String resolvePluginFile (const juce::PluginDescription& description);
    int getPluginUid (const juce::PluginDescription& description);

    /** Whether the plug-in is known and still exists where its format looks. */
    bool isKnownPlugin (const juce::PluginDescription& description);

    /** The description of the program's own hardware-synth plug-in, which
        the internal format makes.
    */
    juce::PluginDescription getHardwareSynthDescription();

    std::unique_ptr<juce::AudioPluginInstance> createPluginInstance (const juce::PluginDescription& description,
                                                                     double sampleRate, int blockSize,
                                                                     juce::String& errorMessage);

    void backupPluginLists();
    void restorePluginListBackups();
    void removePluginListBackups();

    void setPluginScanContinue (bool shouldContinue);
    void setPluginScanComplete (bool isComplete);

    //==============================================================================
    // Plug-in state files: each name maps to the folder that holds it, the
    // factory's "PluginState" or the user's.
    juce::File getPluginStateFile (const juce::String& fileName);
    juce::String findPluginStateFolder (const juce::String& fileName) const;
    void setPluginStateFolder (const juce::String& fileName, const juce::String& folder);
    bool hasPluginStateFolder (const juce::String& fileName) const;
    bool deletePluginStateFile (const juce::String& fileName);

    juce::String loadAuditionInfo (const juce::String& patchName);
    juce::File getAuditionMidiFile (const juce::String& patchName);

    /** While one lives, loadAuditionInfo on the same thread answers from one
        listing of the "Audition" folder taken when it was made, instead of
        looking for a file per patch: for reading many patches at once.
    */
    class ScopedAuditionListing
    {
    public:
        ScopedAuditionListing();
        ~ScopedAuditionListing();

        bool contains (const juce::String& fileName) const   { return fileNames.contains (fileName); }

    private:
        juce::HashMap<juce::String, bool> fileNames;
        ScopedAuditionListing* previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedAuditionListing)
    };

private:
    AppSettings();

    juce::File settingsFileNamed (const juce::String& name, const juce::String& extension) const;
    void installTemplatePatches();
    void migrateOldInstallation (const juce::File& oldUserFile);

    // Plug-in side of the object; these run at the start-up steps that name them.
    void addPluginFormats();
    void moveLegacyStateFolders();
    void loadKnownPluginLists();
    void copyOldPluginStateFiles (const juce::File& oldSettingsFolder);
    void deleteOrphanedStateFilesAndMapFolders();

    juce::KnownPluginList& listFor (const juce::PluginDescription& description);

    /** The description with the file and, when it has neither identifier,
        the identifiers of the known plug-in it matches.
    */
    juce::PluginDescription completePluginDescription (const juce::PluginDescription& description);
    void storePluginList (juce::KnownPluginList& list);
    juce::File userStateFolder() const;

    std::unique_ptr<SettingsFiles> properties;
    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList pluginList;
    juce::KnownPluginList vgrPluginList;
    juce::HashMap<juce::String, juce::String> stateFolderMap { 101 };

    juce::File userSettingsFile, factorySettingsFile;

    JUCE_DECLARE_NON_COPYABLE (AppSettings)
};
