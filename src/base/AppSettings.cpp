/*
 * Loads the user settings file and its all-users counterpart, brings them up to date with the
 * installed factory data, and gives the rest of the program typed access to them. The constructor
 * does the start-up work in numbered steps whose order matters, because later steps read what
 * earlier ones merged or stored. Afterwards the accessors go through getUserSettings to one shared
 * SettingsFiles object, and saveNow writes it out. The instance pointer, the builder's thread and
 * the data folder text are static state, with creation, deletion and the folder text guarded by
 * one lock. Set the read-only flag before the first getInstance.
 */
#include "AppSettings.h"
#include "GuardedXml.h"
#include "KVClock.h"
#include "KVPaths.h"
#include "UserPresenter.h"

#include <atomic>

namespace
{
    std::atomic<AppSettings*> instance { nullptr };
    // Set while the constructor runs and null otherwise. It tells a nested getInstance on the
    // building thread that an object is already under way, since the re-entrant lock would let
    // that call through.
    std::atomic<juce::Thread::ThreadID> buildingThread { nullptr };
    std::atomic<bool> readOnly { false };

    // A function-local static is made on first use, so a call during another file's static
    // initialisation still finds a constructed lock.
    juce::CriticalSection& creationLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    // Lives outside the object so that the static getDataFolder can answer without building it.
    // Read and written under creationLock.
    juce::String& dataFolderText()
    {
        static juce::String text;
        return text;
    }

    /** The options, with writing left out in a read-only copy. */
    juce::PropertiesFile::Options readingOptions (juce::PropertiesFile::Options options)
    {
        // A caller that already asked for no writing keeps that, whatever the read-only flag says.
        options.doNotSave = options.doNotSave || readOnly;
        return options;
    }

    constexpr juce::int64 updateCheckInterval = 172801000; // 48 hours and one second

    // Puts a CR before each LF that has none, so "a\nb\r\nc" becomes "a\r\nb\r\nc". Line ends that
    // are already CR LF stay as they are, and a lone CR is left alone.
    juce::String withCrLfLineEnds (const juce::String& text)
    {
        juce::String result;
        // The 64 spare bytes leave room for some added CRs; a text with more line ends simply
        // makes the string grow.
        result.preallocateBytes (text.getNumBytesAsUTF8() + 64);

        juce::juce_wchar previous = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); )
        {
            auto c = p.getAndAdvance();

            if (c == '\n' && previous != '\r')
                result << '\r';

            result << juce::String::charToString (c);
            previous = c;
        }

        return result;
    }
}

//==============================================================================
int compareVersions (const juce::String& a, const juce::String& b)
{
    const int lengthA = a.length(), lengthB = b.length();
    int i = 0, j = 0;

    // Reads one field and leaves pos on the dot or at the end. Past the end it reads nothing and
    // gives 0, so comparing "1.5" with "1.5.0" meets 0 against 0 in the third round and returns 0.
    auto readField = [] (const juce::String& text, int length, int& pos)
    {
        juce::uint32 value = 0; // wraps like the 32-bit arithmetic it mirrors

        while (pos < length && text[pos] != '.')
            value = value * 10u + (juce::uint32) (text[pos++] - '0');

        return (juce::int32) value;
    };

    while (i < lengthA || j < lengthB)
    {
        auto x = readField (a, lengthA, i);
        auto y = readField (b, lengthB, j);

        if (x > y)  return 1;
        if (x < y)  return -1;

        // Steps over the dot. On a text that has ended the position moves beyond its length, which
        // readField's bounds test allows for.
        ++i;
        ++j;
    }

    return 0;
}

//==============================================================================
AppSettings* AppSettings::getInstance()
{
    // The usual path takes no lock. This acquire load pairs with the release store below, so a
    // thread that sees the pointer also sees the finished object.
    if (auto* existing = instance.load (std::memory_order_acquire))
        return existing;

    const juce::ScopedLock sl (creationLock());

    // Asked again under the lock, because another thread may have built the object while this one
    // waited.
    if (instance.load() == nullptr)
    {
        // Anything the constructor reaches must use the object it is handed:
        // asking for the instance here would get nothing back.
        jassert (buildingThread.load() != juce::Thread::getCurrentThreadId());

        // Not null here means the constructor itself led back to this call. Skipping the build
        // avoids endless recursion, and the nested caller gets a null pointer.
        if (buildingThread.load() == nullptr)
        {
            buildingThread = juce::Thread::getCurrentThreadId();
            auto* built = new AppSettings();
            built->incReferenceCount(); // the process keeps it for good
            instance.store (built, std::memory_order_release);
            buildingThread = nullptr;
        }
    }

    return instance.load();
}

