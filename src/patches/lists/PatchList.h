#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <unordered_map>

class Patch;

/** An owning list of complete patches, in list order, stored as one
    "patchlist" element. Patch names identify patches within a list.

    Lookups by name go through an index of the first position of each name,
    so the store's many lookups stay cheap however many patches it holds. A
    patch tells the list that owns it when its name changes, and the index is
    built again on the next lookup.
*/
class PatchList
{
public:
    PatchList() = default;
    virtual ~PatchList();

    /** The index of the first patch of that exact name; -1 for an empty name or none. */
    int indexOf (const juce::String& name) const;

    Patch* getByName (const juce::String& name) const;
    Patch* getAt (int index) const                      { return patches[index]; }
    int size() const noexcept                           { return patches.size(); }

    /** Takes ownership and appends the patch, returning its index; -1, and the
        caller keeps it, for a null patch or a name the list already holds.
    */
    int addIfNew (Patch* patch);

    /** Reads a "patch" element into a new patch and appends it; a patch that
        cannot be read is dropped. The element's one-line text, when the
        caller has it, spares the patch making it again.
    */
    void addFromXml (const juce::XmlElement& element, const juce::String& elementText = {});

    /** Deletes the patch at the index; false when the index is outside the list. */
    bool removeAt (int index);

    /** Deletes, in one pass, the first patch of each name in the array (a name
        given twice takes the first two of that name): the same as removing
        them one by one by name. The number deleted.
    */
    int removeFirstOfEach (const juce::StringArray& names);

    void clear();

    /** A new "patchlist" element. Each patch is written as it is kept, with its
        plug-in states in their own files rather than embedded.
    */
    virtual std::unique_ptr<juce::XmlElement> writeToXml();

    /** Replaces the content with the element's "patch" children. Names are not
        compared here, so a list read from XML may hold two patches of one name.
        childTexts, when given, holds the one-line text of each child element.
    */
    virtual void readFromXml (const juce::XmlElement& element, const juce::StringArray* childTexts = nullptr);

    /** Called by a patch of this list whose name changed. */
    void patchNameChanged() noexcept                    { indexIsValid = false; }

private:
    struct NameHash
    {
        size_t operator() (const juce::String& s) const noexcept    { return s.hash(); }
    };

    void append (Patch* patch);
    void release (Patch* patch) noexcept;
    void rebuildIndex() const;

    juce::OwnedArray<Patch> patches;
    mutable std::unordered_map<juce::String, int, NameHash> firstIndexOfName;
    mutable bool indexIsValid = true;

    JUCE_DECLARE_NON_COPYABLE (PatchList)
};
