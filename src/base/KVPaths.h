#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Where the program keeps its files on this platform.

    The per-user folders live under $XDG_CONFIG_HOME (default ~/.config), the
    all-users folders under $XDG_DATA_HOME (default ~/.local/share). When
    KORVELLINE_DATA_ROOT is set, all of them live under that one folder instead,
    which is how every test gets a fresh, private place for its files.
*/
namespace KVPaths
{
    /** The folder that holds the per-user application-data folders. */
    juce::File userDataRoot();

    /** The folder that holds the all-users application-data folders. */
    juce::File commonDataRoot();

    /** The properties file that a set of options names: the options' folder name
        inside the per-user or the all-users root, then the application name,
        a full stop and the suffix.
    */
    juce::File fileFor (const juce::PropertiesFile::Options& options);

    /** Where temporary files of the program go. */
    juce::File temporaryFolder();

    /** The name to give juce::InterProcessLock for a machine-wide lock: the
        name itself, which JUCE keeps as a file in /var/tmp, or, while
        KORVELLINE_DATA_ROOT is set, the full path of a file of that name in the
        root, so that copies that keep their files apart (every test process)
        keep their locks apart too.
    */
    juce::String systemLockName (const juce::String& lockName);
}
