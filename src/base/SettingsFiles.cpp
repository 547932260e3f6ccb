#include "SettingsFiles.h"
#include "GuardedXml.h"
#include "KVLog.h"
#include "KVPaths.h"
#include "UserPresenter.h"

namespace
{
    // JUCE's loader first reads this much of the file to check the root tag.
    constexpr size_t rootTagWindow = 8192;

    // A VALUE's element is written back out on one line, and JUCE's
    // single-line writer crashes on an element that mixes text and elements.
    constexpr int firstDepthInsideValue = 3;

    void tellSetAside (const juce::File& file, const juce::File& aside, const juce::String& damage)
    {
        auto text = "The settings file \"" + file.getFullPathName() + "\" could not be read (" + damage + ").\n"
                  + (aside != juce::File() ? "It has been set aside as \"" + aside.getFileName() + "\"; "
                                           : juce::String ("It could not be set aside; "))
                  + "the program starts from default settings.";

        logWithTimestamp (text);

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

juce::String SettingsFiles::findDamage (const juce::File& file)
{
    if (! file.exists())
        return {};

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return "it cannot be read";

    const auto report = GuardedXml::check (bytes.getData(), bytes.getSize());

    if (! report.passed())
        return report.problem;

    if (report.rootStartTagEnd > rootTagWindow)
        return "an oversized first tag";

    if (report.mixedContentDepth >= firstDepthInsideValue)
        return "a value that mixes text and elements";

    // The root's start tag is the last '<' before its end: the check passed,
    // so no attribute value holds one. Parsing the whole file here would
    // double the cost of every start.
    const auto head = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) report.rootStartTagEnd);
    const auto rootTag = head.substring (head.lastIndexOfChar ('<') + 1)
                             .initialSectionNotContaining (" \t\r\n/>");

    if (rootTag != "PROPERTIES")
        return "it is not a settings file";

    return {};
}

std::unique_ptr<SettingsFile> SettingsFiles::open (const juce::File& file,
                                                   const juce::PropertiesFile::Options& options)
{
    const auto damage = findDamage (file);

    if (damage.isEmpty())
        return std::make_unique<SettingsFile> (file, options);

    auto aside = file.getSiblingFile (file.getFileName() + ".damaged").getNonexistentSibling (false);

    if (! file.moveFileTo (aside))
    {
        // Left where it is, unread: the settings live in memory only, and
        // saving them fails rather than overwriting what the file holds.
        tellSetAside (file, {}, damage);
        return std::make_unique<SettingsFile> (juce::File(), options);
    }

    tellSetAside (file, aside, damage);
    return std::make_unique<SettingsFile> (file, options);
}
