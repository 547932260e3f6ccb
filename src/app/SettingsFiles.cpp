/*
 * Keeps two settings files made from one set of options, one per user and one common to all users.
 * Either getter opens both, and a key missing from the user's file is then looked up in the common
 * one. After a close, the next getter opens them again.
 */
#include "SettingsFiles.h"
#include "KVPaths.h"

SettingsFiles::SettingsFiles (const juce::PropertiesFile::Options& userOptions)
    : options (userOptions)
{
}

SettingsFiles::~SettingsFiles()
{
    closeFiles();
}

void SettingsFiles::openFiles()
{
    if (userProps == nullptr)
    {
        auto userOptions = options;
        userOptions.commonToAllUsers = false;
        userProps = std::make_unique<SettingsFile> (KVPaths::fileFor (userOptions), userOptions);
    }

    if (commonProps == nullptr)
    {
        auto commonOptions = options;
        commonOptions.commonToAllUsers = true;
        commonProps = std::make_unique<SettingsFile> (KVPaths::fileFor (commonOptions), commonOptions);
    }

    userProps->setFallbackPropertySet (commonProps.get());
}

SettingsFile* SettingsFiles::getUserSettings()
{
    openFiles();
    return userProps.get();
}

SettingsFile* SettingsFiles::getCommonSettings()
{
    openFiles();
    return commonProps.get();
}

bool SettingsFiles::saveIfNeeded()
{
    // A file that is not open counts as saved. If the user file fails to save, the common one is
    // not tried.
    return (userProps == nullptr || userProps->saveIfNeeded())
        && (commonProps == nullptr || commonProps->saveIfNeeded());
}

void SettingsFiles::closeFiles()
{
    // The user file goes first because it holds a plain pointer to the common one as its fallback.
    userProps.reset();
    commonProps.reset();
}
