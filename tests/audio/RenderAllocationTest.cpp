// Proves that rendering allocates nothing on the rendering thread, during a
// patch switch included. The C allocator is interposed for this test program
// (JUCE's containers allocate through malloc/realloc directly, and operator
// new ends there too); a per-thread flag says which thread is counted.
// A sanitizer owns malloc itself, so there its allocation hook counts instead.
#include <gtest/gtest.h>

#include "support/EngineTestSupport.h"
#include "support/MessagePump.h"
#include "audio/graphs/PatchGraphSlots.h"
#include "audio/hosting/ViHosterGraph.h"
#include "audio/graphs/MidiPlayerOutput.h"
#include "play/PatchChangeQueue.h"

#include <thread>

#if defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
  #define KV_SANITIZER_OWNS_MALLOC 1
 #endif
#endif
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define KV_SANITIZER_OWNS_MALLOC 1
#endif

#if KV_SANITIZER_OWNS_MALLOC
 #include <sanitizer/allocator_interface.h>
#else
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
}
#endif

namespace
{
    thread_local bool countingThisThread = false;
    thread_local int allocationsOnThisThread = 0;

    inline void noteAllocation() noexcept
    {
        if (countingThisThread)
            ++allocationsOnThisThread;
    }

    /** Counts the allocations the calling thread makes while it lives. */
    struct AllocationCount
    {
        AllocationCount()   { allocationsOnThisThread = 0; countingThisThread = true; }
        ~AllocationCount()  { countingThisThread = false; }
        int get() const     { return allocationsOnThisThread; }
    };
}

#if KV_SANITIZER_OWNS_MALLOC
namespace
{
    void onAllocation (const volatile void*, size_t)   { noteAllocation(); }
    void onFree (const volatile void*)                  {}

    const int allocationHookInstalled = __sanitizer_install_malloc_and_free_hooks (&onAllocation, &onFree);
}
#else
extern "C"
{
    void* malloc (size_t size)                 { noteAllocation(); return __libc_malloc (size); }
    void* calloc (size_t count, size_t size)   { noteAllocation(); return __libc_calloc (count, size); }
    void* realloc (void* p, size_t size)       { noteAllocation(); return __libc_realloc (p, size); }
}
#endif

TEST (AllocationCounter, SeesNewAndJuceContainers)
{
   #if KV_SANITIZER_OWNS_MALLOC
    ASSERT_NE (allocationHookInstalled, 0);
   #endif

    int count = 0;

    {
        AllocationCount counter;
        auto* p = new int (3);
        delete p;
        juce::Array<int> grows;

        for (int i = 0; i < 100; ++i)
            grows.add (i);

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1), 0);
        count = counter.get();
    }

    EXPECT_GE (count, 3);

    // Another thread's allocations are not counted.
    AllocationCount counter;
    std::thread other ([] { delete new int (4); });
    const int beforeJoin = counter.get();
    other.join();
    EXPECT_EQ (counter.get() - beforeJoin, 0);
}

class RenderAllocation : public KVTestFixture
{
protected:
    /** On the rendering thread, while the message thread runs: waits until
        a graph that was left has had its plug-ins reset, as a switch back to
        it does.
    */
    static void waitUntilReset (PatchSwitcher& switcher, int index)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) MessagePump::eventDeadlineMs;

        while (switcher.getPatchGraph (index)->isWaitingForReset() && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    /** Runs the message loop until the rendering thread is done. */
    static void pumpUntilFinished (std::thread& renderer, const std::atomic<bool>& finished)
    {
        MessagePump::pumpUntil ([&] { return finished.load(); }, 4 * MessagePump::eventDeadlineMs);
        renderer.join();
    }
};

