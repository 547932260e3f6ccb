/*
 * Runs the real processor with its main graph and checks how the play model turns a selected list
 * entry into a loaded, sounding patch graph. SetUp registers a test synth whose Level parameter
 * serves as a fingerprint: addPatch stores a patch with a given level, and levelOf reads it back
 * from the graph that should hold it. Each test calls start with a cache size first, since the
 * model, the switcher and the graphs do not exist before that. From there the tests follow channel
 * ranges, cache slots and their scoring, load failures, the saved cache size, unsaved edits and
 * the mixer settings.
 */
#include "support/EngineTestSupport.h"
#include "support/ScopedVirtualMidiDevices.h"
#include "support/ScriptedPresenter.h"

#include "device/channels/FootSwitchChannel.h"
#include "device/models/GuitarStatus.h"
#include "audio/hosting/HardwareSynthPlugin.h"
#include "audio/hosting/InternalPluginFormat.h"
#include "engine/KVAudioProcessor.h"
#include "audio/graphs/PatchGraphSlots.h"
#include "audio/hosting/PluginSlotInterface.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"
#include "base/KVUIController.h"

#include <set>

namespace
{
    /** A view that keeps the status texts it is shown. */
    struct StatusView : KVUIController
    {
        void setStatusText (const juce::String& text) override   { texts.add (text); }
        juce::StringArray texts;
    };

    // Finds the parameter by its displayed name. A null processor is allowed and gives null, so
    // callers can pass on the result of a failed load directly.
    juce::AudioProcessorParameter* levelParameter (juce::AudioProcessor* processor)
    {
        if (processor != nullptr)
            for (auto* p : processor->getParameters())
                if (p->getName (32) == "Level")
                    return p;

        return nullptr;
    }

    /** The level of the synth hosted in that slot; -1 without one. */
    float levelOf (PatchGraphSlots& slots, int slotType)
    {
        // Parameter values run from 0 to 1, so -1 cannot be mistaken for a level and fails the
        // comparisons.
        auto* parameter = levelParameter (slots.getPluginInstance (slotType));
        return parameter != nullptr ? parameter->getValue() : -1.0f;
    }
}

/** The real processor with its main graph and play model, the test synth on
    the known-plug-in list and songs of stored patches.
*/
class PlayModelCurrentPatchTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        synth = scanTestSynth (1, testVst3Bundle());
        ASSERT_EQ (synth.name, "KVTestSynth");
        // The synth has to be on the known list before a patch can refer to it or an instance be
        // made.
        AppSettings::getInstance()->addScannedPlugin (synth);

        juce::String error;
        synthInstance = AppSettings::getInstance()->createPluginInstance (synth, 44100.0, 512, error);
        // This instance stays outside the graphs and serves to produce state blocks for the
        // patches. A failure here skips the test body, but TearDown still runs.
        ASSERT_NE (levelParameter (synthInstance.get()), nullptr) << error;
    }

    /** The synth's state (in its format's own wrapping) at that level. */
    juce::MemoryBlock levelState (float level)
    {
        levelParameter (synthInstance.get())->setValue (level);
        juce::MemoryBlock state;
        synthInstance->getStateInformation (state);
        return state;
    }

    void TearDown() override
    {
        if (processor != nullptr)
            processor->setListener (nullptr);

        // The order matters: the processor goes while the view, the settings and the store it
        // works with still exist, and the base fixture comes last. The processor is null when a
        // test never got as far as start.
        processor = nullptr;
        synthInstance = nullptr;
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    void start (int cacheSize)
    {
        // The cache size has to be set before the processor is made, because a later change takes
        // effect at the next start.
        AppSettings::getInstance()->setCacheSize (cacheSize);
        processor = std::make_unique<KVAudioProcessor> (nullptr);
        processor->prepareToPlay (44100.0, 512);
        model = processor->getPlayModel();
        switcher = processor->getMainGraph()->getSwitcher();
        processor->setListener (&view);

        // The first start fills the hardware slots, and every selection notice
        // of the store would then fall back to the last one; these tests select
        // in songs and favourites.
        store().getRk4List().clearSlot (239);
    }

    static PatchPersistence& store()    { return *PatchPersistence::getInstance(); }
    IPatchPersistenceClient* client()   { return model->getStoreClient(); }

    /** A stored patch with the test synth at that level in sound 1, or no plug-in. */
    Patch* addPatch (const juce::String& name, float level = -1.0f)
    {
        Patch patch;
        patch.setStateFileBaseName (name);

        // Any negative level leaves the patch without a plug-in, while 0 still gives it a silent
        // synth state.
        if (level >= 0.0f)
        {
            patch.setSoundSlotPlugin (Patch::sound1Slot, &synth);
            patch.setSoundSlotState (Patch::sound1Slot, levelState (level));
        }

        store().addOrUpdatePatch (patch, true, false);
        // Looks the patch up by name to return the store's object, since the local one ends with
        // this function.
        auto* stored = store().findPatch (name);
        stored->markAsSaved();
        // Starts the patch without unsaved changes, so a modified flag seen later comes from the
        // test itself.
        stored->clearModified();
        return stored;
    }

    /** A song of those names (patches without plug-ins are made for new
        names), made the client's current list.
    */
    void makeSong (const juce::String& songName, const juce::StringArray& names)
    {
        // Patches that are already stored stay as they are, so a test can prepare its special ones
        // before making the song.
        for (auto& name : names)
            if (store().findPatch (name) == nullptr)
                addPatch (name);

        auto* song = store().createUserList (songName);
        const int index = store().getUserLists().indexOf (song);

        for (auto& name : names)
            store().appendToSong (index, name);

        store().selectUserList (index, client());
    }

    PatchGraphSlots& slotsOf (int cacheIndex)   { return *switcher->getPatchGraphSlots (cacheIndex); }

    std::set<juce::String> cachedNames()
    {
        std::set<juce::String> names;

        // Empty cache slots are skipped, and the set drops the slot order, so comparisons depend
        // on the names alone.
        for (int i = 0; i < model->getNumberOfPatchCaches(); ++i)
            if (auto* patch = model->getCachedPatch (i))
                names.insert (patch->getName());

        return names;
    }

    juce::PluginDescription synth;
    std::unique_ptr<juce::AudioPluginInstance> synthInstance;
    ScopedVirtualMidiDevices devices;
    StatusView view;
    // Declared after the view and the MIDI devices, so it would be destroyed before them even
    // without the reset in TearDown. The two pointers below are borrowed from it.
    std::unique_ptr<KVAudioProcessor> processor;
    PlayModel* model = nullptr;
    PatchSwitcher* switcher = nullptr;
};

