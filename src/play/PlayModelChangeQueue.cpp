// The patch-change queue's producers that belong to the play model, and the
// run that applies the queue and switches the patch.

#include "PlayModel.h"

#include "base/AppSettings.h"
#include "base/KVClock.h"
#include "base/KVContext.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/RefPatchList.h"
#include "patches/lists/SlottedRefPatchList.h"
#include "base/KVUIController.h"

namespace
{
    constexpr int lastHardwareSlot = 239;
}

//==============================================================================
void PlayModel::selectNextPatch()
{
    // Not while a patch manager holds the selection, nor while patches go to the hardware.
    if (selectionLocked_ != 0 || isUploading())
        return;

    queueChange (PatchChangeQueue::stepPatch, 0, 1);
    triggerPatchChangeUpdate();
}

void PlayModel::selectPreviousPatch()
{
    // Not while a patch manager holds the selection, nor while patches go to the hardware.
    if (selectionLocked_ != 0 || isUploading())
        return;

    queueChange (PatchChangeQueue::stepPatch, 0, -1);
    triggerPatchChangeUpdate();
}

void PlayModel::recordPatchChange (int index, int listType)
{
    if (persistence_ != nullptr)
        persistence_->replacePatch (this, index, listType);
}

void PlayModel::changePatch (int patchIndex, int listType, bool recordForUndo)
{
    // Factory hardware rows are selected as the factory patch of the same name.
    if (listType == factoryHardwareListType)
        patchIndex = toPrimaryListIndex (patchIndex);

    selectListEntry (patchIndex, listType, recordForUndo);
}

void PlayModel::selectListEntry (int index, int listType, bool recordForUndo)
{
    if (recordForUndo)
        recordPatchChange (index, listType);

    queueChange (PatchChangeQueue::selectList, PatchChangeQueue::codeForListType (listType), 0);
    queueChange (PatchChangeQueue::selectEntry, 0, index);
    triggerPatchChangeUpdate();
}

//==============================================================================
void PlayModel::takeUpQueuedChanges()
{
    if (applyingChanges_ || patchChangeQueue_.isEmpty())
        return;

    applyingChanges_ = true;

    auto* current = getCurrentPatch();
    auto* settings = AppSettings::getInstance()->getUserSettings();

    // The answer comes back as processPatchChanges or discardPatchChanges;
    // until then later selections wait in the queue.
    if (current != nullptr && current->isModified()
         && ! settings->getBoolValue ("hideUnsavedOnPatchChangeWarning", false)
         && askAboutUnsavedChanges())
        return;

    processPatchChanges();
}

bool PlayModel::askAboutUnsavedChanges()
{
    // Without a view to ask (the live interface has none) nobody could ever
    // answer: the change goes ahead, as with the warning switched off.
    auto* view = context_ != nullptr ? context_->getListener() : nullptr;

    if (view == nullptr)
        return false;

    // The question shows itself and lives until it is answered.
    view->createUnsavedAlertWindow();
    return true;
}

void PlayModel::processPatchChanges()
{
    auto* client = getStoreClient();

    while (persistence_ != nullptr && ! patchChangeQueue_.isEmpty())
    {
        transferStartTime_ = KVClock::now();

        int index = persistence_->getClientValue (client);
        int listType = persistence_->getClientListType (client);
        const bool inUserList = listType == songListType || listType == libraryListType;
        int userList = inUserList ? persistence_->getClientSetIndex (client) : -1;
        const int startType = listType, startUserList = userList;

        patchChangeQueue_.applyChanges (listType, index, userList, persistence_->getFavoritesList());

        if (listType == startType && userList == startUserList && inUserList)
            keepIndexInUserLists (index, userList, listType);

        if (userList != startUserList)
        {
            if (listType == songListType)
                persistence_->selectUserList (userList, client);
            else if (listType == libraryListType)
                persistence_->selectLibrary (userList, 0, client, selectionLocked_ == 0);
        }

        if (listType == startType)
        {
            setCurrentPatch (fitIndexToList (index, listType));
        }
        else if (selectionLocked_ == 0
                  && persistence_->getPatch (lastHardwareSlot, rk4ListType, client) != nullptr)
        {
            // Another list was picked: the live interface plays the edited hardware patch.
            persistence_->setCurrentList (rk4ListType, client);
            setCurrentPatch (lastHardwareSlot);
        }

        if (auto* current = getCurrentPatch(); current != nullptr && context_ != nullptr)
            context_->setStatusText ("Loaded " + current->getDisplayedName() + " in "
                                       + formatElapsedTime (KVClock::now() - transferStartTime_) + " MM:SS");
    }

    applyingChanges_ = false;
    patchBroadcaster.sendChangeMessage();
}

void PlayModel::keepIndexInUserLists (int& index, int& userList, int listType)
{
    auto& lists = listType == songListType ? persistence_->getUserLists() : persistence_->getLibraryLists();
    auto sizeOf = [&lists] (int i) { return lists[i] != nullptr ? lists[i]->size() : 0; };
    const int size = sizeOf (userList);

    // A step off either end of a song or library moves into its neighbour;
    // at the first or last one it stops at the end.
    if (index < 0)
    {
        if (userList < 1)
        {
            index = 0;
        }
        else
        {
            --userList;
            index = lists[userList] != nullptr ? index + sizeOf (userList) : 0;
        }
    }
    else if (index >= size)
    {
        if (lists[userList + 1] == nullptr)
        {
            index = size - 1;
        }
        else
        {
            ++userList;
            index = juce::jmin (index - size, sizeOf (userList) - 1);
        }
    }
}

int PlayModel::fitIndexToList (int index, int listType)
{
    auto* list = persistence_->getList (listType, getStoreClient());

    if (list == nullptr)
        return index;

    // A favourites gap plays the nearest favourite instead.
    if (auto* slotted = dynamic_cast<SlottedRefPatchList*> (list))
    {
        if (slotted->getSlotName (index).isEmpty())
            if (const int nearest = slotted->findNearestUsedSlot (index); nearest >= 0)
                return nearest;

        return index;
    }

    return juce::jlimit (0, juce::jmax (0, list->size() - 1), index);
}

void PlayModel::discardPatchChanges()
{
    // The views went ahead with the selection; they show the old one again.
    userPatchesBroadcaster.sendChangeMessage();
    factoryListBroadcaster.sendChangeMessage();
    currentListBroadcaster.sendChangeMessage();
    userListsBroadcaster.sendChangeMessage();
    patchBroadcaster.sendChangeMessage();
    hardwareListBroadcaster.sendChangeMessage();
    currentPatchBroadcaster.sendChangeMessage();

    patchChangeQueue_.discard();
    applyingChanges_ = false;
}
