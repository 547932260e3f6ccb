#include <gtest/gtest.h>

#include "support/EngineTestSupport.h"
#include "support/TestPlugin.h"
#include "device/messages/KVException.h"
#include "audio/hosting/HardwareSynthPlugin.h"
#include "audio/hosting/InternalPluginFormat.h"
#include "audio/hosting/ViDuplicator.h"
#include "audio/hosting/ViHosterGraph.h"
#include "audio/hosting/ViMidiProcessor.h"

namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;

    juce::AudioProcessorParameter* levelParameter (juce::AudioProcessor* processor)
    {
        if (processor != nullptr)
            for (auto* p : processor->getParameters())
                if (p->getName (32) == "Level")
                    return p;

        return nullptr;
    }

    /** The plug-in's state (in its format's own wrapping) at that level; the
        level is set back to what it was.
    */
    juce::MemoryBlock stateAtLevel (juce::AudioProcessor* processor, float level)
    {
        auto* parameter = levelParameter (processor);
        const auto before = parameter->getValue();
        parameter->setValue (level);

        juce::MemoryBlock state;
        processor->getStateInformation (state);
        parameter->setValue (before);
        return state;
    }
}

/** A slot prepared as a patch graph prepares it, with both test instruments
    on the known list.
*/
class ViHosterGraphTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        vst3 = scanTestSynth (1, testVst3Bundle());
        vst2 = scanTestSynth (0, testVst2Module());
        ASSERT_EQ (vst3.name, "KVTestSynth");
        ASSERT_EQ (vst2.pluginFormatName, "VST");
        AppSettings::getInstance()->addScannedPlugin (vst3);
        AppSettings::getInstance()->addScannedPlugin (vst2);
    }

    std::unique_ptr<ViHosterGraph> makeSlot (bool isEffect, int first, int last)
    {
        auto slot = std::make_unique<ViHosterGraph> (&context, isEffect);
        slot->setPlayConfigDetails (isEffect ? 2 : 0, 2, sampleRate, blockSize);
        slot->prepareToPlay (sampleRate, blockSize);
        slot->setChannelRange (first, last);
        return slot;
    }

    /** Renders one block with these messages at position 0 and returns the
        left output's last sample.
    */
    static float render (ViHosterGraph& slot, std::initializer_list<juce::MidiMessage> messages = {},
                         float input = 0.0f)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), input, blockSize);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (1), input, blockSize);

        juce::MidiBuffer midi;
        for (auto& m : messages)
            midi.addEvent (m, 0);

        slot.processBlock (buffer, midi);
        return buffer.getSample (0, blockSize - 1);
    }

    /** Plays one note on the channel and ends it; the level heard while it sounded. */
    static float levelOnChannel (ViHosterGraph& slot, int channel)
    {
        const auto heard = render (slot, { juce::MidiMessage::noteOn (channel, 60, (juce::uint8) 100) });
        render (slot, { juce::MidiMessage::noteOff (channel, 60) });
        return heard;
    }

    static bool isBlacklisted (const juce::String& file)
    {
        auto* settings = AppSettings::getInstance();
        return settings->getPluginList (0).getBlacklistedFiles().contains (file)
            || settings->getPluginList (1).getBlacklistedFiles().contains (file);
    }

    SettingsContext context;
    juce::PluginDescription vst3, vst2;
};

