#include "support/ChannelStandIns.h"
#include "support/HardwareSimulator.h"
#include "support/KVTestFixture.h"
#include "support/ScopedVirtualMidiDevices.h"

namespace
{
    using Bytes = std::vector<juce::uint8>;
    using Wire = std::vector<Bytes>;

    const Bytes identityRequestToAll { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 };
    const Bytes bootloaderCommand { 0xf0, 0x00, 0x01, 0x6e, 0x03, 0x52, 0xf7 };
}

/** The real foot-controller channel on virtual ports, with the simulated RK-4
    on the other end and the foot-controller processor played by a stand-in.
*/
class RK4ChannelTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        status.setHardwareOwner (true);
        channel = std::make_unique<RK4Channel> (&context, &processor);
        channel->setStatusModel (&status);
        processor.start (*channel);
    }

    void TearDown() override
    {
        channel.reset();
        KVTestFixture::TearDown();
    }

    Wire wire() const   { return simulator.rk4.getReceivedBytes(); }

    ScopedVirtualMidiDevices devices;
    HardwareSimulator simulator { devices };
    GuitarStatus status;
    RK4ProcessorStandIn processor;
    BareContext context;
    std::unique_ptr<RK4Channel> channel;
};

TEST_F (RK4ChannelTest, QueuesWhileClosedAndSendsOnceTheDeviceIsThere)
{
    // No device yet: opening fails and the processor hears of it.
    EXPECT_FALSE (channel->open());
    EXPECT_TRUE (processor.getClientCalls().contains ("openFailed"));

    channel->sendModelCommand (3);
    EXPECT_FALSE (channel->requestId (127, nullptr));   // starts the reconnect timer

    simulator.plugInRK4();
    ASSERT_TRUE (pumpUntil ([&] { return channel->isConnected(); }));
    ASSERT_TRUE (pumpUntil ([&] { return wire().size() == 1; }));
    EXPECT_EQ (wire(), Wire ({ bootloaderCommand }));

    // A block without reply leaves the channel free for the identity request.
    ASSERT_TRUE (channel->requestId (127, nullptr));
    ASSERT_TRUE (pumpUntil ([&] { return channel->firmwareMajor == 1 && channel->firmwareMinor == 13; }));
    EXPECT_EQ (wire(), Wire ({ bootloaderCommand, identityRequestToAll }));
    EXPECT_EQ (channel->formatDeviceVersion(), "1.13");

    // Answered, so the next request for all devices goes out again.
    ASSERT_TRUE (channel->requestId (127, nullptr));
    ASSERT_TRUE (pumpUntil ([&] { return wire().size() == 3; }));
}

TEST_F (RK4ChannelTest, UnansweredRequestIsSentSixTimesThenDropped)
{
    simulator.plugInRK4();
    ASSERT_TRUE (channel->open());
    simulator.rk4.setSilent (true);

    ASSERT_TRUE (channel->requestId (127, nullptr));

    // A second request while one is in flight sends nothing more.
    EXPECT_FALSE (channel->requestId (127, nullptr));

    ASSERT_TRUE (pumpUntil ([&] { return simulator.rk4.countIdentityRequests() == 6; }));
    pumpMessages (500);
    EXPECT_EQ (simulator.rk4.countIdentityRequests(), 6);
    EXPECT_EQ (channel->getQueueSize(), 0);

    // Failed, the request is no longer in flight and may be asked again.
    simulator.rk4.setSilent (false);
    EXPECT_TRUE (channel->requestId (127, nullptr));
    ASSERT_TRUE (pumpUntil ([&] { return channel->firmwareMajor == 1; }));
    EXPECT_EQ (simulator.rk4.countIdentityRequests(), 7);
}

TEST_F (RK4ChannelTest, BootloaderVersionDecidesWhetherATransferIsPossible)
{
    EXPECT_FALSE (channel->isBootloaderRecent());   // before any identity reply

    simulator.plugInRK4();
    ASSERT_TRUE (channel->open());

    for (auto [minor, recent] : { std::pair { 75, false }, { 76, true }, { 90, true } })
    {
        SCOPED_TRACE (minor);
        simulator.rk4.setIdentities ({ { 3, 67, 1, minor, 1, 0 } });
        channel->bootloaderMinor = -1;

        ASSERT_TRUE (channel->requestId (127, nullptr));
        const int reported = minor; // a lambda may not capture a structured binding in C++17
        ASSERT_TRUE (pumpUntil ([&] { return channel->bootloaderMinor == reported; }));

        EXPECT_TRUE (channel->inBootloader);
        EXPECT_EQ (channel->firmwareMajor, -1);
        EXPECT_EQ (channel->isBootloaderRecent(), recent);
    }
}

TEST_F (RK4ChannelTest, DeviceThatVanishesIsReopenedAfterThreeHundredTicks)
{
    processor.ticking = false;   // the test plays the refresh tick itself
    simulator.plugInRK4();
    ASSERT_TRUE (channel->open());

    simulator.unplugRK4();
    EXPECT_TRUE (channel->refreshPorts());
    EXPECT_FALSE (channel->isOutputOpen());

    simulator.plugInRK4();

    for (int i = 0; i < 299; ++i)
        channel->tick();

    EXPECT_FALSE (channel->isOutputOpen());
    channel->tick();
    EXPECT_TRUE (channel->isConnected());

    // The reopened port carries traffic again.
    ASSERT_TRUE (channel->requestId (127, nullptr));
    ASSERT_TRUE (pumpUntil ([&] { return channel->firmwareMajor == 1; }));
}

namespace
{
    /** Takes every reply decision while a transfer runs; accepts nothing. */
    struct RefusingAckClient : IKVAckClient
    {
        bool ackMsg (const juce::MidiMessage&, int, KVMessage*) override   { ++offered; return false; }
        bool nackMsg (KVMessage*) override                                 { return true; }
        std::atomic<int> offered { 0 };
    };
}

TEST_F (RK4ChannelTest, ExclusiveClientTakesRepliesAndAnExpiryEmptiesTheQueue)
{
    simulator.plugInRK4();
    ASSERT_TRUE (channel->open());

    RefusingAckClient transfer;
    channel->exclusiveAckClient = &transfer;

    // Blocks go out at once instead of waiting in the queue.
    const juce::uint8 page[] = { 0x00, 0x01, 0x6e, 0x03, 0x10, 0x01 };
    channel->sendBlockMessage (juce::MemoryBlock (page, sizeof (page)), nullptr, 0x11);
    EXPECT_EQ (wire(), Wire ({ Bytes { 0xf0, 0x00, 0x01, 0x6e, 0x03, 0x10, 0x01, 0xf7 } }));
    EXPECT_EQ (channel->getQueueSize(), 0);

    // The identity reply goes to the transfer, and the expiry clears the queue
    // instead of sending again.
    ASSERT_TRUE (channel->requestId (127, nullptr));
    ASSERT_TRUE (pumpUntil ([&] { return transfer.offered > 0; }));
    pumpMessages (600);

    EXPECT_EQ (simulator.rk4.countIdentityRequests(), 1);
    EXPECT_EQ (channel->getQueueSize(), 0);
    EXPECT_EQ (channel->firmwareMajor, 1);   // the processor still reads the reply
    channel->exclusiveAckClient = nullptr;
}
