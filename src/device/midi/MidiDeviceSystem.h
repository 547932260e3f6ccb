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

    The ports poll the lists on their timers, so the lists are kept here and
    read from the system again only after the system announced a change or
    once they are older than maxListAgeMs: asking the system itself can be
    costly (on Linux every question opens the ALSA sequencer).

    The program uses JUCE's devices unless another system is installed; tests
    and the hardware simulator install VirtualMidiDevices.
*/
class MidiDeviceSystem
{
public:
    virtual ~MidiDeviceSystem() = default;

    /** The input and output device names in system order. */
    juce::StringArray getInputNames();
    juce::StringArray getOutputNames();

    /** Opens the input at that index of getInputNames, delivering to the
        callback once started; null when it cannot be opened.
    */
    virtual std::unique_ptr<MidiInputDevice> openInput (int index, MidiInputDeviceCallback* callback) = 0;

    /** Opens the output at that index of getOutputNames; null when it cannot
        be opened. An implementation may throw KVException.
    */
    virtual std::unique_ptr<MidiOutputDevice> openOutput (int index) = 0;

    /** How long the lists are trusted without a change notice from the system. */
    static constexpr juce::uint32 maxListAgeMs = 3000;

    /** The system in use: JUCE's unless a replacement is installed. */
    static MidiDeviceSystem& get();

    /** Installs a replacement; nullptr restores JUCE's devices. The caller keeps
        ownership and must uninstall it (and close every port using it) before
        deleting it.
    */
    static void install (MidiDeviceSystem* replacement) noexcept;

protected:
    /** Asks the system itself for its device names. */
    virtual juce::StringArray readInputNames() = 0;
    virtual juce::StringArray readOutputNames() = 0;

    /** The system's lists changed: they are read again when next asked for,
        and the device watch hears of it. Safe on any thread.
    */
    void devicesChanged();

    /** The names getInputNames or getOutputNames last returned. */
    juce::StringArray getKnownInputNames() const;
    juce::StringArray getKnownOutputNames() const;

private:
    void refreshIfStale();

    mutable juce::CriticalSection cacheLock;
    juce::StringArray inputNames, outputNames;
    juce::uint32 readAt = 0;
    bool stale = true;
};

/** The system's MIDI devices through juce::MidiInput and juce::MidiOutput. */
class JuceMidiDeviceSystem : public MidiDeviceSystem
{
public:
    std::unique_ptr<MidiInputDevice> openInput (int index, MidiInputDeviceCallback* callback) override;
    std::unique_ptr<MidiOutputDevice> openOutput (int index) override;

protected:
    juce::StringArray readInputNames() override;
    juce::StringArray readOutputNames() override;

private:
    bool isKnownAt (const juce::Array<juce::MidiDeviceInfo>& devices, int index, const juce::StringArray& knownNames);
};
