/*
 * Runs a command channel against a simulated receiver and judges it by the bytes recorded there,
 * the notifications and failures collected by the processor, and elapsed time. The fixture's
 * connect() opens the channel without a live link, while connectWithLink() leaves it ready to
 * send. Queue work moves on while messages are pumped, so expected events are awaited with
 * pumpUntil, and a fixed pumpMessages gives unwanted ones time to show. Recorded bytes, failures
 * and notifications accumulate within a test, so loops over cases clear them or compare with an
 * earlier count.
 */
#include "support/ReceiverLinkTest.h"

#include <atomic>
#include <thread>

namespace
{
    using Bytes = std::vector<juce::uint8>;
    using Wire = std::vector<Bytes>;

    // Takes ints so that a test can mix literals above 127 with int variables such as a parameter
    // number; each one is narrowed to a byte here.
    Bytes block (std::initializer_list<int> bytes)
    {
        Bytes b;
        for (auto x : bytes) b.push_back ((juce::uint8) x);
        return b;
    }

    // Counts the number message only, not the b7 3f value message after it, so the result is the
    // number of times a write was sent, resends included.
    int countWrites (const Wire& wire, int parameter)
    {
        int n = 0;
        for (auto& m : wire)
            if (m == block ({ 0xb7, 0x1f, parameter }))
                ++n;
        return n;
    }
}

class CommandChannelTest : public ReceiverLinkTest
{
protected:
    // Returned by value, so a test works on a snapshot that later traffic does not change.
    Wire wire() const   { return simulator.receiver.getReceivedBytes(); }

    // Waits for at least this many messages. More may follow, so a test that rules out extra
    // traffic has to pump further or compare the whole wire.
    bool pumpUntilWireHas (size_t count, int timeoutMs = MessagePump::eventDeadlineMs)
    {
        return pumpUntil ([&] { return wire().size() >= count; }, timeoutMs);
    }
};

