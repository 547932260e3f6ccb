/*
 * Keeps one sound slot's nine device values in step with four interface values that show volume
 * and reverb as a level plus an on/off send. An edit reaches valueChanged, which schedules one
 * asynchronous update; that update marks the slot and writes the interface values into volume and
 * reverb. Device reports for those two run the other way, from the device value to the interface
 * pair, with the loading flag holding back the update. Defaults, ranges and XML all pair values
 * with a table of specs by position, so the table and deviceValues must keep the same order.
 */
#include "Sound.h"
#include "patches/properties/KVPropertyType.h"

namespace
{
    // The device form is the value plus the offset, which keeps it from going negative: transpose
    // runs from -24 to 24 and becomes 0 to 48. The default is given in device form, so 24 for
    // transpose means no transposition, and 20 for dynamicSensitivity means 10.
    struct DeviceValueSpec
    {
        const char* key;
        int parameterNumber, offset, minimum, maximum, defaultDeviceForm;
    };

    // Key, parameter number, offset, value range and default device form.
    constexpr DeviceValueSpec programNumberSpec      { "programNumber",      40, 0,  0,   127, 0 };
    constexpr DeviceValueSpec midiMSBSpec            { "midiMSB",            42, 0,  0,   127, 0 };
    constexpr DeviceValueSpec midiLSBSpec            { "midiLSB",            41, 0,  0,   127, 0 };
    constexpr DeviceValueSpec quantModeSpec          { "quantMode",          43, 0,  0,   3,   0 };
    constexpr DeviceValueSpec transposeSpec          { "transpose",          44, 24, -24, 24,  24 };
    constexpr DeviceValueSpec volumeSpec             { "volume",             45, 0,  0,   128, 0 };
    constexpr DeviceValueSpec dynamicSensitivitySpec { "dynamicSensitivity", 47, 10, 0,   10,  20 };
    constexpr DeviceValueSpec dynamicOffsetSpec      { "dynamicOffset",      48, 10, -10, 10,  10 };
    constexpr DeviceValueSpec reverbSpec             { "reverb",             49, 0,  0,   128, 0 };

    // In the order of the sound's device values and of the XML attributes.
    constexpr const DeviceValueSpec* specs[] = {
        &programNumberSpec, &midiMSBSpec, &midiLSBSpec, &quantModeSpec, &transposeSpec, &volumeSpec,
        &dynamicSensitivitySpec, &dynamicOffsetSpec, &reverbSpec,
    };

    /** One text per key for the values of every sound: a name made from a
        literal is a new allocation in each of thousands of patches.
    */
    const juce::String& sharedKey (const DeviceValueSpec& spec)
    {
        static const auto keys = []
        {
            std::array<juce::String, std::size (specs)> k;

            for (size_t i = 0; i < k.size(); ++i)
                k[i] = specs[i]->key;

            return k;
        }();

        // Specs are matched by address, so callers must pass one of the constants above; a copy
        // with equal contents would not be found.
        for (size_t i = 0; i < keys.size(); ++i)
            if (specs[i] == &spec)
                return keys[i];

        jassertfalse;
        return keys[0];
    }

    // Volume and reverb are built with a second parameter number. Both run to 128, one more than
    // seven bits can hold.
    constexpr int volumeHighParameter = 46;
    constexpr int reverbHighParameter = 50;
    // Top of the interface levels. It is one below the device maximum because device form 0 is
    // taken for "off", so level 127 becomes 128.
    constexpr int levelMaximum = 127;

    int deviceFormOf (RemoteInt& value)
    {
        // A transpose of -5 gives 19.
        return value.getValue() + value.getOffset();
    }

    /** Copies validity and range; the value itself was given at construction. */
    void copyValidityAndRange (ZIntWithValid& value, ZIntWithValid& source)
    {
        value.setRange (source.getMin(), source.getMax());

        // An invalid source makes the copy invalid too, so its number is not passed on as if it
        // were real.
        if (source.isValid())
            value.setIfChanged (source.getValue());
        else
            value.invalidate();
    }
}