// The nine numbers are first and last channel for sounds 1 to 4, then the hold channel. In the
// mono rows the first sound of a pair ends at the split value divided by 32, rounded down: 69
// gives string 2, 131 gives string 4 and thus channel 14. At 192 it takes all six strings, and the
// other sound's range starts at 0. The poly row ignores the splits.
TEST_F (PlayModelCurrentPatchTest, ChannelRangesFollowPolyAndSplitPoints)
{
    start (1);

    struct Case { const char* what; int poly, splitLow, splitHigh; std::array<int, 9> ranges; };
    const Case cases[] = {
        { "mono, low split on string 2, high on 4", 0,  69, 131, { 1, 2, 3, 6, 11, 14, 15, 16, 7 } },
        { "mono, low zone takes all six strings",   0, 192,  96, { 1, 6, 0, 6, 11, 13, 14, 16, 7 } },
        { "mono, high split 192 closes sound 4",    0,  32, 192, { 1, 1, 2, 6, 11, 16, 0, 16, 7 } },
        { "poly",                                   1,  69, 131, { 1, 1, 1, 1, 1, 1, 1, 1, 2 } },
    };

    InternalPluginFormat format;
    const auto* hardwareSynth = format.getDescription (InternalPluginFormat::hardwareSynth);

    for (int slotType : { 0, 1, 2, 3, 4 })
        model->loadSlotPlugin (0, slotType, hardwareSynth, {});

    auto rangeOf = [this] (int slotType)
    {
        int first = -1, last = -1;
        slotsOf (0).getSlot (slotType)->getChannelRange (first, last);
        return std::make_pair (first, last);
    };

    auto synthChannels = [this] (int slotType)
    {
        // A missing or different plug-in gives -1 twice. That stays distinct from a closed sound:
        // its range 0 to 6 becomes -1 to 5.
        auto* plugin = dynamic_cast<HardwareSynthPlugin*> (slotsOf (0).getPluginInstance (slotType));
        return plugin == nullptr ? std::make_pair (-1, -1)
                                 : std::make_pair ((int) plugin->getParameterValue (HardwareSynthPlugin::firstChannelParameter),
                                                   (int) plugin->getParameterValue (HardwareSynthPlugin::lastChannelParameter));
    };

    for (auto& c : cases)
    {
        Patch patch;
        patch.setPolyForPatch (c.poly);
        patch.setSplitLow (c.splitLow);
        patch.setSplitHigh (c.splitHigh);

        EXPECT_EQ (PlayModel::getSlotChannelRanges (patch), c.ranges) << c.what;

        model->applySlotChannelRanges (&patch, 0);
        model->applyHardwareSynthChannels (&patch, 0);

        for (int sound = 0; sound < 4; ++sound)
        {
            // Sound 3 has index 2 here, so its pair stands at entries 4 and 5.
            const int first = c.ranges[(size_t) (2 * sound)], last = c.ranges[(size_t) (2 * sound + 1)];
            EXPECT_EQ (rangeOf (1 + sound), std::make_pair (first, last)) << c.what << ", sound " << sound + 1;

            // The synthesizer's channels are 0-based, and sound 1 always starts at its first.
            EXPECT_EQ (synthChannels (1 + sound), std::make_pair (sound == 0 ? 0 : first - 1, last - 1))
                << c.what << ", sound " << sound + 1;
        }

        EXPECT_EQ (rangeOf (Patch::holdSlot), std::make_pair (c.ranges[8], c.ranges[8])) << c.what;
        // The hold synth gets the range's own number, 7 in mono and 2 in poly, without the step
        // down by one.
        EXPECT_EQ (synthChannels (Patch::holdSlot), std::make_pair (c.ranges[8], c.ranges[8])) << c.what;
    }
}