TEST_F (CommandChannelTest, WritesTheWireFormats)
{
    connectWithLink();

    struct Case
    {
        const char* name;
        // Each case gets the acknowledgement client, though just the identity requests pass it on.
        std::function<void (CommandChannel&, IKVAckClient*)> send;
        Wire expected;
    };

    // Numbers and values travel in separate messages: device parameter 12 with value 64 becomes b0
    // 1c 0c, then b0 3c 40. Selecting sound 2 is an ordinary write of parameter 82 (0x52), which
    // the check after the loop relies on.
    const std::vector<Case> cases =
    {
        { "parameter write",
          [] (CommandChannel& c, IKVAckClient*) { c.sendParameter (5, 3); },
          { block ({ 0xb7, 0x1f, 0x05 }), block ({ 0xb7, 0x3f, 0x03 }) } },
        { "device-parameter write",
          [] (CommandChannel& c, IKVAckClient*) { c.sendDeviceParameter (12, 64, false); },
          { block ({ 0xb0, 0x1c, 0x0c }), block ({ 0xb0, 0x3c, 0x40 }) } },
        { "sound selection",
          [] (CommandChannel& c, IKVAckClient*) { c.selectEditSound (2); },
          { block ({ 0xb7, 0x1f, 0x52 }), block ({ 0xb7, 0x3f, 0x02 }) } },
        { "identity request to the receiver",
          [] (CommandChannel& c, IKVAckClient* a) { c.requestId (0, a); },
          { block ({ 0xf0, 0x7e, 0x00, 0x06, 0x01, 0xf7 }) } },
        { "identity request to all devices",
          [] (CommandChannel& c, IKVAckClient* a) { c.requestId (127, a); },
          { block ({ 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 }) } },
        { "block without reply",
          [] (CommandChannel& c, IKVAckClient*)
          {
              // The body is given without its frame; the channel puts f0 before it and f7 after
              // it.
              const juce::uint8 b[] = { 0x00, 0x01, 0x6e, 0x01, 0x01, 0x00, 0x05 };
              c.sendBlockMessage (juce::MemoryBlock (b, sizeof (b)), nullptr, 126);
          },
          { block ({ 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x01, 0x00, 0x05, 0xf7 }) } },
        { "model command 0",
          [] (CommandChannel& c, IKVAckClient*) { c.sendModelCommand (0); },
          { block ({ 0xf0, 0x00, 0x01, 0x6e, 0x00, 0x52, 0xf7 }) } },
        { "model command 16",
          [] (CommandChannel& c, IKVAckClient*) { c.sendModelCommand (16); },
          { block ({ 0xf0, 0x00, 0x01, 0x6e, 0x01, 0x50, 0xf7 }) } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        simulator.receiver.clearReceived();

        c.send (*channel, &processor);

        ASSERT_TRUE (pumpUntilWireHas (c.expected.size()));
        pumpMessages (30);
        // One copy is kept because both iterators below must come from the same container. Only
        // the leading messages are compared, so traffic that follows them does not fail the case.
        const auto sent = wire();
        EXPECT_EQ (Wire (sent.begin(), sent.begin() + (long) c.expected.size()), c.expected);

        // A message still waiting for its answer would otherwise be sent again during the next
        // case.
        channel->clearOutgoingQueue();
    }

    // Clearing the received bytes leaves the simulated parameters alone, so the values written in
    // the loop can still be read here.
    EXPECT_EQ (simulator.receiver.getParameter (5), 3);
    EXPECT_EQ (simulator.receiver.getDeviceParameter (12), 64);
    EXPECT_EQ (simulator.receiver.getParameter (82), 2);
}

TEST_F (CommandChannelTest, SendsNothingUntilActiveSensingIsSeen)
{
    connect();
    // The result says that the message was accepted into the queue, not that it was sent: it is
    // true although there is no link yet.
    EXPECT_TRUE (channel->sendParameter (10, 20));
    EXPECT_TRUE (channel->sendParameter (11, 21));

    // Only the receiver and the broadcast may be asked before the link is up.
    EXPECT_FALSE (channel->requestId (16, &processor));
    EXPECT_TRUE (channel->requestId (0, &processor));

    pumpMessages (300);
    EXPECT_TRUE (wire().empty());
    EXPECT_GE (processor.countLogLines ("Waiting for active sense."), 3);

    bringLinkUp();

    // Waiting messages move with the next traffic from the device.
    simulator.receiver.reportParameter (40, 1);
    // Two writes of two messages each and one identity request make five. The extra 50 ms let a
    // sixth message show before the exact comparison, which also checks that the queue kept its
    // order.
    ASSERT_TRUE (pumpUntilWireHas (5));
    pumpMessages (50);

    EXPECT_EQ (wire(), Wire ({ block ({ 0xb7, 0x1f, 10 }), block ({ 0xb7, 0x3f, 20 }),
                               block ({ 0xb7, 0x1f, 11 }), block ({ 0xb7, 0x3f, 21 }),
                               block ({ 0xf0, 0x7e, 0x00, 0x06, 0x01, 0xf7 }) }));
    EXPECT_EQ (simulator.receiver.getParameter (11), 21);
    // Time spent waiting for the link must not use up the retries of the queued messages.
    EXPECT_TRUE (processor.getFailures().isEmpty());
}

TEST_F (CommandChannelTest, HeldSendingStartsNothingUntilReleased)
{
    connectWithLink();

    channel->setHoldSending (true);
    EXPECT_TRUE (channel->sendParameter (10, 20));
    EXPECT_TRUE (channel->sendParameter (11, 21));
    pumpMessages (100);
    EXPECT_TRUE (wire().empty());

    channel->setHoldSending (false);
    // Releasing the hold has to be enough to start the queue; the test makes the device report
    // nothing to help it along.
    ASSERT_TRUE (pumpUntilWireHas (4));
    EXPECT_EQ (wire(), Wire ({ block ({ 0xb7, 0x1f, 10 }), block ({ 0xb7, 0x3f, 20 }),
                               block ({ 0xb7, 0x1f, 11 }), block ({ 0xb7, 0x3f, 21 }) }));
}

TEST_F (CommandChannelTest, RetriesUnansweredMessagesSixTimesThenFails)
{
    connectWithLink();

    struct Case
    {
        const char* name;
        SimulatedPeer::WriteAnswer answer;
        int parameter;
        // Total sends, the first one included: 6 means one send and five resends.
        int sends;
        bool fails;
    };

    // The two refused cases differ only in the parameter. For 3 a refusal leads to resends and a
    // failure, while for 5 it settles the write at the first send.
    const std::vector<Case> cases =
    {
        { "acknowledged",                     SimulatedPeer::WriteAnswer::acknowledge, 3, 1, false },
        { "no answer",                        SimulatedPeer::WriteAnswer::ignore,      3, 6, true },
        { "refused",                          SimulatedPeer::WriteAnswer::refuse,      3, 6, true },
        { "refused, but may report otherwise", SimulatedPeer::WriteAnswer::refuse,     5, 1, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        simulator.receiver.clearReceived();
        // Cases share one receiver and mostly the same parameter. Putting 7 back makes the written
        // 9 differ from the stored value each time.
        simulator.receiver.setParameter (c.parameter, 7);
        simulator.receiver.setWriteAnswer (c.answer);
        const int failuresBefore = processor.getFailures().size();
        const auto start = juce::Time::getMillisecondCounter();

        // The last two arguments come back joined by a colon as the success notification, for
        // example "written:3".
        ASSERT_TRUE (channel->sendParameter (c.parameter, 9, nullptr, "written", juce::String (c.parameter)));

        if (c.fails)
        {
            ASSERT_TRUE (pumpUntil ([&] { return processor.getFailures().size() > failuresBefore; }));
            // Six sends with a window of about 200 ms each take about 1200 ms. The bound of 1100
            // allows for timer slack, yet is above the 1000 ms of five windows, so the last send
            // must also be given its time.
            EXPECT_GE (juce::Time::getMillisecondCounter() - start, 1100u);
        }
        else
        {
            ASSERT_TRUE (pumpUntil ([&] { return processor.getNotifications().contains ("written:" + juce::String (c.parameter)); }));
        }

        // Longer than one 200 ms reply window, so a resend too many would be counted.
        pumpMessages (250);
        EXPECT_EQ (countWrites (wire(), c.parameter), c.sends);
    }

    // A failed write raises no named notification: it carries no failure name.
    EXPECT_EQ (processor.getNotifications(), juce::StringArray ({ "written:3", "written:5" }));
}

TEST_F (CommandChannelTest, ASecondAnswerToAWriteLeavesTheNextQueuedWriteToBeSentAndAnswered)
{
    connectWithLink();
    simulator.receiver.setWriteAnswer (SimulatedPeer::WriteAnswer::ignore);

    // The same value written twice, the second queued behind the first.
    ASSERT_TRUE (channel->sendParameter (3, 9, nullptr, "written", "first"));
    ASSERT_TRUE (channel->sendParameter (3, 9, nullptr, "written", "second"));
    ASSERT_TRUE (pumpUntil ([&] { return countWrites (wire(), 3) >= 1; }));

    // Two answers arrive together, as when a resent write is answered twice.
    simulator.receiver.reportParameter (3, 9);
    simulator.receiver.reportParameter (3, 9);
    // Both reports must be in before messages are pumped. Otherwise the second write could go out
    // between them and be answered, quite properly, by the second report.
    devices.waitUntilDelivered();
    ASSERT_TRUE (pumpUntil ([&] { return processor.getNotifications().contains ("written:first"); }));
    EXPECT_FALSE (processor.getNotifications().contains ("written:second")) << "answered before it went out";

    // The second write goes out and is answered by its own reply.
    const int writesBefore = countWrites (wire(), 3);
    simulator.receiver.setWriteAnswer (SimulatedPeer::WriteAnswer::acknowledge);
    ASSERT_TRUE (pumpUntil ([&] { return processor.getNotifications().contains ("written:second"); }));
    EXPECT_GT (countWrites (wire(), 3), writesBefore);
}

TEST_F (CommandChannelTest, ReportOfAnotherParameterDoesNotAcknowledgeTheWrite)
{
    connectWithLink();
    simulator.receiver.setWriteAnswer (SimulatedPeer::WriteAnswer::ignore);

    ASSERT_TRUE (channel->sendParameter (3, 9, nullptr, "written", "3"));
    ASSERT_TRUE (pumpUntil ([&] { return countWrites (wire(), 3) == 1; }));

    // The same value, but reported for parameter 4.
    simulator.receiver.reportParameter (4, 9);
    // The second send is the proof that the report was not taken as an answer: number and value
    // must both match, and 4 with value 9 does not match 3 with value 9.
    ASSERT_TRUE (pumpUntil ([&] { return countWrites (wire(), 3) == 2; }));
    EXPECT_FALSE (processor.getNotifications().contains ("written:3"));

    // The device's own report of parameter 3 with the value written does.
    simulator.receiver.reportParameter (3, 9);
    ASSERT_TRUE (pumpUntil ([&] { return processor.getNotifications().contains ("written:3"); }));
}

TEST_F (CommandChannelTest, SilentDeviceFailsTheIdentityRequest)
{
    connectWithLink();
    simulator.receiver.setSilent (true);

    ASSERT_TRUE (channel->requestId (0, &processor));
    ASSERT_TRUE (pumpUntil ([&] { return processor.getNotifications().contains ("idRequestFailed:0"); }));

    EXPECT_EQ (simulator.receiver.countIdentityRequests(), 6);
    // The client is told once, after the last of the six attempts, and not once per attempt.
    EXPECT_EQ (processor.getNackCount(), 1);
    // The failure text is the message itself in hex, each byte preceded by a space, hence the
    // leading one.
    EXPECT_EQ (processor.getFailures(), juce::StringArray ({ " f0 7e 00 06 01 f7" }));

    // Answered again, the next request succeeds at once.
    simulator.receiver.setSilent (false);
    simulator.receiver.clearReceived();
    ASSERT_TRUE (channel->requestId (0, &processor));
    pumpMessages (500);
    EXPECT_EQ (simulator.receiver.countIdentityRequests(), 1);
    // The count still includes the earlier failure, so staying at 1 means that the second request
    // added none.
    EXPECT_EQ (processor.getNackCount(), 1);
}

TEST_F (CommandChannelTest, ReplyWindowIsLongerForParameters91To99)
{
    connectWithLink();
    simulator.receiver.setWriteAnswer (SimulatedPeer::WriteAnswer::ignore);

    // 90 and 100 lie just outside the range with the long window, and 95 lies inside it.
    for (auto [number, window] : { std::pair { 90, 200u }, { 95, 1000u }, { 100, 200u } })
    {
        const int parameter = number; // a lambda may not capture a structured binding in C++17
        SCOPED_TRACE (parameter);
        simulator.receiver.clearReceived();
        channel->sendParameter (parameter, 1);

        ASSERT_TRUE (pumpUntil ([&] { return countWrites (wire(), parameter) == 1; }));
        const auto first = juce::Time::getMillisecondCounter();
        ASSERT_TRUE (pumpUntil ([&] { return countWrites (wire(), parameter) == 2; }));
        const auto gap = juce::Time::getMillisecondCounter() - first;

        // The clock is read only after the pump has noticed the first send, so the measured gap
        // can come out a little short; 30 ms are allowed for that.
        EXPECT_GE (gap, window - 30);
        // The limits keep the two windows apart: a short one must end before 700 ms, and a long
        // one cannot end before 970 ms.
        EXPECT_LT (gap, window == 1000 ? 2000u : 700u);
        // The write is never answered here, and left in the queue it would hold up the one of the
        // next case.
        channel->clearOutgoingQueue();
    }
}

TEST_F (CommandChannelTest, PostDelayHoldsBackTheNextMessage)
{
    connectWithLink();

    // The final argument is the pause in milliseconds that follows this message once it is
    // answered; the second write gives none.
    channel->sendParameter (20, 1, nullptr, {}, {}, 250);
    channel->sendParameter (21, 2);

    ASSERT_TRUE (pumpUntil ([&] { return simulator.receiver.getParameter (20) == 1; }));
    const auto answered = juce::Time::getMillisecondCounter();
    pumpMessages (120);

    // Only about 120 of the 250 ms have passed, so the second write must still be queued.
    EXPECT_EQ (countWrites (wire(), 21), 0);
    EXPECT_GE (processor.countLogLines ("Output paused.."), 1);

    // After the pause the next traffic lets it go.
    pumpMessages (200);
    // By now 120 and 200 ms have gone by, more than the 250 ms pause, so the report is there to
    // set the queue moving and not to cut the pause short.
    simulator.receiver.reportParameter (40, 1);
    ASSERT_TRUE (pumpUntil ([&] { return countWrites (wire(), 21) == 1; }));
    EXPECT_GE (juce::Time::getMillisecondCounter() - answered, 250u);
}

TEST_F (CommandChannelTest, ReceiversAreFoundByName)
{
    struct Case
    {
        const char* device;
        // Index of the expected candidate. Inputs and outputs are checked with the same index, so
        // both candidate lists must keep the same order.
        int selected;
        bool usable, halcyon, brambleOrSparrow;
    };

    // The second name is in lower case because matching must not depend on case. The third and
    // fourth devices are recognised and selected, yet open() still returns false for them.
    const std::vector<Case> cases =
    {
        { "Quillon Korvelline", 0, true,  false, false },
        { "korvelline halcyon", 1, true,  true,  false },
        { "Korvelline Bramble", 2, false, false, true },
        { "Korvelline Sparrow", 3, false, false, true },
        { "Quillon RK-4",       4, true,  false, false },
    };

    // The steps are done by hand because each case plugs in a device of its own name. Ownership
    // has to be set before open(), which refuses without it.
    status.setHardwareOwner (true);
    channel->attach (&processor, &status);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.device);
        // Closed first, so that open() makes a new choice and does not keep the previous case's
        // device.
        channel->close();
        simulator.plugInReceiver (c.device);

        EXPECT_EQ (channel->open(), c.usable);
        EXPECT_EQ (channel->getSelectedOutput(), &channel->getCandidate (c.selected));
        EXPECT_EQ (channel->getInputChannel().getSelectedInput(), &channel->getInputChannel().getCandidate (c.selected));
        EXPECT_EQ (channel->isHalcyonReceiver(), c.halcyon);
        EXPECT_EQ (channel->isBrambleOrSparrowReceiver(), c.brambleOrSparrow);
    }

    // Without hardware ownership nothing opens.
    channel->close();
    status.setHardwareOwner (false);
    EXPECT_FALSE (channel->open());
    // The last case had selected candidate 4; that choice must be gone after the close and the
    // refused open.
    EXPECT_EQ (channel->getSelectedOutput(), nullptr);
}