//==============================================================================
Sound::Sound (Patch* owner, int slot, const juce::String& slotName)
    : Instrument (slot),
      programNumber      (sharedKey (programNumberSpec),      owner, slotName, 0, programNumberSpec.offset,      programNumberSpec.parameterNumber,      slot),
      midiMSB            (sharedKey (midiMSBSpec),            owner, slotName, 0, midiMSBSpec.offset,            midiMSBSpec.parameterNumber,            slot),
      midiLSB            (sharedKey (midiLSBSpec),            owner, slotName, 0, midiLSBSpec.offset,            midiLSBSpec.parameterNumber,            slot),
      quantMode          (sharedKey (quantModeSpec),          owner, slotName, 0, quantModeSpec.offset,          quantModeSpec.parameterNumber,          slot),
      transpose          (sharedKey (transposeSpec),          owner, slotName, 0, transposeSpec.offset,          transposeSpec.parameterNumber,          slot),
      volume             (sharedKey (volumeSpec),             owner, slotName, 0, volumeSpec.offset,             volumeSpec.parameterNumber, volumeHighParameter, slot),
      dynamicSensitivity (sharedKey (dynamicSensitivitySpec), owner, slotName, 0, dynamicSensitivitySpec.offset, dynamicSensitivitySpec.parameterNumber, slot),
      dynamicOffset      (sharedKey (dynamicOffsetSpec),      owner, slotName, 0, dynamicOffsetSpec.offset,      dynamicOffsetSpec.parameterNumber,      slot),
      reverb             (sharedKey (reverbSpec),             owner, slotName, 0, reverbSpec.offset,             reverbSpec.parameterNumber, reverbHighParameter, slot),
      reverbUI (0, 0), reverbSendUI (0, 0), volumeUI (0, 0), volumeSendUI (0, 0)
{
    // Ranges go in before the defaults, so that the defaults are taken under their final limits.
    applyRanges();

    auto values = deviceValues();

    for (size_t i = 0; i < values.size(); ++i)
        takeStoredForm (*values[i], specs[i]->defaultDeviceForm);

    // The mode's text then comes from this sound's formatValue.
    quantMode.setFormatProxy (this);
}

Sound::Sound (Patch* owner, Sound& other, const juce::String& slotName)
    : Instrument (other),
      programNumber      (sharedKey (programNumberSpec),      owner, slotName, other.programNumber.getValue(),      programNumberSpec.offset,      other.programNumber.getParameterNumber(),      other.programNumber.getSoundSlot()),
      midiMSB            (sharedKey (midiMSBSpec),            owner, slotName, other.midiMSB.getValue(),            midiMSBSpec.offset,            other.midiMSB.getParameterNumber(),            other.midiMSB.getSoundSlot()),
      midiLSB            (sharedKey (midiLSBSpec),            owner, slotName, other.midiLSB.getValue(),            midiLSBSpec.offset,            other.midiLSB.getParameterNumber(),            other.midiLSB.getSoundSlot()),
      quantMode          (sharedKey (quantModeSpec),          owner, slotName, other.quantMode.getValue(),          quantModeSpec.offset,          other.quantMode.getParameterNumber(),          other.quantMode.getSoundSlot()),
      transpose          (sharedKey (transposeSpec),          owner, slotName, other.transpose.getValue(),          transposeSpec.offset,          other.transpose.getParameterNumber(),          other.transpose.getSoundSlot()),
      volume             (sharedKey (volumeSpec),             owner, slotName, other.volume.getValue(),             volumeSpec.offset,             other.volume.getParameterNumber(),
                          other.volume.getSecondParameterNumber(), other.volume.getSoundSlot()),
      dynamicSensitivity (sharedKey (dynamicSensitivitySpec), owner, slotName, other.dynamicSensitivity.getValue(), dynamicSensitivitySpec.offset, other.dynamicSensitivity.getParameterNumber(), other.dynamicSensitivity.getSoundSlot()),
      dynamicOffset      (sharedKey (dynamicOffsetSpec),      owner, slotName, other.dynamicOffset.getValue(),      dynamicOffsetSpec.offset,      other.dynamicOffset.getParameterNumber(),      other.dynamicOffset.getSoundSlot()),
      reverb             (sharedKey (reverbSpec),             owner, slotName, other.reverb.getValue(),             reverbSpec.offset,             other.reverb.getParameterNumber(),
                          other.reverb.getSecondParameterNumber(), other.reverb.getSoundSlot()),
      reverbUI (0, 0), reverbSendUI (0, 0), volumeUI (0, 0), volumeSendUI (0, 0)
{
    auto mine = deviceValues();
    auto theirs = other.deviceValues();

    for (size_t i = 0; i < std::size (mine); ++i)
        copyValidityAndRange (*mine[i], *theirs[i]);

    // The device values go back to the table's ranges here, whatever ranges were copied above. The
    // two interface levels copied next take the other sound's range instead.
    applyRanges();
    copyUiLevel (reverbUI, other.reverbUI);
    copyUiLevel (volumeUI, other.volumeUI);
    // The sends start at 0 and have to be worked out from volume and reverb first. Applied the
    // other way round, the interface values would switch both off.
    setUiSendsFromValues();
    applyUiValues();

    // The other sound formats its own quantize mode; this one formats its own.
    quantMode.setFormatProxy (this);
}

