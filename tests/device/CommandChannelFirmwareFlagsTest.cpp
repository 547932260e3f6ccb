/*
 * Checks how the channel behaves around reconnecting, dropping a request and reopening, as seen by
 * a simulated receiver. Each test opens the channel through the fixture, changes one condition,
 * pumps messages and then looks at the connection state or at the bytes the receiver recorded.
 */
#include "support/ReceiverLinkTest.h"

namespace
{
    // A write is two messages, b7 1f with the number and b7 3f with the value. Only the first is
    // matched, so one write counts once and a resend adds one. The size test comes first and keeps
    // the indexing within bounds.
    int countWritesOf (const SimulatedPeer& peer, int parameter)
    {
        int count = 0;

        for (auto& bytes : peer.getReceivedBytes())
            if (bytes.size() == 3 && bytes[0] == 0xb7 && bytes[1] == 0x1f && bytes[2] == parameter)
                ++count;

        return count;
    }
}

class CommandChannelFirmwareFlagsTest : public ReceiverLinkTest {};

TEST_F (CommandChannelFirmwareFlagsTest, WithoutAutomaticReconnectionAClosedChannelStaysClosed)
{
    connect();

    channel->setAutoReconnect (false);
    channel->close();
    channel->startReconnect (20);
    pumpMessages (200);
    EXPECT_FALSE (channel->isConnected());

    channel->setAutoReconnect (true);
    channel->startReconnect (20);
    EXPECT_TRUE (pumpUntil ([&] { return channel->isConnected(); }));
}

TEST_F (CommandChannelFirmwareFlagsTest, AForgottenRequestIsNeitherAwaitedNorSentAgain)
{
    connectWithLink();
    simulator.receiver.setWriteAnswer (SimulatedPeer::WriteAnswer::ignore);

    ASSERT_TRUE (channel->sendParameter (5, 1));
    ASSERT_TRUE (pumpUntil ([&] { return countWritesOf (simulator.receiver, 5) == 1; }));

    channel->forgetOutstandingRequest();
    // An unanswered write is due again after about 200 ms, so 600 ms would show several resends.
    pumpMessages (600);
    EXPECT_EQ (countWritesOf (simulator.receiver, 5), 1);

    // Not forgotten, the same write is sent again when its answer is missing.
    ASSERT_TRUE (channel->sendParameter (6, 1));
    EXPECT_TRUE (pumpUntil ([&] { return countWritesOf (simulator.receiver, 6) >= 2; }));
}

TEST_F (CommandChannelFirmwareFlagsTest, AReopenFindsAReceiverThatCameBackElsewhere)
{
    connectWithLink();

    // The receiver restarts and comes back behind another device.
    simulator.unplugReceiver();
    // Added before the receiver returns, so that the receiver's former place in the output list is
    // taken.
    auto other = devices.addOutput ("MIDIOUT2 (Another Device)", 0);
    simulator.plugInReceiver();

    channel->requestReopen();
    channel->open();
    EXPECT_FALSE (channel->isReopenRequested());
    EXPECT_TRUE (channel->isConnected());

    // Writes reach the receiver again, not the port it left.
    ASSERT_TRUE (channel->sendParameter (7, 3));
    EXPECT_TRUE (pumpUntil ([&] { return countWritesOf (simulator.receiver, 7) == 1; }));
    devices.removeOutput (other);
}