TEST_F (PlayModelCurrentPatchTest, SelectionLoadsIntoACacheSlotAndSwitches)
{
    start (3);
    addPatch ("Quiet", 0.2f);
    addPatch ("Loud", 0.8f);
    makeSong ("Set", { "Empty", "Quiet", "Loud" });

    model->setCurrentPatch (0);
    // Entry 0 took cache slot 0, so the loud patch lands in slot 1 although it is entry 2. Cache
    // index and list position are independent.
    model->setCurrentPatch (2);

    auto* loud = store().findPatch ("Loud");
    ASSERT_EQ (model->getCurrentPatch(), loud);
    ASSERT_EQ (model->getCacheIndexOfPatch (loud), 1) << "the first empty cache slot";
    EXPECT_EQ (switcher->getRequestedIndex(), 1);
    EXPECT_EQ (model->getCurrentPatchGraph(), &slotsOf (1));
    EXPECT_NEAR (levelOf (slotsOf (1), Patch::sound1Slot), 0.8f, 1.0e-6f);
    EXPECT_TRUE (view.texts.contains ("Loading Patch 2: Loud..done"));
    EXPECT_TRUE (model->isTimerRunning (PlayModel::cacheRebuildTimer));
    EXPECT_TRUE (model->isTimerRunning (PlayModel::footControllerNameTimer));
    EXPECT_EQ (store().getClientValue (client()), 2);
    EXPECT_EQ (model->findValue ("patchNum")->getValue(), 2);

    // Switching back to a cached patch only changes the graph that sounds.
    model->setCurrentPatch (0);
    EXPECT_EQ (switcher->getRequestedIndex(), 0);

    model->setCurrentPatch (1);
    EXPECT_EQ (model->getCacheIndexOfPatch (store().findPatch ("Quiet")), 2);

    // The instance's address is kept for comparison: a reload would put another object in the
    // slot, even with the same level.
    auto* loudSynth = slotsOf (1).getPluginInstance (Patch::sound1Slot);
    model->setCurrentPatch (2);
    EXPECT_EQ (switcher->getRequestedIndex(), 1);
    EXPECT_EQ (slotsOf (1).getPluginInstance (Patch::sound1Slot), loudSynth) << "not loaded again";

    // Once the switcher has faded over, the graph sounding plays the loud patch's synth.
    OfflineRenderer renderer (*processor->getMainGraph(), 512);
    // The fade advances as audio is rendered. Twelve blocks of 512 samples are about 139 ms at
    // 44.1 kHz.
    renderer.renderBlocks (12);
    renderer.renderBlock (0);
    renderer.renderBlocks (4);
    EXPECT_GT (std::abs (renderer.left.back()), 0.05f);
}

