/*
 * Keeps copies of a slot's plug-in in the slot's graph, each behind a MIDI filter tuned to one
 * channel and connected to the audio output. setIoNodes has to come before duplicates are made, as
 * they are wired to those nodes; setSource and setChannels then build or remove them. Listener
 * reports, and a timer while the source's editor is open, carry parameters and state from the
 * source to the copies. duplicatesLock keeps parameter reports from other threads off a plug-in
 * that is being removed.
 */
#include "ViDuplicator.h"

#include "ViMidiProcessor.h"

ViDuplicator::ViDuplicator (PluginAudioProcessorGraph& slotGraph)
    : graph (slotGraph)
{
}

ViDuplicator::~ViDuplicator()
{
    // Updates, timer and listener are stopped first, so none of them reaches the duplicates while
    // they are taken down.
    cancelPendingUpdate();
    stopTimer();
    detachFromSource();

    for (int i = 0; i < maxDuplicates; ++i)
        removeDuplicate (i);
}

void ViDuplicator::setIoNodes (NodeID audioOutput, NodeID midiInput)
{
    audioOutputNode = audioOutput;
    midiInputNode = midiInput;
}

juce::AudioProcessor* ViDuplicator::findSource() const
{
    if (sourceNode == NodeID())
        return nullptr;

    // Looked up afresh each time instead of keeping a pointer, so a source that has left the graph
    // comes back as null.
    auto node = graph.getNodeForId (sourceNode);
    return node != nullptr ? node->getProcessor() : nullptr;
}

juce::AudioProcessor* ViDuplicator::getDuplicate (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) maxDuplicates) ? duplicatePlugins[index] : nullptr;
}

ViMidiProcessor* ViDuplicator::getDuplicateFilter (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) maxDuplicates) ? duplicateFilters[index] : nullptr;
}

void ViDuplicator::detachFromSource()
{
    if (auto* source = findSource())
        source->removeListener (this);
}

//==============================================================================
void ViDuplicator::setSource (const juce::PluginDescription* newDescription, NodeID node)
{
    // Without a description the given node is ignored and the slot counts as having no source.
    if (newDescription != nullptr)
        description = *newDescription;
    else
        node = {};

    // A main instance that is replaced or unloaded has already left the graph
    // and taken its listener list with it.
    sourceNode = node;

    if (newDescription != nullptr)
        if (auto* source = findSource())
            source->addListener (this);

    // Swaps the plug-ins but keeps the filter nodes, which createDuplicate finds and uses again.
    for (int i = 0; i < count; ++i)
    {
        if (duplicateNodes[i] != NodeID())
        {
            {
                // Cleared under the lock before the node goes, so a parameter report cannot reach
                // a plug-in being deleted.
                const juce::ScopedLock sl (duplicatesLock);
                duplicatePlugins[i] = nullptr;
            }

            graph.removeNode (duplicateNodes[i]);
            duplicateNodes[i] = {};
        }

        if (newDescription != nullptr)
            createDuplicate (i);
    }

    // The new duplicates start from their defaults: the next state given to
    // the source must reach them even when it equals the last one copied.
    cachedState.reset();

    if (newDescription != nullptr)
    {
        applyChannels();
    }
    else
    {
        // The filters go with the slot's graph when it is cleared; forget them
        // so that the next source gets filters of its own.
        for (int i = 0; i < maxDuplicates; ++i)
            removeDuplicate (i);
    }
}

void ViDuplicator::createDuplicate (int index)
{
    // Filter and plug-in are checked separately, so a call adds just what is missing at this
    // index.
    if (duplicateFilterNodes[index] == NodeID())
    {
        auto filter = std::make_unique<ViMidiProcessor>();
        auto* filterProcessor = filter.get();

        if (auto node = graph.addNode (std::move (filter)))
        {
            duplicateFilterNodes[index] = node->nodeID;
            duplicateFilters[index] = filterProcessor;
            graph.connectMidiBranch (midiInputNode, node->nodeID);
        }
    }

    if (duplicateNodes[index] == NodeID())
    {
        const auto node = graph.addFilter (&description);

        // When the plug-in cannot be made, its filter stays and the slot's pointer remains null; a
        // later call can try again.
        if (node == NodeID())
            return;

        duplicateNodes[index] = node;

        {
            // From here on, parameter reports reach the new duplicate.
            const juce::ScopedLock sl (duplicatesLock);
            duplicatePlugins[index] = graph.getNodeForId (node)->getProcessor();
        }

        graph.connect (duplicateFilterNodes[index], juce::AudioProcessorGraph::midiChannelIndex,
                       node, juce::AudioProcessorGraph::midiChannelIndex);
        graph.connectToStereo (node, audioOutputNode);
    }
}

