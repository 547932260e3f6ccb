/*
 * Checks Sound without a device: its values and their texts, XML, the nine-byte hardware record,
 * the choice of plug-in, and copies. Volume and reverb exist in two forms that must agree: a
 * device value, and an interface pair of level and send. The device value is the level plus one
 * when the send is on and 0 when it is off. A device report updates the pair at once, while a
 * change to the pair reaches the device value through applyUiValues or a later update on the
 * message thread.
 */
#include "support/KVTestFixture.h"
#include "support/ManualClock.h"
#include "SoundTestSupport.h"

#include "patches/record/Sound.h"

using namespace soundtest;

namespace
{
    // The attributes are listed in the order they were written, so comparing two such texts checks
    // their order too.
    juce::String attributesOf (const juce::XmlElement& element)
    {
        juce::StringArray parts;

        for (int i = 0; i < element.getNumAttributes(); ++i)
            parts.add (element.getAttributeName (i) + "=" + element.getAttributeValue (i));

        return parts.joinIntoString (" ");
    }

    // The record has one byte for each of nine values. A volume or reverb of 128 or more does not
    // fit in the seven bits used there, so its high bit comes back through the two flags.
    juce::String recordOf (Sound& sound, bool& volumeHigh, bool& reverbHigh)
    {
        juce::MemoryOutputStream body;
        EXPECT_TRUE (sound.writeHardwareRecord (body, volumeHigh, reverbHigh));
        EXPECT_EQ (body.getDataSize(), 9u);

        juce::StringArray bytes;

        for (size_t i = 0; i < body.getDataSize(); ++i)
            bytes.add (juce::String (((const juce::uint8*) body.getData())[i]));

        return bytes.joinIntoString (" ");
    }

    std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        auto xml = juce::parseXML (text);
        EXPECT_NE (xml, nullptr);
        return xml;
    }

    // Sound treats these two differently: picking the hardware synth gives the hardware volume
    // 100, while picking the ordinary plug-in sets it to 0.
    const auto hardwareSynth = description (Sound::hardwareSynthPluginName, "Hardware Synth Plugin", 3, "Internal", "Synth");
    const auto pluginSynth = description ("Strings", "/plugins/strings.vst3", 11);
}

class SoundTest : public KVTestFixture {};

TEST_F (SoundTest, ValueTable)
{
    Sound sound (nullptr, 3, "sound3");

    // A second parameter of -1 marks a value that needs just one. The default is in device form,
    // which includes the offset: transpose 24 with offset 24 is a transpose of 0, and sensitivity
    // 20 with offset 10 is 10.
    struct Row { const char* key; int parameter; int second; int offset; int min; int max; int deviceDefault; };
    const Row rows[] = {
        { "programNumber",      40, -1, 0,  0,   127, 0 },
        { "midiMSB",            42, -1, 0,  0,   127, 0 },
        { "midiLSB",            41, -1, 0,  0,   127, 0 },
        { "quantMode",          43, -1, 0,  0,   3,   0 },
        { "transpose",          44, -1, 24, -24, 24,  24 },
        { "volume",             45, 46, 0,  0,   128, 0 },
        { "dynamicSensitivity", 47, -1, 10, 0,   10,  20 },
        { "dynamicOffset",      48, -1, 10, -10, 10,  10 },
        { "reverb",             49, 50, 0,  0,   128, 0 },
    };

    // The order must match the rows above, since the two arrays are walked with one index.
    RemoteInt* values[] = { &sound.getProgramNumberValue(), &sound.getMidiMSBValue(), &sound.getMidiLSBValue(),
                            &sound.getQuantModeValue(), &sound.getTransposeValue(), &sound.getVolumeValue(),
                            &sound.getDynamicSensitivityValue(), &sound.getDynamicOffsetValue(), &sound.getReverbValue() };

    for (size_t i = 0; i < std::size (rows); ++i)
    {
        auto& row = rows[i];
        auto& value = *values[i];
        SCOPED_TRACE (row.key);

        EXPECT_EQ (value.getName(), row.key);
        EXPECT_EQ (value.getSlotName(), "sound3");
        EXPECT_EQ (value.getParameterNumber(), row.parameter);
        EXPECT_EQ (value.getOffset(), row.offset);
        EXPECT_EQ (value.getMin(), row.min);
        EXPECT_EQ (value.getMax(), row.max);
        EXPECT_EQ (sound.getPropertyText (row.key), juce::String (row.deviceDefault));

        // Volume and reverb reach 128, one more than a single seven-bit parameter can hold, so
        // they are of the eight-bit type and have a second parameter.
        if (auto* eightBit = dynamic_cast<RemoteSoundIntEightBit*> (&value))
        {
            EXPECT_EQ (eightBit->getSecondParameterNumber(), row.second);
            EXPECT_EQ (eightBit->getSoundSlot(), 3);
        }
        else
        {
            EXPECT_EQ (row.second, -1);
            // Casting to a reference throws if the type is wrong, so this line checks the type as
            // well as the slot.
            EXPECT_EQ (dynamic_cast<RemoteSoundInt&> (value).getSoundSlot(), 3);
        }
    }

    // A level up to 127 and a send of 0 or 1 together cover the device range, since 127 plus 1 is
    // 128.
    for (auto* ui : { "reverbUI", "volumeUI" })
        EXPECT_EQ (sound.findParameter (ui)->getMax(), 127) << ui;

    for (auto* send : { "reverbSendUI", "volumeSendUI" })
        EXPECT_EQ (sound.findParameter (send)->getMax(), 1) << send;
}

