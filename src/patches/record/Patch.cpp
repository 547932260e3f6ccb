#include "Patch.h"

#include "patches/store/PatchDoableAction.h"
#include "patches/lists/PatchList.h"
#include "patches/properties/PatchPropertyTable.h"
#include "base/GuardedXml.h"
#include "base/KVClock.h"

namespace
{
    const juce::String holdSlotName ("holdSound");

    /** The names of a patch's values and slots, one text for all patches. */
    struct PatchNames
    {
        const juce::String holdMode { "holdMode" }, splitLow { "splitLow" }, splitHigh { "splitHigh" },
                           arpeggioMode { "arpeggioMode" }, arpeggioSpeed { "arpeggioSpeed" },
                           arpeggioLength { "arpeggioLength" }, pickSensitivity { "pickSensitivity" },
                           polyForPatch { "polyForPatch" }, bendRangeForPatch { "bendRangeForPatch" },
                           sound1 { "sound1" }, sound2 { "sound2" }, sound3 { "sound3" }, sound4 { "sound4" };
    };

    const PatchNames& names()
    {
        static const PatchNames n;
        return n;
    }

    int readDecimal (const juce::String& text)
    {
        return KVPropertyType::readNumber (text);
    }

    void copyPlainValue (ZIntWithValid& destination, ZIntWithValid& source)
    {
        destination.setIfChanged (source.getValue());

        if (! source.isValid())
            destination.invalidate();
    }
}

//==============================================================================
Patch::Patch()
    : holdMode          (names().holdMode,          this, {}, 3,   0,   70),
      splitLow          (names().splitLow,          this, {}, 137, 0,   71, 72),
      splitHigh         (names().splitHigh,         this, {}, 138, 0,   73, 74),
      arpeggioMode      (names().arpeggioMode,      this, {}, 0,   0,   75),
      arpeggioSpeed     (names().arpeggioSpeed,     this, {}, 0,   -10, 76, 77),
      arpeggioLength    (names().arpeggioLength,    this, {}, 0,   -5,  78),
      pickSensitivity   (names().pickSensitivity,   this, {}, 1,   -1,  79),
      polyForPatch      (names().polyForPatch,      this, {}, 0,   0,   63),
      bendRangeForPatch (names().bendRangeForPatch, this, {}, 12,  0,   112),
      patchTempoEnabled (0, 0),
      patchTempo (120, 0),
      sound1 (this, 1, names().sound1),
      sound2 (this, 2, names().sound2),
      sound3 (this, 3, names().sound3),
      sound4 (this, 4, names().sound4),
      holdSound (this, 0, holdSlotName),
      createTime (KVClock::now()),
      modTime (createTime),
      editState (*this)
{
    setStandardRanges();
    setStandardValues();
    watchOwnParts();
    setCommandChannel (nullptr);
    setProxies();
}

Patch::Patch (Patch& other)
    : name (other.name),
      auditionText (other.auditionText),
      holdMode          (names().holdMode,          this, {}, 3,   0,   70),
      splitLow          (names().splitLow,          this, {}, 137, 0,   71, 72),
      splitHigh         (names().splitHigh,         this, {}, 138, 0,   73, 74),
      arpeggioMode      (names().arpeggioMode,      this, {}, 0,   0,   75),
      arpeggioSpeed     (names().arpeggioSpeed,     this, {}, 0,   -10, 76, 77),
      arpeggioLength    (names().arpeggioLength,    this, {}, 0,   -5,  78),
      pickSensitivity   (names().pickSensitivity,   this, {}, 1,   -1,  79),
      polyForPatch      (names().polyForPatch,      this, {}, 0,   0,   63),
      bendRangeForPatch (names().bendRangeForPatch, this, {}, 12,  0,   112),
      patchTempoEnabled (other.getPatchTempoEnabled() != 0 ? 1 : 0, 0),
      patchTempo (other.getPatchTempo(), 0),
      sound1 (this, other.sound1, names().sound1),
      sound2 (this, other.sound2, names().sound2),
      sound3 (this, other.sound3, names().sound3),
      sound4 (this, other.sound4, names().sound4),
      holdSound (this, other.holdSound, holdSlotName),
      vgrSound (other.vgrSound),
      mixerState (other.mixerState),
      savedMixerState (other.mixerState),
      factoryPatch (other.factoryPatch),
      createTime (other.createTime),
      modTime (other.modTime),
      displayedName (other.getDisplayedName()),
      editState (*this)
{
    copyValuesFrom (other);
    copyNameMap (other);

    if (other.keptText.isNotEmpty())
        keepText (other.keptText);

    valuesModified = other.isModified();

    watchOwnParts();
    setCommandChannel (nullptr);
    setProxies();
}

