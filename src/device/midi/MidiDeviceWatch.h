#pragma once

#include <juce_events/juce_events.h>

/** Tells its listeners, on the message thread, when a MIDI device appears in
    the system's lists or goes away from them.

    One watch serves the whole program while anyone holds it (through
    juce::SharedResourcePointer<MidiDeviceWatch>). It hears of changes from
    the system's change notices and also looks at the lists every
    MidiDeviceSystem::maxListAgeMs, for a system that announces nothing.
*/
class MidiDeviceWatch : private juce::AsyncUpdater,
                        private juce::Timer
{
public:
    MidiDeviceWatch();
    ~MidiDeviceWatch() override;

    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** At least one device appeared and/or at least one went away since the
            listeners last heard; a device that only moved in the list is neither.
        */
        virtual void midiDevicesChanged (bool someAppeared, bool someWentAway) = 0;
    };

    void addListener (Listener* listener)          { listeners.add (listener); }
    void removeListener (Listener* listener)       { listeners.remove (listener); }

    /** Compares the lists with those the listeners last heard of, and tells
        them of a difference at once. Message thread.
    */
    void check();

    /** The system's lists changed: the live watch, if any, checks them soon.
        Safe on any thread.
    */
    static void systemChanged();

private:
    void handleAsyncUpdate() override   { check(); }
    void timerCallback() override       { check(); }

    juce::StringArray knownInputs, knownOutputs;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (MidiDeviceWatch)
};
