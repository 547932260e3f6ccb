#pragma once

#include "SettingsFile.h"

/** The user settings file and its all-users twin, opened on first use, with
    the twin as the fallback of the user file: what juce::ApplicationProperties
    does, but with the files placed by KVPaths rather than by JUCE's Linux
    defaults (a hidden folder in the home directory and /var/lib).
*/
class SettingsFiles
{
public:
    explicit SettingsFiles (const juce::PropertiesFile::Options& userOptions);
    ~SettingsFiles();

    /** The user file; a key it lacks is read from the all-users twin. */
    SettingsFile* getUserSettings();

    /** The all-users twin. */
    SettingsFile* getCommonSettings();

    /** Writes the user file if it has changes; then, if that worked or there is
        no user file, writes the twin if it has changes.
    */
    bool saveIfNeeded();

    /** Writes pending changes and closes both files. */
    void closeFiles();

    /** Opens a settings file. A damaged file (see SettingsFile::getDamage)
        is renamed aside (nothing in it is lost), the user is told, and the
        settings start from their defaults. Every settings file the program
        reads as its own settings goes through here.
    */
    static std::unique_ptr<SettingsFile> open (const juce::File& file,
                                               const juce::PropertiesFile::Options& options);

private:
    void openFiles();

    juce::PropertiesFile::Options options;
    std::unique_ptr<SettingsFile> userProps, commonProps;

    JUCE_DECLARE_NON_COPYABLE (SettingsFiles)
};
