#pragma once

#include "device/midi/VirtualMidiDevices.h"

/** Installs a fresh virtual device list as the system's MIDI devices for the
    lifetime of this object. Close every port using it before it goes.
*/
class ScopedVirtualMidiDevices : public VirtualMidiDevices
{
public:
    ScopedVirtualMidiDevices()             { MidiDeviceSystem::install (this); }
    ~ScopedVirtualMidiDevices() override   { MidiDeviceSystem::install (nullptr); }
};
