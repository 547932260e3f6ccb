/*
 * Ties one library entry to the tree by its two indices and keeps no copy of its name, so both the
 * item and its row read the name afresh. The item draws nothing itself: painting passes the width
 * to the tree, where the row component reads it back.
 */
#include "LibraryPatchItem.h"

#include "LibraryPatchItemField.h"
#include "LibraryTreeView.h"
#include "patches/lists/RefPatchList.h"

LibraryPatchItem::LibraryPatchItem (int entry, juce::OwnedArray<RefPatchList>& libraryLists, PlayModel* model,
                                    int library, LibraryTreeView* owner)
    : entryIndex (entry), libraries (libraryLists), playModel (model), libraryIndex (library), tree (owner)
{
}

juce::String LibraryPatchItem::getPatchName() const
{
    // OwnedArray gives null for an index out of range, so a removed last library leads to an empty
    // name.
    auto* library = libraries[libraryIndex];
    return library != nullptr ? library->getName (entryIndex) : juce::String();
}

int LibraryPatchItem::getItemHeight() const
{
    return tree->getRowHeight();
}

void LibraryPatchItem::paintItem (juce::Graphics&, int width, int)
{
    // The row component paints; it takes its width from here.
    tree->setRowWidth (width);
}

juce::var LibraryPatchItem::getDragSourceDescription()
{
    return juce::var ((juce::int64) reinterpret_cast<juce::pointer_sized_int> (this));
}

std::unique_ptr<juce::Component> LibraryPatchItem::createItemComponent()
{
    return std::make_unique<LibraryPatchItemField> (tree, playModel, libraries, libraryIndex, entryIndex);
}
