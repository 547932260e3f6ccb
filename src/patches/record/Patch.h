#pragma once

#include "IInstrumentChangeCallback.h"
#include "patches/store/KVUndoManager.h"
#include "PatchEditState.h"
#include "patches/properties/PatchPropertyEntry.h"
#include "Sound.h"
#include "VgrSound.h"
#include "device/values/IZDataFormatProxy.h"
#include "device/values/IZDataProxy.h"
#include "device/values/IZDataOwner.h"
#include "device/values/IZDataUpdates.h"
#include "device/values/KVModel.h"
#include <functional>
#include <string>
#include "device/values/RemoteInt.h"
#include "device/values/RemoteIntEightBit.h"

#include <juce_events/juce_events.h>

class CommandChannel;
class PatchCsvColumns;
class PatchList;
class PatchPropertyTable;

/** One patch: the values the hardware keeps per patch, the plug-ins and
    states of its six sound slots, and the bookkeeping of the patch store.

    Detached is the normal state. While the play model has attached its
    command channel, every change of a hardware value is written to the
    device and the patch listens to its values; the changes reach the views
    through the patch's asynchronous update and its change target.

    The device reports split points and arpeggio speed on the thread that
    interprets the hardware's input; the values are atomics and the flags
    those setters touch are atomic, so the message thread reads them safely.
*/
class Patch : public KVModel,
              public IZDataFormatProxy,
              public IZDataProxy,
              public IZDataUpdates,
              public juce::AsyncUpdater,
              public IInstrumentChangeCallback,
              public IZDataOwner
{
public:
    /** Slot types of the slot operations. */
    enum SlotType { holdSlot = 0, sound1Slot = 1, sound2Slot, sound3Slot, sound4Slot, vgrSlot = 5 };

    static constexpr int currentFormatVersion = 4;
    static constexpr int noSplit = 223;
    static constexpr int deviceRecordSize = 140;

    Patch();

    /** A copy attached to no channel, without the other's melody, slot number,
        format version, device version and device records.
    */
    Patch (Patch& other);

    /** Takes the other's data as updateFrom does, but each sound takes the
        other's values through its own setters, and the saved mixer state and
        kept XML follow the other's.
    */
    Patch& operator= (Patch& other);

    ~Patch() override;

    /** Overwrites this patch with the other's data; melody and slot number stay. */
    void updateFrom (Patch& other);

    /** Names, hardware values, tempo, sounds and mixer state are equal. */
    bool isSameAs (Patch& other);

    /** A copy for a new user patch under the given name, with its plug-in
        states written to files of that name.
    */
    std::unique_ptr<Patch> makeTemplateCopy (const juce::String& baseName);

    //==============================================================================
    void setCommandChannel (CommandChannel* channel);
    CommandChannel* getCommandChannel() const noexcept          { return commandChannel; }
    void lockChannel (bool shouldLock) noexcept                 { channelLocked = shouldLock; }
    bool isChannelLocked() const noexcept                       { return channelLocked; }

    /** Runs the change with the hardware values detached from the command
        channel, so that values the device itself reported are stored rather
        than written back to it (and left waiting for a report that never comes).
    */
    void takeFromDevice (const std::function<void()>& change);

    const juce::String& getName() const noexcept                { return name; }

    /** Sets the name and the state-file base name of all six slots. */
    void setStateFileBaseName (const juce::String& newName);

    /** The list that owns this patch, told when the name changes; set by the list. */
    void setOwningList (PatchList* list) noexcept               { owningList = list; }

    juce::String getDisplayedName() const                       { return displayedName.isNotEmpty() ? displayedName : name; }
    void setDisplayedName (const juce::String& newName);
    void initDisplayedName()                                    { if (displayedName.isEmpty()) setDisplayedName (name); }

    void setAuditionText (const juce::String& text)             { auditionText = text; }
    const juce::String& getAuditionText() const noexcept        { return auditionText; }

    int getFormatVersion() const noexcept                       { return formatversion; }
    static int getCurrentFormatVersion() noexcept               { return currentFormatVersion; }

    void setFactoryPatch (bool isFactory) noexcept              { if (factoryPatch != isFactory) { factoryPatch = isFactory; contentChanged(); } }
    bool isFactoryPatch() const noexcept                        { return factoryPatch; }

    void setChangeTarget (juce::ChangeBroadcaster* target) noexcept  { changeTarget = target; }
    juce::ChangeBroadcaster* getChangeTarget() const noexcept  { return changeTarget; }

    /** The name the device reported for this patch. */
    const juce::String& getDeviceName() const noexcept          { return editState.getDeviceName(); }

    juce::int64 getCreateTime() const noexcept                  { return createTime; }
    juce::int64 getModTime() const noexcept                     { return modTime; }
    void setCreateTime (juce::int64 t) noexcept                 { if (createTime != t) { createTime = t; contentChanged(); } }
    void setModTime (juce::int64 t) noexcept                    { if (modTime != t) { modTime = t; contentChanged(); } }

    int getSlotNumber() const noexcept                          { return slotNumber; }
    void setSlotNumber (int n) noexcept                         { if (slotNumber != n) { slotNumber = n; contentChanged(); } }

    int getDeviceVersion() const noexcept                       { return deviceVersion; }
    bool isCurrentLayoutForced() const noexcept                 { return currentLayoutForced; }

    const juce::Array<juce::uint8>& getMelody() const noexcept  { return melody; }
    void setMelody (const juce::Array<juce::uint8>& newMelody);

    const juce::MemoryBlock& getMixerState() const noexcept     { return mixerState; }
    const juce::MemoryBlock& getSavedMixerState() const noexcept  { return savedMixerState; }

    /** The element the patch was last read from or written as with keep,
        made again from its text; null when there is none.
    */
    std::unique_ptr<juce::XmlElement> getKeptXml() const;

    /** That element as one line of text (XmlLayout::singleLine); empty when there is none. */
    const juce::String& getKeptText() const noexcept            { return keptText; }

    /** A number that changes whenever the kept XML is replaced, unique across
        all patches, so that text made from one kept element can be known again.
    */
    juce::uint64 getKeptXmlRevision() const noexcept            { return keptXmlRevision; }

    PatchEditState& getEditState() noexcept                     { return editState; }
    /** The patch's own undo history, made when first asked for. */
    KVUndoManager& getUndoManager();

    bool getViewFlag() const noexcept                           { return viewFlag; }

    /** Which copy the sync view keeps for this patch's slot: false the one
        saved on the computer, true the one read from the device.
    */
    bool getSyncChoice() const noexcept                         { return syncChoice; }
    void setSyncChoice (bool keepDeviceCopy) noexcept           { syncChoice = keepDeviceCopy; }
    void setViewFlag (bool flag) noexcept                       { viewFlag = flag; }

    void setSuppressCopyReplay (bool shouldSuppress) noexcept   { suppressCopyReplay = shouldSuppress; }
    bool isCopyReplaySuppressed() const noexcept                { return suppressCopyReplay; }

    /** True when at least one pending device change is not selected. */
    bool hasUnmatchedFields() const;

    //==============================================================================
    /** 0 the hold sound, 2..4 sounds 2 to 4, any other type sound 1. */
    Sound& getSlot (int slotType);
    VgrSound& getVgrSound() noexcept                            { return vgrSound; }

    /** The sound chosen for editing, or null. */
    Sound* getSelectedSound();
    int getSelectedSlot() const noexcept                        { return selectedSlot; }

    /** Selects slot 0..5 and returns true; any other number selects none. */
    bool setSelectedSlot (int n);

    /** The plug-in name of slot 0..5, or null for another type. */
    const juce::String* getSoundPluginName (int slotType);

    /** Gives slot 0..5 a plug-in (null removes it); for the hold slot the
        hold mode is brought into line.
    */
    void setSoundSlotPlugin (int slotType, const juce::PluginDescription* description);

    /** True (and the patch marked modified) when the state differed. */
    bool setSoundSlotState (int slotType, const juce::MemoryBlock& newState);

    /** Stores a plug-in state taken from the hosted plug-in into slot 0..5
        (other types act as sound 1); true, and the plug-in data marked as
        changed, when it differed from the slot's stored state.
    */
    bool storeSoundSlotState (const juce::MemoryBlock& state, int slotType);

    /** A hosted plug-in's state went into the patch since it was last saved:
        an unsaved change of the patch.
    */
    void markPluginDataChanged() noexcept                       { pluginDataChanged = true; }
    bool hasPluginDataChanged() const noexcept                  { return pluginDataChanged; }
    void getSoundSlotState (int slotType, juce::MemoryBlock& out);
    void setSoundSlotFlag (int slotType, bool ready);

    bool usesPlugin (const juce::String& pluginName);
    bool allSoundsLoaded();
    bool allSoundsHardwareSynth();
    juce::String getSoundLabel (int slotType);

    /** Deletes the plug-in state files of a user patch; a factory patch keeps them. */
    void deleteStateFiles();

    /** Whether anything the patch writes as XML changed since it was last
        written or read with keep: every change of the patch passes through
        the patch, its values or its slots, and each of them sets this.
    */
    bool hasUnwrittenChanges() const noexcept                   { return unwritten.load(); }

    //==============================================================================
    bool isModified();
    void markModified() noexcept                                { valuesModified = true; }
    void clearModified();
    bool takeSoundsChanged();
    bool isMixerModified() const noexcept                       { return mixerModified; }

    //==============================================================================
    void addReference (const juce::String& listName);

    /** True when the name no longer refers to the patch. */
    bool removeReference (const juce::String& listName);
    void copyNameMap (const Patch& from);
    void clearReferences()                                      { referenceCounts.clear(); }
    int getReferenceCount (const juce::String& listName) const  { return referenceCounts[listName]; }
    int getNumReferenceNames() const noexcept                   { return referenceCounts.size(); }

    /** The names of the lists that name this patch, in no particular order. */
    juce::StringArray getReferenceNames() const;

    //==============================================================================
    // Values by key, typed access and readouts.

    ZIntWithValid* findValue (const juce::String& key) override;
    ZIntWithValid* findSoundValue (const juce::String& key, int slotType) override;

    int getHoldMode()                                           { return holdMode.getValue(); }
    int getSplitLow()                                           { return splitLow.getValue(); }
    int getSplitHigh()                                          { return splitHigh.getValue(); }
    int getArpeggioMode()                                       { return arpeggioMode.getValue(); }
    int getArpeggioSpeed()                                      { return arpeggioSpeed.getValue(); }
    int getArpeggioLength()                                     { return arpeggioLength.getValue(); }
    int getPickSensitivity()                                    { return pickSensitivity.getValue(); }
    int getPolyForPatch()                                       { return polyForPatch.getValue(); }
    int getBendRangeForPatch()                                  { return bendRangeForPatch.getValue(); }
    int getPatchTempoEnabled()                                  { return patchTempoEnabled.getValue(); }
    int getPatchTempo()                                         { return patchTempo.getValue(); }

    /** The bend range, with 0 read as 12. */
    int getBendRange();

    /** Device-side setters: each takes a device form as the device reports it
        and returns whether the value changed (which marks the patch modified).
    */
    bool setHoldMode (int deviceForm);
    bool setSplitLow (int deviceForm);
    bool setSplitHigh (int deviceForm);
    bool setArpeggioMode (int deviceForm);
    bool setArpeggioSpeed (int deviceForm);
    bool setArpeggioLength (int deviceForm);
    bool setPickSensitivity (int deviceForm);
    bool setPolyForPatch (int deviceForm);
    bool setBendRangeForPatch (int deviceForm);
    bool setPatchTempoEnabled (int deviceForm);
    bool setPatchTempo (int deviceForm);

    /** Plain setters of the value through setValue; the modified flag stays. */
    void putArpeggioLength (int newValue);
    void putArpeggioSpeed (int newValue);
    void putArpeggioMode (int newValue);
    void putHoldMode (int newValue);
    void putSplitLowText (int newValue);
    bool putSplitLowFret (int fret);
    bool putSplitHighFret (int fret);

    /** Sets string << 5 | fret undoably; false for a fret above 31 or a string outside 1..6. */
    bool setSplitLowPosition (int fret, int string);
    bool setSplitHighPosition (int fret, int string);
    int getSplitLowString()                                     { return splitLow.getValue() >> 5; }
    int getSplitLowFret()                                       { return splitLow.getValue() & 31; }
    int getSplitHighString()                                    { return splitHigh.getValue() >> 5; }
    int getSplitHighFret()                                      { return splitHigh.getValue() & 31; }

    RemoteInt& getHoldModeValue() noexcept                      { return holdMode; }
    RemoteIntEightBit& getSplitLowValue() noexcept              { return splitLow; }
    RemoteIntEightBit& getSplitHighValue() noexcept             { return splitHigh; }
    RemoteInt& getArpeggioModeValue() noexcept                  { return arpeggioMode; }
    RemoteIntEightBit& getArpeggioSpeedValue() noexcept         { return arpeggioSpeed; }
    RemoteInt& getArpeggioLengthValue() noexcept                { return arpeggioLength; }
    RemoteInt& getPickSensitivityValue() noexcept               { return pickSensitivity; }
    RemoteInt& getPolyForPatchValue() noexcept                  { return polyForPatch; }
    RemoteInt& getBendRangeForPatchValue() noexcept             { return bendRangeForPatch; }
    ZIntWithValid& getPatchTempoEnabledValue() noexcept         { return patchTempoEnabled; }
    ZIntWithValid& getPatchTempoValue() noexcept                { return patchTempo; }
    ZIntWithValid& getPedalModeValue() noexcept                 { return pedalMode; }
    ZIntWithValid& getSustainModeValue() noexcept               { return sustainMode; }

    /** Whether the hold slot names a plug-in. */
    bool hasHoldPlugin();

    /** The ranges of a new patch, again. */
    void setStandardRanges();

    /** Takes every hardware value's current value (patch and sounds) as the last requested one. */
    void markValuesWritten();

    /** Brings the hold mode into line with the hold slot, without marking the patch modified. */
    void syncHoldPresentation();

    //==============================================================================
    // Default patch and mixer state.

    /** Fills this patch as the default patch of a hardware slot: neutral
        values, the hardware-synth plug-in in sound 1 playing a program derived
        from the slot, and the default mixer state. Each value is set as an
        undoable property change on the patch's own undo manager.
    */
    void createDefaultPatch (int slot);

    /** Takes a new mixer state; false when it equals the current one. The
        patch counts as mixer-modified once a mixer key differs from the state
        last saved.
    */
    bool applyMixerState (const juce::MemoryBlock& newState);

    //==============================================================================
    // XML.

    /** A new "patch" element. With keep, the element is also kept as the
        stored XML and the mixer state counts as saved; withPluginState embeds
        the slots' plug-in states instead of writing them to their files.
    */
    std::unique_ptr<juce::XmlElement> writeToXml (bool keep, bool withPluginState);

    /** Writes the patch as writeToXml does, element by element, to any writer. */
    void writeTo (PatchWriter& out, bool withPluginState);

    /** Fills the patch from a "patch" element (tag compared ignoring case);
        false, with nothing read, for any other element. keep sends embedded
        plug-in states to their files and keeps the element's text: the one
        given, when the caller has it (XmlLayout::singleLine of the element).
    */
    bool readFromXml (const juce::XmlElement& element, bool keep, const juce::String& elementText = {});

    std::unique_ptr<juce::XmlElement> writeToXmlWithState()    { return writeToXml (false, true); }

    /** Gives up unsaved changes: reads the kept XML again (without keeping
        it), puts each slot back to the plug-in it was loaded with and clears
        the modified flags. False, changing nothing, when no XML is kept.
    */
    bool reloadFromStoredXml();

    /** Updates the stored XML and the saved mixer state to the patch as it is now. */
    void markAsSaved()                                          { writeToXml (true, false); }

    //==============================================================================
    // Hardware patch body and the records exchanged with the device.

    static constexpr int hardwareBodySize = 131;
    static constexpr int recordHeaderSize = 7;

    /** Replaces the contents of out with the 131-byte body in the current
        layout. Every byte is 7-bit: the eighth bits of wide values go to the
        flag bytes, name characters outside 32..126 are sent as "?", melody
        bytes are masked and at most 64 are sent.
    */
    bool writeHardwareBody (juce::MemoryBlock& out);

    /** A character as the device's text fields take it: 32..126 as itself, anything else as "?". */
    static juce::uint8 deviceTextByte (juce::juce_wchar c) noexcept;

    /** A complete record (the bytes after F0): header, body and checksum. */
    static juce::MemoryBlock makeHardwarePatchRecord (int model, int command, int patchNumber,
                                                      const juce::MemoryBlock& body);

    /** The 14-bit sum of a record's header and body bytes. */
    static int recordChecksum (const juce::uint8* record) noexcept;

    /** Whether the record's two checksum bytes match its contents. */
    static bool hasValidChecksum (const juce::uint8* record) noexcept;

    /** The patch number a record carries. */
    static int recordPatchNumber (const juce::uint8* record) noexcept;

    /** Copies a record of exactly 140 bytes; a record of any other size is
        refused and the destination left as it was.
    */
    static bool copyHardwarePatchRecord (juce::uint8* destination, const void* source, size_t sourceSize);

    /** Copies a kept 140-byte record out unchanged. */
    static void copyHardwarePatchRecordTo (juce::MemoryBlock& record, const juce::uint8* source);

    /** Keeps a patch reply (the bytes after F0) in the layout it came in: the
        current one when the controller's version is above 225 or the layout is
        forced, else the older one. A reply that is not a full record changes
        nothing and gives false.
    */
    bool storeBodyReply (const void* record, size_t size, int reportedVersion, bool layoutForced);

    /** Keeps a name reply; false, changing nothing, for one that is not a full record. */
    bool storeNameReply (const void* record, size_t size);

    bool usesCurrentLayout() const noexcept                     { return deviceVersion > 225 || currentLayoutForced; }

    /** Forgets the older-layout body and the name the device last sent. */
    void clearFetchState();

    const juce::uint8* getOlderLayoutReply() const noexcept     { return olderLayoutReply; }
    const juce::uint8* getCurrentLayoutReply() const noexcept   { return currentLayoutReply; }
    const juce::uint8* getNameReply() const noexcept            { return nameReply; }

    //==============================================================================
    // Differences from the device.

    /** Compares the records the device last sent for this patch (name reply
        and body reply, in the layout it came in) with what the patch would
        send now, and fills the edit state's pending changes with every
        difference; true when there is at least one.
    */
    bool collectDeviceChanges();

    /** The property keys and texts that take a pending change over into the
        patch: the older layout's split parts become the device's whole split
        position, the arpeggio speed's low bits and the arpeggio length turn
        from device form into the value the property holds, and a new
        arpeggio mode brings the device's speed with it (the speed means
        something else under another mode). False, with nothing to set, for a
        difference the patch cannot take (the melody length).
    */
    bool propertiesForDeviceChange (const PendingPropertyChange& change, juce::StringArray& keys, juce::StringArray& texts);

    /** Adds a pending change for each of the nine values of a sound block
        (volume and reverb with their eighth bit) that differs.
    */
    void collectSoundChanges (const juce::uint8* deviceBytes, const juce::uint8* patchBytes,
                              const juce::String& section);

    //==============================================================================
    // Hardware patch CSV rows.

    /** Replaces row with the patch's cells in the columns' order, without a
        line end. The value cells are the display texts of the property list,
        which the caller builds and refreshes first.
    */
    void writeCsvRow (juce::String& row, const PatchCsvColumns& columns);

    /** Sets the patch from the cells of one CSV line, by column position, as
        undoable property changes; cells past the last column are ignored and
        a short line leaves the rest unchanged.
    */
    void readCsvRow (const juce::StringArray& cells);

    //==============================================================================
    // Property texts.

    /** A property as text: device forms for hardware values, the value for
        the arpeggio speed and length. Keys are compared exactly; an unknown
        key gives "0".
    */
    juce::String getPropertyText (const juce::String& key, const juce::String& slotName);

    /** Sets a property from its text; false only for an unknown key of the patch itself. */
    bool setPropertyFromText (const juce::String& key, const juce::String& text, const juce::String& slotName);

    void buildPropertyList();
    PatchPropertyEntry* findProperty (const juce::String& key, const juce::String& slotName);
    void refreshPropertyValues();
    int getPropertyCount() const noexcept                       { return propertyList.size(); }
    bool getPropertyValue (int index, juce::String& out) const;

    /** The property table every patch's property list follows. */
    static const PatchPropertyTable& getPropertyTable();

    //==============================================================================
    // Undoable property changes.

    /** Sets the property through a recorded action on the given undo manager,
        or on the patch's own when none is given; false when nothing was set.
    */
    bool setPropertyUndoable (const juce::String& key, const juce::String& newText,
                              const juce::String& slotName, juce::UndoManager* manager);

    /** As above, with the text to restore on undo given by the caller. */
    bool setPropertyUndoable (const juce::String& key, const juce::String& newText,
                              const juce::String& oldText, const juce::String& slotName,
                              juce::UndoManager* manager);

    /** The text of a new value of one of the patch's (or its sounds') values,
        as the property of that value takes it.
    */
    static juce::String propertyTextForValue (ZIntWithValid& value, int newValue, int offset);

    // IZDataOwner: the patch's and its sounds' values record their changes as property changes.
    juce::String getOwnedValueText (const juce::String& name, const juce::String& slotName) override;
    void recordOwnedValueChange (ZIntWithValid& value, int newValue, const juce::String& previousText) override;

    /** Puts the text through the property's type and sets it; false when the
        property table does not list the property.
    */
    bool applyPropertyText (const juce::String& key, const juce::String& text, const juce::String& slotName);

    //==============================================================================
    juce::String formatValue (ZIntWithValid& value) override;

    int getMin (ZIntWithValid& value) override;
    int getMax (ZIntWithValid& value) override;
    int getValue (ZIntWithValid& value) override;
    void setValue (ZIntWithValid& value, int newValue) override;
    bool isValid (ZIntWithValid& value) override;

    void valueChanged (ZIntWithValid& value) override;
    void handleAsyncUpdate() override;
    void instrumentChanged (bool changed) override;
    void instrumentContentChanged() override                    { contentChanged(); }
    void ownedValueChanged() override                           { contentChanged(); }

private:
    void contentChanged() noexcept                              { unwritten = true; }
    Instrument* findSlot (int slotType);
    Sound* findSoundNamed (const juce::String& slotName);
    std::array<Sound*, 5> sounds();
    std::array<Instrument*, 6> allSlots();
    std::array<RemoteInt*, 9> hardwareValues();

    void setProxies();
    void setStandardValues();
    void copyValuesFrom (Patch& other);
    bool applyDeviceForm (RemoteInt& value, int deviceForm);
    void lineUpHoldWithSlot();
    void watchOwnParts();
    void setListening (bool shouldListen);
    void assignName (const juce::String& newName);
    void keepText (const juce::String& elementText);

    void readCsvCell (int column, const juce::String& cell);
    void readCsvEnable (int block, const juce::StringArray& cells);

    static int pedalReading (int hold) noexcept;
    static juce::String holdModeText (int hold);

    bool channelLocked = false;
    juce::String name, auditionText;
    int formatversion = 0;

    RemoteInt holdMode;
    RemoteIntEightBit splitLow, splitHigh;
    RemoteInt arpeggioMode;
    RemoteIntEightBit arpeggioSpeed;
    RemoteInt arpeggioLength, pickSensitivity, polyForPatch, bendRangeForPatch;

    juce::Array<juce::uint8> melody;

    ZIntWithValid patchTempoEnabled, patchTempo;
    ZIntWithValid pedalMode, sustainMode;

    Sound sound1, sound2, sound3, sound4, holdSound;
    VgrSound vgrSound;

    juce::MemoryBlock mixerState, savedMixerState;
    int selectedSlot = -1;
    CommandChannel* commandChannel = nullptr;
    juce::HashMap<juce::String, int> referenceCounts { 101 };

    std::atomic<bool> valuesModified { false }, mixerModified { false }, soundsChanged { false };
    std::atomic<bool> pluginDataChanged { false };
    std::atomic<bool> unwritten { true };
    bool factoryPatch = false;

    juce::String keptText;
    juce::uint64 keptXmlRevision = 0;
    juce::ChangeBroadcaster* changeTarget = nullptr;
    std::atomic<bool> loading { false };
    juce::int64 createTime = 0, modTime = 0;
    juce::String displayedName;
    int deviceVersion = 226;
    bool currentLayoutForced = false;

    PatchEditState editState;

    juce::uint8 olderLayoutReply[deviceRecordSize] {};
    juce::uint8 currentLayoutReply[deviceRecordSize] {};
    juce::uint8 nameReply[deviceRecordSize] {};

    std::unique_ptr<KVUndoManager> undoManager;
    bool viewFlag = false;
    bool syncChoice = false;
    int slotNumber = -1;
    juce::OwnedArray<PatchPropertyEntry> propertyList;
    bool suppressCopyReplay = false;
    bool listening = false;
    PatchList* owningList = nullptr;

    JUCE_LEAK_DETECTOR (Patch)
};

/** The name in a patch-name reply as received (its 7 header bytes, then the
    body): at most 31 printable ASCII characters, ending at the first other byte.
*/
void patchNameFromBytes (const juce::uint8* reply, juce::String& name);