Sound::~Sound()
{
    // An update still waiting must not arrive once the sound is gone.
    cancelPendingUpdate();
    setListening (false);
}

//==============================================================================
std::array<RemoteInt*, 9> Sound::deviceValues()
{
    // The order must match the specs table. The hardware record uses a different order and lists
    // its bytes itself.
    return { &programNumber, &midiMSB, &midiLSB, &quantMode, &transpose, &volume,
             &dynamicSensitivity, &dynamicOffset, &reverb };
}

void Sound::applyRanges()
{
    auto values = deviceValues();

    for (size_t i = 0; i < values.size(); ++i)
        values[i]->setRange (specs[i]->minimum, specs[i]->maximum);

    reverbUI.setRange (0, levelMaximum);
    reverbSendUI.setRange (0, 1);
    volumeUI.setRange (0, levelMaximum);
    volumeSendUI.setRange (0, 1);
}

void Sound::applyUiValues()
{
    // With the send on, level 99 is stored as 100; with it off, 0 is stored. The level itself is
    // not touched, so switching the send on again brings back the old one.
    reverb.setValue (reverbSendUI.getValue() != 0 ? reverbUI.getValue() + 1 : 0);
    volume.setValue (volumeSendUI.getValue() != 0 ? volumeUI.getValue() + 1 : 0);
}

bool Sound::isHardwareSynth() const
{
    // A slot without a plug-in counts as played by the hardware.
    return currentRef.name.isEmpty() || currentRef.name == hardwareSynthPluginName;
}

bool Sound::takeChanged()
{
    // Read and cleared in one step, so a change that arrives in between is not lost.
    return changed.exchange (false);
}

void Sound::markValuesRequested()
{
    for (auto* value : deviceValues())
        value->syncRequestedValue();
}

//==============================================================================
void Sound::setContext (CommandChannel* channel)
{
    // A null channel is handed on to every value as well, and the sound then stops listening.
    for (auto* value : deviceValues())
        value->attachChannel (channel);

    setListening (channel != nullptr);
}

void Sound::setListening (bool shouldListen)
{
    // Reverb is written from the interface values but not listened to: its
    // device reports reach the slot through setReverb alone.
    ZIntWithValid* listened[] = { &programNumber, &midiMSB, &midiLSB, &quantMode, &transpose, &volume,
                                  &dynamicSensitivity, &dynamicOffset,
                                  &reverbUI, &reverbSendUI, &volumeUI, &volumeSendUI };

    for (auto* value : listened)
    {
        if (shouldListen)
            value->addListener (this);
        else
            value->removeListener (this);
    }
}

