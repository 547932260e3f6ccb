// The running program plays an outboard synthesiser: the current patch's
// sound 1 is the hardware-synth plug-in (as on every hardware patch), the
// user chose a MIDI output for it, and the guitar's notes go from the
// receiver's port through the audio model's self-driven blocks (there is no
// sound card), the sounding patch graph and the slot's channel filter to that
// output, one MIDI channel per string.
#include "support/WholeApplicationTest.h"

#include "base/AppSettings.h"
#include "device/models/GuitarStatus.h"
#include "device/channels/HardwareSynthChannel.h"
#include "engine/AudioModel.h"
#include "audio/hosting/HardwareSynthPlugin.h"
#include "engine/KVAudioProcessor.h"
#include "audio/graphs/PatchGraphSlots.h"
#include "patches/record/Patch.h"
#include "play/PlayModel.h"
#include "ui/host/strips/PluginWindow.h"

#include <set>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    Bytes bytesOf (const juce::MidiMessage& m)
    {
        return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
    }

    /** The notes and bends among what a synthesiser received, as bytes. */
    std::vector<Bytes> playing (const VirtualMidiDevices::Output& synth)
    {
        std::vector<Bytes> found;

        for (auto& m : synth.getSent())
            if (m.isNoteOnOrOff() || m.isPitchWheel())
                found.push_back (bytesOf (m));

        return found;
    }
}

class HardwareSynthEndToEndTest : public WholeApplicationTest
{
protected:
    void SetUp() override
    {
        WholeApplicationTest::SetUp();

        // Another synthesiser comes first in the device list; the one chosen
        // in the preferences earlier is the second.
        otherSynth = devices.addOutput ("Desk Synth");
        chosenSynth = devices.addOutput ("Outboard Synth");
        AppSettings::getInstance()->setValue ("hardwareSynth", "Outboard Synth");

        // What the receiver holds in the slots the start-up download reads:
        // the program's own default patches.
        for (int slot : { 0, 239 })
        {
            Patch patch;
            patch.createDefaultPatch (slot);
            juce::MemoryBlock body;
            patch.writeHardwareBody (body);
            auto* data = static_cast<const juce::uint8*> (body.getData());
            simulator.receiver.setPatchBody (slot, { data, data + body.getSize() });
            simulator.receiver.setPatchBody (slot + 256, SimulatedPeer::makeNameBody (patch.getName(), 12));
        }

        simulator.receiver.setPatchesChecksum (3, 77);
    }

    /** Starts the program and waits until the current patch sounds with the
        hardware-synth plug-in in its sound 1 slot and the chosen output open.
    */
    void startPlaying()
    {
        simulator.setActiveSensing (true);
        startUp();

        ASSERT_TRUE (pumpUntil ([this]
        {
            auto* graph = playModel().getCurrentPatchGraph();
            return processor()->getGuitarStatus()->getConnectionState() == GuitarStatus::linkUpWithController
                && graph != nullptr && dynamic_cast<HardwareSynthPlugin*> (graph->getPluginInstance (1)) != nullptr
                && synthChannel().isOutputOpen();
        }));

        ASSERT_TRUE (audioModel()->isTimerRunning (AudioModel::idleBlockTimer)) << "no sound card: self-driven blocks";
        ASSERT_TRUE (pumpUntil ([this] { return audioModel()->isHardwareMidiInputEnabled(); }));

        // The download that follows the link, its three-second delay cut short;
        // then the patch selections of the start-up have had their say.
        ASSERT_TRUE (pumpUntil ([this] { return playModel().isTimerRunning (16); })) << "no checksum check";
        playModel().timerCallback (16);
        ASSERT_TRUE (playModel().isFetching());
        ASSERT_TRUE (pumpUntil ([this] { return ! playModel().isFetching(); }));
        pumpMessages (1000);
    }

    /** Plucks each string in turn (string s on channel s + 1) and lets go of it. */
    void playEveryString()
    {
        for (int s = 0; s < 6; ++s)
            simulator.receiver.send (juce::MidiMessage::noteOn (s + 1, noteOf (s), (juce::uint8) (100 - s)));

        for (int s = 0; s < 6; ++s)
            simulator.receiver.send (juce::MidiMessage::noteOff (s + 1, noteOf (s)));
    }

    /** What playEveryString looks like on the synthesiser: the same channels and notes. */
    static std::vector<Bytes> everyStringOnItsChannel()
    {
        std::vector<Bytes> expected;

        for (int s = 0; s < 6; ++s)
            expected.push_back ({ (juce::uint8) (0x90 + s), (juce::uint8) noteOf (s), (juce::uint8) (100 - s) });

        for (int s = 0; s < 6; ++s)
            expected.push_back ({ (juce::uint8) (0x80 + s), (juce::uint8) noteOf (s), 0 });

        return expected;
    }

    static int noteOf (int string)        { return 64 - 5 * string; }

    PlayModel& playModel() const            { return *processor()->getPlayModel(); }
    HardwareSynthChannel& synthChannel() const  { return *processor()->getHardwareSynthChannel(); }

