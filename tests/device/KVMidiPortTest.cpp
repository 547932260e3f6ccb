/*
 * Opens, feeds, closes and unplugs input and output ports against a virtual device list, and
 * checks what they do after each step. Input travels from an injecting device through a delivery
 * step that is not immediate into the port's queue, so a test waits for delivery before it takes
 * the queue and compares it as hex text. The host records a port and code pair for each reported
 * change: 4 and 5 when an input opens and closes, 2 and 3 for an output. Taking those records
 * empties them, so tests take them once early on to discard what came before the step under test.
 */
#include "device/midi/KVMidiIn.h"
#include "device/midi/KVMidiOut.h"
#include "support/RecordingNotificationHost.h"
#include "support/ScopedVirtualMidiDevices.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    // The two names differ only in their first word, which lets the table test derive an output
    // name from an input name by replacing that word.
    const juce::String inName ("MIDIIN2 (Quillon Korvelline)");
    const juce::String outName ("MIDIOUT2 (Quillon Korvelline)");

    using Change = RecordingNotificationHost::PortChange;

    // Turns each event into its bytes in hex, separated by spaces, so that a mismatch is readable:
    // note 62 on channel 1 at velocity 100 becomes "90 3e 64".
    juce::StringArray hexEvents (const juce::MidiBuffer& buffer, juce::Array<int>* positions = nullptr)
    {
        juce::StringArray events;

        for (const auto metadata : buffer)
        {
            events.add (juce::String::toHexString (metadata.data, metadata.numBytes));

            if (positions != nullptr)
                positions->add (metadata.samplePosition);
        }

        return events;
    }

    // Installs itself as the process-wide JUCE logger while it lives. JUCE keeps just the pointer,
    // so the destructor must clear it. It clears to null instead of restoring an earlier logger,
    // so two such objects should not overlap.
    struct CapturingLogger : juce::Logger
    {
        CapturingLogger()  { juce::Logger::setCurrentLogger (this); }
        ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
        void logMessage (const juce::String& message) override { lines.add (message); }
        juce::StringArray lines;
    };

    class KVMidiPortTest : public ::testing::Test
    {
    protected:
        // Empties the port's queue after waiting for injected input to reach it. Without the wait,
        // the result would depend on how far delivery had got.
        juce::StringArray drain (KVMidiIn& port)
        {
            // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and so cannot
            // be used in a function that returns one.
            EXPECT_TRUE (devices.waitUntilDelivered());
            juce::MidiBuffer buffer;
            port.takeIncoming (buffer);
            return hexEvents (buffer);
        }

        // Ports hold the address of the host and are locals of the test bodies, so they are
        // destroyed before these members.
        ScopedVirtualMidiDevices devices;
        RecordingNotificationHost host;
    };
}