void Sound::valueChanged (ZIntWithValid&)
{
    // Changes made while loading are not edits and must not mark the slot. Outside loading, a
    // burst of changes ends in a single update.
    if (! loading.load())
        triggerAsyncUpdate();
}

void Sound::handleAsyncUpdate()
{
    markModified();
    changed = true;
    // The interface values win here: a volume or reverb set without its pair would be overwritten.
    // That is why setVolume, setReverb and setPropertyFromText bring the pair along.
    applyUiValues();
}

juce::String Sound::formatValue (ZIntWithValid& value)
{
    switch (value.getValue())
    {
        case 0:  return "Auto";
        case 1:  return "Stepped";
        case 2:  return "Smooth";
        case 3:  return "Trigger";
        case 4:  return "Not Set";
        default: return {};
    }
}

//==============================================================================
ZIntWithValid* Sound::findParameter (const juce::String& key)
{
    // This lookup ignores case and uses the short names "lsb" and "msb". Volume and reverb can be
    // reached only through their interface values; findPropertyValue has the device values too.
    const std::pair<const char*, ZIntWithValid*> lookup[] = {
        { "quantMode", &quantMode }, { "transpose", &transpose }, { "dynamicSensitivity", &dynamicSensitivity },
        { "dynamicOffset", &dynamicOffset }, { "lsb", &midiLSB }, { "msb", &midiMSB },
        { "programNumber", &programNumber }, { "reverbUI", &reverbUI }, { "reverbSendUI", &reverbSendUI },
        { "volumeUI", &volumeUI }, { "volumeSendUI", &volumeSendUI },
    };

    for (auto [name, value] : lookup)
        if (key.equalsIgnoreCase (name))
            return value;

    return nullptr;
}

ZIntWithValid* Sound::findPropertyValue (const juce::String& key)
{
    // Names must match exactly here, and they are the ones used in the XML, so "midiLSB" is found
    // and "lsb" is not.
    const std::pair<const char*, ZIntWithValid*> lookup[] = {
        { "programNumber", &programNumber }, { "midiMSB", &midiMSB }, { "midiLSB", &midiLSB },
        { "quantMode", &quantMode }, { "transpose", &transpose }, { "volume", &volume },
        { "dynamicSensitivity", &dynamicSensitivity }, { "dynamicOffset", &dynamicOffset }, { "reverb", &reverb },
        { "reverbUI", &reverbUI }, { "volumeUI", &volumeUI }, { "reverbSendUI", &reverbSendUI },
        { "volumeSendUI", &volumeSendUI },
    };

    for (auto [name, value] : lookup)
        if (key == name)
            return value;

    return nullptr;
}

juce::String Sound::getPropertyText (const juce::String& key)
{
    if (auto* value = findPropertyValue (key))
        return juce::String (value->getDeviceValue());

    // An unknown key reads like a real zero. A caller that must tell them apart can ask
    // findPropertyValue.
    return "0";
}

bool Sound::setPropertyFromText (const juce::String& key, const juce::String& text)
{
    auto* value = findPropertyValue (key);

    if (value == nullptr)
        return false;

    // A plain value clamps a report to its range; a device value does not,
    // so a damaged number is limited before its offset is removed.
    int number = KVPropertyType::readNumber (text);

    // The cast tells the device values from the four interface values, which are plain and skip
    // this step.
    if (auto* deviceValue = dynamic_cast<RemoteInt*> (value))
        number = deviceValue->storableForm (number);

    value->setFromDevice (number, true);

    // The pair is built from the limited number, so it agrees with what was just stored. Left
    // alone, it would undo the new volume or reverb at the next update.
    if (value == &volume)
        setUiPairFromDeviceForm (volumeUI, volumeSendUI, number, true);
    else if (value == &reverb)
        setUiPairFromDeviceForm (reverbUI, reverbSendUI, number, true);

    return true;
}

