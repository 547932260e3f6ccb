/*
 * Runs whole firmware updates of FirmwareComm against simulated devices and compares what both
 * sides saw. A typical test connects a device, puts a SimulatedBootloader behind its port, calls
 * startJob and pumps messages until the client hears the end. The outcome is read from the image
 * the bootloader collected, the system-exclusive messages the port heard, the recorded deadlines
 * (state, then milliseconds) and the client's reports (code, then state). In tests with one job,
 * finishedWith is 1 after a success and 0 after a failure.
 */
#include "FirmwareRig.h"

namespace
{
    using Step = SimulatedBootloader::Step;
    using Bytes = std::vector<juce::uint8>;

    // Counts messages that start with f0 00 01 6e, then a model byte and the command byte. f0 00
    // 01 6e 00 52 f7 counts for command 0x52 with model 0 or with the default -1, which accepts
    // any model. The size test comes first, so shorter messages are not indexed past their end.
    int countCommand (const std::vector<Bytes>& heard, int command, int model = -1)
    {
        return (int) std::count_if (heard.begin(), heard.end(), [=] (const Bytes& m)
        {
            return m.size() >= 7 && m[1] == 0x00 && m[2] == 0x01 && m[3] == 0x6e && m[5] == command
                && (model < 0 || m[4] == model);
        });
    }

    // A page can arrive under either of two command bytes, so both have to be added up; counting
    // one alone could miss pages.
    int countPages (const std::vector<Bytes>& heard)
    {
        return countCommand (heard, 0x5c) + countCommand (heard, 0x5d);
    }
}

class FirmwareCommTest : public FirmwareRig {};

//==============================================================================
TEST_F (FirmwareCommTest, StandardReceiverIsUpdatedPageByPage)
{
    connectReceiver();
    auto& device = makeBootloader (simulator.receiver, standardReceiverBootloader());
    // Eleven full pages carry 2816 bytes, which leaves 184 for the twelfth. The received image is
    // compared in full below, so a short last page must not change its length or content.
    const auto image = makeImage (3000);

    startJob (FirmwareComm::receiver, image);
    EXPECT_EQ (comm.getDeviceKind(), 2);
    EXPECT_EQ (comm.getBootModelId(), 66);
    ASSERT_TRUE (runUntilFinished());

    EXPECT_EQ (client.finishedWith, 1);
    EXPECT_EQ (device.getReceivedImage(), bytesOf (image));
    EXPECT_EQ (device.getAnnouncedSize(), 3000);
    EXPECT_EQ (device.getPagesAccepted(), 12);       // 3000 bytes in pages of 256
    EXPECT_EQ (device.getBadPages(), 0);
    EXPECT_EQ (comm.getPageCount(), 12);
    EXPECT_EQ (comm.getState(), 0);
    EXPECT_EQ (comm.getReceiverVersion(), (std::array<int, 4> { { 1, 88, 1, 0 } }));
    // Reconnecting has to be enabled once the job is over; the time-out test for a silent receiver
    // asks for the same after a failure.
    EXPECT_TRUE (channel.isAutoReconnectEnabled());

    // The waits are deadlines: the pause after 'R', the prepare-wait, the
    // pause after END and twice the prepare-wait before the restart check.
    EXPECT_TRUE (hadDeadline (3, FirmwareComm::stepPauseMs));
    EXPECT_TRUE (hadDeadline (4, 5000));
    EXPECT_TRUE (hadDeadline (11, FirmwareComm::stepPauseMs));
    EXPECT_TRUE (hadDeadline (12, 10000));

    EXPECT_TRUE (client.reported (1, 8));
    EXPECT_TRUE (client.reported (2, 9));
    EXPECT_TRUE (client.reported (13, 15));
    EXPECT_DOUBLE_EQ (client.progress.back(), 1.0);

    // 0x52 is the 'R' command and 0x56 is END. Both go to model byte 0 here, and exactly one of
    // each may be heard.
    const auto heard = sysexHeard (simulator.receiver);
    EXPECT_EQ (countCommand (heard, 0x52, 0), 1);
    EXPECT_EQ (countCommand (heard, 0x56, 0), 1);
}

