/*
 * Opens a MIDI input by name and collects its messages until the owner takes them. The open device
 * pointer is the shared state: it tells whether the port is open and which source is accepted. The
 * lock guards only the pending events, which the device's thread fills and takeIncoming empties.
 */
#include "KVMidiIn.h"

KVMidiIn::KVMidiIn (NotificationHost* ownerToTell, const juce::String& name)
    : KVMidiPort (ownerToTell, name)
{
}

KVMidiIn::~KVMidiIn()
{
    if (input != nullptr)
        input->stop();

    openDevice = nullptr;
    input.reset();
}

bool KVMidiIn::open (const juce::String& name)
{
    if (isOpen())
        return true;

    if (name.isNotEmpty())
        portName = name;

    auto& system = MidiDeviceSystem::get();
    const auto index = firstIndexIn (system.getInputNames());

    if (index < 0)
        return false;

    // A hosted callback, when set, is handed to the device in place of this port.
    auto* callback = getHostedCallback() != nullptr ? getHostedCallback()
                                                    : static_cast<MidiInputDeviceCallback*> (this);
    auto device = system.openInput (index, callback);

    if (device == nullptr)
        return false;

    input = std::move (device);
    deviceIndex = index;
    // Set before starting, because the handler drops messages from a source that is not the open
    // device, and the first ones could be lost.
    openDevice = input.get();
    input->start();

    tellOwner (NotificationHost::inputOpened);
    return true;
}

void KVMidiIn::close()
{
    if (portName.isEmpty() || ! isOpen())
        return;

    // Stopping comes first: once it returns no callback can add events behind the clearing below.
    input->stop();
    openDevice = nullptr;

    {
        const juce::ScopedLock sl (lock);
        pendingEvents.clear();
    }

    input.reset();
    tellOwner (NotificationHost::inputClosed);
}

void KVMidiIn::takeIncoming (juce::MidiBuffer& buffer)
{
    const juce::ScopedLock sl (lock);

    for (const auto metadata : pendingEvents)
        buffer.addEvent (metadata.data, metadata.numBytes, 1);

    pendingEvents.clear();
}

bool KVMidiIn::checkDeviceLost()
{
    if (! isOpen())
        return false;

    if (isNamedAt (MidiDeviceSystem::get().getInputNames(), deviceIndex))
        return false;

    close();
    return true;
}

void KVMidiIn::handleIncomingMidiMessage (MidiInputDevice* source, const juce::MidiMessage& message)
{
    if (source == nullptr || source != openDevice.load())
        return;

    const juce::ScopedLock sl (lock);
    pendingEvents.addEvent (message.getRawData(), message.getRawDataSize(), 0);
}
