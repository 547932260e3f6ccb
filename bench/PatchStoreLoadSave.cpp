// Times loading and saving a full patch store (2,048 user patches in the
// favourites and 240 in the hardware's slots) against a plain XML parse of
// the same settings file.
#include "app/AppSettings.h"
#include "patches/Patch.h"
#include "patches/PatchMixerState.h"
#include "patches/PatchPersistence.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>

namespace
{
    double millisecondsOf (const std::function<void()>& work)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        work();
        return juce::Time::getMillisecondCounterHiRes() - start;
    }

    void startUp()
    {
        auto& s = *PatchPersistence::getInstance();
        s.loadFactoryPatches (PatchMixerState::getDefaultState());
        s.loadMasterList();
        s.loadLibraryLists();
        s.removeNoSoundPatch();
        s.addFactoryPatchesToMaster();
        s.loadFavoriteList();
        s.loadFavoriteHardwareList();
        s.loadUserLists();
        s.loadRk4List();
        s.purgeOrphanPatches();
    }

    void restart()
    {
        PatchPersistence::deleteInstance();
        AppSettings::deleteInstance();
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kvbench", {}, false);
    root.createDirectory();
    setenv ("KORVELLINE_DATA_ROOT", root.getFullPathName().toRawUTF8(), 1);

    {
        auto& s = *PatchPersistence::getInstance();
        startUp();

        for (int i = 0; i < PatchPersistence::favoriteSlotCount + PatchPersistence::hardwareSlotCount; ++i)
        {
            auto patch = std::make_unique<Patch>();
            patch->setStateFileBaseName ("User " + juce::String (i));

            if (s.addPatchIfNew (patch.get()))
                patch.release();
        }

        s.rebuildRefList (s.getMasterPatches(), s.getMasterList(), true);

        for (int i = 0; i < PatchPersistence::favoriteSlotCount; ++i)
            s.getFavoritesList().putNames ("User " + juce::String (i), i, false);

        for (int i = 0; i < PatchPersistence::hardwareSlotCount; ++i)
            s.getRk4List().putNames ("User " + juce::String (PatchPersistence::favoriteSlotCount + i), i, false);

        s.saveMasterList (false);
        s.saveFavoriteList();
        s.saveRk4List();
        restart();
    }

    const double load = millisecondsOf (startUp);
    const int patches = PatchPersistence::getInstance()->getMasterPatches().size();
    const double save = millisecondsOf ([] { PatchPersistence::getInstance()->saveMasterList (false); });
    const auto settingsFile = AppSettings::getInstance()->getUserSettingsFile();
    restart();

    const double parse = millisecondsOf ([&] { juce::XmlDocument::parse (settingsFile); });

    std::cout << "patches in store:      " << patches << "\n"
              << "settings file bytes:   " << settingsFile.getSize() << "\n"
              << "store load (ms):       " << load << "\n"
              << "master list save (ms): " << save << "\n"
              << "plain XML parse (ms):  " << parse << std::endl;

    root.deleteRecursively();
    return patches > 0 ? 0 : 1;
}