void Sound::setUiPairFromDeviceForm (ZIntWithValid& level, ZIntWithValid& send, int deviceForm, bool isLocalChange)
{
    // The reverse of applyUiValues: 0 gives level 0 with the send off, 1 gives level 0 with the
    // send on, and 100 gives level 99 with the send on.
    const int newLevel = deviceForm < 1 ? 0 : deviceForm - 1;
    const int newSend  = deviceForm < 1 ? 0 : 1;

    if (isLocalChange)
    {
        level.setFromDevice (newLevel, true);
        send.setFromDevice (newSend, true);
    }
    else
    {
        // The level is clamped before it is set, so with a range of 0 to 127 a form of 200 gives
        // 127.
        level.setIfChanged (juce::jlimit (level.getMin(), level.getMax(), newLevel));
        send.setIfChanged (newSend);
    }
}

//==============================================================================
void Sound::applyReport (RemoteInt& value, int deviceForm)
{
    // A report that changes nothing leaves the slot unmodified.
    if (value.setFromDevice (deviceForm, false))
        markModified();
}

void Sound::takeStoredForm (RemoteInt& value, int deviceForm)
{
    value.takeStoredForm (deviceForm);
}

void Sound::setVolume (int deviceForm)
{
    // A negative number stands for "no value". Volume becomes invalid, while the interface pair
    // and the modified mark stay as they are.
    if (deviceForm < 0)
    {
        volume.invalidate();
        return;
    }

    if (volume.setFromDevice (deviceForm, false))
    {
        // Bring the interface pair in line with the device, quietly, so that
        // the next writing of the interface values does not send the old
        // volume back and undo the change made on the hardware.
        const bool wasLoading = loading.exchange (true);
        setUiPairFromDeviceForm (volumeUI, volumeSendUI, deviceForm, false);
        // The former state is put back rather than false, so that a report arriving during a load
        // does not end the loading early.
        loading = wasLoading;

        markModified();
    }
}

void Sound::setReverb (int deviceForm)
{
    if (deviceForm < 0)
    {
        reverb.invalidate();
        return;
    }

    if (reverb.setFromDevice (deviceForm, false))
    {
        // Reverb itself is not listened to, but its interface pair is, so the same quiet update is
        // needed as for volume.
        const bool wasLoading = loading.exchange (true);
        setUiPairFromDeviceForm (reverbUI, reverbSendUI, deviceForm, false);
        loading = wasLoading;

        markModified();
    }
}

//==============================================================================
bool Sound::setPlugin (const juce::PluginDescription* description)
{
    // If the base class turns the plug-in down, the sound values are left alone.
    if (! Instrument::setPlugin (description))
        return false;

    takeStoredForm (programNumber, 0);
    takeStoredForm (midiMSB, 0);
    takeStoredForm (midiLSB, 0);
    takeStoredForm (quantMode, 0);
    takeStoredForm (transpose, transposeSpec.defaultDeviceForm);
    // Only a hardware sound that was really chosen starts audible, at 100; an emptied slot or one
    // with a plug-in gets 0. The test looks at the slot's current reference, so it has to follow
    // the base class call.
    takeStoredForm (volume, description != nullptr && isHardwareSynth() ? 100 : 0);
    takeStoredForm (dynamicSensitivity, dynamicSensitivitySpec.defaultDeviceForm);
    takeStoredForm (dynamicOffset, dynamicOffsetSpec.defaultDeviceForm);
    takeStoredForm (reverb, 0);
    return true;
}

// Takes over the other sound's numbers but leaves this slot's ranges, parameter numbers and
// channel alone; copyFrom takes those as well.
void Sound::assignValues (Sound& other)
{
    if (this == &other)
        return;

    loading = true;
    Instrument::operator= (other);

    auto mine = deviceValues();
    auto theirs = other.deviceValues();

    for (size_t i = 0; i < std::size (mine); ++i)
        mine[i]->setIfChanged (theirs[i]->getValue());

    changed = false;
    quantMode.setFormatProxy (this);
    // Loading ends before the interface values are set, so on a listening slot a change to them
    // can schedule an update just as an edit does.
    loading = false;

    reverbUI.setIfChanged (other.reverbUI.getValue());
    volumeUI.setIfChanged (other.volumeUI.getValue());
    // The sends follow the volume and reverb copied above and must be right before the pair is
    // applied, or a stale send could silence the sound.
    setUiSendsFromValues();
    applyUiValues();
}

