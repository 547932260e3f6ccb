/*
 * Drives the play model's refresh cycle by hand and checks the texts, timers and state that come
 * out of it. Commands are posted by name and take effect in the next timed refresh, while device
 * replies come in as raw messages whose texts wait for the async update. The recording context
 * keeps each text in order, so many checks compare whole sequences. Timer callbacks and refreshes
 * are called directly, and elapsed times are worked out from a manual clock, so the tests don't
 * wait for real time.
 */
#include "support/ChannelStandIns.h"
#include "support/KVTestFixture.h"
#include "support/ManualClock.h"

#include "base/AppSettings.h"
#include "device/models/GuitarStatus.h"
#include "device/messages/KVSysexMessage.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/record/PatchMessages.h"
#include "play/PlayModel.h"

namespace
{
    /** A context that keeps, one line each, the texts and progress it is given. */
    struct RecordingContext : ModelContext
    {
        using ModelContext::ModelContext;

        void setStatusText (const juce::String& text) override      { lines.add ("status: " + text); }
        void setProgressText (const juce::String& text) override    { lines.add ("progressText: " + text); }
        void setProgress (int position) override                    { lines.add ("position: " + juce::String (position)); }
        void closeProgress() override                               { lines.add ("close"); }
        void showProgress (const juce::String& message, const juce::String&, const juce::String&,
                           const juce::String&, juce::Colour, int) override { lines.add ("progress: " + message); }

        // One list for all kinds of output, so that the order between status, progress and close
        // calls can be checked as well as their texts.
        juce::StringArray lines;
    };

    // Counts the two upload callbacks. The model holds only a pointer to it, which the tests set
    // themselves.
    struct CountingController : PlayModel::Controller
    {
        void patchUploaded() override      { ++uploaded; }
        void uploadFinished() override     { ++finished; }
        int uploaded = 0, finished = 0;
    };

    /** A system-exclusive message of these bytes after F0, framed. */
    juce::MidiMessage sysex (std::vector<int> afterF0)
    {
        std::vector<juce::uint8> bytes { 0xf0 };

        for (auto b : afterF0)
            bytes.push_back ((juce::uint8) b);

        bytes.push_back (0xf7);
        // MidiMessage copies the bytes, so the local vector may go out of scope on return.
        return juce::MidiMessage (bytes.data(), (int) bytes.size());
    }

    /** A full patch-data reply, its checksum computed here (off by one when damaged). */
    juce::MidiMessage patchReply (int model, int number, const juce::String& name = {}, bool damaged = false)
    {
        // Data bytes in a system-exclusive message have only seven bits, so the number is split in
        // two: 495 becomes 3 and 111, as 3 * 128 + 111 = 495.
        std::vector<int> bytes { 0x00, 0x01, 0x6e, model, 0x21, (number >> 7) & 0x7f, number & 0x7f };
        // The body has a fixed size: a length byte, the name, then zeros. That leaves room for a
        // name of at most 130 characters, and nothing here checks for a longer one.
        std::vector<int> body (131, 0);
        body[0] = name.length();

        for (int i = 0; i < name.length(); ++i)
            body[(size_t) (1 + i)] = (int) name[i];

        bytes.insert (bytes.end(), body.begin(), body.end());

        // The sum covers header and body but not F0, and goes out as two seven-bit bytes. For
        // model 1, number 5 and no name it is 1 + 110 + 1 + 33 + 5 = 150, sent as 1 and 22; a
        // damaged reply carries 1 and 23.
        int sum = 0;
        for (auto b : bytes)
            sum += b;

        sum += damaged ? 1 : 0;
        bytes.push_back ((sum >> 7) & 0x7f);
        bytes.push_back (sum & 0x7f);
        return sysex (bytes);
    }

    // Builds the request that stands at the head of the queue when a reply arrives; 0x21 is the
    // same command byte that patchReply() puts after the model.
    std::unique_ptr<KVSysexMessage> patchRequest (int number)
    {
        const auto block = PatchMessages::makePatchRequest (1, number);
        return std::make_unique<KVSysexMessage> (block.getData(), (int) block.getSize(), nullptr, 0x21,
                                                 juce::String(), juce::String(), juce::String(), juce::String());
    }
}

class PlayModelRefreshTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        model = std::make_unique<PlayModel> (&context);
        model->initialise (nullptr, nullptr, &context);
        // Drops whatever the setup reported, so the tests can compare the complete list of lines.
        context.lines.clear();
    }

    void TearDown() override
    {
        model = nullptr;
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    static PatchPersistence& store()    { return *PatchPersistence::getInstance(); }

    // The patch is stored under its name first, and only then is that name put in the slot. The
    // returned pointer is the store's own patch, not the local one, which ends with this call.
    static Patch* addHardwarePatch (const juce::String& name, int slot)
    {
        Patch patch;
        patch.setStateFileBaseName (name);
        patch.setDisplayedName (name);
        store().addOrUpdatePatch (patch, true, false);
        store().putInSlot (6, name, slot);
        return store().getPatchInHardwareSlot (slot);
    }

    // Posting alone changes nothing visible; the refresh right after it carries the command out.
    // Tests that need several commands in one refresh call postCommand() themselves.
    void post (const juce::String& name, const juce::String& argument = {})
    {
        model->postCommand (name, argument);
        model->handleTimedRefresh();
    }

    ManualClock clock;
    GuitarStatus status;
    RecordingContext context { &status };
    std::unique_ptr<PlayModel> model;
    // Declared after the model and so destroyed before it; TearDown() resets the model earlier,
    // which keeps the model's pointer to it from dangling.
    CountingController controller;
};

TEST_F (PlayModelRefreshTest, UploadNotificationsReportTheirTextsAndReachTheController)
{
    addHardwarePatch ("Five", 5);
    model->uploadController_ = &controller;
    // 125000 ms before the clock's present time is 2 minutes 5 seconds, the "2:05" expected below.
    model->transferStartTime_ = clock.currentTimeMillis() - 125000;

    // The number 255 gets a text of its own and isn't counted as an uploaded patch. A failed patch
    // still counts, so the upload can move on, while name notices don't count at all.
    struct Case { juce::String name, argument; juce::StringArray lines; int uploaded, finished; };
    const Case cases[] =
    {
        { "patchSent", "255",   { "status: Selected patch sent to Controller" }, 0, 0 },
        { "patchSent", "5",     { "status: Sent Patch: Five - time: 2:05", "position: 5", "progressText: Sent Patch: Five" }, 1, 0 },
        { "patchSentFailed", "7", { "status: Patch send failed for: 7", "progressText: Patch send failed for: 7" }, 1, 0 },
        { "patchNameFailed", "100", { "status: Patch name send failed: 100", "progressText: Patch name send failed: 100" }, 0, 0 },
        { "patchNameSent", "12", {}, 0, 0 },
    };

    for (auto& c : cases)
    {
        context.lines.clear();
        // Reset for each case, unlike the finished count, which has to stay 0 through the whole
        // loop.
        controller.uploaded = 0;

        post (c.name, c.argument);

        EXPECT_EQ (context.lines, c.lines) << c.name << " " << c.argument;
        EXPECT_EQ (controller.uploaded, c.uploaded) << c.name << " " << c.argument;
        // Holds for each case, so failures and the 255 notice also update the last sent number.
        EXPECT_EQ (model->getLastSentPatch(), c.argument.getIntValue());
        EXPECT_EQ (controller.finished, 0) << "no upload ends before slot 239";
    }
}

TEST_F (PlayModelRefreshTest, TheLastNameOrTheDoneNoticeEndsTheUpload)
{
    // The state is set up again in each round, because the ending clears the controller and the
    // list type and resumes monitoring.
    for (auto* ending : { "patchNameFailed", "doneSendingPatches" })
    {
        model->uploadController_ = &controller;
        model->uploadListType_ = 6;
        controller.finished = 0;
        context.lines.clear();
        status.setMonitoringSuspended (true);

        post (ending, "239");

        const bool withErrors = juce::String (ending) == "patchNameFailed";
        EXPECT_TRUE (context.lines.contains (withErrors ? "status: Upload done with errors." : "status: Upload done."));
        EXPECT_EQ (controller.finished, 1);
        EXPECT_EQ (model->uploadController_, nullptr);
        EXPECT_EQ (model->uploadListType_, 2);
        EXPECT_EQ (model->getTransferState(), 3);
        EXPECT_FALSE (status.isMonitoringSuspended());
        // After errors the progress stays up for 3000 ms, long enough to read; a good upload
        // closes it after 10.
        EXPECT_EQ (model->getTimerInterval (PlayModel::closeProgressTimer), withErrors ? 3000 : 10);
    }
}

