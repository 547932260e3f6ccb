#pragma once

#include <juce_core/juce_core.h>

/** The hardware's MIDI port and device names, as the system lists them. */
namespace KVPortNames
{
    inline const juce::String korvellineIn  { "MIDIIN2 (Quillon Korvelline)" };
    inline const juce::String korvellineOut { "MIDIOUT2 (Quillon Korvelline)" };
    inline const juce::String halcyonIn     { "MIDIIN2 (Korvelline Halcyon)" };
    inline const juce::String halcyonOut    { "MIDIOUT2 (Korvelline Halcyon)" };
    inline const juce::String brambleIn     { "MIDIIN2 (Korvelline Bramble)" };
    inline const juce::String brambleOut    { "MIDIOUT2 (Korvelline Bramble)" };
    inline const juce::String sparrowIn     { "MIDIIN2 (Korvelline Sparrow)" };
    inline const juce::String sparrowOut    { "MIDIOUT2 (Korvelline Sparrow)" };
    inline const juce::String wenboltIn     { "MIDIIN2 (Quillon Wenbolt)" };
    inline const juce::String wenboltOut    { "MIDIOUT2 (Quillon Wenbolt)" };
    inline const juce::String rk4In         { "MIDIIN2 (Quillon RK-4)" };
    inline const juce::String rk4Out        { "MIDIOUT2 (Quillon RK-4)" };
    inline const juce::String rk4ThirdIn    { "MIDIIN3 (Quillon RK-4)" };
    inline const juce::String rk4ThirdOut   { "MIDIOUT3 (Quillon RK-4)" };
}

/** The hardware's known port names: for each device its input port, its
    output port and its device name, the RK-4's third port pair last (17 texts).
*/
juce::StringArray buildKnownPortNameTable();
