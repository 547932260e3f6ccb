#pragma once

#include "ui/library/KVCommandClient.h"
#include "ui/library/lists/PatchListBox.h"
#include "ui/library/lists/FavoritesListBox.h"
#include "ui/library/trees/SongsTreeView.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KVContext;
class PlayModel;

/** The songs window: the user patches on the left, the current song in the
    middle and the songs as a tree on the right, under the current patch's
    name in large letters (red while some of its sounds are not loaded).
    Patches are dragged from the user patches into the song or onto a song of
    the tree. The user patches list is marked as the active one when a user
    patch plays; otherwise the song list is.
*/
class SongsComponent : public juce::Component,
                       public juce::ChangeListener,
                       public juce::DragAndDropContainer,
                       public KVCommandClient
{
public:
    /** The undo manager is kept for the lists that record their edits; it may be null. */
    explicit SongsComponent (KVContext* context, juce::UndoManager* undoManager = nullptr);
    ~SongsComponent() override;

    /** Marks the song list unless the user patches are the current list,
        whose selection then follows the current patch.
    */
    void updateHighlights();

    /** The current patch's name as the top line shows it; empty without a patch. */
    juce::String getLargeName() const;
    juce::Colour getLargeNameColour() const;

    /** The current song's name as its title shows it; empty for no song or
        a song named like one of the store's own lists.
    */
    juce::String getSongTitle() const;

    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** The words of the lists (a double click's "close") change nothing here. */
    void handleCommand (juce::String command, juce::String argument) override;

    juce::UndoManager* getUndoManager() const noexcept  { return undoManager; }
    FavoritesListBox& getUserPatchesList() noexcept      { return userPatches; }
    PatchListBox& getSongList() noexcept                { return songList; }
    SongsTreeView& getSongsTree() noexcept              { return songsTree; }

private:
    juce::UndoManager* undoManager = nullptr;
    FavoritesListBox userPatches;
    PatchListBox songList;
    PlayModel* playModel = nullptr;
    SongsTreeView songsTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongsComponent)
};
