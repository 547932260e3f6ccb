/*
 * Builds the songs window at fixed pixel positions and keeps it in step with the play model. The
 * constructor places the lists and then registers with two of the model's broadcasters; a change
 * from either one moves the highlight and repaints. paint keeps no copy of a name: it reads the
 * current patch and song from the model again each time through the getters. The model pointer may
 * be null and is checked before each use.
 */
#include "SongsComponent.h"

#include "base/KVContext.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/RefPatchList.h"
#include "play/PlayModel.h"
#include "ui/look/KVFonts.h"

using namespace juce;

namespace
{
    const Colour songsTextColour (0xffd3d3d3);
    const Colour songsMissingSoundColour (0xffff0000);
}

SongsComponent::SongsComponent (KVContext* c, UndoManager* undo)
    : undoManager (undo),
      userPatches (this, c, 520, "User Patches"),
      songList (c, "Current Song"),
      playModel (c != nullptr ? c->getPlayModel() : nullptr),
      songsTree (c, "List of Songs")
{
    setContext (c);

    userPatches.setTopLeftPosition (14, 98);
    addAndMakeVisible (userPatches);
    userPatches.listPlaced();

    songList.setTopLeftPosition (360, 159);
    songList.addToParent (*this);

    songsTree.setTopLeftPosition (710, 94);
    // The frame is added before the tree and so lies behind it. The tree then moves from (710, 94)
    // to (714, 98), which leaves 4 pixels of the frame showing at the left and top.
    songsTree.getFrame().setTopLeftPosition (710, 94);
    addAndMakeVisible (songsTree.getFrame());
    songsTree.setTopLeftPosition (714, 98);
    addAndMakeVisible (songsTree);
    songsTree.placeButtons();

    setSize (1030, 624);

    if (playModel != nullptr)
    {
        playModel->currentListBroadcaster.addChangeListener (this);
        playModel->currentPatchBroadcaster.addChangeListener (this);
    }

    // No change message has arrived yet, so the first highlight is set by hand.
    updateHighlights();
}

SongsComponent::~SongsComponent()
{
    // The broadcasters hold plain pointers to their listeners, so both registrations have to end
    // before this object is gone.
    if (playModel != nullptr)
    {
        playModel->currentListBroadcaster.removeChangeListener (this);
        playModel->currentPatchBroadcaster.removeChangeListener (this);
    }
}

void SongsComponent::updateHighlights()
{
    const int listType = playModel != nullptr ? playModel->getClientListType() : 0;

    // The user patches lose their selection before syncSelection runs, so no old row stays marked
    // while another list is current.
    if (listType != favoritesListType)
        userPatches.deselectAllRows();

    userPatches.syncSelection();
    songList.setHighlighted (listType != favoritesListType);
}

String SongsComponent::getLargeName() const
{
    auto* patch = playModel != nullptr ? playModel->getCurrentPatch() : nullptr;
    return patch != nullptr ? patch->getDisplayedName() : String();
}

Colour SongsComponent::getLargeNameColour() const
{
    auto* patch = playModel != nullptr ? playModel->getCurrentPatch() : nullptr;
    // The condition covers both tests: no patch, or a patch with all its sounds loaded, gives the
    // normal colour. The null test comes first and protects the call after it.
    return patch == nullptr || patch->allSoundsLoaded() ? songsTextColour : songsMissingSoundColour;
}

String SongsComponent::getSongTitle() const
{
    auto* song = playModel != nullptr ? playModel->getList (songListType) : nullptr;

    if (song == nullptr || PatchPersistence::isBuiltInListName (song->getListName()))
        return {};

    return song->getListName();
}

void SongsComponent::paint (Graphics& g)
{
    const auto largeName = getLargeName();

    if (largeName.isNotEmpty())
    {
        g.setFont (Font ("Arial", 72.0f, Font::plain));
        g.setColour (getLargeNameColour());
        // The name's box follows the window's width: at 1030 pixels it starts at 51 and is 927
        // wide.
        g.drawFittedText (largeName, (int) (0.05 * getWidth()), 4, (int) (0.9 * getWidth()), 60,
                          Justification::horizontallyCentred, 1, 0.0f);
    }

    g.setFont (makeRegularFont (16.0f));
    g.setColour (songsTextColour);
    g.drawText (songsTree.getName(), songsTree.getX(), 44, 300, 84, Justification::left, true);
    g.drawText (userPatches.getName(), userPatches.getX(), 44, 300, 84, Justification::left, true);
    g.drawText (songList.getName(), songList.getX(), 44, 300, 84, Justification::centred, true);

    const auto songTitle = getSongTitle();

    if (songTitle.isNotEmpty())
    {
        g.setFont (makeRegularFont (24.0f));
        // The title may take two lines, and the scale of 1.0 keeps its letters from being
        // squeezed. Its box ends at 96 + 60 = 156, just above the song list at 159.
        g.drawFittedText (songTitle, songList.getX(), 96, 300, 60, Justification::centred, 2, 1.0f);
    }
}

void SongsComponent::changeListenerCallback (ChangeBroadcaster*)
{
    updateHighlights();
    repaint();
}

void SongsComponent::handleCommand (String, String)
{
}