void Sound::copyFrom (Sound& other)
{
    if (this == &other)
        return;

    loading = true;
    Instrument::assignFrom (other);

    auto mine = deviceValues();
    auto theirs = other.deviceValues();

    for (size_t i = 0; i < std::size (mine); ++i)
    {
        // The range is replaced before the value, so that the number arrives under the limits it
        // had in the other sound.
        mine[i]->setRange (theirs[i]->getMin(), theirs[i]->getMax());

        if (theirs[i]->isValid())
            mine[i]->setIfChanged (theirs[i]->getValue());
        else
            mine[i]->invalidate();

        // After this the value has the other sound's parameter number and channel, so it speaks
        // for the same device parameter.
        mine[i]->syncRequestedValue();
        mine[i]->setParameterNumber (theirs[i]->getParameterNumber());
        mine[i]->attachChannel (theirs[i]->getCommandChannel());
    }

    changed = false;
    quantMode.setFormatProxy (this);

    copyUiLevel (reverbUI, other.reverbUI);
    copyUiLevel (volumeUI, other.volumeUI);
    setUiSendsFromValues();
    // Still under the loading flag, so neither the copied levels nor the values applied here
    // schedule an update.
    applyUiValues();
    loading = false;
}

bool Sound::equals (Sound& other)
{
    auto mine = deviceValues();
    auto theirs = other.deviceValues();

    // Compares plain numbers only. Validity, ranges and interface levels do not count, so two
    // sounds with volume off are equal even if they remember different levels.
    for (size_t i = 0; i < std::size (mine); ++i)
        if (mine[i]->getValue() != theirs[i]->getValue())
            return false;

    return Instrument::equals (other);
}

void Sound::setUiSendsFromValues()
{
    // Both values have offset 0, so value and device form are the same number, and anything above
    // 0 means the send is on.
    reverbSendUI.setIfChanged (reverb.getValue() > 0 ? 1 : 0);
    volumeSendUI.setIfChanged (volume.getValue() > 0 ? 1 : 0);
}

void Sound::copyUiLevel (ZIntWithValid& level, ZIntWithValid& source)
{
    level.setRange (source.getMin(), source.getMax());

    if (source.isValid())
        level.setIfChanged (source.getValue());
    else
        level.invalidate();
}

//==============================================================================
std::unique_ptr<juce::XmlElement> Sound::writeToXml (bool embedState)
{
    XmlPatchWriter writer;
    writeTo (writer, embedState);
    return writer.takeElement();
}

void Sound::writeTo (PatchWriter& out, bool embedState)
{
    // Names made once: a name made from text is looked up in JUCE's shared
    // pool every time, and the store writes every sound of every patch.
    struct Names
    {
        const juce::Identifier sound { "sound" }, mySoundId { "mySoundId" }, volumeUI { "volumeUI" },
                               reverbUI { "reverbUI" }, volumeSendUI { "volumeSendUI" }, reverbSendUI { "reverbSendUI" };
        std::array<juce::Identifier, std::size (specs)> keys;

        Names()
        {
            // The attribute names come from the specs table, which the reader uses too, so a key
            // changed there changes on both sides.
            for (size_t i = 0; i < keys.size(); ++i)
                keys[i] = specs[i]->key;
        }
    };

    static const Names names;

    out.openElement (names.sound);
    out.setAttribute (names.mySoundId, slotNumber);

    auto values = deviceValues();
    static_assert (std::tuple_size<decltype (values)>::value == std::size (specs), "one key per device value");

    for (size_t i = 0; i < values.size(); ++i)
        out.setAttribute (names.keys[i], values[i]->getDeviceValue());

    const int volumeForm = volume.getDeviceValue();
    const int reverbForm = reverb.getDeviceValue();

    // The pair is worked out from the device form, not taken from the interface fields: 100 is
    // written as level 99 with send 1, and 0 as level 0 with send 0. A level remembered behind a
    // send that is off is therefore not stored.
    out.setAttribute (names.volumeUI, juce::jmax (1, volumeForm) - 1);
    out.setAttribute (names.reverbUI, juce::jmax (1, reverbForm) - 1);
    out.setAttribute (names.volumeSendUI, volumeForm > 0 ? 1 : 0);
    out.setAttribute (names.reverbSendUI, reverbForm > 0 ? 1 : 0);

    writePluginElement (out, embedState);
    out.closeElement();
}

