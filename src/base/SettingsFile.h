#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <unordered_map>
#include <vector>

/** A settings file in juce::PropertiesFile's XML form, read and written by
    this class itself so that large XML values cost nothing when they do not
    change: the file is read and checked in one pass and parsed once, each XML
    value keeps the element it was read as until someone takes it, and each
    value keeps the text it was last written as, so a save lays out only the
    values that changed since. The bytes written are those
    juce::PropertiesFile writes for the same values; a save replaces the file
    whole or reports failure and leaves it as it was.

    Only the XML storage format is supported. The values are a
    juce::PropertySet; the file, its saving and reading belong to this class
    alone (it is no juce::PropertiesFile, whose members for those are not
    virtual, so that no pointer to a base can reach a file other than this one).
*/
class SettingsFile : public juce::PropertySet
{
public:
    using Options = juce::PropertiesFile::Options;

    SettingsFile (const juce::File& file, const Options& options);
    ~SettingsFile() override;

    /** Writes the file now; false when it cannot be written whole, in which
        case the file on disk keeps what it held.
    */
    bool save();

    /** Writes the file when a value changed since it was last written. */
    bool saveIfNeeded();

    /** Why the last save could not write the file, with the system's reason;
        empty when it wrote it.
    */
    const juce::String& getSaveProblem() const noexcept   { return saveProblem; }

    /** Reads the file again, over the values held. */
    bool reload();

    const juce::File& getFile() const noexcept          { return file; }

    /** False when the file exists but could not be read as a settings file. */
    bool isValidFile() const noexcept                   { return loadedOk; }

    /** Why the file could not be taken as a settings file (empty when it
        could, or when there is no file): XML that cannot be read safely, a
        root other than "PROPERTIES", or what JUCE's own loader or one-line
        writer cannot cope with. Found in the same pass that reads the file;
        such a file leaves the values empty.
    */
    const juce::String& getDamage() const noexcept      { return damage; }

    bool needsToBeSaved() const;

    /** The element an XML value was read as from the file, handed over, while
        the value is still the one read; null otherwise (parse the value).
    */
    std::unique_ptr<juce::XmlElement> takeLoadedXml (const juce::String& key);

    /** The same element, left in place; null when there is none. */
    const juce::XmlElement* findLoadedXml (const juce::String& key);

    /** The lines of an XML value's "VALUE" element as the file holds them,
        while the value is still the one read or set; null when unknown.
    */
    const juce::MemoryBlock* findStoredLines (const juce::String& key);

    /** Sets an XML value from the two texts the caller laid out already: the
        value on one line (XmlLayout::singleLine) and its element's lines at
        valueDepth as stored (XmlLayout::linesAsStored), which the file will hold.
    */
    void setXmlText (const juce::String& key, const juce::String& singleLine, const juce::MemoryBlock& lines);

    /** As setXmlText, with the lines of the whole "VALUE" element (valueFrame
        around the element's lines), taken over without a copy.
    */
    void setXmlValueLines (const juce::String& key, const juce::String& singleLine, juce::MemoryBlock&& valueLines);

    /** What a value's "VALUE" element has around its element's lines. */
    static void valueFrame (const juce::String& key, juce::MemoryBlock& opening, juce::MemoryBlock& closing);

    /** The depth of a value's element in the file: "PROPERTIES", "VALUE", the element. */
    static constexpr int valueDepth = 2;

protected:
    void propertyChanged() override;

private:
    struct Entry
    {
        juce::String value;                         // the value this entry describes
        std::unique_ptr<juce::XmlElement> loaded;   // as read from the file, until taken
        juce::MemoryBlock lines;                    // its "VALUE" element's lines in the file
    };

    struct KeyHash
    {
        size_t operator() (const juce::String& s) const noexcept    { return s.hash(); }
    };

    struct DelayedSave : public juce::Timer
    {
        explicit DelayedSave (SettingsFile& f) : owner (f) {}
        void timerCallback() override   { owner.saveIfNeeded(); }
        SettingsFile& owner;
    };

    bool load();
    static std::vector<juce::Range<size_t>> findValueLines (const juce::MemoryBlock& bytes, int numValues);
    const juce::MemoryBlock& linesOfValue (const juce::String& key, const juce::String& value);
    Entry* findCurrentEntry (const juce::String& key);
    bool writeFile (const juce::MemoryOutputStream& head, const juce::Array<const juce::MemoryBlock*>& valueLines,
                    const juce::MemoryOutputStream& tail);
    bool failSave (const juce::String& problem);

    const juce::File file;
    const Options options;
    bool loadedOk = false, needsWriting = false;
    juce::String damage, saveProblem;
    std::unordered_map<juce::String, Entry, KeyHash> entries;
    DelayedSave delayedSave { *this };

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};
