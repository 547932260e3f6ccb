// The plug-in side of AppSettings: formats, known-plug-in lists and the
// plug-in state folders.
#include "base/AppSettings.h"
#include "base/GuardedXml.h"
#include "InternalPluginFormat.h"
#include "patches/record/PluginRef.h"

namespace
{
    // The number becomes part of the key, giving "pluginList64" and "pluginVGRList_64"; with the
    // suffix the backups are stored under "pluginList64_backup" and "pluginVGRList_64_backup".
    const juce::String instrumentListKey = "pluginList" + juce::String (64);
    const juce::String effectListKey = "pluginVGRList_" + juce::String (64);
    const juce::String backupSuffix = "_backup";

    constexpr auto sortOrder = juce::KnownPluginList::sortAlphabetically;

    const char* const stateFolderName = "PluginState";

    // The search is not recursive, so files in subfolders are neither copied, mapped nor deleted
    // by the methods that use it.
    juce::Array<juce::File> filesDirectlyIn (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, false, "*");
    }

    // A file of the same name in the target is replaced, so when several sources are copied in
    // turn, the last one wins.
    void copyFilesDirectlyInto (const juce::File& source, const juce::File& target)
    {
        for (auto& f : filesDirectlyIn (source))
            f.copyFileTo (target.getChildFile (f.getFileName()));
    }

    /** The file of that name directly in the folder. Names come from patches
        and devices: path separators are removed, and the name is never read as
        a path of its own ("..", or a leading "~" for a home folder).
    */
    juce::File childNamed (const juce::File& folder, const juce::String& name)
    {
        // Without separators "../x" becomes "..x", an ordinary file name. Only the empty name, "."
        // and ".." could still mean a folder, and those become "_".
        auto safe = name.removeCharacters ("/\\");

        if (safe.isEmpty() || safe == "." || safe == "..")
            safe = "_";

        return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + safe);
    }

    /** The patch a state file belongs to: its name is the patch name, "_", the
        slot number and the extension. The patch name itself may hold "_", so
        the slot is what follows the last one. False when the name does not
        have this form.
    */
    bool patchNameOfStateFile (const juce::File& file, juce::String& patchName)
    {
        auto stem = file.getFileNameWithoutExtension();
        auto separator = stem.lastIndexOfChar ('_');

        if (separator < 0)
            return false;

        // For "Warm_Pad_3.kvi" the stem is "Warm_Pad_3", the last "_" is at index 8, the slot is
        // "3" and the patch name "Warm_Pad".
        auto slot = stem.substring (separator + 1);

        // The empty slot needs its own test, because containsOnly is true for an empty string and
        // "Pad_" would otherwise pass as a state file.
        if (slot.isEmpty() || ! slot.containsOnly ("0123456789"))
            return false;

        patchName = stem.substring (0, separator);
        return true;
    }
}

// Finds the first entry that PluginRef considers the same plug-in, or -1. The index fits the list
// only as long as it isn't changed or sorted, so callers use it at once.
int indexOfPluginDescription (const juce::PluginDescription& description, const juce::KnownPluginList& list)
{
    const PluginRef held (description);
    auto types = list.getTypes();

    // The list is a local copy, so the entries' addresses mean nothing here; the comparison goes
    // through PluginRef, built from the description.
    for (int i = 0; i < types.size(); ++i)
        if (&types.getReference (i) == held)
            return i;

    return -1;
}

//==============================================================================
void AppSettings::addPluginFormats()
{
    formatManager.addFormat (new juce::VSTPluginFormat());
    formatManager.addFormat (new juce::VST3PluginFormat());
    formatManager.addFormat (new InternalPluginFormat());
}

juce::AudioPluginFormat* AppSettings::getFormat (int index)
{
    return juce::isPositiveAndBelow (index, formatManager.getNumFormats()) ? formatManager.getFormat (index)
                                                                           : nullptr;
}

// Kind 1 is the effect list; any other value gives the instrument list, so there is no failing
// case.
juce::KnownPluginList& AppSettings::getPluginList (int kind)
{
    return kind == 1 ? vgrPluginList : pluginList;
}

juce::KnownPluginList& AppSettings::listFor (const juce::PluginDescription& description)
{
    return description.isInstrument ? pluginList : vgrPluginList;
}