TEST_F (RenderAllocation, RenderingAndSwitchingAllocateNothingOnTheRenderingThread)
{
    SettingsContext context;
    MainGraph main (&context);
    auto* switcher = main.getSwitcher();
    switcher->setNumPatchGraphs (4);

    for (int blockSize : { 64, 512 })
    {
        SCOPED_TRACE (blockSize);
        main.prepareToPlay (44100.0, blockSize);

        std::vector<ProbeSource*> probes;

        if (blockSize == 64)
        {
            // Changing a cached graph rebuilds it; whoever changes it renders
            // it once on the message thread, as loading a slot will.
            for (int i = 0; i < 4; ++i)
            {
                probes.push_back (attachProbe (*switcher->getPatchGraph (i), 0.1f * (float) (i + 1)));
                switcher->getPatchGraph (i)->renderSilentBlock (blockSize);
                probes.back()->blocksRendered.store (0);
            }
        }

        // Everything the rendering thread uses is made before it starts.
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        const auto note = juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90);

        std::atomic<int> allocations { -1 };
        std::atomic<int> blocksRendered { 0 };
        std::atomic<bool> finished { false };

        std::thread renderer ([&]
        {
            AllocationCount counter;

            auto request = [&] (int index)
            {
                waitUntilReset (*switcher, index);
                switcher->setCurrentPatch (index);
            };

            for (int block = 0; block < 400; ++block)
            {
                // Requests as the play model makes them: switches one after
                // another, one inside a fade-out, and one back to the current graph.
                if (block == 20)  request (1);
                if (block == 120) request (2);
                if (block == 125) request (3);
                if (block == 220) request (0);
                if (block == 225) request (3);

                buffer.clear();
                midi.clear();
                midi.addEvent (note, block % blockSize);
                main.processBlock (buffer, midi);
                blocksRendered.store (block + 1);
            }

            allocations.store (counter.get());
            finished.store (true);
        });

        pumpUntilFinished (renderer, finished);

        EXPECT_EQ (blocksRendered.load(), 400);
        EXPECT_EQ (allocations.load(), 0);
        EXPECT_EQ (switcher->getCurrentIndex(), 3);

        if (! probes.empty())
        {
            // Each graph that was left got its notes-off; the graph asked
            // for only during a fade-out never rendered.
            auto controllers = [] (const ProbeSource& probe, int controller)
            {
                int n = 0;

                for (auto& e : probe.events)
                    n += (e.bytes[0] & 0xf0) == 0xb0 && e.bytes[1] == controller ? 1 : 0;

                return n;
            };

            for (auto* left : { probes[0], probes[1] })
            {
                EXPECT_EQ (controllers (*left, 123), 16);
                EXPECT_EQ (controllers (*left, 120), 16);
            }

            EXPECT_EQ (controllers (*probes[3], 123), 16) << "the request that came back still ended its notes";
            EXPECT_EQ (probes[2]->blocksRendered.load(), 0);
            EXPECT_GT (probes[3]->blocksRendered.load(), 0);
        }
    }
}

TEST_F (RenderAllocation, LoadedSlotsAllocateNothingOnTheRenderingThread)
{
    SettingsContext context;
    const auto vst3 = scanTestSynth (1, testVst3Bundle());
    const auto vst2 = scanTestSynth (0, testVst2Module());
    ASSERT_EQ (vst3.name, "KVTestSynth");
    ASSERT_EQ (vst2.pluginFormatName, "VST");

    constexpr int blockSize = 256;
    MainGraph main (&context);
    auto* switcher = main.getSwitcher();
    switcher->setNumPatchGraphs (2);
    main.prepareToPlay (44100.0, blockSize);

    // Graph 0: sound 1 plays each string through an instance of its own;
    // sound 3 hosts the VST2 build. Graph 1: sound 1 hosts the VST3 build.
    auto* first = switcher->getPatchGraphSlots (0);
    first->setChannelRange (1, 1, 6);
    first->loadPlugin (1, &vst3);
    switcher->getPatchGraph (0)->getHost (0)->setPerStringMode (true);
    first->loadPlugin (3, &vst2);
    switcher->getPatchGraphSlots (1)->loadPlugin (1, &vst3);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    std::atomic<int> allocations { -1 };
    std::atomic<int> soundingBlocks { 0 };
    std::atomic<bool> finished { false };


    auto renderBlock = [&] (int block)
    {
        // Every string of both sides in turn, each note ended in the next block.
        const int channel = (block / 2) % 16 + 1;
        buffer.clear();
        midi.clear();

        if (block % 2 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (channel, 60, (juce::uint8) 100), 3);
        else
            midi.addEvent (juce::MidiMessage::noteOff (channel, 60), 3);

        main.processBlock (buffer, midi);
    };

    std::thread renderer ([&]
    {
        // Counted from the first note on: the instances' event lists were
        // grown when they were loaded.
        AllocationCount counter;

        for (int block = 0; block < 400; ++block)
        {
            if (block == 100)
                switcher->setCurrentPatch (1);

            if (block == 200)
            {
                waitUntilReset (*switcher, 0);
                switcher->setCurrentPatch (0);
            }

            if (block == 300)
            {
                waitUntilReset (*switcher, 1);
                switcher->setCurrentPatch (1);
            }

            renderBlock (block);

            if (buffer.getSample (0, blockSize - 1) > 0.0f)
                soundingBlocks.store (soundingBlocks.load() + 1);
        }

        allocations.store (counter.get());
        finished.store (true);
    });

    pumpUntilFinished (renderer, finished);
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_GT (soundingBlocks.load(), 100);
    EXPECT_EQ (switcher->getCurrentIndex(), 1);
}