Patch& Patch::operator= (Patch& other)
{
    if (this == &other)
        return *this;

    loading = true;

    assignName (other.name);
    auditionText = other.auditionText;
    copyValuesFrom (other);
    copyPlainValue (patchTempoEnabled, other.patchTempoEnabled);
    copyPlainValue (patchTempo, other.patchTempo);

    auto mine = sounds();
    auto theirs = other.sounds();

    for (size_t i = 0; i < mine.size(); ++i)
        mine[i]->assignValues (*theirs[i]);

    vgrSound = other.vgrSound;

    copyNameMap (other);
    factoryPatch = other.factoryPatch;
    // replaceAll, not operator=, which hands memcpy a null pointer for an empty state.
    mixerState.replaceAll (other.mixerState.getData(), other.mixerState.getSize());
    savedMixerState.replaceAll (other.mixerState.getData(), other.mixerState.getSize());

    if (other.keptText.isNotEmpty())
        keepText (other.keptText);

    createTime = other.createTime;
    modTime = other.modTime;
    displayedName = other.displayedName;
    selectedSlot = -1;

    setCommandChannel (nullptr);
    setProxies();
    valuesModified = other.isModified();
    mixerModified = false;
    soundsChanged = false;
    contentChanged();

    loading = false;
    return *this;
}

Patch::~Patch()
{
    cancelPendingUpdate();
    setListening (false);
    patchTempoEnabled.removeListener (this);
    patchTempo.removeListener (this);

    for (auto* slot : allSlots())
        slot->setChangeCallback (nullptr);

    // The undo history refers to this patch, so it goes before the rest.
    undoManager.reset();
    propertyList.clear();
}

void Patch::updateFrom (Patch& other)
{
    if (this == &other)
        return;

    loading = true;

    assignName (other.name);
    auditionText = other.auditionText;
    copyValuesFrom (other);
    copyPlainValue (patchTempoEnabled, other.patchTempoEnabled);
    copyPlainValue (patchTempo, other.patchTempo);

    auto mine = sounds();
    auto theirs = other.sounds();

    for (size_t i = 0; i < mine.size(); ++i)
        mine[i]->copyFrom (*theirs[i]);

    vgrSound = other.vgrSound;

    copyNameMap (other);
    factoryPatch = other.factoryPatch;
    mixerState.replaceAll (other.mixerState.getData(), other.mixerState.getSize());
    createTime = other.createTime;
    modTime = other.modTime;
    displayedName = other.displayedName;
    selectedSlot = -1;

    setCommandChannel (nullptr);
    setProxies();
    valuesModified = other.isModified();
    mixerModified = false;
    soundsChanged = false;
    contentChanged();

    loading = false;
}

bool Patch::isSameAs (Patch& other)
{
    if (! name.equalsIgnoreCase (other.name)
        || ! getDisplayedName().equalsIgnoreCase (other.getDisplayedName())
        || ! auditionText.equalsIgnoreCase (other.auditionText))
        return false;

    if (holdMode.getValue() != other.holdMode.getValue()
        || splitLow.getValue() != other.splitLow.getValue()
        || splitHigh.getValue() != other.splitHigh.getValue()
        || arpeggioMode.getValue() != other.arpeggioMode.getValue()
        || arpeggioSpeed.getValue() != other.arpeggioSpeed.getValue()
        || arpeggioLength.getValue() != other.arpeggioLength.getValue()
        || pickSensitivity.getValue() != other.pickSensitivity.getValue()
        || polyForPatch.getValue() != other.polyForPatch.getValue()
        || bendRangeForPatch.getValue() != other.getBendRange())
        return false;

    if ((patchTempoEnabled.getValue() != 0) != (other.patchTempoEnabled.getValue() != 0)
        || patchTempo.getValue() != other.patchTempo.getValue())
        return false;

    auto mine = sounds();
    auto theirs = other.sounds();

    for (size_t i = 0; i < mine.size(); ++i)
        if (! mine[i]->equals (*theirs[i]))
            return false;

    if (! vgrSound.equals (other.vgrSound))
        return false;

    return mixerState == other.mixerState;
}

std::unique_ptr<Patch> Patch::makeTemplateCopy (const juce::String& baseName)
{
    auto copy = std::make_unique<Patch> (*this);
    copy->factoryPatch = false;
    copy->setStateFileBaseName (baseName);
    copy->displayedName = displayedName;
    copy->auditionText = {};
    copy->clearReferences();

    for (auto* slot : allSlots())
        slot->saveStateAs (baseName);

    return copy;
}

