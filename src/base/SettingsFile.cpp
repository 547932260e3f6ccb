#include "SettingsFile.h"
#include "GuardedXml.h"
#include "SafeFileWrite.h"
#include "XmlLayout.h"

namespace
{
    const char* const fileTag = "PROPERTIES";
    const char* const valueTag = "VALUE";
    const char* const nameAttribute = "name";
    const char* const valueAttribute = "val";

    /** Whether two texts are the very same string, not only equal: a value set
        again, even to equal text, no longer matches what was kept for it.
    */
    bool isSameString (const juce::String& a, const juce::String& b) noexcept
    {
        return a.getCharPointer().getAddress() == b.getCharPointer().getAddress();
    }

    // JUCE's own loader reads this much of a file to find the root tag; a
    // file it would refuse is refused here too, so both read the same files.
    constexpr size_t rootTagWindow = 8192;

    // A VALUE's element is written back out on one line, and JUCE's
    // single-line writer crashes on an element that mixes text and elements.
    constexpr int firstDepthInsideValue = 3;

    /** Why the checked bytes must not be taken as a settings file, or an empty string. */
    juce::String findDamage (const void* bytes, const GuardedXml::Report& report)
    {
        if (! report.passed())
            return report.problem;

        if (report.rootStartTagEnd > rootTagWindow)
            return "an oversized first tag";

        if (report.mixedContentDepth >= firstDepthInsideValue)
            return "a value that mixes text and elements";

        // The root's start tag is the last '<' before its end: the check
        // passed, so no attribute value holds one.
        const auto head = juce::String::fromUTF8 (static_cast<const char*> (bytes), (int) report.rootStartTagEnd);
        const auto rootTag = head.substring (head.lastIndexOfChar ('<') + 1)
                                 .initialSectionNotContaining (" \t\r\n/>");

        if (rootTag != fileTag)
            return "it is not a settings file";

        return {};
    }
}

//==============================================================================
SettingsFile::SettingsFile (const juce::File& f, const Options& o)
    : juce::PropertySet (o.ignoreCaseOfKeyNames),
      file (f), options (o)
{
    jassert (options.storageFormat == juce::PropertiesFile::storeAsXML);
    reload();
}

SettingsFile::~SettingsFile()
{
    delayedSave.stopTimer();
    saveIfNeeded();
}

bool SettingsFile::reload()
{
    const std::unique_ptr<juce::InterProcessLock::ScopedLockType> lock (
        options.processLock != nullptr ? new juce::InterProcessLock::ScopedLockType (*options.processLock) : nullptr);

    if (lock != nullptr && ! lock->isLocked())
        return false;

    damage.clear();
    loadedOk = ! file.exists() || load();
    return loadedOk;
}

bool SettingsFile::load()
{
    // One read, one check, one parse: whatever is on disk now.
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
    {
        damage = "it cannot be read";
        return false;
    }

    const auto report = GuardedXml::check (bytes.getData(), bytes.getSize());
    damage = findDamage (bytes.getData(), report);

    if (damage.isNotEmpty())
        return false;

    auto document = GuardedXml::parseChecked (bytes.getData(), bytes.getSize());

    if (document == nullptr || document->getTagName() != fileTag)
    {
        damage = "it is not a settings file";
        return false;
    }

    auto& properties = getAllProperties();
    const auto storedLines = findValueLines (bytes, document->getNumChildElements());
    int index = -1;

    for (auto* element : document->getChildIterator())
    {
        ++index;

        if (element->getTagName() != valueTag)
            continue;

        const auto name = element->getStringAttribute (nameAttribute);

        if (name.isEmpty())
            continue;

        auto* child = element->getFirstChildElement();

        if (child == nullptr)
        {
            properties.set (name, element->getStringAttribute (valueAttribute));
            entries.erase (name);
            continue;
        }

        properties.set (name, XmlLayout::singleLine (*child));

        auto& entry = entries[name];
        entry = {};
        entry.value = properties[name];

        if (! child->isTextElement())
        {
            element->removeChildElement (child, false);
            entry.loaded.reset (child);

            // Saved again unchanged, the value is written as the file has it.
            if (! storedLines.empty())
                entry.lines.replaceAll (static_cast<const char*> (bytes.getData()) + storedLines[(size_t) index].getStart(),
                                        storedLines[(size_t) index].getLength());
        }
    }

    return true;
}

