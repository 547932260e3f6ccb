/*
 * Covers the layer that lists and opens MIDI devices, from the virtual devices used by other tests
 * to the real JUCE one. Names are kept in a cached list that is read again after a change notice
 * or once it reaches an age limit. A watch compares lists and tells its listeners through the
 * message loop whether devices appeared or went away. Tests therefore advance a manual clock for
 * the cache, pump messages for the watch, and wait for delivery before they look at received
 * input.
 */
#include "device/midi/MidiDeviceWatch.h"
#include "device/midi/VirtualMidiDevices.h"
#include "support/ManualClock.h"
#include "support/MessagePump.h"
#include "support/ScopedVirtualMidiDevices.h"

#include <gtest/gtest.h>

namespace
{
    // Notes the source name and bytes of each incoming message. Callbacks arrive on a thread other
    // than the test's, hence the lock; the test reads the results after waiting for delivery.
    struct Recorder : MidiInputDeviceCallback
    {
        void handleIncomingMidiMessage (MidiInputDevice* source, const juce::MidiMessage& m) override
        {
            const juce::ScopedLock sl (lock);
            received.add (source->getName() + " " + juce::String::toHexString (m.getRawData(), m.getRawDataSize()));
            // Once true it stays true, so a single message delivered on the message thread is
            // enough to be noticed.
            onMessageThread = onMessageThread || juce::MessageManager::getInstance()->isThisTheMessageThread();
        }

        juce::CriticalSection lock;
        juce::StringArray received;
        bool onMessageThread = false;
    };
}

TEST (VirtualMidiDevices, ListsInSystemOrderAndRoutesTrafficUntilADeviceIsRemoved)
{
    VirtualMidiDevices devices;
    auto a = devices.addOutput ("A");
    auto c = devices.addOutput ("C");
    // Inserted at place 1, between A and C, although it was added last. The list follows places,
    // not the order of adding.
    devices.addOutput ("B", 1);
    EXPECT_EQ (devices.getOutputNames(), juce::StringArray ({ "A", "B", "C" }));

    // The target place counts after removal: without A the list is B, C, and place 2 is its end.
    devices.moveOutput (a, 2);
    EXPECT_EQ (devices.getOutputNames(), juce::StringArray ({ "B", "C", "A" }));

    juce::StringArray heard;
    c->setReceiver ([&] (const juce::MidiMessage& m) { heard.add (m.getDescription()); });

    auto output = devices.openOutput (1);
    ASSERT_NE (output, nullptr);
    EXPECT_EQ (output->getName(), "C");
    output->sendMessageNow (juce::MidiMessage::programChange (1, 3));
    EXPECT_EQ (heard.size(), 1);
    EXPECT_EQ (c->getSent().size(), 1u);

    devices.removeOutput (c);
    // The opened output outlives its device. Sending through it is harmless and reaches neither
    // the receiver nor the sent list, so both counts stay at 1.
    output->sendMessageNow (juce::MidiMessage::programChange (1, 4));
    EXPECT_EQ (heard.size(), 1);
    EXPECT_EQ (c->getSent().size(), 1u);
    EXPECT_EQ (devices.getOutputNames(), juce::StringArray ({ "B", "A" }));
    // Two outputs remain at places 0 and 1, so 2 is the first place past the end.
    EXPECT_EQ (devices.openOutput (2), nullptr);

    auto in = devices.addInput ("In");
    Recorder recorder;
    auto input = devices.openInput (0, &recorder);
    ASSERT_NE (input, nullptr);

    in->inject (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 1));   // not started yet
    ASSERT_TRUE (devices.waitUntilDelivered());
    input->start();
    in->inject (juce::MidiMessage::noteOn (1, 2, (juce::uint8) 1));
    // Note 2 must have arrived before the device is removed, or the removal could overtake it.
    ASSERT_TRUE (devices.waitUntilDelivered());
    devices.removeInput (in);
    in->inject (juce::MidiMessage::noteOn (1, 3, (juce::uint8) 1));
    ASSERT_TRUE (devices.waitUntilDelivered());

    // Of the three notes only the second counts: the first came before start(), the third after
    // the removal.
    EXPECT_EQ (recorder.received, juce::StringArray ({ "In 90 02 01" }));
    EXPECT_FALSE (recorder.onMessageThread);
}

namespace
{
    /** A system whose lists change behind the program's back unless announced. */
    struct QuietSystem : MidiDeviceSystem
    {
        // What the next reading would return. Assigning to these gives no notice, so a cached list
        // can be told apart from a fresh one.
        juce::StringArray inputs, outputs;

        void announce()                 { devicesChanged(); }

        std::unique_ptr<MidiInputDevice> openInput (int, MidiInputDeviceCallback*) override   { return {}; }
        std::unique_ptr<MidiOutputDevice> openOutput (int) override                          { return {}; }