TEST_F (ViHosterGraphTest, HostsBothFormatsOnItsChannelsReplacesAndUnloads)
{
    auto slot = makeSlot (false, 11, 16);
    EXPECT_EQ (slot->getPluginInstance(), nullptr);
    EXPECT_EQ (render (*slot), 0.0f);

    slot->loadPlugin (&vst3);
    ASSERT_NE (slot->getPluginInstance(), nullptr);
    EXPECT_TRUE (slot->isReady());
    EXPECT_EQ (slot->getPluginFile(), vst3.fileOrIdentifier);
    EXPECT_FALSE (isBlacklisted (vst3.fileOrIdentifier));
    EXPECT_FLOAT_EQ (levelOnChannel (*slot, 13), 0.5f);
    EXPECT_EQ (levelOnChannel (*slot, 1), 0.0f);

    // Its state is the plug-in's.
    const auto quieter = stateAtLevel (slot->getPluginInstance(), 0.25f);
    slot->setPluginState (quieter.getData(), (int) quieter.getSize());
    juce::MemoryBlock state;
    slot->getPluginState (state);
    EXPECT_EQ (state, quieter);
    EXPECT_FLOAT_EQ (levelOnChannel (*slot, 12), 0.25f);

    // Replaced by the VST2 build: same node, same range.
    const auto node = slot->getPluginNode();
    slot->loadPlugin (&vst2);
    EXPECT_EQ (slot->getPluginNode(), node);
    EXPECT_EQ (slot->getPluginFile(), vst2.fileOrIdentifier);
    EXPECT_FLOAT_EQ (levelOnChannel (*slot, 16), 0.5f);
    EXPECT_EQ (levelOnChannel (*slot, 10), 0.0f);

    int first = 0, last = 0;
    slot->getChannelRange (first, last);
    EXPECT_EQ (first, 11);
    EXPECT_EQ (last, 16);

    slot->loadPlugin (nullptr);
    EXPECT_EQ (slot->getPluginInstance(), nullptr);
    EXPECT_TRUE (slot->getPluginFile().isEmpty());
    EXPECT_TRUE (slot->isReady());
    EXPECT_EQ (levelOnChannel (*slot, 13), 0.0f);

    // The range is kept for the next plug-in.
    slot->getChannelRange (first, last);
    EXPECT_EQ (first, 11);
    EXPECT_EQ (last, 16);
    slot->loadPlugin (&vst3);
    EXPECT_FLOAT_EQ (levelOnChannel (*slot, 11), 0.5f);
}

TEST_F (ViHosterGraphTest, AMissingPluginIsReportedWithCodeOneAndStaysBlacklisted)
{
    auto slot = makeSlot (false, 1, 6);
    auto missing = vst3;
    missing.name = "Gone Synth";
    missing.fileOrIdentifier = root.getChildFile ("Gone.vst3").getFullPathName();

    try
    {
        slot->loadPlugin (&missing);
        FAIL() << "no exception";
    }
    catch (const KVException& e)
    {
        EXPECT_EQ (e.getCode(), 1);
        EXPECT_TRUE (e.getMessage().contains ("Gone Synth")) << e.getMessage();
    }

    // Ready but silent; the plug-in stays on the blacklist.
    EXPECT_TRUE (slot->isReady());
    EXPECT_EQ (slot->getPluginInstance(), nullptr);
    EXPECT_EQ (levelOnChannel (*slot, 1), 0.0f);
    EXPECT_TRUE (isBlacklisted (missing.fileOrIdentifier));

    // The slot takes a plug-in afterwards, without building its nodes twice
    // over: MIDI input, audio output, filter (and its MIDI branch) and plug-in.
    slot->loadPlugin (&vst3);
    EXPECT_EQ (slot->getGraph().getNumNodes(), 5);
    EXPECT_FLOAT_EQ (levelOnChannel (*slot, 1), 0.5f);

    // A replacement that cannot be created leaves the slot without a plug-in.
    EXPECT_THROW (slot->loadPlugin (&missing), KVException);
    EXPECT_TRUE (slot->isReady());
    EXPECT_EQ (slot->getPluginInstance(), nullptr);
    EXPECT_EQ (levelOnChannel (*slot, 1), 0.0f);

    // An internal name that does not exist is refused the same way.
    juce::PluginDescription unknownInternal;
    unknownInternal.name = "Midi Output";
    unknownInternal.pluginFormatName = "Internal";

    try
    {
        slot->loadPlugin (&unknownInternal);
        FAIL() << "no exception";
    }
    catch (const KVException& e)
    {
        EXPECT_EQ (e.getCode(), 1);
    }
}

