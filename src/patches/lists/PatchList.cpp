/*
 * Every patch enters through append, which sets this list as its owner, and has that link cut by
 * release before it is deleted. The name index and its valid flag are shared state: appending
 * extends a valid index, removals only mark it stale, and clearing leaves it empty and valid. The
 * next lookup of a non-empty name rebuilds a stale index, so code that reorders or removes patches
 * must reset the flag.
 */
#include "PatchList.h"
#include "patches/record/Patch.h"

PatchList::~PatchList()
{
    clear();
}

void PatchList::rebuildIndex() const
{
    firstIndexOfName.clear();
    firstIndexOfName.reserve ((size_t) patches.size());

    for (int i = 0; i < patches.size(); ++i)
        firstIndexOfName.emplace (patches.getUnchecked (i)->getName(), i); // keeps the first of a name

    indexIsValid = true;
}

int PatchList::indexOf (const juce::String& name) const
{
    if (name.isEmpty())
        return -1;

    if (! indexIsValid)
        rebuildIndex();

    auto found = firstIndexOfName.find (name);
    return found != firstIndexOfName.end() ? found->second : -1;
}

Patch* PatchList::getByName (const juce::String& name) const
{
    // An unknown name gives index -1, for which the owned array returns nullptr.
    return getAt (indexOf (name));
}

void PatchList::append (Patch* patch)
{
    patches.add (patch);
    patch->setOwningList (this);

    // A stale index is left alone, since the next rebuild picks this patch up. In a valid one,
    // emplace does nothing if the name is present, so the earlier position stays.
    if (indexIsValid)
        firstIndexOfName.emplace (patch->getName(), patches.size() - 1);
}

void PatchList::release (Patch* patch) noexcept
{
    patch->setOwningList (nullptr);
}

int PatchList::addIfNew (Patch* patch)
{
    if (patch == nullptr || indexOf (patch->getName()) >= 0)
        return -1;

    append (patch);
    return patches.size() - 1;
}

void PatchList::addFromXml (const juce::XmlElement& element, const juce::String& elementText)
{
    auto patch = std::make_unique<Patch>();

    if (patch->readFromXml (element, true, elementText))
        append (patch.release());
}

bool PatchList::removeAt (int index)
{
    if (! juce::isPositiveAndBelow (index, patches.size()))
        return false;

    release (patches.getUnchecked (index));
    patches.remove (index, true); // also gives back storage once less than half is in use
    indexIsValid = false;         // the positions after it moved
    return true;
}

int PatchList::removeFirstOfEach (const juce::StringArray& names)
{
    // Counts how many patches of each name are still to go. With patches A, B, A, A and names A,
    // A, the count for A starts at 2, the first two A are dropped, B and the last A stay, and the
    // result is 2.
    std::unordered_map<juce::String, int, NameHash> toRemove;

    for (auto& name : names)
        if (name.isNotEmpty())
            ++toRemove[name];

    juce::Array<Patch*> kept, dropped;
    kept.ensureStorageAllocated (patches.size());

    for (auto* patch : patches)
    {
        auto found = toRemove.find (patch->getName());

        if (found != toRemove.end() && found->second > 0)
        {
            --found->second;
            dropped.add (patch);
        }
        else
        {
            kept.add (patch);
        }
    }

    if (dropped.isEmpty())
        return 0;

    // Passing false lets go of the pointers without deleting, as the kept patches go straight back
    // in.
    patches.clear (false);
    patches.addArray (kept);

    for (auto* patch : dropped)
    {
        release (patch);
        delete patch;
    }

    const int removed = dropped.size();
    indexIsValid = false;
    return removed;
}

void PatchList::clear()
{
    for (auto* patch : patches)
        release (patch);

    patches.clear (true);
    firstIndexOfName.clear();
    indexIsValid = true;
}

std::unique_ptr<juce::XmlElement> PatchList::writeToXml()
{
    auto list = std::make_unique<juce::XmlElement> ("patchlist");

    // Each patch writes itself in list order; the elements are linked from
    // the back, as appending walks the children every time.
    std::vector<std::unique_ptr<juce::XmlElement>> elements;
    elements.reserve ((size_t) patches.size());

    for (auto* patch : patches)
        if (auto element = patch->writeToXml (true, false))
            elements.push_back (std::move (element));

    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        list->prependChildElement (it->release());

    return list;
}

void PatchList::readFromXml (const juce::XmlElement& element, const juce::StringArray* childTexts)
{
    clear();
    int index = 0;

    for (auto* child : element.getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase ("patch"))
            addFromXml (*child, childTexts != nullptr ? (*childTexts)[index] : juce::String());

        // Counts children of any tag, so it stays in step with childTexts: in patch, other, patch,
        // the second patch takes text 2.
        ++index;
    }
}
