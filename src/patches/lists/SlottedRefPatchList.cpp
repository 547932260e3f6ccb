/*
 * Stores patch names at fixed slot positions and derives the base list's names from them. The
 * slots are the source and names is a compacted copy: slots "A", "", "B" give the names "A", "B".
 * A change is made to slots and followed by rebuildNames, which putNames can leave to a caller
 * making several changes. The base clear and destructor find the references to release by walking
 * names, so a deferred rebuild must be done before either runs.
 */
#include "SlottedRefPatchList.h"

SlottedRefPatchList::SlottedRefPatchList (IPatchReferenceClient* c, int count)
    : RefPatchList (c), slotCount (count)
{
}

std::unique_ptr<juce::XmlElement> SlottedRefPatchList::writeToXml() const
{
    auto element = std::make_unique<juce::XmlElement> (listTag);
    element->setAttribute ("listname", listName);

    // Built from the back: appending walks the children every time.
    for (int slot = slots.size(); --slot >= 0;)
    {
        if (isUsed (slot))
        {
            auto* entry = new juce::XmlElement (entryTag);
            entry->setAttribute ("name", slots[slot]);
            // Empty slots are not written, so an entry's position no longer tells its slot and the
            // number has to be stored.
            entry->setAttribute ("slot", slot);
            element->prependChildElement (entry);
        }
    }

    return element;
}

void SlottedRefPatchList::readFromXml (const juce::XmlElement& element)
{
    // Releases the references under the old list name, so it comes before listName changes.
    clear();
    listName = element.getStringAttribute ("listname");

    for (auto* child : element.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase (entryTag))
            continue;

        auto name = child->getStringAttribute ("name");
        auto slot = child->getIntAttribute ("slot", 0);

        // putNames refuses a negative slot but does not test the slot count, hence the upper test
        // here. When two entries give the same slot, the later one stays and the earlier one's
        // reference is removed.
        if (clientHasPatch (name) && slot < slotCount)
            putNames (name, slot, true);
    }

    rebuildNames();
}

bool SlottedRefPatchList::setAt (const juce::String& name, int index)
{
    rebuildNames();
    auto slot = getSlotOfIndex (index);

    if (slot < 0 || slot >= slotCount)
        return false;

    slots.set (slot, name);
    rebuildNames();
    return true;
}

bool SlottedRefPatchList::removeAt (int index)
{
    return clearSlot (getSlotOfIndex (index));
}

bool SlottedRefPatchList::removeAll (const juce::String& name)
{
    // A name that is not found passes through as -1 from both lookups, and clearSlot rejects it.
    return clearSlot (getSlotOfIndex (indexOf (name)));
}

void SlottedRefPatchList::clear()
{
    slots.clear();
    RefPatchList::clear();
}

bool SlottedRefPatchList::putNames (const juce::String& name, int slot, bool deferRebuild)
{
    if (slot < 0)
        return false;

    // With two entries, slot 4 appends three empty ones.
    while (slots.size() <= slot)
        slots.add ({});

    // The old name leaves the slot whether or not the client accepts the new
    // one, so its reference goes with it.
    auto oldName = slots[slot];
    addReferenceFor (name);

    if (oldName.isNotEmpty())
        removeReferenceFor (oldName);

    slots.set (slot, name);

    if (! deferRebuild)
        rebuildNames();

    return true;
}

bool SlottedRefPatchList::clearSlot (int slot)
{
    bool cleared = false;

    if (juce::isPositiveAndBelow (slot, slots.size()) && isUsed (slot))
    {
        removeReferenceFor (slots[slot]);
        // The entry is emptied rather than erased, so the slots after it keep their numbers.
        slots.set (slot, {});
        cleared = true;
    }

    rebuildNames();
    return cleared;
}

void SlottedRefPatchList::rebuildNames()
{
    names.clearQuick();

    for (auto& slotName : slots)
        if (slotName.isNotEmpty())
            names.add (slotName);
}

int SlottedRefPatchList::firstFreeSlot()
{
    // putNames can grow the array past the slot count, so the search stops at the smaller of the
    // two.
    for (int slot = 0; slot < juce::jmin (slots.size(), slotCount); ++slot)
        if (! isUsed (slot))
            return slot;

    if (slots.size() < slotCount)
    {
        // With three entries taken and a slot count of 8, the new entry is slot 3. It stays empty
        // until a name is put in.
        slots.add ({});
        return slots.size() - 1;
    }

    return -1;
}

int SlottedRefPatchList::addToFreeSlot (const juce::String& name)
{
    auto slot = firstFreeSlot();

    if (slot >= 0)
        putNames (name, slot, false);

    return slot;
}

bool SlottedRefPatchList::replaceSlot (int slot, const juce::String& name)
{
    if (slot >= slots.size())
        return slot < slotCount && putNames (name, slot, false);

    if (slot < 0)
        return false;

    slots.set (slot, name);
    rebuildNames();
    return true;
}

juce::String SlottedRefPatchList::getSlotName (int slot) const
{
    return slots[slot];
}

int SlottedRefPatchList::findSlotOf (const juce::String& name) const
{
    // An empty slot holds no name, so an empty name is never found in one.
    if (name.isEmpty())
        return 0;

    // 0 stands both for a match in slot 0 and for no match; getSlotName (0) tells the two apart.
    return juce::jmax (0, slots.indexOf (name, false));
}

int SlottedRefPatchList::getIndexOfSlot (int slot) const
{
    if (! juce::isPositiveAndBelow (slot, slots.size()) || ! isUsed (slot))
        return -1;

    // Starting at -1 makes the first occupied slot index 0. With slots "A", "", "B", slot 2 gives
    // index 1.
    int index = -1;

    for (int s = 0; s <= slot; ++s)
        if (isUsed (s))
            ++index;

    return index;
}

int SlottedRefPatchList::getSlotOfIndex (int index) const
{
    if (index < 0)
        return -1;

    // The index counts down on occupied slots only, since && skips the decrement for an empty one.
    // With slots "A", "", "B", index 1 gives slot 2.
    for (int slot = 0; slot < slots.size(); ++slot)
        if (isUsed (slot) && index-- == 0)
            return slot;

    return -1;
}

// A slot below wins even when one above is closer: with 0 and 4 occupied, slot 3 gives 0. The
// given slot itself is not considered, and one beyond the entries starts at the last entry.
int SlottedRefPatchList::findNearestUsedSlot (int slot) const
{
    for (int s = juce::jmin (slot, slots.size()) - 1; s >= 0; --s)
        if (isUsed (s))
            return s;

    for (int s = juce::jmax (slot + 1, 0); s < slots.size(); ++s)
        if (isUsed (s))
            return s;

    return -1;
}

// With slots 0, 2 and 5 occupied, one step from 2 gives 5, three steps still give 5 and -1 gives
// 0. The given slot need not be occupied or within the entries.
int SlottedRefPatchList::stepUsedSlots (int slot, int steps) const
{
    int result = slot;

    if (steps > 0)
    {
        for (int s = juce::jmax (slot + 1, 0); s < slots.size() && steps > 0; ++s)
            if (isUsed (s))
            {
                result = s;
                --steps;
            }
    }
    else if (steps < 0)
    {
        for (int s = juce::jmin (slot, slots.size()) - 1; s >= 0 && steps < 0; --s)
            if (isUsed (s))
            {
                result = s;
                ++steps;
            }
    }

    return result;
}
