#pragma once

#include "Instrument.h"
#include "device/values/IZDataFormatProxy.h"
#include "device/values/IZDataUpdates.h"
#include "device/values/RemoteSoundInt.h"
#include "device/values/RemoteSoundIntEightBit.h"

#include <juce_events/juce_events.h>

class Patch;
class CommandChannel;

/** One sound slot of a patch: the MIDI sound settings the hardware keeps for
    it, as remote values, and the plug-in that the host loads for it.

    Volume and reverb are also offered to the user interface as a level
    (0..127) and an on/off send; a change of those is turned into the device
    value (level + 1 while the send is on, else 0) on the message thread.
*/
class Sound : public Instrument,
              public IZDataFormatProxy,
              public IZDataUpdates,
              public juce::AsyncUpdater
{
public:
    Sound (Patch* ownerPatch, int slotNumber, const juce::String& slotName);

    /** A copy of the other sound's values, plug-in and state, not attached to
        any channel and listened to by nobody.
    */
    Sound (Patch* ownerPatch, Sound& other, const juce::String& slotName);

    ~Sound() override;

    juce::String getFileExtension() const override      { static const juce::String e ("kvi"); return e; }

    /** Installs the plug-in; when it changed, the sound's values return to
        their defaults, with the volume at 100 only for the hardware synth.
    */
    bool setPlugin (const juce::PluginDescription* description) override;

    /** Takes the other's plug-in, state and values, keeping this sound's own
        parameter numbers, channel and listeners.
    */
    virtual void assignValues (Sound& other);

    /** Values, plug-in reference and slot equal; the interface values play no part. */
    virtual bool equals (Sound& other);

    /** A full copy of the other's values and plug-in, keeping this sound's
        listeners and owner.
    */
    virtual void copyFrom (Sound& other);

    //==============================================================================
    /** Gives the values the channel they write through; with a channel the
        sound listens to its values, without one it stops.
    */
    void setContext (CommandChannel* channel);

    /** The value object for a key (ignoring case) among "quantMode",
        "transpose", "dynamicSensitivity", "dynamicOffset", "lsb", "msb",
        "programNumber" and the four interface values; null for any other.
    */
    ZIntWithValid* findParameter (const juce::String& key);

    /** The value of a property key ("volume", "midiLSB" ...; Patch::getPropertyText), or null. */
    ZIntWithValid* findPropertyValue (const juce::String& key);

    /** The device form of the named value as decimal text, "0" for an unknown key. */
    juce::String getPropertyText (const juce::String& key);

    /** Applies a device form given as text as a local change (so that device
        reports are held back for a moment); false for an unknown key.
    */
    bool setPropertyFromText (const juce::String& key, const juce::String& text);

    /** Volume and reverb as the device reports them; a negative number invalidates. */
    void setVolume (int deviceForm);
    void setReverb (int deviceForm);

    /** Volume and reverb in value form, written to the device when attached. */
    void setVolumeValue (int newValue)                  { volume.setValue (newValue); }
    void setReverbValue (int newValue)                  { reverb.setValue (newValue); }

    int getProgramNumber()                              { return programNumber.getValue(); }
    int getMidiMSB()                                    { return midiMSB.getValue(); }
    int getMidiLSB()                                    { return midiLSB.getValue(); }
    int getQuantMode()                                  { return quantMode.getValue(); }
    int getTranspose()                                  { return transpose.getValue(); }
    int getVolume()                                     { return volume.getValue(); }
    int getDynamicSensitivity()                         { return dynamicSensitivity.getValue(); }
    int getDynamicOffset()                              { return dynamicOffset.getValue(); }
    int getReverb()                                     { return reverb.getValue(); }

    /** Device-form setters for the parameter reports of the device. */
    void setProgramNumber (int deviceForm)              { applyReport (programNumber, deviceForm); }
    void setMidiMSB (int deviceForm)                    { applyReport (midiMSB, deviceForm); }
    void setMidiLSB (int deviceForm)                    { applyReport (midiLSB, deviceForm); }
    void setQuantMode (int deviceForm)                  { applyReport (quantMode, deviceForm >= 5 ? 4 : deviceForm); }
    void setTranspose (int deviceForm)                  { applyReport (transpose, deviceForm); }
    void setDynamicSensitivity (int deviceForm)         { applyReport (dynamicSensitivity, deviceForm); }
    void setDynamicOffset (int deviceForm)              { applyReport (dynamicOffset, deviceForm); }

    RemoteSoundInt& getProgramNumberValue()             { return programNumber; }
    RemoteSoundInt& getMidiMSBValue()                   { return midiMSB; }
    RemoteSoundInt& getMidiLSBValue()                   { return midiLSB; }
    RemoteSoundInt& getQuantModeValue()                 { return quantMode; }
    RemoteSoundInt& getTransposeValue()                 { return transpose; }
    RemoteSoundIntEightBit& getVolumeValue()            { return volume; }
    RemoteSoundInt& getDynamicSensitivityValue()        { return dynamicSensitivity; }
    RemoteSoundInt& getDynamicOffsetValue()             { return dynamicOffset; }
    RemoteSoundIntEightBit& getReverbValue()            { return reverb; }
    ZIntWithValid& getReverbUIValue()                   { return reverbUI; }
    ZIntWithValid& getReverbSendUIValue()               { return reverbSendUI; }
    ZIntWithValid& getVolumeUIValue()                   { return volumeUI; }
    ZIntWithValid& getVolumeSendUIValue()               { return volumeSendUI; }

    /** Sets the ranges of all values again, as a new sound has them. */
    void applyRanges();

    /** Writes the interface levels and sends into reverb and volume. */
    void applyUiValues();

    /** True for no plug-in or the internal plug-in that plays an outboard synth. */
    bool isHardwareSynth() const;

    /** Whether a change went through since the last call; clears the flag. */
    bool takeChanged();

    /** Forgets unanswered requests: each value's requested value becomes its value. */
    void markValuesRequested();

    //==============================================================================
    /** The "sound" element; embedding puts the state into it, otherwise the
        state file is brought up to date.
    */
    std::unique_ptr<juce::XmlElement> writeToXml (bool embedState);
    void writeTo (PatchWriter& out, bool embedState);

    /** Reads a "sound" element for the named patch; an embedded state goes to
        the state file when stateToFile is set, else into the slot.
    */
    bool readFromXml (const juce::String& patchName, const juce::XmlElement& element, bool stateToFile);

    /** Appends the nine bytes of the sound block of a hardware patch and tells
        whether volume and reverb need their eighth bit.
    */
    bool writeHardwareRecord (juce::MemoryOutputStream& body, bool& volumeHigh, bool& reverbHigh);

    //==============================================================================
    juce::String formatValue (ZIntWithValid& value) override;
    void valueChanged (ZIntWithValid& value) override;
    void handleAsyncUpdate() override;

    static constexpr const char* hardwareSynthPluginName = "Hardware Synth Plugin";

private:
    /** A device report: applied unless held back; a change marks the slot modified. */
    void applyReport (RemoteInt& value, int deviceForm);

    /** Sets a stored device form directly (reading XML, defaults): this is not a
        report of the device, so no hold-back window can drop it.
    */
    static void takeStoredForm (RemoteInt& value, int deviceForm);

    /** Brings level and send in line with a volume or reverb device form. */
    void setUiPairFromDeviceForm (ZIntWithValid& level, ZIntWithValid& send, int deviceForm, bool isLocalChange);

    void setUiSendsFromValues();
    void copyUiLevel (ZIntWithValid& level, ZIntWithValid& source);
    void setListening (bool shouldListen);

    /** The nine device values, in the order of their XML attributes. */
    std::array<RemoteInt*, 9> deviceValues();

    RemoteSoundInt programNumber, midiMSB, midiLSB, quantMode, transpose;
    RemoteSoundIntEightBit volume;
    RemoteSoundInt dynamicSensitivity, dynamicOffset;
    RemoteSoundIntEightBit reverb;

    ZIntWithValid reverbUI, reverbSendUI, volumeUI, volumeSendUI;

    std::atomic<bool> changed { false };
    std::atomic<bool> loading { false };

    JUCE_LEAK_DETECTOR (Sound)
};
