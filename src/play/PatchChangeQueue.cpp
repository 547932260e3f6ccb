#include "PatchChangeQueue.h"

#include "patches/store/PatchPersistence.h"
#include "patches/lists/SlottedRefPatchList.h"

bool PatchChangeQueue::add (int kind, int value, int extra) noexcept
{
    if (kind == selectList && value == noListCode)
        return false;

    const juce::ScopedLock sl (lock);

    if (numItems >= capacity)
        return false;

    items[(size_t) numItems++] = { kind, value, extra };
    return true;
}

bool PatchChangeQueue::isEmpty() const noexcept
{
    const juce::ScopedLock sl (lock);
    return numItems == 0;
}

void PatchChangeQueue::applyChanges (int& listType, int& index, int& userList, const SlottedRefPatchList& favourites)
{
    const juce::ScopedLock sl (lock);

    for (int i = 0; i < numItems; ++i)
        apply (items[(size_t) i], listType, index, userList, favourites);

    numItems = 0;
}

void PatchChangeQueue::discard() noexcept
{
    const juce::ScopedLock sl (lock);
    numItems = 0;
}

juce::Array<PatchChangeQueueItem> PatchChangeQueue::getItems() const
{
    const juce::ScopedLock sl (lock);
    juce::Array<PatchChangeQueueItem> copy;

    for (int i = 0; i < numItems; ++i)
        copy.add (items[(size_t) i]);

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
