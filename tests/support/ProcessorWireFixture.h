#pragma once

#include "ChangeCounter.h"
#include "HardwareSimulator.h"
#include "KVTestFixture.h"
#include "ManualClock.h"
#include "ScopedVirtualMidiDevices.h"

#include "device/channels/CommandChannel.h"
#include "device/models/GlobalSettings.h"
#include "device/models/GuitarStatus.h"
#include "engine/KVAudioProcessor.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"

/** The real processor with the simulated receiver plugged in, its ports open
    and the controller's link up. What the simulator sends waits in the
    processor's input until a test runs a block; the clock stands still
    unless a test moves it, so the link watchdog never drops the link.
*/
class ProcessorWireFixture : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        simulator.plugInReceiver();
        processor = std::make_unique<KVAudioProcessor> (nullptr);

        // The port-open timer also gives the foot-switch channel its settings.
        ASSERT_TRUE (pumpUntil ([this] { return channel().isConnected() && channel().isInputOpen()
                                                && status().isReceiverPresent()
                                                && ! processor->isTimerRunning (KVAudioProcessor::portOpenTimer); }));

        send ({ 0xfe });
        block();
        ASSERT_TRUE (status().isLinkActive());
        simulator.receiver.clearReceived();
    }

    void TearDown() override
    {
        processor = nullptr;
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    /** The simulated hardware sends these bytes to the program. */
    void send (std::initializer_list<int> bytes)
    {
        std::vector<juce::uint8> raw;
        for (auto b : bytes)
            raw.push_back ((juce::uint8) b);

        simulator.receiver.send (juce::MidiMessage (raw.data(), (int) raw.size()));
    }

    /** One block without an audio device; returns the block's MIDI afterwards
        (what the main graph left of it).
    */
    juce::MidiBuffer block (juce::MidiBuffer blockMidi = {})
    {
        // The virtual devices deliver on a thread of their own, as a driver does.
        devices.waitUntilDelivered();

        juce::AudioBuffer<float> buffer (2, 64);
        processor->processBlock (buffer, blockMidi, false);
        return blockMidi;
    }

    /** A parameter report that answers the program's own write of it. */
    void reply (int parameter, int value)
    {
        ASSERT_TRUE (channel().sendParameter (parameter, value));
        ASSERT_TRUE (pumpUntil ([this] { return simulator.receiver.getReceived().size() >= 2; }));
        simulator.receiver.clearReceived();
        block();
    }

    KVAudioProcessor& p()               { return *processor; }
    GuitarStatus& status()              { return *processor->getGuitarStatus(); }
    GlobalSettings& settings()          { return *processor->getGlobalSettings(); }
    PlayModel& playModel()              { return *processor->getPlayModel(); }
    CommandChannel& channel()           { return *processor->getCommandChannel(); }

    ManualClock clock;
    ScopedVirtualMidiDevices devices;
    HardwareSimulator simulator { devices };
    std::unique_ptr<KVAudioProcessor> processor;
};
