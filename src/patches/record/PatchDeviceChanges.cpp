/*
 * Finds how the patch differs from the records last fetched from the device, and later turns a
 * chosen difference back into property values. collectDeviceChanges serialises the patch with
 * writeHardwareBody, so both sides are compared in device form, and appends the differences to
 * editState. PatchEditState::applyPendingPropertyChanges then passes selected changes to
 * propertiesForDeviceChange, which reads the stored reply again. That reply and the layout choice
 * must therefore stay the same between comparing and applying.
 */
#include "Patch.h"
#include "PatchBodyLayout.h"
#include "patches/properties/PatchPropertyTable.h"

namespace
{
    constexpr int maxDeviceNameLength = 31;
    // Offset in the name body: the length byte is at 0, the 32 character positions at 1 to 32,
    // then comes this byte, where makeNameBody puts the bend range.
    constexpr int nameReplyBendRange = 33;

    // Indexed by sound block number, so the order has to match the blocks array in
    // writeHardwareBody.
    const char* const deviceBlockSections[] = { "holdSound", "sound1", "sound2", "sound3", "sound4" };

    struct SoundField
    {
        const char* key;
        const char* label;
        const char* fieldType;
    };

    // Row i describes value i of a sound block as readSoundBlock returns it; moving a row would
    // file a difference under the wrong property.
    const SoundField soundFields[PatchBodyLayout::soundBlockSize] =
    {
        { "programNumber",      "Program Number",      "ProgramNumber" },
        { "midiLSB",            "Bank LSB",            "BankLSB" },
        { "midiMSB",            "Bank MSB",            "BankMSB" },
        { "quantMode",          "Quantization Mode",   "QuantMode" },
        { "transpose",          "Transpose",           "Transpose" },
        { "volume",             "Volume",              "Volume" },
        { "dynamicSensitivity", "Dynamic Sensitivity", "DynamicSensitivity" },
        { "dynamicOffset",      "Dynamic Offset",      "DynamicOffset" },
        { "reverb",             "Reverb",              "Reverb" },
    };

    void readBlock (const PatchBodyLayout& layout, const juce::uint8* body, int block,
                    juce::uint8 (&out)[PatchBodyLayout::soundBlockSize])
    {
        int values[PatchBodyLayout::soundBlockSize];
        layout.readSoundBlock (body, block, values);

        for (int i = 0; i < PatchBodyLayout::soundBlockSize; ++i)
            out[i] = (juce::uint8) values[i];
    }
}

// Copies printable characters up to the first one outside 32 to 126. The cap on the length keeps a
// bad length byte from running past the name. A zeroed reply has length 0 and gives an empty name.
void patchNameFromBytes (const juce::uint8* reply, juce::String& name)
{
    name.clear();

    const auto* body = reply + Patch::recordHeaderSize;
    const int length = juce::jmin ((int) body[0], maxDeviceNameLength);

    for (int i = 1; i <= length; ++i)
    {
        const auto c = body[i];

        if (c < 32 || c > 126)
            break;

        name << (char) c;
    }
}

// The bytes arrive device first, but addNumberChange takes the patch value first. The section
// tells the five blocks apart, as they share the same keys.
void Patch::collectSoundChanges (const juce::uint8* deviceBytes, const juce::uint8* patchBytes,
                                 const juce::String& section)
{
    for (int i = 0; i < PatchBodyLayout::soundBlockSize; ++i)
        if (deviceBytes[i] != patchBytes[i])
            editState.addNumberChange (soundFields[i].key, soundFields[i].label, soundFields[i].fieldType,
                                       patchBytes[i], deviceBytes[i], section);
}