TEST_F (SoundTest, KeysOfLookupAndPropertyTexts)
{
    Sound sound (nullptr, 1, "sound1");

    // findParameter has its own short keys and ignores their case. The property keys used further
    // down are another set: "midiLSB" is a property but not a parameter key.
    EXPECT_EQ (sound.findParameter ("LSB"), &sound.getMidiLSBValue());
    EXPECT_EQ (sound.findParameter ("msb"), &sound.getMidiMSBValue());
    EXPECT_EQ (sound.findParameter ("QUANTMODE"), &sound.getQuantModeValue());

    for (auto* missing : { "midiLSB", "midiMSB", "volume", "reverb", "" })
        EXPECT_EQ (sound.findParameter (missing), nullptr) << missing;

    EXPECT_FALSE (sound.setPropertyFromText ("Transpose", "30"));   // exact keys only
    EXPECT_FALSE (sound.setPropertyFromText ("pitch", "30"));
    // An unknown key reads as "0", the same as a real value of 0, whereas setting one answers
    // false.
    EXPECT_EQ (sound.getPropertyText ("pitch"), "0");
    EXPECT_EQ (sound.getPropertyText ("transpose"), "24");

    // The number at the start of the text is used and the rest ignored. The text is in device
    // form, so 30 less the offset of 24 gives a transpose of 6.
    EXPECT_TRUE (sound.setPropertyFromText ("transpose", "30 semitones"));
    EXPECT_EQ (sound.getTranspose(), 6);
    EXPECT_EQ (sound.getPropertyText ("transpose"), "30");

    // Modes 0 to 4 have a text, and 5 stands for the modes without one.
    const char* quantTexts[] = { "Auto", "Stepped", "Smooth", "Trigger", "Not Set", "" };

    for (int mode = 0; mode < 6; ++mode)
    {
        sound.getQuantModeValue().setValue (mode);
        EXPECT_EQ (sound.getQuantModeValue().toText(), quantTexts[mode]) << mode;
    }

    // 9 ends up as 4, the "Not Set" mode, which lies one above the maximum of 3 in the value
    // table.
    sound.setQuantMode (9);
    EXPECT_EQ (sound.getQuantMode(), 4);
}

