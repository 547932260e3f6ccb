#include "DataRoot.h"
#include "base/AppSettings.h"

#include <unistd.h>

juce::File DataRoot::enter()
{
    AppSettings::deleteInstance();

    // Test programs run side by side: a folder per process, or two of them
    // can pick the same free name and share one data root.
    auto fresh = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("kvtest")
                     .getChildFile ("process-" + juce::String ((int) getpid()))
                     .getNonexistentChildFile ("root", {}, false);
    fresh.createDirectory();
    setenv ("KORVELLINE_DATA_ROOT", fresh.getFullPathName().toRawUTF8(), 1);
    return fresh;
}

void DataRoot::leave (const juce::File& dataRoot)
{
    AppSettings::deleteInstance();
    dataRoot.deleteRecursively();
    dataRoot.getParentDirectory().deleteFile();   // only when no other root of this process is left
    unsetenv ("KORVELLINE_DATA_ROOT");
}
