#pragma once

#include "PluginAudioProcessorGraph.h"

#include <atomic>

class KVContext;
class PatchSwitcher;
class SynthGuitarMixer;

/** The top of the plug-in host: the hardware's MIDI and the audio input go
    through the patch switcher into the guitar/synth mixer and out to the
    audio output. The central processor owns one and renders it once per
    block.

    | from        | channels   | to                | channels   |
    | MIDI input  | MIDI       | switcher          | MIDI       |
    | audio input | 0, 1       | switcher          | 0, 1       |
    | switcher    | 0, 1, 2, 3 | guitar/synth mixer| 0, 1, 2, 3 |
    | mixer       | 0, 1       | audio output      | 0, 1       |
*/
class MainGraph
{
public:
    using NodeID = juce::AudioProcessorGraph::NodeID;

    /** Builds the graph with a switcher of one patch graph and a guitar/synth
        mixer bound to the context's status model. Throws what building a
        node throws; what was built is destroyed.
    */
    explicit MainGraph (KVContext* context);
    virtual ~MainGraph();

    /** Renders the graph with the stored play head, under the graph's lock.
        The rendering thread never waits for the lock: while the message
        thread builds or tears down the graph the block is silent.
    */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** A block the audio model makes up while no audio device runs: its input
        is silent. It is rendered like any other unless there is nothing to
        render: no MIDI in it, no plug-in in any patch graph but the
        hardware-synth plug-in (which only passes MIDI on), no patch switch
        waiting, and at least settleSeconds rendered since the last block that
        had any of these, so that fades and level meters have come to rest.
        Then the buffer stays silent and the graph is not run, which lets an
        idle program sleep. Message thread only: it reads the sound slots that
        the message thread loads.
    */
    void processSelfDrivenBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    static constexpr double settleSeconds = 3.0;

    /** Sets the graph's play configuration at its own channel counts, prepares
        it and renders one silent block, so that the rendering thread's first
        block allocates nothing.
    */
    void prepareToPlay (double sampleRate, int blockSize);
    void releaseResources();

    /** Stored by the central processor before each render. */
    void setPlayHead (juce::AudioPlayHead* head) noexcept     { playHead.store (head); }

    PatchSwitcher* getSwitcher() const noexcept               { return switcher; }
    SynthGuitarMixer* getGuitarSynthMixer() const noexcept    { return guitarSynthMixer; }
    PluginAudioProcessorGraph& getGraph() noexcept            { return graph; }
    juce::CriticalSection& getLock() noexcept                 { return lock; }

    NodeID getAudioInputNode() const noexcept   { return audioInputNode; }
    NodeID getAudioOutputNode() const noexcept  { return audioOutputNode; }
    NodeID getMidiInputNode() const noexcept    { return midiInputNode; }
    NodeID getSwitcherNode() const noexcept     { return switcherNode; }
    NodeID getMixerNode() const noexcept        { return mixerNode; }

private:
    bool hostsPluginThatPlaysWithoutMidi() const;

    NodeID audioInputNode, audioOutputNode, midiInputNode, switcherNode, mixerNode;
    PatchSwitcher* switcher = nullptr;
    SynthGuitarMixer* guitarSynthMixer = nullptr;
    PluginAudioProcessorGraph graph;
    juce::CriticalSection lock;
    std::atomic<juce::AudioPlayHead*> playHead { nullptr };
    double samplesSinceActivity = 0.0;

    JUCE_DECLARE_NON_COPYABLE (MainGraph)
};
