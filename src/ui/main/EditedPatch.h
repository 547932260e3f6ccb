#pragma once

#include <juce_core/juce_core.h>

class KVContext;
class Patch;

/** The patch that the live controls edit: the hardware patch list's (list
    type 6) entry 239, as the play model's store client sees it.
*/
namespace EditedPatch
{
    static constexpr int listType = 6;
    static constexpr int index = 239;

    /** The edited patch, or null when the store has none. */
    Patch* find (KVContext& context);

    /** A value of the patch itself, or of its first sound slot; false (and
        out untouched) when there is no patch or no such value.
    */
    bool readPatchValue (KVContext& context, const juce::String& key, int& out);
    bool readSoundValue (KVContext& context, const juce::String& key, int& out);

    /** Writes the value (its remote value carries it to the hardware);
        false when there is no patch or no such value.
    */
    bool writePatchValue (KVContext& context, const juce::String& key, int value);
    bool writeSoundValue (KVContext& context, const juce::String& key, int value);
}
