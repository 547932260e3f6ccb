/*
 * Drives the play model against a simulated receiver and checks what arrives there when hardware
 * patches are uploaded. A recording view and a counting controller are attached to the real
 * processor, so a test can compare the received bytes, the lines shown and the callbacks made.
 * Faults are scripted on the receiver, and runUntil then turns the message loop and the audio
 * blocks until the expected state appears. Further tests cover single-slot sends, a refused copy,
 * the automatic download and the cleanup before quitting.
 */
#include "support/ProcessorWireFixture.h"
#include "support/ScriptedPresenter.h"

#include "base/AppSettings.h"
#include "base/KVUIController.h"
#include "patches/record/Patch.h"
#include "patches/record/PatchMessages.h"

namespace
{
    /** A view attached to the processor: keeps what the models report, one line each. */
    struct RecordingView : KVUIController
    {
        void setStatusText (const juce::String& text) override      { lines.add ("status: " + text); }
        void showAlert (const juce::String& m, const juce::String& title, const juce::String& button,
                        const juce::String&, juce::Colour) override { lines.add ("alert: " + m + " | " + title + " | " + button); }
        void showProgressAlert (const juce::String& message, const juce::String& title, const juce::String& button,
                                const juce::String& cancel, juce::Colour colour, int maximum) override
        {
            lines.add ("progress: " + message + " | " + title + " | " + button + " | " + cancel + " | "
                       + colour.toString() + " | " + juce::String (maximum));
        }
        void closeAlert() override                                  { lines.add ("close"); }
        void setAlertProgress (int) override                        {}
        void addAlertMessage (const juce::String& text) override    { lines.add ("progressText: " + text); }

        // Compares whole lines, case included, so a message with a variable ending has to be
        // searched for in the joined text instead.
        bool has (const juce::String& line) const                   { return lines.contains (line); }

        juce::StringArray lines;
    };

    // Counts the upload callbacks. The finish is also passed on to the base class, so its own
    // handling still runs.
    struct CountingController : PlayModel::Controller
    {
        void patchUploaded() override      { ++uploaded; }
        void uploadFinished() override     { ++finished; Controller::uploadFinished(); }
        int uploaded = 0, finished = 0;
    };

    std::vector<juce::uint8> bodyOf (Patch& patch)
    {
        juce::MemoryBlock block;
        patch.writeHardwareBody (block);
        auto* bytes = static_cast<const juce::uint8*> (block.getData());
        return { bytes, bytes + block.getSize() };
    }

    constexpr int numSlots = PatchMessages::numSlots;

    /** The uploads for that number among what the peer heard, silent or not. */
    int uploadsHeard (const SimulatedPeer& peer, int number)
    {
        int count = 0;

        // The size is tested first, which keeps the byte accesses inside the message. The number
        // comes in two seven-bit bytes, high one first: 239 arrives as 1 and 111, since 1 * 128 +
        // 111 = 239.
        for (auto& b : peer.getReceivedBytes())
            if (b.size() == 142 && b[5] == 0x41 && b[6] * 128 + b[7] == number)
                ++count;

        return count;
    }
}

class PatchUploadWireTest : public ProcessorWireFixture
{
protected:
    void SetUp() override
    {
        ProcessorWireFixture::SetUp();
        processor->setListener (&view);
        controller.playModel = &playModel();

        status().setReceiverVersion (230);
        status().setControllerVersion (230);
    }

    void TearDown() override
    {
        // The view is a member of this class and is destroyed before the base fixture's members,
        // so the processor must let go of it here.
        processor->setListener (nullptr);
        ProcessorWireFixture::TearDown();
    }

    static PatchPersistence& store()        { return *PatchPersistence::getInstance(); }

    /** Runs blocks and the message loop until the condition holds. */
    bool runUntil (std::function<bool()> condition, int timeoutMs = 20000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            // The condition is tested before the clock, so one that already holds returns true
            // without running a block.
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            block();
        }

        return true;
    }

    juce::String trace() const     { return view.lines.joinIntoString ("\n"); }

    ScriptedPresenter presenter;
    RecordingView view;
    CountingController controller;
};

