/*
 * Adds plugin loading and self-contained preparation to the JUCE graph. addIoNode turns a type
 * number into a description and hands it to addFilter, which gets the instance from the context's
 * application settings and adds it as a node. Without a context or settings there is no instance,
 * and addFilter throws.
 */
#include "PluginAudioProcessorGraph.h"

#include "InternalPluginFormat.h"
#include "KVContext.h"
#include "app/AppSettings.h"
#include "device/KVException.h"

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

    auto node = addNode (std::move (instance), nodeId);
    // The graph can refuse a node, for instance when its ID is already taken; the caller then gets
    // a default NodeID and no exception.
    return node != nullptr ? node->nodeID : NodeID();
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

void PluginAudioProcessorGraph::prepareWithOwnChannels (double sampleRate, int blockSize)
{
    // Passing the current totals back keeps the channel counts and changes just rate and block
    // size.
    setPlayConfigDetails (getTotalNumInputChannels(), getTotalNumOutputChannels(), sampleRate, blockSize);
    prepareToPlay (sampleRate, blockSize);
}

void PluginAudioProcessorGraph::renderSilentBlock (int numSamples)
{
    if (numSamples <= 0)
        return;

    // One buffer serves as input and output, so it needs the larger count: 2 inputs and 4 outputs
    // need 4 channels.
    juce::AudioBuffer<float> buffer (juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()), numSamples);
    juce::MidiBuffer midi;
    buffer.clear();
    setPlayHead (nullptr);
    processBlock (buffer, midi);
}