TEST_F (ViHosterGraphTest, PerStringModePlaysEachStringThroughAnInstanceThatFollowsTheMainOne)
{
    auto slot = makeSlot (false, 1, 6);
    slot->loadPlugin (&vst3);
    auto& duplicator = slot->getDuplicator();

    slot->setPerStringMode (true);
    EXPECT_TRUE (slot->isPerStringMode());
    EXPECT_TRUE (slot->isReady());

    int first = 0, last = 0;
    slot->getChannelRange (first, last);
    EXPECT_EQ (first, 1);
    EXPECT_EQ (last, 1);   // the main instance hears channel 1 only

    for (int i = 0; i < ViDuplicator::maxDuplicates; ++i)
    {
        ASSERT_NE (duplicator.getDuplicate (i), nullptr) << i;
        auto* filter = duplicator.getDuplicateFilter (i);
        ASSERT_NE (filter, nullptr);
        EXPECT_EQ (filter->getParameterValue (ViMidiProcessor::firstChannelParameter), (float) (2 + i));
        EXPECT_EQ (filter->getParameterValue (ViMidiProcessor::lastChannelParameter), (float) (2 + i));
    }

    // Every string sounds, through its own instance; no two instances add up.
    for (int channel = 1; channel <= 6; ++channel)
        EXPECT_FLOAT_EQ (levelOnChannel (*slot, channel), 0.5f) << channel;

    EXPECT_FLOAT_EQ (render (*slot, { juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100),
                                      juce::MidiMessage::noteOn (5, 60, (juce::uint8) 100) }), 1.0f);
    render (*slot, { juce::MidiMessage::noteOff (2, 60), juce::MidiMessage::noteOff (5, 60) });
    EXPECT_EQ (levelOnChannel (*slot, 7), 0.0f);

    // A new state reaches the duplicates.
    const auto quieter = stateAtLevel (slot->getPluginInstance(), 0.25f);
    slot->setPluginState (quieter.getData(), (int) quieter.getSize());

    for (int i = 0; i < ViDuplicator::maxDuplicates; ++i)
        EXPECT_FLOAT_EQ (levelParameter (duplicator.getDuplicate (i))->getValue(), 0.25f) << i;

    EXPECT_FLOAT_EQ (levelOnChannel (*slot, 4), 0.25f);

    // The same plug-in loaded again gets fresh duplicates; the same state
    // given once more still reaches them.
    slot->loadPlugin (&vst3);
    EXPECT_FLOAT_EQ (levelOnChannel (*slot, 6), 0.5f);
    slot->setPluginState (quieter.getData(), (int) quieter.getSize());
    EXPECT_FLOAT_EQ (levelOnChannel (*slot, 6), 0.25f);

    // A parameter change the main instance reports reaches them at once.
    levelParameter (slot->getPluginInstance())->setValueNotifyingHost (0.75f);
    EXPECT_FLOAT_EQ (levelParameter (duplicator.getDuplicate (3))->getValue(), 0.75f);
    EXPECT_FLOAT_EQ (levelOnChannel (*slot, 5), 0.75f);

    // Leaving the mode removes all five; entering it again recreates them
    // with the main instance's current state.
    slot->setPerStringMode (false);
    for (int i = 0; i < ViDuplicator::maxDuplicates; ++i)
        EXPECT_EQ (duplicator.getDuplicate (i), nullptr);
    EXPECT_EQ (slot->getGraph().getNumNodes(), 5);
    EXPECT_FLOAT_EQ (levelOnChannel (*slot, 3), 0.75f);   // the main instance hears 1-6 again

    slot->setChannelRange (1, 3);
    slot->setPerStringMode (true);
    EXPECT_NE (duplicator.getDuplicate (1), nullptr);
    EXPECT_EQ (duplicator.getDuplicate (2), nullptr);
    EXPECT_FLOAT_EQ (levelOnChannel (*slot, 3), 0.75f);
    EXPECT_EQ (levelOnChannel (*slot, 4), 0.0f);

    // Unloaded and loaded again, the duplicates come back for as many strings.
    slot->loadPlugin (nullptr);
    EXPECT_EQ (duplicator.getDuplicate (0), nullptr);
    slot->loadPlugin (&vst2);
    EXPECT_NE (duplicator.getDuplicate (0), nullptr);
    EXPECT_NE (duplicator.getDuplicate (1), nullptr);
    EXPECT_EQ (duplicator.getDuplicate (2), nullptr);
    EXPECT_FLOAT_EQ (levelOnChannel (*slot, 2), 0.5f);
    EXPECT_FLOAT_EQ (levelOnChannel (*slot, 3), 0.5f);

    // The editor-open sync runs only for a slot with duplicates.
    slot->startDuplicateSync();
    EXPECT_TRUE (duplicator.isSyncing());
    duplicator.stopSync();
    slot->setPerStringMode (false);
    slot->startDuplicateSync();
    EXPECT_FALSE (duplicator.isSyncing());
}