//==============================================================================
void Patch::takeFromDevice (const std::function<void()>& change)
{
    auto attachValues = [this] (CommandChannel* channel)
    {
        for (auto* sound : sounds())
            sound->setContext (channel);

        for (auto* value : hardwareValues())
            value->attachChannel (channel);
    };

    if (commandChannel == nullptr)
        return change();

    attachValues (nullptr);
    change();
    attachValues (commandChannel);
}

void Patch::setCommandChannel (CommandChannel* channel)
{
    if (channelLocked)
        return;

    commandChannel = channel;

    for (auto* sound : sounds())
        sound->setContext (channel);

    for (auto* value : hardwareValues())
        value->attachChannel (channel);

    if (channel == nullptr)
        selectedSlot = -1;

    setListening (channel != nullptr);

    for (auto* slot : allSlots())
        slot->setChangeCallback (channel != nullptr ? this : nullptr);
}

void Patch::watchOwnParts()
{
    // The hardware values and the sounds' values tell their owner, the patch,
    // of every change; the two tempo values have no owner and are listened to.
    patchTempoEnabled.addListener (this);
    patchTempo.addListener (this);

    for (auto* slot : allSlots())
        slot->setOwner (this);
}

void Patch::setListening (bool shouldListen)
{
    std::array<ZIntWithValid*, 9> listened { &holdMode, &splitLow, &splitHigh, &arpeggioMode, &arpeggioSpeed,
                                             &arpeggioLength, &pickSensitivity, &polyForPatch, &bendRangeForPatch };

    for (auto* value : listened)
    {
        if (shouldListen)
            value->addListener (this);
        else
            value->removeListener (this);
    }

    listening = shouldListen;
}

void Patch::keepText (const juce::String& elementText)
{
    static std::atomic<juce::uint64> revisions { 0 };

    keptText = elementText;
    keptXmlRevision = ++revisions;
}

std::unique_ptr<juce::XmlElement> Patch::getKeptXml() const
{
    return keptText.isEmpty() ? nullptr : GuardedXml::parse (keptText);
}

KVUndoManager& Patch::getUndoManager()
{
    if (undoManager == nullptr)
        undoManager = std::make_unique<KVUndoManager>();

    return *undoManager;
}

void Patch::assignName (const juce::String& newName)
{
    if (name == newName)
        return;

    name = newName;
    contentChanged();

    if (owningList != nullptr)
        owningList->patchNameChanged();
}

void Patch::setStateFileBaseName (const juce::String& newName)
{
    assignName (newName);

    for (auto* slot : allSlots())
        slot->setPatchName (newName);
}

bool Patch::hasUnmatchedFields() const
{
    for (int i = 0; i < editState.getNumPendingChanges(); ++i)
        if (! editState.getPendingChange (i)->selected)
            return true;

    return false;
}

//==============================================================================
Sound& Patch::getSlot (int slotType)
{
    switch (slotType)
    {
        case holdSlot:   return holdSound;
        case sound2Slot: return sound2;
        case sound3Slot: return sound3;
        case sound4Slot: return sound4;
        default:         return sound1;
    }
}

Instrument* Patch::findSlot (int slotType)
{
    switch (slotType)
    {
        case holdSlot:   return &holdSound;
        case sound1Slot: return &sound1;
        case sound2Slot: return &sound2;
        case sound3Slot: return &sound3;
        case sound4Slot: return &sound4;
        case vgrSlot:    return &vgrSound;
        default:         return nullptr;
    }
}

std::array<Sound*, 5> Patch::sounds()
{
    return { &sound1, &sound2, &sound3, &sound4, &holdSound };
}

std::array<Instrument*, 6> Patch::allSlots()
{
    return { &sound1, &sound2, &sound3, &sound4, &holdSound, &vgrSound };
}

std::array<RemoteInt*, 9> Patch::hardwareValues()
{
    return { &holdMode, &splitLow, &splitHigh, &arpeggioMode, &arpeggioSpeed,
             &arpeggioLength, &pickSensitivity, &polyForPatch, &bendRangeForPatch };
}

Sound* Patch::findSoundNamed (const juce::String& slotName)
{
    if (slotName == "sound1")       return &sound1;
    if (slotName == "sound2")       return &sound2;
    if (slotName == "sound3")       return &sound3;
    if (slotName == "sound4")       return &sound4;
    if (slotName == holdSlotName)   return &holdSound;

    return nullptr;
}

Sound* Patch::getSelectedSound()
{
    if (selectedSlot < holdSlot || selectedSlot > sound4Slot)
        return nullptr;

    return &getSlot (selectedSlot);
}

