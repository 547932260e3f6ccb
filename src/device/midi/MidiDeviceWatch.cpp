/*
 * Compares the system's MIDI device names with the last ones seen and tells listeners what
 * differs. The timer and change notices both end in check(); a notice reaches the current watch
 * through a global pointer under liveWatchLock and becomes an asynchronous update.
 */
#include "MidiDeviceWatch.h"

#include "MidiDeviceSystem.h"

#include <map>

namespace
{
    juce::CriticalSection liveWatchLock;
    MidiDeviceWatch* liveWatch = nullptr;

    /** Whether some name occurs more often in a than in b. */
    bool hasNameMissingFrom (const juce::StringArray& a, const juce::StringArray& b)
    {
        // Counts, not a set, so equal names matter: with a = {X, X} and b = {X}, the second X
        // takes its count to -1.
        std::map<juce::String, int> counts;

        for (auto& name : b)
            ++counts[name];

        for (auto& name : a)
            if (--counts[name] < 0)
                return true;

        return false;
    }
}

MidiDeviceWatch::MidiDeviceWatch()
{
    auto& system = MidiDeviceSystem::get();
    knownInputs = system.getInputNames();
    knownOutputs = system.getOutputNames();

    {
        const juce::ScopedLock sl (liveWatchLock);
        liveWatch = this;
    }

    startTimer ((int) MidiDeviceSystem::maxListAgeMs);
}

MidiDeviceWatch::~MidiDeviceWatch()
{
    {
        // Done before cancelPendingUpdate(), so no notice can queue an update after the cancel.
        const juce::ScopedLock sl (liveWatchLock);

        if (liveWatch == this)
            liveWatch = nullptr;
    }

    stopTimer();
    cancelPendingUpdate();
}

void MidiDeviceWatch::check()
{
    auto& system = MidiDeviceSystem::get();
    const auto inputs = system.getInputNames();
    const auto outputs = system.getOutputNames();

    const bool appeared = hasNameMissingFrom (inputs, knownInputs) || hasNameMissingFrom (outputs, knownOutputs);
    const bool wentAway = hasNameMissingFrom (knownInputs, inputs) || hasNameMissingFrom (knownOutputs, outputs);

    // Stored before the listeners run, so a listener that calls check() compares against the new
    // lists.
    knownInputs = inputs;
    knownOutputs = outputs;

    if (appeared || wentAway)
        listeners.call ([&] (Listener& l) { l.midiDevicesChanged (appeared, wentAway); });
}

void MidiDeviceWatch::systemChanged()
{
    const juce::ScopedLock sl (liveWatchLock);

    if (liveWatch != nullptr)
        liveWatch->triggerAsyncUpdate();
}
