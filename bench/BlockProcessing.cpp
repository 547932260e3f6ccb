// Times the processor's block processing: per parameter pair the hardware
// reports, and per block with no input, beside a loop that only drains the
// same messages from a locked queue into a local buffer and reads them.
#include "base/AppSettings.h"
#include "device/channels/CommandChannel.h"
#include "device/midi/KVPortNames.h"
#include "device/midi/VirtualMidiDevices.h"
#include "engine/KVAudioProcessor.h"
#include "patches/store/PatchPersistence.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>

namespace
{
    // With 40 rounds this comes to 20,000 pairs, or 40,000 messages, and the per-pair figures
    // divide by that number of pairs.
    constexpr int pairsPerBlock = 500;
    constexpr int rounds = 40;
    // The clock is read only before and after the whole run of empty blocks, so the cost of
    // reading it is spread over 200,000 calls.
    constexpr int emptyBlocks = 200000;

    double nowMs()      { return juce::Time::getMillisecondCounterHiRes(); }

    /** What the command input does with the same messages, and nothing else. */
    struct DrainOnly
    {
        // Held while the queue is copied and cleared. The local buffer is read after the lock is
        // released.
        juce::CriticalSection lock;
        juce::MidiBuffer queue, local;
        int checksum = 0;

        void drain()
        {
            // Starts each call empty, or events of the last call would be summed again.
            local.clear();

            {
                const juce::ScopedLock sl (lock);

                for (const auto metadata : queue)
                    local.addEvent (metadata.data, metadata.numBytes, 1);

                queue.clear();
            }

            for (const auto metadata : local)
                checksum += metadata.data[metadata.numBytes - 1];
        }
    };

    // The second value cycles through 0, 1, 2, 3, so i = 5 sends 1. All events share sample
    // position 0, where a MidiBuffer keeps insertion order, so controller 31 stays ahead of its
    // controller 63.
    void fillWithPairs (juce::MidiBuffer& buffer)
    {
        for (int i = 0; i < pairsPerBlock; ++i)
        {
            buffer.addEvent (juce::MidiMessage::controllerEvent (8, 31, 5), 0);
            buffer.addEvent (juce::MidiMessage::controllerEvent (8, 63, i & 3), 0);
        }
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kvbench", {}, false);
    root.createDirectory();
    // Set before the processor is built, so code that reads the variable from then on finds the
    // temporary folder. The final 1 replaces a value already in the environment.
    setenv ("KORVELLINE_DATA_ROOT", root.getFullPathName().toRawUTF8(), 1);

    VirtualMidiDevices devices;
    // Installed before the processor exists and taken out only after the processor's scope has
    // closed, so the virtual devices are in place for its whole life.
    MidiDeviceSystem::install (&devices);
    auto toProgram = devices.addInput (KVPortNames::korvellineIn);
    auto fromProgram = devices.addOutput (KVPortNames::korvellineOut);

    double perPair = 0, perPairBaseline = 0, perEmptyBlock = 0, perEmptyBaseline = 0;

    {
        auto processor = std::make_unique<KVAudioProcessor> (nullptr);
        auto& channel = *processor->getCommandChannel();

        const auto deadline = nowMs() + 5000;

        // Runs the message loop in 10 ms slices, so that callbacks queued for this thread can be
        // delivered while it waits, for about five seconds at most.
        while (! (channel.isConnected() && channel.isInputOpen()) && nowMs() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        if (! (channel.isConnected() && channel.isInputOpen()))
        {
            std::cerr << "The command channel did not open." << std::endl;
            return 1;
        }

        juce::AudioBuffer<float> audio (2, 256);
        juce::MidiBuffer blockMidi, pairs;
        fillWithPairs (pairs);

        DrainOnly baseline;
        double processing = 0, draining = 0;

        for (int round = 0; round < rounds; ++round)
        {
            for (const auto metadata : pairs)
                toProgram->inject (metadata.getMessage());

            // Injection and this wait end before the clock starts, so neither counts as processing
            // time.
            devices.waitUntilDelivered();

            auto start = nowMs();
            blockMidi.clear();
            processor->processBlock (audio, blockMidi, false);
            processing += nowMs() - start;

            {
                const juce::ScopedLock sl (baseline.lock);
                // drain() empties the queue, so each round refills it, outside the timed span.
                baseline.queue = pairs;
            }

            start = nowMs();
            baseline.drain();
            draining += nowMs() - start;
        }

        // Milliseconds times 1.0e6 are nanoseconds: 10 ms in total over 20,000 pairs gives 500 ns
        // per pair.
        perPair = processing * 1.0e6 / (rounds * pairsPerBlock);
        perPairBaseline = draining * 1.0e6 / (rounds * pairsPerBlock);

        auto start = nowMs();

        for (int i = 0; i < emptyBlocks; ++i)
        {
            blockMidi.clear();
            processor->processBlock (audio, blockMidi, false);
        }

        perEmptyBlock = (nowMs() - start) * 1.0e6 / emptyBlocks;

        start = nowMs();

        // The last round left the queue empty, so this times the lock, the clears and two loops
        // over nothing.
        for (int i = 0; i < emptyBlocks; ++i)
            baseline.drain();

        perEmptyBaseline = (nowMs() - start) * 1.0e6 / emptyBlocks;

        // Using the sum keeps the compiler from dropping the reads in drain(). Each round adds 500
        // x 5 + 750 = 3,250, which makes 130,000 after 40 rounds.
        if (baseline.checksum < 0)
            std::cout << "";
    }

    PatchPersistence::deleteInstance();
    AppSettings::deleteInstance();
    MidiDeviceSystem::install (nullptr);
    root.deleteRecursively();

    std::cout << "Block processing, per parameter pair:  " << perPair << " ns (drain only: " << perPairBaseline
              << " ns, ratio " << (perPairBaseline > 0 ? perPair / perPairBaseline : 0.0) << ")" << std::endl;
    std::cout << "Block processing, per block, no input: " << perEmptyBlock << " ns (drain only: " << perEmptyBaseline
              << " ns, ratio " << (perEmptyBaseline > 0 ? perEmptyBlock / perEmptyBaseline : 0.0) << ")" << std::endl;
    return 0;
}
