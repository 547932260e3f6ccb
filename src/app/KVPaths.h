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
}