// With slot 2 filled and slot 5 asked for, the search goes down to 2. That patch is loaded into
// the cache and the position recorded, yet no current patch is set and the status text says
// failed.
TEST_F (PlayModelCurrentPatchTest, AnEmptySlotLoadsTheNearestOccupiedOneButReportsFailure)
{
    start (2);
    addPatch ("Stored", 0.5f);
    store().putInSlot (favoritesListType, "Stored", 2);
    store().setCurrentList (favoritesListType, client());

    model->setCurrentPatch (5);

    EXPECT_EQ (store().getClientValue (client()), 2) << "the nearest slot below is recorded";
    EXPECT_EQ (model->getCurrentPatch(), nullptr);
    EXPECT_TRUE (view.texts.contains ("Loading Patch 5: failed"));
    EXPECT_GE (model->getCacheIndexByName ("Stored"), 0);
}

TEST_F (PlayModelCurrentPatchTest, LoadFailureShowsFilterLoadErrorThroughThePresenter)
{
    start (3);
    // Without a view, the error question goes to the presenter, where the test can read it.
    processor->setListener (nullptr);
    ScriptedPresenter presenter;

    // Known to the settings, but the module behind it is no plug-in.
    auto module = root.getChildFile ("Broken.vst3");
    ASSERT_TRUE (module.createDirectory());
    auto broken = synth;
    broken.name = "Broken";
    broken.manufacturerName = "Nobody";
    broken.fileOrIdentifier = module.getFullPathName();
    // Different identifiers keep the broken entry from being matched with the working synth it was
    // copied from.
    broken.uniqueId = broken.deprecatedUid = 1234;
    AppSettings::getInstance()->addScannedPlugin (broken);

    Patch patch;
    patch.setStateFileBaseName ("Failing");
    patch.setSoundSlotPlugin (Patch::sound1Slot, &broken);
    store().addOrUpdatePatch (patch, true, false);
    // "Failing" is already stored and stays as prepared, while "Fine" is created without a plug-in
    // and loads without a question.
    makeSong ("Set", { "Fine", "Failing" });

    model->setCurrentPatch (0);
    ASSERT_TRUE (presenter.questions.empty());

    // The background rebuild of a song loads the neighbour, which fails.
    model->updateCache (3);

    ASSERT_EQ (presenter.questions.size(), 1u);
    EXPECT_EQ (presenter.questions[0].title, "Filter Load Error");
    EXPECT_TRUE (presenter.questions[0].message.contains ("There was a problem loading the Broken filter"));
    EXPECT_EQ (presenter.questions[0].buttons, juce::StringArray ("Continue"));
    EXPECT_EQ (model->getCacheIndexByName ("Failing"), -1) << "a patch that is not current leaves the cache";
    EXPECT_GE (model->getCacheIndexByName ("Fine"), 0);
}

TEST_F (PlayModelCurrentPatchTest, CacheScoresFavourTheCurrentAndTheNextEntries)
{
    start (10);

    struct Case { int distance, score; };
    // The listed scores fit simple steps: 60 minus the distance from 2 to 8 ahead, 30 minus it at
    // 9 and 10, and 20 minus it behind, down to 0. The direct neighbours stand far above these,
    // with the next entry before the previous one.
    for (auto c : { Case { 0, 20000 }, Case { 1, 600 }, Case { -1, 400 }, Case { 2, 58 }, Case { 8, 52 },
                    Case { 9, 21 }, Case { 10, 20 }, Case { 40, 0 }, Case { -2, 18 }, Case { -10, 10 }, Case { -25, 0 } })
        EXPECT_EQ (model->cacheScore (c.distance), c.score) << c.distance;
}

TEST_F (PlayModelCurrentPatchTest, RebuildLoadsTheBestScoredEntriesOfTheWindow)
{
    start (10);

    juce::StringArray thirty, withTwin;

    for (int i = 0; i < 30; ++i)
    {
        thirty.add ("P" + juce::String (i));
        withTwin.add (i == 15 || i == 16 ? juce::String ("Twin") : "P" + juce::String (i));
    }

    auto names = [] (const juce::StringArray& song, std::initializer_list<int> entries)
    {
        std::set<juce::String> result;

        for (int e : entries)
            result.insert (song[e]);

        return result;
    };

    makeSong ("Thirty", thirty);
    makeSong ("Twin", withTwin);

    // From entry 15, the places go to 15, 16 and 14 and then to 17 to 23, which score 58 to 52. In
    // the last row, entries 15 and 16 share a name: if scores keep falling by one, 15 + 14 = 29
    // beats the 21 of entry 9, so the twin takes its place.
    struct Case { const char* what; int song, current; std::set<juce::String> cached; };
    const Case cases[] = {
        { "window 0-19", 0, 0, names (thirty, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }) },
        { "window 5-24: ahead before behind", 0, 15, names (thirty, { 14, 15, 16, 17, 18, 19, 20, 21, 22, 23 }) },
        { "a name twice in the window adds its scores", 1, 0, names (withTwin, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 15 }) },
    };

    for (auto& c : cases)
    {
        // Takes out this song's names before the rebuild. P15 and P16 are not in the second song,
        // so they can stay from the case before and must be displaced.
        for (int i = 0; i < 30; ++i)
            model->removeFromCache (c.song == 0 ? thirty[i] : withTwin[i]);

        store().selectUserList (c.song, client());
        PatchSelection selection;
        selection.type = songListType;
        selection.setIndex = c.song;
        selection.index = c.current;
        // Sets the position in the store directly, because setCurrentPatch would itself load a
        // patch and blur what the rebuild does.
        store().setClientData (client(), selection);

        model->updateCache (10);
        EXPECT_EQ (cachedNames(), c.cached) << c.what;
    }
}

