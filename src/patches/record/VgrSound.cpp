#include "VgrSound.h"

std::unique_ptr<juce::XmlElement> VgrSound::writeToXml (bool embedState)
{
    XmlPatchWriter writer;
    writeTo (writer, embedState);
    return writer.takeElement();
}

void VgrSound::writeTo (PatchWriter& out, bool embedState)
{
    static const juce::Identifier tag ("vgrsound"), mySoundId ("mySoundId");
    out.openElement (tag);
    out.setAttribute (mySoundId, slotNumber);
    writePluginElement (out, embedState);
    out.closeElement();
}

bool VgrSound::readFromXml (const juce::String& patchName, const juce::XmlElement& element, bool stateToFile)
{
    baseName = patchName;
    slotNumber = element.getIntAttribute ("mySoundId", 0);
    contentChanged();

    // The effect slot's plug-in is looked up in the effects list, so the
    // reference is not marked as an instrument.
    readPluginElement (element, false, stateToFile);
    return true;
}
