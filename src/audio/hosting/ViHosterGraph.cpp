#include "ViHosterGraph.h"

#include "InternalPluginFormat.h"
#include "base/KVContext.h"
#include "ViMidiProcessor.h"
#include "base/AppSettings.h"
#include "device/messages/KVException.h"

namespace
{
    constexpr int midiChannel = juce::AudioProcessorGraph::midiChannelIndex;

    // Plug-ins of this family choke on MIDI while they load their sounds and
    // on system-exclusive messages at any time.
    constexpr int holdOffAfterLoadSamples = 44100;

    AppSettings* settingsOf (KVContext* context)
    {
        return context != nullptr ? context->getAppSettings() : nullptr;
    }
}

juce::AudioProcessor::BusesProperties ViHosterGraph::busesFor (bool isEffect)
{
    auto buses = BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    return isEffect ? buses.withInput ("Input", juce::AudioChannelSet::stereo(), true) : buses;
}

ViHosterGraph::ViHosterGraph (KVContext* owner, bool effect)
    : InternalProcessor ("Lanterfield", busesFor (effect)),
      isEffect (effect), graph (owner), context (owner)
{
    graph.setPlayConfigDetails (isEffect ? 2 : 0, 2, graph.getSampleRate(), graph.getBlockSize());
    graph.releaseResources();
}

ViHosterGraph::~ViHosterGraph()
{
    duplicator.detachFromSource();

    {
        const juce::ScopedLock sl (lock);
        ready = false;
        graph.clear();
    }

    midiFilter = nullptr;
    plugin = nullptr;
}

void ViHosterGraph::setReady (bool shouldBeReady)
{
    const juce::ScopedLock sl (lock);
    ready = shouldBeReady;
}

/** Clears the ready flag for a change and restores it afterwards, also when the change throws. */
struct ViHosterGraph::ReadyRestorer
{
    explicit ReadyRestorer (ViHosterGraph& s) : slot (s), wasReady (s.ready)   { slot.setReady (false); }
    ~ReadyRestorer()                                                          { slot.setReady (wasReady); }

    ViHosterGraph& slot;
    const bool wasReady;
};

//==============================================================================
void ViHosterGraph::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    graph.prepareWithOwnChannels (sampleRate, maximumExpectedSamplesPerBlock);
}

void ViHosterGraph::releaseResources()
{
    graph.releaseResources();
}

void ViHosterGraph::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The message thread holds the lock only to flip the ready flag or to
    // render the slot's first block after a change; the block is then
    // treated as one of a slot that is not ready rather than waited for.
    const juce::ScopedTryLock sl (lock);

    if (sl.isLocked() && ready && pluginNode != NodeID())
    {
        graph.setPlayHead (getPlayHead());
        plugin->setPlayHead (getPlayHead());

        if (const auto holdOff = midiHoldOffSamples.load(); holdOff > 0)
        {
            midi.clear();
            midiHoldOffSamples.store (juce::jmax (0, holdOff - buffer.getNumSamples()));
        }

        graph.processBlock (buffer, midi);
    }
    else if (! isEffect)
    {
        // Without a plug-in an instrument slot is silent; the VGR slot leaves
        // the guitar as it came.
        for (int channel = 0; channel < juce::jmin (2, buffer.getNumChannels()); ++channel)
            buffer.clear (channel, 0, buffer.getNumSamples());
    }
}

void ViHosterGraph::reset()
{
    const juce::ScopedLock sl (lock);
    graph.reset();
}

void ViHosterGraph::renderSilentBlock()
{
    // Only while the slot is not ready, so the audio thread stays out.
    if (graph.getSampleRate() > 0.0)
    {
        const juce::ScopedLock sl (lock);
        graph.renderSilentBlock (graph.getBlockSize());

        // The slot's filter keeps notes from the instances here, and some
        // formats' hosts grow an instance's event list at the first notes it
        // is given: each instance gets a block of note-offs now instead.
        prepareEventLists (plugin);

        for (int i = 0; i < ViDuplicator::maxDuplicates; ++i)
            prepareEventLists (duplicator.getDuplicate (i));
    }
}

