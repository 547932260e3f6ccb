#include "MidiPlayerOutput.h"

#include "base/KVClock.h"

#include <climits>

namespace
{
    constexpr double defaultTicksPerSecond = 1920.0;
    constexpr double startDelayMs = 50.0;

    // Messages are handed over this early and then waited for precisely;
    // one later than the limit is dropped rather than played late.
    constexpr juce::int64 earlyHandOverMs = 20, lateLimitMs = 200;
    constexpr int idleWaitMs = 500;

    constexpr int outputRingBytes = 65536;
    constexpr int longestOutputMessage = 1024;
    constexpr int lengthBytes = 2;

    /** A meta event of a file (tempo, text, end of track): 0xFF is System
        Reset to an outboard synth, so these never reach the output.
    */
    bool isMetaEvent (const juce::MidiMessage& message) noexcept
    {
        return message.getRawDataSize() > 0 && message.getRawData()[0] == 0xff;
    }

    /** Ticks per second of a file timed in SMPTE frames: frames per second
        times ticks per frame (tempo events do not change it).
    */
    double smpteTicksPerSecond (short timeFormat) noexcept
    {
        const int frames = -(int) (signed char) (timeFormat >> 8);
        const int ticksPerFrame = timeFormat & 0xff;
        const double framesPerSecond = frames == 29 ? 30000.0 / 1001.0 : (double) frames;
        return framesPerSecond * ticksPerFrame;
    }
}

struct MidiPlayerOutput::PendingMessage
{
    juce::MidiMessage message;   // keeps short messages in place
    double due = 0.0;
    juce::uint32 block = 0;
    PendingMessage* next = nullptr;
};

MidiPlayerOutput::MidiPlayerOutput (const juce::String& threadName)
    : juce::Thread (threadName),
      outputFifo (outputRingBytes),
      outputRing ((size_t) outputRingBytes)
{
}

MidiPlayerOutput::~MidiPlayerOutput()
{
    // As in stopBackgroundThread.
    stopThread (-1);

    const juce::ScopedLock sl (queueLock);

    while (auto* message = firstPending)
    {
        firstPending = message->next;
        delete message;
    }
}

//==============================================================================
void MidiPlayerOutput::stop()
{
    // The thread ends first, so nothing it hands over can follow the resets.
    stopBackgroundThread();

    for (int channel = 0; channel < 16; ++channel)
    {
        const juce::uint8 bend[] = { (juce::uint8) (0xe0 + channel), 0x00, 0x40 };
        const juce::uint8 notesOff[] = { (juce::uint8) (0xb0 + channel), 0x7b, 0x00 };
        const juce::uint8 resetControllers[] = { (juce::uint8) (0xb0 + channel), 0x79, 0x00 };

        addToOutput (bend, 3);
        addToOutput (notesOff, 3);
        addToOutput (resetControllers, 3);
    }

    clearAllPendingMessages();
}

void MidiPlayerOutput::playFile (const juce::File& file)
{
    stop();

    juce::MidiBuffer merged;
    double ticksPerSecond = defaultTicksPerSecond;
    juce::FileInputStream stream (file);

    if (stream.openedOk())
        readFile (stream, merged, ticksPerSecond);

    // Nothing to play: the stop has already told the listeners that playback ended.
    if (merged.isEmpty())
        return;

    startBackgroundThread();
    sendBlockOfMessages (merged, (double) KVClock::counter() + startDelayMs, ticksPerSecond);
}

bool MidiPlayerOutput::readFile (juce::InputStream& stream, juce::MidiBuffer& merged, double& ticksPerSecond)
{
    merged.clear();
    ticksPerSecond = defaultTicksPerSecond;

    juce::MidiFile file;

    if (! file.readFrom (stream))
        return false;

    const short timeFormat = file.getTimeFormat();

    if (timeFormat < 0)
        ticksPerSecond = smpteTicksPerSecond (timeFormat);

    for (int track = 0; track < file.getNumTracks(); ++track)
    {
        for (auto* event : *file.getTrack (track))
        {
            const auto& message = event->message;
            const auto ticks = juce::jlimit (0.0, (double) INT_MAX, message.getTimeStamp());
            merged.addEvent (message, (int) ticks);

            // A tempo event: FF 51 03 and microseconds per quarter note. The
            // last one met sets the rate of the whole file.
            const auto* data = message.getRawData();

            if (timeFormat > 0 && message.getRawDataSize() >= 6 && data[0] == 0xff && data[1] == 0x51)
            {
                const int microseconds = (data[3] << 16) | (data[4] << 8) | data[5];

                if (microseconds > 0)
                    ticksPerSecond = timeFormat / (microseconds / 1000000.0);
            }
        }
    }

    return true;
}

