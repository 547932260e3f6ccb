// The plug-in side of AppSettings: formats, known-plug-in lists and the
// plug-in state folders.
#include "AppSettings.h"

void AppSettings::addPluginFormats() {}
void AppSettings::moveLegacyStateFolders() {}
void AppSettings::loadKnownPluginLists() {}
void AppSettings::copyOldPluginStateFiles (const juce::File&) {}
void AppSettings::deleteOrphanedStateFilesAndMapFolders() {}
