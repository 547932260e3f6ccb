#pragma once

#include <juce_core/juce_core.h>

/** What a child view of a patch window tells the window that owns it: a
    command word and an argument text. The owner implements it; the child
    keeps a pointer to its owner (which may be null, and then it sends
    nothing). Message thread only.

    A receiver whose reaction may delete the sender never acts inside the
    call: it remembers the argument and acts in a short one-shot timer.
*/
class CommandClient
{
public:
    virtual ~CommandClient() = default;

    /** A word the receiver does not know is ignored. */
    virtual void handleCommand (juce::String command, juce::String argument) = 0;
};
