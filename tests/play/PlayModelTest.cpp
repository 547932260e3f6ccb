/*
 * Runs a PlayModel against the patch store and the settings, with a status model and a
 * text-keeping context behind it. The tests act through the model's own calls, the settings or the
 * store's client data, then read the outcome back from the model, the store, the context's texts
 * or a registered Follower. Queued patch changes and posted commands are checked before anything
 * runs them, because the call alone must not move the state yet. The store is shared through
 * getInstance, so the fixture removes it after each test.
 */
#include "support/ChannelStandIns.h"
#include "support/KVTestFixture.h"

#include "base/AppSettings.h"
#include "device/models/GuitarStatus.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/RefPatchList.h"
#include "play/IPlayModelUpdates.h"
#include "play/PlayModel.h"

namespace
{
    /** Counts what the play model tells its followers. */
    struct Follower : IPlayModelUpdates
    {
        void currentPatchChanged() override     { ++patchChanges; }
        void activeStateChanged() override      { ++activeChanges; }
        int patchChanges = 0, activeChanges = 0;
    };

    /** A context that keeps the status texts it is given. */
    struct TextContext : ModelContext
    {
        using ModelContext::ModelContext;
        void setStatusText (const juce::String& text) override   { texts.add (text); }
        juce::StringArray texts;
    };
}