// Also works on an index that holds nothing, so callers can run through all of them.
void ViDuplicator::removeDuplicate (int index)
{
    {
        const juce::ScopedLock sl (duplicatesLock);
        duplicatePlugins[index] = nullptr;
        duplicateFilters[index] = nullptr;
    }

    if (duplicateNodes[index] != NodeID())
        graph.removeNode (duplicateNodes[index]);

    if (duplicateFilterNodes[index] != NodeID())
    {
        graph.removeNode (duplicateFilterNodes[index]);
        graph.removeUnusedMidiBranches();
    }

    duplicateNodes[index] = {};
    duplicateFilterNodes[index] = {};
}

void ViDuplicator::applyChannels()
{
    for (int i = 0; i < count; ++i)
    {
        if (auto* filter = duplicateFilters[i])
        {
            // Both ends of the range get the same channel: with a first channel of 2, duplicates
            // 0, 1 and 2 hear channels 2, 3 and 4.
            filter->setParameterValue (ViMidiProcessor::lastChannelParameter, (float) (firstChannel + i));
            filter->setParameterValue (ViMidiProcessor::firstChannelParameter, (float) (firstChannel + i));
        }
    }
}

void ViDuplicator::setChannels (int first, int last)
{
    // Channels 2 to 5 ask for four duplicates, up to the maximum; a first channel of 0 or a
    // reversed range asks for none.
    const int wanted = (first != 0 && last >= first) ? juce::jmin ((int) maxDuplicates, last - first + 1) : 0;
    firstChannel = first;

    // With nothing to copy yet only the numbers are kept; setSource creates that many duplicates
    // later.
    if (sourceNode == NodeID())
    {
        count = wanted;
        return;
    }

    // The same number on other channels needs only new filter settings; the plug-ins stay loaded.
    if (wanted == count)
    {
        applyChannels();
        return;
    }

    stopTimer();

    // At most one of these two loops does anything: going from 4 to 2 removes 2 and 3, going from
    // 2 to 4 creates them.
    for (int i = wanted; i < count; ++i)
        removeDuplicate (i);

    for (int i = count; i < wanted; ++i)
        createDuplicate (i);

    // Zeroed rather than emptied, so that the next copy finds a difference.
    cachedState.fillWith (0);
    // Must be set before applyChannels and copySourceToDuplicates, which both go by it.
    count = wanted;

    if (count == 0)
        return;

    applyChannels();

    if (auto* source = findSource())
    {
        copySourceToDuplicates (*source);

        if (source->getActiveEditor() != nullptr)
            startTimer (syncIntervalMs);
    }
}

//==============================================================================
void ViDuplicator::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    // Reports may come from the audio thread: never wait for the message thread here.
    const juce::ScopedTryLock sl (duplicatesLock);

    if (! sl.isLocked())
        return;

    // The duplicates are about to move away from the cached state, so the next copy must not be
    // skipped just because the blocks are equal.
    cachedStateIsStale.store (true);

    for (auto* duplicate : duplicatePlugins)
    {
        if (duplicate == nullptr)
            continue;

        auto& parameters = duplicate->getParameters();

        if (juce::isPositiveAndBelow (parameterIndex, parameters.size()))
            parameters.getUnchecked (parameterIndex)->setValue (newValue);
    }
}

void ViDuplicator::audioProcessorChanged (juce::AudioProcessor* source, const ChangeDetails&)
{
    if (count == 0 || source == nullptr)
        return;

    // Taking a plug-in's state allocates: never on the audio thread.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        triggerAsyncUpdate();
        return;
    }

    copySourceToDuplicates (*source);
}

void ViDuplicator::handleAsyncUpdate()
{
    // The source may have been unloaded since the update was triggered, hence the new lookup.
    if (auto* source = findSource())
        copySourceToDuplicates (*source);
}

void ViDuplicator::copySourceToDuplicates (juce::AudioProcessor& source)
{
    if (count == 0)
        return;

    juce::MemoryBlock state;
    source.getStateInformation (state);

    // Skipped only when no parameter was reported and the state is unchanged. The exchange stands
    // first so that the mark is cleared whichever way the comparison goes.
    if (! cachedStateIsStale.exchange (false) && state == cachedState)
        return;

    cachedState = state;
    const auto& sourceParameters = source.getParameters();

    for (int i = 0; i < maxDuplicates; ++i)
    {
        auto* duplicate = duplicatePlugins[i];

        if (duplicate == nullptr)
            continue;

        // State first, then the parameters one by one, so the source's current values have the
        // last word over what the state set.
        duplicate->setStateInformation (state.getData(), (int) state.getSize());
        auto& parameters = duplicate->getParameters();

        for (int j = 0; j < sourceParameters.size(); ++j)
            if (j < parameters.size())
                parameters.getUnchecked (j)->setValue (sourceParameters.getUnchecked (j)->getValue());
    }
}

void ViDuplicator::timerCallback()
{
    auto* source = findSource();

    if (source == nullptr)
    {
        stopTimer();
        return;
    }

    copySourceToDuplicates (*source);

    // Tested after the copy, so changes made just before the editor closed still get across on
    // this last tick.
    if (source->getActiveEditor() == nullptr)
        stopTimer();
}
