/*
 * Builds and renders the audio graph around one patch's mixer and publishes that mixer through the
 * slot table. The constructor works under the same lock that processBlock merely tries to take, so
 * rendering never waits for a build. On destruction the table is emptied before the graph deletes
 * the nodes it points to.
 */
#include "PatchGraph.h"

#include "PatchGraphSlots.h"
#include "PatchMixer.h"

#include <stdexcept>

PatchGraph::PatchGraph (KVContext* context, PatchGraphSlots& slotTable)
    : graph (context), slots (slotTable)
{
    const juce::ScopedLock sl (lock);

    try
    {
        // The I/O nodes take their channel counts from the graph, so these are set before the
        // nodes are added.
        graph.setPlayConfigDetails (2, 4, graph.getSampleRate(), graph.getBlockSize());
        graph.releaseResources();

        midiInputNode = graph.addIoNode (2);
        audioInputNode = graph.addIoNode (0);
        audioOutputNode = graph.addIoNode (1);

        auto newMixer = std::make_unique<PatchMixer>();
        // The graph owns the mixer after the move, so the plain pointer has to be taken first.
        auto* mixerProcessor = newMixer.get();
        auto node = graph.addNode (std::move (newMixer));

        if (node == nullptr)
            throw std::runtime_error ("the patch mixer could not be added");

        mixer = mixerProcessor;
        mixerNode = node->nodeID;
        slots.setMixer (mixer);
        mixer->setPlayConfigDetails (PatchMixer::numInputChannels, PatchMixer::numOutputChannels,
                                     graph.getSampleRate(), graph.getBlockSize());

        for (int channel = 0; channel < PatchMixer::numOutputChannels; ++channel)
            graph.connect (mixerNode, channel, audioOutputNode, channel);
    }
    catch (...)
    {
        // The graph deletes what it holds; the table must not point into it.
        slots.clear();
        throw;
    }
}

PatchGraph::~PatchGraph()
{
    slots.clear();

    const juce::ScopedLock sl (lock);
    graph.clear();
}

void PatchGraph::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedTryLock sl (lock);

    if (! sl.isLocked())
    {
        buffer.clear();
        return;
    }

    // Set again for each block, because renderSilentBlock leaves the graph with a null play head.
    graph.setPlayHead (playHead);
    graph.processBlock (buffer, midi);
}

void PatchGraph::prepareToPlay (double sampleRate, int blockSize)
{
    graph.prepareWithOwnChannels (sampleRate, blockSize);
    renderSilentBlock (blockSize);
}

void PatchGraph::renderSilentBlock (int numSamples)
{
    const juce::ScopedLock sl (lock);
    graph.renderSilentBlock (numSamples);
}

void PatchGraph::releaseResources()
{
    graph.releaseResources();
}
