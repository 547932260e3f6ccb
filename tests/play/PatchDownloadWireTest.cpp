/*
 * Runs patch downloads between the processor and a simulated receiver and checks the requests
 * sent, the stored patches, the saved settings and the messages shown. The fixture attaches a
 * recording view and sets both device versions, without which a download does not start. A test
 * loads reply bodies into the simulator, starts a transfer on the play model, then turns the
 * message loop and the block processing until the transfer ends. The results are read only after
 * that.
 */
#include "support/ProcessorWireFixture.h"

#include "base/AppSettings.h"
#include "base/KVUIController.h"
#include "patches/record/Patch.h"
#include "patches/record/PatchBodyLayout.h"

namespace
{
    /** A view attached to the processor: keeps what the models report, one line each. */
    struct RecordingView : KVUIController
    {
        // The prefix tells the reporting routes apart: a download sends the same "Got patch" text
        // as a status and as a progress message, and the tests look for both.
        void setStatusText (const juce::String& text) override      { lines.add ("status: " + text); }
        void showAlert (const juce::String& m, const juce::String&, const juce::String&, const juce::String&, juce::Colour) override
                                                                    { lines.add ("alert: " + m); }
        void showProgressAlert (const juce::String& message, const juce::String& title, const juce::String& button,
                           const juce::String& cancel, juce::Colour colour, int maximum) override
        {
            // All arguments go into one line, so a single comparison covers them; the colour
            // appears as ARGB hex digits, such as ff008000.
            lines.add ("progress: " + message + " | " + title + " | " + button + " | " + cancel + " | "
                       + colour.toString() + " | " + juce::String (maximum));
        }
        void closeAlert() override                                  { lines.add ("close"); }
        void setAlertProgress (int position) override               { lines.add ("position: " + juce::String (position)); }
        void addAlertMessage (const juce::String& text) override    { lines.add ("progressText: " + text); }

        // Matches a whole line with its prefix, not a part of it.
        bool has (const juce::String& line) const                   { return lines.contains (line); }

        juce::StringArray lines;
    };

    std::vector<juce::uint8> bodyOf (Patch& patch)
    {
        juce::MemoryBlock block;
        patch.writeHardwareBody (block);
        auto* bytes = static_cast<const juce::uint8*> (block.getData());
        // The bytes are copied into the vector before the local block goes away.
        return { bytes, bytes + block.getSize() };
    }

    /** The numbers of the patch requests the simulator heard, in order. */
    juce::Array<int> requestedNumbers (const SimulatedPeer& peer)
    {
        juce::Array<int> numbers;

        // Only 9-byte system exclusive messages with this header and a 1 at index 5 count as patch
        // requests. The number is sent as two 7-bit halves, high half first: 1 and 111 make 1 *
        // 128 + 111 = 239, and 3 and 111 make 495.
        for (auto& b : peer.getReceivedBytes())
            if (b.size() == 9 && b[0] == 0xf0 && b[1] == 0x00 && b[2] == 0x01 && b[3] == 0x6e && b[5] == 0x01)
                numbers.add (b[6] * 128 + b[7]);

        return numbers;
    }
}

class PatchDownloadWireTest : public ProcessorWireFixture
{
protected:
    void SetUp() override
    {
        ProcessorWireFixture::SetUp();
        // Has to follow the base set-up, and comes before any transfer so that the view hears the
        // first report.
        processor->setListener (&view);

        status().setReceiverVersion (230);
        status().setControllerVersion (230);

        // The stored patches of the two slots a download reads.
        addHardwarePatch ("First", 0);
        addHardwarePatch ("Mine", 239);
    }

    void TearDown() override
    {
        // The view is a member of this class and is destroyed before the base fixture's members,
        // so the processor has to let go of it first.
        processor->setListener (nullptr);
        ProcessorWireFixture::TearDown();
    }

    static PatchPersistence& store()        { return *PatchPersistence::getInstance(); }

