#include "Instrument.h"

#include "base/AppSettings.h"
#include "base/SafeFileWrite.h"

namespace
{
    /** Keeps a patch name usable as one file-name component. A name that no
        file system objects to is kept as it is, so that distinct patch names
        keep distinct state files; any other is made legal the framework's way,
        which is also how the start-up clean-up matches files to patch names.
    */
    juce::String makeLegalBaseName (const juce::String& patchName)
    {
        if (patchName.containsAnyOf ("\"*/:<>?\\|"))
            return juce::File::createLegalFileName (patchName);

        return patchName;
    }

    /** The state file for a name, or none when the name would not lie
        directly inside the folder the settings object gives for it.
    */
    juce::File stateFileFor (const juce::String& fileName)
    {
        if (fileName.isEmpty())
            return {};

        auto file = AppSettings::getInstance()->getPluginStateFile (fileName);

        if (file.getFileName() != fileName)
            return {};

        return file;
    }
}

Instrument::Instrument (int slot)
    : slotNumber (slot)
{
}

Instrument::Instrument (const Instrument& other)
    : SoundSlotObj(),
      slotNumber (other.slotNumber),
      baseName (other.baseName),
      currentRef (other.currentRef),
      savedRef (other.currentRef),
      state (other.getState()),
      ready (other.ready),
      savedReady (other.ready)
{
}

Instrument& Instrument::operator= (const Instrument& other)
{
    assignFrom (other);
    savedRef = currentRef;
    savedReady = ready;
    return *this;
}

bool Instrument::setState (const juce::MemoryBlock& newState)
{
    // Compared with the state as stored: once written to its file the block
    // is emptied, and the plug-in's unchanged state is no change.
    if (getState() == newState)
        return false;

    state = newState;
    contentChanged();
    return true;
}

void Instrument::assignFrom (const Instrument& other)
{
    if (this == &other)
        return;

    slotNumber = other.slotNumber;
    ready = other.ready;
    modified = false;
    state = other.getState();
    currentRef = other.currentRef;
    contentChanged();
}

bool Instrument::setPlugin (const juce::PluginDescription* description)
{
    bool changed = false;

    if (description != nullptr)
    {
        if (description->fileOrIdentifier != currentRef.fileOrIdentifier
             || description->deprecatedUid != currentRef.deprecatedUid)
        {
            currentRef = PluginRef (description);
            changed = true;
        }
    }
    else if (currentRef.hasName())
    {
        currentRef = PluginRef();
        changed = true;
    }

    state.reset();
    ready = true;
    contentChanged();
    return changed;
}

//==============================================================================
const juce::MemoryBlock& Instrument::getState() const
{
    if (state.isEmpty())
    {
        auto fileName = getStateFileName();
        auto* settings = AppSettings::getInstance();

        if (settings->hasPluginStateFolder (fileName))
        {
            auto file = stateFileFor (fileName);

            if (file.existsAsFile())
                file.loadFileAsData (state);
        }
    }

    return state;
}

void Instrument::copyState (juce::MemoryBlock& destination) const
{
    destination.reset();
    destination = getState();
}

juce::String Instrument::makeStateFileName (const juce::String& patchName, int slot,
                                            const juce::String& extension)
{
    // Built in place: every save asks each slot of every patch for it.
    const auto base = makeLegalBaseName (patchName);
    juce::String fileName;
    fileName.preallocateBytes (base.getNumBytesAsUTF8() + extension.getNumBytesAsUTF8() + 16);
    fileName << base << '_' << slot << '.' << extension;
    return fileName;
}

juce::String Instrument::getStateFileName() const
{
    return makeStateFileName (baseName, slotNumber, getFileExtension());
}

bool Instrument::saveStateAs (const juce::String& otherPatchName) const
{
    juce::MemoryBlock copy;
    copyState (copy);

    if (copy.isEmpty())
        return false;

    auto file = stateFileFor (makeStateFileName (otherPatchName, slotNumber, getFileExtension()));
    return file != juce::File() && SafeFileWrite::replaceWithData (file, copy.getData(), copy.getSize());
}

void Instrument::deleteStateFile()
{
    AppSettings::getInstance()->deletePluginStateFile (getStateFileName());
}

void Instrument::revert()
{
    currentRef = savedRef;
    state.reset();
    ready = savedReady;
    contentChanged();
}

bool Instrument::equals (const Instrument& other) const
{
    return slotNumber == other.slotNumber
        && static_cast<const juce::PluginDescription*> (&currentRef) == other.currentRef
        && getState() == other.getState()
        && getStateFileName().equalsIgnoreCase (other.getStateFileName());
}

//==============================================================================
void Instrument::clearModified()
{
    modified = false;

    if (callback != nullptr)
        callback->instrumentChanged (false);
}

void Instrument::setPluginAvailable (bool isReady)
{
    ready = isReady;

    if (! modified)
        savedReady = isReady;
}

void Instrument::markModified()
{
    modified = true;

    if (callback != nullptr)
        callback->instrumentChanged (true);
}

bool Instrument::writeStateFile (const juce::MemoryBlock& bytes) const
{
    auto file = stateFileFor (getStateFileName());
    return file != juce::File() && SafeFileWrite::replaceWithData (file, bytes.getData(), bytes.getSize());
}

void Instrument::settleStateFile()
{
    if (! currentRef.hasName())
    {
        deleteStateFile();
    }
    else if (! state.isEmpty() && writeStateFile (state))
    {
        // Kept in memory while the file could not take it.
        state.reset();
    }
}

void Instrument::readPluginElement (const juce::XmlElement& slotElement, bool isInstrumentSlot, bool stateToFile)
{
    currentRef = PluginRef();

    auto* vi = [&]() -> const juce::XmlElement*
    {
        for (auto* child : slotElement.getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("vi"))
                return child;

        return nullptr;
    }();

    if (vi != nullptr)
    {
        const juce::XmlElement* refElement = nullptr;
        const juce::XmlElement* legacyElement = nullptr;
        const juce::XmlElement* stateElement = nullptr;

        for (auto* child : vi->getChildIterator())
        {
            auto& tag = child->getTagName();

            if (refElement == nullptr && tag.equalsIgnoreCase ("pluginRef"))
                refElement = child;
            else if (legacyElement == nullptr && tag.equalsIgnoreCase ("PLUGIN"))
                legacyElement = child;
            else if (stateElement == nullptr && tag.equalsIgnoreCase ("vistate"))
                stateElement = child;
        }

        if (refElement != nullptr)
        {
            currentRef.readFromXml (*refElement);

            // Instrument references are looked up in the instrument list.
            if (isInstrumentSlot)
                currentRef.isInstrument = true;
        }
        else if (legacyElement != nullptr)
        {
            currentRef.loadFromXml (*legacyElement);
            currentRef.fileOrIdentifier = {};
        }

        if (stateElement != nullptr)
        {
            juce::MemoryBlock decoded;

            if (decoded.fromBase64Encoding (stateElement->getAllSubText()) && ! decoded.isEmpty())
            {
                if (stateToFile)
                    writeStateFile (decoded);
                else
                    setState (decoded);
            }
        }
    }

    savedRef = currentRef;
}

void Instrument::writePluginElement (PatchWriter& out, bool embedState)
{
    static const juce::Identifier viTag ("vi"), vistateTag ("vistate");
    out.openElement (viTag);
    currentRef.writeTo (out);

    if (embedState)
    {
        out.openElement (vistateTag);
        out.addBase64Text (getState());
        out.closeElement();
    }
    else
    {
        settleStateFile();
    }

    out.closeElement();
}