bool Patch::setSelectedSlot (int n)
{
    const bool inRange = n >= holdSlot && n <= vgrSlot;
    selectedSlot = inRange ? n : -1;
    return inRange;
}

const juce::String* Patch::getSoundPluginName (int slotType)
{
    if (auto* slot = findSlot (slotType))
        return &slot->getPluginRef().name;

    return nullptr;
}

void Patch::setSoundSlotPlugin (int slotType, const juce::PluginDescription* description)
{
    auto* slot = findSlot (slotType);

    if (slot == nullptr || ! slot->setPlugin (description))
        return;

    valuesModified = true;

    if (slotType == holdSlot)
        lineUpHoldWithSlot();
}

bool Patch::storeSoundSlotState (const juce::MemoryBlock& state, int slotType)
{
    const int type = juce::isPositiveAndBelow (slotType, 6) ? slotType : (int) sound1Slot;

    if (! setSoundSlotState (type, state))
        return false;

    pluginDataChanged = true;
    return true;
}

bool Patch::setSoundSlotState (int slotType, const juce::MemoryBlock& newState)
{
    Instrument* slot = slotType == vgrSlot ? static_cast<Instrument*> (&vgrSound) : &getSlot (slotType);

    if (! slot->setState (newState))
        return false;

    valuesModified = true;
    return true;
}

void Patch::getSoundSlotState (int slotType, juce::MemoryBlock& out)
{
    out.reset();

    if (auto* slot = findSlot (slotType))
        slot->copyState (out);
}

void Patch::setSoundSlotFlag (int slotType, bool ready)
{
    if (auto* slot = findSlot (slotType))
        slot->setPluginAvailable (ready);
}

bool Patch::usesPlugin (const juce::String& pluginName)
{
    for (auto* slot : allSlots())
        if (slot->hasPluginNamed (pluginName))
            return true;

    return false;
}

bool Patch::allSoundsLoaded()
{
    for (auto* slot : allSlots())
        if (! slot->isPluginAvailable())
            return false;

    return true;
}

bool Patch::allSoundsHardwareSynth()
{
    for (auto* sound : sounds())
        if (! sound->isHardwareSynth())
            return false;

    return true;
}

juce::String Patch::getSoundLabel (int slotType)
{
    auto* slot = findSlot (slotType);

    if (slot == nullptr)
        return {};

    const auto& pluginName = slot->getPluginRef().name;

    if (pluginName.isEmpty())
        return {};

    if (! slot->isPluginAvailable())
        return "Plugin missing";

    if (pluginName.equalsIgnoreCase ("no sound") || pluginName.equalsIgnoreCase ("default"))
        return pluginName;

    if (pluginName.containsIgnoreCase ("guitar rig"))
        return "Guitar Rig";

    if (pluginName.containsIgnoreCase ("sampletank"))
        return "SampleTank";

    return pluginName;
}

void Patch::deleteStateFiles()
{
    if (factoryPatch)
        return;

    for (auto* slot : allSlots())
        slot->deleteStateFile();
}

//==============================================================================
bool Patch::isModified()
{
    for (auto* slot : allSlots())
        if (slot->isModified())
            return true;

    return valuesModified || mixerModified || soundsChanged || pluginDataChanged;
}

void Patch::clearModified()
{
    // Everything counted as modified is cleared: a stored patch that nobody
    // changed since is not modified.
    valuesModified = false;
    mixerModified = false;
    soundsChanged = false;
    pluginDataChanged = false;

    for (auto* slot : allSlots())
        slot->clearModified();
}

bool Patch::takeSoundsChanged()
{
    bool anySound = false;

    for (auto* sound : sounds())
        anySound = sound->takeChanged() || anySound;

    const bool wasChanged = soundsChanged.exchange (false);
    return anySound || wasChanged;
}

//==============================================================================
void Patch::addReference (const juce::String& listName)
{
    referenceCounts.set (listName, referenceCounts[listName] + 1);
}

bool Patch::removeReference (const juce::String& listName)
{
    const int count = referenceCounts[listName];

    if (count >= 2)
    {
        referenceCounts.set (listName, count - 1);
        return false;
    }

    referenceCounts.remove (listName);
    return true;
}

juce::StringArray Patch::getReferenceNames() const
{
    juce::StringArray names;

    for (juce::HashMap<juce::String, int>::Iterator it (referenceCounts); it.next();)
        names.add (it.getKey());

    return names;
}

void Patch::copyNameMap (const Patch& from)
{
    if (&from == this)
        return;

    referenceCounts.clear();

    for (juce::HashMap<juce::String, int>::Iterator it (from.referenceCounts); it.next();)
        referenceCounts.set (it.getKey(), it.getValue());
}