TEST_F (PlayModelCurrentPatchTest, WithOneCacheSlotEverySwitchReloadsTheOnlyGraph)
{
    start (1);
    addPatch ("First", 0.3f);
    addPatch ("Second", 0.6f);
    makeSong ("Set", { "First", "Second" });

    model->setCurrentPatch (0);
    EXPECT_NEAR (levelOf (slotsOf (0), Patch::sound1Slot), 0.3f, 1.0e-6f);

    model->setCurrentPatch (1);
    EXPECT_EQ (model->getCacheIndexByName ("Second"), 0);
    EXPECT_EQ (model->getCacheIndexByName ("First"), -1);
    EXPECT_NEAR (levelOf (slotsOf (0), Patch::sound1Slot), 0.6f, 1.0e-6f);

    // The song's background rebuild needs more than one slot.
    model->timerCallback (PlayModel::cacheRebuildTimer);
    // A rebuild would have brought the neighbour in and pushed out the patch that is playing.
    EXPECT_EQ (cachedNames(), std::set<juce::String> { "Second" });
}

// The argument is a step, not a size: from 2, two steps of 1 make 4. The steps are gathered and
// saved together after a pause counted in refreshes.
TEST_F (PlayModelCurrentPatchTest, CacheSizeChangeIsSavedOnceWithItsRestartNotice)
{
    start (2);
    processor->setListener (nullptr);
    ScriptedPresenter presenter;
    auto savedSize = [] { return AppSettings::getInstance()->getUserSettings()->getIntValue ("cacheSize64"); };

    model->setNumberOfPatchCaches (1);

    for (int i = 0; i < 10; ++i)
        model->handleTimedRefresh();

    model->setNumberOfPatchCaches (1);

    // Now 59 refreshes have passed since the first step but 49 since the second. Nothing is saved
    // yet, so the second step must have restarted the count.
    for (int i = 0; i < 49; ++i)
        model->handleTimedRefresh();

    EXPECT_EQ (savedSize(), 2);
    EXPECT_TRUE (presenter.questions.empty());

    // Runs far past the delay, so a second save notice would show up in the count.
    for (int i = 0; i < 100; ++i)
        model->handleTimedRefresh();

    EXPECT_EQ (savedSize(), 4);
    ASSERT_EQ (presenter.questions.size(), 1u);
    EXPECT_EQ (presenter.questions[0].title, "Restart required");
    EXPECT_EQ (presenter.questions[0].message, "The app must be restarted for the new patch cache size to take effect.");
    EXPECT_EQ (presenter.questions[0].buttons, juce::StringArray ("Ok"));
    EXPECT_EQ (model->getNumberOfPatchCaches(), 2) << "until the next start";

    // Down to one, where a further step is refused.
    for (int step = 0; step < 4; ++step)
        model->setNumberOfPatchCaches (-1);

    // From 4 the steps lead to 3, 2 and 1, and the fourth changes nothing.
    EXPECT_EQ (model->getPendingCacheCount(), 1);

    for (int i = 0; i < 60; ++i)
        model->handleTimedRefresh();

    EXPECT_EQ (savedSize(), 1);
    EXPECT_EQ (presenter.questions.size(), 2u);
}

