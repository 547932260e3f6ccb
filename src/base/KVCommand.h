#pragma once

#include <juce_core/juce_core.h>

/** The names and arguments of the notifications that a device message raises
    when it succeeds and when it finally fails. A notification is posted only
    when its name is not empty.

    The command processor's queue reuses this type for queued notifications,
    where only the success name and argument are used (name and argument).
*/
class KVCommand
{
public:
    KVCommand() = default;

    KVCommand (const juce::String& successNameToUse, const juce::String& successArgumentToUse,
               const juce::String& failureNameToUse = {}, const juce::String& failureArgumentToUse = {})
        : successName (successNameToUse), successArgument (successArgumentToUse),
          failureName (failureNameToUse), failureArgument (failureArgumentToUse)
    {
    }

    virtual ~KVCommand() = default;

    juce::String successName, successArgument;
    juce::String failureName, failureArgument;

private:
    JUCE_LEAK_DETECTOR (KVCommand)
};
