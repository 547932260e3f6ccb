#pragma once

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>

/** Prepares a fuzz target once: a throw-away data root (removed at exit) so
    that nothing the program reads or writes touches a real installation, and
    JUCE's message manager for the classes that need one.
*/
void kvFuzzInitialise();

/** The throw-away data root. */
juce::File kvFuzzDataRoot();

/** The fuzzer's bytes as text, kept byte for byte (invalid UTF-8 included),
    the way a file or a reply reaches the program.
*/
juce::String kvFuzzText (const uint8_t* data, size_t size);

/** The bytes as valid text, each byte taken as the character of that number
    (zero bytes left out): what a value read through a checked file always is.
*/
juce::String kvFuzzValidText (const uint8_t* data, size_t size);
