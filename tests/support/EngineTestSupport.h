#pragma once

#include "ChannelStandIns.h"
#include "KVTestFixture.h"
#include "TestPlugin.h"
#include "base/AppSettings.h"
#include "audio/graphs/MainGraph.h"
#include "audio/graphs/PatchGraph.h"
#include "audio/graphs/PatchMixer.h"
#include "audio/graphs/PatchSwitcher.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

/** A context whose settings object makes the graphs' nodes. */
class SettingsContext : public BareContext
{
public:
    explicit SettingsContext (GuitarStatus* statusModel = nullptr) : status (statusModel) {}

    AppSettings* getAppSettings() override    { return AppSettings::getInstance(); }
    GuitarStatus* getGuitarStatus() override  { return status; }

    GuitarStatus* status = nullptr;
};

/** The in-tree test instrument as a scan finds it in its module, through the
    settings object's format at that index (0 VST2, 1 VST3); an empty
    description when it is not found.
*/
inline juce::PluginDescription scanTestSynth (int formatIndex, const juce::File& module)
{
    juce::OwnedArray<juce::PluginDescription> found;

    if (auto* format = AppSettings::getInstance()->getFormat (formatIndex))
        format->findAllTypesForFile (found, module.getFullPathName());

    return found.isEmpty() ? juce::PluginDescription() : *found[0];
}

/** Stands beside the sound slots: a constant level on both outputs, and
    a record of the MIDI it is given. Records into storage reserved up front,
    so rendering it allocates nothing.
*/
class ProbeSource : public juce::AudioProcessor
{
public:
    struct Event
    {
        int block = 0;
        int position = 0;
        juce::uint8 bytes[3] = {};
    };

    explicit ProbeSource (float outputLevel)
        : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          level (outputLevel)
    {
        events.reserve (4096);
    }

    const juce::String getName() const override                  { return "ProbeSource"; }
    void prepareToPlay (double, int) override                    {}
    void releaseResources() override                             {}
    double getTailLengthSeconds() const override                 { return 0.0; }
    bool acceptsMidi() const override                            { return true; }
    bool producesMidi() const override                           { return false; }
    juce::AudioProcessorEditor* createEditor() override          { return nullptr; }
    bool hasEditor() const override                              { return false; }
    int getNumPrograms() override                                { return 1; }
    int getCurrentProgram() override                             { return 0; }
    void setCurrentProgram (int) override                        {}
    const juce::String getProgramName (int) override             { return {}; }
    void changeProgramName (int, const juce::String&) override   {}
    void getStateInformation (juce::MemoryBlock&) override       {}
    void setStateInformation (const void*, int) override         {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), level, buffer.getNumSamples());

        const int block = blocksRendered.load();

        for (const auto metadata : midi)
        {
            if (events.size() == events.capacity() || metadata.numBytes > 3)
                continue;

            Event e;
            e.block = block;
            e.position = metadata.samplePosition;

            for (int i = 0; i < metadata.numBytes; ++i)
                e.bytes[i] = metadata.data[i];

            events.push_back (e);
        }

        blocksRendered.store (block + 1);
    }

    using juce::AudioProcessor::processBlock;

    const float level;
    std::vector<Event> events;
    std::atomic<int> blocksRendered { 0 };
};

/** Adds a probe to a patch graph, fed by the graph's MIDI and feeding a
    mixer input pair (0 sound 1 ... 5 guitar effects).
*/
inline ProbeSource* attachProbe (PatchGraph& patchGraph, float level, int pair = 0)
{
    auto probe = std::make_unique<ProbeSource> (level);
    auto* raw = probe.get();
    auto& graph = patchGraph.getGraph();
    const auto node = graph.addNode (std::move (probe))->nodeID;
    graph.connectMidiBranch (patchGraph.getMidiInputNode(), node);
    graph.connect (node, 0, patchGraph.getMixerNode(), 2 * pair);
    graph.connect (node, 1, patchGraph.getMixerNode(), 2 * pair + 1);
    return raw;
}

/** Renders a main graph offline in fixed blocks with silent audio input and
    keeps every output sample.
*/
class OfflineRenderer
{
public:
    OfflineRenderer (MainGraph& graphToRender, int samplesPerBlock)
        : graph (graphToRender), blockSize (samplesPerBlock), buffer (2, samplesPerBlock)
    {
        midi.ensureSize (4096);
    }

    /** Renders one block; a note-on at the given position when it is 0 or more. */
    void renderBlock (int notePosition = -1)
    {
        buffer.clear();
        midi.clear();

        if (notePosition >= 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), notePosition);

        graph.processBlock (buffer, midi);

        for (int i = 0; i < blockSize; ++i)
        {
            left.push_back (buffer.getSample (0, i));
            right.push_back (buffer.getSample (1, i));
        }
    }

    void renderBlocks (int count)
    {
        for (int i = 0; i < count; ++i)
            renderBlock();
    }

    int samplesRendered() const     { return (int) left.size(); }

    MainGraph& graph;
    const int blockSize;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<float> left, right;
};
