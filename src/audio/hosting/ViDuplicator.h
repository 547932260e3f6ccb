#pragma once

#include "audio/graphs/PluginAudioProcessorGraph.h"

#include <atomic>

class ViMidiProcessor;

/** Per-string playing for an instrument slot: up to five further instances of
    the slot's plug-in, each behind a filter that passes exactly one channel
    (renumbered to channel 1), fed from the slot graph's MIDI input and summed
    into its audio output. The duplicates follow the slot's main instance:
    reported parameter changes at once, its state whenever it reports a
    change, gets a new state, or the channels change, and every 10 s while
    its editor is open.

    Everything but the listener callbacks runs on the message thread while
    the slot does not render.
*/
class ViDuplicator : public juce::AudioProcessorListener,
                     private juce::Timer,
                     private juce::AsyncUpdater
{
public:
    using NodeID = juce::AudioProcessorGraph::NodeID;

    enum { maxDuplicates = 5, syncIntervalMs = 10000 };

    explicit ViDuplicator (PluginAudioProcessorGraph& slotGraph);

    /** Stops listening to the main instance and removes every duplicate. */
    ~ViDuplicator() override;

    /** The slot graph's audio output and MIDI input nodes. */
    void setIoNodes (NodeID audioOutput, NodeID midiInput);

    /** The slot's main instance: its description and node, or null to forget
        the source and every duplicate (the wanted number stays, so the next
        source gets its duplicates again). Throws KVException code 1 when a
        duplicate cannot be created.
    */
    void setSource (const juce::PluginDescription* description, NodeID node);

    /** Stops listening to the main instance. The slot calls it before it
        removes that instance from the graph: the graph may keep the instance
        alive a while after, and it must not report to a listener that is gone.
    */
    void detachFromSource();

    /** The channels of the duplicates: first to last, one each, at most five;
        (0, 0) for none. Duplicates are created or removed to match.
    */
    void setChannels (int first, int last);

    /** Starts copying the main instance's state every 10 s while its editor is open. */
    void startSync()                                       { startTimer (syncIntervalMs); }
    void stopSync()                                        { stopTimer(); }
    bool isSyncing() const noexcept                        { return isTimerRunning(); }

    int getNumWanted() const noexcept                      { return count; }
    int getFirstChannel() const noexcept                   { return firstChannel; }
    NodeID getSourceNode() const noexcept                  { return sourceNode; }

    /** Duplicate i's plug-in and filter (null when it does not exist). */
    juce::AudioProcessor* getDuplicate (int index) const noexcept;
    ViMidiProcessor* getDuplicateFilter (int index) const noexcept;

    // juce::AudioProcessorListener
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;

    /** Copies the source's state and parameters to the duplicates when its
        state differs from the one copied last. Reported from another thread,
        the copy is made on the message thread.
    */
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;

    /** The copy itself, on the message thread. */
    void copySourceToDuplicates (juce::AudioProcessor& source);

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;

    juce::AudioProcessor* findSource() const;
    void createDuplicate (int index);
    void removeDuplicate (int index);
    void applyChannels();

    PluginAudioProcessorGraph& graph;
    NodeID sourceNode;
    juce::PluginDescription description;
    NodeID audioOutputNode, midiInputNode;

    NodeID duplicateNodes[maxDuplicates];
    ViMidiProcessor* duplicateFilters[maxDuplicates] = {};
    NodeID duplicateFilterNodes[maxDuplicates];
    juce::AudioProcessor* duplicatePlugins[maxDuplicates] = {};

    int count = 0;
    int firstChannel = 1;
    juce::MemoryBlock cachedState;

    // Set when a parameter change went to the duplicates: their state then
    // differs from the cached copy even if the source's state comes back to it.
    std::atomic<bool> cachedStateIsStale { false };

    // Guards the duplicate pointers against parameter reports from other
    // threads; the message thread holds it only while it swaps a pointer.
    juce::CriticalSection duplicatesLock;

    JUCE_DECLARE_NON_COPYABLE (ViDuplicator)
};
