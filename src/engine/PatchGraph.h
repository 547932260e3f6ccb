#pragma once

#include "PluginAudioProcessorGraph.h"

class KVContext;
class PatchGraphSlots;
class PatchMixer;

/** The sound of one cached patch: a graph with 2 inputs (the guitar) and 4
    outputs (synth left/right, guitar left/right) around the patch's mixer,
    whose outputs go to the graph's outputs.

    The sound-slot hosts are not part of this graph yet: the mixer's inputs
    stay unconnected, so a patch graph renders silence, and the slot table's
    sound-slot entries stay null. The graph publishes its mixer as entry 6 of
    the slot table it is given, and clears the table when it goes.
*/
class PatchGraph
{
public:
    using NodeID = juce::AudioProcessorGraph::NodeID;

    /** Builds the graph and fills the slot table, which must outlive it. */
    PatchGraph (KVContext* context, PatchGraphSlots& slots);
    virtual ~PatchGraph();

    /** Renders the graph under its lock. Called by the switcher on the
        rendering thread; when the message thread holds the lock (the graph
        is being built or torn down) the block is silent rather than waited for.
    */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** Sets the graph's play configuration at its own channel counts, prepares
        it and renders one silent block (see renderSilentBlock).
    */
    void prepareToPlay (double sampleRate, int blockSize);

    /** Renders one block of silence under the lock, on the calling thread
        (PluginAudioProcessorGraph::renderSilentBlock). A cached graph that is
        switched to later must not size its buffers on the rendering thread:
        call it on the message thread after anything rebuilt the graph.
    */
    void renderSilentBlock (int numSamples);
    void releaseResources();

    /** The play head handed to the graph at the next render. */
    void setPlayHead (juce::AudioPlayHead* head) noexcept     { playHead = head; }

    PatchMixer* getMixer() const noexcept                    { return mixer; }
    PluginAudioProcessorGraph& getGraph() noexcept           { return graph; }

    NodeID getMidiInputNode() const noexcept     { return midiInputNode; }
    NodeID getAudioInputNode() const noexcept    { return audioInputNode; }
    NodeID getAudioOutputNode() const noexcept   { return audioOutputNode; }
    NodeID getMixerNode() const noexcept         { return mixerNode; }

private:
    NodeID midiInputNode, audioInputNode, audioOutputNode, mixerNode;
    PluginAudioProcessorGraph graph;
    PatchGraphSlots& slots;
    PatchMixer* mixer = nullptr;
    juce::CriticalSection lock;
    juce::AudioPlayHead* playHead = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PatchGraph)
};
