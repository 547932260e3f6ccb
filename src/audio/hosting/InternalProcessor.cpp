#include "InternalProcessor.h"

InternalProcessor::InternalProcessor (const juce::String& manufacturer)
    : manufacturerName (manufacturer)
{
}

InternalProcessor::InternalProcessor (const juce::String& manufacturer, const BusesProperties& buses)
    : juce::AudioPluginInstance (buses), manufacturerName (manufacturer)
{
}

InternalProcessor::~InternalProcessor() = default;

void InternalProcessor::fillInPluginDescription (juce::PluginDescription& description) const
{
    description.name = getName();
    description.uniqueId = description.deprecatedUid = description.name.hashCode();
    description.category = "internal";
    description.pluginFormatName = "Internal";
    description.manufacturerName = manufacturerName;
    description.version = "1.0";
    description.isInstrument = true;
    description.numInputChannels = getTotalNumInputChannels();
    description.numOutputChannels = getTotalNumOutputChannels();
}

void InternalProcessor::writeState (const juce::XmlElement& element, juce::MemoryBlock& destination)
{
    copyXmlToBinary (element, destination);
}

std::unique_ptr<juce::XmlElement> InternalProcessor::readState (const void* data, int sizeInBytes, const juce::String& tag)
{
    if (data == nullptr || sizeInBytes <= 0)
        return {};

    auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (tag))
        return {};

    return xml;
}