TEST_F (PlayModelRefreshTest, ChecksumNoticesStartTheDownloadTimerAndSaveAChange)
{
    auto* settings = AppSettings::getInstance();

    // Unchanged (nothing saved compares as 0 and 0): the download timer still starts.
    post ("checkPatchesChecksum");
    EXPECT_EQ (model->getTimerInterval (PlayModel::requestAllPatchesTimer), 3000);
    EXPECT_TRUE (model->checksumSaved_);

    // Stopped and given another interval below, so the second check can't pass on the timer left
    // from the first.
    model->stopTimer (PlayModel::requestAllPatchesTimer);
    // 3 and 77 differ from the saved values, which count as 0 and 0, so the next check finds a
    // change.
    model->setPatchesChecksumHigh (3);
    model->setPatchesChecksumLow (77);
    model->productionTest_ = true;
    post ("checkPatchesChecksum");
    EXPECT_EQ (model->getTimerInterval (PlayModel::requestAllPatchesTimer), 2000);
    // The check only notes that the new checksum is unsaved; writing it to the settings is left to
    // refreshPatchesChecksum, posted further down.
    EXPECT_FALSE (model->checksumSaved_);

    // The timer keeps trying while the firmware is not known to be current.
    model->timerCallback (PlayModel::requestAllPatchesTimer);
    EXPECT_TRUE (model->isTimerRunning (PlayModel::requestAllPatchesTimer));
    // The callback ran but no download began, so the timer has to stay running for another try.
    EXPECT_FALSE (model->isFetching());

    post ("refreshPatchesChecksum");
    EXPECT_TRUE (context.lines.contains ("status: Saved Patch checksum: 3 77"));
    EXPECT_EQ (settings->getValue ("PatchChecksumHigh"), "3");
    EXPECT_EQ (settings->getValue ("PatchChecksumLow"), "77");
    EXPECT_FALSE (model->patchesChecksumChanged());
}

TEST_F (PlayModelRefreshTest, AFailedDownloadEndsInTheNextRefresh)
{
    // Set beforehand so that the check for resumed monitoring below proves something.
    status.setMonitoringSuspended (true);

    // Both commands wait for the same refresh, which carries them out in order and looks at the
    // failure count only afterwards. That is why "close" comes last, after the position of the
    // later command.
    model->postCommand ("patchDownloadFailed", "0");
    model->postCommand ("downloadedPatch", "3");
    model->handleTimedRefresh();

    EXPECT_EQ (context.lines, juce::StringArray ({ "progressText: Checking Patch: 0", "position: 3", "close" }));
    EXPECT_EQ (model->getFailedDownloads(), 0);
    EXPECT_EQ (model->getTransferState(), 3);
    EXPECT_FALSE (status.isMonitoringSuspended());

    // A name that arrives resets the failure count before the refresh sees it.
    context.lines.clear();
    model->postCommand ("patchDownloadFailed", "1");
    // Posted after the failure on purpose: the count is back at 0 by the end of the refresh, so
    // the progress stays open.
    model->postCommand ("downloadedPatchName", "1");
    model->handleTimedRefresh();
    EXPECT_FALSE (context.lines.contains ("close"));
}

TEST_F (PlayModelRefreshTest, RepliesReportTheirTextsOnTheMessageThread)
{
    auto* slot239 = addHardwarePatch ("Mine", 239);
    // The start time equals the clock's time, which gives the "0:00" in the texts below.
    model->transferStartTime_ = clock.currentTimeMillis();
    // Makes 41 the last sent patch; the failed checksum reported next then names patch 42, one
    // more.
    post ("patchSent", "41");
    context.lines.clear();

    model->receiveSysex (sysex ({ 0x00, 0x01, 0x6e, 0x01, 0x12 }));
    // Number 495 belongs to slot 239, as 495 - 256 = 239, and is kept as that slot's name reply.
    model->receiveSysex (patchReply (1, 495, "KV239"));
    EXPECT_TRUE (context.lines.isEmpty()) << "texts wait for the message thread";
    EXPECT_TRUE (model->needsFactoryInit());
    EXPECT_EQ (Patch::recordPatchNumber (slot239->getNameReply()), 495);

    // Called directly in place of the message loop. It reports the waiting texts in the order the
    // replies came, and its refresh then takes the factory-init flag and closes the progress.
    model->handleAsyncUpdate();

    EXPECT_EQ (context.lines, juce::StringArray ({ "status: Resending patch 42", "progressText: Resending patch 42",
                                                   "status: Got patch: KV239 - time: 0:00",
                                                   "progressText: Got patch: KV239 - time: 0:00",
                                                   "status: Got patch: KV239 - needs init",
                                                   "close" }));
    EXPECT_FALSE (model->needsFactoryInit()) << "taken by the refresh";
}

