/*
 * Works out paths afresh on each call from environment variables, keeping no state, so a changed
 * variable counts from the next call. The override is asked first and beats the XDG variables. The
 * paths returned may not exist yet.
 */
#include "KVPaths.h"

namespace
{
    juce::File fromEnvironment (const char* variable, const juce::String& fallbackBelowHome)
    {
        auto value = juce::SystemStats::getEnvironmentVariable (variable, {});

        // Unset, empty and relative values fall through to the home folder, since juce::File needs
        // an absolute path.
        if (juce::File::isAbsolutePath (value))
            return juce::File (value);

        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (fallbackBelowHome);
    }

    juce::File dataRootOverride()
    {
        auto value = juce::SystemStats::getEnvironmentVariable ("KORVELLINE_DATA_ROOT", {});
        // A relative value counts as unset; callers recognise the default File as no override.
        return juce::File::isAbsolutePath (value) ? juce::File (value) : juce::File();
    }
}

juce::File KVPaths::userDataRoot()
{
    auto root = dataRootOverride();

    if (root != juce::File())
        return root.getChildFile ("user");

    return fromEnvironment ("XDG_CONFIG_HOME", ".config");
}

juce::File KVPaths::commonDataRoot()
{
    auto root = dataRootOverride();

    if (root != juce::File())
        return root.getChildFile ("common");

    return fromEnvironment ("XDG_DATA_HOME", ".local/share");
}

juce::File KVPaths::fileFor (const juce::PropertiesFile::Options& options)
{
    // Legal names lose their slashes: "a/b" becomes "ab", one folder below the root.
    auto folder = (options.commonToAllUsers ? commonDataRoot() : userDataRoot())
                      .getChildFile (juce::File::createLegalFileName (options.folderName));

    auto name = options.applicationName;

    // Leading full stops go, so "settings" and ".settings" both turn "App" into "App.settings".
    if (options.filenameSuffix.isNotEmpty())
        name << "." << options.filenameSuffix.trimCharactersAtStart (".");

    return folder.getChildFile (juce::File::createLegalFileName (name));
}

juce::File KVPaths::temporaryFolder()
{
    auto root = dataRootOverride();

    if (root != juce::File())
        return root.getChildFile ("tmp");

    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

juce::String KVPaths::systemLockName (const juce::String& lockName)
{
    auto root = dataRootOverride();

    // JUCE places the lock with File::getChildFile, which takes an absolute
    // path as it is.
    if (root != juce::File())
        return root.getChildFile (lockName).getFullPathName();

    return lockName;
}
