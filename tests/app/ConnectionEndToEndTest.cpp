// The running program brings the simulated receiver and controller up on its
// own: the audio model drives the processor every 20 ms (no sound card), the
// connection state machine asks who is there and initialises the controller,
// and a receiver that is pulled out and plugged in again elsewhere in the
// device list is found again by name.
#include "support/WholeApplicationTest.h"

#include "device/channels/CommandChannel.h"
#include "device/models/GuitarStatus.h"
#include "device/midi/KVPortNames.h"
#include "engine/AudioModel.h"

namespace
{
    using Bytes = std::vector<juce::uint8>;

    const Bytes receiverIdentityRequest   { 0xf0, 0x7e, 0x00, 0x06, 0x01, 0xf7 };
    const Bytes controllerIdentityRequest { 0xf0, 0x7e, 0x10, 0x06, 0x01, 0xf7 };

    /** Where the sequence starts in the wire, as consecutive messages; -1 when absent. */
    long find (const std::vector<Bytes>& wire, const std::vector<Bytes>& sequence, long from = 0)
    {
        if (from < 0)
            return -1;

        auto found = std::search (wire.begin() + from, wire.end(), sequence.begin(), sequence.end());
        return found == wire.end() ? -1 : (long) (found - wire.begin());
    }

    int countOf (const std::vector<Bytes>& wire, const std::vector<Bytes>& sequence)
    {
        int count = 0;

        for (auto at = find (wire, sequence); at >= 0; at = find (wire, sequence, at + 1))
            ++count;

        return count;
    }

    const std::vector<Bytes> initModeTwo { { 0xb7, 0x1f, 4 }, { 0xb7, 0x3f, 2 } };
}

class ConnectionEndToEndTest : public WholeApplicationTest
{
protected:
    bool connected (int timeoutMs)
    {
        return pumpUntil ([this] { return processor()->getGuitarStatus()->getConnectionState() == GuitarStatus::linkUpWithController; },
                          timeoutMs);
    }
};

TEST_F (ConnectionEndToEndTest, TheStandardReceiverIsBroughtUpWithTheStartBytesInOrder)
{
    simulator.setActiveSensing (true);
    startUp();

    ASSERT_TRUE (connected (10000));
    EXPECT_TRUE (audioModel()->isTimerRunning (AudioModel::idleBlockTimer)) << "no sound card: self-driven blocks";
    EXPECT_TRUE (processor()->isFirmwareCurrent());
    EXPECT_TRUE (processor()->noFirmwareUpdateNeeded());

    pumpMessages (600);
    const auto wire = receiverWire();

    // Who is the receiver; then the controller's initialisation (INIT_MODE := 2,
    // GTR_STATE := 0) and who is the controller; once both are known the
    // patches checksum request (parameter 107, 106).
    const auto receiverAsked = find (wire, { receiverIdentityRequest });
    const auto initialised = find (wire, { { 0xb7, 0x1f, 4 }, { 0xb7, 0x3f, 2 }, { 0xb7, 0x1f, 5 }, { 0xb7, 0x3f, 0 },
                                           controllerIdentityRequest }, receiverAsked);
    const auto checksumAsked = find (wire, { { 0xb7, 0x1f, 107 }, { 0xb7, 0x3f, 106 } }, initialised);

    EXPECT_EQ (receiverAsked, 0) << "the first thing the program sends";
    EXPECT_GT (initialised, receiverAsked);
    EXPECT_GT (checksumAsked, initialised);
    EXPECT_EQ (countOf (wire, initModeTwo), 1) << "initialised once";
    EXPECT_TRUE (presenter.questions.empty()) << "the carried firmware needs no update";
}

TEST_F (ConnectionEndToEndTest, AReceiverPluggedInAgainAtAnotherIndexIsReopenedByNameAndInitialisedAgain)
{
    simulator.setActiveSensing (true);
    startUp();
    ASSERT_TRUE (connected (10000));

    simulator.unplugReceiver();
    ASSERT_TRUE (pumpUntil ([this] { return ! processor()->getGuitarStatus()->isReceiverPresent(); }));
    EXPECT_LT (processor()->getGuitarStatus()->getConnectionState(), GuitarStatus::linkUp);

    // Other devices arrived meanwhile, so the receiver's ports come back at other indices.
    auto strangerOut = devices.addOutput ("Some Synth", 0);
    auto strangerIn = devices.addInput ("Some Keyboard", 0);
    simulator.receiver.clearReceived();
    simulator.plugInReceiver();

    ASSERT_TRUE (connected (10000));
    EXPECT_EQ (processor()->getDeviceName(), KVPortNames::korvellineOut);
    EXPECT_EQ (devices.findOutput (KVPortNames::korvellineOut)->getNumOpenConnections(), 1);
    EXPECT_EQ (strangerOut->getNumOpenConnections(), 0);
    EXPECT_EQ (strangerIn->getNumOpenConnections(), 0);

    pumpMessages (600);
    const auto wire = receiverWire();
    EXPECT_EQ (countOf (wire, initModeTwo), 1) << "initialised again";
}

TEST_F (ConnectionEndToEndTest, AnyMidiDevicePluggedInMakesTheRunningProgramInitialiseTheControllerAgain)
{
    simulator.setActiveSensing (true);
    startUp();
    ASSERT_TRUE (connected (10000));
    ASSERT_TRUE (pumpUntil ([this] { return countOf (receiverWire(), initModeTwo) == 1; }));
    pumpMessages (600);

    simulator.receiver.clearReceived();
    auto keyboard = devices.addInput ("Some Keyboard");
    ASSERT_TRUE (pumpUntil ([this] { return countOf (receiverWire(), initModeTwo) == 1; })) << "initialised again";
    ASSERT_TRUE (connected (10000));

    // Pulling a device out leaves a running link running.
    pumpMessages (600);
    simulator.receiver.clearReceived();
    devices.removeInput (keyboard);
    pumpMessages (1500);
    EXPECT_EQ (processor()->getGuitarStatus()->getConnectionState(), GuitarStatus::linkUpWithController);
    EXPECT_EQ (countOf (receiverWire(), initModeTwo), 0);
}
