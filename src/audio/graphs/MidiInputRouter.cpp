/*
 * Keeps a map of open MIDI inputs by name and forwards their messages, restamped, to one target.
 * Opening and closing change the map without a lock; the message handler does not touch it.
 */
#include "MidiInputRouter.h"

MidiInputRouter::MidiInputRouter (juce::MidiInputCallback& targetToUse)
    : target (targetToUse)
{
}

MidiInputRouter::~MidiInputRouter()
{
    disableAll();
}

bool MidiInputRouter::setEnabled (const juce::String& name, bool shouldBeEnabled)
{
    if (! shouldBeEnabled)
    {
        // Stopping waits for a delivery in progress, so the device goes before the entry.
        auto found = openInputs.find (name);

        if (found != openInputs.end())
        {
            found->second->stop();
            openInputs.erase (found);
        }

        return true;
    }

    // Opening an input twice is harmless: the device already running is kept.
    if (isEnabled (name))
        return true;

    auto& system = MidiDeviceSystem::get();
    const int index = system.getInputNames().indexOf (name);

    if (index < 0)
        return false;

    auto device = system.openInput (index, this);

    if (device == nullptr)
        return false;

    // Messages may arrive before the map entry exists, which is fine because the handler does not
    // look itself up.
    device->start();
    openInputs[name] = std::move (device);
    return true;
}

bool MidiInputRouter::isEnabled (const juce::String& name) const
{
    return openInputs.find (name) != openInputs.end();
}

void MidiInputRouter::disableAll()
{
    // Each device is stopped before the map is cleared, so none is delivering when it is
    // destroyed.
    for (auto& entry : openInputs)
        entry.second->stop();

    openInputs.clear();
}

void MidiInputRouter::handleIncomingMidiMessage (MidiInputDevice*, const juce::MidiMessage& message)
{
    // The message is const, so a copy takes the new time. The source goes on as null because it is
    // not a JUCE input, and the target cannot tell inputs apart.
    juce::MidiMessage stamped (message);
    stamped.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    target.handleIncomingMidiMessage (nullptr, stamped);
}
