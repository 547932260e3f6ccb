/*
 * Fills the top level of the library tree from the patch store when the root opens, and empties it
 * when the root closes.
 */
#include "LibrariesItem.h"

#include "LibraryItem.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/RefPatchList.h"
#include "play/PlayModel.h"

LibrariesItem::LibrariesItem (PlayModel* model, LibraryTreeView* owner)
    : playModel (model), tree (owner)
{
}

bool LibrariesItem::mightContainSubItems()
{
    return ! PatchPersistence::getInstance()->getLibraryLists().isEmpty();
}

void LibrariesItem::itemOpennessChanged (bool isNowOpen)
{
    clearSubItems();

    if (! isNowOpen)
        return;

    auto& store = *PatchPersistence::getInstance();
    auto& libraries = store.getLibraryLists();
    auto* client = playModel->getStoreClient();
    // Any other list type gives -1, which matches no index in the loop, so then only the libraries
    // marked open are expanded.
    const int currentLibrary = store.getClientListType (client) == libraryListType ? store.getClientSetIndex (client) : -1;

    for (int i = 0; i < libraries.size(); ++i)
    {
        auto* item = new LibraryItem (i, playModel, libraries, tree);
        addSubItem (item);

        // Opening the item makes it build its own patch rows.
        if (libraries[i]->isOpen() || i == currentLibrary)
            item->setOpen (true);
    }
}