// Writes the list, blacklist included, under its own settings key. The key is chosen by the list's
// address, so pass one of the two members by reference: a copy would be stored as the instrument
// list. The value is only set here; callers follow with saveNow, so that several lists can share
// one save.
void AppSettings::storePluginList (juce::KnownPluginList& list)
{
    auto xml = list.createXml();
    getUserSettings()->setValue (&list == &vgrPluginList ? effectListKey : instrumentListKey, xml.get());
}

//==============================================================================
void AppSettings::addScannedPlugin (const juce::PluginDescription& description)
{
    auto& list = listFor (description);
    // addType overwrites an entry that describes the same plug-in, so scanning a plug-in again
    // does not duplicate it.
    list.addType (description);
    list.sort (sortOrder, true);
    storePluginList (list);
    saveNow();
}

void AppSettings::removePluginType (const juce::PluginDescription& description)
{
    // Both lists are tried whatever the description's isInstrument says; removing a type that a
    // list doesn't hold changes nothing.
    for (auto* list : { &pluginList, &vgrPluginList })
    {
        list->removeType (description);
        storePluginList (*list);
    }

    saveNow();
}

void AppSettings::clearPluginLists()
{
    for (auto* list : { &pluginList, &vgrPluginList })
    {
        list->clear();
        // clear only drops the types; the blacklist is kept separately and would otherwise go on
        // excluding files from the next scan.
        list->clearBlacklistedFiles();
        storePluginList (*list);
    }

    saveNow();
}

// Adding goes to the list that knows the file, the instrument list being asked first. A file that
// neither list knows goes to both, since nothing tells which kind it is. Removing looks in both
// lists. An empty file name is ignored.
void AppSettings::setPluginBlacklisted (bool add, const juce::String& pluginFile)
{
    if (pluginFile.isEmpty())
        return;

    if (add)
    {
        if (pluginList.getTypeForFile (pluginFile) != nullptr)
        {
            pluginList.addToBlacklist (pluginFile);
            storePluginList (pluginList);
        }
        else if (vgrPluginList.getTypeForFile (pluginFile) != nullptr)
        {
            vgrPluginList.addToBlacklist (pluginFile);
            storePluginList (vgrPluginList);
        }
        else
        {
            for (auto* list : { &pluginList, &vgrPluginList })
            {
                list->addToBlacklist (pluginFile);
                storePluginList (*list);
            }
        }
    }
    else
    {
        for (auto* list : { &pluginList, &vgrPluginList })
        {
            // Only a list that really held the file is changed and stored again.
            if (list->getBlacklistedFiles().contains (pluginFile))
            {
                list->removeFromBlacklist (pluginFile);
                storePluginList (*list);
            }
        }
    }

    saveNow();
}

void AppSettings::removeFromBlacklists (const juce::String& pluginFile)
{
    for (auto* list : { &pluginList, &vgrPluginList })
    {
        list->removeFromBlacklist (pluginFile);
        storePluginList (*list);
    }

    saveNow();
}

bool AppSettings::isPluginBlacklisted (const juce::PluginDescription& description)
{
    // Blacklists hold files, not descriptions, so a description without a file is first looked up
    // in the known list. If that fails too, the empty string is what gets looked for.
    auto file = resolvePluginFile (description);
    return listFor (description).getBlacklistedFiles().contains (file);
}

// The description's own file wins; otherwise the known entry's file is used, and the result is
// empty when the plug-in isn't known.
juce::String AppSettings::resolvePluginFile (const juce::PluginDescription& description)
{
    if (description.fileOrIdentifier.isNotEmpty())
        return description.fileOrIdentifier;

    auto& list = listFor (description);
    auto index = indexOfPluginDescription (description, list);
    return index >= 0 ? list.getTypes()[index].fileOrIdentifier : juce::String();
}

// Works like resolvePluginFile for the older identifier, where 0 stands for missing, both in the
// description and in the result.
int AppSettings::getPluginUid (const juce::PluginDescription& description)
{
    if (description.deprecatedUid != 0)
        return description.deprecatedUid;

    auto& list = listFor (description);
    auto index = indexOfPluginDescription (description, list);
    return index >= 0 ? list.getTypes()[index].deprecatedUid : 0;
}