TEST_F (ViHosterGraphTest, DuplicatesFollowAStateSetBackAfterAParameterChange)
{
    // The VST2 build: its state is the same bytes whenever it holds the same level.
    auto slot = makeSlot (false, 1, 6);
    slot->loadPlugin (&vst2);
    slot->setPerStringMode (true);
    auto& duplicator = slot->getDuplicator();

    const auto earlier = stateAtLevel (slot->getPluginInstance(), 0.25f);
    slot->setPluginState (earlier.getData(), (int) earlier.getSize());
    levelParameter (slot->getPluginInstance())->setValueNotifyingHost (0.75f);
    ASSERT_FLOAT_EQ (levelParameter (duplicator.getDuplicate (0))->getValue(), 0.75f);

    // The slot's earlier state comes back: every string plays string 1's sound.
    slot->setPluginState (earlier.getData(), (int) earlier.getSize());

    for (int i = 0; i < ViDuplicator::maxDuplicates; ++i)
        EXPECT_FLOAT_EQ (levelParameter (duplicator.getDuplicate (i))->getValue(), 0.25f) << i;

    for (int channel = 1; channel <= 6; ++channel)
        EXPECT_FLOAT_EQ (levelOnChannel (*slot, channel), 0.25f) << channel;
}

TEST_F (ViHosterGraphTest, OneChannelPluginsAreHeardOnBothSides)
{
    const auto monoSynth = scanTestSynth (0, testMonoSynthModule());
    const auto monoEcho = scanTestSynth (0, testMonoEchoModule());
    ASSERT_EQ (monoSynth.numOutputChannels, 1);
    ASSERT_EQ (monoEcho.numInputChannels, 1);

    struct Case
    {
        const char* what;
        bool isEffect;
        const juce::PluginDescription& plugin;
        float left, right;       // the input
        float expected;          // on both outputs
    };

    const Case cases[] = {
        // Sounds 0.5 while its note is held.
        { "one-output instrument", false, monoSynth, 0.0f, 0.0f, 0.5f },
        // Takes both sides of the guitar; the echo comes later than this block.
        { "one-input effect", true, monoEcho, 0.25f, 0.125f, 0.375f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto slot = makeSlot (c.isEffect, 1, 6);
        slot->loadPlugin (&c.plugin);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), c.left, blockSize);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (1), c.right, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        slot->processBlock (buffer, midi);

        EXPECT_FLOAT_EQ (buffer.getSample (0, blockSize - 1), c.expected);
        EXPECT_FLOAT_EQ (buffer.getSample (1, blockSize - 1), c.expected);
    }
}

