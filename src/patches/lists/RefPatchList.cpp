/*
 * Keeps an ordered list of patch names in step with the references a client holds for them.
 * Adding, inserting, loading and copying go through addReferenceFor, while removing, clearing and
 * destruction go through removeReferenceFor; both pass the current listName along with the patch
 * name. Bulk release walks names, so the references go first and the names afterwards. With a null
 * client the hasPatch test fails, so add needs force to append.
 */
#include "RefPatchList.h"

RefPatchList::RefPatchList (IPatchReferenceClient* c)
    : client (c)
{
}

// A name held twice gets two references. The open state is not copied, so the copy starts closed.
RefPatchList::RefPatchList (const RefPatchList& other)
    : listName (other.listName),
      names (other.getNames()),
      client (other.client)
{
    for (auto& name : names)
        addReferenceFor (name);
}

RefPatchList::~RefPatchList()
{
    removeReferencesOfAllNames();
}

int RefPatchList::size() const                              { return names.size(); }
const juce::StringArray& RefPatchList::getNames() const     { return names; }
juce::StringArray& RefPatchList::getNames()                 { return names; }

juce::String RefPatchList::getName (int index) const
{
    return names[index];
}

int RefPatchList::indexOf (const juce::String& name) const
{
    return names.indexOf (name, true);
}

std::unique_ptr<juce::XmlElement> RefPatchList::writeToXml() const
{
    auto element = std::make_unique<juce::XmlElement> (listTag);
    element->setAttribute ("listname", listName);

    // Built from the back: appending walks the children every time.
    for (int i = names.size(); --i >= 0;)
    {
        auto* entry = new juce::XmlElement (entryTag);
        entry->setAttribute ("name", names[i]);
        element->prependChildElement (entry);
    }

    return element;
}

void RefPatchList::readFromXml (const juce::XmlElement& element)
{
    // These references were added under the old list name, so they must go before listName is
    // overwritten and while names still tells which to release.
    removeReferencesOfAllNames();
    names.clear();

    listName = element.getStringAttribute ("listname");

    for (auto* child : element.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (entryTag))
            add (child->getStringAttribute ("name"), false);
}

bool RefPatchList::setAt (const juce::String& name, int index)
{
    if (! clientHasPatch (name) || ! juce::isPositiveAndBelow (index, names.size()))
        return false;

    names.set (index, name);
    return true;
}

int RefPatchList::add (const juce::String& name, bool force)
{
    if (force || clientHasPatch (name))
    {
        names.add (name);
        addReferenceFor (name);
    }

    // When nothing was appended this is still the old last index: 2 for three names, -1 for an
    // empty list.
    return names.size() - 1;
}

bool RefPatchList::insertAt (const juce::String& name, int index)
{
    // An index equal to the size is refused, so this cannot append and an empty list takes
    // nothing.
    if (! clientHasPatch (name) || ! juce::isPositiveAndBelow (index, names.size()))
        return false;

    // The reference comes first, so a refusal leaves the names as they were; add does not look at
    // the client's answer.
    if (! addReferenceFor (name))
        return false;

    names.insert (index, name);
    return true;
}

bool RefPatchList::removeAt (int index)
{
    if (! juce::isPositiveAndBelow (index, names.size()))
        return false;

    removeReferenceFor (names[index]);
    names.remove (index);
    return true;
}

bool RefPatchList::removeAll (const juce::String& name)
{
    bool removedAny = false;

    // Each removal shifts the later names down, so the search starts again. The match is exact,
    // unlike in indexOf.
    for (int i = names.indexOf (name, false); i >= 0; i = names.indexOf (name, false))
    {
        removeAt (i);
        removedAny = true;
    }

    return removedAny;
}

void RefPatchList::clear()
{
    removeReferencesOfAllNames();
    names.clear();
}

void RefPatchList::releaseAllReferences()
{
    removeReferencesOfAllNames();
}

// With three names, 7 gives 2 and -4 gives 0. In an empty list 0 and above give -1, so the result
// is not always a usable index.
int RefPatchList::clampIndex (int index) const
{
    if (index < 0)
        return 0;

    return index >= names.size() ? names.size() - 1 : index;
}

bool RefPatchList::clientHasPatch (const juce::String& name) const
{
    return client != nullptr && client->hasPatch (name);
}

bool RefPatchList::addReferenceFor (const juce::String& name)
{
    return client != nullptr && client->addReference (name, listName);
}

void RefPatchList::removeReferenceFor (const juce::String& name)
{
    if (client != nullptr)
        client->removeReference (name, listName);
}

void RefPatchList::removeReferencesOfAllNames()
{
    for (auto& name : names)
        removeReferenceFor (name);
}
