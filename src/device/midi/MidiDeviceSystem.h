#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

class MidiInputDevice;

/** Receives what an open input device delivers, on the device's own thread. */
class MidiInputDeviceCallback
{
public:
    virtual ~MidiInputDeviceCallback() = default;

    /** source is the open device that delivered the message. */
    virtual void handleIncomingMidiMessage (MidiInputDevice* source, const juce::MidiMessage& message) = 0;

    virtual void handlePartialSysexMessage (MidiInputDevice* source, const juce::uint8* data,
                                            int numBytesSoFar, double timestamp)
    {
        juce::ignoreUnused (source, data, numBytesSoFar, timestamp);
    }
};

/** An open MIDI input. Delivery to the callback begins with start(); once
    stop() or the destructor returns, no callback is running or will run.
*/
class MidiInputDevice
{
public:
    virtual ~MidiInputDevice() = default;

    virtual juce::String getName() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

/** An open MIDI output. */
class MidiOutputDevice
{
public:
    virtual ~MidiOutputDevice() = default;

    virtual juce::String getName() const = 0;
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
};

/** The system's MIDI devices as the ports see them: names in system order,
    opened by their index in that order.

    The program uses JUCE's devices unless another system is installed; tests
    and the hardware simulator install VirtualMidiDevices.
*/
class MidiDeviceSystem
{
public:
    virtual ~MidiDeviceSystem() = default;

    virtual juce::StringArray getInputNames() = 0;
    virtual juce::StringArray getOutputNames() = 0;

    /** Opens the input at that index of getInputNames, delivering to the
        callback once started; null when it cannot be opened.
    */
    virtual std::unique_ptr<MidiInputDevice> openInput (int index, MidiInputDeviceCallback* callback) = 0;

    /** Opens the output at that index of getOutputNames; null when it cannot
        be opened. An implementation may throw KVException.
    */
    virtual std::unique_ptr<MidiOutputDevice> openOutput (int index) = 0;

    /** The system in use: JUCE's unless a replacement is installed. */
    static MidiDeviceSystem& get();

    /** Installs a replacement; nullptr restores JUCE's devices. The caller keeps
        ownership and must uninstall it (and close every port using it) before
        deleting it.
    */
    static void install (MidiDeviceSystem* replacement) noexcept;
};

/** The system's MIDI devices through juce::MidiInput and juce::MidiOutput. */
class JuceMidiDeviceSystem : public MidiDeviceSystem
{
public:
    juce::StringArray getInputNames() override;
    juce::StringArray getOutputNames() override;
    std::unique_ptr<MidiInputDevice> openInput (int index, MidiInputDeviceCallback* callback) override;
    std::unique_ptr<MidiOutputDevice> openOutput (int index) override;
};