// Runs an input and an output port through the same device list, so both must follow the same
// matching rule.
TEST (KVMidiPort, PortsOpenTheFirstDeviceOfTheirNameIgnoringCaseAndNeverTryTheSecond)
{
    // index is the place expected to be opened in both lists, and -1 means that no device may end
    // up with a connection. firstFails makes the first device with a matching name refuse to open.
    struct Case { const char* label; juce::StringArray devicesInOrder; bool firstFails; bool opens; int index; };

    // The failing row holds two equal names and still expects -1, so a refused device must not
    // lead on to the next one. The last row adds " 2" to the wanted name, so a match on the
    // beginning alone is not enough.
    const Case cases[] = {
        { "exact name", { "Other", inName }, false, true, 1 },
        { "name in other letter case", { inName.toUpperCase() }, false, true, 0 },
        { "first of two equal names", { "Other", inName, inName.toLowerCase() }, false, true, 1 },
        { "first of two fails", { inName, inName }, true, false, -1 },
        { "no such device", { "Other", "MIDIIN2 (Quillon Korvelline) 2" }, false, false, -1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ScopedVirtualMidiDevices system;
        RecordingNotificationHost host;
        std::vector<std::shared_ptr<VirtualMidiDevices::Input>> ins;
        std::vector<std::shared_ptr<VirtualMidiDevices::Output>> outs;

        for (auto& name : c.devicesInOrder)
        {
            ins.push_back (system.addInput (name));
            // Ignoring case here also converts the lower-case row: "midiin2 (quillon korvelline)"
            // becomes "MIDIOUT2 (quillon korvelline)", which still equals outName apart from case.
            // "Other" passes through unchanged.
            outs.push_back (system.addOutput (name.replace ("MIDIIN2", "MIDIOUT2", true)));
        }

        // Gives -1 when nothing matches. It is used as an index only for the row with firstFails,
        // where the match is at 0.
        const auto firstMatch = c.devicesInOrder.indexOf (inName, true);

        if (c.firstFails)
        {
            ins[(size_t) firstMatch]->setFailOnOpen (true);
            outs[(size_t) firstMatch]->setFailOnOpen (VirtualMidiDevices::Output::OpenFailure::returnsNull);
        }

        // Declared after the system and the host, so both ports are gone before the objects they
        // work with.
        KVMidiIn in (&host, inName);
        KVMidiOut out (&host, outName);

        EXPECT_EQ (in.open(), c.opens);
        EXPECT_EQ (out.open(), c.opens);
        EXPECT_EQ (in.isOpen(), c.opens);
        EXPECT_EQ (out.isOpen(), c.opens);

        for (size_t i = 0; i < ins.size(); ++i)
        {
            // When c.index is -1 no i equals it, so a failed open must leave every device in both
            // lists without a connection.
            const int expectedConnections = ((int) i == c.index) ? 1 : 0;
            EXPECT_EQ (ins[i]->getNumOpenConnections(), expectedConnections) << "input " << i;
            EXPECT_EQ (outs[i]->getNumOpenConnections(), expectedConnections) << "output " << i;
        }

        if (c.opens)
        {
            EXPECT_EQ (in.getDeviceIndex(), c.index);
            EXPECT_EQ (out.getDeviceIndex(), c.index);
            EXPECT_EQ (host.takePortChanges(), (std::vector<Change> { { &in, 4 }, { &out, 2 } }));

            // Already open: nothing new is opened or reported.
            EXPECT_TRUE (in.open());
            EXPECT_TRUE (out.open());
            EXPECT_EQ (ins[(size_t) c.index]->getNumOpenConnections(), 1);

            in.close();
            out.close();
            // The records were emptied after the first open, so finding only the two closing codes
            // also proves that the repeated open() calls reported nothing.
            EXPECT_EQ (host.takePortChanges(), (std::vector<Change> { { &in, 5 }, { &out, 3 } }));
            EXPECT_EQ (out.getDeviceIndex(), -1);
        }

        // For rows that do not open, this is the check that a failed open() reports no change at
        // all.
        EXPECT_TRUE (host.takePortChanges().empty());
    }
}

// The configured name is not in the device list, so open() can only succeed through the name it is
// given. Afterwards the port reports that name as the caller spelled it, not as the device does.
TEST_F (KVMidiPortTest, AGivenNameReplacesTheConfiguredOneOfAnInput)
{
    devices.addInput ("Foot switch");
    KVMidiIn in (&host, inName);

    EXPECT_TRUE (in.open ("foot switch"));
    EXPECT_EQ (in.getPortName(), "foot switch");
}

// Takes input while a second thread is still injecting it, then checks that nothing was lost,
// doubled or reordered.
TEST_F (KVMidiPortTest, InputArrivingOnAnotherThreadIsTakenInOrderAtPositionOne)
{
    auto device = devices.addInput (inName);
    KVMidiIn in (&host, inName);
    ASSERT_TRUE (in.open());

    constexpr int count = 2000;
    std::thread sender ([&]
    {
        // Channel and value together encode i: event 300 gives channel 1 + 2 = 3 and value 300 -
        // 256 = 44. 16 channels times 128 values make 2048 combinations, so all 2000 events differ
        // and a swapped pair is noticed.
        for (int i = 0; i < count; ++i)
            device->inject (juce::MidiMessage::controllerEvent (1 + (i / 128) % 16, 20, i % 128));
    });

    // Take while the input is still arriving.
    juce::MidiBuffer taken;
    juce::Array<int> positions;

    while (taken.getNumEvents() < count)
    {
        juce::MidiBuffer chunk;
        in.takeIncoming (chunk);
        // A length of -1 copies the whole chunk. MidiBuffer puts an event behind those already at
        // the same position, so arrival order survives although the positions are equal.
        taken.addEvents (chunk, 0, -1, 0);

        for (const auto m : chunk)
            positions.add (m.samplePosition);

        // Sleeps only after an empty take, which gives the sender time without slowing down a full
        // queue.
        if (chunk.isEmpty())
            juce::Thread::sleep (1);
    }

    // Joined before the first ASSERT below, since a failing ASSERT leaves the function and
    // destroying a joinable std::thread ends the program.
    sender.join();

    ASSERT_EQ (taken.getNumEvents(), count);
    int i = 0;

    for (const auto m : taken)
    {
        const auto expected = juce::MidiMessage::controllerEvent (1 + (i / 128) % 16, 20, i % 128);
        // ASSERT stops at the first wrong event. One lost event would shift the rest and otherwise
        // report a failure for each of them.
        ASSERT_EQ (juce::String::toHexString (m.data, m.numBytes),
                   juce::String::toHexString (expected.getRawData(), expected.getRawDataSize())) << "event " << i;
        ++i;
    }

    EXPECT_TRUE (std::all_of (positions.begin(), positions.end(), [] (int p) { return p == 1; }));
    // The loop stopped as soon as it had enough events, so this checks that no surplus is left in
    // the queue.
    EXPECT_TRUE (drain (in).isEmpty());
}

TEST_F (KVMidiPortTest, AShortMessageIsQueuedWithItsOwnLengthOnly)
{
    auto device = devices.addInput (inName);
    KVMidiIn in (&host, inName);
    ASSERT_TRUE (in.open());

    device->injectBytes ({ 0xf0, 0x00, 0x01 });
    // Two bytes follow three on purpose: a port that queued a fixed three bytes would show an
    // extra byte after "b7 3f".
    device->injectBytes ({ 0xb7, 0x3f });

    EXPECT_EQ (drain (in), juce::StringArray ({ "f0 00 01", "b7 3f" }));
}

TEST_F (KVMidiPortTest, ClosingAnInputDropsWhatWasNotTakenAndStopsDelivery)
{
    auto device = devices.addInput (inName);
    KVMidiIn in (&host, inName);
    ASSERT_TRUE (in.open());

    device->inject (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    // Makes sure that note 60 has reached the port before it closes. Otherwise its absence later
    // could be due to slow delivery and not to close().
    ASSERT_TRUE (devices.waitUntilDelivered());

    in.close();
    device->inject (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100));
    ASSERT_TRUE (devices.waitUntilDelivered());
    EXPECT_EQ (device->getNumOpenConnections(), 0);

    ASSERT_TRUE (in.open());
    // Covers both earlier notes: 60 was queued and dropped by closing, 61 was injected while the
    // device had no connection.
    EXPECT_TRUE (drain (in).isEmpty());

    device->inject (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100));
    EXPECT_EQ (drain (in), juce::StringArray ({ "90 3e 64" }));
}

