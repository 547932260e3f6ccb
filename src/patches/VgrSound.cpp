#include "VgrSound.h"

std::unique_ptr<juce::XmlElement> VgrSound::writeToXml (bool embedState)
{
    auto element = std::make_unique<juce::XmlElement> ("vgrsound");
    element->setAttribute ("mySoundId", slotNumber);
    writePluginElement (*element, embedState);
    return element;
}

bool VgrSound::readFromXml (const juce::String& patchName, const juce::XmlElement& element, bool stateToFile)
{
    baseName = patchName;
    slotNumber = element.getIntAttribute ("mySoundId", 0);

    // The effect slot's plug-in is looked up in the effects list, so the
    // reference is not marked as an instrument.
    readPluginElement (element, false, stateToFile);
    return true;
}
