/*
 * Drives the plug-in with raw MIDI and compares the bytes that arrive at a virtual synthesizer
 * output. Messages pass from the plug-in through the channel to the output, where they wait until
 * the manual clock is advanced. Tests therefore render or send a sound setup first, then advance
 * the clock and wait for arrivals. The fixture owns the channel, which the plug-in holds by plain
 * pointer. Other tests cover the plug-in's description, its editor and its creation through the
 * settings.
 */
#include "audio/hosting/HardwareSynthPlugin.h"

#include "base/AppSettings.h"
#include "device/channels/HardwareSynthChannel.h"
#include "audio/hosting/HardwareSynthPluginEditor.h"
#include "audio/hosting/InternalPluginFormat.h"
#include "patches/record/Sound.h"
#include "support/ChannelStandIns.h"
#include "support/KVTestFixture.h"
#include "support/ManualClock.h"
#include "support/ScopedVirtualMidiDevices.h"

namespace
{
    std::vector<std::string> hexOf (const std::vector<juce::MidiMessage>& messages)
    {
        std::vector<std::string> out;

        // Group size 0 leaves out the spaces between bytes, so a note-on reads as "9b3c64".
        for (auto& m : messages)
            out.push_back (juce::String::toHexString (m.getRawData(), m.getRawDataSize(), 0).toStdString());

        return out;
    }

    using Hex = std::vector<std::string>;
}

/** A hardware-synth plug-in on an open virtual synthesizer output, with the
    replaceable clock stopped so that the test decides when messages fall due.
*/
class HardwareSynthPluginTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        // The virtual output has to exist before the channel looks for it by name. If it does not
        // open, the assertion ends the set-up and the test body is skipped.
        synth = devices.addOutput ("Synth");
        channel = std::make_unique<HardwareSynthChannel>();
        channel->setContext (&context);
        channel->setOutputDevice ("Synth");
        ASSERT_TRUE (channel->isOutputOpen());

        plugin = std::make_unique<HardwareSynthPlugin> (channel.get());
        plugin->prepareToPlay (44100.0, 64);
    }

    void TearDown() override
    {
        // The plug-in goes first because it points at the channel.
        plugin.reset();
        channel.reset();
        KVTestFixture::TearDown();
    }

    void render (std::initializer_list<std::vector<int>> events)
    {
        juce::MidiBuffer midi;
        int position = 0;

        for (auto& e : events)
        {
            std::vector<juce::uint8> raw (e.begin(), e.end());
            // One sample apart, the events keep the order of the list. The block is 64 samples
            // long, so a list must stay shorter than that.
            midi.addEvent (raw.data(), (int) raw.size(), position++);
        }

        const auto before = midi.getNumEvents();
        juce::AudioBuffer<float> audio (2, 64);
        plugin->processBlock (audio, midi);
        EXPECT_EQ (midi.getNumEvents(), before);   // the block's own MIDI stays
    }

    /** Lets everything queued fall due and waits until that many arrived. */
    std::vector<juce::MidiMessage> received (size_t count)
    {
        clock.advance (1000);
        // The count is a minimum: the whole list is returned, so surplus messages that have
        // arrived make the caller's comparison fail.
        pumpUntil ([this, count] { return synth->getSent().size() >= count; });
        return synth->getSent();
    }

    ManualClock clock;
    ScopedVirtualMidiDevices devices;
    std::shared_ptr<VirtualMidiDevices::Output> synth;
    BareContext context;
    std::unique_ptr<HardwareSynthChannel> channel;
    std::unique_ptr<HardwareSynthPlugin> plugin;
};

TEST_F (HardwareSynthPluginTest, ForwardsTheSlotsMidiMovedToTheSynthesizersChannels)
{
    // The value is a zero-based offset added to the channel in the status byte: 0x91 becomes 0x9b,
    // while 0x97 would need channel index 17, past the last one, 15.
    plugin->setParameterValue (HardwareSynthPlugin::firstChannelParameter, 10.0f);

    render ({ { 0x91, 60, 100 },      // channel 2 -> 12
              { 0xb1, 63, 5 },        // parameter-report controllers stay behind
              { 0xb0, 31, 1 },
              { 0xb0, 45, 1 }, { 0xb0, 46, 1 }, { 0xb0, 49, 1 }, { 0xb0, 50, 1 },
              { 0xb1, 64, 127 },      // sustain goes on
              { 0xf8 },               // system messages pass unchanged
              { 0x97, 60, 100 } });   // channel 8 + 10 has no channel on the synthesizer

    // Nothing leaves before it falls due.
    juce::Thread::sleep (20);
    // The sleep is real time, which the stopped clock ignores; it gives a message sent too early
    // the chance to show up.
    EXPECT_TRUE (synth->getSent().empty());

    // Three of the ten events survive, in their original order.
    EXPECT_EQ (hexOf (received (3)), (Hex { "9b3c64", "bb407f", "f8" }));
}

