#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class KVContext;

/** The host's audio graph: a JUCE graph that knows the processor's context
    and adds plug-ins from their descriptions through the settings object.
    A node identifier of 0 means no node.
*/
class PluginAudioProcessorGraph : public juce::AudioProcessorGraph
{
public:
    /** The context is not owned; it may be null in which case no plug-in can be made. */
    explicit PluginAudioProcessorGraph (KVContext* context);
    ~PluginAudioProcessorGraph() override;

    /** Creates the described plug-in at the graph's current rate and block
        size and adds it under the given identifier (0: the next free one).
        Returns the node's identifier; 0 for a null description or when the
        identifier is taken. Throws KVException code 1 when no instance
        comes about.
    */
    NodeID addFilter (const juce::PluginDescription* description, NodeID nodeId = {});

    /** Adds one of the internal nodes: 0 audio input, 1 audio output, 2 MIDI
        input, 3 the hardware-synth plug-in.
    */
    NodeID addIoNode (int type);

    KVContext* getContext() const noexcept     { return context; }

    /** Sets the play configuration at the graph's own channel counts with the
        new rate and block size, and prepares the graph.
    */
    void prepareWithOwnChannels (double sampleRate, int blockSize);

    /** Renders one block of silence on the calling thread. JUCE's graph sizes
        its buffers to the caller's block in the first block it renders after
        a rebuild, and its MIDI buffers to the most events they have held;
        doing that here, on the message thread, keeps it off the rendering
        thread. The block carries several hundred note-offs, which the slots'
        MIDI filters pass only for notes they hold. The caller keeps the
        rendering thread out meanwhile.
    */
    void renderSilentBlock (int numSamples);

    /** Connects two nodes' channels (midiChannelIndex for MIDI); false when the graph refuses. */
    bool connect (NodeID source, int sourceChannel, NodeID destination, int destinationChannel);

    /** Connects a node's audio outputs to a stereo destination: outputs 0 and
        1 to channels 0 and 1, and a node with a single output to both.
    */
    void connectToStereo (NodeID source, NodeID destination);

    /** Connects a stereo source to a node's audio inputs: channels 0 and 1 to
        inputs 0 and 1, and both, mixed, to a node with a single input.
    */
    void connectFromStereo (NodeID source, NodeID destination);

    /** Connects the MIDI of a source that feeds several nodes to one of them.
        JUCE's graph hands a shared MIDI buffer on to all but its last reader
        by copying it, and that copy allocates on the rendering thread in every
        block that carries MIDI. Here the destination also hears a small node
        of its own that sends nothing, so the graph adds the source's events to
        that node's buffer, within room reserved when the graph was built.
        False when the graph refuses.
    */
    bool connectMidiBranch (NodeID source, NodeID destination);

    /** Removes the branch nodes whose destination has gone. */
    void removeUnusedMidiBranches();

private:
    KVContext* context;

    JUCE_DECLARE_NON_COPYABLE (PluginAudioProcessorGraph)
};
