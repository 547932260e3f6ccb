/*
 * Resets a patch to the defaults for a given slot and swaps in new mixer states. The reset writes
 * text properties from the tables, first for the patch and then for sound1, and ends with the
 * default mixer state. Both paths store the mixer state before calling contentChanged.
 */
#include "Patch.h"
#include "PatchMixerState.h"
#include "PluginRef.h"

namespace
{
    struct DefaultProperty
    {
        const char* key;
        const char* text;
    };

    const DefaultProperty defaultPatchProperties[] =
    {
        { "holdMode", "0" }, { "splitLow", "223" }, { "splitHigh", "223" }, { "arpeggioMode", "0" },
        { "arpeggioSpeed", "30" }, { "arpeggioLength", "0" }, { "pickSensitivity", "4" },
        { "polyForPatch", "0" }, { "bendRangeForPatch", "12" }, { "factoryPatch", "0" },
        { "tapTempoEnabled", "0" }, { "patchTempo", "120" },
    };

    // After programNumber and midiLSB, which depend on the slot.
    const DefaultProperty defaultSoundProperties[] =
    {
        { "midiMSB", "0" }, { "quantMode", "0" }, { "transpose", "24" }, { "volume", "128" },
        { "volumeUI", "127" }, { "volumeSendUI", "1" }, { "dynamicSensitivity", "20" },
        { "dynamicOffset", "10" }, { "reverb", "15" }, { "reverbUI", "14" }, { "reverbSendUI", "1" },
    };

    PluginRef makeDefaultSoundPlugin()
    {
        PluginRef ref;
        ref.setFields (Sound::hardwareSynthPluginName, "Internal", "internal", "Lanterfield", "1.0");
        ref.deprecatedUid = -1;
        ref.uniqueId = -1;
        ref.isInstrument = true;
        return ref;
    }
}

void Patch::createDefaultPatch (int slot)
{
    // Stays set until after contentChanged, so every setter and notification below runs with it
    // raised.
    loading = true;
    setSlotNumber (slot);
    formatversion = currentFormatVersion;

    for (auto& p : defaultPatchProperties)
        setPropertyUndoable (p.key, p.text, {}, nullptr);

    holdSound.setPatchName (name);

    const auto plugin = makeDefaultSoundPlugin();
    sound1.setPlugin (&plugin);

    // The hardware synth reaches programs above 127 through the bank's low byte.
    const juce::String soundSlot ("sound1");
    // Slot 130 gives program 2 with midiLSB 1, slot 127 gives program 127 with midiLSB 0; slots
    // above 255 would leave the 0..127 program range.
    setPropertyUndoable ("programNumber", juce::String (slot < 128 ? slot : slot - 128), soundSlot, nullptr);
    setPropertyUndoable ("midiLSB", slot > 127 ? "1" : "0", soundSlot, nullptr);

    for (auto& p : defaultSoundProperties)
        setPropertyUndoable (p.key, p.text, soundSlot, nullptr);

    for (Instrument* instrument : std::array<Instrument*, 5> { &sound1, &sound2, &sound3, &sound4, &vgrSound })
        instrument->setPatchName (name);

    // Assigned directly rather than through applyMixerState, so no comparison with savedMixerState
    // happens here.
    mixerState = PatchMixerState::getDefaultState();
    contentChanged();
    loading = false;
}

bool Patch::applyMixerState (const juce::MemoryBlock& newState)
{
    // An identical state returns before contentChanged, so callers can use the result to tell
    // whether anything was replaced.
    if (newState == mixerState)
        return false;

    mixerState = newState;
    contentChanged();

    // This only raises the flag: returning to a state whose keys match the saved one doesn't clear
    // it here.
    if (PatchMixerState::keysDiffer (mixerState, savedMixerState))
        mixerModified = true;

    return true;
}