void ViHosterGraph::prepareEventLists (juce::AudioProcessor* instance)
{
    if (instance == nullptr)
        return;

    constexpr int notesOffPerChannel = 8;
    juce::MidiBuffer notesOff;

    for (int channel = 1; channel <= 16; ++channel)
        for (int note = 0; note < notesOffPerChannel; ++note)
            notesOff.addEvent (juce::MidiMessage::noteOff (channel, note), 0);

    juce::AudioBuffer<float> buffer (juce::jmax (1, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()),
                                     graph.getBlockSize());
    buffer.clear();
    instance->processBlock (buffer, notesOff);
}

//==============================================================================
void ViHosterGraph::getStateInformation (juce::MemoryBlock& destination)
{
    if (plugin != nullptr)
        plugin->getStateInformation (destination);
}

void ViHosterGraph::setStateInformation (const void* data, int sizeInBytes)
{
    const ReadyRestorer restorer (*this);

    if (pluginNode != NodeID() && plugin != nullptr)
    {
        const juce::ScopedLock graphLock (graph.getCallbackLock());
        auto* settings = settingsOf (context);

        if (settings != nullptr)
            settings->addPluginToBlacklist (pluginFile);

        plugin->setStateInformation (data, sizeInBytes);

        if (! isEffect)
            duplicator.audioProcessorChanged (plugin, juce::AudioProcessorListener::ChangeDetails());

        if (settings != nullptr)
            settings->removePluginFromBlacklist (pluginFile);
    }
}

juce::AudioProcessor* ViHosterGraph::getPluginInstance()
{
    if (pluginNode == NodeID())
        return nullptr;

    auto node = graph.getNodeForId (pluginNode);
    return node != nullptr ? node->getProcessor() : nullptr;
}

//==============================================================================
void ViHosterGraph::loadPlugin (const juce::PluginDescription* description)
{
    setReady (false);

    try
    {
        if (description == nullptr)
        {
            unload();
        }
        else
        {
            auto* settings = settingsOf (context);
            pluginFile = settings != nullptr ? settings->resolvePluginFile (*description) : juce::String();

            // Stays on the blacklist if creating the plug-in brings the program down.
            if (settings != nullptr)
                settings->addPluginToBlacklist (pluginFile);

            if (pluginNode == NodeID())
                buildGraph (*description);
            else
                replacePlugin (*description);

            if (settings != nullptr)
                settings->removePluginFromBlacklist (pluginFile);

            configureFilterFor (*description);
        }

        connectPlugin();
        renderSilentBlock();
        setReady (true);
    }
    catch (const KVException& e)
    {
        // A duplicate that could not be made leaves the main instance in
        // place: the rendering thread must not be the first to render it.
        if (pluginNode != NodeID())
            renderSilentBlock();

        setReady (true);
        throw KVException (e.getCode(), e.getMessage());
    }
    catch (...)
    {
        throw KVException (2, {});
    }
}

void ViHosterGraph::unload()
{
    duplicator.detachFromSource();

    if (! isEffect)
        duplicator.setSource (nullptr, {});

    graph.clear();

    audioOutputNode = audioInputNode = midiInputNode = midiFilterNode = pluginNode = {};
    midiFilter = nullptr;
    plugin = nullptr;
    pluginFile = {};
}

void ViHosterGraph::buildGraph (const juce::PluginDescription& description)
{
    // After a failed load the input, output and filter nodes are still there.
    if (midiInputNode == NodeID())
        midiInputNode = graph.addIoNode (InternalPluginFormat::midiInput);

    if (audioOutputNode == NodeID())
        audioOutputNode = graph.addIoNode (InternalPluginFormat::audioOutput);

    if (isEffect && audioInputNode == NodeID())
        audioInputNode = graph.addIoNode (InternalPluginFormat::audioInput);

    if (! isEffect)
        duplicator.setIoNodes (audioOutputNode, midiInputNode);

    if (midiFilterNode == NodeID())
    {
        auto filter = std::make_unique<ViMidiProcessor>();
        auto* filterProcessor = filter.get();

        if (auto node = graph.addNode (std::move (filter)))
        {
            midiFilterNode = node->nodeID;
            midiFilter = filterProcessor;
            graph.connectMidiBranch (midiInputNode, midiFilterNode);
        }
    }

    pluginNode = graph.addFilter (&description);
    takePluginInstance();

    if (pluginNode == NodeID())
        throw KVException (1, description.name);

    if (! isEffect)
        duplicator.setSource (&description, pluginNode);

    setChannelRange (firstChannel, lastChannel);
}