std::vector<juce::Range<size_t>> SettingsFile::findValueLines (const juce::MemoryBlock& bytes, int numValues)
{
    // Only a file in the layout this class writes: its head, then each value
    // on lines of its own, indented one level.
    static const juce::String head = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + XmlLayout::lineEnd
                                       + XmlLayout::lineEnd + "<" + fileTag + ">";
    const auto* text = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();
    const auto headSize = head.getNumBytesAsUTF8();
    std::vector<juce::Range<size_t>> values;

    if (size < headSize || memcmp (text, head.toRawUTF8(), headSize) != 0
         || ! XmlLayout::findChildElements (text, size, headSize - strlen (fileTag) - 2, values)
         || values.size() != (size_t) numValues)
        return {};

    for (auto& value : values)
    {
        const auto start = value.getStart();

        if (start < 4 || memcmp (text + start - 4, "\r\n  ", 4) != 0)
            return {};

        value.setStart (start - 2);
    }

    return values;
}

const juce::MemoryBlock* SettingsFile::findStoredLines (const juce::String& key)
{
    const juce::ScopedLock sl (getLock());
    auto* entry = findCurrentEntry (key);
    return entry != nullptr && entry->lines.getSize() > 0 ? &entry->lines : nullptr;
}

//==============================================================================
SettingsFile::Entry* SettingsFile::findCurrentEntry (const juce::String& key)
{
    auto found = entries.find (key);

    if (found == entries.end())
        return nullptr;

    if (! isSameString (found->second.value, getAllProperties()[key]))
    {
        entries.erase (found);
        return nullptr;
    }

    return &found->second;
}

std::unique_ptr<juce::XmlElement> SettingsFile::takeLoadedXml (const juce::String& key)
{
    const juce::ScopedLock sl (getLock());

    if (auto* entry = findCurrentEntry (key))
        return std::move (entry->loaded);

    return {};
}

const juce::XmlElement* SettingsFile::findLoadedXml (const juce::String& key)
{
    const juce::ScopedLock sl (getLock());
    auto* entry = findCurrentEntry (key);
    return entry != nullptr ? entry->loaded.get() : nullptr;
}

void SettingsFile::valueFrame (const juce::String& key, juce::MemoryBlock& opening, juce::MemoryBlock& closing)
{
    juce::XmlElement valueElement (valueTag);
    valueElement.setAttribute (nameAttribute, key);
    XmlLayout::frameAt (valueElement, valueDepth - 1, opening, closing);
}

void SettingsFile::setXmlText (const juce::String& key, const juce::String& singleLine, const juce::MemoryBlock& lines)
{
    juce::MemoryBlock opening, closing, valueLines;
    valueFrame (key, opening, closing);

    {
        juce::MemoryOutputStream out (valueLines, false);
        out << opening << XmlLayout::lineEnd << lines << closing;
    }

    setXmlValueLines (key, singleLine, std::move (valueLines));
}

void SettingsFile::setXmlValueLines (const juce::String& key, const juce::String& singleLine, juce::MemoryBlock&& valueLines)
{
    // One lock over both, so the lines kept are those of the value set here.
    const juce::ScopedLock sl (getLock());
    setValue (key, singleLine);

    // The value held may be an equal text set earlier; the lines fit it all the same.
    auto& entry = entries[key];
    entry = {};
    entry.value = getAllProperties()[key];
    entry.lines.swapWith (valueLines);
}

