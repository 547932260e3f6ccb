// Imports a generated patch file of 2,000 user patches with 20 KB plug-in
// states (or the count and state size given as arguments) into an empty
// "User Patches" and prints the message thread's longest gap and the whole
// time of the import beside a plain XML parse of the same text, measured in
// the same run, and the process's peak memory when the import has ended
// (before the baseline parse adds its own).
#include "support/DataRoot.h"
#include "support/ScriptedPresenter.h"
#include "support/StorePlayModel.h"

#include "patches/files/PatchImporter.h"
#include "patches/record/PatchMixerState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iomanip>
#include <iostream>

#include <sys/resource.h>

namespace
{
    double now()    { return juce::Time::getMillisecondCounterHiRes(); }

    /** Notes the longest time between two of its ticks: how long the message
        thread kept everything else waiting. Stopping counts the time since
        the last tick as well.
    */
    struct GapMeter : private juce::Timer
    {
        void start()        { last = now(); longest = 0; startTimer (1); }
        void stop()         { timerCallback(); stopTimer(); }

        double longest = 0, longestAt = 0, last = 0, began = 0;

    private:
        void timerCallback() override
        {
            const auto t = now();

            if (t - last > longest)
            {
                longest = t - last;
                longestAt = last - began;
            }

            last = t;
        }
    };

    void loadStore (PatchPersistence& s)
    {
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

    /** A patch file of that many patches, each with a plug-in state of that
        size, written patch by patch so the bench itself holds little.
    */
    juce::File writePatchFile (const juce::File& file, int patches, int stateBytes)
    {
        juce::FileOutputStream out (file);
        out.setPosition (0);
        out.truncate();
        out.write ("QKV\0", 4);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"masterPatchList\">\n    <patchlist>\n";

        juce::Random random (7);
        juce::PluginDescription plugin;
        plugin.name = "Bench Synth";
        plugin.pluginFormatName = "VST3";

        for (int i = 0; i < patches; ++i)
        {
            Patch patch;
            patch.setStateFileBaseName ("Bench " + juce::String (i));
            patch.setSlotNumber (i % PatchPersistence::favoriteSlotCount);
            patch.setSoundSlotPlugin (Patch::sound1Slot, &plugin);

            juce::MemoryBlock state ((size_t) stateBytes);

            for (size_t b = 0; b < state.getSize(); ++b)
                state[b] = (char) random.nextInt (256);

            patch.setSoundSlotState (Patch::sound1Slot, state);
            out << patch.writeToXml (false, true)->toString (juce::XmlElement::TextFormat().withoutHeader()) << "\n";
        }

        out << "    </patchlist>\n  </VALUE>\n  <VALUE name=\"KorvellineVersion\" val=\"1.1.29\"/>\n</PROPERTIES>\n";
        return file;
    }
}

int main (int argc, char** argv)
{
    const int patches = argc > 1 ? juce::jmax (1, atoi (argv[1])) : 2000;
    const int stateBytes = argc > 2 ? juce::jmax (0, atoi (argv[2])) : 20 * 1024;

    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI gui;
    const auto root = DataRoot::enter();

    const auto file = writePatchFile (root.getChildFile ("Bench.patches"), patches, stateBytes);

    StorePlayModel playModel;
    ImportContext context (playModel);
    auto& store = *PatchPersistence::getInstance();
    store.addClient (&playModel);
    loadStore (store);

    ScriptedPresenter presenter;
    double summaryAt = 0;
    GapMeter gaps;

    presenter.onAsk = [&] (const UserPresenter::Question& question)
    {
        summaryAt = now() - gaps.began;
        presenter.answerWith (question.buttons[0]);
    };

    PatchImporter importer (&context);

    gaps.began = now();
    gaps.start();
    const auto whole = [&]
    {
        const auto start = now();
        importer.importPatches (PatchImporter::importUserPatches, file);
        return now() - start;
    }();
    gaps.stop();

    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto peakMegabytes = (double) usage.ru_maxrss / 1024.0;

    int imported = 0;

    for (int slot = 0; slot < PatchPersistence::favoriteSlotCount; ++slot)
        if (store.findPatch (store.getFavoritesList().getSlotName (slot)) != nullptr)
            ++imported;

    // The baseline: JUCE's own parse of the same properties text.
    const auto parse = [&]
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        const auto start = now();
        auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()) + 4,
                                                                      (int) bytes.getSize() - 4));
        return xml != nullptr ? now() - start : -1.0;
    }();

    std::cout << std::fixed << std::setprecision (1)
              << "patches " << patches << ", state " << stateBytes << " bytes, file " << file.getSize() / 1024 << " KB, "
              << imported << " in user slots\n"
              << "plain parse ms      " << parse << "\n"
              << "import ms           " << whole << "  (" << whole / parse << "x the parse)\n"
              << "longest gap ms      " << gaps.longest << " at " << gaps.longestAt << " ms  ("
              << gaps.longest / parse << "x the parse)\n"
              << "summary shown at ms " << summaryAt << "\n"
              << "peak memory MB      " << peakMegabytes << "\n";

    PatchPersistence::deleteInstance();
    AppSettings::deleteInstance();
    DataRoot::leave (root);
    return imported > 0 ? 0 : 1;
}
