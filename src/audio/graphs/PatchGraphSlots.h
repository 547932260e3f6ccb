#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PatchMixer;
class PluginSlotInterface;

/** The table through which the play model reaches one patch graph: six
    sound slots in the numbering of a patch's slots (0 hold, 1-4 sounds 1-4,
    5 guitar effects) and, as entry 6, the graph's mixer. All entries are
    null until the patch graph fills them, and again after it is gone; every
    operation does nothing (or returns 0) for a null entry.

    The patch switcher owns the tables; they are used on the message thread.
*/
class PatchGraphSlots
{
public:
    enum
    {
        holdSlot      = 0,
        vgrSlot       = 5,
        numSlots      = 6,
        mixerEntry    = 6,
        numEntries    = 7
    };

    PatchGraphSlots();
    ~PatchGraphSlots();

    /** The sound slot of an entry 0-5, or null. */
    PluginSlotInterface* getSlot (int entry) const noexcept;
    void setSlot (int entry, PluginSlotInterface* slot) noexcept;

    PatchMixer* getMixer() const noexcept               { return mixer; }
    void setMixer (PatchMixer* newMixer) noexcept       { mixer = newMixer; }

    /** Sets all seven entries to null. */
    void clear() noexcept;

    //==============================================================================
    /** The slot's loadPlugin: a null description unloads. Throws what the slot
        throws (KVException).
    */
    void loadPlugin (int entry, const juce::PluginDescription* description);

    /** Empties the block, then fills it with the slot's plug-in state. */
    void getPluginState (int entry, juce::MemoryBlock& destination) const;
    void setPluginState (int entry, const void* data, int sizeInBytes);

    void setChannelRange (int entry, int first, int last);
    void startDuplicateSync (int entry);

    /** The plug-in hosted in the slot, or null. */
    juce::AudioProcessor* getPluginInstance (int entry) const;

    //==============================================================================
    /** Replaces the block's content with the mixer's state; leaves it alone without a mixer. */
    void getMixerState (juce::MemoryBlock& destination) const;
    void setMixerState (const void* data, int sizeInBytes);

    /** One mixer parameter by mixer channel and kind (PatchMixer::parameterIndexFor). */
    void setMixerParameter (int mixerChannel, int kind, float value);

    /** Reads one mixer parameter, as above but without the master scale (kind 4). */
    float getMixerParameter (int mixerChannel, int kind) const;

    /** The peak level of a mixer channel's input: side 0 left, otherwise right. */
    float getMixerLevel (int mixerChannel, int side) const;

private:
    PluginSlotInterface* slots[numSlots] = {};
    PatchMixer* mixer = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PatchGraphSlots)
};
