/*
 * Opens a MIDI output by name and follows it when its place in the system's list changes. The
 * recorded index ties the open device to that list, and checkDeviceLost compares the two.
 */
#include "KVMidiOut.h"
#include "device/messages/KVException.h"
#include "base/KVLog.h"

KVMidiOut::KVMidiOut (NotificationHost* ownerToTell, const juce::String& name)
    : KVMidiPort (ownerToTell, name)
{
}

KVMidiOut::~KVMidiOut() = default;

bool KVMidiOut::open()
{
    if (isOpen())
        return true;

    auto& system = MidiDeviceSystem::get();
    const auto index = firstIndexIn (system.getOutputNames());

    if (index < 0)
        return false;

    try
    {
        output = system.openOutput (index);

        if (output == nullptr)
            return false;

        deviceIndex = index;
        tellOwner (NotificationHost::outputOpened);
        return true;
    }
    catch (const KVException& e)
    {
        logWithTimestamp ("KVMidiOut::open() Exception err: " + juce::String (e.getCode()) + ":"
                          + e.getMessage());
    }

    // Reached only after a caught exception; false if opening the device threw, as nothing was
    // assigned.
    return isOpen();
}

void KVMidiOut::close()
{
    if (! isOpen())
        return;

    output.reset();
    // An index of -1 never matches a name, which makes isDeviceMissing true for a closed port.
    deviceIndex = -1;
    tellOwner (NotificationHost::outputClosed);
}

bool KVMidiOut::checkDeviceLost()
{
    if (! isOpen())
        return false;

    const auto names = MidiDeviceSystem::get().getOutputNames();

    if (isNamedAt (names, deviceIndex))
        return false;

    const bool movedElsewhere = firstIndexIn (names) >= 0;
    close();

    // The owner hears of a close and then an open, but a successful reopening is not reported as a
    // loss.
    if (movedElsewhere)
        return ! open();

    return true;
}

bool KVMidiOut::isDeviceMissing()
{
    return ! isNamedAt (MidiDeviceSystem::get().getOutputNames(), deviceIndex);
}