bool Patch::collectDeviceChanges()
{
    // Deletes the earlier changes, so pointers obtained from getPendingChange are dead after this.
    editState.clearPendingChanges();

    juce::String deviceName;
    patchNameFromBytes (nameReply, deviceName);
    editState.setDeviceName (deviceName);

    if (deviceName != displayedName)
        editState.addFieldChange ("displayedName", "Name", "DisplayedName", getDisplayedName(), deviceName);

    const int deviceBendRange = nameReply[recordHeaderSize + nameReplyBendRange] == 0
                                  ? 12 : nameReply[recordHeaderSize + nameReplyBendRange];

    if (deviceBendRange != getBendRangeForPatch())
        editState.addFieldChange ("bendRangeForPatch", "Bend Range", "BendRange",
                                  juce::String (getBendRangeForPatch()), juce::String (deviceBendRange));

    juce::MemoryBlock built;
    writeHardwareBody (built);

    const bool current = usesCurrentLayout();
    const auto& theirs = current ? PatchBodyLayout::current : PatchBodyLayout::older;
    // writeHardwareBody uses the current layout whatever the device has, so patch bytes are read
    // through ours and device bytes through theirs; mixing them could compare unrelated fields.
    const auto& ours = PatchBodyLayout::current;
    const auto* device = (current ? currentLayoutReply : olderLayoutReply) + recordHeaderSize;
    const auto* patch = static_cast<const juce::uint8*> (built.getData());

    // The empty section marks a field of the patch itself, which is how propertiesForDeviceChange
    // tells it from a sound's field.
    auto compare = [this] (const char* key, const char* label, const char* fieldType, int patchValue, int deviceValue)
    {
        if (patchValue != deviceValue)
            editState.addNumberChange (key, label, fieldType, patchValue, deviceValue, {});
    };

    compare ("holdMode", "Hold Mode", "HoldMode", patch[ours.holdMode], device[theirs.holdMode]);

    if (current)
    {
        // Rebuilds the single position that writeHardwareBody splits: string 3, fret 7 gives 3 *
        // 32 + 7 = 103, while 103 >> 5 is 3 and 103 & 31 is 7.
        auto position = [] (const juce::uint8* body, int stringByte, int fretByte)
        {
            return body[stringByte] * 32 + body[fretByte];
        };

        compare ("splitLow", "Split Low", "Fret",
                 position (patch, ours.splitLowString, ours.splitLowFret),
                 position (device, theirs.splitLowString, theirs.splitLowFret));
        compare ("splitHigh", "Split High", "Fret",
                 position (patch, ours.splitHighString, ours.splitHighFret),
                 position (device, theirs.splitHighString, theirs.splitHighFret));
    }
    else
    {
        compare ("splitLow", "Low Fret", "Fret", patch[ours.splitLowFret], device[theirs.splitLowFret]);
        compare ("splitHigh", "High Fret", "Fret", patch[ours.splitHighFret], device[theirs.splitHighFret]);
        compare ("LowString", "Low String", "GuitarString", patch[ours.splitLowString], device[theirs.splitLowString]);
        compare ("HighString", "High String", "GuitarString", patch[ours.splitHighString], device[theirs.splitHighString]);
    }

    // The speed's low bits only mean the same thing under the same mode.
    if (patch[ours.arpeggioMode] != device[theirs.arpeggioMode])
        compare ("arpeggioMode", "Arpeggio Mode", "ArpeggioMode", patch[ours.arpeggioMode], device[theirs.arpeggioMode]);
    else
        compare ("arpeggioSpeed", "ArpSpeed Low Bits", "ArpSpeedLowBits",
                 patch[ours.arpeggioSpeed] & 0x7f, device[theirs.arpeggioSpeed] & 0x7f);

    // writeHardwareBody caps the patch's length at 32, so a device value of 40 in the patch is
    // compared, and listed, as 32.
    compare ("arpeggioLength", "Arpeggio Length", "ArpeggioLength", patch[ours.arpeggioLength], device[theirs.arpeggioLength]);
    compare ("pickSensitivity", "Pick Sensitivity", "PickSensitivity", patch[ours.pickSensitivity], device[theirs.pickSensitivity]);

    if (current)
        compare ("polyForPatch", "Mono/Poly", "Bool", patch[ours.polyForPatch], device[theirs.polyForPatch]);

    for (int block = 0; block < PatchBodyLayout::numSoundBlocks; ++block)
    {
        juce::uint8 deviceBlock[PatchBodyLayout::soundBlockSize], patchBlock[PatchBodyLayout::soundBlockSize];
        readBlock (theirs, device, block, deviceBlock);
        readBlock (ours, patch, block, patchBlock);
        collectSoundChanges (deviceBlock, patchBlock, deviceBlockSections[block]);
    }

    // Listed for information: propertiesForDeviceChange refuses this key, so selecting it changes
    // nothing.
    compare ("melodyLen", "Actual Melody Length", "ActualMelodyLength", patch[ours.melodyLength], device[theirs.melodyLength]);

    return ! editState.hasNoPendingChanges();
}