//==============================================================================
ZIntWithValid* Patch::findValue (const juce::String& key)
{
    for (auto* value : hardwareValues())
        if (key.equalsIgnoreCase (value->getName()))
            return value;

    if (key.equalsIgnoreCase ("sustainMode"))        return &sustainMode;
    if (key.equalsIgnoreCase ("pedalMode"))          return &pedalMode;
    if (key.equalsIgnoreCase ("patchTempoEnabled"))  return &patchTempoEnabled;
    if (key.equalsIgnoreCase ("patchTempo"))         return &patchTempo;

    return nullptr;
}

ZIntWithValid* Patch::findSoundValue (const juce::String& key, int slotType)
{
    if (slotType < holdSlot || slotType > sound4Slot)
        return nullptr;

    if (key.equalsIgnoreCase ("pedalMode"))
        return &pedalMode;

    return getSlot (slotType).findParameter (key);
}

int Patch::getBendRange()
{
    const int range = bendRangeForPatch.getValue();
    return range == 0 ? 12 : range;
}

bool Patch::applyDeviceForm (RemoteInt& value, int deviceForm)
{
    if (! value.setFromDevice (deviceForm, false))
        return false;

    valuesModified = true;
    return true;
}

bool Patch::setHoldMode (int deviceForm)
{
    if (deviceForm > 7)
    {
        const bool changed = holdMode.invalidate();

        if (changed)
            valuesModified = true;

        return changed;
    }

    if (! holdMode.setFromDevice (deviceForm, false))
        return false;

    const int hold = holdMode.getValue();

    if (hasHoldPlugin())
        pedalMode.setValue (pedalReading (hold));
    else
        sustainMode.setValue (hold == 1 ? 1 : 0);

    valuesModified = true;
    return true;
}

bool Patch::setArpeggioMode (int deviceForm)
{
    if (deviceForm > 5)
    {
        const bool changed = arpeggioMode.invalidate();

        if (changed)
            valuesModified = true;

        return changed;
    }

    return applyDeviceForm (arpeggioMode, deviceForm);
}

bool Patch::setSplitLow (int deviceForm)           { return applyDeviceForm (splitLow, deviceForm); }
bool Patch::setSplitHigh (int deviceForm)          { return applyDeviceForm (splitHigh, deviceForm); }
bool Patch::setArpeggioSpeed (int deviceForm)      { return applyDeviceForm (arpeggioSpeed, deviceForm); }
bool Patch::setArpeggioLength (int deviceForm)     { return applyDeviceForm (arpeggioLength, deviceForm); }
bool Patch::setPickSensitivity (int deviceForm)    { return applyDeviceForm (pickSensitivity, deviceForm); }
bool Patch::setPolyForPatch (int deviceForm)       { return applyDeviceForm (polyForPatch, deviceForm); }
bool Patch::setBendRangeForPatch (int deviceForm)  { return applyDeviceForm (bendRangeForPatch, deviceForm); }

bool Patch::setPatchTempoEnabled (int deviceForm)
{
    if (! patchTempoEnabled.setFromDevice (deviceForm, false))
        return false;

    valuesModified = true;
    return true;
}

bool Patch::setPatchTempo (int deviceForm)
{
    if (! patchTempo.setFromDevice (deviceForm, false))
        return false;

    valuesModified = true;
    return true;
}

void Patch::putArpeggioLength (int newValue)   { arpeggioLength.setValue (newValue); }
void Patch::putArpeggioSpeed (int newValue)    { arpeggioSpeed.setValue (newValue); }

void Patch::putArpeggioMode (int newValue)
{
    if (newValue > 5)
        arpeggioMode.invalidate();
    else
        arpeggioMode.setValue (newValue);
}

void Patch::putHoldMode (int newValue)
{
    if (newValue > 7)
        holdMode.invalidate();
    else
        holdMode.setValue (newValue);
}

void Patch::putSplitLowText (int newValue)
{
    splitLow.setValue (newValue < 32 ? noSplit : newValue);
}

bool Patch::putSplitLowFret (int fret)
{
    if (fret < 0 || fret > 31)
        return false;

    splitLow.setValue (128 | fret);
    return true;
}

bool Patch::putSplitHighFret (int fret)
{
    if (fret < 0 || fret > 31)
        return false;

    splitHigh.setValue (128 | fret);
    return true;
}

bool Patch::setSplitLowPosition (int fret, int string)
{
    if (fret < 0 || fret > 31 || string < 1 || string > 6)
        return false;

    splitLow.setValueUndoable (string << 5 | fret);
    return true;
}

