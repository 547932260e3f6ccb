/*
 * Holds MIDI messages in a queue sorted by due time and sends them from a background thread once
 * the clock reaches that time. Callers insert blocks under pendingLock; the thread takes one due
 * message at a time under the same lock.
 */
#include "TimedMidiOutput.h"

#include "base/KVClock.h"

#include <algorithm>

TimedMidiOutput::TimedMidiOutput (std::unique_ptr<MidiOutputDevice> openDevice, int maxMessages)
    : juce::Thread ("Hardware synth output"),
      device (std::move (openDevice)),
      capacity ((size_t) juce::jmax (1, maxMessages))
{
    jassert (device != nullptr);
    // Room for the full capacity is made here, so the inserts, which stop at that size, do not
    // reallocate the vector.
    pending.reserve (capacity);
}

TimedMidiOutput::~TimedMidiOutput()
{
    stopBackgroundThread();
}

void TimedMidiOutput::startBackgroundThread()
{
    startThread (juce::Thread::Priority::high);
}

void TimedMidiOutput::stopBackgroundThread()
{
    // The thread looks at the exit request every millisecond; it is waited
    // for, since a thread killed after a time-out ends the program.
    stopThread (-1);
}

void TimedMidiOutput::clearAllPendingMessages()
{
    const juce::ScopedLock sl (pendingLock);
    pending.clear();
}

int TimedMidiOutput::getNumPendingMessages() const
{
    const juce::ScopedLock sl (pendingLock);
    return (int) pending.size();
}

void TimedMidiOutput::sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt,
                                           double samplesPerSecond)
{
    if (samplesPerSecond <= 0.0)
        return;

    const double msPerSample = 1000.0 / samplesPerSecond;

    {
        const juce::ScopedLock sl (pendingLock);

        for (const auto metadata : buffer)
        {
            // A full queue drops the rest of the block, not just this message.
            if (pending.size() >= capacity)
                break;

            // At 48000 samples per second, sample 480 of a block starting at 1000 falls due at
            // 1010.
            const auto due = (juce::uint32) juce::roundToInt (millisecondCounterToStartAt
                                                              + metadata.samplePosition * msPerSample);

            // After every message due no later, so equal times keep their order.
            auto position = std::upper_bound (pending.begin(), pending.end(), due,
                                              [] (juce::uint32 t, const Pending& p) { return t < p.due; });
            pending.insert (position, Pending { due, metadata.getMessage() });
        }
    }

    notify();
}

void TimedMidiOutput::run()
{
    while (! threadShouldExit())
    {
        bool sentOne = false;
        juce::MidiMessage message;

        {
            const juce::ScopedLock sl (pendingLock);

            if (! pending.empty() && pending.front().due <= KVClock::counter())
            {
                message = std::move (pending.front().message);
                pending.erase (pending.begin());
                sentOne = true;
            }
        }

        // Sent with the lock released, so a slow device does not hold up callers that queue. After
        // a send the loop looks again without waiting, so messages due together go out back to
        // back.
        if (sentOne)
            device->sendMessageNow (message);
        else
            wait (1);
    }
}