TEST_F (RenderAllocation, SwitchingWithDenseMidiAllocatesNothingFromTheFirstBlock)
{
    SettingsContext context;
    const auto vst2 = scanTestSynth (0, testVst2Module());
    const auto monoSynth = scanTestSynth (0, testMonoSynthModule());
    const auto monoEcho = scanTestSynth (0, testMonoEchoModule());
    ASSERT_EQ (vst2.pluginFormatName, "VST");
    ASSERT_EQ (monoSynth.numOutputChannels, 1);
    ASSERT_EQ (monoEcho.numInputChannels, 1);

    constexpr int blockSize = 512;
    constexpr int numSwitches = 64;
    MainGraph main (&context);
    auto* switcher = main.getSwitcher();
    switcher->setNumPatchGraphs (4);
    main.prepareToPlay (48000.0, blockSize);

    // Each graph: sound 1 plays each string through an instance of its own,
    // sound 3 the one-output synth, the echo on the guitar.
    for (int g = 0; g < 4; ++g)
    {
        auto* slots = switcher->getPatchGraphSlots (g);
        slots->loadPlugin (1, g % 2 == 0 ? &vst2 : &monoSynth);
        switcher->getPatchGraph (g)->getHost (0)->setPerStringMode (true);
        slots->loadPlugin (3, &monoSynth);
        slots->loadPlugin (PatchGraphSlots::vgrSlot, &monoEcho);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (16384);
    std::atomic<int> allocations { -1 };
    std::atomic<int> switchesDone { 0 };
    std::atomic<bool> finished { false };

    // Every string of both sides busy in every block: a new note, the last
    // one ended, a bend, a controller and pressure, spread over the block.
    auto renderDenseBlock = [&] (int block)
    {
        buffer.clear();
        midi.clear();

        for (int channel = 1; channel <= 16; ++channel)
        {
            const int position = (channel * 29 + block) % blockSize;
            midi.addEvent (juce::MidiMessage::noteOff (channel, 40 + (block + 11) % 12), position);
            midi.addEvent (juce::MidiMessage::noteOn (channel, 40 + block % 12, (juce::uint8) 100), position);
            midi.addEvent (juce::MidiMessage::pitchWheel (channel, 8192 + (block % 64) * 16), position);
            midi.addEvent (juce::MidiMessage::controllerEvent (channel, 1, block % 128), position);
            midi.addEvent (juce::MidiMessage::channelPressureChange (channel, block % 128), position);
        }

        main.processBlock (buffer, midi);
    };

    std::thread renderer ([&]
    {
        AllocationCount counter;
        int block = 0;

        for (int s = 0; s < numSwitches; ++s)
        {
            const int target = (s + 1) % 4;
            switcher->setCurrentPatch (target);

            // Until the graph is switched to and has faded in, paced roughly
            // like a device so that the message thread resets the graphs left.
            for (int n = 0; n < 20000 && (switcher->getCurrentIndex() != target || n < 12); ++n)
            {
                renderDenseBlock (block++);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }

            if (switcher->getCurrentIndex() == target)
                switchesDone.store (switchesDone.load() + 1);
        }

        allocations.store (counter.get());
        finished.store (true);
    });

    pumpUntilFinished (renderer, finished);

    EXPECT_EQ (switchesDone.load(), numSwitches);
    EXPECT_EQ (allocations.load(), 0);
}

TEST (RenderAllocationPlayer, TakingThePlayersMessagesAllocatesNothingWhilePlayingAndStopping)
{
    MidiPlayerOutput player;

    // A dense block: 2000 notes over 200 ms of the real clock.
    juce::MidiBuffer notes;

    for (int i = 0; i < 2000; ++i)
        notes.addEvent (juce::MidiMessage::noteOn (i % 16 + 1, i % 128, (juce::uint8) 100), i);

    juce::MidiBuffer midi;
    midi.ensureSize (65536);
    std::atomic<bool> rendering { true };
    std::atomic<int> allocations { -1 };
    std::atomic<int> taken { 0 };

    std::thread renderer ([&]
    {
        AllocationCount counter;
        int count = 0;

        while (rendering.load())
        {
            midi.clear();
            player.takeOutput (midi);
            count += midi.getNumEvents();
            std::this_thread::yield();
        }

        midi.clear();
        player.takeOutput (midi);
        count += midi.getNumEvents();
        allocations.store (counter.get());
        taken.store (count);
    });

    player.startBackgroundThread();
    player.sendBlockOfMessages (notes, (double) juce::Time::getMillisecondCounter(), 10000.0);
    juce::Thread::sleep (100);
    player.stop();   // the resets arrive while the renderer takes
    player.startBackgroundThread();
    player.sendBlockOfMessages (notes, (double) juce::Time::getMillisecondCounter(), 10000.0);

    for (int i = 0; i < 200 && player.isThreadRunning(); ++i)
        juce::Thread::sleep (5);

    rendering.store (false);
    renderer.join();

    EXPECT_EQ (allocations.load(), 0);
    EXPECT_GT (taken.load(), 1000 + 48) << "the renderer really took the player's messages";
}

TEST (RealTimeAllocation, QueueingPatchChangesAllocatesNothing)
{
    // The foot-switch channel queues program changes from the block processing.
    PatchChangeQueue queue;
    int count = 0;

    {
        AllocationCount counter;

        for (int i = 0; i < 3 * PatchChangeQueue::capacity; ++i)
            queue.add (PatchChangeQueue::selectProgram, 0, i);

        count = counter.get();
    }

    EXPECT_EQ (count, 0);
    EXPECT_EQ (queue.getItems().size(), PatchChangeQueue::capacity);
}