TEST_F (CommandChannelTest, ReceiverThatDisappearsAndReturnsIsReopened)
{
    connectWithLink();
    ASSERT_TRUE (channel->sendParameter (12, 5));
    ASSERT_TRUE (pumpUntil ([&] { return simulator.receiver.getParameter (12) == 5; }));

    // The watchdog sees no activity and drops the link; the clock moves on
    // while the test waits, past any sign of life still on its way.
    simulator.unplugReceiver();
    ASSERT_TRUE (pumpUntil ([&] { clock.advance (100); return ! channel->isConnected(); }));
    EXPECT_FALSE (status.isReceiverPresent());
    // With the port gone a write is refused outright, unlike one made on an open channel that
    // still waits for active sensing, which is queued.
    EXPECT_FALSE (channel->sendParameter (12, 6));

    // It comes back at another place in the device lists.
    devices.addInput ("Another Port", 0);
    devices.addOutput ("Another Port", 0);
    simulator.plugInReceiver();

    // Both conditions are needed: an open channel sends nothing until the link is up as well.
    ASSERT_TRUE (pumpUntil ([&] { return channel->isConnected() && status.isLinkUp(); }));
    simulator.receiver.clearReceived();
    ASSERT_TRUE (channel->sendParameter (12, 6));
    ASSERT_TRUE (pumpUntil ([&] { return simulator.receiver.getParameter (12) == 6; }));
    EXPECT_EQ (wire(), Wire ({ block ({ 0xb7, 0x1f, 12 }), block ({ 0xb7, 0x3f, 6 }) }));
}

