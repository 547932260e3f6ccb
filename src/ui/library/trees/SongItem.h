#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PlayModel;
class RefPatchList;
class SongsTreeView;

/** A song of the songs tree: a click makes it the current list, patches
    dropped on it are appended, inserted or moved inside it. Its open state
    is kept in the song's own open flag.
*/
class SongItem : public juce::TreeViewItem
{
public:
    SongItem (int songIndex, PlayModel* playModel, juce::OwnedArray<RefPatchList>& songs, SongsTreeView* tree);

    bool mightContainSubItems() override;
    juce::String getUniqueName() const override;
    int getItemHeight() const override                  { return 20; }
    bool canBeSelected() const override                 { return true; }
    void itemOpennessChanged (bool isNowOpen) override;
    void paintItem (juce::Graphics&, int width, int height) override;
    void itemClicked (const juce::MouseEvent&) override;
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override;
    void itemDropped (const juce::DragAndDropTarget::SourceDetails&, int insertIndex) override;

    int getSongIndex() const noexcept                   { return songIndex; }

    /** Puts the patch into this song: appended when the index lies past
        the last entry, else inserted before that entry.
    */
    void dropPatchName (const juce::String& patchName, int insertIndex);

    /** Moves the entry of this song from one position to another. */
    void moveEntry (int from, int to);

private:
    RefPatchList* getSong() const;

    int songIndex;
    PlayModel* playModel;
    juce::OwnedArray<RefPatchList>& songs;
    SongsTreeView* tree;
};
