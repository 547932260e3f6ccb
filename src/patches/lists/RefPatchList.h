#pragma once

#include "IPatchReferenceClient.h"

/** A named list of patch names: a song, a library or one of the store's views
    of its patches. A name may occur more than once.

    Every name that enters the list adds a reference for the list's name
    through the client, and every name that leaves removes one, so the
    references live exactly as long as the names.
*/
class RefPatchList
{
public:
    /** An empty, unnamed list. The client is not owned and may be null, in
        which case the list knows no patches and counts nothing.
    */
    explicit RefPatchList (IPatchReferenceClient* client);

    /** Copies the other list's name, client and names and adds a reference
        for each name.
    */
    RefPatchList (const RefPatchList& other);
    RefPatchList& operator= (const RefPatchList&) = delete;

    /** Removes the reference of every name. */
    virtual ~RefPatchList();

    virtual int size() const;
    virtual const juce::StringArray& getNames() const;

    /** The names themselves, for an owner that has already released their
        references (releaseAllReferences) and now drops the names.
    */
    virtual juce::StringArray& getNames();

    /** The name at the index, empty outside the list. */
    virtual juce::String getName (int index) const;

    /** The index of the first name equal to the given one ignoring case, -1 when none. */
    virtual int indexOf (const juce::String& name) const;

    virtual std::unique_ptr<juce::XmlElement> writeToXml() const;

    /** Replaces the content with the element's "patchRef" names; names of
        patches the client does not have are dropped.
    */
    virtual void readFromXml (const juce::XmlElement& element);

    /** Replaces the name at the index without changing references; false when
        the client has no such patch or the index is outside the list.
    */
    virtual bool setAt (const juce::String& name, int index);

    /** Appends the name when the client has the patch or force is set.
        Returns the last index (size - 1) whether or not anything was appended.
    */
    virtual int add (const juce::String& name, bool force);

    /** Removes the name at the index and its reference; false outside the list. */
    virtual bool removeAt (int index);

    /** Removes every name exactly equal to the given one; false when there was none. */
    virtual bool removeAll (const juce::String& name);

    /** Removes every name and its reference. */
    virtual void clear();

    /** Inserts the name before the index (0 .. size - 1) when the client has
        the patch and accepts the reference.
    */
    bool insertAt (const juce::String& name, int index);

    /** Removes the references of all names but keeps the names. */
    void releaseAllReferences();

    const juce::String& getListName() const            { return listName; }
    void setListName (const juce::String& newName)      { listName = newName; }
    IPatchReferenceClient* getClient() const            { return client; }

    /** Whether a tree showing the list last had it expanded, so the state
        survives the tree rebuilding its items.
    */
    bool isOpen() const noexcept                        { return open; }
    void setOpen (bool shouldBeOpen) noexcept           { open = shouldBeOpen; }

    /** 0 for a negative index, the last index for one at or beyond the end. */
    int clampIndex (int index) const;

protected:
    bool clientHasPatch (const juce::String& name) const;
    bool addReferenceFor (const juce::String& name);
    void removeReferenceFor (const juce::String& name);
    void removeReferencesOfAllNames();

    juce::String listName;
    juce::StringArray names;
    IPatchReferenceClient* client = nullptr;
    bool open = false;

    static constexpr const char* listTag = "RefPatchList";
    static constexpr const char* entryTag = "patchRef";

private:
    JUCE_LEAK_DETECTOR (RefPatchList)
};