const juce::MemoryBlock& SettingsFile::linesOfValue (const juce::String& key, const juce::String& value)
{
    auto* entry = findCurrentEntry (key);

    if (entry != nullptr && entry->lines.getSize() > 0)
        return entry->lines;

    if (entry == nullptr)
    {
        entry = &entries[key];
        entry->value = value;
    }

    // As juce::PropertiesFile decides it: a value that parses as XML is
    // written as an element, any other as the "val" attribute.
    std::unique_ptr<juce::XmlElement> parsed;
    auto* element = entry->loaded.get();

    if (element == nullptr || ! XmlLayout::survivesParsing (*element))
    {
        parsed = juce::parseXML (value);
        element = parsed.get();
    }

    juce::XmlElement valueElement (valueTag);
    valueElement.setAttribute (nameAttribute, key);

    if (element != nullptr)
    {
        valueElement.addChildElement (element);
        entry->lines = XmlLayout::linesAt (valueElement, valueDepth - 1);
        valueElement.removeChildElement (element, false);
    }
    else
    {
        valueElement.setAttribute (valueAttribute, value);
        entry->lines = XmlLayout::linesAt (valueElement, valueDepth - 1);
    }

    return entry->lines;
}

bool SettingsFile::save()
{
    const juce::ScopedLock sl (getLock());
    delayedSave.stopTimer();

    saveProblem.clear();

    if (options.doNotSave || file == juce::File())
        return false;

    if (file.isDirectory())
        return failSave ("\"" + file.getFullPathName() + "\" is a folder");

    if (const auto folder = file.getParentDirectory().createDirectory(); folder.failed())
        return failSave ("the folder \"" + file.getParentDirectory().getFullPathName() + "\" cannot be written ("
                         + folder.getErrorMessage() + ")");

    auto& properties = getAllProperties();
    const auto& keys = properties.getAllKeys();
    const auto& values = properties.getAllValues();

    // The values' lines are written from where they are kept, not gathered
    // into one block first: a large file is copied once, to the disk.
    juce::MemoryOutputStream head, tail;
    juce::Array<const juce::MemoryBlock*> valueLines;
    head << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << XmlLayout::lineEnd << XmlLayout::lineEnd;

    if (properties.size() == 0)
    {
        head << "<" << fileTag << "/>";
    }
    else
    {
        head << "<" << fileTag << ">";

        for (int i = 0; i < properties.size(); ++i)
            valueLines.add (&linesOfValue (keys[i], values[i]));

        tail << XmlLayout::lineEnd << "</" << fileTag << ">";
    }

    tail << XmlLayout::lineEnd;

    // Keys no longer held keep nothing. (The lines gathered above belong to held keys.)
    for (auto it = entries.begin(); it != entries.end();)
        it = keys.contains (it->first) ? std::next (it) : entries.erase (it);

    const std::unique_ptr<juce::InterProcessLock::ScopedLockType> lock (
        options.processLock != nullptr ? new juce::InterProcessLock::ScopedLockType (*options.processLock) : nullptr);

    if (lock != nullptr && ! lock->isLocked())
        return failSave ("another program holds the settings file");

    if (! writeFile (head, valueLines, tail))
        return false;

    needsWriting = false;
    return true;
}

bool SettingsFile::writeFile (const juce::MemoryOutputStream& head, const juce::Array<const juce::MemoryBlock*>& valueLines,
                              const juce::MemoryOutputStream& tail)
{
    SafeFileWrite out (file);
    out.write (head.getData(), head.getDataSize());

    for (auto* lines : valueLines)
    {
        out.write (XmlLayout::lineEnd, 2);
        out.write (lines->getData(), lines->getSize());
    }

    out.write (tail.getData(), tail.getDataSize());
    return out.commit() || failSave ("\"" + file.getFullPathName() + "\" cannot be written (" + out.getProblem() + ")");
}

bool SettingsFile::failSave (const juce::String& problem)
{
    saveProblem = problem;
    return false;
}

bool SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock sl (getLock());
    return ! needsWriting || save();
}

bool SettingsFile::needsToBeSaved() const
{
    const juce::ScopedLock sl (getLock());
    return needsWriting;
}

void SettingsFile::propertyChanged()
{
    needsWriting = true;

    if (options.millisecondsBeforeSaving > 0)
        delayedSave.startTimer (options.millisecondsBeforeSaving);
    else if (options.millisecondsBeforeSaving == 0)
        saveIfNeeded();
}
