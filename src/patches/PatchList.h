#pragma once

#include <juce_core/juce_core.h>

class Patch;

/** An owning list of complete patches, in list order, stored as one
    "patchlist" element. Patch names identify patches within a list.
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
        cannot be read is dropped.
    */
    void addFromXml (const juce::XmlElement& element);

    /** Deletes the patch at the index; false when the index is outside the list. */
    bool removeAt (int index);

    void clear();

    /** A new "patchlist" element. Each patch is written as it is kept, with its
        plug-in states in their own files rather than embedded.
    */
    virtual std::unique_ptr<juce::XmlElement> writeToXml();

    /** Replaces the content with the element's "patch" children. Names are not
        compared here, so a list read from XML may hold two patches of one name.
    */
    virtual void readFromXml (const juce::XmlElement& element);

private:
    juce::OwnedArray<Patch> patches;

    JUCE_DECLARE_NON_COPYABLE (PatchList)
};
