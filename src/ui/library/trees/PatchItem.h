#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PlayModel;
class RefPatchList;

/** An entry of a song in the songs tree; it is dragged onto songs to be
    moved or copied.
*/
class PatchItem : public juce::TreeViewItem
{
public:
    PatchItem (int entryIndex, RefPatchList& song, PlayModel* playModel, int songIndex);

    bool mightContainSubItems() override                { return false; }
    juce::String getUniqueName() const override;
    int getItemHeight() const override                  { return 20; }
    bool canBeSelected() const override                 { return false; }
    void paintItem (juce::Graphics&, int width, int height) override;
    juce::var getDragSourceDescription() override;

    int getEntryIndex() const noexcept                  { return entryIndex; }
    int getSongIndex() const noexcept                   { return songIndex; }
    juce::String getPatchName() const;

    /** The item a description from getDragSourceDescription names, looked up
        among the tree's items so a stale description finds nothing.
    */
    static PatchItem* fromDescription (juce::TreeView& tree, const juce::var& description);

private:
    int entryIndex;
    RefPatchList& song;
    PlayModel* playModel;
    int songIndex;
};
