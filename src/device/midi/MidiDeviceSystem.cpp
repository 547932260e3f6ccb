/*
 * Gives the ports one view of the system's MIDI devices, with JUCE behind it unless a replacement
 * is installed. Names are cached under a lock and refreshed when stale or too old. A port picks an
 * index from those names, and opening reads the system's current list and checks that the same
 * name is still there. The adapters then wrap the JUCE device so that ports see only the abstract
 * input and output.
 */
#include "MidiDeviceSystem.h"

#include "MidiDeviceWatch.h"
#include "base/KVClock.h"

#include <atomic>

namespace
{
    std::atomic<MidiDeviceSystem*> installedSystem { nullptr };

    juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        juce::StringArray names;

        for (auto& info : devices)
            names.add (info.name);

        return names;
    }

    // Adapts a JUCE input to the port's interface. Opening can fail in the constructor, so isOpen
    // must be asked before the other methods, which use the input unchecked. The callback is held
    // by reference and must outlive this object.
    class JuceInput final : public MidiInputDevice,
                            private juce::MidiInputCallback
    {
    public:
        JuceInput (const juce::MidiDeviceInfo& info, MidiInputDeviceCallback& callbackToUse)
            : callback (callbackToUse)
        {
            input = juce::MidiInput::openDevice (info.identifier, this);
        }

        ~JuceInput() override
        {
            // Stopped while the members are still whole, since a running callback reads the input
            // pointer.
            if (input != nullptr)
                input->stop();
        }

        bool isOpen() const noexcept              { return input != nullptr; }
        juce::String getName() const override     { return input->getName(); }
        void start() override                     { input->start(); }
        void stop() override                      { input->stop(); }

    private:
        void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override
        {
            // JUCE's source is translated into this adapter, the pointer that the port knows. A
            // foreign source becomes null, which KVMidiIn ignores.
            callback.handleIncomingMidiMessage (source == input.get() ? this : nullptr, message);
        }

        void handlePartialSysexMessage (juce::MidiInput* source, const juce::uint8* data,
                                        int numBytesSoFar, double timestamp) override
        {
            callback.handlePartialSysexMessage (source == input.get() ? this : nullptr,
                                                data, numBytesSoFar, timestamp);
        }

        MidiInputDeviceCallback& callback;
        std::unique_ptr<juce::MidiInput> input;
    };

    class JuceOutput final : public MidiOutputDevice
    {
    public:
        // The output must not be null, as the methods use it unchecked; openOutput creates this
        // only after a successful opening.
        explicit JuceOutput (std::unique_ptr<juce::MidiOutput> o) : output (std::move (o)) {}

        juce::String getName() const override                           { return output->getName(); }
        void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }

    private:
        std::unique_ptr<juce::MidiOutput> output;
    };
}

MidiDeviceSystem& MidiDeviceSystem::get()
{
    if (auto* replacement = installedSystem.load())
        return *replacement;

    // Created on the first call that finds no replacement, and kept until the program ends.
    static JuceMidiDeviceSystem juceSystem;
    return juceSystem;
}

void MidiDeviceSystem::install (MidiDeviceSystem* replacement) noexcept
{
    // A replacement's cached names are marked stale as well, so they are read afresh; for null
    // only the watch is told.
    if (replacement != nullptr)
        replacement->devicesChanged();
    else
        MidiDeviceWatch::systemChanged();

    installedSystem = replacement;
}

juce::StringArray MidiDeviceSystem::getInputNames()
{
    // Held through the refresh, so other threads wait instead of seeing one list renewed and the
    // other old.
    const juce::ScopedLock sl (cacheLock);
    refreshIfStale();
    return inputNames;
}

juce::StringArray MidiDeviceSystem::getOutputNames()
{
    const juce::ScopedLock sl (cacheLock);
    refreshIfStale();
    return outputNames;
}

juce::StringArray MidiDeviceSystem::getKnownInputNames() const
{
    // Deliberately no refresh: an index must be checked against the list it was taken from, not a
    // newer one.
    const juce::ScopedLock sl (cacheLock);
    return inputNames;
}

juce::StringArray MidiDeviceSystem::getKnownOutputNames() const
{
    const juce::ScopedLock sl (cacheLock);
    return outputNames;
}

void MidiDeviceSystem::devicesChanged()
{
    {
        // Released before the watch is told, so this call does not hold the lock while others
        // react.
        const juce::ScopedLock sl (cacheLock);
        stale = true;
    }

    MidiDeviceWatch::systemChanged();
}

void MidiDeviceSystem::refreshIfStale()
{
    const auto now = KVClock::counter();

    // With names read at 1000, a question at 3999 uses the cache and one at 4000 reads again. The
    // first question always reads, because the lists start out stale.
    if (! stale && now - readAt < maxListAgeMs)
        return;

    // Both lists are read together, so a single time and a single flag serve for both.
    inputNames = readInputNames();
    outputNames = readOutputNames();
    readAt = now;
    stale = false;
}

//==============================================================================
juce::StringArray JuceMidiDeviceSystem::readInputNames()
{
    return namesOf (juce::MidiInput::getAvailableDevices());
}

juce::StringArray JuceMidiDeviceSystem::readOutputNames()
{
    return namesOf (juce::MidiOutput::getAvailableDevices());
}

bool JuceMidiDeviceSystem::isKnownAt (const juce::Array<juce::MidiDeviceInfo>& devices, int index,
                                      const juce::StringArray& knownNames)
{
    if (! juce::isPositiveAndBelow (index, devices.size()))
        return false;

    // The ports open by the index in the list they read; a list that changed
    // since then names another device there.
    if (devices.getReference (index).name != knownNames[index])
    {
        // Marking the lists stale lets the next question find the device's new index; this attempt
        // simply fails.
        devicesChanged();
        return false;
    }

    return true;
}

std::unique_ptr<MidiInputDevice> JuceMidiDeviceSystem::openInput (int index, MidiInputDeviceCallback* callback)
{
    // Read directly from the system because the cache keeps only names, while opening needs the
    // device's identifier.
    const auto devices = juce::MidiInput::getAvailableDevices();

    if (callback == nullptr || ! isKnownAt (devices, index, getKnownInputNames()))
        return {};

    auto input = std::make_unique<JuceInput> (devices.getReference (index), *callback);

    // The adapter exists even when JUCE could not open the device, so it is discarded here and the
    // caller gets null.
    if (! input->isOpen())
        return {};

    return input;
}

std::unique_ptr<MidiOutputDevice> JuceMidiDeviceSystem::openOutput (int index)
{
    const auto devices = juce::MidiOutput::getAvailableDevices();

    if (! isKnownAt (devices, index, getKnownOutputNames()))
        return {};

    if (auto output = juce::MidiOutput::openDevice (devices.getReference (index).identifier))
        return std::make_unique<JuceOutput> (std::move (output));

    return {};
}