TEST_F (CommandChannelTest, FlushAtQuitSendsEverythingSpacedWithoutHoldingTheLock)
{
    connectWithLink();

    // The close button stops normal sending; what is queued then is flushed.
    context.isQuitting = true;
    for (int p : { 4, 5, 6 })
        channel->sendParameter (p, 0);

    pumpMessages (250);
    // The writes must still be queued here, or the flush below would have nothing to prove.
    ASSERT_TRUE (wire().empty());
    processor.stop();

    // The input side keeps testing replies while the flush pauses between sends.
    std::atomic<bool> flushing { true };
    std::atomic<juce::uint32> longestWait { 0 };
    std::thread inputThread ([&]
    {
        // A note answers none of the queued writes, so testing it measures the wait for the lock
        // and leaves the queue as it is.
        const auto note = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);

        while (flushing)
        {
            const auto before = juce::Time::getMillisecondCounter();
            channel->ackTest (note);
            // This thread alone writes the maximum, so the separate load and store lose nothing.
            longestWait = std::max (longestWait.load(), juce::Time::getMillisecondCounter() - before);
            juce::Thread::sleep (2);
        }
    });

    const auto start = juce::Time::getMillisecondCounter();
    channel->flushQueue();
    const auto elapsed = juce::Time::getMillisecondCounter() - start;
    // Cleared before the join, because the thread's loop ends only when it sees this flag; the
    // other order would wait forever.
    flushing = false;
    inputThread.join();

    // Three queued writes with a pause of about 100 ms each give the 300 ms. The limit for the
    // lock below stays under a single pause, so even one pause spent holding it would be noticed.
    EXPECT_GE (elapsed, 300u);
    EXPECT_LT (longestWait.load(), 80u);   // a pause held under the lock would show as ~100 ms

    pumpMessages (50);
    EXPECT_EQ (wire(), Wire ({ block ({ 0xb7, 0x1f, 4 }), block ({ 0xb7, 0x3f, 0 }),
                               block ({ 0xb7, 0x1f, 5 }), block ({ 0xb7, 0x3f, 0 }),
                               block ({ 0xb7, 0x1f, 6 }), block ({ 0xb7, 0x3f, 0 }) }));
}