// Feeds one port from two devices and expects it to keep just the messages whose source is the
// device it opened itself.
TEST_F (KVMidiPortTest, InputFromAnotherDeviceDeliveredToThePortIsIgnored)
{
    auto own = devices.addInput (inName);
    auto other = devices.addInput ("MIDIIN2 (Quillon Wenbolt)");
    KVMidiIn in (&host, inName);
    ASSERT_TRUE (in.open());

    // Another open input that delivers to the same callback.
    auto foreign = devices.openInput (1, &in);
    ASSERT_NE (foreign, nullptr);
    // A virtual input delivers nothing until it is started, so without this call the test would
    // pass without any foreign message arriving.
    foreign->start();

    // The port's own note, 41 or 0x29, lies between two foreign ones, so ignoring a foreign
    // message must not stop those that follow.
    other->inject (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 1));
    own->inject (juce::MidiMessage::noteOn (1, 41, (juce::uint8) 1));
    other->inject (juce::MidiMessage::noteOn (1, 42, (juce::uint8) 1));

    EXPECT_EQ (drain (in), juce::StringArray ({ "90 29 01" }));
}

// An input whose device is no longer at its recorded place is closed and reported as lost, even if
// the device is still in the list. Unlike an output, it is not reopened by the check; the caller
// has to call open() again.
TEST_F (KVMidiPortTest, CheckDeviceLostClosesAnInputThatMovedOrVanished)
{
    auto device = devices.addInput (inName);
    KVMidiIn in (&host, inName);

    EXPECT_FALSE (in.checkDeviceLost()) << "closed";
    ASSERT_TRUE (in.open());
    host.takePortChanges();

    EXPECT_FALSE (in.checkDeviceLost()) << "in place";
    EXPECT_TRUE (in.isOpen());

    // Inserting at 0 pushes the port's device from place 0 to 1, so the recorded place now holds
    // another name.
    devices.addInput ("Newcomer", 0);
    EXPECT_TRUE (in.checkDeviceLost()) << "moved";
    EXPECT_FALSE (in.isOpen());
    EXPECT_EQ (host.takePortChanges(), (std::vector<Change> { { &in, 5 } }));

    ASSERT_TRUE (in.open());
    EXPECT_EQ (in.getDeviceIndex(), 1);
    devices.removeInput (device);
    EXPECT_TRUE (in.checkDeviceLost()) << "vanished";
    EXPECT_FALSE (in.isOpen());
}

