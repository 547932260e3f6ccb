#pragma once

#include "GainRamp.h"
#include "audio/hosting/InternalProcessor.h"

#include <atomic>

class KVContext;
class PatchGraph;
class PatchGraphSlots;

/** Holds one patch graph per slot of the play model's patch cache and
    renders only the current one. When another graph is asked for, the
    output fades out over 0.05 s: the old graph gets all-notes-off on every
    MIDI channel as the fade begins, so released notes ring out under it, and
    all-sound-off at the sample where the gain reaches 0, so that a synth
    which stops dead at it is not heard to stop. The switch happens at the
    next block start, and the new graph fades in.

    A graph that was left is not rendered again until it is switched back to,
    so whatever its plug-ins still hold (an echo's buffer, a reverb's tail)
    would play when it comes back. Once its fade-out has ended, the message
    thread resets its plug-ins; a switch back to it waits for that, silent.

    The latest request wins; a request that comes back to the current graph
    during the fade-out turns the fade back up without switching.

    2 inputs (the guitar) and 4 outputs (synth and guitar pairs of the
    current patch graph).
*/
class PatchSwitcher : public InternalProcessor,
                      private juce::Timer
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

    /** The events sent to the old graph at a switch: controller 123 on each
        of the 16 channels as the fade-out begins, controller 120 on each once
        the gain stands at 0.
    */
    static constexpr int numNotesOffEvents = 16;
    static constexpr int numSoundOffEvents = 16;

private:
    void settleSwitch (int requested, bool soundOffNeeded) noexcept;
    bool isWaitingForReset (int index) const noexcept;
    static void addControllerOnAllChannels (juce::MidiBuffer& midi, int controller, int position) noexcept;

    /** Resets the plug-ins of the graphs that were left, on the message thread. */
    void timerCallback() override;

    juce::OwnedArray<PatchGraph> patchGraphs;
    juce::OwnedArray<PatchGraphSlots> slotTables;
    KVContext* context;
    std::atomic<int> currentIndex { 0 };
    std::atomic<int> requestedIndex { 0 };
    bool switching = false;
    bool soundOffSent = false;
    int numChannels = 0;
    GainRamp fade { 0.05 };
    double preparedSampleRate = 0.0;
    int preparedBlockSize = 0;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchSwitcher)
};