void AppSettings::deleteInstance()
{
    // Taking the creation lock keeps a deletion from overlapping with a build on another thread.
    const juce::ScopedLock sl (creationLock());

    // Gives back the reference taken in getInstance. The object is destroyed at once unless
    // someone else still holds a reference to it.
    if (auto* existing = instance.exchange (nullptr))
        existing->decReferenceCount();
}

void AppSettings::setReadOnly (bool shouldBeReadOnly)
{
    // The files were opened already as they were.
    jassert (instance.load() == nullptr || readOnly == shouldBeReadOnly);
    readOnly = shouldBeReadOnly;
}

bool AppSettings::isReadOnly()
{
    return readOnly;
}

juce::PropertiesFile::Options AppSettings::getPropertiesOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Korvelline Utility";
    options.filenameSuffix = "settings";
    // The "_64" ending matters beyond the name: the constructor and migrateOldInstallation strip
    // it to find the older installation's folder, "KorvellineUtility".
    options.folderName = "KorvellineUtility_64";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::PropertiesFile::Options AppSettings::getFactorySettingsOptions()
{
    auto options = getPropertiesOptions();
    options.folderName = "KorvellineUtilityFactory_64";
    options.commonToAllUsers = true;
    return options;
}

// Empty until the object is first built, since the constructor fills it in. The copy is made under
// the lock that getInstance holds during construction.
juce::String AppSettings::getDataFolder()
{
    const juce::ScopedLock sl (creationLock());
    return dataFolderText();
}

//==============================================================================
AppSettings::AppSettings()
{
    // 1. Formats of the plug-in host.
    addPluginFormats();

    // 2. Where the files are.
    userSettingsFile = KVPaths::fileFor (getPropertiesOptions());
    factorySettingsFile = KVPaths::fileFor (getFactorySettingsOptions());
    dataFolderText() = factorySettingsFile.getParentDirectory().getFullPathName();

    // The files themselves (step 5), made here so that the user file is read
    // once: step 3 brings that same object up to date.
    properties = std::make_unique<SettingsFiles> (readingOptions (getPropertiesOptions()));

    // 3. Bring an existing user file up to date with the factory file.
    if (userSettingsFile.existsAsFile() && factorySettingsFile.existsAsFile())
    {
        // Refers to the object held by properties, so what is merged here is what the later steps
        // and the accessors see.
        auto& user = *getUserSettings();
        auto factoryFile = SettingsFiles::open (factorySettingsFile, readingOptions (getFactorySettingsOptions()));

        auto& factoryValues = factoryFile->getAllProperties();

        for (int i = 0; i < factoryValues.size(); ++i)
        {
            // Keys and values are parallel arrays, so index i pairs a key with its value. A key
            // the user file holds with an empty value counts as missing and takes the factory's.
            auto key = factoryValues.getAllKeys()[i];

            // The user file's own value; the all-users twin is not asked here.
            if (user.getAllProperties()[key].isEmpty())
                user.setValue (key, factoryValues.getAllValues()[i]);
        }

        // Comes after the merge, which could otherwise bring these keys back from the factory
        // file.
        for (auto* legacyKey : { "pluginList", "pluginVGRList", "lastPluginScanPath_VST" })
            user.removeValue (legacyKey);

        // Written only when that changed something.
        user.saveIfNeeded();

        if (! isReadOnly())
            moveLegacyStateFolders();
    }

    // 4. A first start beside an older installation's files.
    juce::File oldUserFile;

    // Must be decided before the later steps save, because a user file written by them would hide
    // that this is a first start. The migration itself waits for step 9.
    if (! userSettingsFile.existsAsFile() && factorySettingsFile.existsAsFile() && ! isReadOnly())
    {
        auto userFolder = userSettingsFile.getParentDirectory();
        userFolder.createDirectory();

        auto folderName = userFolder.getFileName();
        auto candidate = juce::File (userSettingsFile.getFullPathName().replace ("_64", ""));

        // The folder name loses its last three characters, "_64", to give the older folder. Unless
        // that folder and its settings file both exist, oldUserFile stays empty and step 9 does
        // nothing.
        if (folderName.endsWith ("_64")
            && userFolder.getSiblingFile (folderName.dropLastCharacters (3)).isDirectory()
            && candidate.existsAsFile())
            oldUserFile = candidate;
    }

    // 6. Version, and a fresh plug-in scan for installations before 1.5.0.
    auto storedVersion = getValue ("KorvellineVersion", "1.1.1");
    // Stored after the old version was read, since the next test needs the version of the previous
    // run.
    setValue ("KorvellineVersion", KV_APP_VERSION);

    // With no version stored, "1.1.1" is compared: the first fields are equal, then 5 beats 1, the
    // result is 1 and the scan flag is cleared. From 1.5.0 on the flag is kept.
    if (compareVersions ("1.5.0", storedVersion) == 1)
        getUserSettings()->setValue ("pluginScanComplete64", juce::String());

    // 7. Template patches from the factory list.
    installTemplatePatches();

    // 8. Known plug-ins, with those that crashed while being scanned blacklisted.
    loadKnownPluginLists();
    saveNow();

    // 9. Patches and plug-in states of the older installation.
    if (oldUserFile != juce::File())
        migrateOldInstallation (oldUserFile);

    // 10. State files of patches that no longer exist, and where each state file lives.
    deleteOrphanedStateFilesAndMapFolders();
}

