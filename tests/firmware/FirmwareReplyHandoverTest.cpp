/*
 * Checks how replies pass from the thread that receives them to the transfer engine on the message
 * thread. The global allocation functions are replaced so that one thread can count its own
 * allocations while it hands messages to the channel's ackTest. The first test shows that this
 * call neither allocates nor moves the engine, whose state changes once the message loop is
 * pumped. The second shows that a reply arriving while the engine pauses between two steps does
 * not disturb that step.
 */
#include "FirmwareRig.h"

#include <cstdlib>
#include <new>
#include <thread>

// Counts the allocations a thread makes while it asks for counting. Only this
// test program replaces the global allocation functions.
namespace
{
    // Per thread, because the MIDI and message threads may allocate at the same moment and must
    // not add to the count.
    thread_local bool countingThisThread = false;
    thread_local int allocationsOnThisThread = 0;

    void* allocate (std::size_t size)
    {
        if (countingThisThread)
            ++allocationsOnThisThread;

        // malloc may return null for a size of 0, which would be taken for a failure, so one byte
        // is requested instead.
        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size)                                   { return allocate (size); }
void* operator new[] (std::size_t size)                                 { return allocate (size); }
// An exception leaving a noexcept function would end the program, so it becomes the null these
// forms promise.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept   { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
// Memory here comes from malloc, so the matching delete forms have to return it with free.
void operator delete (void* p) noexcept                                 { std::free (p); }
void operator delete[] (void* p) noexcept                               { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                    { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                  { std::free (p); }

namespace
{
    juce::MidiMessage sysex (std::initializer_list<int> bytes)
    {
        std::vector<juce::uint8> raw;

        for (auto b : bytes)
            raw.push_back ((juce::uint8) b);

        return juce::MidiMessage (raw.data(), (int) raw.size());
    }
}

class FirmwareReplyHandoverTest : public FirmwareRig {};

TEST_F (FirmwareReplyHandoverTest, RepliesAreOnlyCopiedOnTheMatchingThreadAndHandledOnTheMessageThread)
{
    connectReceiver();
    makeBootloader (simulator.receiver, standardReceiverBootloader());
    // A receiver in its bootloader: its identity reply leads straight to INIT.
    startJob (FirmwareComm::receiver, makeImage (600));
    ASSERT_EQ (comm.getState(), 2);

    // Stop the real input path so only the replies below arrive.
    processor.stop();
    pumpMessages (30);
    // Drops earlier traffic, so the search for INIT below sees just what follows the replies.
    simulator.receiver.clearReceived();

    // Model 66 at index 11 is the unit the simulated bootloader reports; the running receiver
    // reports 2.
    const auto identity = sysex ({ 0xf0, 0x7e, 0x00, 0x06, 0x02, 0x00, 0x01, 0x6e, 0x00, 0x01,
                                   0x00, 66, 0x01, 0x02, 0x01, 0x00, 0xf7 });
    std::vector<juce::uint8> longBytes (300, 0x01);
    longBytes.front() = 0xf0;
    longBytes.back() = 0xf7;
    // The messages are built before the thread starts, since building them can allocate and would
    // spoil the count.
    const juce::MidiMessage longMessage (longBytes.data(), (int) longBytes.size());
    const auto controller = juce::MidiMessage::controllerEvent (8, 31, 86);
    const auto noteOn = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);

    // Values the thread cannot leave behind on success, so a step that did not run fails the
    // expectations.
    int allocations = -1, probe = -1;
    bool answered = false;

    std::thread audioThread ([&]
    {
        countingThisThread = true;
        delete new int (1);                        // the counter itself works
        probe = allocationsOnThisThread;

        answered = channel.ackTest (identity);
        channel.ackTest (longMessage);
        channel.ackTest (controller);
        channel.ackTest (noteOn);
        countingThisThread = false;
        // Subtracts the one probe allocation, leaving what the four ackTest calls made.
        allocations = allocationsOnThisThread - probe;
    });

    // The thread writes to these locals by reference, so it has to end before they are read.
    audioThread.join();

    EXPECT_EQ (probe, 1);
    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (answered);
    EXPECT_EQ (comm.getState(), 2);                // nothing happened on that thread

    ASSERT_TRUE (pumpUntil ([&] { return comm.getState() != 2; }));
    EXPECT_EQ (comm.getState(), 8);                // bootloader identity: INIT sent

    bool initSent = false;

    // INIT is 8 bytes long, and 0xf0 and 0xf7 make it 10. The leading 0xf0 moves the command from
    // index 4 to 5.
    for (auto& bytes : simulator.receiver.getReceivedBytes())
        initSent = initSent || (bytes.size() == 10 && bytes[5] == 0x54);

    EXPECT_TRUE (initSent);
}

TEST_F (FirmwareReplyHandoverTest, RepliesWaitDuringAPauseBetweenSteps)
{
    connectReceiver();
    makeBootloader (simulator.receiver, standardReceiverBootloader());
    startJob (FirmwareComm::receiver, makeImage (600));

    // Identity reply: 'R' is sent and the engine pauses before closing the ports.
    ASSERT_TRUE (pumpUntil ([&] { return comm.isPausing(); }));
    EXPECT_EQ (comm.getState(), 3);
    EXPECT_EQ (comm.getTimerInterval(), FirmwareComm::stepPauseMs);

    // An init reply for model 0, given straight to the engine at a moment when it is not expecting
    // one.
    comm.ackMsg (sysex ({ 0xf0, 0x00, 0x01, 0x6e, 0x00, 0x55, 0x04, 0xf7 }), -1, nullptr);
    pumpMessages (50);
    EXPECT_EQ (comm.getState(), 3);
    // No page size was taken from the reply, so it has not been acted on.
    EXPECT_EQ (comm.getPageSize(), 0);

    // Called by hand, so the test need not sit out the pause.
    comm.timerCallback();                          // the pause ends
    EXPECT_FALSE (comm.isPausing());
    EXPECT_EQ (comm.getState(), 4);
    EXPECT_EQ (comm.getTimerInterval(), 5000);
}