TEST_F (FirmwareCommTest, ControllerBehindHalcyonGoesStraightToItsBootloader)
{
    connectReceiver ("Korvelline Halcyon");
    ASSERT_TRUE (channel.isHalcyonReceiver());
    auto& device = makeBootloader (simulator.receiver, halcyonControllerBootloader());
    const auto image = makeImage (2000, 7);
    // Connecting has already caused traffic. Without this, the first message heard would not have
    // to be the first one of the job, which is compared byte by byte below.
    simulator.receiver.clearReceived();

    startJob (FirmwareComm::guitarController, image);
    EXPECT_EQ (comm.getDeviceKind(), 4);
    EXPECT_EQ (comm.getBootModelId(), 69);
    // The same 4500 ms come back as the deadline of state 12 at the end of the test.
    EXPECT_EQ (comm.getPrepareWait(), 4500);
    ASSERT_TRUE (runUntilFinished());

    EXPECT_EQ (client.finishedWith, 1);
    EXPECT_EQ (device.getReceivedImage(), bytesOf (image));
    EXPECT_EQ (device.getPagesAccepted(), 4);         // pages of 512
    EXPECT_EQ (comm.getControllerVersion(), (std::array<int, 4> { { 1, 62, 1, 0 } }));

    // No identity request before 'R', which goes to model byte 0; INIT and
    // END go to model 1, and a second END to model 0.
    const auto heard = sysexHeard (simulator.receiver);
    ASSERT_FALSE (heard.empty());
    EXPECT_EQ (heard.front(), (Bytes { 0xf0, 0x00, 0x01, 0x6e, 0x00, 0x52, 0xf7 }));
    EXPECT_EQ (countCommand (heard, 0x54, 1), 1);
    EXPECT_EQ (countCommand (heard, 0x56, 1), 1);
    EXPECT_EQ (countCommand (heard, 0x56, 0), 1);

    // END is followed by a pause (before state 11 begins); the 25-byte END
    // acknowledgement then leads to one prepare-wait.
    EXPECT_TRUE (hadDeadline (9, FirmwareComm::stepPauseMs));
    EXPECT_TRUE (hadDeadline (12, 4500));
}

TEST_F (FirmwareCommTest, FootControllerIsUpdatedAndConfirmedAfterItsReplug)
{
    connectFootController();
    auto& device = makeBootloader (simulator.rk4, footControllerBootloader());
    // The simulated foot controller drops off its port when it restarts and comes back later. The
    // update is confirmed through the reopened port, so the job depends on this hook.
    device.onRestart = [this] { simulator.replugRK4Later(); };

    // The updater answers with awaitReplug; the foot-controller processor
    // asks the reopened port who is there.
    client.onReplug = [this] (int)
    {
        // Deferred through the message loop, so that comm has returned from its own callback
        // before it is called again.
        juce::MessageManager::callAsync ([this]
        {
            // The order matters: comm is told to wait before the request goes out, so that the
            // answer finds it ready, and the queue is emptied so that the request is not held up
            // behind older messages.
            comm.awaitReplug();
            rk4.clearOutgoingQueue();
            rk4.requestId (127, &comm);
        });
    };

    const auto image = makeImage (5000, 3);
    startJob (FirmwareComm::footController, image);
    EXPECT_EQ (comm.getDeviceKind(), 3);
    ASSERT_TRUE (runUntilFinished());

    EXPECT_EQ (client.finishedWith, 1);
    EXPECT_EQ (client.replugs, 1);
    EXPECT_TRUE (client.reported (26, 31));
    EXPECT_EQ (device.getReceivedImage(), bytesOf (image));
    EXPECT_EQ (device.getPagesAccepted(), 5);         // pages of 1024
    // Folds version 1.13 into one number: 1 × 100 + 13 = 113.
    EXPECT_EQ (rk4.firmwareMajor * 100 + rk4.firmwareMinor, 113);
    EXPECT_FALSE (rk4.inBootloader);
    EXPECT_EQ (comm.getState(), 0);
    EXPECT_TRUE (hadDeadline (33, 5000));
    EXPECT_TRUE (hadDeadline (37, 4000));
}

TEST_F (FirmwareCommTest, ControllerBehindStandardReceiverTakesTheWholeImage)
{
    connectReceiver();
    auto& device = makeBootloader (simulator.receiver, wholeImageController());
    const auto image = makeImage (5000, 11);

    startJob (FirmwareComm::guitarController, image);
    EXPECT_EQ (comm.getDeviceKind(), 1);
    ASSERT_TRUE (runUntilFinished());

    EXPECT_EQ (client.finishedWith, 1);
    EXPECT_EQ (device.getBadPages(), 0);
    EXPECT_EQ (device.getReceivedImage(), bytesOf (image));
    EXPECT_EQ (comm.getControllerVersion(), (std::array<int, 4> { { 2, 82, 1, 0 } }));
    EXPECT_EQ (comm.getState(), 0);

    // The controller reported its version, so no phase code 7.
    EXPECT_EQ (client.countCode (7), 0);
    // Code 11 comes with state 25 here but with state 30 when a retry is offered, so a check needs
    // the pair and not the code alone.
    EXPECT_TRUE (client.reported (8, 20));
    EXPECT_TRUE (client.reported (10, 22));
    EXPECT_TRUE (client.reported (11, 25));
    EXPECT_TRUE (hadDeadline (20, 3000));
    EXPECT_TRUE (hadDeadline (23, 6000));

    const auto params = simulator.receiver.getParameter (90);
    EXPECT_EQ (params, 85);
}