    std::shared_ptr<VirtualMidiDevices::Output> otherSynth, chosenSynth;
};

TEST_F (HardwareSynthEndToEndTest, TheGuitarsStringsPlayTheChosenOutputEachOnItsOwnChannel)
{
    startPlaying();
    auto* patch = playModel().getCurrentPatch();
    ASSERT_NE (patch, nullptr);
    ASSERT_EQ (patch->getSplitLowString(), 6) << "every string plays sound 1";

    // Selecting the patch told the synthesiser its bank, program and levels
    // on each of sound 1's channels, one per string.
    auto& sound = patch->getSlot (1);
    const std::vector<std::pair<int, int>> setup { { 0, sound.getMidiMSB() & 0x7f }, { 32, sound.getMidiLSB() & 0x7f },
                                                   { -1, sound.getProgramNumber() & 0x7f }, { 11, 0 },
                                                   { 43, sound.getVolume() & 0x7f }, { 91, sound.getReverb() & 0x7f } };

    const std::set<int> setupControllers { 0, 32, 11, 43, 91 };
    const auto received = chosenSynth->getSent();

    for (int channel = 1; channel <= 6; ++channel)
    {
        std::vector<Bytes> wanted, got;

        for (auto& [controller, value] : setup)
            wanted.push_back (controller < 0 ? bytesOf (juce::MidiMessage::programChange (channel, value))
                                             : bytesOf (juce::MidiMessage::controllerEvent (channel, controller, value)));

        for (auto& m : received)
            if (m.getChannel() == channel && got.size() < wanted.size()
                 && (m.isProgramChange() || (m.isController() && setupControllers.count (m.getControllerNumber()) > 0)))
                got.push_back (bytesOf (m));

        EXPECT_EQ (got, wanted) << "channel " << channel;
    }

    // The guitar's strings, each on its own channel, reach the chosen output
    // on the same channels; the bend of the third string follows it there.
    chosenSynth->clearSent();
    playEveryString();
    simulator.receiver.send (juce::MidiMessage::pitchWheel (3, 9000));

    // Channel 8 carries the hardware's parameter pairs, 7 the hold sound and
    // 11-16 the strings above the split: none of them is sound 1's.
    simulator.receiver.send (juce::MidiMessage::noteOn (7, 50, (juce::uint8) 90));
    simulator.receiver.send (juce::MidiMessage::noteOn (12, 52, (juce::uint8) 90));
    simulator.receiver.send (juce::MidiMessage::controllerEvent (8, 31, 4));
    simulator.receiver.send (juce::MidiMessage::controllerEvent (8, 63, 2));

    auto expected = everyStringOnItsChannel();
    expected.push_back (bytesOf (juce::MidiMessage::pitchWheel (3, 9000)));

    EXPECT_TRUE (pumpUntil ([&] { return playing (*chosenSynth).size() >= expected.size(); }));
    pumpMessages (300);
    EXPECT_EQ (playing (*chosenSynth), expected);

    for (auto& m : chosenSynth->getSent())
        EXPECT_FALSE (m.isController() && (m.getControllerNumber() == 31 || m.getControllerNumber() == 63))
            << "the hardware's parameter pairs stay with the program";

    EXPECT_TRUE (otherSynth->getSent().empty()) << "the synthesiser not chosen hears nothing";
    EXPECT_EQ (otherSynth->getNumOpenConnections(), 0);

    // Choosing the other synthesiser in the preferences moves the guitar there
    // and is kept for the next start.
    synthChannel().setOutputDevice ("Desk Synth");
    ASSERT_TRUE (synthChannel().isOutputOpen());
    EXPECT_EQ (chosenSynth->getNumOpenConnections(), 0);
    EXPECT_EQ (AppSettings::getInstance()->getValue ("hardwareSynth"), "Desk Synth");

    chosenSynth->clearSent();
    playEveryString();
    EXPECT_TRUE (pumpUntil ([&] { return playing (*otherSynth).size() >= 12; }));
    pumpMessages (300);
    EXPECT_EQ (playing (*otherSynth), everyStringOnItsChannel());
    EXPECT_TRUE (chosenSynth->getSent().empty());
}

TEST_F (HardwareSynthEndToEndTest, TheRunningProgramOpensTheEditorOfTheCurrentPatchsSound)
{
    // The window lives with the views, so the context reaches it through an
    // opener. Here only the program's own start can install one.
    struct RestoreOpener { ~RestoreOpener() { KVContext::setPluginWindowOpener (&PluginWindow::open); } } restore;
    KVContext::setPluginWindowOpener (nullptr);

    startPlaying();
    auto* patch = playModel().getCurrentPatch();
    ASSERT_NE (patch, nullptr);

    ASSERT_TRUE (processor()->openPluginWindow (1, patch));
    EXPECT_NE (dynamic_cast<PluginWindow*> (processor()->getPluginWindow()), nullptr) << "the hardware synth has an editor";
    EXPECT_EQ (processor()->getPluginWindowPatchName(), patch->getName());

    processor()->closePluginWindow();
    EXPECT_EQ (processor()->getPluginWindow(), nullptr);
}
