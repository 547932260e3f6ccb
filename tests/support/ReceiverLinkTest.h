#pragma once

#include "ChannelStandIns.h"
#include "HardwareSimulator.h"
#include "KVTestFixture.h"
#include "ManualClock.h"
#include "ScopedVirtualMidiDevices.h"

/** The real command channel on virtual ports, with the simulated receiver on
    the other end and the processor's part played by a stand-in. The clock is
    held still, so the status model's link watchdog drops the link only when
    a test moves the clock.
*/
class ReceiverLinkTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        simulator.plugInReceiver();
        channel = std::make_unique<CommandChannel> (&context, &processor);
    }

    void TearDown() override
    {
        processor.stop();
        simulator.setActiveSensing (false);
        channel.reset();
        KVTestFixture::TearDown();
    }

    void connect()
    {
        processor.start (*channel);
        ASSERT_TRUE (pumpUntil ([&] { return channel->isConnected() && status.isReceiverPresent(); }));
    }

    void bringLinkUp()
    {
        simulator.setActiveSensing (true);
        // The watchdog counts from the second sign of life; until then the
        // link may still drop.
        ASSERT_TRUE (pumpUntil ([&] { return status.isLinkUp() && status.isLinkRecent(); }));
    }

    void connectWithLink()
    {
        connect();
        bringLinkUp();
    }

    ManualClock clock;
    ScopedVirtualMidiDevices devices;
    HardwareSimulator simulator { devices };
    GuitarStatus status;
    ProcessorStandIn processor { status };
    BareContext context;
    std::unique_ptr<CommandChannel> channel;
};