AppSettings::~AppSettings()
{
    properties = nullptr; // each file writes what is pending

    // The exchange needs a variable it may overwrite. The pointer is cleared only if it still
    // names this object, so a newer instance, or the null left by deleteInstance, is not
    // disturbed.
    auto* self = this;
    instance.compare_exchange_strong (self, nullptr);
}

// Builds the user's "factoryPatchList" from the factory patches named in the templates file, one
// name per line and in that order. It runs after the merge, which may have copied the whole
// factory list under the same key.
void AppSettings::installTemplatePatches()
{
    auto templatesFile = getFactorySettingsFile().getSiblingFile ("PatchNames").getChildFile ("templates");

    juce::StringArray lines;

    if (templatesFile.existsAsFile())
        templatesFile.readLines (lines);

    auto factory = SettingsFiles::open (factorySettingsFile, readingOptions (getFactorySettingsOptions()));
    auto factoryList = factory->takeLoadedXml ("factoryPatchList");

    // Falls back to parsing the stored text when no ready-made element was handed over. If that
    // fails too, no template is found and the user's list stays unchanged.
    if (factoryList == nullptr)
        factoryList = GuardedXml::parse (factory->getValue ("factoryPatchList"));

    juce::XmlElement templates ("patchlist");

    if (factoryList != nullptr)
    {
        for (auto& line : lines)
        {
            for (auto* patch : factoryList->getChildIterator())
            {
                if (patch->getTagName().equalsIgnoreCase ("patch") && patch->getStringAttribute ("name") == line)
                {
                    // A copy is needed because factoryList owns its children, while templates
                    // takes ownership of what is added to it. The first patch of that name wins.
                    templates.addChildElement (new juce::XmlElement (*patch));
                    break;
                }
            }
        }
    }

    // With no match the key is left alone, so an empty list never replaces an existing one.
    if (templates.getNumChildElements() > 0)
        getUserSettings()->setValue ("factoryPatchList", &templates);

    saveNow();
}

// Reached on a first start that is not read-only, as step 4 requires both. State files are copied
// first, then the three patch lists.
void AppSettings::migrateOldInstallation (const juce::File& oldUserFile)
{
    copyOldPluginStateFiles (oldUserFile.getParentDirectory());

    auto oldOptions = getPropertiesOptions();
    oldOptions.folderName = oldOptions.folderName.upToLastOccurrenceOf ("_64", false, false);
    auto old = SettingsFiles::open (oldUserFile, oldOptions);

    // A list whose text yields no XML is skipped, leaving the user's own value for that key.
    for (auto* key : { "masterPatchList", "favoriteList", "userLists" })
        if (auto xml = GuardedXml::parse (old->getValue (key)))
            getUserSettings()->setValue (key, xml.get());

    saveNow();
}

