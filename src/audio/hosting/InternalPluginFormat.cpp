/*
 * Describes and creates the four built-in processors. The constructor fills the descriptions from
 * short-lived instances, getDescription hands out pointers to them, and createPluginInstance
 * compares a requested description with them to choose what to build.
 */
#include "InternalPluginFormat.h"

#include "HardwareSynthPlugin.h"

namespace
{
    using IOProcessor = juce::AudioProcessorGraph::AudioGraphIOProcessor;

    juce::PluginDescription describeIONode (IOProcessor::IODeviceType type)
    {
        juce::PluginDescription d;
        IOProcessor (type).fillInPluginDescription (d);
        return d;
    }
}

InternalPluginFormat::InternalPluginFormat()
    : audioInDesc (describeIONode (IOProcessor::audioInputNode)),
      audioOutDesc (describeIONode (IOProcessor::audioOutputNode)),
      midiInDesc (describeIONode (IOProcessor::midiInputNode))
{
    // A temporary made just to describe itself, so it gets no channel; instances meant for use get
    // the process-wide one.
    HardwareSynthPlugin (nullptr).fillInPluginDescription (hardwareSynthDesc);
}

const juce::PluginDescription* InternalPluginFormat::getDescription (int type) const
{
    // The pointers lead to members, so they hold only as long as this format lives.
    switch (type)
    {
        case audioInput:     return &audioInDesc;
        case audioOutput:    return &audioOutDesc;
        case midiInput:      return &midiInDesc;
        case hardwareSynth:  return &hardwareSynthDesc;
        default:             return nullptr;
    }
}

void InternalPluginFormat::createPluginInstance (const juce::PluginDescription& description, double, int,
                                                 PluginCreationCallback callback)
{
    std::unique_ptr<juce::AudioPluginInstance> instance;

    // Only the name decides; identifier and category are not looked at.
    if (description.name == audioOutDesc.name)
        instance = std::make_unique<IOProcessor> (IOProcessor::audioOutputNode);
    else if (description.name == audioInDesc.name)
        instance = std::make_unique<IOProcessor> (IOProcessor::audioInputNode);
    else if (description.name == midiInDesc.name)
        instance = std::make_unique<IOProcessor> (IOProcessor::midiInputNode);
    else if (description.name == hardwareSynthDesc.name)
        instance = std::make_unique<HardwareSynthPlugin> (HardwareSynthPlugin::getProcessWideChannel());

    // An unknown name leaves the instance null. The callback runs either way, before this method
    // returns.
    auto error = instance != nullptr ? juce::String() : juce::String ("Invalid internal filter name");
    callback (std::move (instance), error);
}