bool Patch::setSplitHighPosition (int fret, int string)
{
    if (fret < 0 || fret > 31 || string < 1 || string > 6)
        return false;

    splitHigh.setValueUndoable (string << 5 | fret);
    return true;
}

bool Patch::hasHoldPlugin()
{
    return holdSound.getPluginRef().name.isNotEmpty();
}

void Patch::setStandardRanges()
{
    splitLow.setRange (0, 255);
    splitHigh.setRange (0, 255);
    arpeggioSpeed.setRange (10, 255);
    arpeggioLength.setRange (5, 99);
    holdMode.setRange (0, 6);
    arpeggioMode.setRange (0, 4);
    pickSensitivity.setRange (1, 10);
    polyForPatch.setRange (0, 1);
    bendRangeForPatch.setRange (1, 24);
}

void Patch::setStandardValues()
{
    // holdMode, the arpeggiator and the pick sensitivity start not set; the
    // split points, mono/poly and the bend range start with real values.
    for (auto* value : { &splitLow, &splitHigh })
        value->setIfChanged (value->getValue());

    for (auto* value : { &polyForPatch, &bendRangeForPatch })
        value->setIfChanged (value->getValue());
}

void Patch::markValuesWritten()
{
    for (auto* value : hardwareValues())
        value->syncRequestedValue();

    for (auto* sound : sounds())
        sound->markValuesRequested();
}

void Patch::syncHoldPresentation()
{
    const bool wasModified = valuesModified;
    lineUpHoldWithSlot();
    valuesModified = wasModified;
}

void Patch::lineUpHoldWithSlot()
{
    const int hold = holdMode.getValue();

    if (hold > 7)
        return;

    if (hasHoldPlugin())
    {
        if (hold == 2 || hold == 3 || hold == 4 || hold == 6)
            pedalMode.setValue (pedalReading (hold));
        else
            holdMode.setValue (3);
    }
    else
    {
        if (hold == 0 || hold == 1)
        {
            sustainMode.setValue (hold);
        }
        else
        {
            holdMode.sendToDevice (0);
            holdMode.setIfChanged (0);
        }
    }

    valuesModified = true;
}

void Patch::copyValuesFrom (Patch& other)
{
    auto mine = hardwareValues();
    auto theirs = other.hardwareValues();

    for (size_t i = 0; i < mine.size(); ++i)
    {
        mine[i]->setRange (theirs[i]->getMin(), theirs[i]->getMax());
        mine[i]->setParameterNumber (theirs[i]->getParameterNumber());
        copyPlainValue (*mine[i], *theirs[i]);
        mine[i]->syncRequestedValue();
    }
}

void Patch::setProxies()
{
    for (auto* value : std::initializer_list<ZIntWithValid*> { &holdMode, &splitLow, &splitHigh, &arpeggioMode,
                                                               &polyForPatch, &bendRangeForPatch,
                                                               &pedalMode, &sustainMode })
        value->setFormatProxy (this);

    pedalMode.setProxy (this);
    sustainMode.setProxy (this);
}

//==============================================================================
int Patch::pedalReading (int hold) noexcept
{
    switch (hold)
    {
        case 2:  return 0;
        case 3:  return 1;
        case 4:  return 2;
        default: return 3;
    }
}

juce::String Patch::holdModeText (int hold)
{
    switch (hold)
    {
        case 0:  return "Block new MIDI notes";
        case 1:  return "Standard";
        case 2:  return "Hold (down)";
        case 3:  return "Hold (up)";
        case 4:  return "Alternate";
        case 6:  return "Loop";
        case 7:  return "Not Set";
        default: return {};
    }
}

juce::String Patch::formatValue (ZIntWithValid& value)
{
    const int v = value.getValue();

    if (&value == &splitLow || &value == &splitHigh)
        return "String: " + juce::String (v >> 5) + " Fret: " + juce::String (v & 31);

    if (&value == &holdMode)
        return holdModeText (v);

    if (&value == &pedalMode || &value == &sustainMode)
    {
        const int hold = holdMode.getValue();
        const bool pedalAvailable = hold == 2 || hold == 3 || hold == 4 || hold == 6;
        const bool sustainAvailable = hold == 0 || hold == 1;

        if ((&value == &pedalMode && sustainAvailable) || (&value == &sustainMode && pedalAvailable))
            return "Unavailable";

        return holdModeText (hold);
    }

    if (&value == &arpeggioMode)
    {
        static const char* const modes[] = { "Sequential", "Up", "Down", "Up Down", "Random", "Not Set" };
        return juce::isPositiveAndBelow (v, (int) std::size (modes)) ? juce::String (modes[v]) : juce::String();
    }

    if (&value == &polyForPatch)
        return v != 0 ? "On" : "Off";

    if (&value == &bendRangeForPatch)
        return juce::String (v) + " semitone";

    return {};
}

