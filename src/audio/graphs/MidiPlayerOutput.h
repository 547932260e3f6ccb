#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <vector>

/** Plays a standard MIDI file into the processor's own MIDI stream, for the
    audition of a patch.

    A background thread ("midi out") keeps a time-ordered queue of messages
    and, as each falls due on the replaceable clock's millisecond counter,
    hands it to the output, from which the block processing takes it into the
    next audio block. When playback ends, by itself or by stop, listeners get
    a change message.

    The output is a single-reader ring of messages: the producers (the thread
    and stop) write under their own lock, and the block processing reads
    without any lock and without allocating.
*/
class MidiPlayerOutput : public juce::Thread,
                         public juce::ChangeBroadcaster
{
public:
    explicit MidiPlayerOutput (const juce::String& threadName = "midi out");

    /** Stops the thread, waiting up to 100 ms. */
    ~MidiPlayerOutput() override;

    /** Stops what plays: the thread ends, the queue is emptied and on every
        channel the output gets a centred pitch bend, all-notes-off and
        reset-all-controllers, even when nothing was playing.
    */
    void stop();

    /** Stops, then plays the file from 50 ms from now; a file that cannot be
        read plays nothing.
    */
    void playFile (const juce::File& file);

    /** Queues every event of the buffer, each due at the start counter plus
        its position at the given positions per second, and wakes the thread.
    */
    virtual void sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt,
                                      double positionsPerSecond);

    /** Drops every queued message and tells the listeners. */
    virtual void clearAllPendingMessages();

    virtual void startBackgroundThread();

    /** Asks the thread to stop and waits up to 5000 ms for it. */
    virtual void stopBackgroundThread();

    /** Moves every due message into the block's MIDI at sample position 1.
        Called by the block processing: takes no lock and allocates nothing
        while the block's buffer has room.
    */
    void takeOutput (juce::MidiBuffer& blockMidi) noexcept;

    /** The events of a standard MIDI file merged into one buffer (tracks in
        file order, positions in ticks) and the ticks per second they play
        at. False when the stream is not a MIDI file; the buffer is then empty.
    */
    static bool readFile (juce::InputStream& stream, juce::MidiBuffer& merged, double& ticksPerSecond);

    /** The due times of the queued messages, in queue order. */
    std::vector<double> getPendingDueTimes() const;

protected:
    void run() override;

private:
    struct PendingMessage;

    /** Adds a message to the output ring; dropped when the ring is full. */
    void addToOutput (const juce::uint8* data, int size);

    /** Waits until the clock's counter reaches the time or the thread is asked to stop. */
    void waitUntil (juce::int64 counterTime);

    juce::CriticalSection queueLock;
    PendingMessage* firstPending = nullptr;
    PendingMessage* endMarker = nullptr;
    juce::uint32 blockNumber = 0;

    // The output: length-prefixed messages in a byte ring, one reader.
    juce::CriticalSection outputLock;
    juce::AbstractFifo outputFifo;
    std::vector<juce::uint8> outputRing;

    JUCE_DECLARE_NON_COPYABLE (MidiPlayerOutput)
};
