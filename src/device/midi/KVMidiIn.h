#pragma once

#include "device/channels/HostedClient.h"
#include "KVMidiPort.h"

#include <atomic>

/** An input port opened by its device name. The MIDI input thread only
    appends what arrives to a pending buffer under the port's lock; the owner
    drains it with takeIncoming on the thread that processes the hardware's input.
*/
class KVMidiIn : public KVMidiPort,
                 public HostedClient,
                 public MidiInputDeviceCallback
{
public:
    KVMidiIn (NotificationHost* owner, const juce::String& name);

    /** Releases the device without telling the owner, which may already be
        half destroyed.
    */
    ~KVMidiIn() override;

    /** Opens the first input whose name equals the configured one, ignoring
        case; a non-empty name replaces the configured one first. When that
        device fails to open, no later entry is tried.
    */
    bool open (const juce::String& name = {});

    /** Stops and closes the input, dropping what was not taken yet. */
    void close();

    /** Safe on any thread, so the input-handling thread may ask before taking. */
    bool isOpen() const noexcept   { return openDevice.load() != nullptr; }

    /** The device delivering to this port while it is open, else null. */
    MidiInputDevice* getOpenDevice() const noexcept   { return openDevice.load(); }

    /** Moves every pending event into the buffer at sample position 1, in
        arrival order, and empties the pending events.
    */
    void takeIncoming (juce::MidiBuffer& buffer);

    /** True (and the port closed) when the device is no longer at the index
        it was opened at; false while closed or still in place.
    */
    bool checkDeviceLost();

    void handleIncomingMidiMessage (MidiInputDevice* source, const juce::MidiMessage& message) override;
    void handlePartialSysexMessage (MidiInputDevice*, const juce::uint8*, int, double) override {}

private:
    std::unique_ptr<MidiInputDevice> input;
    std::atomic<MidiInputDevice*> openDevice { nullptr };   // input.get() while started

    juce::CriticalSection lock;
    juce::MidiBuffer pendingEvents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVMidiIn)
};