TEST_F (HardwareSynthPluginTest, WithoutAChannelOrAnOpenOutputNothingIsSent)
{
    // A null channel is a valid state: both the block and the sound setup must simply return.
    HardwareSynthPlugin unbound (nullptr);
    unbound.prepareToPlay (44100.0, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    juce::AudioBuffer<float> audio (2, 64);
    unbound.processBlock (audio, midi);

    Sound sound (nullptr, 1, "sound1");
    unbound.sendSoundSetup (sound);

    // From here the plug-in is bound again but its output is shut. The block must still leave its
    // MIDI buffer as it was.
    channel->closeOutput();
    render ({ { 0x90, 60, 100 } });
    plugin->sendSoundSetup (sound);

    // With no arrival to wait for, everything is made due and a short real pause lets stray
    // messages land before the check.
    clock.advance (1000);
    juce::Thread::sleep (50);
    EXPECT_TRUE (synth->getSent().empty());
}

TEST_F (HardwareSynthPluginTest, SoundSetupAddressesEachChannelInTurn)
{
    Sound sound (nullptr, 1, "sound1");
    sound.setMidiMSB (3);
    sound.setMidiLSB (4);
    sound.setProgramNumber (17);
    sound.setVolume (200);      // sent as its low 7 bits: 72
    sound.setReverb (40);

    plugin->setParameterValue (HardwareSynthPlugin::firstChannelParameter, 0.0f);
    // Both ends are zero-based and inclusive, so 0 to 2 addresses three channels.
    plugin->setParameterValue (HardwareSynthPlugin::lastChannelParameter, 2.0f);
    plugin->sendSoundSetup (sound);

    // Per channel: bank MSB, bank LSB, program, expression 0, volume on 43, reverb on 91.
    Hex expected;

    for (char c : { '0', '1', '2' })
        for (std::string m : { "b_0003", "b_2004", "c_11", "b_0b00", "b_2b48", "b_5b28" })
            expected.push_back (m.replace (1, 1, 1, c));

    // Six messages for each of three channels make 18, with one channel finished before the next
    // begins.
    EXPECT_EQ (hexOf (received (18)), expected);

    // A first channel below 0 sends nothing.
    synth->clearSent();
    // The last channel is still 2, so it is the negative first channel alone that turns the setup
    // off.
    plugin->setParameterValue (HardwareSynthPlugin::firstChannelParameter, -1.0f);
    plugin->sendSoundSetup (sound);
    clock.advance (1000);
    juce::Thread::sleep (50);
    EXPECT_TRUE (synth->getSent().empty());
}

TEST_F (HardwareSynthPluginTest, DescribesItselfAndNamesItsOutput)
{
    juce::PluginDescription d;
    plugin->fillInPluginDescription (d);
    EXPECT_EQ (d.name, "Hardware Synth Plugin");
    EXPECT_EQ (d.manufacturerName, "Quillon");
    EXPECT_EQ (d.pluginFormatName, "Internal");
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 0);

    // The program name is that of the output device opened in the set-up.
    EXPECT_EQ (plugin->getProgramName (0), "Synth");
    EXPECT_EQ (plugin->getParameters().size(), 3);

    plugin->setParameterValue (0, 5.0f);
    plugin->setParameterValue (2, 7.8f);
    // Parameter 0 stays at 0 whatever is written, and parameter 2 drops the fraction, so 7.8 reads
    // back as 7 and not 8.
    EXPECT_EQ (plugin->getParameterValue (0), 0.0f);
    EXPECT_EQ (plugin->getParameterValue (2), 7.0f);

    // The caller owns the returned editor, while the plug-in only remembers it as active until it
    // is deleted.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<HardwareSynthPluginEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getWidth(), 400);
    EXPECT_EQ (editor->getHeight(), 300);
    EXPECT_EQ (plugin->getActiveEditor(), editor.get());
    editor.reset();
    EXPECT_EQ (plugin->getActiveEditor(), nullptr);
}

TEST_F (HardwareSynthPluginTest, TheSettingsFormatsCreateItBoundToTheProcessWideChannel)
{
    // The format has no argument for a channel, so the new instance picks it up from this static
    // pointer.
    HardwareSynthPlugin::setProcessWideChannel (channel.get());

    juce::PluginDescription asked;
    asked.name = Sound::hardwareSynthPluginName;
    asked.pluginFormatName = "Internal";

    juce::String error;
    auto instance = AppSettings::getInstance()->createPluginInstance (asked, 44100.0, 64, error);
    // Cleared before the first assertion, since a failing ASSERT leaves the test at once and later
    // tests would find a pointer to a destroyed channel. The instance keeps the channel it was
    // given at creation.
    HardwareSynthPlugin::setProcessWideChannel (nullptr);

    // The cast also yields null when no instance was created, so one check covers a failure and a
    // wrong type.
    auto* created = dynamic_cast<HardwareSynthPlugin*> (instance.get());
    ASSERT_NE (created, nullptr) << error;
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (created->getChannel(), channel.get());

    // Its notes reach the synthesizer.
    created->prepareToPlay (44100.0, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (3, 64, (juce::uint8) 90), 0);
    juce::AudioBuffer<float> audio (2, 64);
    created->processBlock (audio, midi);
    // Channel 3 stays 0x92, as a new instance adds no channel offset; 64 is 40 and 90 is 5a in
    // hex.
    EXPECT_EQ (hexOf (received (1)), (Hex { "92405a" }));
}