// An output that finds its device at another place closes and reopens within the check, and counts
// as lost only if that leaves it closed.
TEST (KVMidiPort, CheckDeviceLostReopensAnOutputThatMoved)
{
    // change alters the device list after the port has opened. lost is the expected result of
    // checkDeviceLost(), and codes are the changes it should report, in order.
    struct Case
    {
        const char* label;
        std::function<void (VirtualMidiDevices&, std::shared_ptr<VirtualMidiDevices::Output>)> change;
        bool lost, openAfter;
        int indexAfter;
        std::vector<int> codes;
    };

    // In the moved row the newcomer takes place 0, so the port closes (3), reopens at 1 (2) and
    // returns false. If the reopening is refused, only the 3 remains and the result is true. The
    // last row leaves place 0 occupied by another name, so a check that merely looked for some
    // device there would miss the loss.
    const Case cases[] = {
        { "in place", [] (auto&, auto) {}, false, true, 0, {} },
        { "moved", [] (auto& d, auto) { d.addOutput ("Newcomer", 0); }, false, true, 1, { 3, 2 } },
        { "moved and will not reopen", [] (auto& d, auto o)
          {
              d.addOutput ("Newcomer", 0);
              o->setFailOnOpen (VirtualMidiDevices::Output::OpenFailure::returnsNull);
          }, true, false, -1, { 3 } },
        { "vanished", [] (auto& d, auto o) { d.removeOutput (o); }, true, false, -1, { 3 } },
        { "replaced by another device at its place", [] (auto& d, auto o)
          {
              d.removeOutput (o);
              d.addOutput ("Newcomer", 0);
          }, true, false, -1, { 3 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ScopedVirtualMidiDevices system;
        RecordingNotificationHost host;
        auto device = system.addOutput (outName);
        KVMidiOut out (&host, outName);
        ASSERT_TRUE (out.open());
        // Discards the 2 reported by open(), leaving just the codes caused by the check.
        host.takePortChanges();

        c.change (system, device);

        EXPECT_EQ (out.checkDeviceLost(), c.lost);
        EXPECT_EQ (out.isOpen(), c.openAfter);
        EXPECT_EQ (out.getDeviceIndex(), c.indexAfter);

        std::vector<int> codes;

        for (auto& change : host.takePortChanges())
        {
            EXPECT_EQ (change.port, &out);
            codes.push_back (change.code);
        }

        EXPECT_EQ (codes, c.codes);
    }
}

// This query changes nothing: after a move it answers true although the device is still in the
// list at place 1, and the port stays open. A closed port has no recorded place and also counts as
// missing.
TEST_F (KVMidiPortTest, IsDeviceMissingLooksOnlyAtTheRecordedPlace)
{
    auto device = devices.addOutput (outName);
    KVMidiOut out (&host, outName);

    EXPECT_TRUE (out.isDeviceMissing()) << "closed";
    ASSERT_TRUE (out.open());
    EXPECT_FALSE (out.isDeviceMissing());

    devices.addOutput ("Newcomer", 0);
    EXPECT_TRUE (out.isDeviceMissing()) << "moved";
    EXPECT_TRUE (out.isOpen());
}

TEST_F (KVMidiPortTest, AnOutputSendsToItsDeviceAndAnExceptionWhileOpeningIsLogged)
{
    auto device = devices.addOutput (outName);
    KVMidiOut out (&host, outName);
    ASSERT_TRUE (out.open());

    out.getOutput()->sendMessageNow (juce::MidiMessage::controllerEvent (8, 31, 4));
    ASSERT_EQ (device->getSent().size(), 1u);
    EXPECT_EQ (device->getSent()[0].getControllerValue(), 4);
    out.close();

    // Installed after the successful open and close, so the one expected line can only come from
    // the refused open().
    CapturingLogger logger;
    device->setFailOnOpen (VirtualMidiDevices::Output::OpenFailure::throwsException);
    host.takePortChanges();

    // The exception thrown by the device must not leave open(); the caller sees an ordinary false.
    EXPECT_FALSE (out.open());
    EXPECT_FALSE (out.isOpen());
    ASSERT_EQ (logger.lines.size(), 1);
    // Just the end of the line is compared, so the text in front of the colon may vary.
    EXPECT_TRUE (logger.lines[0].endsWith (": KVMidiOut::open() Exception err: 7:device refused")) << logger.lines[0];
    EXPECT_TRUE (host.takePortChanges().empty());
}
