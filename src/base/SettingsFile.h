#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <unordered_map>
#include <vector>

/** A settings file in juce::PropertiesFile's XML form, read and written by
    this class itself so that large XML values cost nothing when they do not
    change: the file is parsed once, each XML value keeps the element it was
    read as until someone takes it, and each value keeps the text it was last
    written as, so a save lays out only the values that changed since. The
    bytes written are those juce::PropertiesFile writes for the same values.

    Only the XML storage format is supported. Use this type (not a pointer to
    juce::PropertiesFile) to save, reload or ask for the file: those members
    of the base are not virtual, and the base itself holds no file.
*/
class SettingsFile : public juce::PropertiesFile
{
public:
    SettingsFile (const juce::File& file, const Options& options);
    ~SettingsFile() override;

    /** Writes the file now; false when it cannot be written. */
    bool save();

    /** Writes the file when a value changed since it was last written. */
    bool saveIfNeeded();

    /** Reads the file again, over the values held. */
    bool reload();

    const juce::File& getFile() const noexcept          { return file; }
    bool isValidFile() const noexcept                   { return loadedOk; }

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

    static Options withoutSavingOfItsOwn (Options);
    bool load();
    static std::vector<juce::Range<size_t>> findValueLines (const juce::MemoryBlock& bytes, int numValues);
    const juce::MemoryBlock& linesOfValue (const juce::String& key, const juce::String& value);
    Entry* findCurrentEntry (const juce::String& key);
    bool writeFile (const juce::MemoryOutputStream& head, const juce::Array<const juce::MemoryBlock*>& valueLines,
                    const juce::MemoryOutputStream& tail);

    const juce::File file;
    const Options options;
    bool loadedOk = false;
    std::unordered_map<juce::String, Entry, KeyHash> entries;
    DelayedSave delayedSave { *this };

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};
