#pragma once

#include "InternalProcessor.h"
#include "audio/graphs/PluginAudioProcessorGraph.h"
#include "PluginSlotInterface.h"
#include "ViDuplicator.h"

#include <atomic>

class KVContext;
class ViMidiProcessor;

/** One sound slot of a patch graph: hosts one plug-in (or the internal
    hardware-synth plug-in) in a graph of its own, behind a MIDI filter that
    passes the slot's channels. An instrument slot can play each string
    through an instance of its own (per-string mode); the guitar-effects (VGR)
    slot takes the guitar's audio through the plug-in instead of MIDI.

    A plug-in is put on the known-plug-in lists' blacklist while it is created
    or given a state, so one that brings the program down stays blacklisted.

    The message thread changes the slot only after it cleared the ready flag
    under the slot's lock; the audio thread renders only under that lock and
    only when ready is set.
*/
class ViHosterGraph : public InternalProcessor,
                      public PluginSlotInterface
{
public:
    using NodeID = juce::AudioProcessorGraph::NodeID;

    /** The context is not owned. The effect flag makes the VGR slot: it takes
        two audio inputs and passes them through unchanged while it hosts nothing.
    */
    ViHosterGraph (KVContext* context, bool isEffect);
    ~ViHosterGraph() override;

    const juce::String getName() const override    { return "ViHosterGraph"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    /** Resets the hosted plug-in, its duplicates and the MIDI filters, so
        that nothing they held sounds on. Not on the rendering thread.
    */
    void reset() override;

    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // PluginSlotInterface
    void loadPlugin (const juce::PluginDescription* description) override;
    juce::AudioProcessor* getPluginInstance() override;
    void getPluginState (juce::MemoryBlock& destination) override      { getStateInformation (destination); }
    void setPluginState (const void* data, int sizeInBytes) override   { setStateInformation (data, sizeInBytes); }
    void getChannelRange (int& first, int& last) override;
    void setChannelRange (int first, int last) override;
    bool isPerStringMode() override                                    { return perString; }
    void setPerStringMode (bool shouldPlayPerString) override;
    void startDuplicateSync() override;

    //==============================================================================
    bool isReady() const noexcept                          { return ready; }
    bool isEffectSlot() const noexcept                     { return isEffect; }
    const juce::String& getPluginFile() const noexcept     { return pluginFile; }
    NodeID getPluginNode() const noexcept                  { return pluginNode; }
    ViMidiProcessor* getMidiFilter() const noexcept        { return midiFilter; }
    ViDuplicator& getDuplicator() noexcept                 { return duplicator; }
    PluginAudioProcessorGraph& getGraph() noexcept         { return graph; }

private:
    struct ReadyRestorer;

    /** A stereo output; the VGR slot also takes a stereo input. */
    static BusesProperties busesFor (bool isEffect);

    void setReady (bool shouldBeReady);
    void buildGraph (const juce::PluginDescription& description);
    void replacePlugin (const juce::PluginDescription& description);
    void takePluginInstance();
    void configureFilterFor (const juce::PluginDescription& description);
    void connectPlugin();
    void unload();
    void renderSilentBlock();
    void prepareEventLists (juce::AudioProcessor* instance);

    bool ready = false;
    NodeID audioOutputNode, audioInputNode, midiInputNode, midiFilterNode;
    ViMidiProcessor* midiFilter = nullptr;
    NodeID pluginNode;
    juce::AudioProcessor* plugin = nullptr;
    int firstChannel = 0, lastChannel = 0;
    const bool isEffect;
    bool perString = false;
    PluginAudioProcessorGraph graph;
    KVContext* context;
    ViDuplicator duplicator { graph };
    juce::CriticalSection lock;
    std::atomic<int> midiHoldOffSamples { 0 };
    juce::String pluginFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViHosterGraph)
};
