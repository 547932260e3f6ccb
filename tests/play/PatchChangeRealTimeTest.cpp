// The foot switches queue patch selections from the block processing, on the
// audio thread: the way into the play model's change queue never waits on a
// lock and never allocates. For this test program the C allocator and the
// mutex lock are interposed; a per-thread flag says which thread is counted.
#include "support/KVTestFixture.h"
#include "support/ScopedVirtualMidiDevices.h"

#include "device/channels/FootSwitchChannel.h"
#include "engine/KVAudioProcessor.h"
#include "patches/lists/SlottedRefPatchList.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"

#include <dlfcn.h>
#include <pthread.h>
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
    thread_local int allocationsOnThisThread = 0, locksOnThisThread = 0;

    inline void noteAllocation() noexcept
    {
        if (countingThisThread)
            ++allocationsOnThisThread;
    }

    using MutexLock = int (*) (pthread_mutex_t*);
    const MutexLock realMutexLock = reinterpret_cast<MutexLock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (countingThisThread)
        ++locksOnThisThread;

    // Before this file's statics are set up, the lock is looked up on first use.
    static const MutexLock lock = realMutexLock != nullptr
                                    ? realMutexLock
                                    : reinterpret_cast<MutexLock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    return lock (mutex);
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

class PatchChangeRealTimeTest : public KVTestFixture
{
protected:
    void TearDown() override
    {
        processor = nullptr;
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    ScopedVirtualMidiDevices devices;
    std::unique_ptr<KVAudioProcessor> processor;
};

TEST_F (PatchChangeRealTimeTest, SelectionsFromTheBlockProcessingNeitherLockNorAllocateAndTheRefreshAppliesThem)
{
    processor = std::make_unique<KVAudioProcessor> (nullptr);

    // The port-open timer gives the foot-switch channel its settings.
    ASSERT_TRUE (pumpUntil ([this] { return ! processor->isTimerRunning (KVAudioProcessor::portOpenTimer); }));
    auto* model = processor->getPlayModel();
    auto& store = *PatchPersistence::getInstance();
    auto* client = model->getStoreClient();
    store.setClientData (client, { factoryListType, -1, 0 });
    model->setCurrentPatch (0);

    // What the foot switches hand the play model: bank 1 (the factory list)
    // with program 4, then the next switch.
    IPlayModel::Controller& footSwitches = *processor->getFootSwitchChannel();
    int allocations = -1, locks = -1, probeAllocations = -1, probeLocks = -1;

    std::thread audioThread ([&]
    {
        juce::CriticalSection probeLock;
        countingThisThread = true;

        // The counters themselves work.
        static void* volatile probeBlock = nullptr;
        probeBlock = std::malloc (16);
        std::free (probeBlock);
        probeLock.enter();
        probeLock.exit();
        probeAllocations = std::exchange (allocationsOnThisThread, 0);
        probeLocks = std::exchange (locksOnThisThread, 0);

        footSwitches.queueProgramChange (1, 0, 4, true);
        footSwitches.queuePatchChange (1);

        countingThisThread = false;
        allocations = allocationsOnThisThread;
        locks = locksOnThisThread;
    });

    audioThread.join();

    EXPECT_EQ (probeAllocations, 1);
    EXPECT_EQ (probeLocks, 1);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (locks, 0);
    EXPECT_EQ (model->getQueuedChanges().size(), 3) << "the list, the program and the step";

    // Nothing was posted from that thread: the processor's periodic refresh takes them up.
    ASSERT_TRUE (pumpUntil ([&] { return store.getClientValue (client) == 5; }));
    EXPECT_EQ (store.getClientListType (client), factoryListType);
    EXPECT_TRUE (model->getQueuedChanges().isEmpty());
}

TEST_F (PatchChangeRealTimeTest, SelectionsAddedWhileTheQueueIsAppliedAreNeitherLostNorDoubled)
{
    PatchChangeQueue queue;
    std::atomic<bool> done { false };
    constexpr int steps = 20000;

    std::thread producer ([&]
    {
        for (int i = 0; i < steps; ++i)
            while (! queue.add (PatchChangeQueue::stepPatch, 0, 1))
                std::this_thread::yield();

        done = true;
    });

    // A plain list: every step adds one to the entry.
    int listType = factoryListType, index = 0, userList = -1;
    SlottedRefPatchList favourites (nullptr, 4);

    while (! done.load() || ! queue.isEmpty())
        queue.applyChanges (listType, index, userList, favourites);

    producer.join();
    EXPECT_EQ (index, steps);
}
