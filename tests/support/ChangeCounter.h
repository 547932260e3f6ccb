#pragma once

#include <juce_events/juce_events.h>

/** Counts the change messages of one broadcaster, listening for as long as it lives. */
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b)   { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override                                                 { broadcaster.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override           { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};