TEST_F (PlayModelCurrentPatchTest, UnsavedSoundChangesSurviveASecondSwitchUntilAForcedRelease)
{
    start (2);
    addPatch ("Edited", 0.4f);
    makeSong ("Set", { "Edited" });

    model->setCurrentPatch (0);
    auto* patch = model->getCurrentPatch();
    ASSERT_NE (patch, nullptr);

    // The user turns the synth up; the play model keeps that in the patch.
    ASSERT_NE (model->getCurrentPatchGraph(), nullptr);
    auto* plugin = model->getCurrentPatchGraph()->getPluginInstance (Patch::sound1Slot);
    ASSERT_NE (plugin, nullptr);
    levelParameter (plugin)->setValue (0.9f);
    // Setting the value directly does not notify the host side, so the state is captured
    // explicitly.
    model->captureSlotState (Patch::sound1Slot);
    ASSERT_TRUE (patch->isModified());

    // ...and the hardware reports a new volume for sound 1, which marks its slot.
    patch->getSlot (Patch::sound1Slot).setVolume (100);
    ASSERT_TRUE (patch->getSlot (Patch::sound1Slot).isModified());

    // Selecting the entry that is already current must not load the stored state over the edits.
    model->setCurrentPatch (0);
    EXPECT_EQ (model->getCurrentPatch(), patch);
    EXPECT_TRUE (patch->isModified()) << "the same name keeps the patch as it is";
    EXPECT_NEAR (levelOf (*model->getCurrentPatchGraph(), Patch::sound1Slot), 0.9f, 1.0e-6f);

    // This patch carries the name and no plug-in, so the level of 0.4 found afterwards has to come
    // from the stored state. The current patch object itself stays the same.
    Patch restored;
    restored.setStateFileBaseName ("Edited");
    model->restoreCurrentPatch (&restored);
    model->setCurrentPatch (0);

    EXPECT_EQ (model->getCurrentPatch(), patch);
    EXPECT_FALSE (patch->isModified()) << "the forced release gives the changes up";
    ASSERT_NE (model->getCurrentPatchGraph(), nullptr);
    EXPECT_NEAR (levelOf (*model->getCurrentPatchGraph(), Patch::sound1Slot), 0.4f, 1.0e-6f);
}

TEST_F (PlayModelCurrentPatchTest, MixerParametersFollowSettingsAndLiveValues)
{
    start (2);
    addPatch ("Any", 0.5f);
    makeSong ("Set", { "Any" });

    auto* settings = AppSettings::getInstance()->getUserSettings();
    settings->setValue ("guitarBypassesMasterSection", true);
    settings->setValue ("finalVolumeControlledByCc", true);
    settings->setValue ("muteOutputWhenTunerActive", true);
    // Settings are written first and then announced once, so the model picks up the three
    // together.
    model->settingsChanged();
    model->setCurrentPatch (0);

    // Reads the parameter from the mixer of every graph, cached patch or not; start (2) gives two,
    // hence the vectors of two values.
    auto everyMixer = [this] (int parameter)
    {
        std::vector<float> values;

        for (int i = 0; i < switcher->getNumPatchGraphs(); ++i)
            values.push_back (slotsOf (i).getMixer()->getParameterValue (parameter));

        return values;
    };

    EXPECT_EQ (everyMixer (PatchMixer::guitarBypassIndex), std::vector<float> (2, 1.0f));

    processor->getGuitarStatus()->findValue ("showTuner")->setValue (1);
    EXPECT_EQ (everyMixer (PatchMixer::outputMuteIndex), std::vector<float> (2, 1.0f));

    processor->getFootSwitchChannel()->ccModel.getValue (80)->setValue (64);
    EXPECT_EQ (everyMixer (PatchMixer::finalVolumeIndex), std::vector<float> (2, PlayModel::gainForValue (64)));
    EXPECT_LT (PlayModel::gainForValue (64), 1.0f);
    EXPECT_EQ (PlayModel::gainForValue (127), 1.0f);
    EXPECT_EQ (PlayModel::gainForValue (0), 0.0f);

    // A channel volume is kept in the current patch's mixer state.
    model->setMixerChannelVolume (2, 0.25f);
    // A separate mixer reads the stored state back, which shows that the volume reached the patch
    // and not just the live graph.
    PatchMixer fromPatch;
    const auto& state = model->getCurrentPatch()->getMixerState();
    fromPatch.setStateInformation (state.getData(), (int) state.getSize());
    // Channels take four parameters apiece, so those of channel 2 start at index 8.
    EXPECT_FLOAT_EQ (fromPatch.getParameterValue (2 * 4 + PatchMixer::volumeOffset), 0.25f);
    EXPECT_TRUE (model->getCurrentPatch()->isMixerModified());
}