//==============================================================================
juce::String AppSettings::getSettingsFolder() const          { return userSettingsFile.getParentDirectory().getFullPathName(); }
juce::String AppSettings::getFactorySettingsFolder() const   { return factorySettingsFile.getParentDirectory().getFullPathName(); }
juce::File AppSettings::getUserSettingsFile() const          { return userSettingsFile; }
juce::File AppSettings::getFactorySettingsFile() const       { return factorySettingsFile; }

SettingsFile* AppSettings::getUserSettings()                 { return properties->getUserSettings(); }
bool AppSettings::saveNow()                                  { return properties->saveIfNeeded(); }

juce::String AppSettings::getValue (const juce::String& key, const juce::String& defaultValue)
{
    return getUserSettings()->getValue (key, defaultValue);
}

void AppSettings::setValue (const juce::String& key, const juce::String& value)
{
    getUserSettings()->setValue (key, value);
}

bool AppSettings::getBool (const juce::String& key, bool defaultValue)
{
    // The comparison is exact: "true" or "1" reads as false. The default goes through the same
    // text, so it comes back unchanged when the key is missing.
    return getValue (key, defaultValue ? "True" : "False") == "True";
}

void AppSettings::setBool (const juce::String& key, bool value)
{
    setValue (key, value ? "True" : "False");
}

// Falls back to the older "cacheSize" key when "cacheSize64" is 0 or missing, and to 10 when both
// are. An old value of 25 is thus returned and stored under the new key.
int AppSettings::getCacheSize()
{
    auto* settings = getUserSettings();
    auto old = settings->getIntValue ("cacheSize", 0);
    auto size = settings->getIntValue ("cacheSize64", 0);

    // Saved only when stored here: asking writes nothing.
    if (size == 0)
    {
        size = old != 0 ? old : 10;
        settings->setValue ("cacheSize64", size);
        saveNow();
    }

    return size;
}

void AppSettings::setCacheSize (int size)
{
    // Sizes of zero or less are ignored, as 0 stands for "not set" in getCacheSize.
    if (size <= 0)
        return;

    getUserSettings()->setValue ("cacheSize64", size);
    saveNow();
}

// True when no time was ever stored or when the interval has passed since the stored one.
bool AppSettings::isUpdateCheckDue()
{
    auto text = getValue ("lastCheckForUpdateTime", {});

    if (text.isEmpty())
        return true;

    juce::int64 lastCheck = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); )
    {
        auto digit = juce::CharacterFunctions::getHexDigitValue (p.getAndAdvance());

        // Rebuilds the number that setLastCheckForUpdateTime wrote in hexadecimal, four bits a
        // digit: "1F" gives 1, then 1 * 16 + 15 = 31. Other characters are skipped. The shift is
        // done unsigned so that a high bit cannot overflow a signed value.
        if (digit >= 0)
            lastCheck = (juce::int64) (((juce::uint64) lastCheck << 4) | (juce::uint64) digit);
    }

    return KVClock::now() - lastCheck >= updateCheckInterval;
}

void AppSettings::setLastCheckForUpdateTime()
{
    setValue ("lastCheckForUpdateTime", juce::String::toHexString (KVClock::now()));
    saveNow();
}

// Sets the values without saving them at once. The key suffixes must match those in
// restoreComponentLayout.
void AppSettings::saveComponentLayout (const juce::String& name, int x, int y, int w, int h,
                                       int zoom, int splitter1, int splitter2)
{
    auto* settings = getUserSettings();
    auto prefix = "Component." + name;

    settings->setValue (prefix + "X", x);
    settings->setValue (prefix + "Y", y);
    settings->setValue (prefix + "W", w);
    settings->setValue (prefix + "H", h);
    settings->setValue (prefix + "Zoom", zoom);
    settings->setValue (prefix + "Splitter1", splitter1);
    settings->setValue (prefix + "Splitter2", splitter2);
}

