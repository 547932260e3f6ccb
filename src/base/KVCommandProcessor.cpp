/*
 * Appends and removes notifications under the lock but handles them outside it. Draining ends only
 * at an empty queue, so a handler that always posts again keeps it running.
 */
#include "KVCommandProcessor.h"

KVCommandProcessor::~KVCommandProcessor()
{
    const juce::ScopedLock sl (queueLock);
    queue.clear();
}

void KVCommandProcessor::postCommand (const juce::String& name, const juce::String& argument)
{
    auto command = std::make_unique<KVCommand> (name, argument);

    const juce::ScopedLock sl (queueLock);
    queue.add (command.release());
}

void KVCommandProcessor::processCommands()
{
    for (;;)
    {
        std::unique_ptr<KVCommand> head;

        {
            const juce::ScopedLock sl (queueLock);

            if (queue.isEmpty())
                return;

            // Ownership moves to head, which deletes the command after its handler returns.
            head.reset (queue.removeAndReturn (0));
        }

        handleCommand (head->successName, head->successArgument);
    }
}