TEST_F (CommandChannelTest, FootControllerRouteMovesBothPortsAndFallsBack)
{
    connectWithLink();
    ASSERT_EQ (channel->getSelectedOutput(), &channel->getCandidate (0));

    // Without the foot controller's pass-through port there is nowhere to move.
    EXPECT_FALSE (channel->selectFootControllerRoute());
    EXPECT_FALSE (channel->leaveFootControllerRoute());

    std::atomic<int> heardOnPassThrough { 0 };
    auto passThroughOut = devices.addOutput ("MIDIOUT2 (Quillon RK-4)");
    auto passThroughIn = devices.addInput ("MIDIIN2 (Quillon RK-4)");
    // The callback keeps a reference to the local counter, which is atomic because messages may
    // arrive on another thread.
    passThroughOut->setReceiver ([&] (const juce::MidiMessage&) { ++heardOnPassThrough; });

    ASSERT_TRUE (channel->selectFootControllerRoute());
    EXPECT_TRUE (channel->isFootControllerRouteSelected());
    // Input and output have to move together, here both to candidate 4, so that replies come from
    // the device that commands go to.
    EXPECT_EQ (channel->getInputChannel().getSelectedInput(), &channel->getInputChannel().getCandidate (4));
    EXPECT_FALSE (channel->selectFootControllerRoute());   // already there: no second event
    // Event 2 stands for the move to the foot controller and appears once although the route was
    // selected twice; leaving it adds event 3.
    EXPECT_EQ (processor.getDeviceEvents(), std::vector<int> ({ 2 }));

    // Traffic now goes to the foot controller.
    channel->sendModelCommand (0);
    EXPECT_TRUE (pumpUntil ([&] { return heardOnPassThrough.load() > 0; }));

    ASSERT_TRUE (channel->leaveFootControllerRoute());
    EXPECT_EQ (channel->getSelectedOutput(), &channel->getCandidate (0));
    EXPECT_EQ (channel->getInputChannel().getSelectedInput(), &channel->getInputChannel().getCandidate (0));
    EXPECT_EQ (processor.getDeviceEvents(), std::vector<int> ({ 2, 3 }));

    // The channel lets go of the ports before the pass-through pair is taken out of the device
    // list.
    channel->close();
    devices.removeOutput (passThroughOut);
    devices.removeInput (passThroughIn);
}