int Patch::getMin (ZIntWithValid& value)
{
    const bool withPlugin = hasHoldPlugin();

    if (&value == &pedalMode)
        return withPlugin ? 0 : 7;

    if (&value == &sustainMode)
        return withPlugin ? 7 : 0;

    return 0;
}

int Patch::getMax (ZIntWithValid& value)
{
    const bool withPlugin = hasHoldPlugin();

    if (&value == &pedalMode)
        return withPlugin ? 3 : 7;

    if (&value == &sustainMode)
        return withPlugin ? 7 : 1;

    return 0;
}

int Patch::getValue (ZIntWithValid& value)
{
    const int hold = holdMode.getValue();

    if (&value == &pedalMode)
        return pedalReading (hold);

    if (&value == &sustainMode)
        return hold == 1 ? 1 : 0;

    return 0;
}

void Patch::setValue (ZIntWithValid& value, int newValue)
{
    const bool withPlugin = hasHoldPlugin();

    if (&value == &pedalMode && withPlugin)
    {
        static const int holdForPedal[] = { 2, 3, 4, 6 };
        holdMode.setValue (juce::isPositiveAndBelow (newValue, 4) ? holdForPedal[newValue] : 3);
    }
    else if (&value == &sustainMode && ! withPlugin)
    {
        holdMode.setValue (newValue == 1 ? 1 : 0);
    }
}

bool Patch::isValid (ZIntWithValid&)
{
    return holdMode.isValid();
}

//==============================================================================
void Patch::valueChanged (ZIntWithValid& value)
{
    if (&value == &patchTempoEnabled || &value == &patchTempo)
        contentChanged();

    if (listening && ! loading)
        triggerAsyncUpdate();
}

void Patch::setDisplayedName (const juce::String& newName)
{
    if (displayedName == newName)
        return;

    displayedName = newName;
    contentChanged();
}

void Patch::setMelody (const juce::Array<juce::uint8>& newMelody)
{
    if (melody == newMelody)
        return;

    melody = newMelody;
    contentChanged();
}

void Patch::instrumentChanged (bool changed)
{
    if (changed && ! loading)
        triggerAsyncUpdate();
}

void Patch::handleAsyncUpdate()
{
    valuesModified = true;
    soundsChanged = true;

    if (changeTarget != nullptr)
        changeTarget->sendChangeMessage();
}

//==============================================================================
juce::String Patch::getPropertyText (const juce::String& key, const juce::String& slotName)
{
    if (slotName.isNotEmpty())
    {
        if (auto* sound = findSoundNamed (slotName))
            return sound->getPropertyText (key);

        return {};
    }

    if (key == "holdMode")           return juce::String (holdMode.getValue());
    if (key == "name")               return name;

    // The arpeggio speed and length are written as values, the way
    // setPropertyFromText reads them, so that their texts read back unchanged.
    if (key == "arpeggioSpeed")      return juce::String (arpeggioSpeed.getValue());
    if (key == "arpeggioLength")     return juce::String (arpeggioLength.getValue());

    if (key == "splitLow")           return juce::String (splitLow.getDeviceValue());
    if (key == "splitHigh")          return juce::String (splitHigh.getDeviceValue());
    if (key == "arpeggioMode")       return juce::String (arpeggioMode.getDeviceValue());
    if (key == "pickSensitivity")    return juce::String (pickSensitivity.getDeviceValue());
    if (key == "polyForPatch")       return juce::String (polyForPatch.getDeviceValue());
    if (key == "bendRangeForPatch")  return juce::String (bendRangeForPatch.getDeviceValue());
    if (key == "factoryPatch")       return factoryPatch ? "1" : "0";
    if (key == "tapTempoEnabled")    return juce::String (patchTempoEnabled.getDeviceValue());
    if (key == "patchTempo")         return juce::String (patchTempo.getDeviceValue());
    if (key == "displayedName")      return getDisplayedName();

    return "0";
}

