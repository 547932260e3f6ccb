#pragma once

#include "device/midi/TimedMidiOutput.h"

#include <juce_events/juce_events.h>

class KVContext;

/** The one MIDI output that drives an outboard hardware synthesizer.

    The user picks the device (stored under "hardwareSynth"); a device that is
    missing or refuses to open is retried every 3000 ms. The hardware-synth
    plug-in sends its timed MIDI blocks through the output's sending thread.
    Everything but sendBlockOfMessages runs on the message thread.
*/
class HardwareSynthChannel : public juce::MultiTimer
{
public:
    HardwareSynthChannel();
    ~HardwareSynthChannel() override;

    /** Told whether the output is open after it is opened or closed. */
    class OutputStateListener
    {
    public:
        virtual ~OutputStateListener() = default;
        virtual void hardwareSynthOutputStateChanged (bool isOpen) = 0;
    };

    void setOutputStateListener (OutputStateListener* listener) noexcept   { outputStateListener = listener; }

    /** Stores the context and learns the hardware's own port names. */
    void setContext (KVContext* context);

    /** Opens the stored output unless one is open; returns whether one is. */
    bool restoreOutput();

    /** Selects, stores and opens the output device; retried while missing. */
    void setOutputDevice (const juce::String& name);
    void closeOutput();

    /** True closes the output, false reopens the stored one. */
    void setSuspended (bool shouldBeSuspended);
    bool isSuspended() const noexcept    { return suspended; }

    /** Rebuilds the device lists; returns the number of all output devices. */
    int getAvailableOutputs();

    /** Rebuilds the device lists; returns the devices that may be chosen. */
    juce::StringArray getAvailableOutputNames();

    const juce::String& getOutputName() const noexcept   { return outputName; }
    bool isOutputOpen() const noexcept                    { return output != nullptr; }

    /** Queues the block on the open output's timed sending; nothing when closed.
        Called from the audio engine's block processing.
    */
    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt,
                              double samplesPerSecond);

    /** Replaces the output by the device at that index of the system's list;
        returns whether an output is open.
    */
    bool openOutputByIndex (int index);

    void timerCallback (int timerId) override;

    /** The foot controller's fourth output, which the command channel's link
        through the foot controller keeps for itself.
    */
    static inline const juce::String rk4FourthOut { "MIDIOUT4 (Quillon RK-4)" };

private:
    void tellOutputState (bool isOpen);
    bool rk4FourthOutputInUse();

    KVContext* context = nullptr;

    // Swapped on the message thread while the audio thread may send through it.
    juce::CriticalSection outputLock;
    std::unique_ptr<TimedMidiOutput> output;

    OutputStateListener* outputStateListener = nullptr;
    juce::String outputName;
    juce::StringArray allOutputs, availableOutputs, ownPortNames;
    bool suspended = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardwareSynthChannel)
};
