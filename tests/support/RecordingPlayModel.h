/*
 * Stands in for the play model and its patch mixer while another class is tested. The test fills
 * in the public fields, the code under test reads them through the overridden getters, and what it
 * asks for lands in lists and counters that the test compares. Queued changes sit behind a lock
 * and the call counters are atomic. The other fields have no protection of their own, so set them
 * before another thread uses the model.
 */
#pragma once

#include "base/KVCommandProcessor.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** A mixer stand-in whose parameters keep whatever value they are given, as
    the patch mixer's volume parameters keep linear gains.
*/
class RecordingMixer : public juce::AudioProcessor
{
public:
    explicit RecordingMixer (int numParameters = 21)
    {
        // The processor takes ownership of each parameter added, so nothing here deletes them.
        for (int i = 0; i < numParameters; ++i)
            addParameter (new RawParameter());
    }

    // The index must be below the number of parameters given to the constructor, because outside
    // that range the array yields a null pointer.
    float getParameterValue (int index) const   { return getParameters()[index]->getValue(); }

    const juce::String getName() const override                     { return "Mixer"; }
    void prepareToPlay (double, int) override                        {}
    void releaseResources() override                                 {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override                     { return 0.0; }
    bool acceptsMidi() const override                                { return false; }
    bool producesMidi() const override                               { return false; }
    juce::AudioProcessorEditor* createEditor() override              { return nullptr; }
    bool hasEditor() const override                                  { return false; }
    int getNumPrograms() override                                    { return 1; }
    int getCurrentProgram() override                                 { return 0; }
    void setCurrentProgram (int) override                            {}
    const juce::String getProgramName (int) override                 { return {}; }
    void changeProgramName (int, const juce::String&) override       {}
    void getStateInformation (juce::MemoryBlock&) override           {}
    void setStateInformation (const void*, int) override             {}

private:
    struct RawParameter : juce::AudioProcessorParameter
    {
        float value = -1.0f;   // never a gain, so an untouched parameter shows
        float getValue() const override                              { return value; }
        // Stored without clamping to 0..1, so a gain of 1.5 reads back as 1.5.
        void setValue (float v) override                             { value = v; }
        float getDefaultValue() const override                       { return 1.0f; }
        juce::String getName (int) const override                    { return "volume"; }
        juce::String getLabel() const override                       { return {}; }
        float getValueForText (const juce::String& t) const override { return t.getFloatValue(); }
    };
};

/** A play model for tests of a single class: it records what the channels
    ask of it, and its current patch, patch cache and graphs are set by the
    test. It is not a client of the patch store unless a test registers it;
    its list names and slot assignment are the play model's own.
*/
class RecordingPlayModel : public PlayModel
{
public:
    explicit RecordingPlayModel (KVContext* context = nullptr)
        : PlayModel (context, DetachedFromStore {})
    {
    }

    struct Change
    {
        int kind, value, extra;
        bool operator== (const Change& o) const { return kind == o.kind && value == o.value && extra == o.extra; }
    };

    // Only notes the change and applies nothing, so the fields the getters return stay as the test
    // set them.
    void queueChange (int kind, int value, int extra) override
    {
        const juce::ScopedLock sl (lock);
        changes.push_back ({ kind, value, extra });
    }

    void triggerPatchChangeUpdate() override          { ++updatesTriggered; }
    Patch* getCurrentPatch() override                  { return currentPatch; }
    // Knows one patch only: with cacheIndex 3, the current patch gives 3 and another patch gives
    // -1.
    int getCacheIndexOfPatch (Patch* p) override       { return p == currentPatch ? cacheIndex : -1; }
    // A graph exists at one index at most, the one in cacheIndex. Set hasGraph and cacheIndex
    // together: while cacheIndex is still -1, a query for -1 would be answered with true.
    bool hasPatchGraph (int index) override            { return hasGraph && index == cacheIndex; }
    // Follows hasPatchGraph, so setting mixer alone is not enough: without hasGraph and a matching
    // index the result is null.
    juce::AudioProcessor* getPatchMixer (int index) override  { return hasPatchGraph (index) ? mixer : nullptr; }
    void capturePatchMixerState() override             { ++mixerCaptures; }
    bool rk4Identified() override                      { return identified; }
    KVCommandProcessor& getCommandQueue() override     { return commandQueue; }
    IPatchPersistenceClient* getStoreClient() override { return storeClient; }
    void refreshPluginList() override                  { ++pluginListRefreshes; }

    bool loadImportedList (Patch* patch, bool isLast, bool isLibrary) override
    {
        juce::ignoreUnused (isLast, isLibrary);
        importedPatches.push_back (patch);
        // Reports false after recording the patch, so callers take their path for a list that was
        // not loaded.
        return false;
    }

    bool reloadPatch (int listType, int slotIndex, Patch* patch) override
    {
        reloads.push_back ({ listType, slotIndex, patch });
        // Reports success although nothing is loaded; the recorded arguments are the only effect.
        return true;
    }

    std::vector<Change> takeChanges()
    {
        const juce::ScopedLock sl (lock);
        // Empties the list while returning it, so a test can check one step at a time without
        // seeing earlier changes again.
        return std::exchange (changes, {});
    }

    Patch* currentPatch = nullptr;
    int cacheIndex = -1;
    bool hasGraph = false;
    // Not owned: the test keeps the mixer alive for as long as the model may hand it out.
    juce::AudioProcessor* mixer = nullptr;
    bool identified = false;
    IPatchPersistenceClient* storeClient = nullptr;
    std::vector<Patch*> importedPatches;

    // Atomic because the overrides increment them without taking the lock.
    std::atomic<int> updatesTriggered { 0 }, mixerCaptures { 0 }, pluginListRefreshes { 0 };

    struct Reload
    {
        int listType, slotIndex;
        Patch* patch;
        bool operator== (const Reload& o) const { return listType == o.listType && slotIndex == o.slotIndex && patch == o.patch; }
    };

    std::vector<Reload> reloads;

    /** Keeps every command it is handed, as name and argument. */
    struct RecordingCommandQueue : KVCommandProcessor
    {
        void handleCommand (const juce::String& name, const juce::String& argument) override
        {
            // A command without an argument still gets the separating space, so an expected entry
            // must end with one.
            handled.add (name + " " + argument);
        }

        juce::StringArray handled;
    };

    RecordingCommandQueue commandQueue;

private:
    // Guards changes only; importedPatches, reloads and the handled commands are written without
    // it.
    juce::CriticalSection lock;
    std::vector<Change> changes;
};

inline std::ostream& operator<< (std::ostream& os, const RecordingPlayModel::Change& c)
{
    return os << "{" << c.kind << ", " << c.value << ", " << c.extra << "}";
}
