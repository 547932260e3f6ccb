#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PlayModel;
class RefPatchList;
class LibraryTreeView;

/** A patch of a library in the library tree. Its row component,
    a LibraryPatchItemField, paints it and takes the mouse.
*/
class LibraryPatchItem : public juce::TreeViewItem
{
public:
    LibraryPatchItem (int entryIndex, juce::OwnedArray<RefPatchList>& libraries, PlayModel* playModel,
                      int libraryIndex, LibraryTreeView* tree);

    bool mightContainSubItems() override                { return false; }
    juce::String getUniqueName() const override         { return getPatchName(); }
    int getItemHeight() const override;
    bool canBeSelected() const override                 { return true; }
    void paintItem (juce::Graphics&, int width, int height) override;
    juce::var getDragSourceDescription() override;
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override  { return false; }
    std::unique_ptr<juce::Component> createItemComponent() override;

    int getEntryIndex() const noexcept                  { return entryIndex; }
    int getLibraryIndex() const noexcept                { return libraryIndex; }

    /** The entry's patch name; empty once the library or the entry is gone. */
    juce::String getPatchName() const;

private:
    int entryIndex;
    // The library is looked up by its index each time: an uninstall removes
    // it from the store before the tree hears of it.
    juce::OwnedArray<RefPatchList>& libraries;
    PlayModel* playModel;
    int libraryIndex;
    LibraryTreeView* tree;
};