//==============================================================================
void MidiPlayerOutput::sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt,
                                            double positionsPerSecond)
{
    if (! (positionsPerSecond > 0.0))
        return;

    const double msPerPosition = 1000.0 / positionsPerSecond;

    {
        const juce::ScopedLock sl (queueLock);

        // The end marker only ever names a message of this block.
        const auto block = ++blockNumber;
        endMarker = nullptr;
        PendingMessage* onlyMessage = nullptr;
        int count = 0;

        for (const auto metadata : buffer)
        {
            auto* pending = new PendingMessage();
            pending->message = metadata.getMessage();
            pending->due = millisecondCounterToStartAt + msPerPosition * metadata.samplePosition;
            pending->block = block;
            onlyMessage = pending;
            ++count;

            if (firstPending == nullptr || firstPending->due > pending->due)
            {
                pending->next = firstPending;
                firstPending = pending;
            }
            else
            {
                // After every message due no later, so equal times keep their order.
                auto* previous = firstPending;

                while (previous->next != nullptr && previous->next->due <= pending->due)
                    previous = previous->next;

                pending->next = previous->next;
                previous->next = pending;

                if (previous->block == block)
                    endMarker = previous;
            }
        }

        // Queued in time order, a block of two or more ends on its last-but-one
        // message (the file's end-of-track is never played); a block of one
        // ends on that message.
        if (count == 1)
            endMarker = onlyMessage;
    }

    notify();
}

void MidiPlayerOutput::clearAllPendingMessages()
{
    PendingMessage* cleared = nullptr;

    {
        const juce::ScopedLock sl (queueLock);
        cleared = std::exchange (firstPending, nullptr);
        endMarker = nullptr;
    }

    while (cleared != nullptr)
        delete std::exchange (cleared, cleared->next);

    sendChangeMessage();
}

void MidiPlayerOutput::startBackgroundThread()
{
    startThread (juce::Thread::Priority::highest);
}

void MidiPlayerOutput::stopBackgroundThread()
{
    // Each step of the thread looks at the exit request, so it ends soon; it
    // is waited for, since a thread killed after a time-out ends the program.
    stopThread (-1);
}

std::vector<double> MidiPlayerOutput::getPendingDueTimes() const
{
    std::vector<double> times;
    const juce::ScopedLock sl (queueLock);

    for (auto* p = firstPending; p != nullptr; p = p->next)
        times.push_back (p->due);

    return times;
}

//==============================================================================
void MidiPlayerOutput::waitUntil (juce::int64 counterTime)
{
    for (;;)
    {
        const auto remaining = counterTime - (juce::int64) KVClock::counter();

        if (remaining <= 0 || threadShouldExit())
            return;

        wait ((int) juce::jlimit<juce::int64> (1, 20, remaining / 2));
    }
}

void MidiPlayerOutput::run()
{
    while (! threadShouldExit())
    {
        const auto now = (juce::int64) KVClock::counter();
        PendingMessage* taken = nullptr;
        bool isLast = false;
        juce::int64 due = 0;
        int waitMs = idleWaitMs;

        {
            const juce::ScopedLock sl (queueLock);

            if (firstPending != nullptr)
            {
                due = juce::roundToInt (firstPending->due);

                if (due > now + earlyHandOverMs)
                {
                    waitMs = (int) juce::jmin<juce::int64> (INT_MAX, due - now - earlyHandOverMs);
                }
                else
                {
                    taken = std::exchange (firstPending, firstPending->next);

                    // Decided while the message still exists: the end is never
                    // recognised by comparing with a message already deleted.
                    isLast = taken == endMarker;

                    if (isLast)
                        endMarker = nullptr;
                }
            }
        }

        if (taken == nullptr)
        {
            wait (waitMs);   // a new block wakes the thread early
            continue;
        }

        std::unique_ptr<PendingMessage> message (taken);

        if (due > now)
        {
            waitUntil (due);

            if (threadShouldExit())
                break;
        }

        if (due > now - lateLimitMs && ! isMetaEvent (message->message))
            addToOutput (message->message.getRawData(), message->message.getRawDataSize());

        if (isLast)
            break;
    }

    clearAllPendingMessages();
}

//==============================================================================
void MidiPlayerOutput::addToOutput (const juce::uint8* data, int size)
{
    if (size <= 0 || size > longestOutputMessage)
        return;

    const juce::ScopedLock sl (outputLock);
    const int total = lengthBytes + size;

    if (outputFifo.getFreeSpace() < total)
        return;

    int start1, size1, start2, size2;
    outputFifo.prepareToWrite (total, start1, size1, start2, size2);

    for (int i = 0; i < total; ++i)
    {
        const auto byte = i == 0 ? (juce::uint8) (size >> 8)
                        : i == 1 ? (juce::uint8) (size & 0xff)
                                 : data[i - lengthBytes];
        outputRing[(size_t) (i < size1 ? start1 + i : start2 + i - size1)] = byte;
    }

    outputFifo.finishedWrite (total);
}

void MidiPlayerOutput::takeOutput (juce::MidiBuffer& blockMidi) noexcept
{
    juce::uint8 message[longestOutputMessage];

    // Whole messages only: a writer commits a message's length and bytes at once.
    while (outputFifo.getNumReady() >= lengthBytes)
    {
        int start1, size1, start2, size2;
        outputFifo.prepareToRead (outputFifo.getNumReady(), start1, size1, start2, size2);

        auto byteAt = [&] (int i) { return outputRing[(size_t) (i < size1 ? start1 + i : start2 + i - size1)]; };

        const int size = (byteAt (0) << 8) | byteAt (1);

        for (int i = 0; i < size; ++i)
            message[i] = byteAt (lengthBytes + i);

        outputFifo.finishedRead (lengthBytes + size);
        blockMidi.addEvent (message, size, 1);
    }
}
