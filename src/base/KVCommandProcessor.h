#pragma once

#include "KVCommand.h"

/** A queue of named notifications that may be posted from any thread (MIDI
    input, audio, timers) and are handed out one by one, first in first out,
    by the owner on the message thread.

    The lock is held only while a notification is appended or taken out, so a
    poster never waits for a handler and handlers may post again.
*/
class KVCommandProcessor
{
public:
    KVCommandProcessor() = default;

    /** Deletes every notification still queued without handling it. */
    virtual ~KVCommandProcessor();

    /** Called by processCommands for each queued notification, in order. */
    virtual void handleCommand (const juce::String& name, const juce::String& argument) = 0;

    /** Queues a notification; safe on any thread. Triggers nothing. */
    void postCommand (const juce::String& name, const juce::String& argument);

    /** Drains the queue, calling handleCommand without the lock held. A
        notification posted meanwhile (by a handler or another thread) is
        handled in the same call, after those queued before it.
    */
    void processCommands();

private:
    juce::CriticalSection queueLock;
    juce::OwnedArray<KVCommand> queue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVCommandProcessor)
};
