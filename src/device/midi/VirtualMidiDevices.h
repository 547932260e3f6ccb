#pragma once

#include "MidiDeviceSystem.h"

#include <functional>
#include <memory>
#include <vector>

/** An in-process list of MIDI devices for tests and the hardware simulator.

    Devices can be added, removed and moved in the list, made to fail when
    opened, record what the program sends to them, and deliver input to the
    program on a delivery thread of their own, as a system's MIDI driver does.

    A peer that plays a piece of hardware adds the hardware's devices under
    their system names, hears what the program sends through an output's
    receiver, and answers by injecting into the matching input:

        auto toDevice   = devices.addOutput ("MIDIOUT2 (Quillon Korvelline)");
        auto fromDevice = devices.addInput ("MIDIIN2 (Quillon Korvelline)");
        toDevice->setReceiver ([fromDevice] (const juce::MidiMessage& m) { fromDevice->inject (reply (m)); });
*/
class VirtualMidiDevices : public MidiDeviceSystem
{
public:
    VirtualMidiDevices();
    ~VirtualMidiDevices() override;

    class DeliveryQueue;

    /** A device the program reads from. */
    class Input : public std::enable_shared_from_this<Input>
    {
    public:
        Input (const juce::String& name, std::shared_ptr<DeliveryQueue> queue);
        ~Input();

        const juce::String& getName() const noexcept     { return name; }

        /** Queues the message for delivery, on the delivery thread, to every
            opened and started connection of this device. Safe on any thread;
            a device no longer in the list delivers nothing.
        */
        void inject (const juce::MidiMessage& message);

        /** Queues raw bytes as one message, however short or malformed. */
        void injectBytes (std::initializer_list<int> bytes);

        /** Makes the next opens fail (return null). */
        void setFailOnOpen (bool shouldFail) noexcept     { failOnOpen = shouldFail; }

        /** Open connections not yet deleted. */
        int getNumOpenConnections() const noexcept        { return openConnections; }

    private:
        friend class VirtualMidiDevices;
        class Connection;

        void deliver (const juce::MidiMessage& message);

        const juce::String name;
        std::shared_ptr<DeliveryQueue> queue;
        std::atomic<bool> failOnOpen { false }, present { true };
        std::atomic<int> openConnections { 0 };

        juce::CriticalSection connectionLock;
        juce::Array<Connection*> startedConnections;

        JUCE_DECLARE_NON_COPYABLE (Input)
    };

    /** A device the program writes to. */
    class Output
    {
    public:
        explicit Output (const juce::String& name);

        const juce::String& getName() const noexcept     { return name; }

        /** Every message the program sent while the device was in the list. */
        std::vector<juce::MidiMessage> getSent() const;
        void clearSent();

        /** Called on the sending thread with each message sent to the device
            (not under any lock of the device).
        */
        void setReceiver (std::function<void (const juce::MidiMessage&)> receiver);

        enum class OpenFailure
        {
            none,
            returnsNull,
            throwsException   ///< throws KVException (code 7, "device refused")
        };

        void setFailOnOpen (OpenFailure failure) noexcept   { failOnOpen = failure; }

        int getNumOpenConnections() const noexcept           { return openConnections; }

    private:
        friend class VirtualMidiDevices;
        class Connection;

        void receive (const juce::MidiMessage& message);

        const juce::String name;
        std::atomic<OpenFailure> failOnOpen { OpenFailure::none };
        std::atomic<bool> present { true };
        std::atomic<int> openConnections { 0 };

        mutable juce::CriticalSection lock;
        std::vector<juce::MidiMessage> sent;
        std::function<void (const juce::MidiMessage&)> receiver;

        JUCE_DECLARE_NON_COPYABLE (Output)
    };

    /** Adds a device at that position of the list (-1: at the end). Each
        change to the list is announced to the system's device watch, as a
        system's MIDI driver announces a device plugged in or out.
    */
    std::shared_ptr<Input> addInput (const juce::String& name, int position = -1);
    std::shared_ptr<Output> addOutput (const juce::String& name, int position = -1);

    /** Removes a device from the list; open connections to it go dead. */
    void removeInput (const std::shared_ptr<Input>& device);
    void removeOutput (const std::shared_ptr<Output>& device);

    /** Moves a device to another position of the list. */
    void moveInput (const std::shared_ptr<Input>& device, int newPosition);
    void moveOutput (const std::shared_ptr<Output>& device, int newPosition);

    /** The first device of exactly that name in the list, or null. */
    std::shared_ptr<Input> findInput (const juce::String& name) const;
    std::shared_ptr<Output> findOutput (const juce::String& name) const;

    /** Waits until everything injected so far has been delivered. */
    bool waitUntilDelivered (int timeoutMs = 5000);

    // MidiDeviceSystem
    std::unique_ptr<MidiInputDevice> openInput (int index, MidiInputDeviceCallback* callback) override;
    std::unique_ptr<MidiOutputDevice> openOutput (int index) override;

protected:
    juce::StringArray readInputNames() override;
    juce::StringArray readOutputNames() override;

private:
    std::shared_ptr<DeliveryQueue> queue;

    mutable juce::CriticalSection listLock;
    std::vector<std::shared_ptr<Input>> inputs;
    std::vector<std::shared_ptr<Output>> outputs;

    JUCE_DECLARE_NON_COPYABLE (VirtualMidiDevices)
};
