#pragma once

#include "device/midi/MidiDeviceSystem.h"

#include <map>
#include <memory>

/** The MIDI inputs that feed the audio player, opened by name through the
    program's MIDI device interface. JUCE's device manager only sees the
    system's own devices; going through our interface lets the virtual devices
    (and so the simulated hardware) feed the player exactly as real ports do.

    Each message is stamped with the time it arrived, in seconds on JUCE's
    high-resolution millisecond counter, as JUCE's own MIDI inputs stamp them,
    and handed to the target on the input's thread.
*/
class MidiInputRouter final : private MidiInputDeviceCallback
{
public:
    explicit MidiInputRouter (juce::MidiInputCallback& target);
    ~MidiInputRouter() override;

    /** Opens or closes the named input; false when it cannot be opened. */
    bool setEnabled (const juce::String& name, bool shouldBeEnabled);
    bool isEnabled (const juce::String& name) const;

    void disableAll();

private:
    void handleIncomingMidiMessage (MidiInputDevice* source, const juce::MidiMessage& message) override;

    juce::MidiInputCallback& target;
    std::map<juce::String, std::unique_ptr<MidiInputDevice>> openInputs;

    JUCE_DECLARE_NON_COPYABLE (MidiInputRouter)
};