    static void addHardwarePatch (const juce::String& name, int slot)
    {
        Patch patch;
        patch.setStateFileBaseName (name);
        patch.setDisplayedName (name);
        // The patch goes into the store first, because putInSlot is given only its name. A failed
        // assertion leaves just this helper, but as it is called from SetUp the test body is then
        // skipped.
        ASSERT_TRUE (store().addOrUpdatePatch (patch, true, false));
        ASSERT_TRUE (store().putInSlot (6, name, slot));
    }

    /** Runs blocks and the message loop until the condition holds. */
    bool runUntil (std::function<bool()> condition, int timeoutMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        // The condition is tested before the deadline, so one that already holds returns true
        // without running a block, and the work of the last turn is still looked at before giving
        // up.
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            // Each turn gives the message loop about 5 ms for timers and posted calls, then
            // processes one block, so that both sides of a transfer can move on.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            block();
        }

        return true;
    }

    RecordingView view;
};

TEST_F (PatchDownloadWireTest, DownloadRetriesABadChecksumTakesTheDeviceValuesOverAndSaves)
{
    // The device's slot 239 holds other values than the stored "Mine".
    Patch device;
    device.setStateFileBaseName ("Mine");
    device.setPropertyFromText ("holdMode", "1", {});
    device.setPropertyFromText ("arpeggioMode", "2", {});
    device.setPropertyFromText ("arpeggioSpeed", "60", {});
    device.setPropertyFromText ("arpeggioLength", "20", {});
    device.setPropertyFromText ("pickSensitivity", "5", {});
    device.setPropertyFromText ("volume", "90", "sound2");

    Patch first;
    first.setStateFileBaseName ("First");

    // A slot's name is stored 256 above its body: slot 0 uses 0 and 256, slot 239 uses 239 and
    // 495. The name body also carries the bend range, here 7 for "Solo".
    simulator.receiver.setPatchBody (0, bodyOf (first));
    simulator.receiver.setPatchBody (256, SimulatedPeer::makeNameBody ("First", 12));
    simulator.receiver.setPatchBody (239, bodyOf (device));
    simulator.receiver.setPatchBody (495, SimulatedPeer::makeNameBody ("Solo", 7));
    // Damages one reply for 239 only, so the second request succeeds and 239 appears twice in the
    // list of requests.
    simulator.receiver.corruptNextReplies (239, 1);
    // The simulator and the play model get the same pair, 3 and 77, which must be in the settings
    // once the download has ended.
    simulator.receiver.setPatchesChecksum (3, 77);
    playModel().setPatchesChecksumHigh (3);
    playModel().setPatchesChecksumLow (77);

    playModel().fetchPatches();
    EXPECT_TRUE (playModel().isFetching());
    EXPECT_TRUE (status().isMonitoringSuspended());
    EXPECT_TRUE (view.has ("progress: Please wait.. | Getting patches from the Korvelline Controller | Cancel"
                           " | cancelPatchDownload | ff008000 | 240"));

    ASSERT_TRUE (runUntil ([this] { return ! playModel().isFetching(); }, 8000)) << view.lines.joinIntoString ("\n");

    // The damaged reply for 239 was asked for again; nothing else was.
    EXPECT_EQ (requestedNumbers (simulator.receiver), juce::Array<int> ({ 0, 256, 239, 239, 495 }));

    auto* mine = store().getPatchInHardwareSlot (239);
    ASSERT_NE (mine, nullptr);
    // The stored patch was called "Mine"; the new name comes from the name record at 495, not from
    // the patch body.
    EXPECT_EQ (mine->getDisplayedName(), "Solo");
    EXPECT_EQ (mine->getBendRangeForPatch(), 7);
    EXPECT_EQ (mine->getHoldMode(), 1);
    EXPECT_EQ (mine->getArpeggioSpeed(), 60);
    EXPECT_EQ (mine->getArpeggioLength(), 20);
    EXPECT_EQ (mine->getSlot (Patch::sound2Slot).getVolume(), 90);
    // The device's values have already been taken over, so a second comparison finds no
    // difference.
    EXPECT_FALSE (mine->collectDeviceChanges()) << "compared again with the device's record";

    // The first slot's records are kept, though only the last slot is compared.
    EXPECT_EQ (Patch::recordPatchNumber (store().getPatchInHardwareSlot (0)->getCurrentLayoutReply()), 0);
    EXPECT_EQ (Patch::recordPatchNumber (store().getPatchInHardwareSlot (0)->getNameReply()), 256);

    auto* settings = AppSettings::getInstance();
    EXPECT_TRUE (settings->getValue ("masterPatchList").contains ("Solo"));
    EXPECT_EQ (settings->getValue ("PatchChecksumHigh"), "3");
    EXPECT_EQ (settings->getValue ("PatchChecksumLow"), "77");

    EXPECT_EQ (playModel().getTransferState(), 3);
    EXPECT_FALSE (status().isMonitoringSuspended());
    EXPECT_TRUE (view.has ("status: Got patch: Solo - time: 0:00"));
    EXPECT_TRUE (view.has ("progressText: Got patch: Solo - time: 0:00"));
    EXPECT_TRUE (view.has ("progressText: Differences found."));
    // Closing the alert is the last report; a message sent after it would fail this check.
    EXPECT_EQ (view.lines[view.lines.size() - 1], "close");
}

