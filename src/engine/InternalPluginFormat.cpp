/*
 * Describes and creates the plug-ins the program provides itself. The constructor fills one
 * description for each of JUCE's graph nodes used here and one for the hardware synth;
 * getDescription hands them out by type, and createPluginInstance finds the node to build by
 * comparing names with the same descriptions.
 */
#include "InternalPluginFormat.h"

namespace
{
    using IOProcessor = juce::AudioProcessorGraph::AudioGraphIOProcessor;

    juce::PluginDescription describeIONode (IOProcessor::IODeviceType type)
    {
        juce::PluginDescription d;
        // A temporary node fills in its own description, so the name compared later is exactly the
        // one JUCE gives that node.
        IOProcessor (type).fillInPluginDescription (d);
        return d;
    }

    // What the hardware-synth plug-in says of itself: it has no audio channels.
    juce::PluginDescription describeHardwareSynth()
    {
        juce::PluginDescription d;
        d.name = "Hardware Synth Plugin";
        // Both ids derive from the name, so changing the name changes them too.
        d.deprecatedUid = d.uniqueId = d.name.hashCode();
        d.category = "internal";
        d.pluginFormatName = "Internal";
        d.manufacturerName = "Quillon";
        d.version = "1.0";
        d.isInstrument = true;
        d.numInputChannels = 0;
        d.numOutputChannels = 0;
        return d;
    }
}

InternalPluginFormat::InternalPluginFormat()
    : audioInDesc (describeIONode (IOProcessor::audioInputNode)),
      audioOutDesc (describeIONode (IOProcessor::audioOutputNode)),
      midiInDesc (describeIONode (IOProcessor::midiInputNode)),
      hardwareSynthDesc (describeHardwareSynth())
{
}

const juce::PluginDescription* InternalPluginFormat::getDescription (int type) const
{
    // The pointers refer to members and are valid only while this format object lives.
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

    // Only the name decides; the ids, sample rate and block size play no part.
    if (description.name == audioOutDesc.name)
        instance = std::make_unique<IOProcessor> (IOProcessor::audioOutputNode);
    else if (description.name == audioInDesc.name)
        instance = std::make_unique<IOProcessor> (IOProcessor::audioInputNode);
    else if (description.name == midiInDesc.name)
        instance = std::make_unique<IOProcessor> (IOProcessor::midiInputNode);

    // The hardware-synth plug-in itself belongs to the audio engine and is not
    // created here yet; until then it is refused like an unknown name.

    auto error = instance != nullptr ? juce::String() : juce::String ("Invalid internal filter name");
    // Called before this method returns, with either an instance and an empty text or null and the
    // error.
    callback (std::move (instance), error);
}
