#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "SettingsFiles.h"

/** Compares two dotted decimal version texts field by field: 1 when a is
    newer, -1 when b is newer, 0 when they are equal. A missing field counts
    as 0.
*/
int compareVersions (const juce::String& a, const juce::String& b);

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

    static juce::PropertiesFile::Options getPropertiesOptions();
    static juce::PropertiesFile::Options getFactorySettingsOptions();

    /** The folder of the factory settings file, where the audition files live. */
    static juce::String getDataFolder();

    juce::String getSettingsFolder() const;
    juce::String getFactorySettingsFolder() const;
    juce::File getUserSettingsFile() const;
    juce::File getFactorySettingsFile() const;

    /** The user settings; a key they lack is read from the all-users twin. */
    juce::PropertiesFile* getUserSettings();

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
    juce::AudioPluginFormatManager& getFormatManager()  { return formatManager; }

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

    std::unique_ptr<SettingsFiles> properties;
    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList pluginList;
    juce::KnownPluginList vgrPluginList;
    juce::HashMap<juce::String, juce::String> stateFolderMap { 101 };

    juce::File userSettingsFile, factorySettingsFile;

    JUCE_DECLARE_NON_COPYABLE (AppSettings)
};
