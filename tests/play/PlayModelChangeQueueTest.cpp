// Queued selections applied by the play model's refresh: one switch for a
// burst, song wrap, bank selects, the hardware-patch fall-back, the lock of a
// patch manager and the unsaved-changes question.
#include "support/ChangeCounter.h"
#include "support/KVTestFixture.h"
#include "support/ScopedVirtualMidiDevices.h"

#include "base/AppSettings.h"
#include "engine/KVAudioProcessor.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/RefPatchList.h"
#include "play/PlayModel.h"
#include "base/KVUIController.h"

namespace
{
    /** The attached view: keeps status texts and counts the questions asked. */
    struct QuestionView : KVUIController
    {
        void setStatusText (const juce::String& text) override   { texts.add (text); }
        UnsavedAlertWindow* createUnsavedAlertWindow() override  { ++questions; return nullptr; }

        juce::StringArray texts;
        int questions = 0;
    };
}

class PlayModelChangeQueueTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        processor = std::make_unique<KVAudioProcessor> (nullptr);
        processor->prepareToPlay (44100.0, 512);
        model = processor->getPlayModel();
        processor->setListener (&view);

        // Selections here stay in their lists unless a test fills the last
        // hardware slot, which every other selection notice falls back to.
        store().getRk4List().clearSlot (239);

        // Songs "A" (3 entries), "B" (2) and "C" (6) of the factory patches.
        for (auto [name, count] : { std::pair<const char*, int> { "A", 3 }, { "B", 2 }, { "C", 6 } })
        {
            auto* song = store().createUserList (name);
            const int index = store().getUserLists().indexOf (song);

            for (int i = 0; i < count; ++i)
                store().appendToSong (index, "Factory" + juce::String (1 + i));
        }
    }

    void TearDown() override
    {
        processor->setListener (nullptr);
        processor = nullptr;
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    static PatchPersistence& store()    { return *PatchPersistence::getInstance(); }
    IPatchPersistenceClient* client()   { return model->getStoreClient(); }

    /** Puts the client on that entry of that song (or of the list type, with song -1) and plays it. */
    void playFrom (int listType, int song, int entry)
    {
        store().setClientData (client(), { listType, song, entry });
        model->setCurrentPatch (entry);
        ASSERT_NE (model->getCurrentPatch(), nullptr);
    }

    int listType()  { return store().getClientListType (client()); }
    int song()      { return store().getClientSetIndex (client()); }
    int entry()     { return store().getClientValue (client()); }

    ScopedVirtualMidiDevices devices;
    QuestionView view;
    std::unique_ptr<KVAudioProcessor> processor;
    PlayModel* model = nullptr;
};

TEST_F (PlayModelChangeQueueTest, ABurstOfStepsCostsOneSwitch)
{
    playFrom (songListType, 2, 0);
    ChangeCounter switches (model->preSwitchBroadcaster);   // each switch announces itself first

    for (int i = 0; i < 3; ++i)
        model->selectNextPatch();

    model->handleTimedRefresh();

    EXPECT_EQ (entry(), 3);
    EXPECT_EQ (model->getCurrentPatch()->getName(), "Factory4");
    EXPECT_EQ (switches.count, 1);
    EXPECT_TRUE (view.texts.contains ("Loaded Factory4 in 0:00 MM:SS")) << view.texts.joinIntoString (" | ");
    EXPECT_FALSE (model->isApplyingChanges());

    // A patch manager holding the selection refuses steps.
    model->setSelectionLocked (2);
    model->selectPreviousPatch();
    EXPECT_TRUE (model->getQueuedChanges().isEmpty());
}

TEST_F (PlayModelChangeQueueTest, StepsRunIntoTheNeighbouringSongAndStopAtTheEnds)
{
    struct Case { const char* what; int song, entry, step, toSong, toEntry; };
    const Case cases[] = {
        { "back from the first entry: the last of the song before", 1, 0, -1, 0, 2 },
        { "back from the first song: stays at its start",           0, 0, -1, 0, 0 },
        { "on from the last entry: the next song",                  0, 2,  1, 1, 0 },
        { "further than the next song is long: its last entry",     0, 1,  4, 1, 1 },
        { "on from the last song: stays at its end",                2, 5,  1, 2, 5 },
    };

    for (auto& c : cases)
    {
        playFrom (songListType, c.song, c.entry);
        model->queueChange (PatchChangeQueue::stepPatch, 0, c.step);
        model->handleTimedRefresh();

        EXPECT_EQ (listType(), songListType) << c.what;
        EXPECT_EQ (song(), c.toSong) << c.what;
        EXPECT_EQ (entry(), c.toEntry) << c.what;
    }

    // A plain list keeps its ends.
    playFrom (factoryListType, -1, 0);
    model->selectPreviousPatch();
    model->handleTimedRefresh();
    EXPECT_EQ (entry(), 0);
}

