// Audition files: a standard MIDI file read and merged for the player, the
// rate taken from its tempo events, and the merged events queued as the
// player queues them (the thread is never started).
#include "FuzzSupport.h"
#include "audio/graphs/MidiPlayerOutput.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    kvFuzzInitialise();

    juce::MemoryInputStream stream (data, size, false);
    juce::MidiBuffer merged;
    double ticksPerSecond = 0.0;

    if (! MidiPlayerOutput::readFile (stream, merged, ticksPerSecond) && ! merged.isEmpty())
        __builtin_trap();

    if (merged.getNumEvents() > 2000)
        return 0;   // queueing walks the queue per event

    MidiPlayerOutput player;
    player.sendBlockOfMessages (merged, 1000.0, ticksPerSecond);
    player.clearAllPendingMessages();
    return 0;
}