TEST_F (FirmwareCommTest, RefusedPageIsSentAgainOnItsDeadline)
{
    connectReceiver();
    auto& device = makeBootloader (simulator.receiver, standardReceiverBootloader());
    // Page 2 must arrive twice and page 3 once: a refusal repeats that single page and the job
    // then goes on from there. The repeat waits for the 800 ms deadline of state 9.
    device.refusePageOnce (2);
    const auto image = makeImage (3000, 5);

    startJob (FirmwareComm::receiver, image);
    ASSERT_TRUE (runUntilFinished());

    EXPECT_EQ (client.finishedWith, 1);
    EXPECT_EQ (device.getPagesRefused(), 1);
    EXPECT_EQ (device.getPageReceptions (2), 2);
    EXPECT_EQ (device.getPageReceptions (3), 1);
    EXPECT_EQ (device.getReceivedImage(), bytesOf (image));
    EXPECT_EQ (processor.countLogLines ("Firmware update: Resending page: 2"), 1);
    EXPECT_TRUE (hadDeadline (9, 800));
}

//==============================================================================
TEST_F (FirmwareCommTest, SilentReceiverTimesOutWithCode5)
{
    connectReceiver();
    makeBootloader (simulator.receiver, standardReceiverBootloader());
    // Set after connecting, since the receiver has to answer while it is being connected. From
    // here on the job gets no reply and stays in state 2 until its 30000 ms are over.
    simulator.receiver.setSilent (true);

    startJob (FirmwareComm::receiver, makeImage (1000));
    ASSERT_TRUE (runUntilFinished (30));

    EXPECT_TRUE (hadDeadline (2, 30000));
    EXPECT_TRUE (client.reported (5, 2));
    EXPECT_EQ (client.finishedWith, 0);
    EXPECT_EQ (comm.getState(), 0);
    EXPECT_TRUE (channel.isAutoReconnectEnabled());
    EXPECT_EQ (processor.countLogLines ("Firmware update: Timeout. State:  2"), 1);
}

TEST_F (FirmwareCommTest, FootControllerSilentAtAPageTimesOutWithCode23AfterHundredResends)
{
    connectFootController();
    auto& device = makeBootloader (simulator.rk4, footControllerBootloader());
    device.silenceAt (Step::page, 0);

    startJob (FirmwareComm::footController, makeImage (5000));
    ASSERT_TRUE (runUntilFinished (30, 1000));

    EXPECT_TRUE (client.reported (23, 35));
    EXPECT_EQ (client.finishedWith, 0);
    EXPECT_EQ (comm.getState(), 1);                  // armed again after a foot-controller time-out
    // The first transmission is not a resend, hence the extra one on top of maxResends.
    EXPECT_EQ (countPages (sysexHeard (simulator.rk4)), 1 + FirmwareComm::maxResends);
}

TEST_F (FirmwareCommTest, SilentControllerIsOfferedThreeRetriesThenTimesOutWithCode12)
{
    connectReceiver ("Korvelline Halcyon");
    auto& device = makeBootloader (simulator.receiver, halcyonControllerBootloader());
    device.silenceAt (Step::bootloaderIdentity);

    // The updater answers a retry offer by asking the controller again.
    client.onRetry = [this] (int) { juce::MessageManager::callAsync ([this] { comm.recheckIdentity(); }); };

    startJob (FirmwareComm::guitarController, makeImage (1000));
    ASSERT_TRUE (runUntilFinished (30));

    // Three offers are made, each answered by recheckIdentity(). The silence that follows the
    // third brings code 12 instead of another offer.
    EXPECT_EQ (client.retries, 3);
    EXPECT_EQ (client.countCode (11), 3);
    EXPECT_TRUE (client.reported (12, 15));
    EXPECT_TRUE (client.reported (11, 30));
    EXPECT_EQ (client.finishedWith, 0);
    EXPECT_EQ (comm.getState(), 0);
}

