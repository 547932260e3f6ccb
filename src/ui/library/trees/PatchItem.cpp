/*
 * Shows one entry of a song and identifies itself in a drag by its address, written as a number.
 * The drop side turns that number back into an item through fromDescription, which searches the
 * tree. Names are read from the song by index, so the song must outlive the item.
 */
#include "PatchItem.h"

#include "patches/record/Patch.h"
#include "patches/lists/RefPatchList.h"
#include "play/PlayModel.h"

PatchItem::PatchItem (int entry, RefPatchList& list, PlayModel* model, int song)
    : entryIndex (entry), song (list), playModel (model), songIndex (song)
{
}

juce::String PatchItem::getPatchName() const
{
    return song.getName (entryIndex);
}

juce::String PatchItem::getUniqueName() const
{
    return getPatchName();
}

void PatchItem::paintItem (juce::Graphics& g, int width, int height)
{
    const auto name = getPatchName();
    auto* patch = playModel->findPatchByName (name);

    // Light grey takes a known patch with all its sounds loaded; an unknown patch is red, under
    // its stored name.
    g.setColour (patch != nullptr && patch->allSoundsLoaded() ? juce::Colour (0xffd3d3d3) : juce::Colour (0xffff0000));
    g.drawText (patch != nullptr ? patch->getDisplayedName() : name,
                4, 0, width - 4, height, juce::Justification::centredLeft, true);
}

juce::var PatchItem::getDragSourceDescription()
{
    return juce::var ((juce::int64) reinterpret_cast<juce::pointer_sized_int> (this));
}

namespace
{
    PatchItem* findAmong (juce::TreeViewItem* item, juce::int64 identity)
    {
        if (item == nullptr)
            return nullptr;

        // The number is compared with live items and never used as a pointer; a match that is no
        // PatchItem, such as a song row, gives null.
        if (reinterpret_cast<juce::pointer_sized_int> (item) == identity)
            return dynamic_cast<PatchItem*> (item);

        for (int i = 0; i < item->getNumSubItems(); ++i)
            if (auto* found = findAmong (item->getSubItem (i), identity))
                return found;

        return nullptr;
    }
}

PatchItem* PatchItem::fromDescription (juce::TreeView& tree, const juce::var& description)
{
    // Other drags carry a patch name as text, which cannot name an item here.
    if (! description.isInt64() && ! description.isInt())
        return nullptr;

    return findAmong (tree.getRootItem(), (juce::int64) description);
}
