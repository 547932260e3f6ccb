#pragma once

#include "IInstrumentChangeCallback.h"
#include "patches/store/PatchWriter.h"
#include "PluginRef.h"
#include "base/SoundSlotObj.h"

/** What every sound slot of a patch has: the plug-in it loads, that plug-in's
    saved state and where the state lives on disk, and the flags through which
    the owning patch hears of changes.

    The state is read from its file only when first asked for. The file is
    named from the patch name, the slot number and the slot kind's extension,
    and always lies directly inside its state folder.
*/
class Instrument : public SoundSlotObj
{
public:
    explicit Instrument (int slotNumber);

    /** A copy without callback whose saved reference is the other's current
        one; a state the other keeps only on disk is read into the copy.
    */
    Instrument (const Instrument& other);

    /** Takes slot number, ready flag, state and current reference; the base
        name and callback stay. The taken reference becomes the saved one.
    */
    Instrument& operator= (const Instrument& other);

    /** The extension word of the slot kind's state file. */
    virtual juce::String getFileExtension() const = 0;

    /** Replaces the state when the bytes differ; false when they are equal. */
    virtual bool setState (const juce::MemoryBlock& newState);

    /** As operator=, but the saved reference and saved ready flag stay. */
    virtual void assignFrom (const Instrument& other);

    /** Installs the plug-in (null for none) when it is another one, drops the
        state and marks the slot ready. Returns whether the reference changed.
    */
    virtual bool setPlugin (const juce::PluginDescription* description);

    //==============================================================================
    /** The state, read from the state file first when the block is empty. */
    const juce::MemoryBlock& getState() const;

    void copyState (juce::MemoryBlock& destination) const;

    /** The base name made safe as one file-name component, then "_<slot>.<ext>". */
    juce::String getStateFileName() const;

    /** Writes the state to the state file the slot would have under another
        patch name; false when there is no state or the file could not be
        written whole (the file then keeps what it held).
    */
    bool saveStateAs (const juce::String& otherPatchName) const;

    void deleteStateFile();

    /** Back to the saved reference and ready flag; the state is read again when needed. */
    void revert();

    bool equals (const Instrument& other) const;

    //==============================================================================
    int getSlotNumber() const noexcept                      { return slotNumber; }

    const PluginRef& getPluginRef() const noexcept          { return currentRef; }
    const PluginRef& getSavedPluginRef() const noexcept     { return savedRef; }
    bool hasPluginNamed (const juce::String& pluginName) const  { return currentRef.name == pluginName; }

    bool isModified() const noexcept                        { return modified; }
    void clearModified();

    bool isPluginAvailable() const noexcept                 { return ready; }
    void setPluginAvailable (bool isReady);

    void setChangeCallback (IInstrumentChangeCallback* newCallback) noexcept  { callback = newCallback; }

    /** The patch the slot belongs to, told of every change of what the slot writes. */
    void setOwner (IInstrumentChangeCallback* newOwner) noexcept   { owner = newOwner; }

    void setPatchName (const juce::String& newBaseName)     { baseName = newBaseName; }
    const juce::String& getPatchName() const noexcept       { return baseName; }

    /** The state file name for a patch name, slot number and extension. */
    static juce::String makeStateFileName (const juce::String& patchName, int slotNumber,
                                           const juce::String& extension);

protected:
    /** Sets the modified flag and tells the callback. */
    void markModified();

    /** Tells the owner that what the slot writes changed. */
    void contentChanged()                                   { if (owner != nullptr) owner->instrumentContentChanged(); }

    /** Writes the bytes to the slot's state file, replacing it whole; false
        (and the old file kept) when it cannot.
    */
    bool writeStateFile (const juce::MemoryBlock& bytes) const;

    /** Where a state not embedded in XML goes: the file is deleted when the
        slot has no plug-in, otherwise a loaded state is written to it and
        the block emptied, leaving the file as the only copy.
    */
    void settleStateFile();

    /** Reads the "vi" child of a slot's element: the plug-in reference and an
        embedded state, which goes to the state file or into the block.
    */
    void readPluginElement (const juce::XmlElement& slotElement, bool isInstrumentSlot,
                            bool stateToFile);

    /** Writes the "vi" child with the reference and, when embedding, the state. */
    void writePluginElement (PatchWriter& out, bool embedState);

    int slotNumber;
    juce::String baseName;
    PluginRef currentRef, savedRef;
    mutable juce::MemoryBlock state;
    bool modified = false;
    bool ready = true;
    bool savedReady = true;
    IInstrumentChangeCallback* callback = nullptr;
    IInstrumentChangeCallback* owner = nullptr;

private:
    JUCE_LEAK_DETECTOR (Instrument)
};
