/*
 * Wires one fixed audio graph and keeps a slot table pointing into it. The constructor adds the
 * I/O nodes, then the mixer, then the hosts, because each host is connected to the mixer as it is
 * added. Rendering only tries the lock that construction, teardown, silent rendering and plug-in
 * resets hold, so a block that collides with one of them comes out silent.
 */
#include "PatchGraph.h"

#include "PatchGraphSlots.h"
#include "PatchMixer.h"
#include "audio/hosting/ViHosterGraph.h"

#include <stdexcept>

namespace
{
    // Where a host goes in the slot table and which MIDI channels it hears first. The table below
    // is indexed by host, so host 0 lands in entry 1 and host 4 in the hold entry.
    struct HostPlace
    {
        int slotEntry, firstChannel, lastChannel;
    };

    // Creation order: sounds 1-4, the hold sound, then the guitar effects.
    constexpr HostPlace hostPlaces[PatchGraph::numHosts] = {
        { 1, 1, 6 }, { 2, 0, 0 }, { 3, 11, 16 }, { 4, 0, 0 }, { PatchGraphSlots::holdSlot, 7, 7 },
        { PatchGraphSlots::vgrSlot, 1, 16 }
    };
}

PatchGraph::PatchGraph (KVContext* context, PatchGraphSlots& slotTable)
    : graph (context), slots (slotTable)
{
    const juce::ScopedLock sl (lock);

    try
    {
        graph.setPlayConfigDetails (2, 4, graph.getSampleRate(), graph.getBlockSize());
        graph.releaseResources();

        midiInputNode = graph.addIoNode (2);
        audioInputNode = graph.addIoNode (0);
        audioOutputNode = graph.addIoNode (1);

        auto newMixer = std::make_unique<PatchMixer>();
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

        // Only k = 5 equals numInstrumentHosts, so the last host is the one built as an effect.
        for (int k = 0; k < numHosts; ++k)
            addHost (k, k == numInstrumentHosts);
    }
    catch (...)
    {
        // The graph deletes what it holds; the table must not point into it.
        slots.clear();
        // A constructor that throws gets no destructor call, so the table has to be cleared here
        // on failure.
        throw;
    }
}

void PatchGraph::addHost (int index, bool isEffect)
{
    auto newHost = std::make_unique<ViHosterGraph> (graph.getContext(), isEffect);
    auto* host = newHost.get();
    auto node = graph.addNode (std::move (newHost));

    if (node == nullptr)
        throw std::runtime_error ("a sound slot could not be added");

    hosts[index] = host;
    hostNodes[index] = node->nodeID;
    host->setPlayConfigDetails (isEffect ? 2 : 0, 2, graph.getSampleRate(), graph.getBlockSize());

    graph.connectMidiBranch (midiInputNode, node->nodeID);

    if (isEffect)
        for (int channel = 0; channel < 2; ++channel)
            graph.connect (audioInputNode, channel, node->nodeID, channel);

    // The host index picks the mixer pair: host 4 feeds inputs 8 and 9, the effect host 10 and 11.
    for (int channel = 0; channel < 2; ++channel)
        graph.connect (node->nodeID, channel, mixerNode, 2 * index + channel);

    const auto& place = hostPlaces[index];
    slots.setSlot (place.slotEntry, host);
    host->setChannelRange (place.firstChannel, place.lastChannel);
}

ViHosterGraph* PatchGraph::getHost (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) numHosts) ? hosts[index] : nullptr;
}

PatchGraph::NodeID PatchGraph::getHostNode (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) numHosts) ? hostNodes[index] : NodeID();
}

PatchGraph::~PatchGraph()
{
    // The table is emptied before the graph deletes the hosts and the mixer it points to.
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

    graph.setPlayHead (playHead);

    // No null check is needed: the constructor throws unless every host was added.
    for (auto* host : hosts)
        host->setPlayHead (playHead);

    graph.processBlock (buffer, midi);
}

void PatchGraph::prepareToPlay (double sampleRate, int blockSize)
{
    graph.prepareWithOwnChannels (sampleRate, blockSize);
    // Has to follow the preparation, so that the silent block runs with the new settings.
    renderSilentBlock (blockSize);
}

void PatchGraph::renderSilentBlock (int numSamples)
{
    const juce::ScopedLock sl (lock);
    graph.renderSilentBlock (numSamples);
}

void PatchGraph::resetPlugins()
{
    {
        const juce::ScopedLock sl (lock);
        graph.reset();
    }

    // Dropped only after the reset is done, so isWaitingForReset stays true while the plug-ins may
    // still hold old sound.
    waitingForReset.store (false);
}

void PatchGraph::releaseResources()
{
    graph.releaseResources();
}