TEST_F (CommandChannelTest, ShortMessageGoesFirstButBehindAnAnsweredRequest)
{
    connectWithLink();

    channel->sendShortMessage (juce::MidiMessage::controllerEvent (1, 66, 127));
    ASSERT_TRUE (pumpUntilWireHas (1));
    // Controller 66 on channel 1 has the status byte b0, and the message goes out as it is,
    // without the number and value pair of a parameter write.
    EXPECT_EQ (wire(), Wire ({ block ({ 0xb0, 66, 127 }) }));

    // A write already waiting for its report keeps its place, and its report still completes it.
    simulator.receiver.clearReceived();
    channel->sendParameter (5, 3);
    channel->sendShortMessage (juce::MidiMessage::controllerEvent (1, 66, 0));
    ASSERT_TRUE (pumpUntilWireHas (3));
    // Longer than two 200 ms windows. If the short message had displaced the write or kept its
    // report from being matched, the write would be sent again and the comparison would find more
    // than three messages.
    pumpMessages (500);
    EXPECT_EQ (wire(), Wire ({ block ({ 0xb7, 0x1f, 5 }), block ({ 0xb7, 0x3f, 3 }), block ({ 0xb0, 66, 0 }) }));
}

TEST_F (CommandChannelTest, AForgottenAckClientHearsNothingMoreOfItsWrite)
{
    // A client that takes any answer, as a debugger does.
    struct TakesAnything : IKVAckClient
    {
        bool ackMsg (const juce::MidiMessage&, int, KVMessage*) override   { ++calls; return true; }
        bool nackMsg (KVMessage*) override                                 { ++calls; return true; }
        std::atomic<int> calls { 0 };
    } client;

    connectWithLink();
    simulator.receiver.setWriteAnswer (SimulatedPeer::WriteAnswer::ignore);

    ASSERT_TRUE (channel->sendParameter (3, 9, &client));
    ASSERT_TRUE (pumpUntil ([&] { return countWrites (wire(), 3) == 1; }));
    // The client is a local object and the channel belongs to the fixture, so the queued write
    // must stop referring to it before the test ends.
    channel->forgetAckClient (&client);

    // Judged by its own rule now: another parameter's report is no answer,
    // and the write fails after its retries without the client hearing of it.
    simulator.receiver.reportParameter (4, 9);
    const int failuresBefore = processor.getFailures().size();
    ASSERT_TRUE (pumpUntil ([&] { return processor.getFailures().size() > failuresBefore; }));
    // The send made before the client was forgotten is included, so forgetting neither cancels the
    // write nor starts its retries afresh.
    EXPECT_EQ (countWrites (wire(), 3), 6);
    EXPECT_EQ (client.calls, 0);
}