TEST_F (SoundTest, VolumeAndReverbAsLevelAndSend)
{
    struct Case { int deviceForm; int level; int send; int recordByte; bool high; };
    // Device value 1 is level 0 with the send on, which is not the same as 0, where the send is
    // off. At 128 the level is 127, and the record carries byte 0 plus the high flag.
    const Case cases[] = {
        { 0,   0,   0, 0,   false },
        { 1,   0,   1, 1,   false },
        { 100, 99,  1, 100, false },
        { 127, 126, 1, 127, false },
        { 128, 127, 1, 0,   true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.deviceForm);
        Sound sound (nullptr, 1, "sound1");

        ASSERT_TRUE (sound.setPropertyFromText ("volume", juce::String (c.deviceForm)));
        ASSERT_TRUE (sound.setPropertyFromText ("reverb", juce::String (c.deviceForm)));

        for (auto* prefix : { "volume", "reverb" })
        {
            EXPECT_EQ (sound.getPropertyText (prefix), juce::String (c.deviceForm));
            EXPECT_EQ (sound.getPropertyText (juce::String (prefix) + "UI"), juce::String (c.level));
            EXPECT_EQ (sound.getPropertyText (juce::String (prefix) + "SendUI"), juce::String (c.send));
        }

        auto xml = sound.writeToXml (true);
        EXPECT_EQ (xml->getIntAttribute ("volumeUI"), c.level);
        EXPECT_EQ (xml->getIntAttribute ("reverbUI"), c.level);
        EXPECT_EQ (xml->getIntAttribute ("volumeSendUI"), c.send);
        EXPECT_EQ (xml->getIntAttribute ("reverbSendUI"), c.send);

        // The flags start out opposite to what is expected, so the call has to write both, whether
        // the bit is set or clear.
        bool volumeHigh = ! c.high, reverbHigh = ! c.high;
        auto record = recordOf (sound, volumeHigh, reverbHigh);
        EXPECT_EQ (record, "0 0 0 0 24 " + juce::String (c.recordByte) + " 20 10 " + juce::String (c.recordByte));
        EXPECT_EQ (volumeHigh, c.high);
        EXPECT_EQ (reverbHigh, c.high);

        // Writing the interface values back gives the same device values.
        sound.applyUiValues();
        EXPECT_EQ (sound.getVolume(), c.deviceForm);
        EXPECT_EQ (sound.getReverb(), c.deviceForm);
    }

    Sound sound (nullptr, 1, "sound1");
    sound.getVolumeUIValue().setValue (63);
    sound.getVolumeSendUIValue().setValue (1);
    sound.getReverbUIValue().setValue (20);
    sound.getReverbSendUIValue().setValue (0);
    // Level 63 with the send on becomes 64. With the send off the reverb becomes 0, whatever its
    // level.
    sound.applyUiValues();
    EXPECT_EQ (sound.getVolume(), 64);
    EXPECT_EQ (sound.getReverb(), 0);
}