juce::PluginDescription AppSettings::completePluginDescription (const juce::PluginDescription& description)
{
    juce::PluginDescription plugin (description);

    // Internal plug-ins have no entry to be completed from and go back as they came.
    if (plugin.pluginFormatName == "Internal")
        return plugin;

    // A slot's reference names its plug-in but may lack the file and, when it
    // came from a comma-separated row, the identifiers that a format needs to
    // pick the plug-in out of its module: both come from the known list.
    if (plugin.fileOrIdentifier.isEmpty() || plugin.uniqueId == 0)
    {
        auto& list = listFor (description);
        auto index = indexOfPluginDescription (description, list);

        if (index >= 0)
        {
            const auto known = list.getTypes()[index];

            if (plugin.fileOrIdentifier.isEmpty())
                plugin.fileOrIdentifier = known.fileOrIdentifier;

            // The two identifiers are taken together, and only when both are missing. A
            // description that already has one of them keeps it, so identifiers from two sources
            // are never mixed.
            if (plugin.uniqueId == 0 && plugin.deprecatedUid == 0)
            {
                plugin.uniqueId = known.uniqueId;
                plugin.deprecatedUid = known.deprecatedUid;
            }
        }
    }

    return plugin;
}

bool AppSettings::isKnownPlugin (const juce::PluginDescription& description)
{
    auto plugin = completePluginDescription (description);

    // A plug-in that is still without a file after completion wasn't found in the known list, so
    // there is nothing for the format to check on disk. Internal plug-ins are exempt, as their
    // format answers for them.
    if (plugin.pluginFormatName != "Internal" && plugin.fileOrIdentifier.isEmpty())
        return false;

    return formatManager.doesPluginStillExist (plugin);
}

juce::PluginDescription AppSettings::getHardwareSynthDescription()
{
    // The description is copied into the return value before the temporary format is destroyed at
    // the end of the statement.
    return *InternalPluginFormat().getDescription (InternalPluginFormat::hardwareSynth);
}

std::unique_ptr<juce::AudioPluginInstance> AppSettings::createPluginInstance (const juce::PluginDescription& description,
                                                                              double sampleRate, int blockSize,
                                                                              juce::String& errorMessage)
{
    // The description is completed first, because a slot's reference may lack the file or
    // identifiers that the format needs to load it.
    return formatManager.createPluginInstance (completePluginDescription (description), sampleRate, blockSize,
                                               errorMessage);
}

//==============================================================================
void AppSettings::backupPluginLists()
{
    for (auto* list : { &pluginList, &vgrPluginList })
    {
        // An empty list writes no backup, so one stored earlier under that key stays as it was.
        if (list->getNumTypes() > 0)
        {
            list->sort (sortOrder, true);
            auto xml = list->createXml();
            getUserSettings()->setValue ((list == &vgrPluginList ? effectListKey : instrumentListKey) + backupSuffix,
                                         xml.get());
        }
    }

    saveNow();
}

void AppSettings::restorePluginListBackups()
{
    for (auto* list : { &pluginList, &vgrPluginList })
    {
        auto key = list == &vgrPluginList ? effectListKey : instrumentListKey;

        // A list without a readable backup keeps its present contents.
        if (auto xml = GuardedXml::parse (getUserSettings()->getValue (key + backupSuffix)))
        {
            // This replaces the whole list, types and blacklist alike, rather than merging the
            // backup into it.
            list->recreateFromXml (*xml);
            list->sort (sortOrder, true);
            storePluginList (*list);
        }
    }

    // The restored lists are saved before the backups are removed, so an interruption between the
    // two steps still leaves the backups in the settings.
    saveNow();
    removePluginListBackups();
}

void AppSettings::removePluginListBackups()
{
    getUserSettings()->removeValue (instrumentListKey + backupSuffix);
    getUserSettings()->removeValue (effectListKey + backupSuffix);
    saveNow();
}

void AppSettings::setPluginScanContinue (bool shouldContinue)
{
    getUserSettings()->setValue ("pluginScanContinue64", juce::var (shouldContinue));
    saveNow();
}

void AppSettings::setPluginScanComplete (bool isComplete)
{
    getUserSettings()->setValue ("pluginScanComplete64", juce::var (isComplete));
    saveNow();
}

//==============================================================================
juce::File AppSettings::userStateFolder() const
{
    return userSettingsFile.getSiblingFile (stateFolderName);
}

