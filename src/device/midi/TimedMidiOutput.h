#pragma once

#include "MidiDeviceSystem.h"

#include <vector>

/** An open MIDI output with a background thread that sends timed blocks of
    messages when they fall due on the replaceable clock's millisecond counter.

    Queuing a block allocates nothing while the queue has room (messages that
    do not fit are dropped), so the audio thread may queue; the sending thread
    writes to the device.
*/
class TimedMidiOutput : private juce::Thread
{
public:
    /** Wraps an open device; the queue holds up to capacity messages. */
    explicit TimedMidiOutput (std::unique_ptr<MidiOutputDevice> device, int capacity = 4096);

    /** Stops the sending thread (waiting up to 5000 ms) before the device goes. */
    ~TimedMidiOutput() override;

    juce::String getName() const    { return device->getName(); }

    void startBackgroundThread();

    /** Stops sending, waiting at most that long for the thread. */
    void stopBackgroundThread();

    bool isBackgroundThreadRunning() const   { return isThreadRunning(); }

    /** Drops every message not sent yet. */
    void clearAllPendingMessages();

    /** Queues the block: each message falls due at the start counter plus its
        sample position at the sample rate.
    */
    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt,
                              double samplesPerSecond);

    int getNumPendingMessages() const;

private:
    struct Pending
    {
        juce::uint32 due = 0;
        juce::MidiMessage message;
    };

    void run() override;

    std::unique_ptr<MidiOutputDevice> device;
    mutable juce::CriticalSection pendingLock;
    std::vector<Pending> pending;
    const size_t capacity;

    JUCE_DECLARE_NON_COPYABLE (TimedMidiOutput)
};