bool Sound::readFromXml (const juce::String& patchName, const juce::XmlElement& element, bool stateToFile)
{
    baseName = patchName;
    // Held until the end of the read, so that filling the listened values does not schedule an
    // update and mark the slot as edited.
    loading = true;

    slotNumber = KVPropertyType::readNumberAttribute (element, "mySoundId", 0);
    contentChanged();

    auto values = deviceValues();

    // A missing attribute counts as device form 0, not as the default in the specs table.
    for (size_t i = 0; i < values.size(); ++i)
        takeStoredForm (*values[i], KVPropertyType::readNumberAttribute (element, specs[i]->key, 0));

    const int volumeForm = KVPropertyType::readNumberAttribute (element, "volume", 0);
    const int reverbForm = KVPropertyType::readNumberAttribute (element, "reverb", 0);

    auto setClampedLevel = [] (ZIntWithValid& level, int number)
    {
        // A stored level of 300 becomes 127 under the usual range of 0 to 127.
        level.setIfChanged (juce::jlimit (level.getMin(), level.getMax(), number));
    };

    // A stored level is preferred and otherwise worked out from the device form, so volume 100
    // without volumeUI gives 99. The sends are taken from the device forms alone; their stored
    // attributes are not read.
    setClampedLevel (volumeUI, KVPropertyType::readNumberAttribute (element, "volumeUI", juce::jmax (1, volumeForm) - 1));
    setClampedLevel (reverbUI, KVPropertyType::readNumberAttribute (element, "reverbUI", juce::jmax (1, reverbForm) - 1));
    setClampedLevel (volumeSendUI, volumeForm > 0 ? 1 : 0);
    setClampedLevel (reverbSendUI, reverbForm > 0 ? 1 : 0);

    // Has to come before the test below, which depends on the slot's plug-in.
    readPluginElement (element, true, stateToFile);

    // A slot played by a plug-in keeps the hardware's own sound silent.
    if (! isHardwareSynth())
        takeStoredForm (volume, 0);

    loading = false;
    return true;
}

bool Sound::writeHardwareRecord (juce::MemoryOutputStream& body, bool& volumeHigh, bool& reverbHigh)
{
    const int volumeForm = deviceFormOf (volume);
    const int reverbForm = deviceFormOf (reverb);

    // Nine bytes in the record's own order: the LSB comes before the MSB here, while deviceValues
    // and the XML have the MSB first.
    const int bytes[] = {
        deviceFormOf (programNumber), deviceFormOf (midiLSB), deviceFormOf (midiMSB), deviceFormOf (quantMode),
        deviceFormOf (transpose), volumeForm, deviceFormOf (dynamicSensitivity), deviceFormOf (dynamicOffset),
        reverbForm,
    };

    // Each byte carries seven bits. Volume or reverb at 128 would therefore leave only 0 behind,
    // the same byte as "off".
    for (auto b : bytes)
        body.writeByte ((char) (b & 0x7f));

    // These flags carry the bit that was cut off: 128 gives byte 0 with the flag set, and 127
    // gives byte 127 without it. The caller needs both to restore the value.
    volumeHigh = volumeForm > 127;
    reverbHigh = reverbForm > 127;
    return true;
}
