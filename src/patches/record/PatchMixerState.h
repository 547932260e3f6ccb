#pragma once

#include <juce_core/juce_core.h>

/** The patch mixer's settings as a patch keeps them: an opaque block of
    binary XML (a "PATCHMIXERSETTINGS" element) that the processor's patch
    mixer writes and reads. The patch only looks inside to tell whether the
    mixer was changed since the patch was last saved.
*/
struct PatchMixerState
{
    /** The block every default patch starts with: all channels at full level,
        centred and unmuted, except the guitar-effects channel, which is muted.
    */
    static const juce::MemoryBlock& getDefaultState();

    /** The 26 mixer keys, in the order in which they are compared. */
    static const juce::StringArray& getKeys();

    /** The value a key has when a block does not carry it. */
    static double getDefaultValue (const juce::String& key);

    /** Whether any mixer key reads differently in the two blocks. A block that
        is not readable binary XML reads every key at its default.
    */
    static bool keysDiffer (const juce::MemoryBlock& a, const juce::MemoryBlock& b);
};
