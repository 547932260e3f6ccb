/*
 * Opens the user settings file and its all-users twin on first request, and moves a file that
 * cannot be read out of the way before starting with empty values. Both getters go through
 * openFiles, which builds whichever file is missing and links the twin in as the user file's
 * fallback. That link is a plain pointer, so the user file has to be destroyed before the twin.
 */
#include "SettingsFiles.h"
#include "KVLog.h"
#include "KVPaths.h"
#include "UserPresenter.h"

namespace
{
    void tellSetAside (const juce::File& file, const juce::File& aside, const juce::String& damage)
    {
        auto text = "The settings file \"" + file.getFullPathName() + "\" could not be read (" + damage + ").\n"
                  + (aside != juce::File() ? "It has been set aside as \"" + aside.getFileName() + "\"; "
                                           : juce::String ("It could not be set aside; "))
                  + "the program starts from default settings.";

        logWithTimestamp (text);

        // Without a message manager the log line is all there is. The window is posted rather than
        // shown here, so that opening a file does not wait for the user.
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            juce::MessageManager::callAsync ([text] { UserPresenter::get().tell ("Damaged Settings File", text, "OK"); });
    }
}

SettingsFiles::SettingsFiles (const juce::PropertiesFile::Options& userOptions)
    : options (userOptions)
{
}

SettingsFiles::~SettingsFiles()
{
    // Members are destroyed in reverse order of declaration, which would delete the twin while the
    // user file still pointed at it; closeFiles takes them in the right order.
    closeFiles();
}

void SettingsFiles::openFiles()
{
    if (userProps == nullptr)
    {
        auto userOptions = options;
        userOptions.commonToAllUsers = false;
        userProps = open (KVPaths::fileFor (userOptions), userOptions);
    }

    if (commonProps == nullptr)
    {
        auto commonOptions = options;
        commonOptions.commonToAllUsers = true;
        commonProps = open (KVPaths::fileFor (commonOptions), commonOptions);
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
    return (userProps == nullptr || userProps->saveIfNeeded())
        && (commonProps == nullptr || commonProps->saveIfNeeded());
}

void SettingsFiles::closeFiles()
{
    userProps.reset();
    commonProps.reset();
}

std::unique_ptr<SettingsFile> SettingsFiles::open (const juce::File& file,
                                                   const juce::PropertiesFile::Options& options)
{
    auto opened = std::make_unique<SettingsFile> (file, options);
    const auto damage = opened->getDamage();

    if (damage.isEmpty())
        return opened;

    // A free name is picked, so a file set aside earlier is not overwritten.
    auto aside = file.getSiblingFile (file.getFileName() + ".damaged").getNonexistentSibling (false);

    // A file that may not be written is not moved either.
    if (options.doNotSave || ! file.moveFileTo (aside))
    {
        // Left where it is, unread: the settings live in memory only, and
        // saving them fails rather than overwriting what the file holds.
        tellSetAside (file, {}, damage);
        return std::make_unique<SettingsFile> (juce::File(), options);
    }

    tellSetAside (file, aside, damage);
    return std::make_unique<SettingsFile> (file, options);   // no file there now: the values start empty
}
