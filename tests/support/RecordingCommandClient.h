#pragma once

#include "ui/library/KVCommandClient.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The owner of a library view in tests: hands the view the processor's
    context and records each command word it is sent, as "word" or
    "word argument".
*/
struct RecordingCommandClient : juce::Component,
                                KVCommandClient
{
    explicit RecordingCommandClient (KVContext* context = nullptr)     { setContext (context); }

    void handleCommand (juce::String command, juce::String argument) override
    {
        commands.add (command + (argument.isNotEmpty() ? " " + argument : juce::String()));
    }

    juce::StringArray commands;
};
