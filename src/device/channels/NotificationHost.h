#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class KVMidiPort;
class KVMessage;

/** What the MIDI ports and channels tell the object that owns them: ports
    opening and closing, device events, and lines for the communication log.
*/
class NotificationHost
{
public:
    virtual ~NotificationHost() = default;

    /** Codes passed to portStateChanged. */
    enum PortState
    {
        outputOpened = 2,
        outputClosed = 3,
        inputOpened  = 4,
        inputClosed  = 5
    };

    /** A port opened or closed; the port is known by the address of its KVMidiPort part. */
    virtual void portStateChanged (KVMidiPort* port, int code) = 0;

    /** Kinds passed to deviceEvent by the command channel when the system's
        MIDI device list changes.
    */
    enum DeviceEvent
    {
        deviceAppeared  = 0,
        deviceWentAway  = 1
    };

    /** A device event of kind 0 or 1; the owners decide what each kind means. */
    virtual void deviceEvent (void* source, int kind) = 0;

    /** Appends prefix, a space and the message's bytes as lowercase hex pairs
        separated by single spaces, when the log is on.
    */
    virtual void logMidiMessage (const juce::MidiMessage& message, const juce::String& prefix) = 0;

    /** Appends prefix, a space and the queued message's text form, when the
        log is on; nothing for a null message.
    */
    virtual void logMessage (KVMessage* message, const juce::String& prefix) = 0;

    /** Appends the text when the log is on. */
    virtual void logText (const juce::String& text) = 0;

    virtual bool isComLogOn() = 0;
};