// Each argument is both default and result: the caller fills in its current layout, and a value
// that was never stored leaves that argument as it was.
void AppSettings::restoreComponentLayout (const juce::String& name, int& x, int& y, int& w, int& h,
                                          int& zoom, int& splitter1, int& splitter2)
{
    auto* settings = getUserSettings();
    auto prefix = "Component." + name;

    x = settings->getIntValue (prefix + "X", x);
    y = settings->getIntValue (prefix + "Y", y);
    w = settings->getIntValue (prefix + "W", w);
    h = settings->getIntValue (prefix + "H", h);
    zoom = settings->getIntValue (prefix + "Zoom", zoom);
    splitter1 = settings->getIntValue (prefix + "Splitter1", splitter1);
    splitter2 = settings->getIntValue (prefix + "Splitter2", splitter2);
}

juce::File AppSettings::settingsFileNamed (const juce::String& name, const juce::String& extension) const
{
    auto folder = userSettingsFile.getParentDirectory();
    // Characters that are not legal in file names are dropped, so "a/b" with ".txt" becomes
    // "ab.txt". Callers must check for the empty File that a rejected name gives.
    auto target = folder.getChildFile (juce::File::createLegalFileName (name + extension));

    // Names come from callers; whatever they hold, the file stays in the settings folder.
    return target.getParentDirectory() == folder ? target : juce::File();
}

bool AppSettings::writeTextFile (const juce::String& name, const juce::String& text)
{
    if (! userSettingsFile.existsAsFile())
        return false;

    auto target = settingsFileNamed (name, ".txt");

    if (target == juce::File())
        return false;

    // The text goes to a temporary file beside the target first, so a failed write leaves the
    // previous file whole. The temporary is deleted when this object goes out of scope.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

    {
        // The stream lives in its own block so that the file is closed before it replaces the
        // target; Windows does not let an open file be moved that way.
        juce::FileOutputStream out (temp.getFile(), 16384);

        if (out.failedToOpen())
            return false;

        auto converted = withCrLfLineEnds (text);

        if (! out.write (converted.toRawUTF8(), converted.getNumBytesAsUTF8()))
            return false;

        // Pushes out the buffered bytes, so that an error such as a full disk shows in the status
        // checked next.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

// Copies the file as it stands on disk, so changes still in memory need saveNow first. An existing
// backup of that name is kept and the call returns false.
bool AppSettings::saveSettingsBackup (const juce::String& name)
{
    if (! userSettingsFile.existsAsFile())
        return false;

    auto backup = settingsFileNamed (name, ".settings");

    if (backup == juce::File() || backup.exists())
        return false;

    return userSettingsFile.copyFileTo (backup);
}

void AppSettings::restoreSettingsBackup (const juce::String& name)
{
    auto backup = settingsFileNamed (name, ".settings");

    if (backup == juce::File() || ! backup.existsAsFile())
        return;

    auto options = getPropertiesOptions();
    // The backup is opened for reading; this keeps the object from ever writing to it.
    options.doNotSave = true;
    SettingsFile backupProps (backup, options);

    // A damaged backup restores nothing: the settings in use stay as they are.
    if (! backupProps.isValidFile())
        return;

    auto values = backupProps.createXml ("PROPERTIES");

    auto* settings = getUserSettings();
    // Clearing first removes settings that the backup does not have. It happens after the backup
    // proved valid and its values were taken out, so there is something to put back.
    settings->clear();

    // Entries lacking a name or a value are skipped. The restored values are not saved here; that
    // is left to a later save.
    for (auto* e : values->getChildWithTagNameIterator ("VALUE"))
        if (e->hasAttribute ("name") && e->hasAttribute ("val"))
            settings->setValue (e->getStringAttribute ("name"), e->getStringAttribute ("val"));
}

bool AppSettings::exportSettingsFile()
{
    auto chosen = UserPresenter::get().chooseFile ({ "Please select or enter a file name", {}, {}, false, false });

    if (chosen == juce::File() || ! userSettingsFile.existsAsFile())
        return false;

    // Must come before the deletion below, which would otherwise erase the settings file itself.
    // The file is already where the user wants it, so this counts as success.
    if (chosen == userSettingsFile)
        return true;

    chosen.deleteFile();
    return userSettingsFile.copyFileTo (chosen);
}

juce::String AppSettings::getAllowedNameCharacters()
{
    return "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ '+,.#";
}