class PlayModelTest : public KVTestFixture
{
protected:
    // The model goes first because its destructor signs it off from the store, which must still be
    // there at that moment. The fixture's own teardown comes last, once nothing built by the test
    // is left.
    void TearDown() override
    {
        model = nullptr;
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    // A second call constructs the new model before the assignment destroys the old one, so for a
    // moment both are clients of the same store. A test that wants a fresh start clears the model
    // and the store first.
    PlayModel& makeModel()
    {
        model = std::make_unique<PlayModel> (&context);
        model->initialise (nullptr, nullptr, &context);
        return *model;
    }

    static PatchPersistence& store()    { return *PatchPersistence::getInstance(); }

    // The order of these members matters: they are destroyed in reverse, so the model goes before
    // the context it points to, and the context before the status.
    GuitarStatus status;
    TextContext context { &status };
    std::unique_ptr<PlayModel> model;
};

TEST_F (PlayModelTest, SetupLoadsTheStoredListsAndAnnouncesItself)
{
    auto& playModel = makeModel();

    EXPECT_EQ (store().getClientCount(), 1);
    EXPECT_TRUE (store().isActiveClient (&playModel));
    EXPECT_GT (store().getFactoryPatches().size(), 0) << "the factory patches are loaded";
    EXPECT_EQ (store().getMasterPatches().size(), store().getFactoryPatches().size() + PatchPersistence::hardwareSlotCount)
        << "the factory patches are merged into an empty master list, beside a default patch for every hardware slot";
    EXPECT_EQ (playModel.getNumPatchCaches(), AppSettings::getInstance()->getCacheSize());
    // Compares the whole array, so a second status text during setup would fail here too.
    EXPECT_EQ (context.texts, juce::StringArray ("Initializing patch.."));
    EXPECT_FALSE (playModel.isComLogOn());
}

TEST_F (PlayModelTest, CommunicationLogSwitchLastsOneRun)
{
    auto* settings = AppSettings::getInstance();
    settings->setValue ("EnableComLog", "True");

    auto& playModel = makeModel();
    EXPECT_TRUE (playModel.isComLogOn());

    // Reads the file through a separate object, so the check sees what was really saved and not a
    // value still held in memory by the settings.
    juce::PropertiesFile onDisk (settings->getUserSettingsFile(), AppSettings::getPropertiesOptions());
    EXPECT_EQ (onDisk.getValue ("EnableComLog"), "False");

    // Ends the first run but keeps the settings object, so the second model starts from the
    // "False" that the first one left behind.
    model = nullptr;
    PatchPersistence::deleteInstance();
    EXPECT_FALSE (makeModel().isComLogOn());
}

TEST_F (PlayModelTest, PatchNumberIsTheClientsPositionInItsCurrentList)
{
    auto& playModel = makeModel();
    auto* patchNum = playModel.findValue ("patchNum");

    ASSERT_NE (patchNum, nullptr);
    // The lookup ignores case but needs the whole name, and a patch value is not found among the
    // sound values.
    EXPECT_EQ (playModel.findValue ("PATCHNUM"), patchNum);
    EXPECT_EQ (playModel.findValue ("patchNumber"), nullptr);
    EXPECT_EQ (playModel.findSoundValue ("patchNum", 1), nullptr);

    // The factory list, third entry.
    store().setClientData (&playModel, { 0, -1, 2 });
    const int factoryCount = store().getFactoryList().size();
    // With more than three entries, index 2 is inside the list and differs from the maximum, so
    // the checks below cannot confuse the two.
    ASSERT_GT (factoryCount, 3);

    EXPECT_EQ (patchNum->getMin(), 0);
    EXPECT_EQ (patchNum->getMax(), factoryCount - 1);
    EXPECT_EQ (patchNum->getValue(), 2);
    EXPECT_TRUE (patchNum->isValid());
    EXPECT_EQ (patchNum->toText(), store().getFactoryList().getName (2));

    // An empty song: nothing to be at.
    auto* song = store().getUserLists().add (new RefPatchList (&store()));
    song->setListName ("Empty");
    // The last number is the position; the first two choose the list. Here 0, -1 gave the factory
    // list and 3, 0 gives the song just added, which the assertion confirms before anything is
    // concluded from its emptiness.
    store().setClientData (&playModel, { 3, 0, 0 });
    ASSERT_EQ (store().getClientList (&playModel), song);

    // The maximum is the size less one, so no entries give -1. Position 0 then lies above the
    // maximum and the value is invalid, with an empty text.
    EXPECT_EQ (patchNum->getMax(), -1);
    EXPECT_FALSE (patchNum->isValid());
    EXPECT_EQ (patchNum->toText(), "");
}

TEST_F (PlayModelTest, SettingThePatchNumberOnlyQueuesAnAbsoluteChange)
{
    auto& playModel = makeModel();
    store().setClientData (&playModel, { 0, -1, 2 });
    auto* before = playModel.getCurrentPatch();

    playModel.findValue ("patchNum")->setValue (5);

    // The new position 5 travels in the entry's extra field, while the current patch and the
    // value's own reading of 2 stay as they were.
    auto queued = playModel.getQueuedChanges();
    ASSERT_EQ (queued.size(), 1);
    EXPECT_EQ (queued[0].kind, 3);
    EXPECT_EQ (queued[0].extra, 5);
    EXPECT_EQ (playModel.getCurrentPatch(), before);
    EXPECT_EQ (playModel.findValue ("patchNum")->getValue(), 2) << "the position moves only when the queue runs";

    // A list selection of list code 0 selects nothing and is dropped.
    playModel.queueChange (PatchChangeQueue::selectList, 0, 0);
    EXPECT_EQ (playModel.getQueuedChanges().size(), 1);
}

TEST_F (PlayModelTest, FollowersAreRegisteredOnceAndHearOfTheActiveState)
{
    auto& playModel = makeModel();
    Follower follower;

    playModel.addUpdateListener (&follower);
    playModel.addUpdateListener (&follower);
    playModel.activeUpdate (true);
    playModel.updatePatchClients();

    // Were the follower held twice, both counts would be 2.
    EXPECT_EQ (follower.activeChanges, 1);
    EXPECT_EQ (follower.patchChanges, 1);

    // One removal undoes both additions. The follower is a local that dies before the model does,
    // so it must not stay registered past the end of the test.
    playModel.removeUpdateListener (&follower);
    playModel.updateActivePatchClient();
    EXPECT_EQ (follower.activeChanges, 1);
}

TEST_F (PlayModelTest, QueuedNotificationsReachTheirHandlersOnlyInTheRefresh)
{
    auto& playModel = makeModel();

    playModel.postCommand ("idRequestFailed", "16");
    playModel.postCommand ("idRequestFailed", "15");
    playModel.postCommand ("downloadedPatch", "17");
    playModel.postCommand ("serialNumber", {});
    playModel.postCommand ("noSuchNotification", "1");
    // Nothing is counted at posting time, although two failures are already waiting.
    EXPECT_EQ (playModel.getIdRequestFailures(), 0);

    playModel.handleTimedRefresh();

    EXPECT_EQ (playModel.getIdRequestFailures(), 1) << "only failures of the controller (16) count";
    EXPECT_EQ (playModel.getLastDownloadedPatch(), 17);
    // Setup gives the first text, and all five posts together add just one more; the unknown name
    // passes without a trace.
    EXPECT_EQ (context.texts.joinIntoString ("|"), "Initializing patch..|Initializing.. ");
}

TEST_F (PlayModelTest, TheLastClientToLeaveTakesTheStoreWithIt)
{
    // Neither model is initialised, so the client count shows that construction alone registers
    // them.
    auto first = std::make_unique<PlayModel> (&context);
    auto second = std::make_unique<PlayModel> (&context);
    EXPECT_EQ (store().getClientCount(), 2);
    EXPECT_GT (second->getInstanceNumber(), first->getInstanceNumber());

    first = nullptr;
    // Asked before store() is used again, since that helper dereferences the instance.
    ASSERT_TRUE (PatchPersistence::hasInstance());
    EXPECT_EQ (store().getClientCount(), 1);

    second = nullptr;
    EXPECT_FALSE (PatchPersistence::hasInstance());
}

TEST_F (PlayModelTest, ResettingTheFetchStateResumesTheLinkWatchdog)
{
    auto& playModel = makeModel();
    // Suspended beforehand, so the last check can only pass if the reset itself resumes the
    // monitoring.
    status.setMonitoringSuspended (true);

    playModel.resetFetchingState();

    EXPECT_EQ (playModel.getTransferState(), 3);
    EXPECT_FALSE (playModel.isFetching());
    EXPECT_TRUE (playModel.isFetchIdle());
    EXPECT_FALSE (status.isMonitoringSuspended());
}

TEST_F (PlayModelTest, CommunicationLogSwitchesReportThroughTheContext)
{
    auto& playModel = makeModel();
    // Drops the text from setup, leaving just the three reports to compare.
    context.texts.clear();

    playModel.setComLogEnabled (true);
    playModel.toggleComLogTimestamp();
    playModel.enableComLogOnNextRestart();

    EXPECT_EQ (context.texts, juce::StringArray ({ "COM log ON", "Timestamp in COM log:  OFF",
                                                   "COM log will be enabled on next restart" }));
    EXPECT_EQ (AppSettings::getInstance()->getUserSettings()->getValue ("EnableComLog"), "True");

    playModel.addToComLog ("line");
    ASSERT_TRUE (playModel.saveComLogToFile());
    // Only the end is compared, so earlier content of the log does not matter.
    EXPECT_TRUE (juce::File (AppSettings::getInstance()->getSettingsFolder()).getChildFile ("log.txt").loadFileAsString().endsWith ("line"));
}
