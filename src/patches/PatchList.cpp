/*
 * Keeps patches in an owning array, finds them by name and converts them to and from XML. Lookups
 * report a missing patch as -1 or null.
 */
#include "patches/PatchList.h"
#include "patches/Patch.h"

PatchList::~PatchList()
{
    clear();
}

int PatchList::indexOf (const juce::String& name) const
{
    if (name.isEmpty())
        return -1;

    for (int i = 0; i < patches.size(); ++i)
        if (patches.getUnchecked (i)->getName() == name)
            return i;

    return -1;
}

Patch* PatchList::getByName (const juce::String& name) const
{
    // A name that is not found gives -1, and the array returns null for an index outside its
    // range.
    return getAt (indexOf (name));
}

int PatchList::addIfNew (Patch* patch)
{
    if (patch == nullptr || indexOf (patch->getName()) >= 0)
        return -1;

    // The new index is the old size: added to three patches, it gets 3.
    patches.add (patch);
    return patches.size() - 1;
}

void PatchList::addFromXml (const juce::XmlElement& element)
{
    auto patch = std::make_unique<Patch>();

    // Ownership passes to the array only after a successful read; otherwise the unique_ptr deletes
    // the patch.
    if (patch->readFromXml (element, true))
        patches.add (patch.release());
}

bool PatchList::removeAt (int index)
{
    if (! juce::isPositiveAndBelow (index, patches.size()))
        return false;

    patches.remove (index, true); // also gives back storage once less than half is in use
    return true;
}

void PatchList::clear()
{
    patches.clear (true);
}

std::unique_ptr<juce::XmlElement> PatchList::writeToXml()
{
    auto list = std::make_unique<juce::XmlElement> ("patchlist");

    for (auto* patch : patches)
        if (auto element = patch->writeToXml (true, false))
            list->addChildElement (element.release());

    return list;
}

void PatchList::readFromXml (const juce::XmlElement& element)
{
    // The old patches are deleted even if the element holds no patch children.
    clear();

    for (auto* child : element.getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("patch"))
            addFromXml (*child);
}
