#pragma once

#include "PluginAudioProcessorGraph.h"

#include <atomic>

class KVContext;
class PatchGraphSlots;
class PatchMixer;
class ViHosterGraph;

/** The sound of one cached patch: a graph with 2 inputs (the guitar) and 4
    outputs (synth left/right, guitar left/right). Five instrument slots (sounds
    1-4 and the hold sound) hear the graph's MIDI and feed the mixer's input
    pairs 0-4; the guitar-effects (VGR) slot takes the guitar and feeds pair 5;
    the mixer's outputs are the graph's.

    | host | slot table entry | sound        | first MIDI channels |
    | 0    | 1                | sound 1      | 1-6                 |
    | 1    | 2                | sound 2      | none                |
    | 2    | 3                | sound 3      | 11-16               |
    | 3    | 4                | sound 4      | none                |
    | 4    | 0                | hold sound   | 7                   |
    | VGR  | 5                | guitar fx    | 1-16                |

    The graph publishes its slots and its mixer in the slot table it is
    given, and clears the table when it goes.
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

    /** Called by the switcher on the rendering thread when it stopped
        rendering this graph: its plug-ins still hold what they last played.
    */
    void markLeft() noexcept                                 { waitingForReset.store (true); }
    bool isWaitingForReset() const noexcept                  { return waitingForReset.load(); }

    /** Resets every processor of the graph (juce::AudioProcessor::reset),
        so that echoes and reverb tails are gone, and ends the wait. Message
        thread, while the graph is not rendered.
    */
    void resetPlugins();

    /** The play head handed to the graph at the next render. */
    void setPlayHead (juce::AudioPlayHead* head) noexcept     { playHead = head; }

    PatchMixer* getMixer() const noexcept                    { return mixer; }
    PluginAudioProcessorGraph& getGraph() noexcept           { return graph; }

    NodeID getMidiInputNode() const noexcept     { return midiInputNode; }
    NodeID getAudioInputNode() const noexcept    { return audioInputNode; }
    NodeID getAudioOutputNode() const noexcept   { return audioOutputNode; }
    NodeID getMixerNode() const noexcept         { return mixerNode; }

    enum { numHosts = 6, numInstrumentHosts = 5 };

    /** The slot host in creation order (0-4 the instrument hosts, 5 the VGR host), or null. */
    ViHosterGraph* getHost (int index) const noexcept;
    NodeID getHostNode (int index) const noexcept;

private:
    void addHost (int index, bool isEffect);

    NodeID midiInputNode, audioInputNode, audioOutputNode;
    NodeID hostNodes[numHosts];
    NodeID mixerNode;
    PluginAudioProcessorGraph graph;
    PatchGraphSlots& slots;
    PatchMixer* mixer = nullptr;
    ViHosterGraph* hosts[numHosts] = {};
    juce::CriticalSection lock;
    juce::AudioPlayHead* playHead = nullptr;
    std::atomic<bool> waitingForReset { false };

    JUCE_DECLARE_NON_COPYABLE (PatchGraph)
};
