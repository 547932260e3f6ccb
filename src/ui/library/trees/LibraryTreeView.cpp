/*
 * Shows the installed libraries and keeps the rows in step with the play model. A broadcast
 * rebuilds the items at once and, in a later message, scrolls to the current patch. User actions
 * go the other way: a library switch is queued on the play model, and the arrow keys step its
 * current patch. The rows share the tree's row height and width, which the patch items and their
 * row components read and write.
 */
#include "LibraryTreeView.h"

#include "LibrariesItem.h"
#include "LibraryItem.h"
#include "LibraryPatchItem.h"
#include "LibraryTreeColours.h"
#include "base/KVContext.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "play/PatchChangeQueue.h"

namespace
{
    // The arrow keys' codes as some keyboards report them.
    constexpr int alternativeUpKey = 0xF700;
    constexpr int alternativeDownKey = 0xF701;
}

LibraryTreeView::LibraryTreeView (KVContext* ctx, const juce::String& name)
    : juce::TreeView (name), context (ctx)
{
    playModel = context->getPlayModel();

    setSize (292, 484);
    setLibraryTreeColours (*this);

    frame.setSize (300, 524);

    rootItem = std::make_unique<LibrariesItem> (playModel, this);
    setRootItem (rootItem.get());
    setRootItemVisible (false);

    // Registered last, because the callback rebuilds through the root item, which must exist by
    // then.
    playModel->currentPatchBroadcaster.addChangeListener (this);
    playModel->userListsBroadcaster.addChangeListener (this);
}

LibraryTreeView::~LibraryTreeView()
{
    playModel->currentPatchBroadcaster.removeChangeListener (this);
    playModel->userListsBroadcaster.removeChangeListener (this);

    // A TreeView does not own its root item, so it has to let go of the item before the item is
    // deleted.
    setRootItem (nullptr);
    rootItem.reset();
}

void LibraryTreeView::rebuild()
{
    // An item is told of its openness only when that changes, so an open root must be closed first
    // for the opening to have an effect.
    if (rootItem->isOpen())
        rootItem->setOpen (false);

    rootItem->setOpen (true);
}

void LibraryTreeView::revealCurrentPatch()
{
    auto& store = *PatchPersistence::getInstance();
    auto* client = playModel->getStoreClient();

    if (store.getClientListType (client) != libraryListType)
        return;

    const int libraryIndex = store.getClientSetIndex (client);
    auto* library = store.getLibraryLists()[libraryIndex];
    auto* current = playModel->getCurrentPatch();

    // The list the client really uses must be the very library found under the index; otherwise
    // the rows searched below would not belong to the current list.
    if (library == nullptr || current == nullptr || store.getList (libraryListType, client) != library)
        return;

    for (int i = 0; i < rootItem->getNumSubItems(); ++i)
    {
        auto* libraryItem = dynamic_cast<LibraryItem*> (rootItem->getSubItem (i));

        if (libraryItem == nullptr || libraryItem->getLibraryIndex() != libraryIndex)
            continue;

        for (int entry = 0; entry < libraryItem->getNumSubItems(); ++entry)
        {
            auto* patchItem = dynamic_cast<LibraryPatchItem*> (libraryItem->getSubItem (entry));

            // Rows are matched by name, so where a library holds a name twice the first entry is
            // the one revealed.
            if (patchItem != nullptr && patchItem->getPatchName() == current->getName())
            {
                scrollToKeepItemVisible (patchItem);

                // For the first or last row the neighbour's index is out of range, and getSubItem
                // answers null.
                if (auto* previous = libraryItem->getSubItem (entry - 1))
                    scrollToKeepItemVisible (previous);

                if (auto* next = libraryItem->getSubItem (entry + 1))
                    scrollToKeepItemVisible (next);

                return;
            }
        }
    }
}

void LibraryTreeView::selectLibrary (int libraryIndex)
{
    // The kind of list is queued ahead of the library's index, and the update is triggered once
    // both changes are in the queue.
    playModel->queueChange (PatchChangeQueue::selectList, libraryListCode, 0);
    playModel->queueChange (PatchChangeQueue::selectLibrary, 0, libraryIndex);
    playModel->triggerPatchChangeUpdate();
}

bool LibraryTreeView::stepPatchForKey (PlayModel& model, const juce::KeyPress& key)
{
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == alternativeUpKey)
    {
        model.selectPreviousPatch();
        return true;
    }

    if (code == juce::KeyPress::downKey || code == alternativeDownKey)
    {
        model.selectNextPatch();
        return true;
    }

    return false;
}

void LibraryTreeView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuild();

    // The tree lays its rebuilt items out in a message of its own, posted
    // by the rebuild; the current patch's row has its place only after that.
    juce::Component::SafePointer<LibraryTreeView> tree (this);
    // The safe pointer turns null when the tree is deleted before the message arrives, and the
    // message then does nothing.
    juce::MessageManager::callAsync ([tree]
    {
        if (tree != nullptr)
            tree->revealCurrentPatch();
    });
}

bool LibraryTreeView::keyPressed (const juce::KeyPress& key)
{
    return stepPatchForKey (*playModel, key);
}
