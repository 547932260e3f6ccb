/*
 * Builds the nodes and wiring of a JUCE audio graph and gets it ready to render. Plug-ins are
 * created through the context's settings object at the graph's current rate and block size, and
 * the node identifiers that come back are what the connection methods work on. MIDI that is shared
 * between nodes goes through small helper nodes, which are recognised later by their type and
 * removed once they feed nothing. Preparing and the silent warm-up render act on the graph as it
 * is wired at that moment.
 */
#include "PluginAudioProcessorGraph.h"

#include "audio/hosting/InternalPluginFormat.h"
#include "base/KVContext.h"
#include "base/AppSettings.h"
#include "audio/hosting/InternalProcessor.h"
#include "device/messages/KVException.h"

namespace
{
    /** Sends no MIDI and touches no audio: what a MIDI branch adds to its
        destination (see connectMidiBranch).
    */
    class MidiBranchPoint : public InternalProcessor
    {
    public:
        MidiBranchPoint() : InternalProcessor ("Lanterfield", BusesProperties()) {}

        const juce::String getName() const override                 { return "MidiBranchPoint"; }
        void prepareToPlay (double, int) override                    {}
        void releaseResources() override                             {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using juce::AudioProcessor::processBlock;
        bool acceptsMidi() const override                            { return false; }
        void getStateInformation (juce::MemoryBlock&) override       {}
        void setStateInformation (const void*, int) override         {}
    };
}

PluginAudioProcessorGraph::PluginAudioProcessorGraph (KVContext* owner)
    : context (owner)
{
}

PluginAudioProcessorGraph::~PluginAudioProcessorGraph() = default;

PluginAudioProcessorGraph::NodeID PluginAudioProcessorGraph::addFilter (const juce::PluginDescription* description,
                                                                       NodeID nodeId)
{
    if (description == nullptr)
        return {};

    std::unique_ptr<juce::AudioPluginInstance> instance;

    // Without a context or settings object the instance stays null, so the call ends in the
    // exception below rather than in an empty identifier.
    if (auto* settings = context != nullptr ? context->getAppSettings() : nullptr)
    {
        // The settings object's own error text is not shown; the user gets ours.
        juce::String error;
        instance = settings->createPluginInstance (*description, getSampleRate(), getBlockSize(), error);
    }

    if (instance == nullptr)
        throw KVException (1, "There was a problem loading the " + description->name
                                  + " filter\nfrom " + description->manufacturerName
                                  + ". \n\nPlease ensure its plugin is properly configured.");

    // The graph takes ownership here. If it refuses the node, the instance is destroyed with the
    // call and the caller gets identifier 0.
    auto node = addNode (std::move (instance), nodeId);

    if (node == nullptr)
        return {};

    // JUCE's graph remembers which identifiers it prepared, not which
    // processors: a plug-in added under the identifier of one it prepared
    // before would render unprepared.
    if (nodeId != NodeID() && getSampleRate() > 0.0)
    {
        auto* processor = node->getProcessor();
        processor->setRateAndBufferSizeDetails (getSampleRate(), getBlockSize());
        processor->prepareToPlay (getSampleRate(), getBlockSize());
    }

    return node->nodeID;
}

PluginAudioProcessorGraph::NodeID PluginAudioProcessorGraph::addIoNode (int type)
{
    InternalPluginFormat format;
    return addFilter (format.getDescription (type));
}

bool PluginAudioProcessorGraph::connect (NodeID source, int sourceChannel, NodeID destination, int destinationChannel)
{
    return addConnection ({ { source, sourceChannel }, { destination, destinationChannel } });
}

namespace
{
    int channelsOf (const juce::AudioProcessorGraph::Node::Ptr& node, bool isInput)
    {
        // A missing node counts as having 0 channels, so the stereo helpers treat it as not mono
        // and leave it to the graph to refuse the connections.
        if (node == nullptr)
            return 0;

        auto* processor = node->getProcessor();
        return isInput ? processor->getTotalNumInputChannels() : processor->getTotalNumOutputChannels();
    }
}

void PluginAudioProcessorGraph::connectToStereo (NodeID source, NodeID destination)
{
    // A source with one output gives the connections 0 to 0 and 0 to 1; any other gives 0 to 0 and
    // 1 to 1. Refused connections are ignored.
    const bool mono = channelsOf (getNodeForId (source), false) == 1;

    for (int channel = 0; channel < 2; ++channel)
        connect (source, mono ? 0 : channel, destination, channel);
}

void PluginAudioProcessorGraph::connectFromStereo (NodeID source, NodeID destination)
{
    // The graph sums what several connections bring to one input.
    const bool mono = channelsOf (getNodeForId (destination), true) == 1;

    // For a mono destination both channels land on input 0 without being scaled down, so 0.5 on
    // the left and 0.5 on the right arrive as 1.0.
    for (int channel = 0; channel < 2; ++channel)
        connect (source, channel, destination, mono ? 0 : channel);
}

bool PluginAudioProcessorGraph::connectMidiBranch (NodeID source, NodeID destination)
{
    constexpr int midi = midiChannelIndex;

    // The real connection comes first, so a refusal leaves no stray branch node behind.
    if (! connect (source, midi, destination, midi))
        return false;

    // Each call adds a branch node of its own, so a source feeding three destinations through this
    // method ends up with three of them. The result stays true even if no node could be added,
    // because the MIDI connection itself already stands.
    if (auto branch = addNode (std::make_unique<MidiBranchPoint>()))
        connect (branch->nodeID, midi, destination, midi);

    return true;
}

void PluginAudioProcessorGraph::removeUnusedMidiBranches()
{
    // Identifiers are collected first and removed afterwards, because removeNode changes the node
    // list that this loop walks through.
    juce::Array<NodeID> unused;

    for (auto* node : getNodes())
    {
        if (dynamic_cast<MidiBranchPoint*> (node->getProcessor()) == nullptr)
            continue;

        bool feedsANode = false;

        // Removing a node from a JUCE graph also drops its connections, so a branch whose
        // destination was deleted no longer appears as the source of any connection.
        for (auto& connection : getConnections())
            feedsANode = feedsANode || connection.source.nodeID == node->nodeID;

        if (! feedsANode)
            unused.add (node->nodeID);
    }

    for (auto id : unused)
        removeNode (id);
}

void PluginAudioProcessorGraph::prepareWithOwnChannels (double sampleRate, int blockSize)
{
    // The rate and block size are set before preparing, and addFilter later reads the same two
    // values back for new plug-ins.
    setPlayConfigDetails (getTotalNumInputChannels(), getTotalNumOutputChannels(), sampleRate, blockSize);
    prepareToPlay (sampleRate, blockSize);
}

void PluginAudioProcessorGraph::renderSilentBlock (int numSamples)
{
    if (numSamples <= 0)
        return;

    // The graph renders in place, so the buffer needs room for whichever is larger, its inputs or
    // its outputs.
    juce::AudioBuffer<float> buffer (juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()), numSamples);

    // More than a switch's controllers on top of a busy block of strings.
    constexpr int reservedMidiEvents = 512;
    juce::MidiBuffer midi;
    setPlayHead (nullptr);

    // Twice: JUCE's VST2 host swaps the block's MIDI buffer with one of its
    // own, so a node's MIDI alternates between two storages.
    for (int block = 0; block < 2; ++block)
    {
        // The first pass leaves its output in both buffers, so they are emptied and the events
        // written again before the second.
        buffer.clear();
        midi.clear();

        // Channel and note together differ for each event: i = 0 is channel 1, note 0, and i = 511
        // is channel 16, note 31.
        for (int i = 0; i < reservedMidiEvents; ++i)
            midi.addEvent (juce::MidiMessage::noteOff (i % 16 + 1, i / 16), 0);

        processBlock (buffer, midi);
    }
}
