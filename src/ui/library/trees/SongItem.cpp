/*
 * Presents one song of the store as a row that can be opened, clicked and dropped on. The song is
 * looked up by its index at each use, and a null answer makes the methods do nothing or return an
 * empty result. A drop is sorted by its source: an entry of this song is moved, while an entry of
 * another song or a favourite is added by name. Changes then go through the play model or the
 * store, by separate calls for the current song and for the others.
 */
#include "SongItem.h"

#include "PatchItem.h"
#include "SongsTreeView.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/RefPatchList.h"
#include "play/PlayModel.h"
#include "ui/library/lists/FavoritesListBox.h"

namespace
{
    PatchPersistence& songStore()   { return *PatchPersistence::getInstance(); }
}

SongItem::SongItem (int index, PlayModel* model, juce::OwnedArray<RefPatchList>& userLists, SongsTreeView* owner)
    : songIndex (index), playModel (model), songs (userLists), tree (owner)
{
}

RefPatchList* SongItem::getSong() const
{
    return songs[songIndex];
}

bool SongItem::mightContainSubItems()
{
    auto* song = getSong();
    return song != nullptr && song->size() > 0;
}

juce::String SongItem::getUniqueName() const
{
    auto* song = getSong();
    return song != nullptr ? song->getListName() : juce::String();
}

void SongItem::itemOpennessChanged (bool isNowOpen)
{
    // The old rows go in either case: a closed song keeps none, and an opening one must not list
    // its entries twice.
    clearSubItems();

    auto* song = getSong();

    if (song == nullptr)
        return;

    // The flag lives in the song and outlasts this item, so SongsItem can reopen the song after a
    // rebuild.
    song->setOpen (isNowOpen);

    if (isNowOpen)
        for (int i = 0; i < song->size(); ++i)
            addSubItem (new PatchItem (i, *song, playModel, songIndex));
}

void SongItem::paintItem (juce::Graphics& g, int width, int height)
{
    auto* client = playModel->getStoreClient();

    if (songIndex == songStore().getClientSetIndex (client))
    {
        if (songStore().getClientListType (client) == songListType)
            g.fillAll (juce::Colour (0x7f00aeff));

        g.setColour (juce::Colour (0xff00aeff));
        g.drawLine (0.0f, 0.0f, (float) width, 0.0f);
        g.drawLine (0.0f, (float) height - 1.0f, (float) width, (float) height - 1.0f);
    }

    g.setColour (juce::Colour (0xffd3d3d3));
    g.drawText (getUniqueName(), 4, 0, width - 4, height, juce::Justification::centredLeft, true);
}

void SongItem::itemClicked (const juce::MouseEvent&)
{
    playModel->queueChange (5, 0, songIndex);
    playModel->triggerPatchChangeUpdate();
}

bool SongItem::isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails& details)
{
    auto* source = details.sourceComponent.get();
    // A dragged tree row has its whole tree as the source component, so the songs tree is tested
    // here and not the item. Favourites must bring a patch name as text. Other sources, library
    // rows among them, are refused.
    return dynamic_cast<SongsTreeView*> (source) != nullptr
        || (dynamic_cast<FavoritesListBox*> (source) != nullptr && details.description.isString());
}

void SongItem::dropPatchName (const juce::String& patchName, int insertIndex)
{
    auto* song = getSong();

    if (song == nullptr || patchName.isEmpty())
        return;

    // With three entries, index 3 appends (3 > 2) and index 2 inserts before the last one. In an
    // empty song index 0 already appends (0 > -1).
    const bool append = insertIndex > song->size() - 1;

    // The play model's calls for the current song take no index; another song has to be named by
    // its index.
    if (songIndex == tree->getCurrentSongIndex())
    {
        if (append)
            playModel->addToCurrentSong (patchName);
        else
            playModel->insertIntoCurrentSong (patchName, insertIndex);
    }
    else
    {
        if (append)
            playModel->appendToSong (songIndex, patchName);
        else
            playModel->insertIntoSong (songIndex, patchName, insertIndex);
    }
}

void SongItem::moveEntry (int from, int to)
{
    if (getSong() == nullptr)
        return;

    auto* client = playModel->getStoreClient();

    // The same split as in dropPatchName, but a move goes straight to the store.
    if (songIndex == tree->getCurrentSongIndex())
        songStore().moveClientSongEntry (from, to, client);
    else
        songStore().moveSongEntry (songIndex, from, to, client);
}

void SongItem::itemDropped (const juce::DragAndDropTarget::SourceDetails& details, int insertIndex)
{
    if (getSong() == nullptr)
        return;

    if (auto* sourceTree = dynamic_cast<SongsTreeView*> (details.sourceComponent.get()))
    {
        // Read everything from the dragged item before the store changes:
        // the change rebuilds the tree and deletes the item.
        auto* dragged = PatchItem::fromDescription (*sourceTree, details.description);

        // A rebuild during the drag deletes the rows, and the old description then finds no item.
        if (dragged == nullptr)
            return;

        const int fromSong = dragged->getSongIndex();
        const int fromEntry = dragged->getEntryIndex();
        const auto name = dragged->getPatchName();

        // An entry from another song is added here by name, and that song keeps its own.
        if (fromSong == songIndex)
            moveEntry (fromEntry, insertIndex);
        else
            dropPatchName (name, insertIndex);

        return;
    }

    dropPatchName (details.description.toString(), insertIndex);
}
