#pragma once

#include "RefPatchList.h"

/** A reference list whose names sit in numbered slots, some of them empty,
    up to a fixed slot count (the favourites, the hardware's patch memory).

    The names of the base list are always the names of the occupied slots in
    slot order, so an index of the base operations counts occupied slots.
    The slot array grows only as far as the highest slot used so far.
*/
class SlottedRefPatchList : public RefPatchList
{
public:
    SlottedRefPatchList (IPatchReferenceClient* client, int slotCount);

    std::unique_ptr<juce::XmlElement> writeToXml() const override;

    /** Replaces the content with the element's "patchRef" entries; entries
        whose patch the client does not have, or whose slot is negative or
        not below the slot count, are dropped.
    */
    void readFromXml (const juce::XmlElement& element) override;

    /** Replaces the name in the slot of the index's occupied slot, without
        asking the client and without changing references.
    */
    bool setAt (const juce::String& name, int index) override;

    /** Empties the slot of the index's occupied slot. */
    bool removeAt (int index) override;

    /** Empties the first slot holding the name, compared ignoring case. */
    bool removeAll (const juce::String& name) override;

    /** Empties every slot and removes every name with its reference. */
    void clear() override;

    /** Puts the name into the slot, growing the slot array as needed, and
        moves the reference from the slot's old name to the new one. False
        only for a negative slot. The slot count is the caller's to test.
        With deferRebuild the names are left for the caller to rebuild.
    */
    bool putNames (const juce::String& name, int slot, bool deferRebuild);

    /** Empties the slot and removes its reference; false when it held nothing. */
    bool clearSlot (int slot);

    /** Makes the names the occupied slots' texts in slot order. */
    void rebuildNames();

    /** The first empty slot below the slot count, appending an empty entry
        when every existing one is taken; -1 when the list is full.
    */
    int firstFreeSlot();

    /** Puts the name into the first free slot; the slot, or -1 when full. */
    int addToFreeSlot (const juce::String& name);

    /** Within the existing entries replaces the slot text without changing
        references; beyond them puts the name in when the slot is below the
        slot count.
    */
    bool replaceSlot (int slot, const juce::String& name);

    /** The slot's text, empty for an empty slot or one outside the entries. */
    juce::String getSlotName (int slot) const;

    /** The first slot whose text equals the name exactly; 0 when none does. */
    int findSlotOf (const juce::String& name) const;

    /** The index among the names of the slot's name; -1 for an empty slot. */
    int getIndexOfSlot (int slot) const;

    /** The slot holding the name of that index; -1 when there are fewer names. */
    int getSlotOfIndex (int index) const;

    /** The nearest occupied slot below the given one, else the nearest above;
        -1 when no other slot is occupied.
    */
    int findNearestUsedSlot (int slot) const;

    /** The slot of the steps-th occupied slot after (steps > 0) or before
        (steps < 0) the given one, stopping at the last one met; the given
        slot when none is met.
    */
    int stepUsedSlots (int slot, int steps) const;

    int getSlotEntryCount() const   { return slots.size(); }
    int getSlotCount() const        { return slotCount; }

private:
    bool isUsed (int slot) const    { return slots[slot].isNotEmpty(); }

    juce::StringArray slots;
    int slotCount;

    JUCE_LEAK_DETECTOR (SlottedRefPatchList)
};