TEST_F (PlayModelChangeQueueTest, ABankSelectPicksTheSongOrFallsBackToTheLastHardwarePatch)
{
    PlayModel::Controller footSwitches;
    footSwitches.playModel = model;

    // Already in a song: bank 3 / 2 and program 5 is entry 5 of song 2.
    playFrom (songListType, 0, 1);
    footSwitches.queueProgramChange (3, 2, 5, true);
    model->handleTimedRefresh();
    EXPECT_EQ (listType(), songListType);
    EXPECT_EQ (song(), 2);
    EXPECT_EQ (entry(), 5);

    // Without a bank select the program is the entry of the current list.
    footSwitches.queueProgramChange (0, 0, 1, false);
    model->handleTimedRefresh();
    EXPECT_EQ (entry(), 1);

    // From another list the live interface plays the edited hardware patch...
    ASSERT_TRUE (store().putInSlot (rk4ListType, "Factory7", 239));
    playFrom (factoryListType, -1, 2);
    footSwitches.queueProgramChange (3, 1, 0, true);
    model->handleTimedRefresh();
    EXPECT_EQ (listType(), rk4ListType);
    EXPECT_EQ (entry(), 239);
    EXPECT_EQ (model->getCurrentPatch()->getName(), "Factory7");

    // ...unless a patch manager holds the selection.
    playFrom (factoryListType, -1, 2);
    model->setSelectionLocked (1);
    footSwitches.queueProgramChange (0, 0, 3, true);
    model->handleTimedRefresh();
    EXPECT_EQ (model->getCurrentPatch()->getName(), "Factory3");
}

TEST_F (PlayModelChangeQueueTest, TheStoresSelectionIsQueuedAndAFactoryHardwareRowIsItsFactoryPatch)
{
    playFrom (masterListType, -1, 0);

    const auto name = store().getFactoryHardwareList().getName (1);
    ASSERT_TRUE (name.isNotEmpty());
    model->changePatch (1, factoryHardwareListType, false);
    EXPECT_EQ (model->getQueuedChanges().size(), 2) << "a list and an entry";
    EXPECT_EQ (listType(), masterListType) << "nothing switches before the refresh";

    model->handleTimedRefresh();
    EXPECT_EQ (listType(), masterListType) << "another list type: there is no hardware patch to fall back to";

    playFrom (factoryListType, -1, 0);
    model->changePatch (1, factoryHardwareListType, false);
    model->handleTimedRefresh();
    EXPECT_EQ (listType(), factoryListType);
    EXPECT_EQ (model->getCurrentPatch()->getName(), name);
}

TEST_F (PlayModelChangeQueueTest, UnsavedChangesAreAskedAboutAndTheAnswerAppliesOrDiscardsTheQueue)
{
    playFrom (songListType, 2, 0);
    auto* edited = model->getCurrentPatch();
    edited->markModified();

    model->selectNextPatch();
    model->handleTimedRefresh();
    EXPECT_EQ (view.questions, 1);
    EXPECT_TRUE (model->isApplyingChanges());

    // While the question waits, later selections wait with it.
    model->selectNextPatch();
    model->handleTimedRefresh();
    EXPECT_EQ (view.questions, 1);
    EXPECT_EQ (model->getQueuedChanges().size(), 2);
    EXPECT_EQ (model->getCurrentPatch(), edited);

    model->discardPatchChanges();
    EXPECT_TRUE (model->getQueuedChanges().isEmpty());
    EXPECT_FALSE (model->isApplyingChanges());
    EXPECT_EQ (model->getCurrentPatch(), edited);
    EXPECT_EQ (entry(), 0);

    model->selectNextPatch();
    model->handleTimedRefresh();
    EXPECT_EQ (view.questions, 2);
    model->processPatchChanges();
    EXPECT_EQ (entry(), 1);
    EXPECT_FALSE (model->isApplyingChanges());

    // Switched off in the settings: no question.
    AppSettings::getInstance()->getUserSettings()->setValue ("hideUnsavedOnPatchChangeWarning", true);
    model->getCurrentPatch()->markModified();
    model->selectNextPatch();
    model->handleTimedRefresh();
    EXPECT_EQ (view.questions, 2);
    EXPECT_EQ (entry(), 2);
}

TEST_F (PlayModelChangeQueueTest, WithNoViewToAskAnEditedPatchGivesWayAtOnce)
{
    processor->setListener (nullptr);
    playFrom (songListType, 2, 0);

    for (int expected : { 1, 2 })
    {
        model->getCurrentPatch()->markModified();
        model->selectNextPatch();
        model->handleTimedRefresh();

        EXPECT_EQ (entry(), expected);
        EXPECT_FALSE (model->isApplyingChanges());
        EXPECT_TRUE (model->getQueuedChanges().isEmpty());
    }
}