// A name that is already mapped resolves to its folder, which may be the factory one. An unknown
// name is assigned to the user's state folder and remembered, so later calls return the same
// place. The file itself is not created.
juce::File AppSettings::getPluginStateFile (const juce::String& fileName)
{
    auto mapped = findPluginStateFolder (fileName);

    if (mapped.isNotEmpty())
        return childNamed (juce::File (mapped), fileName);

    auto folder = userStateFolder();
    folder.createDirectory();

    auto file = childNamed (folder, fileName);
    file.getParentDirectory().createDirectory();
    setPluginStateFolder (fileName, folder.getFullPathName());
    return file;
}

juce::String AppSettings::findPluginStateFolder (const juce::String& fileName) const
{
    // A name that isn't in the map yields an empty string, which the callers read as "no folder".
    return stateFolderMap[fileName];
}

void AppSettings::setPluginStateFolder (const juce::String& fileName, const juce::String& folder)
{
    stateFolderMap.set (fileName, folder);
}

bool AppSettings::hasPluginStateFolder (const juce::String& fileName) const
{
    return fileName.isNotEmpty() && findPluginStateFolder (fileName).isNotEmpty();
}

// Returns true only when the name was mapped and its file was there. If the file is missing, the
// mapping stays.
bool AppSettings::deletePluginStateFile (const juce::String& fileName)
{
    if (! hasPluginStateFolder (fileName))
        return false;

    auto file = childNamed (juce::File (findPluginStateFolder (fileName)), fileName);

    if (! file.existsAsFile())
        return false;

    file.deleteFile();
    stateFolderMap.remove (fileName);
    return true;
}

namespace
{
    // One pointer per thread: a listing affects only loadAuditionInfo calls made on the thread
    // that created it, and must be destroyed on that same thread.
    thread_local AppSettings::ScopedAuditionListing* auditionListing = nullptr;

    juce::File auditionFolder()     { return juce::File (AppSettings::getDataFolder()).getChildFile ("Audition"); }
}

// Takes a snapshot of the audition folder's file names for as long as the object lives. Listings
// may be nested: each remembers the one before it and puts it back, so they must end in reverse
// order of creation.
AppSettings::ScopedAuditionListing::ScopedAuditionListing()
    : fileNames (257), previous (auditionListing)
{
    for (auto& file : filesDirectlyIn (auditionFolder()))
        fileNames.set (file.getFileName(), true);

    auditionListing = this;
}

AppSettings::ScopedAuditionListing::~ScopedAuditionListing()
{
    auditionListing = previous;
}

juce::String AppSettings::loadAuditionInfo (const juce::String& patchName)
{
    auto file = childNamed (auditionFolder(), patchName + ".info");

    // Within a listing the snapshot answers whether the file exists, which spares a disk access
    // for every patch without one. A file added after the snapshot was taken is not seen until the
    // listing ends.
    if (auditionListing != nullptr)
        return auditionListing->contains (file.getFileName()) ? file.loadFileAsString() : juce::String();

    return file.existsAsFile() ? file.loadFileAsString() : juce::String();
}

juce::File AppSettings::getAuditionMidiFile (const juce::String& patchName)
{
    return childNamed (juce::File (getDataFolder()).getChildFile ("Audition"), patchName + ".mid");
}

//==============================================================================
void AppSettings::moveLegacyStateFolders()
{
    // The order matters for files of the same name: those from "VgrSettings" are copied last and
    // replace those from "ViSettings". Since the old folders are deleted afterwards, a later start
    // finds nothing to move.
    for (auto* legacyName : { "ViSettings", "VgrSettings" })
    {
        auto legacy = userSettingsFile.getSiblingFile (legacyName);

        if (! legacy.isDirectory())
            continue;

        auto target = userStateFolder();
        target.createDirectory();
        copyFilesDirectlyInto (legacy, target);
        legacy.deleteRecursively();
    }
}

