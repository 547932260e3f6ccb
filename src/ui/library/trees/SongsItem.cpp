/*
 * Creates the song rows afresh from the store's user lists at an opening and deletes them at a
 * closing, so closing and reopening brings the tree up to date.
 */
#include "SongsItem.h"

#include "SongItem.h"
#include "patches/store/PatchPersistence.h"

SongsItem::SongsItem (PlayModel* model, SongsTreeView* owner)
    : playModel (model), tree (owner)
{
}

bool SongsItem::mightContainSubItems()
{
    return ! PatchPersistence::getInstance()->getUserLists().isEmpty();
}

void SongsItem::itemOpennessChanged (bool isNowOpen)
{
    clearSubItems();

    if (! isNowOpen)
        return;

    auto& songs = PatchPersistence::getInstance()->getUserLists();

    for (int i = 0; i < songs.size(); ++i)
    {
        auto* item = new SongItem (i, playModel, songs, tree);
        addSubItem (item);

        // Opening the new item makes it build its patch rows.
        if (songs[i]->isOpen())
            item->setOpen (true);
    }
}