TEST_F (PatchDownloadWireTest, ALostNameReplyEndsTheDownloadInTheRefresh)
{
    simulator.receiver.setPatchBody (0, SimulatedPeer::makeNameBody ({}, 0));
    // 100 is far more than the retries need, so no good reply for 0 gets through before the
    // channel gives up.
    simulator.receiver.corruptNextReplies (0, 100);   // every reply for 0 is damaged

    playModel().fetchPatches();
    ASSERT_TRUE (runUntil ([this] { return ! playModel().isFetching(); }, 8000)) << view.lines.joinIntoString ("\n");

    // The channel gave up on 0 after its retries; the queue was emptied.
    EXPECT_GE (simulator.receiver.countPatchRequests (0), 2);
    // The last number of a full download is never asked for, which shows that the transfer stopped
    // early instead of skipping slot 0.
    EXPECT_EQ (simulator.receiver.countPatchRequests (495), 0);
    EXPECT_TRUE (view.has ("progressText: Checking Patch: 0"));
    EXPECT_TRUE (view.has ("close"));
    EXPECT_EQ (playModel().getFailedDownloads(), 0);
    EXPECT_FALSE (status().isMonitoringSuspended());
}

TEST_F (PatchDownloadWireTest, TheSelectedPatchIsFollowedByItsName)
{
    Patch selected;
    selected.setStateFileBaseName ("Sel");
    // The number follows the same rule as the slots: 255 + 256 = 511 is the name. Only 255 is
    // requested below; the play model asks for 511 by itself.
    simulator.receiver.setPatchBody (255, bodyOf (selected));
    simulator.receiver.setPatchBody (511, SimulatedPeer::makeNameBody ("Sel", 12));

    ASSERT_TRUE (playModel().requestPatch (255, {}, {}, {}, {}));
    // The name arrives second, so waiting for it means that the patch record can be checked as
    // well.
    ASSERT_TRUE (runUntil ([this] { return Patch::recordPatchNumber (playModel().getSelectedPatchNameRecord()) == 511; }));

    EXPECT_EQ (Patch::recordPatchNumber (playModel().getSelectedPatchRecord()), 255);
    EXPECT_EQ (requestedNumbers (simulator.receiver), juce::Array<int> ({ 255, 511 }));
}

TEST_F (PatchDownloadWireTest, NothingIsAskedWithoutBothVersions)
{
    // SetUp gave both versions a value; clearing one is enough to stop the download.
    status().setControllerVersion (0);
    playModel().setComLogEnabled (true);

    playModel().fetchPatches();
    // Runs one block, so that a request left waiting for the block processing would have a chance
    // to reach the simulator before the check that none did.
    block();

    EXPECT_FALSE (playModel().isFetching());
    EXPECT_TRUE (requestedNumbers (simulator.receiver).isEmpty());
    EXPECT_FALSE (view.lines.joinIntoString ("\n").contains ("progress: "));
    EXPECT_TRUE (playModel().getComLog().getJoinedText().contains ("Fetching patches..failed. No encoder."));
}
