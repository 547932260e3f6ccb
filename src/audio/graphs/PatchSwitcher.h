#pragma once

#include "GainRamp.h"
#include "audio/hosting/InternalProcessor.h"

#include <atomic>

class KVContext;
class PatchGraph;
class PatchGraphSlots;

/** Holds one patch graph per slot of the play model's patch cache and
    renders only the current one. When another graph is asked for, the
    output fades out over 0.05 s, the old graph gets all-notes-off and
    all-sound-off on every MIDI channel, the switch happens at the next block
    that finds the gain at 0, and the new graph fades in.

    The latest request wins; a request that comes back to the current graph
    during the fade-out turns the fade back up without switching.

    2 inputs (the guitar) and 4 outputs (synth and guitar pairs of the
    current patch graph).
*/
class PatchSwitcher : public InternalProcessor
{
public:
    /** The context (not owned) is given to every patch graph. Starts with one graph. */
    explicit PatchSwitcher (KVContext* context);
    ~PatchSwitcher() override;

    const juce::String getName() const override  { return "PatchSwitcher"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    void reset() override                        {}

    /** An empty "PATCHSWITCHERSETTINGS" element; restoring applies nothing. */
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    /** Asks for the patch graph at that index; the rendering thread picks it
        up at the next block. Nothing else happens here.
    */
    void setCurrentPatch (int index) noexcept           { requestedIndex.store (index); }
    int getRequestedIndex() const noexcept              { return requestedIndex.load(); }

    /** The graph being rendered. */
    int getCurrentIndex() const noexcept                { return currentIndex.load(); }

    /** The slot table of a cache slot, or null outside the array. */
    PatchGraphSlots* getPatchGraphSlots (int index) const noexcept;
    PatchGraph* getPatchGraph (int index) const noexcept;
    int getNumPatchGraphs() const noexcept;

    /** Grows by appending a slot table and its patch graph per new index, or
        shrinks by deleting graphs from the end, then their tables. Rendering
        skips the blocks in which the arrays change.
    */
    void setNumPatchGraphs (int count);

    /** Sets that mixer parameter on every patch graph's mixer. */
    void setParameterOnAllPatches (int parameterIndex, float value);

    /** The events sent to the old graph at a switch: 123 and 120 on each of the 16 channels. */
    static constexpr int numNotesOffEvents = 32;

private:
    void settleSwitch (int requested) noexcept;
    static void addNotesOff (juce::MidiBuffer& midi) noexcept;

    juce::OwnedArray<PatchGraph> patchGraphs;
    juce::OwnedArray<PatchGraphSlots> slotTables;
    KVContext* context;
    std::atomic<int> currentIndex { 0 };
    std::atomic<int> requestedIndex { 0 };
    bool switching = false;
    int numChannels = 0;
    GainRamp fade { 0.05 };
    double preparedSampleRate = 0.0;
    int preparedBlockSize = 0;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchSwitcher)
};
