// The real processor with the simulated RK-4 foot controller on its ports:
// the foot-controller processor that it owns finds the controller, reads it
// through the block processing and the 20 ms work timer, and reaches the play
// model, the foot-switch channel and the receiver.
#include "support/ProcessorWireFixture.h"
#include "support/RecordingUIController.h"

#include "device/channels/FootSwitchChannel.h"
#include "device/channels/RK4Channel.h"
#include "firmware/RK4Processor.h"

namespace
{
    using Bytes = std::vector<juce::uint8>;
}

class ProcessorFootControllerTest : public ProcessorWireFixture
{
protected:
    void SetUp() override
    {
        // Plugged in before the program starts, as at a normal start-up.
        simulator.plugInRK4();
        ProcessorWireFixture::SetUp();
    }

    RK4Processor& rk4()     { return *p().getRK4Processor(); }

    /** The controller's answers arrive only through the block processing. */
    bool blocksUntil (std::function<bool()> condition, int timeoutMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (juce::Time::getMillisecondCounter() < end)
        {
            block();

            if (condition())
                return true;

            pumpMessages (10);
        }

        return condition();
    }

    void waitForConfiguration()
    {
        ASSERT_TRUE (blocksUntil ([this] { return rk4().isConnectedAndRunning() && rk4().getLatestRecord (3)[2] != 0xff; }));
    }

    bool receiverHeard (const Bytes& bytes)
    {
        const auto heard = simulator.receiver.getReceivedBytes();
        return std::find (heard.begin(), heard.end(), bytes) != heard.end();
    }
};

TEST_F (ProcessorFootControllerTest, TheProcessorFindsIdentifiesAndReadsTheFootController)
{
    RecordingUIController view;   // records the commands the processor hands to the attached view
    p().setListener (&view);

    ASSERT_NE (p().getRK4Processor(), nullptr);
    EXPECT_EQ (p().getRK4Channel(), rk4().getChannel());

    waitForConfiguration();

    // Found with one broadcast identity request; its model-3 answer is what
    // the play model reports as the RK-4 identified.
    EXPECT_EQ (simulator.rk4.countIdentityRequests(), 1);
    EXPECT_TRUE (playModel().rk4Identified());

    int major = 0, minor = 0;
    EXPECT_TRUE (p().getFootControllerFirmwareVersion (major, minor));
    EXPECT_EQ (major * 100 + minor, 113);

    // The connect write, then the four controls one after another.
    EXPECT_EQ (simulator.rk4.getReceivedBytes()[1],
               Bytes ({ 0xf0, 0x00, 0x01, 0x6e, 0x03, 0x20, 0x00, 0x02, 0x08, 0x18, 0x5e, 0xf7 }));

    std::vector<int> controls;
    for (auto& r : simulator.rk4Device.getRequests())
        if (r[0] == 1 && std::find (controls.begin(), controls.end(), r[1]) == controls.end())
            controls.push_back (r[1]);
    EXPECT_EQ (controls, std::vector<int> ({ 0, 1, 2, 7 }));

    // The view hears of the controller, on the message thread.
    EXPECT_TRUE (pumpUntil ([&] { return view.posted.contains ("rk4ConnectionChanged"); }));
    EXPECT_TRUE (view.statusTexts.contains ("An RK-4 was detected."));

    p().setListener (nullptr);
}

TEST_F (ProcessorFootControllerTest, PedalAndSwitchesReachThePlayModelTheFootSwitchesAndTheReceiver)
{
    waitForConfiguration();
    simulator.receiver.clearReceived();

    auto* hold = p().getFootSwitchChannel()->getSwitchValue ("holdSwitch");
    ASSERT_NE (hold, nullptr);

    simulator.rk4Device.sendController (1, 67, 127);   // next
    simulator.rk4Device.sendController (1, 68, 0);     // a released switch steps nothing
    simulator.rk4Device.sendController (1, 68, 127);   // previous
    simulator.rk4Device.sendController (1, 66, 127);   // hold
    simulator.rk4Device.sendController (1, 7, 90);     // a controller without a role here
    ASSERT_TRUE (blocksUntil ([&] { return playModel().getRk4HoldValue() == 127; }));

    juce::Array<PatchChangeQueueItem> steps;
    for (auto& item : playModel().getQueuedChanges())
        if (item.kind == PatchChangeQueue::stepPatch)
            steps.add (item);
    ASSERT_EQ (steps.size(), 2);
    EXPECT_EQ (steps[0].extra, 1);
    EXPECT_EQ (steps[1].extra, -1);

    EXPECT_TRUE (pumpUntil ([&] { return hold->getValue() == 127; }));
    // The steps send the new current patch first; its acknowledgement comes
    // through the blocks, and the hold goes out after it.
    EXPECT_TRUE (blocksUntil ([&] { return receiverHeard ({ 0xb0, 66, 127 }); }));
    EXPECT_EQ (rk4().getChannel()->controllerValues[7], 90);
}

TEST_F (ProcessorFootControllerTest, TheCurrentPatchsNameShowsOnTheDisplayAfterAPatchChange)
{
    waitForConfiguration();
    simulator.rk4Device.clear();

    auto* store = PatchPersistence::getInstance();
    auto* patch = store->getPatch (0, 1, playModel().getStoreClient());
    ASSERT_NE (patch, nullptr);
    ASSERT_TRUE (patch->getDisplayedName().isNotEmpty());

    ASSERT_TRUE (playModel().reloadPatch (1, 0, patch));
    ASSERT_TRUE (blocksUntil ([&] { return ! simulator.rk4Device.getDisplayTexts().empty(); }));

    const auto shown = simulator.rk4Device.getDisplayTexts().front();
    EXPECT_EQ (shown.text, patch->getDisplayedName().substring (0, 31));
    EXPECT_EQ (shown.model, 1);   // the standard receiver
    EXPECT_EQ (shown.poly, patch->getPolyForPatch() & 0x7f);
}