TEST_F (ViHosterGraphTest, ASampleTankHearsNoMidiForASecondAfterLoadingAndNoSystemExclusive)
{
    auto slot = makeSlot (false, 1, 6);
    // The VST2 format loads a module whatever its description calls it.
    auto tank = vst2;
    tank.name = "SampleTank Test";
    slot->loadPlugin (&tank);

    // Every block that starts within the first 44100 samples is held off.
    for (int rendered = 0; rendered < 44100; rendered += blockSize)
        ASSERT_EQ (render (*slot, { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }), 0.0f) << rendered;

    EXPECT_FLOAT_EQ (levelOnChannel (*slot, 1), 0.5f);
    EXPECT_EQ (slot->getMidiFilter()->getParameterValue (ViMidiProcessor::dropSystemParameter), 1.0f);

    // Another plug-in in the same slot hears at once and gets system messages.
    slot->loadPlugin (&vst3);
    EXPECT_FLOAT_EQ (levelOnChannel (*slot, 1), 0.5f);
    EXPECT_EQ (slot->getMidiFilter()->getParameterValue (ViMidiProcessor::dropSystemParameter), 0.0f);
}

TEST_F (ViHosterGraphTest, OnlyTheHardwareSynthHearsProgramBankVolumeAndExpression)
{
    auto slot = makeSlot (false, 1, 6);
    auto* settings = AppSettings::getInstance();
    InternalPluginFormat format;
    slot->loadPlugin (format.getDescription (InternalPluginFormat::hardwareSynth));
    ASSERT_NE (dynamic_cast<HardwareSynthPlugin*> (slot->getPluginInstance()), nullptr);
    EXPECT_TRUE (slot->getPluginFile().isEmpty());
    EXPECT_EQ (settings->getPluginList (0).getBlacklistedFiles().size(), 0);

    auto* filter = slot->getMidiFilter();
    EXPECT_EQ (filter->getParameterValue (ViMidiProcessor::passProgramParameter), 1.0f);
    EXPECT_EQ (filter->getParameterValue (ViMidiProcessor::passVolumeParameter), 1.0f);

    slot->loadPlugin (&vst3);
    EXPECT_EQ (filter->getParameterValue (ViMidiProcessor::passProgramParameter), 0.0f);
    EXPECT_EQ (filter->getParameterValue (ViMidiProcessor::passVolumeParameter), 0.0f);
}

TEST_F (ViHosterGraphTest, WithoutAPluginTheEffectSlotPassesTheGuitarAndAnInstrumentSlotIsSilent)
{
    auto vgr = makeSlot (true, 1, 16);
    auto instrument = makeSlot (false, 1, 6);

    EXPECT_FLOAT_EQ (render (*vgr, {}, 0.3f), 0.3f);
    EXPECT_EQ (render (*instrument, {}, 0.3f), 0.0f);

    // Loaded, the effect slot's output is the plug-in's.
    vgr->loadPlugin (&vst3);
    EXPECT_FLOAT_EQ (render (*vgr, { juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100) }, 0.3f), 0.5f);
    EXPECT_EQ (render (*vgr, { juce::MidiMessage::noteOff (3, 60) }, 0.3f), 0.0f);

    vgr->loadPlugin (nullptr);
    EXPECT_FLOAT_EQ (render (*vgr, {}, 0.3f), 0.3f);
}

TEST_F (ViHosterGraphTest, DescribesItselfAsAnInternalProcessor)
{
    ViHosterGraph slot (&context, false);
    juce::PluginDescription d;
    slot.fillInPluginDescription (d);
    EXPECT_EQ (d.name, "ViHosterGraph");
    EXPECT_EQ (d.pluginFormatName, "Internal");
    EXPECT_EQ (d.manufacturerName, "Lanterfield");
    EXPECT_TRUE (slot.acceptsMidi());
    EXPECT_TRUE (slot.producesMidi());
}