void ViHosterGraph::replacePlugin (const juce::PluginDescription& description)
{
    const auto previousNode = pluginNode;

    // Until the new one exists the slot has no plug-in, so a failure leaves it empty.
    plugin = nullptr;
    pluginNode = {};
    duplicator.detachFromSource();
    graph.removeNode (previousNode);

    pluginNode = graph.addFilter (&description, previousNode);
    takePluginInstance();

    if (! isEffect)
        duplicator.setSource (&description, pluginNode);
}

void ViHosterGraph::takePluginInstance()
{
    auto node = pluginNode != NodeID() ? graph.getNodeForId (pluginNode) : nullptr;
    plugin = node != nullptr ? node->getProcessor() : nullptr;

    if (plugin == nullptr)
        pluginNode = {};
}

void ViHosterGraph::configureFilterFor (const juce::PluginDescription& description)
{
    if (midiFilter == nullptr)
        return;

    const bool isSampleTank = description.name.containsIgnoreCase ("sampletank");
    midiFilter->setParameterValue (ViMidiProcessor::dropSystemParameter, isSampleTank ? 1.0f : 0.0f);
    midiHoldOffSamples.store (isSampleTank ? holdOffAfterLoadSamples : 0);

    const bool isHardwareSynth = description.name.containsIgnoreCase ("Hardware Synth Plugin");
    midiFilter->setParameterValue (ViMidiProcessor::passProgramParameter, isHardwareSynth ? 1.0f : 0.0f);
    midiFilter->setParameterValue (ViMidiProcessor::passVolumeParameter, isHardwareSynth ? 1.0f : 0.0f);
}

void ViHosterGraph::connectPlugin()
{
    if (pluginNode == NodeID())
        return;

    graph.connect (midiFilterNode, midiChannel, pluginNode, midiChannel);
    graph.connectToStereo (pluginNode, audioOutputNode);

    if (isEffect)
        graph.connectFromStereo (audioInputNode, pluginNode);
}

//==============================================================================
void ViHosterGraph::getChannelRange (int& first, int& last)
{
    if (midiFilter != nullptr)
    {
        first = (int) midiFilter->getParameterValue (ViMidiProcessor::firstChannelParameter);
        last = (int) midiFilter->getParameterValue (ViMidiProcessor::lastChannelParameter);
    }
    else
    {
        first = firstChannel;
        last = lastChannel;
    }
}

void ViHosterGraph::setChannelRange (int first, int last)
{
    // Back to the earlier readiness even when a duplicate cannot be created.
    const ReadyRestorer restorer (*this);

    firstChannel = first;
    lastChannel = last;

    if (midiFilter != nullptr)
    {
        midiFilter->setParameterValue (ViMidiProcessor::firstChannelParameter, (float) first);
        midiFilter->setParameterValue (ViMidiProcessor::lastChannelParameter, (float) (perString ? first : last));

        if (! isEffect)
        {
            const auto nodesBefore = graph.getNumNodes();

            if (perString)
                duplicator.setChannels (first + 1, last);
            else
                duplicator.setChannels (0, 0);

            if (graph.getNumNodes() != nodesBefore)
                renderSilentBlock();
        }
    }
}

void ViHosterGraph::setPerStringMode (bool shouldPlayPerString)
{
    perString = shouldPlayPerString;
    setChannelRange (firstChannel, lastChannel);
}

void ViHosterGraph::startDuplicateSync()
{
    if (! isEffect && duplicator.getNumWanted() > 0 && duplicator.getSourceNode() != NodeID())
        duplicator.startSync();
}