TEST_F (PlayModelRefreshTest, OnlyAGoodReplyOfTheRequestedNumberAcknowledges)
{
    auto* slot5 = addHardwarePatch ("Five", 5);
    // The cases below hold plain pointers to these two requests, so both must live until the loop
    // is done.
    const auto request5 = patchRequest (5), request6 = patchRequest (6);

    // A data reply acknowledges only if its model, length, checksum and number all fit the request
    // at the head. Models 1 and 4 pass and 2 doesn't. The short checksum notice carries no number,
    // so it acknowledges whatever request is waiting; its failed twin doesn't.
    struct Case { const char* what; juce::MidiMessage message; KVMessage* head; bool acknowledges; };
    const Case cases[] =
    {
        { "good reply",          patchReply (1, 5),                 request5.get(), true },
        { "route model 4",       patchReply (4, 5),                 request5.get(), true },
        { "other number",        patchReply (1, 5),                 request6.get(), false },
        { "no request",          patchReply (1, 5),                 nullptr,        false },
        { "damaged",             patchReply (1, 5, {}, true),       request5.get(), false },
        { "model 2",             patchReply (2, 5),                 request5.get(), false },
        { "cut off",             sysex ({ 0x00, 0x01, 0x6e, 0x01, 0x21, 0x00, 0x05 }), request5.get(), false },
        { "checksum OK",         sysex ({ 0x00, 0x01, 0x6e, 0x01, 0x11 }), request5.get(), true },
        { "checksum failed",     sysex ({ 0x00, 0x01, 0x6e, 0x01, 0x12 }), request5.get(), false },
        { "controller",          juce::MidiMessage::controllerEvent (8, 31, 5), request5.get(), false },
    };

    for (auto& c : cases)
        EXPECT_EQ (model->ackMsg (c.message, -1, c.head), c.acknowledges) << c.what;

    // A reply that acknowledges nothing is still kept.
    model->receiveSysex (patchReply (2, 5));
    EXPECT_EQ (Patch::recordPatchNumber (slot5->getOlderLayoutReply()), 5) << "no controller version: the older layout";
}

TEST_F (PlayModelRefreshTest, PortsAreCheckedAfterAHundredRefreshesThenEveryTwenty)
{
    // The countdown starts at 100, so 99 refreshes leave 1. The hundredth uses it up and sets it
    // to 20, and 19 more bring it down to 1 again.
    for (int i = 0; i < 99; ++i)
        model->handleTimedRefresh();

    EXPECT_EQ (model->getReconnectCountdown(), 1);

    model->handleTimedRefresh();
    EXPECT_EQ (model->getReconnectCountdown(), 20);

    for (int i = 0; i < 19; ++i)
        model->handleTimedRefresh();

    EXPECT_EQ (model->getReconnectCountdown(), 1);
}

TEST_F (PlayModelRefreshTest, AControllerLinkDropThroughTheFootControllerForgetsItsVersion)
{
    status.setControllerVersion (230);
    post ("rk4ControllerConnection", "0");

    // Only the return value matters: false means that no version is known, although 230 was set
    // above.
    int version = -1;
    EXPECT_FALSE (status.getControllerVersion (version));
}

TEST_F (PlayModelRefreshTest, TheUpdatersCancelEndsARunningDownloadAndClosesItsProgressSoon)
{
    // Setting both versions is enough to count as connected, which the download needs before it
    // starts.
    status.setReceiverVersion (188);
    status.setControllerVersion (282);
    ASSERT_TRUE (status.isControllerAndReceiverConnected());

    model->fetchPatches();
    // Asserted rather than expected, since cancelling a download that never began would prove
    // nothing.
    ASSERT_TRUE (model->isFetching());
    ASSERT_TRUE (status.isMonitoringSuspended());

    post ("cancelTransfer");

    EXPECT_FALSE (model->isFetching());
    EXPECT_TRUE (model->isFetchIdle());
    EXPECT_EQ (model->getTransferState(), 3);
    EXPECT_FALSE (status.isMonitoringSuspended());
    // The cancel doesn't close the progress itself but leaves it to this short timer.
    EXPECT_EQ (model->getTimerInterval (PlayModel::closeProgressTimer), 10);
}
