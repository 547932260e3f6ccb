/*
 * Builds a new list on each call, from the name constants and literal device names, in rows of
 * input, output and device.
 */
#include "KVPortNames.h"

juce::StringArray buildKnownPortNameTable()
{
    using namespace KVPortNames;

    return { korvellineIn, korvellineOut, "Quillon Korvelline",
             halcyonIn,    halcyonOut,    "Korvelline Halcyon",
             brambleIn,    brambleOut,    "Korvelline Bramble",
             wenboltIn,    wenboltOut,    "Quillon Wenbolt",
             rk4In,        rk4Out,        "Quillon RK-4",
             rk4ThirdIn,   rk4ThirdOut };
}