    protected:
        juce::StringArray readInputNames() override     { return inputs; }
        juce::StringArray readOutputNames() override    { return outputs; }
    };
}

TEST (MidiDeviceSystem, ListsAreReadAgainOnlyAfterAChangeNoticeOrOnceTheyAreOld)
{
    ManualClock clock;
    QuietSystem system;
    system.inputs = { "In A" };
    system.outputs = { "Out A" };
    // This first call reads the outputs along with the inputs: the outputs are cleared below
    // before anyone asks for them, yet "Out A" is still returned.
    EXPECT_EQ (system.getInputNames(), juce::StringArray ({ "In A" }));

    // Polling costs nothing while the lists are fresh and nothing was announced.
    system.inputs = { "In A", "In B" };
    system.outputs = {};
    // One millisecond short of the limit, so both lists must still be the old ones.
    clock.advance (MidiDeviceSystem::maxListAgeMs - 1);
    EXPECT_EQ (system.getInputNames(), juce::StringArray ({ "In A" }));
    EXPECT_EQ (system.getOutputNames(), juce::StringArray ({ "Out A" }));

    // A system that announces nothing is still looked at every few seconds.
    clock.advance (1);
    // The age now equals maxListAgeMs exactly, which already counts as old.
    EXPECT_EQ (system.getInputNames(), juce::StringArray ({ "In A", "In B" }));
    EXPECT_TRUE (system.getOutputNames().isEmpty());

    system.outputs = { "Out C" };
    system.announce();
    // The clock has not moved since the last reading, so only the notice can have caused this one.
    EXPECT_EQ (system.getOutputNames(), juce::StringArray ({ "Out C" }));
}

TEST (MidiDeviceWatch, TellsListenersOfDevicesPluggedInAndOutButNotOfMoves)
{
    struct Heard : MidiDeviceWatch::Listener
    {
        void midiDevicesChanged (bool someAppeared, bool someWentAway) override
        {
            // The two words are joined without a separator, so one notice carrying both flags
            // reads "appearedwent away".
            changes.add (juce::String (someAppeared ? "appeared" : "") + (someWentAway ? "went away" : ""));
        }

        juce::StringArray changes;
    };

    ScopedVirtualMidiDevices devices;
    // Added before the watch is obtained, so it belongs to the known devices and does not count as
    // an arrival.
    auto keyboard = devices.addInput ("Keyboard");
    juce::SharedResourcePointer<MidiDeviceWatch> watch;
    Heard heard;
    watch->addListener (&heard);

    struct Case { const char* what; std::function<void()> change; const char* heard; };
    // Declared outside the table because the rows fill them in by reference and later rows remove
    // or move those same devices.
    std::shared_ptr<VirtualMidiDevices::Output> synth, secondSynth;

    // The rows build on each other and must run in this order. A second "Synth" counts as an
    // arrival, so equal names are counted and not merged. The last row adds a device next to the
    // move: a move alone gives no notice to wait for, and the result must mention the arrival
    // alone.
    const Case cases[] = {
        { "an output plugged in",      [&] { synth = devices.addOutput ("Synth"); },                  "appeared" },
        { "a second of the same name", [&] { secondSynth = devices.addOutput ("Synth"); },            "appeared" },
        { "an input pulled out",       [&] { devices.removeInput (keyboard); },                       "went away" },
        { "one replaced by another",   [&] { devices.removeOutput (synth); devices.addInput ("Pad"); }, "appearedwent away" },
        { "a device moved",            [&] { devices.moveOutput (secondSynth, 0); devices.addOutput ("Drums"); },
                                                                                                      "appeared" },
    };

    for (auto& c : cases)
    {
        heard.changes.clear();
        c.change();
        EXPECT_TRUE (MessagePump::pumpUntil ([&] { return ! heard.changes.isEmpty(); })) << c.what;
        // Leaves time for a surplus notice; the comparison expects exactly one per row.
        MessagePump::pumpFor (20);
        EXPECT_EQ (heard.changes, juce::StringArray (c.heard)) << c.what;
    }

    // heard is destroyed before watch, so it has to be taken off the list first.
    watch->removeListener (&heard);
}

// Uses places just outside the list, so the result does not depend on which devices the machine
// has, even if there are none.
TEST (JuceMidiDeviceSystem, OpeningPastTheEndOfTheSystemsListGivesNothing)
{
    JuceMidiDeviceSystem system;
    Recorder recorder;

    EXPECT_EQ (system.openInput (system.getInputNames().size(), &recorder), nullptr);
    EXPECT_EQ (system.openOutput (system.getOutputNames().size()), nullptr);
    EXPECT_EQ (system.openOutput (-1), nullptr);
}
