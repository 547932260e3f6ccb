/*
 * Collects patch selections from several threads in a fixed array and replays them in order on a
 * working list type, entry and set number. A producer reserves a cell by raising one counter,
 * fills it and then raises the cell's flag; the reader waits for that flag before it uses the
 * cell. Once the counter shows nothing new, it is set back to zero and the cells are used again
 * from the start. Only one thread may empty the queue at a time.
 */
#include "PatchChangeQueue.h"

#include "patches/store/PatchPersistence.h"
#include "patches/lists/SlottedRefPatchList.h"

#include <thread>

bool PatchChangeQueue::add (int kind, int value, int extra) noexcept
{
    if (kind == selectList && value == noListCode)
        return false;

    // Each producer gets an index of its own. The counter also rises for dropped records, so it
    // can pass the capacity and readers must clamp it.
    const int index = reserved.fetch_add (1, std::memory_order_acq_rel);

    if (index >= capacity)
        return false;

    auto& cell = cells[(size_t) index];
    cell.item.kind = kind;
    cell.item.value = value;
    cell.item.extra = extra;
    // The release store pairs with the reader's acquire load: whoever sees the flag raised also
    // sees the three fields written before it.
    cell.published.store (true, std::memory_order_release);
    return true;
}

bool PatchChangeQueue::isEmpty() const noexcept
{
    return reserved.load (std::memory_order_acquire) == 0;
}

template <typename Function>
void PatchChangeQueue::takeAll (Function&& function)
{
    // Kept outside the loop so that a further pass goes on where the last one stopped and applies
    // no record twice.
    int taken = 0;

    for (;;)
    {
        const int seen = reserved.load (std::memory_order_acquire);

        for (const int available = juce::jmin (seen, capacity); taken < available; ++taken)
        {
            auto& cell = cells[(size_t) taken];

            // A producer between reserving the cell and publishing it is a
            // few instructions from done.
            while (! cell.published.load (std::memory_order_acquire))
                std::this_thread::yield();

            function (cell.item);
            // The flag is lowered before the counter is reset. Otherwise a producer reusing the
            // cell would find it already marked as published, and the reader could take a
            // half-written record.
            cell.published.store (false, std::memory_order_relaxed);
        }

        // Records that arrived meanwhile are taken in the same run.
        int expected = seen;

        // The reset succeeds only if no cell was reserved since the count was read. If 3 were seen
        // and a fourth arrived, it fails, and the next pass takes just cell 3 and tries again.
        if (reserved.compare_exchange_strong (expected, 0, std::memory_order_acq_rel))
            return;
    }
}

void PatchChangeQueue::applyChanges (int& listType, int& index, int& userList, const SlottedRefPatchList& favourites)
{
    takeAll ([&] (const PatchChangeQueueItem& item) { apply (item, listType, index, userList, favourites); });
}

void PatchChangeQueue::discard() noexcept
{
    takeAll ([] (const PatchChangeQueueItem&) {});
}

juce::Array<PatchChangeQueueItem> PatchChangeQueue::getItems() const
{
    juce::Array<PatchChangeQueueItem> copy;
    const int available = juce::jmin (reserved.load (std::memory_order_acquire), capacity);

    // A cell reserved but not yet published is skipped rather than waited for, so the copy can
    // lack a record that is just arriving.
    for (int i = 0; i < available; ++i)
        if (cells[(size_t) i].published.load (std::memory_order_acquire))
            copy.add (cells[(size_t) i].item);

    return copy;
}

void PatchChangeQueue::apply (const PatchChangeQueueItem& item, int& listType, int& index, int& userList,
                              const SlottedRefPatchList& favourites)
{
    switch (item.kind)
    {
        case stepPatch:
            // Favourites have gaps: a step counts occupied slots only.
            index = listType == favoritesListType ? favourites.stepUsedSlots (index, item.extra)
                                                  : index + item.extra;
            break;

        case selectList:
            // The entry goes back to the first even if the code is unknown and the list type stays
            // as it was.
            index = 0;

            if (const int type = listTypeForCode (item.value); type >= 0)
                listType = type;

            break;

        case selectEntry:
            index = item.extra;
            break;

        case selectProgram:
            // In a song or a library the bank already chose the list: the
            // program alone is the entry.
            index = listType == songListType || listType == libraryListType ? (item.extra & 0x7f) : item.extra;
            break;

        // Later records build on this one: song 4 followed by a step of 2 ends on entry 2 of song
        // 4.
        case selectSong:
            userList = item.extra;
            listType = songListType;
            index = 0;
            break;

        case selectLibrary:
            userList = item.extra;
            listType = libraryListType;
            index = 0;
            break;

        default:
            break;
    }
}

int PatchChangeQueue::listTypeForCode (int code) noexcept
{
    switch (code)
    {
        case favouritesListCode:         return favoritesListType;
        case factoryListCode:            return factoryListType;
        case songListCode:               return songListType;
        case favouriteHardwareListCode:  return favoriteHardwareListType;
        case hardwareListCode:           return rk4ListType;
        case masterListCode:             return masterListType;
        case libraryListCode:            return libraryListType;
        default:                         return -1;
    }
}

int PatchChangeQueue::codeForListType (int listType) noexcept
{
    // Not an exact inverse of listTypeForCode: factory hardware shares the factory code, which
    // turns back into the plain factory type.
    switch (listType)
    {
        case factoryListType:
        case factoryHardwareListType:   return factoryListCode;
        case masterListType:            return masterListCode;
        case favoritesListType:         return favouritesListCode;
        case songListType:              return songListCode;
        case favoriteHardwareListType:  return favouriteHardwareListCode;
        case rk4ListType:               return hardwareListCode;
        case libraryListType:           return libraryListCode;
        default:                        return noListCode;
    }
}

int PatchChangeQueue::codeForBank (int bankMsb) noexcept
{
    // Banks 3 and 32 both pick songs. An unlisted bank gives the code that add() refuses as a list
    // selection, so the current list stays.
    switch (bankMsb)
    {
        case 0:   return favouritesListCode;
        case 1:   return factoryListCode;
        case 2:   return libraryListCode;
        case 3:
        case 32:  return songListCode;
        case 4:   return hardwareListCode;
        default:  return noListCode;
    }
}