void AppSettings::loadKnownPluginLists()
{
    juce::StringArray crashed;
    auto crashedFile = userSettingsFile.getSiblingFile ("RecentlyCrashedPluginsList");

    if (crashedFile.existsAsFile())
        crashedFile.readLines (crashed);

    crashed.removeEmptyStrings (true); // also lines of blanks only

    for (auto* list : { &pluginList, &vgrPluginList })
    {
        if (auto xml = GuardedXml::parse (getUserSettings()->getValue (list == &vgrPluginList ? effectListKey : instrumentListKey)))
        {
            list->recreateFromXml (*xml);
            list->sort (sortOrder, true);
        }

        // Must come after recreateFromXml, which resets the blacklist. Each crashed file goes into
        // both lists, as its line doesn't say whether it is an instrument or an effect.
        for (auto& line : crashed)
            list->addToBlacklist (line);

        bool removedAny = false;

        // getTypes returns a copy, so removing entries from the list doesn't disturb this loop.
        for (auto& type : list->getTypes())
        {
            if (list->getBlacklistedFiles().contains (type.fileOrIdentifier))
            {
                list->removeType (type);
                removedAny = true;
            }
        }

        // Stored only if something may have changed; this method leaves the saving to others.
        if (! crashed.isEmpty() || removedAny)
            storePluginList (*list);
    }
}

void AppSettings::copyOldPluginStateFiles (const juce::File& oldSettingsFolder)
{
    auto target = userStateFolder();
    target.createDirectory();

    auto oldStateFolder = oldSettingsFolder.getChildFile (stateFolderName);

    if (target.isDirectory() && oldStateFolder.isDirectory())
        copyFilesDirectlyInto (oldStateFolder, target);
}

// Works in three steps whose order matters: orphans are deleted first, so they are never mapped;
// then the factory files are mapped; then the user's files, where a name already mapped counts as
// a factory duplicate. No user file may therefore be mapped before this runs, or it would be
// deleted as a duplicate.
void AppSettings::deleteOrphanedStateFilesAndMapFolders()
{
    auto userFolder = userStateFolder();

    // State files of patches that are no longer in the master list. A file
    // whose name does not say which patch it belongs to is kept. (A copy
    // running beside another removes nothing: its list may be out of date.)
    if (userFolder.isDirectory() && ! isReadOnly())
    {
        // The list as the file was read, without parsing it again.
        std::unique_ptr<juce::XmlElement> parsed;
        auto* masterList = getUserSettings()->findLoadedXml ("masterPatchList");

        if (masterList == nullptr)
        {
            parsed = GuardedXml::parse (getUserSettings()->getValue ("masterPatchList"));
            masterList = parsed.get();
        }

        // Without a master list every state file would look orphaned, so nothing is deleted then.
        if (masterList != nullptr)
        {
            // Sized at about two entries per patch, since each may add its plain and its legal
            // name: 300 patches ask for 600 slots, while a short list gets 101.
            juce::HashMap<juce::String, bool> patchNames ((int) juce::jmax (101, masterList->getNumChildElements() * 2));

            for (auto* patch : masterList->getChildIterator())
            {
                if (patch->getTagName().equalsIgnoreCase ("patch") && patch->hasAttribute ("name"))
                {
                    auto name = patch->getStringAttribute ("name");

                    // State files are named after the patch name made legal as a file name.
                    patchNames.set (name, true);
                    patchNames.set (juce::File::createLegalFileName (name), true);
                }
            }

            for (auto& file : filesDirectlyIn (userFolder))
            {
                auto fileName = file.getFileName();
                juce::String patchName;

                // With no patch called "Old" in the list, "Old_2.kvi" is deleted, while "Old.kvi"
                // has no slot number and stays, as do files with other extensions.
                if ((fileName.endsWith (".kvi") || fileName.endsWith (".kvv"))
                    && patchNameOfStateFile (file, patchName)
                    && ! patchNames.contains (patchName))
                    file.deleteFile();
            }
        }
    }

    // Factory state files take precedence over the user's files of the same name.
    auto factoryFolder = factorySettingsFile.getSiblingFile (stateFolderName);

    for (auto& file : filesDirectlyIn (factoryFolder))
        setPluginStateFolder (file.getFileName(), factoryFolder.getFullPathName());

    for (auto& file : filesDirectlyIn (userFolder))
    {
        if (hasPluginStateFolder (file.getFileName()))
        {
            // A read-only copy leaves the duplicate on disk, but the name still resolves to the
            // factory folder, as the mapping isn't touched.
            if (! isReadOnly())
                file.deleteFile();
        }
        else
            setPluginStateFolder (file.getFileName(), userFolder.getFullPathName());
    }
}