// A full reset with one refusal on the way: slot 3 is refused once and the receiver reports
// checksum 5 / 9. The run has to show one extra upload, a resend message and both checksum halves
// in the settings.
TEST_F (PatchUploadWireTest, AResetUploadsEverySlotResendsARefusedPatchAndSavesTheChecksum)
{
    simulator.receiver.refuseNextUploads (3, 1);
    simulator.receiver.setPatchesChecksum (5, 9);

    playModel().resetHardwarePatchesToFactoryDefaults (&controller);
    EXPECT_TRUE (playModel().isUploading());
    EXPECT_TRUE (view.has ("alert: Please stand by.. | Resetting Patches to factory defaults | "));

    ASSERT_TRUE (runUntil ([this] { return controller.finished > 0; })) << trace();
    // The finish callback does not promise that the checksum is stored yet, so it gets its own
    // wait.
    ASSERT_TRUE (runUntil ([] { return AppSettings::getInstance()->getValue ("PatchChecksumLow") == "9"; }, 3000)) << trace();

    EXPECT_TRUE (view.has ("progress: Stand by.. | Sending Hardware Patches to Controller... | Cancel"
                           " | cancelPatchUpload | ff008000 | 240"));

    // Each slot's patch, then its name; the refused patch went twice, nothing else did.
    const auto order = simulator.receiver.getUploadOrder();
    ASSERT_EQ (order.size(), (size_t) (2 * numSlots + 1));
    // Names are numbered 256 above their slot. Patch 3 goes out again before its name does, so 3
    // follows 3 and 259 comes later.
    EXPECT_EQ (std::vector<int> (order.begin(), order.begin() + 8), (std::vector<int> { 0, 256, 1, 257, 2, 258, 3, 3 }));

    for (int slot = 0; slot < numSlots; ++slot)
    {
        EXPECT_EQ (simulator.receiver.countUploads (slot), slot == 3 ? 2 : 1) << slot;
        EXPECT_EQ (simulator.receiver.countUploads (slot + 256), 1) << slot;
    }

    // The device holds what the store holds: the default table's values and names.
    for (int slot : { 0, 3, 127, 128, 239 })
    {
        // Slots 127 and 128 sit on either side of the seven-bit limit, where the number's high
        // byte goes from 0 to 1.
        auto* patch = store().getPatchInHardwareSlot (slot);
        ASSERT_NE (patch, nullptr);
        EXPECT_EQ (simulator.receiver.getUploadedBody (slot), bodyOf (*patch)) << slot;

        const auto name = patch->getDisplayedName();
        const auto nameBody = simulator.receiver.getUploadedBody (slot + 256);
        // The first byte holds the length of the text, so the size is settled before that byte is
        // used for reading.
        ASSERT_EQ (nameBody.size(), 131u);
        EXPECT_EQ (juce::String::createStringFromData (nameBody.data() + 1, nameBody[0]), name) << slot;
    }

    EXPECT_TRUE (view.lines.joinIntoString ("\n").contains ("status: Resending patch ")) << trace();
    EXPECT_TRUE (view.has ("status: Upload done."));
    EXPECT_EQ (controller.uploaded, numSlots - 1) << "every patch but the last, whose acknowledgement ends the upload";
    EXPECT_EQ (controller.finished, 1);
    EXPECT_EQ (AppSettings::getInstance()->getValue ("PatchChecksumHigh"), "5");
    EXPECT_FALSE (playModel().isUploading());
    EXPECT_EQ (playModel().uploadListType_, 2);
    EXPECT_EQ (playModel().uploadController_, nullptr);
}

