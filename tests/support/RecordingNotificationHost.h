/*
 * Keeps what the code under test reports to its notification host, so that a test can check it
 * afterwards. Port changes, device events and log lines go into three separate lists. One lock
 * guards them all, so reports and reads may come from different threads. Taking the port changes
 * empties their list, while device events and log lines are copied out and stay.
 */
#pragma once

#include "device/channels/NotificationHost.h"
#include "device/messages/KVMessage.h"

#include <vector>

/** A NotificationHost that records port changes and communication-log lines. */
class RecordingNotificationHost : public NotificationHost
{
public:
    struct PortChange
    {
        KVMidiPort* port;
        int code;
        bool operator== (const PortChange& o) const   { return port == o.port && code == o.code; }
    };

    void portStateChanged (KVMidiPort* port, int code) override
    {
        const juce::ScopedLock sl (lock);
        portChanges.push_back ({ port, code });
    }

    void deviceEvent (void*, int kind) override
    {
        const juce::ScopedLock sl (lock);
        deviceEvents.push_back (kind);
    }

    void logMidiMessage (const juce::MidiMessage& message, const juce::String& prefix) override
    {
        /* Puts the raw bytes in hex after the prefix: with the prefix "In", the bytes 90 3c 7f are
           logged as "In 90 3c 7f". */
        addLine (prefix + " " + juce::String::toHexString (message.getRawData(), message.getRawDataSize()));
    }

    void logMessage (KVMessage* message, const juce::String& prefix) override
    {
        /* A null message leaves no line in the log. */
        if (message != nullptr)
            addLine (prefix + " " + message->toString());
    }

    void logText (const juce::String& text) override   { addLine (text); }
    bool isComLogOn() override                          { return true; }

    std::vector<PortChange> takePortChanges()
    {
        const juce::ScopedLock sl (lock);
        /* Swaps in an empty list under the lock, so the next call returns only what was added
           since. */
        return std::exchange (portChanges, {});
    }

    std::vector<int> getDeviceEvents() const
    {
        const juce::ScopedLock sl (lock);
        return deviceEvents;
    }

    juce::StringArray getLog() const
    {
        const juce::ScopedLock sl (lock);
        return log;
    }

private:
    void addLine (const juce::String& line)
    {
        const juce::ScopedLock sl (lock);
        log.add (line);
    }

    mutable juce::CriticalSection lock;
    std::vector<PortChange> portChanges;
    std::vector<int> deviceEvents;
    juce::StringArray log;
};

inline std::ostream& operator<< (std::ostream& os, const RecordingNotificationHost::PortChange& c)
{
    return os << "{" << (const void*) c.port << ", " << c.code << "}";
}
