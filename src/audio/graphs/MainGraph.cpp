/*
 * Wires MIDI and audio input through the patch switcher and the mixer to the output, then renders
 * that graph block by block. The constructor builds everything under the lock that rendering
 * merely tries to take, so a half-built graph is not rendered. Blocks made up without a device
 * come in through processSelfDrivenBlock, which passes them to processBlock or skips them once
 * things have been quiet long enough.
 */
#include "MainGraph.h"

#include "audio/hosting/HardwareSynthPlugin.h"
#include "base/KVContext.h"
#include "PatchGraphSlots.h"
#include "PatchSwitcher.h"
#include "SynthGuitarMixer.h"

MainGraph::MainGraph (KVContext* context)
    : graph (context)
{
    const juce::ScopedLock sl (lock);

    graph.setPlayConfigDetails (2, 2, graph.getSampleRate(), graph.getBlockSize());

    midiInputNode = graph.addIoNode (2);
    audioInputNode = graph.addIoNode (0);
    audioOutputNode = graph.addIoNode (1);

    auto newSwitcher = std::make_unique<PatchSwitcher> (context);
    // The graph takes ownership of the node, so a plain pointer is kept for later calls; the same
    // goes for the mixer below.
    auto* switcherProcessor = newSwitcher.get();
    switcherNode = graph.addNode (std::move (newSwitcher))->nodeID;
    switcher = switcherProcessor;
    // Channel counts are set before connecting, because a connection needs its channels to exist
    // on both nodes.
    switcher->setPlayConfigDetails (2, 4, graph.getSampleRate(), graph.getBlockSize());

    auto newMixer = std::make_unique<SynthGuitarMixer> (context != nullptr ? context->getGuitarStatus() : nullptr);
    auto* mixerProcessor = newMixer.get();
    mixerNode = graph.addNode (std::move (newMixer))->nodeID;
    guitarSynthMixer = mixerProcessor;
    guitarSynthMixer->setPlayConfigDetails (4, 2, graph.getSampleRate(), graph.getBlockSize());

    graph.connect (midiInputNode, juce::AudioProcessorGraph::midiChannelIndex,
                   switcherNode, juce::AudioProcessorGraph::midiChannelIndex);

    for (int channel = 0; channel < 2; ++channel)
        graph.connect (audioInputNode, channel, switcherNode, channel);

    for (int channel = 0; channel < 4; ++channel)
        graph.connect (switcherNode, channel, mixerNode, channel);

    for (int channel = 0; channel < 2; ++channel)
        graph.connect (mixerNode, channel, audioOutputNode, channel);
}

MainGraph::~MainGraph()
{
    // Waits for a block in progress to finish before the nodes are destroyed.
    const juce::ScopedLock sl (lock);
    graph.clear();
}

void MainGraph::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedTryLock sl (lock);

    // The MIDI of this block is dropped, not kept for the next one.
    if (! sl.isLocked())
    {
        buffer.clear();
        midi.clear();
        return;
    }

    // Read once, so the graph and the switcher get the same play head even if another is stored
    // meanwhile.
    auto* head = playHead.load();
    graph.setPlayHead (head);

    if (switcher != nullptr)
        switcher->setPlayHead (head);

    graph.processBlock (buffer, midi);
}

void MainGraph::processSelfDrivenBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // A requested patch that differs from the current one counts as activity, since the switch
    // needs rendered blocks to go through.
    const bool active = ! midi.isEmpty() || hostsPluginThatPlaysWithoutMidi()
                     || (switcher != nullptr && switcher->getRequestedIndex() != switcher->getCurrentIndex());

    if (active)
        samplesSinceActivity = 0.0;
    else if (samplesSinceActivity >= settleSeconds * graph.getSampleRate())
    {
        // At 48000 Hz the limit is 144000 samples. With blocks of 480, the last active block and
        // 299 quiet ones are rendered, and the next is skipped.
        buffer.clear();
        return;
    }

    samplesSinceActivity += buffer.getNumSamples();
    processBlock (buffer, midi);
}

// Looks through each patch graph, not just the current one, and stops at the first plug-in of
// another kind; empty slots are passed over.
bool MainGraph::hostsPluginThatPlaysWithoutMidi() const
{
    if (switcher == nullptr)
        return false;

    // The hardware-synth plug-in only passes MIDI on to the synthesizer.
    for (int i = 0; i < switcher->getNumPatchGraphs(); ++i)
        if (auto* slots = switcher->getPatchGraphSlots (i))
            for (int entry = 0; entry < PatchGraphSlots::numSlots; ++entry)
                if (auto* plugin = slots->getPluginInstance (entry))
                    if (dynamic_cast<HardwareSynthPlugin*> (plugin) == nullptr)
                        return true;

    return false;
}

void MainGraph::prepareToPlay (double sampleRate, int blockSize)
{
    graph.prepareWithOwnChannels (sampleRate, blockSize);

    // Taken for the silent render so that a processBlock call at the same moment gives silence
    // instead of entering the graph alongside it.
    const juce::ScopedLock sl (lock);
    graph.renderSilentBlock (blockSize);
}

void MainGraph::releaseResources()
{
    graph.releaseResources();
}
