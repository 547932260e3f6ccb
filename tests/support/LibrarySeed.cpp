/*
 * Fills the patch store through its own calls: first the user patches, then the songs that refer
 * to them by name, and last two hardware slots.
 */
#include "LibrarySeed.h"
#include "HardwarePatchDifferences.h"

#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/RefPatchList.h"

namespace LibrarySeed
{
    const juce::StringArray& userPatchNames()
    {
        static const juce::StringArray names { "Alpha Lead", "Bass Pad", "Choir Wash", "Drone" };
        return names;
    }

    void fill()
    {
        auto& store = *PatchPersistence::getInstance();

        // The position in the name list is also the slot number, so "Alpha Lead" lands in slot 0
        // and "Drone" in slot 3.
        for (int i = 0; i < userPatchNames().size(); ++i)
        {
            const auto& name = userPatchNames()[i];
            Patch patch;
            patch.setStateFileBaseName (name);
            patch.setDisplayedName (name);
            store.addOrUpdatePatch (patch, true, false);
            store.putInSlot (favoritesListType, name, i);
        }

        // The flag is changed through the pointer the store returns; the local patch objects of
        // the loop above are gone by now.
        if (auto* drone = store.findPatch ("Drone"))
            drone->setSoundSlotFlag (2, false);

        const std::pair<const char*, juce::StringArray> songs[] = {
            { "Live Set",  { "Alpha Lead", "Bass Pad", "Choir Wash" } },
            { "Rehearsal", { "Drone", "Alpha Lead" } }
        };

        for (auto& song : songs)
        {
            // Songs are appended to by index, so the newly created list is first looked up among
            // the user lists.
            const int index = store.getUserLists().indexOf (store.createUserList (song.first));

            for (auto& name : song.second)
                store.appendToSong (index, name);
        }

        HardwarePatchDifferences::storeInHardwareSlot ("HW One", 0);
        HardwarePatchDifferences::storeInHardwareSlot ("HW Two", 1);
    }
}
