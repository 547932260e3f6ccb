#pragma once

#include "ZIntWithValid.h"

#include <array>

/** The last value of every controller on one MIDI channel, as a view of the
    foot-switch input shows them. A value is invalid until its controller has
    been seen.
*/
class MidiCcModel
{
public:
    MidiCcModel() = default;
    virtual ~MidiCcModel() = default;

    /** The value of a controller 0..127, or null for another number. */
    ZIntWithValid* getValue (int controller) noexcept
    {
        return juce::isPositiveAndBelow (controller, (int) values.size()) ? &values[(size_t) controller] : nullptr;
    }

    void invalidateAll()
    {
        for (auto& v : values)
            v.invalidate();
    }

    /** The MIDI channel 1..16 whose controllers are recorded. */
    int getChannel() const noexcept          { return channel; }
    void setChannel (int newChannel) noexcept { channel = juce::jlimit (1, 16, newChannel); }

    std::array<ZIntWithValid, 128> values;

private:
    int channel = 1;

    JUCE_DECLARE_NON_COPYABLE (MidiCcModel)
};