TEST_F (FirmwareCommTest, InvalidPageSizeCodeSendsNoPageAndEndsAtTheInitDeadline)
{
    connectReceiver();
    makeBootloader (simulator.receiver, standardReceiverBootloader (9));

    startJob (FirmwareComm::receiver, makeImage (1000));
    ASSERT_TRUE (runUntilFinished());

    // -1 marks a size code that has no page size. The job does not end at that moment; it stays in
    // state 8 until the deadline there passes, and then reports the receiver's time-out code 5.
    EXPECT_EQ (comm.getPageSize(), -1);
    EXPECT_TRUE (client.reported (5, 8));
    EXPECT_EQ (client.finishedWith, 0);
    EXPECT_EQ (countPages (sysexHeard (simulator.receiver)), 0);
}

TEST_F (FirmwareCommTest, InvalidPageSizeCodeEndsTheFootControllerJobAsATimeout)
{
    connectFootController();
    // The code is changed in a copy before the bootloader is made from it. The job should then end
    // like the receiver's above, but with code 23 in state 34.
    auto config = footControllerBootloader();
    config.pageSizeCode = 9;
    makeBootloader (simulator.rk4, config);

    startJob (FirmwareComm::footController, makeImage (1000));
    ASSERT_TRUE (runUntilFinished());

    EXPECT_TRUE (client.reported (23, 34));
    EXPECT_EQ (client.finishedWith, 0);
    EXPECT_EQ (countPages (sysexHeard (simulator.rk4)), 0);
}

TEST_F (FirmwareCommTest, ReceiverInBootloaderWithoutAnyPageSizeEndsAsTimeoutInsteadOfDividing)
{
    connectReceiver();

    // A receiver stuck in its bootloader answers the identity request with
    // some other system-exclusive message; no INIT was acknowledged yet.
    simulator.receiver.setInterceptor ([this] (const juce::MidiMessage& m)
    {
        // Six bytes with 0x7e in second place is the form of a universal identity request. The
        // length is tested first, so the second byte is there to be read.
        if (m.isSysEx() && m.getRawDataSize() == 6 && m.getRawData()[1] == 0x7e)
        {
            const juce::uint8 answer[] = { 0xf0, 0x00, 0x01, 0x6e, 0x00, 0x7f, 0xf7 };
            simulator.receiver.send (juce::MidiMessage (answer, (int) sizeof (answer)));
            return true;
        }

        return false;
    });

    startJob (FirmwareComm::receiver, makeImage (1000));
    ASSERT_TRUE (runUntilFinished());

    EXPECT_TRUE (client.reported (5, 9));
    EXPECT_EQ (client.finishedWith, 0);
    // The job got as far as state 9 without an INIT acknowledgement, so there is no page size to
    // divide the image by. The page count has to stay 0 and the deadline has to end the job.
    EXPECT_EQ (comm.getPageCount(), 0);
    EXPECT_EQ (countPages (sysexHeard (simulator.receiver)), 0);
    // The lambda refers to this test, so it is taken out of the simulator before the test object
    // goes away.
    simulator.receiver.setInterceptor (nullptr);
}

TEST_F (FirmwareCommTest, AJobThatCannotStartEndsAsItsDevicesTimeOutAndTheOtherJobStillRuns)
{
    // No RK-4 is plugged in: its channel refuses the identity request.
    connectReceiver();
    const auto image = makeImage (3000);

    for (bool footControllerFirst : { true, false })
    {
        SCOPED_TRACE (footControllerFirst ? "foot controller first" : "receiver first");
        // The bootloader of the previous round is released before a new one is put behind the same
        // port.
        bootloader = nullptr;
        auto& device = makeBootloader (simulator.receiver, standardReceiverBootloader());
        client = {};
        // These steps are written out because startJob takes a single image, while this test
        // queues two jobs in either order before starting.
        comm.setClient (&client);
        comm.clearJobs();

        if (footControllerFirst)
            comm.addJob (FirmwareComm::footController, makeImage (2000, 3));

        comm.addJob (FirmwareComm::receiver, image);

        if (! footControllerFirst)
            comm.addJob (FirmwareComm::footController, makeImage (2000, 3));

        comm.attachToChannels();
        comm.setState (1);
        // The result tells whether the first job in the list could start. With the foot controller
        // first it is false, yet the receiver's job still has to run to its end.
        EXPECT_EQ (comm.startNextJob(), ! footControllerFirst);
        ASSERT_TRUE (runUntilFinished());

        // The client hears of the end once for the whole list, not once per job, and finishedWith
        // is 1 although one of the two jobs failed.
        EXPECT_EQ (client.finishedCalls, 1);
        EXPECT_EQ (client.finishedWith, 1);
        EXPECT_TRUE (client.reported (23, 1));
        EXPECT_EQ (device.getReceivedImage(), bytesOf (image));
        EXPECT_TRUE (rk4.isAutoConnectEnabled());
    }
}

