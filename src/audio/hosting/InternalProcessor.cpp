#include "InternalProcessor.h"
#include "base/GuardedXml.h"

#include <cstring>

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
    // JUCE's binary form: a magic number, the text's length, the text and a
    // zero byte. Mixer states arrive in patch and library files, so the text
    // is read as getXmlFromBinary reads it but parsed through the guard.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;
    constexpr int headerSize = 8;

    if (data == nullptr || sizeInBytes <= headerSize || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    // The framework's text ends at a zero byte; the guard refuses one.
    const auto* text = static_cast<const char*> (data) + headerSize;
    const auto available = (size_t) juce::jmin (sizeInBytes - headerSize, length);
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, available));

    auto xml = GuardedXml::parse (text, zero != nullptr ? (size_t) (zero - text) : available);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (tag))
        return {};

    return xml;
}
