#pragma once

#include "device/midi/MidiDeviceSystem.h"

/** Lets another object receive an input port's MIDI in the port's place. The
    program's ports leave it empty, so each port is its own callback.
*/
class HostedClient
{
public:
    virtual ~HostedClient() = default;

    void setHostedCallback (MidiInputDeviceCallback* callback) noexcept   { hostedCallback = callback; }
    MidiInputDeviceCallback* getHostedCallback() const noexcept         { return hostedCallback; }

private:
    MidiInputDeviceCallback* hostedCallback = nullptr;
};