TEST_F (SoundTest, HardwareRecordOfSoundsWithHighBits)
{
    // The map compares its keys by address, not by text, so it is good for walking through but not
    // for looking up a name.
    struct Case { const char* name; std::map<const char*, int> values; const char* record; bool volumeHigh; bool reverbHigh; };
    // A value from 128 up is split: 200 is the high bit plus 72, and 255 is the high bit plus 127.
    // The row with every field shows the byte order, in which the LSB comes before the MSB, the
    // other way round from the XML attributes.
    const Case cases[] = {
        { "new sound", {}, "0 0 0 0 24 0 20 10 0", false, false },
        { "every field",
          { { "programNumber", 5 }, { "midiLSB", 3 }, { "midiMSB", 2 }, { "quantMode", 1 }, { "transpose", 29 },
            { "volume", 90 }, { "dynamicSensitivity", 15 }, { "dynamicOffset", 0 }, { "reverb", 64 } },
          "5 3 2 1 29 90 15 0 64", false, false },
        { "volume high", { { "volume", 200 } }, "0 0 0 0 24 72 20 10 0", true, false },
        { "reverb high", { { "reverb", 129 } }, "0 0 0 0 24 0 20 10 1", false, true },
        { "both at 128", { { "volume", 128 }, { "reverb", 128 }, { "transpose", 0 } }, "0 0 0 0 0 0 20 10 0", true, true },
        { "low bits only", { { "programNumber", 127 }, { "volume", 255 } }, "127 0 0 0 24 127 20 10 0", true, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Sound sound (nullptr, 2, "sound2");
        auto xml = parse ("<sound/>");
        // Attributes missing from the XML read as 0, so the three defaults that are not 0 are
        // given here; a row can then overwrite them.
        xml->setAttribute ("transpose", 24);
        xml->setAttribute ("dynamicSensitivity", 20);
        xml->setAttribute ("dynamicOffset", 10);

        for (auto& [key, value] : c.values)
            xml->setAttribute (key, value);

        ASSERT_TRUE (sound.readFromXml ("P", *xml, false));

        bool volumeHigh = false, reverbHigh = false;
        EXPECT_EQ (recordOf (sound, volumeHigh, reverbHigh), c.record);
        EXPECT_EQ (volumeHigh, c.volumeHigh);
        EXPECT_EQ (reverbHigh, c.reverbHigh);
    }
}

TEST_F (SoundTest, NewSoundWritesItsDefaults)
{
    Sound sound (nullptr, 4, "sound4");
    auto xml = sound.writeToXml (true);

    EXPECT_EQ (xml->getTagName(), "sound");
    // Values are written in device form, so an untouched transpose appears as 24. The interface
    // values follow the device values in a fixed order.
    EXPECT_EQ (attributesOf (*xml),
               "mySoundId=4 programNumber=0 midiMSB=0 midiLSB=0 quantMode=0 transpose=24 volume=0 "
               "dynamicSensitivity=20 dynamicOffset=10 reverb=0 volumeUI=0 reverbUI=0 volumeSendUI=0 reverbSendUI=0");

    // The plug-in part is written even for a sound that has no plug-in and no state.
    auto* vi = xml->getChildByName ("vi");
    ASSERT_NE (vi, nullptr);
    ASSERT_NE (vi->getChildByName ("pluginRef"), nullptr);
    ASSERT_NE (vi->getChildByName ("vistate"), nullptr);
    // JUCE's encoding starts with the size of the block, so an empty state is not empty text.
    EXPECT_EQ (vi->getChildByName ("vistate")->getAllSubText(), juce::MemoryBlock().toBase64Encoding());
}

TEST_F (SoundTest, XmlRoundTripWithEmbeddedState)
{
    Sound original (nullptr, 2, "sound2");
    original.setPatchName ("Pad");
    original.setPlugin (&hardwareSynth);
    // The state holds bytes that are not text, which have to survive being encoded into the XML.
    original.setState (bytes ("\x01\x02 binary \xff state"));

    // None of these is the value a new sound has, so one that was lost on the way would show.
    for (auto [key, text] : { std::pair { "programNumber", "17" }, { "midiMSB", "3" }, { "midiLSB", "9" },
                              { "quantMode", "2" }, { "transpose", "12" }, { "volume", "128" },
                              { "dynamicSensitivity", "14" }, { "dynamicOffset", "3" }, { "reverb", "44" } })
        ASSERT_TRUE (original.setPropertyFromText (key, text));

    auto xml = original.writeToXml (true);

    // The copy starts with slot 0, so the 2 checked below must come from the XML.
    Sound copy (nullptr, 0, "sound2");
    ASSERT_TRUE (copy.readFromXml ("Pad", *xml, false));

    EXPECT_TRUE (copy.equals (original));
    EXPECT_EQ (copy.getSlotNumber(), 2);
    EXPECT_EQ (copy.getPatchName(), "Pad");
    EXPECT_EQ (copy.getState(), original.getState());
    EXPECT_EQ (copy.getSavedPluginRef().name, Sound::hardwareSynthPluginName);
    EXPECT_TRUE (copy.getPluginRef().isInstrument);
    // The volume survives because the plug-in is the hardware synth; an ordinary plug-in would set
    // it to 0 during the read.
    EXPECT_EQ (copy.getVolume(), 128);
    EXPECT_EQ (copy.getTranspose(), -12);
    EXPECT_FALSE (copy.isModified());
    // Writing the copy again gives the same attributes, so a second save loses nothing.
    EXPECT_EQ (attributesOf (*copy.writeToXml (true)), attributesOf (*xml));

    // Asked to, the reader puts the embedded state into the state file instead.
    Sound filed (nullptr, 0, "sound2");
    ASSERT_TRUE (filed.readFromXml ("Pad", *xml, true));
    // The file is named after the patch and the slot. The slot is the 2 read from the XML, not the
    // 0 this sound was made with.
    auto file = userFolder().getChildFile ("PluginState/Pad_2.kvi");
    ASSERT_TRUE (file.existsAsFile());
    juce::MemoryBlock onDisk;
    file.loadFileAsData (onDisk);
    EXPECT_EQ (onDisk, original.getState());
    EXPECT_TRUE (filed.equals (original));               // read lazily from the file
}

TEST_F (SoundTest, ReadingRules)
{
    struct Case { const char* name; const char* xml; int volume; int volumeLevel; int volumeSend; int reverbLevel; const char* plugin; const char* fileOrId; };
    // The level is the device value less one, unless the XML gives a level of its own, which is
    // limited to 0 to 127: 200 becomes 127 and -5 becomes 0. The send comes from the device value,
    // so a stored send of 1 beside volume 0 is ignored. An ordinary plug-in sets the device volume
    // to 0, but its pair still reflects the stored 90, as level 89 with the send on.
    const Case cases[] = {
        { "plug-in silences the hardware sound",
          R"(<sound volume="90"><vi><pluginRef name="Strings" format="VST3" type="Synth" vendor="" version=""/></vi></sound>)",
          0, 89, 1, 0, "Strings", "" },
        { "hardware synth keeps the volume",
          R"(<sound volume="90" reverb="5"><vi><pluginRef name="Hardware Synth Plugin" format="Internal" type="Synth" vendor="" version=""/></vi></sound>)",
          90, 89, 1, 4, "Hardware Synth Plugin", "" },
        { "no vi: no plug-in",
          R"(<sound volume="90" volumeUI="200" reverbUI="-5"/>)",
          90, 127, 1, 0, "", "" },
        { "older PLUGIN element loses its file",
          R"(<sound volume="30"><VI><PLUGIN name="Old" format="VST" category="Synth" file="C:\old.dll" uid="5"/></VI></sound>)",
          0, 29, 1, 0, "Old", "" },
        { "sends come from the device values",
          R"(<sound volume="0" volumeUI="40" volumeSendUI="1" reverb="0" reverbSendUI="1"/>)",
          0, 40, 0, 0, "", "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Sound sound (nullptr, 1, "sound1");
        // The sound already has a plug-in, so the case without a vi element shows that reading
        // clears the old one.
        sound.setPlugin (&pluginSynth);

        ASSERT_TRUE (sound.readFromXml ("Patch", *parse (c.xml), false));
        EXPECT_EQ (sound.getVolume(), c.volume);
        EXPECT_EQ (sound.getVolumeUIValue().getValue(), c.volumeLevel);
        EXPECT_EQ (sound.getVolumeSendUIValue().getValue(), c.volumeSend);
        EXPECT_EQ (sound.getReverbUIValue().getValue(), c.reverbLevel);
        EXPECT_EQ (sound.getPluginRef().name, c.plugin);
        EXPECT_EQ (sound.getPluginRef().fileOrIdentifier, c.fileOrId);
        EXPECT_EQ (sound.getSavedPluginRef().name, c.plugin);
        EXPECT_EQ (sound.getSlotNumber(), 0);               // "mySoundId" missing
        EXPECT_EQ (sound.getTranspose(), -24);               // missing attributes read as 0
        EXPECT_FALSE (sound.isModified());
    }
}

TEST_F (SoundTest, PickingAPluginResetsTheValues)
{
    struct Case { const char* name; const juce::PluginDescription* plugin; int volume; };
    // The hardware synth gets a volume of 100, so the hardware sound can be heard. The other two
    // choices leave it at 0.
    const Case cases[] = {
        { "hardware synth", &hardwareSynth, 100 },
        { "plug-in",        &pluginSynth,   0 },
        { "none",           nullptr,        0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Sound sound (nullptr, 1, "sound1");
        // Starting from a third plug-in makes each choice a real change, including the choice of
        // none.
        auto before = description ("Before", "/plugins/before.vst3", 1);
        sound.setPlugin (&before);

        // Each value is moved away from its default, so one that is not reset would still read 3.
        for (auto* key : { "programNumber", "midiMSB", "midiLSB", "quantMode", "transpose", "volume",
                           "dynamicSensitivity", "dynamicOffset", "reverb" })
            sound.setPropertyFromText (key, "3");

        EXPECT_TRUE (sound.setPlugin (c.plugin));
        EXPECT_EQ (sound.getPropertyText ("volume"), juce::String (c.volume));

        auto xml = sound.writeToXml (true);
        // The text is cut to the nine device values, leaving out the slot number in front and the
        // interface values behind.
        EXPECT_EQ (attributesOf (*xml).fromFirstOccurrenceOf ("programNumber", true, false)
                                      .upToFirstOccurrenceOf (" volumeUI", false, false),
                   "programNumber=0 midiMSB=0 midiLSB=0 quantMode=0 transpose=24 volume=" + juce::String (c.volume)
                     + " dynamicSensitivity=20 dynamicOffset=10 reverb=0");
    }
}

TEST_F (SoundTest, DeviceReportsOfVolumeAndReverb)
{
    RecordingCallback callback;
    Sound sound (nullptr, 1, "sound1");
    sound.setChangeCallback (&callback);

    sound.setReverb (40);
    sound.setVolume (128);
    pumpMessages (50);

    EXPECT_TRUE (sound.isModified());
    // There is one call for each report that changed a value.
    EXPECT_EQ (callback.calls.joinIntoString (","), "true,true");
    EXPECT_FALSE (sound.takeChanged());                  // no asynchronous update ran
    EXPECT_EQ (sound.getReverb(), 40);
    EXPECT_EQ (sound.getVolume(), 128);

    // The interface pair follows the device, so writing the interface values
    // does not send the old volume back.
    sound.applyUiValues();
    // The reports had set the pair to level 127 with the send on, which gives 128 again; a reverb
    // of 40 likewise passes through level 39.
    EXPECT_EQ (sound.getVolume(), 128);
    EXPECT_EQ (sound.getReverb(), 40);

    sound.setReverb (40);                                // unchanged: nothing told
    EXPECT_EQ (callback.calls.size(), 2);

    // A volume of -1 is stored as not valid instead of being raised to 0.
    sound.setVolume (-1);
    EXPECT_FALSE (sound.getVolumeValue().isValid());
}

TEST_F (SoundTest, InterfaceChangesReachTheDeviceValuesOnTheMessageThread)
{
    RecordingCallback callback;
    Sound sound (nullptr, 1, "sound1");
    sound.setChangeCallback (&callback);

    sound.getReverbUIValue().setValue (9);
    sound.getReverbSendUIValue().setValue (1);
    sound.valueChanged (sound.getReverbSendUIValue());   // as the listened value tells it
    // Nothing has changed yet: the notification merely asks for an update, which runs once
    // messages are pumped.
    EXPECT_EQ (sound.getReverb(), 0);

    // Level 9 with the send on gives 10.
    ASSERT_TRUE (pumpUntil ([&] { return sound.getReverb() == 10; }));
    EXPECT_TRUE (sound.isModified());
    EXPECT_TRUE (sound.takeChanged());
    // Asking clears the flag, so a second call answers false until something changes again.
    EXPECT_FALSE (sound.takeChanged());
    // Two interface values were set, but they form one device value, so there is one call.
    EXPECT_EQ (callback.calls.joinIntoString (","), "true");
}

TEST_F (SoundTest, CopiesAndAssignments)
{
    Sound source (nullptr, 2, "sound2");
    source.setPlugin (&hardwareSynth);
    source.setPropertyFromText ("transpose", "24");
    source.setPropertyFromText ("volume", "77");
    source.setPropertyFromText ("programNumber", "12");

    Sound copied (nullptr, source, "sound2");
    EXPECT_TRUE (copied.equals (source));
    // The pair comes across as well: a volume of 77 is level 76 with the send on.
    EXPECT_EQ (copied.getVolumeUIValue().getValue(), 76);
    EXPECT_EQ (copied.getVolumeSendUIValue().getValue(), 1);
    EXPECT_EQ (copied.getQuantModeValue().toText(), "Auto");

    Sound assigned (nullptr, 2, "sound2");
    assigned.assignValues (source);
    EXPECT_EQ (assigned.getPropertyText ("transpose"), "24");
    // The text is in device form, so "24" less the offset of 24 is a transpose of 0.
    EXPECT_EQ (assigned.getTranspose(), 0);
    EXPECT_TRUE (assigned.equals (source));
    // Taking over values from another sound does not count as a change by the user interface.
    EXPECT_FALSE (assigned.takeChanged());

    Sound full (nullptr, 2, "sound2");
    full.copyFrom (source);
    EXPECT_TRUE (full.equals (source));
    EXPECT_EQ (full.getPropertyText ("volumeUI"), "76");

    struct Change { const char* key; const char* text; };
    for (auto change : { Change { "programNumber", "13" }, Change { "transpose", "25" }, Change { "reverb", "1" },
                         Change { "dynamicOffset", "11" }, Change { "reverbUI", "50" } })
    {
        // Each change starts from a fresh copy, so a difference comes from that one value. Device
        // values count for equality; the interface level does not.
        Sound other (nullptr, source, "sound2");
        other.setPropertyFromText (change.key, change.text);
        EXPECT_EQ (other.equals (source), juce::String (change.key) == "reverbUI") << change.key;
    }
}

TEST_F (SoundTest, ReadingXmlIsNotHeldBackByARecentLocalChange)
{
    ManualClock clock;
    Sound sound (nullptr, 1, "sound1");

    // Setting a property counts as a local change, after which reports from the device are held
    // back for a while.
    sound.setPropertyFromText ("programNumber", "5");    // local: device reports wait
    clock.advance (500);

    // The hold still lasts after the advance of 500, so the 9 is ignored and the local 5 stays.
    sound.setProgramNumber (9);                          // a stale report is held back
    EXPECT_EQ (sound.getProgramNumber(), 5);

    // Loading a patch must win over the hold, otherwise a sound edited just before would keep its
    // old program number.
    ASSERT_TRUE (sound.readFromXml ("P", *parse (R"(<sound programNumber="33"/>)"), false));
    EXPECT_EQ (sound.getProgramNumber(), 33);
}