// Fills two parallel lists, keys[i] with texts[i], to be set in order. On false both are empty and
// the change cannot be applied.
bool Patch::propertiesForDeviceChange (const PendingPropertyChange& change, juce::StringArray& keys, juce::StringArray& texts)
{
    keys.clear();
    texts.clear();

    auto take = [&keys, &texts] (const juce::String& key, const juce::String& text)
    {
        keys.add (key);
        texts.add (text);
        return true;
    };

    const auto& key = change.key;

    if (change.section.isNotEmpty())
        return take (key, change.deviceValue);

    if (key == "melodyLen")
        return false;

    const bool current = usesCurrentLayout();
    const auto& theirs = current ? PatchBodyLayout::current : PatchBodyLayout::older;
    const auto* device = (current ? currentLayoutReply : olderLayoutReply) + recordHeaderSize;
    const int deviceNumber = change.deviceValue.getIntValue();

    if (key == "arpeggioSpeed")
    {
        // Only the low bits were compared; the eighth bit stays the patch's own (none while it has no speed).
        const int ownHighBit = arpeggioSpeed.isValid() ? (arpeggioSpeed.getDeviceValue() & 0x80) : 0;
        // With an own device value of 0x85 and a device number of 10, this gives 0x80 | 0x0a =
        // 138; the offset is then taken off to get the property's form.
        const int deviceForm = ownHighBit | (deviceNumber & 0x7f);
        return take (key, juce::String (deviceForm - arpeggioSpeed.getOffset()));
    }

    // A mode difference skips the speed comparison, so the device's speed is taken along here. The
    // mode alone would leave the old speed to be read under a new mode.
    if (key == "arpeggioMode")
    {
        take (key, change.deviceValue);
        return take ("arpeggioSpeed", juce::String (theirs.readArpeggioSpeed (device) - arpeggioSpeed.getOffset()));
    }

    if (key == "arpeggioLength")
        return take (key, juce::String (deviceNumber - arpeggioLength.getOffset()));

    const bool lowSplit = key == "splitLow" || key == "LowString";
    const bool highSplit = key == "splitHigh" || key == "HighString";

    // If both fret and string differ, both changes give the same result: string 2, fret 5 yields
    // splitLow 69 each time. With the current layout the change already holds the whole position
    // and goes on to the table lookup.
    if ((lowSplit || highSplit) && ! current)
    {
        // The older layout lists the fret and the string apart; the property is the whole position.
        const int string = device[lowSplit ? theirs.splitLowString : theirs.splitHighString];
        const int fret = device[lowSplit ? theirs.splitLowFret : theirs.splitHighFret];
        return take (lowSplit ? "splitLow" : "splitHigh", juce::String (string * 32 + fret));
    }

    // Any other difference of the patch's own fields must name one of its properties.
    if (getPropertyTable().findRow (key, {}) == nullptr)
        return false;

    return take (key, change.deviceValue);
}