bool Patch::setPropertyFromText (const juce::String& key, const juce::String& text, const juce::String& slotName)
{
    if (slotName.isNotEmpty())
    {
        if (auto* sound = findSoundNamed (slotName))
            sound->setPropertyFromText (key, text);

        return true;
    }

    const int n = readDecimal (text);

    if (key == "holdMode")
    {
        if (n >= 0 && n <= 7)
            holdMode.setValue (n);
        else
            holdMode.invalidate();
    }
    else if (key == "splitLow" || key == "splitHigh")
    {
        auto& split = key == "splitLow" ? splitLow : splitHigh;
        split.setValue (n < 32 ? noSplit : split.storableForm (n));
    }
    else if (key == "arpeggioMode")
    {
        if (n >= 0 && n <= 5)
            arpeggioMode.setValue (n);
        else
            arpeggioMode.invalidate();
    }
    else if (key == "arpeggioSpeed")      arpeggioSpeed.setValue (arpeggioSpeed.storableForm (n));
    else if (key == "arpeggioLength")     arpeggioLength.setValue (arpeggioLength.storableForm (n));
    else if (key == "pickSensitivity")    pickSensitivity.setFromDevice (pickSensitivity.storableForm (n), true);
    else if (key == "polyForPatch")       polyForPatch.setValue (polyForPatch.storableForm (n));
    else if (key == "bendRangeForPatch")  bendRangeForPatch.setValue (bendRangeForPatch.storableForm (n));
    else if (key == "factoryPatch")       setFactoryPatch (n == 1);
    else if (key == "tapTempoEnabled" || key == "patchTempo")
    {
        if ((key == "patchTempo" ? patchTempo : patchTempoEnabled).setFromDevice (n, false))
            valuesModified = true;
    }
    else if (key == "displayedName")      setDisplayedName (text);
    else
        return false;

    return true;
}

const PatchPropertyTable& Patch::getPropertyTable()
{
    static const PatchPropertyTypes types;
    static const PatchPropertyTable table (types);
    return table;
}

void Patch::buildPropertyList()
{
    if (! propertyList.isEmpty())
        return;

    const auto& table = getPropertyTable();

    for (int i = 0; i < table.getNumRows(); ++i)
        propertyList.add (new PatchPropertyEntry (*table.getRow (i)->type));
}

PatchPropertyEntry* Patch::findProperty (const juce::String& key, const juce::String& slotName)
{
    if (auto* row = getPropertyTable().findRow (key, slotName))
        return propertyList[row->index];

    return nullptr;
}

void Patch::refreshPropertyValues()
{
    const auto& table = getPropertyTable();

    for (int i = 0; i < propertyList.size(); ++i)
        if (auto* row = table.getRow (i))
            propertyList.getUnchecked (i)->setText (getPropertyText (row->key, row->slotName));
}

bool Patch::getPropertyValue (int index, juce::String& out) const
{
    if (auto* entry = propertyList[index])
    {
        out = entry->getValueText();
        return true;
    }

    return false;
}

//==============================================================================
bool Patch::setPropertyUndoable (const juce::String& key, const juce::String& newText,
                                 const juce::String& slotName, juce::UndoManager* manager)
{
    return setPropertyUndoable (key, newText, getPropertyText (key, slotName), slotName, manager);
}

bool Patch::setPropertyUndoable (const juce::String& key, const juce::String& newText, const juce::String& oldText,
                                 const juce::String& slotName, juce::UndoManager* manager)
{
    auto* target = manager != nullptr ? manager : &getUndoManager();
    const auto actionName = "Setting property: " + key + " to " + newText;

    // JUCE's perform with a name only renames the current transaction; each
    // property change is a transaction of its own.
    target->beginNewTransaction (actionName);
    return target->perform (new PatchDoableAction (key, newText, oldText, slotName, this));
}

juce::String Patch::getOwnedValueText (const juce::String& name, const juce::String& slotName)
{
    return getPropertyText (name, slotName);
}

void Patch::recordOwnedValueChange (ZIntWithValid& value, int newValue, const juce::String& previousText)
{
    setPropertyUndoable (value.getName(), propertyTextForValue (value, newValue, value.getOffset()),
                         previousText, value.getSlotName(), nullptr);
}

juce::String Patch::propertyTextForValue (ZIntWithValid& value, int newValue, int offset)
{
    const auto& key = value.getName();

    if (value.getSlotName().isEmpty() && (key == "arpeggioSpeed" || key == "arpeggioLength"))
        return juce::String (newValue);

    return juce::String (newValue + offset);
}

bool Patch::applyPropertyText (const juce::String& key, const juce::String& text, const juce::String& slotName)
{
    auto* entry = findProperty (key, slotName);

    if (entry == nullptr)
    {
        buildPropertyList();
        entry = findProperty (key, slotName);
    }

    if (entry == nullptr)
        return false;

    entry->setText (text);
    return setPropertyFromText (key, entry->getValueText(), slotName);
}
