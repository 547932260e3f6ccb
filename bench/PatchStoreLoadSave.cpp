// Times loading and saving the patch store at 256, 512, 1,024 and 2,048 user
// patches (in the favourites, with 240 more in the hardware's slots and the 8
// factory patches), each beside a plain XML parse of the same settings file,
// so the ratio and the growth per patch can be read on a busy machine. Every
// save writes the whole settings file safely, so each save is also shown
// beside a plain safe write of the same bytes. Times are CPU time of the
// process; the disk's own wait is not the store's.
#include "base/AppSettings.h"
#include "patches/record/Patch.h"
#include "patches/record/PatchMixerState.h"
#include "patches/store/PatchPersistence.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <malloc.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>

namespace
{
    constexpr int songCount = 16, songLength = 32, importCount = 8;

    double cpuMilliseconds()
    {
        timespec t {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
    }

    double millisecondsOf (const std::function<void()>& work)
    {
        const auto start = cpuMilliseconds();
        work();
        return cpuMilliseconds() - start;
    }

    /** Bytes of the heap in use now. */
    double heapBytes()
    {
        malloc_trim (0);
        return (double) mallinfo2().uordblks;
    }

    /** The best of a few runs: the machine is shared, and the best run is the
        one least disturbed by others.
    */
    double bestOf (int runs, const std::function<void()>& work)
    {
        double best = 1.0e9;

        for (int i = 0; i < runs; ++i)
            best = juce::jmin (best, millisecondsOf (work));

        return best;
    }

    PatchPersistence& store()   { return *PatchPersistence::getInstance(); }

    void startUp()
    {
        auto& s = store();
        s.loadFactoryPatches (PatchMixerState::getDefaultState());
        s.loadMasterList();
        s.loadLibraryLists();
        const bool rewrite = s.removeNoSoundPatch();
        s.addFactoryPatchesToMaster();
        s.loadFavoriteList();
        s.loadFavoriteHardwareList();
        s.loadUserLists();
        s.loadRk4List();

        if (s.purgeOrphanPatches() || rewrite)
            s.saveMasterList (true);
    }

    void restart()
    {
        PatchPersistence::deleteInstance();
        AppSettings::deleteInstance();
    }

    juce::String userName (int i)     { return "User " + juce::String (i); }

    /** A store of that many favourites, the hardware slots and a few songs,
        written to the current data root.
    */
    void makeStore (int favourites)
    {
        auto& s = store();
        startUp();

        const int total = favourites + PatchPersistence::hardwareSlotCount;

        for (int i = 0; i < total; ++i)
        {
            auto patch = std::make_unique<Patch>();
            patch->setStateFileBaseName (userName (i));
            patch->initDisplayedName(); // as the lists show them, and every save then stores them

            if (s.addPatchIfNew (patch.get()))
                patch.release();
        }

        s.rebuildRefList (s.getMasterPatches(), s.getMasterList(), true);

        for (int i = 0; i < favourites; ++i)
            s.getFavoritesList().putNames (userName (i), i, true);

        s.getFavoritesList().rebuildNames();

        for (int i = 0; i < PatchPersistence::hardwareSlotCount; ++i)
            s.getRk4List().putNames (userName (favourites + i), i, true);

        s.getRk4List().rebuildNames();

        for (int song = 0; song < songCount; ++song)
            if (auto* list = s.createUserList ("Song " + juce::String (song)))
                for (int entry = 0; entry < songLength; ++entry)
                    list->add (userName ((song * songLength + entry) % favourites), false);

        s.saveMasterList (false);
        s.saveFavoriteList();
        s.saveRk4List();
        s.saveUserLists();
        restart();
    }

    /** The install step of a user-patch import as the importer and the play
        model make it on the message thread, in one batch of the store: each
        patch is added or updated in the user slot its number names, then the
        lists are written.
    */
    void importPatches (int firstFreeSlot)
    {
        auto& s = store();
        juce::OwnedArray<Patch> imported;

        for (int i = 0; i < importCount; ++i)
        {
            auto* patch = imported.add (new Patch());
            patch->setStateFileBaseName (PatchPersistence::makeCopyName ("Imported " + juce::String (i)));
            patch->setSlotNumber (firstFreeSlot + i);
        }

        const PatchPersistence::ScopedBatch batch (s);

        for (int i = 0; i < imported.size(); ++i)
        {
            imported[i]->initDisplayedName();
            s.addOrUpdatePatch (*imported[i], false, true);

            if (i == imported.size() - 1)
                s.saveMasterList (false);
        }

        s.initDisplayedNames();
        s.saveMasterList (true);
        s.saveFavoriteList();
    }

    struct Figures
    {
        int favourites = 0, patches = 0;
        juce::int64 bytes = 0;
        double load = 0, parse = 0, write = 0, firstSave = 0, unchangedSave = 0, oneChangedSave = 0,
               storePatch = 0, songEdit = 0, import = 0, heapPerPatch = 0;
    };

    /** Writing the same bytes as safely as a settings save does: a temporary
        file, flushed to the disk, renamed over the last copy. No save of the
        file can take less; the disk, not the store, sets this figure.
    */
    double timeDurableWrite (const juce::File& settingsFile)
    {
        juce::MemoryBlock bytes;
        settingsFile.loadFileAsData (bytes);
        const auto copy = settingsFile.getSiblingFile ("durable-write.xml");
        copy.replaceWithData (bytes.getData(), bytes.getSize());

        const auto time = bestOf (3, [&]
        {
            juce::TemporaryFile temp (copy);

            {
                juce::FileOutputStream out (temp.getFile());
                out.write (bytes.getData(), bytes.getSize());
                out.flush();
            }

            std::rename (temp.getFile().getFullPathName().toRawUTF8(), copy.getFullPathName().toRawUTF8());
        });

        copy.deleteFile();
        return time;
    }

    Figures measure (const juce::File& root, int favourites)
    {
        Figures f;
        f.favourites = favourites;

        const auto folder = root.getChildFile (juce::String (favourites));
        folder.createDirectory();
        setenv ("KORVELLINE_DATA_ROOT", folder.getFullPathName().toRawUTF8(), 1);

        makeStore (favourites);

        // Load: the settings object and the store from their files, as at
        // start; the store and settings of the run before go untimed.
        f.load = 1.0e9;

        for (int run = 0; run < 3; ++run)
        {
            restart();
            f.load = juce::jmin (f.load, millisecondsOf (startUp));
        }

        // The memory the loaded store holds: loaded again, beside nothing loaded.
        restart();
        const auto before = heapBytes();
        startUp();
        f.patches = store().getMasterPatches().size();
        f.heapPerPatch = (heapBytes() - before) / f.patches;

        // The first save after a load, of a patch changed then (as the
        // first edit of a session stores it), best of a few fresh loads.
        f.firstSave = 1.0e9;

        for (int run = 0; run < 3; ++run)
        {
            restart();
            startUp();
            store().findPatch (userName (0))->setDisplayedName ("First " + juce::String (run));
            f.firstSave = juce::jmin (f.firstSave, millisecondsOf ([] { store().saveMasterList (false); }));
        }

        const auto settingsFile = AppSettings::getInstance()->getUserSettingsFile();
        f.bytes = settingsFile.getSize();
        f.parse = bestOf (3, [&] { juce::XmlDocument::parse (settingsFile); });
        f.write = timeDurableWrite (settingsFile);

        auto& s = store();
        s.saveMasterList (false);
        f.unchangedSave = bestOf (3, [&] { s.saveMasterList (false); });

        int edit = 0;
        f.oneChangedSave = bestOf (3, [&]
        {
            s.findPatch (userName (edit % favourites))->setDisplayedName ("Changed " + juce::String (++edit));
            s.saveMasterList (false);
        });

        f.storePatch = bestOf (3, [&]
        {
            auto* patch = s.findPatch (userName (edit % favourites));
            patch->setDisplayedName ("Edited " + juce::String (++edit));
            s.storePatch (patch);
        });

        f.songEdit = bestOf (3, [&]
        {
            s.appendToSong (0, userName (++edit % favourites));
        });

        // Room for the imported patches at the end of the user slots.
        const int firstFree = juce::jmin (favourites, PatchPersistence::favoriteSlotCount - importCount);

        for (int slot = firstFree; slot < PatchPersistence::favoriteSlotCount; ++slot)
            s.getFavoritesList().clearSlot (slot);

        s.saveFavoriteList();
        f.import = millisecondsOf ([&] { importPatches (firstFree); });

        restart();
        return f;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kvbench", {}, false);
    root.createDirectory();

    juce::Array<Figures> all;

    // The sizes to measure may be given, e.g. "256 2048".
    juce::Array<int> sizes { 256, 512, 1024, 2048 };

    if (argc > 1)
    {
        sizes.clear();

        for (int i = 1; i < argc; ++i)
            sizes.add (juce::jlimit (1, PatchPersistence::favoriteSlotCount, atoi (argv[i])));
    }

    for (int favourites : sizes)
        all.add (measure (root, favourites));

    // CPU milliseconds; each save beside a safe write of the same bytes,
    // the load beside a plain parse of the file.
    std::cout << std::fixed << std::setprecision (2)
              << "user   patches  file bytes   load ms  parse ms  load/parse  load us/patch  heap KB/patch"
                 "  file write ms  first save ms  first/write  unchanged save ms  one changed save ms"
                 "  store patch ms  song edit ms  import 8 ms\n";

    for (auto& f : all)
        std::cout << std::setw (4) << f.favourites << "  " << std::setw (7) << f.patches << "  "
                  << std::setw (10) << f.bytes << "  " << std::setw (8) << f.load << "  "
                  << std::setw (8) << f.parse << "  " << std::setw (10) << f.load / f.parse << "  "
                  << std::setw (13) << 1000.0 * f.load / f.patches << "  " << std::setw (13) << f.heapPerPatch / 1024.0
                  << "  " << std::setw (13) << f.write
                  << "  " << std::setw (13) << f.firstSave << "  " << std::setw (11) << f.firstSave / f.write
                  << "  " << std::setw (17) << f.unchangedSave << "  " << std::setw (19) << f.oneChangedSave
                  << "  " << std::setw (14) << f.storePatch << "  " << std::setw (12) << f.songEdit
                  << "  " << std::setw (11) << f.import << "\n";

    const auto& first = all.getReference (0);
    const auto& last = all.getReference (all.size() - 1);
    std::cout << "per-patch load at " << last.favourites << " / at " << first.favourites << ": "
              << (last.load / last.patches) / (first.load / first.patches) << std::endl;

    root.deleteRecursively();
    return last.patches > 0 ? 0 : 1;
}
