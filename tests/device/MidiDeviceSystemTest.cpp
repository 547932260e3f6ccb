#include "device/midi/VirtualMidiDevices.h"

#include <gtest/gtest.h>

namespace
{
    struct Recorder : MidiInputDeviceCallback
    {
        void handleIncomingMidiMessage (MidiInputDevice* source, const juce::MidiMessage& m) override
        {
            const juce::ScopedLock sl (lock);
            received.add (source->getName() + " " + juce::String::toHexString (m.getRawData(), m.getRawDataSize()));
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
    devices.addOutput ("B", 1);
    EXPECT_EQ (devices.getOutputNames(), juce::StringArray ({ "A", "B", "C" }));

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
    output->sendMessageNow (juce::MidiMessage::programChange (1, 4));
    EXPECT_EQ (heard.size(), 1);
    EXPECT_EQ (c->getSent().size(), 1u);
    EXPECT_EQ (devices.getOutputNames(), juce::StringArray ({ "B", "A" }));
    EXPECT_EQ (devices.openOutput (2), nullptr);

    auto in = devices.addInput ("In");
    Recorder recorder;
    auto input = devices.openInput (0, &recorder);
    ASSERT_NE (input, nullptr);

    in->inject (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 1));   // not started yet
    ASSERT_TRUE (devices.waitUntilDelivered());
    input->start();
    in->inject (juce::MidiMessage::noteOn (1, 2, (juce::uint8) 1));
    ASSERT_TRUE (devices.waitUntilDelivered());
    devices.removeInput (in);
    in->inject (juce::MidiMessage::noteOn (1, 3, (juce::uint8) 1));
    ASSERT_TRUE (devices.waitUntilDelivered());

    EXPECT_EQ (recorder.received, juce::StringArray ({ "In 90 02 01" }));
    EXPECT_FALSE (recorder.onMessageThread);
}

TEST (JuceMidiDeviceSystem, OpeningPastTheEndOfTheSystemsListGivesNothing)
{
    JuceMidiDeviceSystem system;
    Recorder recorder;

    EXPECT_EQ (system.openInput (system.getInputNames().size(), &recorder), nullptr);
    EXPECT_EQ (system.openOutput (system.getOutputNames().size()), nullptr);
    EXPECT_EQ (system.openOutput (-1), nullptr);
}
