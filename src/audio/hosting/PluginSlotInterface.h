#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A sound slot of a patch graph as the play model drives it: the plug-in it
    hosts, that plug-in's state, the MIDI channels it hears and whether it
    plays each string through an instance of its own. Message thread.
*/
class PluginSlotInterface
{
public:
    /** Loads the described plug-in, replacing any hosted one; null unloads.
        Throws KVException: code 1 when no instance comes about (with the text
        to show), code 2 for any other failure.
    */
    virtual void loadPlugin (const juce::PluginDescription* description) = 0;

    /** The hosted plug-in, or null. */
    virtual juce::AudioProcessor* getPluginInstance() = 0;

    /** The hosted plug-in's state; the block is left alone without a plug-in. */
    virtual void getPluginState (juce::MemoryBlock& destination) = 0;
    virtual void setPluginState (const void* data, int sizeInBytes) = 0;

    /** The MIDI channel range the slot hears (first 0: none). */
    virtual void getChannelRange (int& first, int& last) = 0;
    virtual void setChannelRange (int first, int last) = 0;

    virtual bool isPerStringMode() = 0;
    virtual void setPerStringMode (bool shouldPlayPerString) = 0;

    /** Keeps the per-string instances in step while the plug-in's editor is open. */
    virtual void startDuplicateSync() = 0;

    virtual ~PluginSlotInterface() = default;
};
