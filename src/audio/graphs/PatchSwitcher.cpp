#include "PatchSwitcher.h"

#include "PatchGraph.h"
#include "PatchGraphSlots.h"
#include "PatchMixer.h"

PatchSwitcher::PatchSwitcher (KVContext* owner)
    : context (owner)
{
    setNumPatchGraphs (1);
}

namespace
{
    // How often the message thread looks for graphs to reset. The rendering
    // thread cannot post a message without allocating, so it only marks them.
    constexpr int resetCheckIntervalMs = 20;
}

PatchSwitcher::~PatchSwitcher()
{
    stopTimer();

    // The graphs clear their slot tables as they go, so they go first.
    patchGraphs.clear();
    slotTables.clear();
}

//==============================================================================
PatchGraphSlots* PatchSwitcher::getPatchGraphSlots (int index) const noexcept
{
    return slotTables[index];
}

PatchGraph* PatchSwitcher::getPatchGraph (int index) const noexcept
{
    return patchGraphs[index];
}

int PatchSwitcher::getNumPatchGraphs() const noexcept
{
    return patchGraphs.size();
}

void PatchSwitcher::setNumPatchGraphs (int count)
{
    count = juce::jmax (0, count);

    // Graphs are built and destroyed outside the lock; only the arrays change
    // under it, so the rendering thread skips at most a block.
    while (patchGraphs.size() < count)
    {
        auto slots = std::make_unique<PatchGraphSlots>();
        auto graph = std::make_unique<PatchGraph> (context, *slots);

        if (preparedSampleRate > 0.0)
            graph->prepareToPlay (preparedSampleRate, preparedBlockSize);

        const juce::ScopedLock sl (lock);
        slotTables.add (slots.release());
        patchGraphs.add (graph.release());
    }

    while (patchGraphs.size() > count)
    {
        std::unique_ptr<PatchGraph> graph;
        std::unique_ptr<PatchGraphSlots> slots;

        {
            const juce::ScopedLock sl (lock);
            graph.reset (patchGraphs.removeAndReturn (patchGraphs.size() - 1));
            slots.reset (slotTables.removeAndReturn (slotTables.size() - 1));
        }

        graph.reset();
    }
}

void PatchSwitcher::setParameterOnAllPatches (int parameterIndex, float value)
{
    for (auto* slots : slotTables)
        if (auto* mixer = slots->getMixer())
            mixer->setParameterValue (parameterIndex, value);
}

//==============================================================================
void PatchSwitcher::prepareToPlay (double sampleRate, int blockSize)
{
    const juce::ScopedLock sl (lock);

    preparedSampleRate = sampleRate;
    preparedBlockSize = blockSize;

    // The graphs are prepared afresh, so the switch need not wait for the
    // old one's all-sound-off.
    settleSwitch (requestedIndex.load(), false);

    for (auto* graph : patchGraphs)
        graph->prepareToPlay (sampleRate, blockSize);

    fade.prepare (sampleRate);
    numChannels = getTotalNumOutputChannels();
    startTimer (resetCheckIntervalMs);
}

void PatchSwitcher::releaseResources()
{
    stopTimer();
    const juce::ScopedLock sl (lock);

    for (auto* graph : patchGraphs)
        graph->releaseResources();

    numChannels = 0;
}

void PatchSwitcher::settleSwitch (int requested, bool soundOffNeeded) noexcept
{
    const int current = currentIndex.load();

    if (switching && requested == current)
    {
        // The request came back before the switch: fade the same graph back up.
        switching = false;
        fade.setTarget (1.0);
    }
    else if (switching && requested != current && fade.getCurrent() == 0.0
             && (soundOffSent || ! soundOffNeeded) && ! isWaitingForReset (requested))
    {
        if (auto* left = patchGraphs[current])
            left->markLeft();

        currentIndex.store (requested);
        fade.setTarget (1.0);
        switching = false;
    }
}

bool PatchSwitcher::isWaitingForReset (int index) const noexcept
{
    auto* graph = patchGraphs[index];
    return graph != nullptr && graph->isWaitingForReset();
}

void PatchSwitcher::timerCallback()
{
    // A graph waiting for its reset is never current and cannot become
    // current before the reset is done, so the rendering thread stays out.
    for (auto* graph : patchGraphs)
        if (graph->isWaitingForReset())
            graph->resetPlugins();
}

void PatchSwitcher::addControllerOnAllChannels (juce::MidiBuffer& midi, int controller, int position) noexcept
{
    for (int channel = 0; channel < 16; ++channel)
    {
        const juce::uint8 bytes[] = { (juce::uint8) (0xb0 | channel), (juce::uint8) controller, 0 };
        midi.addEvent (bytes, 3, position);
    }
}

void PatchSwitcher::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The message thread holds the lock only while it prepares, releases or
    // resizes the graphs; the block is then silent rather than waited for.
    const juce::ScopedTryLock sl (lock);

    if (! sl.isLocked())
    {
        buffer.clear();
        return;
    }

    if (preparedSampleRate <= 0.0)
        return;

    const int requested = requestedIndex.load();
    settleSwitch (requested, true);

    if (requested != currentIndex.load() && ! switching)
    {
        fade.setTarget (0.0);
        switching = true;
        soundOffSent = false;

        // After everything already in the block, so it reaches the graph
        // that is fading out after the notes it ends.
        addControllerOnAllChannels (midi, 123, midi.getLastEventTime());
    }

    fade.startBlock();

    if (switching && ! soundOffSent)
    {
        // Exactly where the gain reaches 0, or not in this block.
        const int silentFrom = fade.samplesToReachTarget (buffer.getNumSamples());

        if (silentFrom < buffer.getNumSamples())
        {
            addControllerOnAllChannels (midi, 120, silentFrom);
            soundOffSent = true;
        }
    }

    if (auto* graph = patchGraphs[currentIndex.load()])
    {
        graph->setPlayHead (getPlayHead());
        graph->processBlock (buffer, midi);
    }

    if (switching || fade.getCurrent() != 1.0)
    {
        const int channels = juce::jmin (numChannels, buffer.getNumChannels());
        auto* const* data = buffer.getArrayOfWritePointers();

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float gain = (float) fade.getCurrent();

            for (int c = 0; c < channels; ++c)
                data[c][i] *= gain;

            fade.advance();
        }
    }
}

//==============================================================================
void PatchSwitcher::getStateInformation (juce::MemoryBlock& destination)
{
    writeState (juce::XmlElement ("PATCHSWITCHERSETTINGS"), destination);
}

void PatchSwitcher::setStateInformation (const void* data, int sizeInBytes)
{
    // Nothing of the switcher is stored; the element is only recognised.
    readState (data, sizeInBytes, "PATCHSWITCHERSETTINGS");
}
