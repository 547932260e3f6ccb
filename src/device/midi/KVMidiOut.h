#pragma once

#include "KVMidiPort.h"
#include "MidiDeviceSystem.h"

/** An output port opened by its device name. */
class KVMidiOut : public KVMidiPort
{
public:
    KVMidiOut (NotificationHost* owner, const juce::String& name);

    /** Releases the device without telling the owner, which may already be
        half destroyed.
    */
    ~KVMidiOut() override;

    /** Opens the first output whose name equals the configured one, ignoring case. */
    bool open();

    void close();

    bool isOpen() const noexcept                     { return output != nullptr; }

    /** The open device to send on; null while closed. */
    MidiOutputDevice* getOutput() const noexcept     { return output.get(); }

    /** True when the device vanished, or moved and could not be reopened at
        its new place; a moved device is closed and reopened.
    */
    bool checkDeviceLost();

    /** Whether the configured name is no longer at the recorded index. Closes
        nothing; a closed port counts as missing.
    */
    bool isDeviceMissing();

private:
    std::unique_ptr<MidiOutputDevice> output;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVMidiOut)
};