// Two ways to fail, an acknowledgement that stays away and a lost link, must both reach the finish
// callback instead of leaving the upload running.
TEST_F (PatchUploadWireTest, AnUploadThatCannotFinishEndsWithErrors)
{
    struct Case { const char* name; bool linkLoss; std::function<void()> fault; };

    const Case cases[] =
    {
        { "the last patch is never acknowledged", false,
          [this] { simulator.receiver.dropNextAcknowledgements (numSlots - 1, 100); } },
        { "the link goes mid-upload", true,
          [this]
          {
              // Waiting for slot 20 puts the break inside the upload. The receiver is silenced
              // first, so it gives no answer while the link drops.
              ASSERT_TRUE (runUntil ([this] { return simulator.receiver.countUploads (20) > 0; }));
              simulator.receiver.setSilent (true);
              status().dropLink();
          } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh controller has zeroed counts, but the assignment also replaces the play model
        // pointer, which is therefore set again. The view and the receiver are cleared too, as
        // lines and uploads of the first case would falsify the second.
        controller = {};
        controller.playModel = &playModel();
        view.lines.clear();
        simulator.receiver.clearReceived();

        ChangeCounter finishedNotices (playModel().uploadFinishedBroadcaster);
        playModel().sendHardwarePatches (&controller);
        c.fault();

        ASSERT_TRUE (runUntil ([this] { return controller.finished > 0; })) << trace();
        EXPECT_TRUE (view.has ("status: Upload done with errors.")) << trace();
        EXPECT_TRUE (pumpUntil ([&] { return finishedNotices.count > 0; })) << "the live interface uncovers itself";
        EXPECT_FALSE (view.has ("status: Upload done."));
        EXPECT_FALSE (playModel().isUploading());
        EXPECT_EQ (playModel().uploadListType_, 2);
        EXPECT_EQ (playModel().getTransferState(), 3);

        // The progress window goes after the error text has been seen.
        ASSERT_TRUE (runUntil ([this] { return view.has ("close"); }, 5000));

        if (! c.linkLoss)
        {
            // The dropped acknowledgement was waited for and the patch sent again up to the limit.
            EXPECT_EQ (simulator.receiver.countUploads (numSlots - 1), 6);
        }
        else
        {
            // The rest of the upload was dropped with the link.
            pumpMessages (300);
            // Counts raw messages, so an upload that reached the silenced receiver would show up
            // as well.
            EXPECT_EQ (uploadsHeard (simulator.receiver, numSlots - 1), 0);
        }
    }
}

// Slot 9 gets the name that slot 3 holds, so sending slot 9 has to arrive as slot 3. Slot 11 is
// emptied to provoke a refusal.
TEST_F (PatchUploadWireTest, SingleSlotSendsGoToTheFirstSlotOfTheName)
{
    auto& slots = store().getRk4List();
    const auto name = slots.getSlotName (3);
    ASSERT_TRUE (store().putInSlot (6, name, 9));
    ASSERT_TRUE (slots.clearSlot (11));

    EXPECT_TRUE (playModel().sendHardwareSlot (9, &playModel(), "patchSent", "9", "patchSentFailed", "9"));
    EXPECT_FALSE (playModel().sendHardwareSlot (11, &playModel(), "patchSent", "11", "patchSentFailed", "11"));
    EXPECT_TRUE (view.has ("status: Error sending patch 11")) << trace();

    // The patch of the current list entry goes to its slot when edited and sent.
    auto* edited = store().getPatchInHardwareSlot (30);
    ASSERT_NE (edited, nullptr);
    ASSERT_TRUE (playModel().reloadPatch (6, 30, edited));

    // The name of slot 30 is the last of the four expected messages, so once it is in, the order
    // can be compared.
    ASSERT_TRUE (runUntil ([this] { return simulator.receiver.countUploads (256 + 30) > 0; })) << trace();
    EXPECT_EQ (simulator.receiver.getUploadOrder(), (std::vector<int> { 3, 256 + 3, 30, 256 + 30 }));
    EXPECT_EQ (simulator.receiver.getUploadedBody (3), bodyOf (*store().getPatchInHardwareSlot (3)));

    playModel().sendControllerCommand (45, 3, nullptr);
    EXPECT_TRUE (view.has ("status: Sending commandId: 45 value: 3 to Controller"));
    ASSERT_TRUE (runUntil ([this] { return simulator.receiver.getParameter (45) == 3; }));
}

TEST_F (PatchUploadWireTest, CopyIntoTheHardwareListNeedsBothDevices)
{
    status().setReceiverVersion (0);
    // An accepting answer stands ready, so the refusal cannot come from a declined question.
    presenter.answerWith ("Replace");

    EXPECT_FALSE (playModel().copyPatchToSlot (store().getRk4List().getSlotName (0), 6, 6, 4, nullptr));
    EXPECT_TRUE (presenter.questions.empty()) << "no confirmation was asked for";
    EXPECT_TRUE (simulator.receiver.getUploadOrder().empty());
}

TEST_F (PatchUploadWireTest, ASinglePatchSendLetsTheAutomaticDownloadGoOnceItIsAnswered)
{
    // Firmware the program carries, so only a running transfer can hold the download back.
    status().setReceiverVersion (188);
    status().setControllerVersion (282);
    ASSERT_TRUE (processor->isFirmwareCurrent());

    ASSERT_TRUE (playModel().sendHardwareSlot (9, &playModel(), "patchSent", "9", "patchSentFailed", "9"));
    EXPECT_EQ (playModel().getTransferState(), 2);

    ASSERT_TRUE (runUntil ([this] { return playModel().getTransferState() != 2; }))
        << "state " << playModel().getTransferState();

    // Calls the timer by hand; with the transfer answered, nothing holds the download back any
    // more.
    playModel().timerCallback (16);
    EXPECT_TRUE (playModel().isFetching());
}

TEST_F (PatchUploadWireTest, CleanupBeforeQuitSaysSoAndWritesTheSimpleModeAtEachCall)
{
    auto simpleModeWrites = [this]
    {
        const auto wire = simulator.receiver.getReceivedBytes();
        int count = 0;

        // A write counts when the two messages stand directly one after the other. Adding to i,
        // rather than subtracting from the size, keeps an empty list from wrapping the unsigned
        // bound.
        for (size_t i = 0; i + 1 < wire.size(); ++i)
            if (wire[i] == std::vector<juce::uint8> { 0xb7, 0x1f, 4 } && wire[i + 1] == std::vector<juce::uint8> { 0xb7, 0x3f, 0 })
                ++count;

        return count;
    };

    const juce::String line ("setting INIT_MODE to simple in cleanupBeforeQuit()\n");

    // Each call says so and writes the simple mode again.
    int writes = 0;

    for (int call = 0; call < 2; ++call)
    {
        testing::internal::CaptureStdout();
        playModel().cleanupBeforeQuit();
        EXPECT_EQ (juce::String (testing::internal::GetCapturedStdout()), line);
        EXPECT_TRUE (pumpUntil ([&] { return simpleModeWrites() > writes; })) << call;
        // The new count becomes the mark to beat, so the second call has to write again to pass.
        writes = simpleModeWrites();
    }

    // Without a connection it only says so.
    channel().close();
    testing::internal::CaptureStdout();
    playModel().cleanupBeforeQuit();
    EXPECT_EQ (juce::String (testing::internal::GetCapturedStdout()), line);
    // Gives an unwanted write time to arrive before the counts are compared.
    pumpMessages (50);
    EXPECT_EQ (simpleModeWrites(), writes);
}