TEST_F (FirmwareCommTest, AFootControllerThatStopsAnsweringEndsItsJobInsteadOfWaitingForEver)
{
    struct Case
    {
        const char* name;
        // An empty function stands for the unplugged case, which cannot be prepared in advance:
        // the loop tests for it and pulls the device while the job is running.
        std::function<void (SimulatedBootloader&)> fault;
    };

    // Either way the INIT sent after the bootloader entry is never answered.
    const Case cases[] =
    {
        { "it falls silent at INIT", [] (SimulatedBootloader& d) { d.silenceAt (Step::init); } },
        { "it is unplugged after its bootloader entry", {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        simulator.rk4.setSilent (false);
        connectFootController();
        auto& device = makeBootloader (simulator.rk4, footControllerBootloader());

        if (c.fault)
            c.fault (device);

        client = {};
        // Both cases expect the same deadline in state 34. Without clearing, the one recorded in
        // the first case would satisfy the check in the second.
        deadlines.clear();
        startJob (FirmwareComm::footController, makeImage (3000, 5));

        if (! c.fault)
        {
            // State 33 is the wait after the bootloader entry and before INIT. Unplugging earlier
            // would end the job on a different path from the one tested here.
            ASSERT_TRUE (runUntil ([this] { return comm.getState() == 33; }));
            simulator.unplugRK4();
        }

        ASSERT_TRUE (runUntilFinished());

        EXPECT_EQ (client.finishedWith, 0);
        EXPECT_TRUE (hadDeadline (34, FirmwareComm::footControllerInitDeadlineMs));
        EXPECT_TRUE (rk4.isAutoConnectEnabled());

        // The client is detached and the timer stopped before the device goes away, so that this
        // clean-up is not reported as part of a job. Pumping afterwards lets pending messages run
        // out before the next case connects again.
        comm.setClient (nullptr);
        comm.setState (0);
        comm.stopTimer();
        bootloader = nullptr;
        simulator.unplugRK4();
        rk4.close();
        pumpMessages (50);
    }
}

TEST_F (FirmwareCommTest, ImagesTheSizeFieldCannotCarryAreRefusedBeforeAnythingIsSent)
{
    connectReceiver();
    simulator.receiver.clearReceived();

    struct Case { int target, size, code; };

    // The sizes lie just outside the usable range, 0 and one above maxSizeField. The expected code
    // depends on the target: 5 for the receiver, 23 for the foot controller and 12 for the guitar
    // controller.
    for (auto c : { Case { FirmwareComm::receiver, 0, 5 },
                    Case { FirmwareComm::receiver, FirmwareProtocol::maxSizeField + 1, 5 },
                    Case { FirmwareComm::footController, 0, 23 },
                    Case { FirmwareComm::guitarController, 0, 12 } })
    {
        client = {};
        startJob (c.target, juce::MemoryBlock ((size_t) c.size, true));

        EXPECT_TRUE (client.reported (c.code, 1)) << c.target << "/" << c.size;
        EXPECT_EQ (client.finishedWith, 0);
        EXPECT_FALSE (comm.isTimerRunning());
        // A refused job leaves the state at 1, armed, rather than going back to 0.
        EXPECT_EQ (comm.getState(), 1);
    }

    // Gives a message sent by mistake time to arrive; otherwise the check for an empty list could
    // pass too early.
    pumpMessages (50);
    EXPECT_TRUE (simulator.receiver.getReceived().empty());
}

TEST_F (FirmwareCommTest, ProgressWithoutJobsIsZero)
{
    comm.setClient (&client);
    comm.clearJobs();
    comm.arm();

    // Arming reports progress even with an empty list. There is no total to take a share of, and
    // the value must be exactly 0; a NaN would fail the comparison.
    ASSERT_FALSE (client.progress.empty());
    EXPECT_EQ (client.progress.back(), 0.0);
    EXPECT_EQ (comm.getProgress(), 0.0);
    EXPECT_FALSE (comm.startNextJob());
    // Finding no job to start does not disarm: comm stays busy until returnToIdle(), which reports
    // code 0 with state 0.
    EXPECT_TRUE (comm.isBusy());

    comm.returnToIdle();
    EXPECT_FALSE (comm.isBusy());
    EXPECT_TRUE (client.reported (0, 0));
}
