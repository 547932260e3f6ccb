/*
 * Renders the main audio graph offline and checks patch switching with its fades and notes-off
 * messages, the wiring of the nodes, and when self-driven blocks may rest. setCurrentPatch only
 * asks for a switch and the rendered blocks carry it out, so tests make the request, render enough
 * blocks, then read the output, the current index and the probes' counters. One fixture uses
 * probes of known level, another scanned test plug-ins; the remaining tests build their own graphs
 * on a context declared before them, so that it is destroyed after them.
 */
#include <gtest/gtest.h>

#include "support/EngineTestSupport.h"
#include "support/MessagePump.h"
#include "device/models/GuitarStatus.h"
#include "device/messages/KVException.h"
#include "audio/graphs/PatchGraphSlots.h"
#include "audio/graphs/SynthGuitarMixer.h"
#include "audio/hosting/InternalPluginFormat.h"
#include "audio/hosting/ViHosterGraph.h"

#include <set>
#include <tuple>

namespace
{
    constexpr int blockSize = 64;
    constexpr int fadeSamples = 2205;                       // 0.05 s at 44.1 kHz
    // Rounds the fade up to whole blocks: (2205 + 63) / 64 = 35 blocks, or 2240 samples. The gain
    // reaches 0 inside the 35th block, but the other graph takes over only at the start of the
    // 36th.
    constexpr int switchBlocks = (fadeSamples + blockSize - 1) / blockSize;
    constexpr int switchOffset = switchBlocks * blockSize;  // first block start after the gain reached 0

    bool isControllerEvent (const ProbeSource::Event& e)
    {
        // Masking the low nibble accepts the control change on any channel. Controller 123 is
        // all-notes-off and 120 is all-sound-off; notes and other controllers are not counted.
        return (e.bytes[0] & 0xf0) == 0xb0 && (e.bytes[1] == 123 || e.bytes[1] == 120);
    }

    int countNotesOff (const ProbeSource& probe)
    {
        int n = 0;

        for (auto& e : probe.events)
            n += isControllerEvent (e) ? 1 : 0;

        return n;
    }

    /** That controller with value 0 on channels 1 to 16 in order, from the
        given event on, all at the given position.
    */
    void expectOnAllChannels (const std::vector<ProbeSource::Event>& events, size_t first, int controller, int position)
    {
        // Keeps the loop from reading past the end when messages are missing. A fatal check in a
        // helper leaves only the helper, so the calling test still runs on.
        ASSERT_GE (events.size(), first + 16);

        for (int channel = 0; channel < 16; ++channel)
        {
            const auto& e = events[first + (size_t) channel];
            EXPECT_EQ (e.bytes[0], 0xb0 | channel);
            EXPECT_EQ (e.bytes[1], controller);
            EXPECT_EQ (e.bytes[2], 0);
            EXPECT_EQ (e.position, position);
        }
    }
}

/** A main graph at 44.1 kHz in 64-sample blocks with three patch graphs,
    each holding a probe of its own level in sound 1, panned fully left so
    that the left output is the probe's level times the switcher's fade.
*/
class MainGraphSwitching : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();

        main = std::make_unique<MainGraph> (&context);
        switcher = main->getSwitcher();
        switcher->setNumPatchGraphs (3);
        switcher->setParameterOnAllPatches (1, 0.0f);
        main->prepareToPlay (44100.0, blockSize);

        for (int i = 0; i < 3; ++i)
        {
            // Each probe renders one block and then has its counter and events cleared, so tests
            // count from here. The 20 blocks below go to graph 0 alone, which means that tests
            // must compare probe 0 with a count taken beforehand, while probes 1 and 2 still stand
            // at 0.
            probes[i] = attachProbe (*switcher->getPatchGraph (i), levels[i]);
            switcher->getPatchGraph (i)->renderSilentBlock (blockSize);
            probes[i]->blocksRendered.store (0);
            probes[i]->events.clear();
        }
        renderer = std::make_unique<OfflineRenderer> (*main, blockSize);
        renderer->renderBlocks (20);
    }

    void TearDown() override
    {
        // The renderer was built on the main graph, so it has to go before the graph does, and the
        // base fixture comes down last.
        renderer.reset();
        main.reset();
        KVTestFixture::TearDown();
    }

    /** The fade-out that starts at the given sample: 1 - k / 2205 per sample,
        exactly 0 from sample 2205 on until the next block start.
    */
    void expectFadeOut (int start, float level)
    {
        const auto& out = renderer->left;

        // At level 0.5 and k = 441 the expected output is 0.5 * (1 - 441 / 2205) = 0.4. The strict
        // check above 0 holds up to k = 2204, where the output is still about 0.000227, so a gain
        // that reaches 0 a sample early fails.
        for (int k = 0; k < fadeSamples; ++k)
        {
            ASSERT_NEAR (out[(size_t) (start + k)], level * (1.0 - k / (double) fadeSamples), 1.0e-6) << k;
            ASSERT_GT (out[(size_t) (start + k)], 0.0f) << k;
        }

        // With the gain at 0 and the next graph not yet started, samples 2205 to 2239 have to be
        // exactly silent, not just within a tolerance.
        for (int k = fadeSamples; k < switchOffset; ++k)
            ASSERT_EQ (out[(size_t) (start + k)], 0.0f) << k;
    }

    /** The fade-in that starts at the given sample: 0, then k / 2205, exactly
        the level from sample 2205 on.
    */
    void expectFadeIn (int start, float level)
    {
        const auto& out = renderer->left;
        // The caller must have rendered the whole fade and at least one further block: 2205 + 64 =
        // 2269 samples from the start. Forty blocks after the switch give 2560.
        ASSERT_GE ((int) out.size(), start + fadeSamples + blockSize);

        for (int k = 0; k < fadeSamples; ++k)
        {
            ASSERT_NEAR (out[(size_t) (start + k)], level * (k / (double) fadeSamples), 1.0e-6) << k;
            ASSERT_LT (out[(size_t) (start + k)], level) << k;
        }

        EXPECT_EQ (out[(size_t) start], 0.0f);

        // This runs to the end of everything rendered so far, so call it before asking for another
        // switch.
        for (size_t i = (size_t) (start + fadeSamples); i < out.size(); ++i)
            ASSERT_EQ (out[i], level) << i;
    }

    // Declared before the graph that is given its address, so it is destroyed after it.
    SettingsContext context;
    std::unique_ptr<MainGraph> main;
    PatchSwitcher* switcher = nullptr;
    ProbeSource* probes[3] = {};
    std::unique_ptr<OfflineRenderer> renderer;
    // Every level is a different power of two. The output therefore tells which graph is heard,
    // and the values are exact in a float, which the equality checks on the steady output rely on.
    static constexpr float levels[3] = { 0.5f, 0.25f, 0.125f };
};

TEST_F (MainGraphSwitching, SwitchSendsNotesOffToTheOldGraphAndFadesOutAndIn)
{
    ASSERT_EQ (renderer->left.back(), levels[0]);
    ASSERT_EQ (probes[1]->blocksRendered.load(), 0) << "only the current graph renders";

    // Everything below is measured from this sample and from this block count, because graph 0 has
    // been rendering since SetUp.
    const int start = renderer->samplesRendered();
    const int oldBlocksBefore = probes[0]->blocksRendered.load();

    switcher->setCurrentPatch (1);
    // This block carries a note at sample 10, so the test can see that the notes-off messages land
    // at the note's position and behind it, not at the start of the block. Sent ahead of the note,
    // they would leave it hanging.
    renderer->renderBlock (10);
    // With the block above this makes 75: 35 for the fade-out of graph 0 and 40 for graph 1, which
    // is the count expected of probe 1 at the end.
    renderer->renderBlocks (switchBlocks - 1 + 40);

    expectFadeOut (start, levels[0]);
    expectFadeIn (start + switchOffset, levels[1]);
    EXPECT_EQ (switcher->getCurrentIndex(), 1);

    // The old graph got the block's note, then all-notes-off at the note's
    // position, then all-sound-off at the sample where the gain reached 0,
    // and rendered until then.
    const auto& events = probes[0]->events;
    // Event 0 is the note, events 1 to 16 are controller 123 on the 16 channels and events 17 to
    // 32 are controller 120.
    ASSERT_EQ (events.size(), 1u + PatchSwitcher::numNotesOffEvents + PatchSwitcher::numSoundOffEvents);
    EXPECT_EQ (events[0].bytes[0], 0x90);
    EXPECT_EQ (events[0].position, 10);
    EXPECT_EQ (events[0].block, oldBlocksBefore);
    expectOnAllChannels (events, 1, 123, 10);
    EXPECT_EQ (events[16].block, oldBlocksBefore);
    // The expected position is 2205 - 34 * 64 = 29, the sample within the 35th block at which the
    // gain reaches 0. Sending all-sound-off any earlier would cut the ringing notes while they can
    // still be heard.
    expectOnAllChannels (events, 17, 120, fadeSamples - (switchBlocks - 1) * blockSize);
    EXPECT_EQ (events.back().block, oldBlocksBefore + switchBlocks - 1);
    EXPECT_EQ (probes[0]->blocksRendered.load(), oldBlocksBefore + switchBlocks);

    EXPECT_EQ (countNotesOff (*probes[1]), 0);
    EXPECT_EQ (probes[1]->blocksRendered.load(), 40);
}

// A second request replaces the target but does not restart the fade: the ramp still runs from the
// first request, and graph 1, asked for in between, never renders a block.
TEST_F (MainGraphSwitching, TheLastRequestDuringAFadeOutWins)
{
    const int start = renderer->samplesRendered();

    switcher->setCurrentPatch (1);
    renderer->renderBlocks (10);
    switcher->setCurrentPatch (2);
    // Ten of the 35 fade blocks are already rendered, so 25 remain before the 40 blocks of graph
    // 2.
    renderer->renderBlocks (switchBlocks - 10 + 40);

    expectFadeOut (start, levels[0]);
    expectFadeIn (start + switchOffset, levels[2]);
    EXPECT_EQ (switcher->getCurrentIndex(), 2);

    EXPECT_EQ (probes[1]->blocksRendered.load(), 0);
    EXPECT_EQ (countNotesOff (*probes[0]), PatchSwitcher::numNotesOffEvents + PatchSwitcher::numSoundOffEvents)
        << "one set only";
    // No note was played in the block where the fade began, so the messages sit at its first
    // sample.
    expectOnAllChannels (probes[0]->events, 0, 123, 0);
    EXPECT_EQ (countNotesOff (*probes[2]), 0);
}

TEST_F (MainGraphSwitching, ARequestBackToTheCurrentGraphFadesItBackUp)
{
    // Back after 10 blocks (gain near 0.71), and back at the block after the gain reached 0.
    for (int blocksAway : { 10, switchBlocks })
    {
        SCOPED_TRACE (blocksAway);
        const int start = renderer->samplesRendered();
        const int away = blocksAway * blockSize;
        // After 10 blocks this is 1 - 640 / 2205, about 0.71. After 35 blocks the ramp would be
        // below 0, so it is clamped.
        const double lowest = std::max (0.0, 1.0 - away / (double) fadeSamples);

        switcher->setCurrentPatch (1);
        renderer->renderBlocks (blocksAway);
        switcher->setCurrentPatch (0);
        renderer->renderBlocks (switchBlocks + 10);

        const auto& out = renderer->left;
        const int turn = start + away;
        // The way back has to start from the gain the fade-out had reached. A jump to 0 or to full
        // level here would be heard as a click.
        EXPECT_NEAR (out[(size_t) turn], levels[0] * lowest, 1.0e-6);

        // Rising takes as many samples as the fall did: 640 after 10 blocks away, and the full
        // 2205 after 35, since the gain stayed at 0 for the last 35 of those 2240 samples.
        const int back = turn + (int) std::lround ((1.0 - lowest) * fadeSamples);

        // The last step compares the sample before full level with the first one at full level, so
        // the climb has to be strict right up to its end.
        for (int i = turn; i < back; ++i)
            ASSERT_LT (out[(size_t) i], out[(size_t) i + 1]) << i - turn;

        for (size_t i = (size_t) back; i < out.size(); ++i)
            ASSERT_EQ (out[i], levels[0]) << i;

        EXPECT_EQ (switcher->getCurrentIndex(), 0);
        EXPECT_EQ (probes[1]->blocksRendered.load(), 0);
    }

    // Coming back before the gain reached 0, the graph got no all-sound-off.
    EXPECT_EQ (countNotesOff (*probes[0]),
               2 * PatchSwitcher::numNotesOffEvents + PatchSwitcher::numSoundOffEvents);
}

TEST_F (MainGraphSwitching, PrepareCompletesASwitchWhoseFadeOutEnded)
{
    switcher->setCurrentPatch (1);
    renderer->renderBlocks (switchBlocks);
    ASSERT_EQ (switcher->getCurrentIndex(), 0) << "the gain reached 0 inside the last block";

    // No block is rendered after the fade-out ended, so only the prepare call can have moved the
    // current index from 0 to 1.
    switcher->prepareToPlay (44100.0, blockSize);
    EXPECT_EQ (switcher->getCurrentIndex(), 1);
}

TEST_F (MainGraphSwitching, AnIndexWithoutAGraphPassesTheBlockThroughWithTheFade)
{
    // There are three graphs, so index 7 is accepted as a target although nothing stands behind
    // it. The 40 blocks after the switch cover the 2205-sample fade-in, which brings the gain to
    // exactly 1 before the block checked below.
    switcher->setCurrentPatch (7);
    renderer->renderBlocks (switchBlocks + 40);
    const int oldBlocks = probes[0]->blocksRendered.load();

    // The switcher is called directly with four channels, its output count, so the passthrough is
    // seen on each of them without the mixer behind it.
    juce::AudioBuffer<float> buffer (4, blockSize);
    juce::MidiBuffer midi;

    for (int c = 0; c < 4; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.3f, blockSize);

    switcher->processBlock (buffer, midi);

    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (c, i), 0.3f);

    EXPECT_EQ (probes[0]->blocksRendered.load(), oldBlocks);
}

TEST_F (MainGraphSwitching, SlotTablesFollowTheNumberOfGraphs)
{
    for (int i = 0; i < 3; ++i)
    {
        auto* slots = switcher->getPatchGraphSlots (i);
        ASSERT_NE (slots, nullptr);
        // The slot table and the patch graph have to name the same mixer object, as a change made
        // through one is read back through the other further down.
        EXPECT_EQ (slots->getMixer(), switcher->getPatchGraph (i)->getMixer());
        EXPECT_NE (slots->getMixer(), nullptr);

        for (int entry = 0; entry < PatchGraphSlots::numSlots; ++entry)
            EXPECT_NE (slots->getSlot (entry), nullptr);
    }

    EXPECT_EQ (switcher->getPatchGraphSlots (3), nullptr);
    EXPECT_EQ (switcher->getPatchGraphSlots (-1), nullptr);

    switcher->setParameterOnAllPatches (PatchMixer::outputMuteIndex, 1.0f);

    // Entry 5, parameter 0 of the slot table addresses the same mixer value as outputMuteIndex,
    // which the next loop reads from the mixer itself.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (switcher->getPatchGraphSlots (i)->getMixerParameter (5, 0), 1.0f);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (switcher->getPatchGraph (i)->getMixer()->getParameterValue (PatchMixer::outputMuteIndex), 1.0f);

    // Shrinking takes the table of a removed graph away with it: index 1 gives null again, while
    // graph 0 keeps its own.
    switcher->setNumPatchGraphs (1);
    EXPECT_EQ (switcher->getNumPatchGraphs(), 1);
    EXPECT_EQ (switcher->getPatchGraphSlots (1), nullptr);
    EXPECT_NE (switcher->getPatchGraphSlots (0), nullptr);

    // A graph added while prepared renders at once.
    switcher->setNumPatchGraphs (2);
    auto* probe = attachProbe (*switcher->getPatchGraph (1), 0.75f);
    // The pan has to be set again, because SetUp gave it to the graphs of that time and this one
    // was made later. Panned fully left, the left output equals the probe's level.
    switcher->getPatchGraph (1)->getMixer()->setParameterValue (1, 0.0f);
    switcher->setCurrentPatch (1);
    renderer->renderBlocks (switchBlocks + 40);
    EXPECT_EQ (renderer->left.back(), 0.75f);
    EXPECT_GT (probe->blocksRendered.load(), 0);
}

//==============================================================================
/** A main graph at 48 kHz in 512-sample blocks with two patch graphs: the
    first plays the one-output test synth in sound 1 and the one-input echo
    on the guitar, the second is empty.
*/
class SwitchingLoadedPatches : public KVTestFixture
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int samplesPerBlock = 512;
    static constexpr int fadeLength = 2400;     // 0.05 s

    void SetUp() override
    {
        KVTestFixture::SetUp();
        const auto synth = scanTestSynth (0, testMonoSynthModule());
        const auto echo = scanTestSynth (0, testMonoEchoModule());
        ASSERT_EQ (synth.numOutputChannels, 1);
        ASSERT_EQ (echo.numInputChannels, 1);

        main = std::make_unique<MainGraph> (&context);
        switcher = main->getSwitcher();
        switcher->setNumPatchGraphs (2);
        main->prepareToPlay (sampleRate, samplesPerBlock);

        // The plug-ins are loaded into a graph that is already prepared, so they have to be made
        // ready to render as they are loaded.
        auto* slots = switcher->getPatchGraphSlots (0);
        slots->loadPlugin (1, &synth);
        slots->loadPlugin (PatchGraphSlots::vgrSlot, &echo);
    }

    void TearDown() override
    {
        main.reset();
        KVTestFixture::TearDown();
    }

    /** One block with that guitar input on both sides and the messages at
        position 0; returns the left output.
    */
    std::vector<float> render (float guitar = 0.0f, std::initializer_list<juce::MidiMessage> messages = {})
    {
        juce::AudioBuffer<float> buffer (2, samplesPerBlock);
        juce::MidiBuffer midi;

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), guitar, samplesPerBlock);

        for (auto& m : messages)
            midi.addEvent (m, 0);

        // The same two channels carry the guitar in and the mix out, so the input is overwritten
        // here.
        main->processBlock (buffer, midi);
        const auto* left = buffer.getReadPointer (0);
        return { left, left + samplesPerBlock };
    }

    /** Renders silent blocks, the message loop running between them, until
        the graph is the current one.
    */
    void switchTo (int index)
    {
        switcher->setCurrentPatch (index);
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) MessagePump::eventDeadlineMs;

        // At least the 2400-sample fade has to pass, so this takes several blocks. The deadline
        // turns a switch that never completes into a failure of the check below instead of an
        // endless loop.
        while (switcher->getCurrentIndex() != index && juce::Time::getMillisecondCounter() < deadline)
        {
            render();
            MessagePump::pumpFor (1);
        }

        ASSERT_EQ (switcher->getCurrentIndex(), index);
    }

    static double rms (const float* samples, int count)
    {
        double sum = 0.0;

        for (int i = 0; i < count; ++i)
            sum += (double) samples[i] * samples[i];

        return std::sqrt (sum / count);
    }

    SettingsContext context;
    std::unique_ptr<MainGraph> main;
    PatchSwitcher* switcher = nullptr;
};

TEST_F (SwitchingLoadedPatches, TheOldPatchFollowsTheFadeWhileItsReleasedNotesRingOn)
{
    std::vector<float> steady;

    for (int i = 0; i < 4; ++i)
        steady = render (0.0f, { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });

    // The last sample after four blocks stands for the synth's steady level. The comparison below
    // multiplies this one value by the ramp, so it needs a test synth that holds a constant level.
    const float level = steady.back();
    ASSERT_GT (level, 0.1f);

    switcher->setCurrentPatch (1);
    std::vector<float> out;

    // Five blocks, 2560 samples, cover the 2400 of the fade. No note is sent any more and the
    // switch releases the held one, so what is heard here is the release ringing under the ramp.
    for (int b = 0; b * samplesPerBlock < fadeLength; ++b)
    {
        const auto block = render();
        out.insert (out.end(), block.begin(), block.end());
    }

    // Block by block, the synth heard is its level under the gain ramp.
    for (size_t start = 0; start < out.size(); start += samplesPerBlock)
    {
        std::vector<float> expected (samplesPerBlock);

        // In the fifth block the ramp reaches 0 at sample 352 (2400 - 2048), and from there on the
        // clamp keeps the expected value at 0 instead of letting it go negative.
        for (int i = 0; i < samplesPerBlock; ++i)
            expected[(size_t) i] = level * (float) juce::jmax (0.0, 1.0 - (double) (start + (size_t) i) / fadeLength);

        // Comparing the RMS of a block checks its loudness, not each sample. The first block, with
        // the gain falling from 1 to about 0.79, should come to roughly 0.9 times the level.
        EXPECT_NEAR (rms (out.data() + start, samplesPerBlock), rms (expected.data(), samplesPerBlock), 1.0e-3)
            << "block " << start / samplesPerBlock;
    }
}

TEST_F (SwitchingLoadedPatches, ACachedPatchComesBackWithoutTheTailItWasLeftWith)
{
    // The echo on the guitar fills with a burst.
    for (int i = 0; i < 3; ++i)
        render (0.25f);

    // Leaving and coming back runs both fades, and the guitar input is silent from here on.
    // Whatever sounds afterwards can only be left over from the burst.
    switchTo (1);
    switchTo (0);

    // No new input: nothing sounds, however long the old echo would have rung.
    for (int b = 0; b * samplesPerBlock < (int) sampleRate * 2; ++b)
    {
        const auto block = render();

        for (int i = 0; i < samplesPerBlock; ++i)
            ASSERT_EQ (block[(size_t) i], 0.0f) << "block " << b << " sample " << i;
    }
}

//==============================================================================
class MainGraphTest : public KVTestFixture {};

TEST_F (MainGraphTest, BuildsTheSwitcherAndMixerTopology)
{
    GuitarStatus status;
    SettingsContext context (&status);
    MainGraph main (&context);
    auto& graph = main.getGraph();

    EXPECT_EQ (graph.getNumNodes(), 5);
    EXPECT_EQ (graph.getTotalNumInputChannels(), 2);
    EXPECT_EQ (graph.getTotalNumOutputChannels(), 2);

    auto* switcher = main.getSwitcher();
    auto* mixer = main.getGuitarSynthMixer();
    ASSERT_NE (switcher, nullptr);
    ASSERT_NE (mixer, nullptr);
    EXPECT_EQ (graph.getNodeForId (main.getSwitcherNode())->getProcessor(), switcher);
    EXPECT_EQ (graph.getNodeForId (main.getMixerNode())->getProcessor(), mixer);
    EXPECT_EQ (switcher->getNumPatchGraphs(), 1);
    EXPECT_EQ (switcher->getTotalNumInputChannels(), 2);
    EXPECT_EQ (switcher->getTotalNumOutputChannels(), 4);
    EXPECT_EQ (mixer->getTotalNumInputChannels(), 4);
    EXPECT_EQ (mixer->getTotalNumOutputChannels(), 2);

    using C = std::tuple<juce::uint32, int, juce::uint32, int>;
    const int midi = juce::AudioProcessorGraph::midiChannelIndex;
    const auto in = main.getAudioInputNode().uid, out = main.getAudioOutputNode().uid,
               midiIn = main.getMidiInputNode().uid, sw = main.getSwitcherNode().uid, mix = main.getMixerNode().uid;

    // Nine connections: one for MIDI, two from the stereo input to the switcher, four from the
    // switcher to the mixer and two to the output. The sets make the comparison independent of the
    // order in which the graph lists them.
    const std::set<C> expected { { midiIn, midi, sw, midi }, { in, 0, sw, 0 }, { in, 1, sw, 1 },
                                 { sw, 0, mix, 0 }, { sw, 1, mix, 1 }, { sw, 2, mix, 2 }, { sw, 3, mix, 3 },
                                 { mix, 0, out, 0 }, { mix, 1, out, 1 } };
    std::set<C> actual;

    for (auto& c : graph.getConnections())
        actual.insert ({ c.source.nodeID.uid, c.source.channelIndex, c.destination.nodeID.uid, c.destination.channelIndex });

    EXPECT_EQ (actual, expected);

    // The mixer hears the status model's mix switch.
    status.setGuitarState (1);
    EXPECT_EQ (mixer->getMode(), 1);
}

TEST_F (MainGraphTest, InternalProcessorsDescribeThemselves)
{
    SettingsContext context;
    MainGraph main (&context);

    struct Case { juce::AudioPluginInstance* processor; const char* name; int ins, outs; };
    PatchMixer patchMixer;
    // This mixer stands outside a graph, so its channel counts are set by hand before the
    // description can report them.
    patchMixer.setPlayConfigDetails (12, 4, 44100.0, 64);

    const Case cases[] = { { main.getSwitcher(), "PatchSwitcher", 2, 4 },
                           { main.getGuitarSynthMixer(), "SynthGuitarMixer", 4, 2 },
                           { &patchMixer, "PatchMixer", 12, 4 } };

    for (auto& c : cases)
    {
        juce::PluginDescription d;
        c.processor->fillInPluginDescription (d);
        EXPECT_EQ (d.name, c.name);
        EXPECT_EQ (d.uniqueId, juce::String (c.name).hashCode());
        EXPECT_EQ (d.category, "internal");
        EXPECT_EQ (d.pluginFormatName, "Internal");
        EXPECT_EQ (d.manufacturerName, "Lanterfield");
        EXPECT_EQ (d.version, "1.0");
        EXPECT_TRUE (d.isInstrument);
        EXPECT_EQ (d.numInputChannels, c.ins) << c.name;
        EXPECT_EQ (d.numOutputChannels, c.outs) << c.name;
    }
}

TEST_F (MainGraphTest, SwitcherAndGuitarMixerStatesAreAnEmptyElement)
{
    SettingsContext context;
    MainGraph main (&context);

    // The casts give both list entries one type, without which the braced list has no common
    // element type.
    for (juce::AudioProcessor* p : { (juce::AudioProcessor*) main.getSwitcher(), (juce::AudioProcessor*) main.getGuitarSynthMixer() })
    {
        juce::MemoryBlock state;
        p->getStateInformation (state);
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "PATCHSWITCHERSETTINGS");
        EXPECT_EQ (xml->getNumAttributes(), 0);
        EXPECT_EQ (xml->getNumChildElements(), 0);

        // Restoring it, or anything else, leaves the processor as it was.
        p->setStateInformation (state.getData(), (int) state.getSize());
        p->setStateInformation ("junk", 4);
        p->setStateInformation (nullptr, 0);
    }

    // One graph and mode 0 are the values both processors have when newly built, so none of the
    // restores, including the junk and the null data, changed anything.
    EXPECT_EQ (main.getSwitcher()->getNumPatchGraphs(), 1);
    EXPECT_EQ (main.getGuitarSynthMixer()->getMode(), 0);
}

TEST_F (MainGraphTest, AddFilterReportsAPlugInThatCannotBeMade)
{
    SettingsContext context;
    PluginAudioProcessorGraph graph (&context);

    EXPECT_EQ (graph.addFilter (nullptr), PluginAudioProcessorGraph::NodeID());
    // One node goes in first, so that the counts here and after the exception show that a null
    // description and a failed load both leave the graph untouched.
    EXPECT_NE (graph.addIoNode (2), PluginAudioProcessorGraph::NodeID());
    ASSERT_EQ (graph.getNumNodes(), 1);

    juce::PluginDescription missing;
    missing.name = "Nowhere Synth";
    missing.manufacturerName = "Nobody";
    missing.pluginFormatName = "Internal";

    // The exception is caught by hand because its code and text are checked too. Without an
    // exception, FAIL records the failure and leaves the test.
    try
    {
        graph.addFilter (&missing);
        FAIL() << "no exception";
    }
    catch (const KVException& e)
    {
        EXPECT_EQ (e.getCode(), 1);
        EXPECT_EQ (e.getMessage(), "There was a problem loading the Nowhere Synth filter\nfrom Nobody. "
                                   "\n\nPlease ensure its plugin is properly configured.");
    }

    EXPECT_EQ (graph.getNumNodes(), 1);

    // Without a settings object nothing can be made either.
    BareContext bare;
    PluginAudioProcessorGraph unconnected (&bare);
    EXPECT_THROW (unconnected.addIoNode (0), KVException);
}

TEST_F (MainGraphTest, APatchGraphPublishesItsMixerUntilItGoes)
{
    SettingsContext context;
    // The table is declared outside the inner scope because it has to outlive the patch graph,
    // which takes its mixer and hosts out of it again when it is destroyed.
    PatchGraphSlots slots;

    {
        PatchGraph patchGraph (&context, slots);
        ASSERT_NE (slots.getMixer(), nullptr);
        EXPECT_EQ (slots.getMixer(), patchGraph.getMixer());
        EXPECT_EQ (patchGraph.getGraph().getTotalNumInputChannels(), 2);
        EXPECT_EQ (patchGraph.getGraph().getTotalNumOutputChannels(), 4);
        EXPECT_EQ (patchGraph.getMixer()->getTotalNumInputChannels(), 12);
        EXPECT_EQ (patchGraph.getMixer()->getTotalNumOutputChannels(), 4);

        // Mixer to output (4); MIDI to each of the six hosts, beside the
        // host's own MIDI branch node; two outputs of each host to the
        // mixer; the guitar into the VGR host.
        const auto connections = patchGraph.getGraph().getConnections();
        // Thirty connections in all: MIDI counts twice for each of the six hosts, once for the
        // host and once for its branch node, and the last two are the stereo guitar.
        EXPECT_EQ (connections.size(), 4u + 12u + 12u + 2u);

        auto isConnected = [&] (juce::AudioProcessorGraph::NodeID from, int fromChannel,
                                juce::AudioProcessorGraph::NodeID to, int toChannel)
        {
            return patchGraph.getGraph().isConnected ({ { from, fromChannel }, { to, toChannel } });
        };

        const int midi = juce::AudioProcessorGraph::midiChannelIndex;

        // Host k: its slot table entry, its first channels, its mixer pair.
        struct Expected { int entry, first, last; bool isEffect; };
        // The order of the hosts is not that of the table: host 4 sits in entry 0. The mixer
        // inputs follow the host order, so host 4 feeds inputs 8 and 9, and host 5, the only
        // effect, feeds 10 and 11.
        const Expected expected[] = { { 1, 1, 6, false }, { 2, 0, 0, false }, { 3, 11, 16, false },
                                      { 4, 0, 0, false }, { 0, 7, 7, false }, { 5, 1, 16, true } };

        for (int k = 0; k < PatchGraph::numHosts; ++k)
        {
            SCOPED_TRACE (k);
            auto* host = patchGraph.getHost (k);
            const auto node = patchGraph.getHostNode (k);
            ASSERT_NE (host, nullptr);
            EXPECT_EQ (slots.getSlot (expected[k].entry), host);
            EXPECT_EQ (host->isEffectSlot(), expected[k].isEffect);
            EXPECT_EQ (host->getTotalNumInputChannels(), expected[k].isEffect ? 2 : 0);
            EXPECT_EQ (host->getTotalNumOutputChannels(), 2);

            int first = -1, last = -1;
            host->getChannelRange (first, last);
            EXPECT_EQ (first, expected[k].first);
            EXPECT_EQ (last, expected[k].last);

            EXPECT_TRUE (isConnected (patchGraph.getMidiInputNode(), midi, node, midi));
            EXPECT_TRUE (isConnected (node, 0, patchGraph.getMixerNode(), 2 * k));
            EXPECT_TRUE (isConnected (node, 1, patchGraph.getMixerNode(), 2 * k + 1));
            // An equality, not a plain check for true: the guitar has to reach the effect host and
            // must not reach the other five.
            EXPECT_EQ (isConnected (patchGraph.getAudioInputNode(), 0, node, 0), expected[k].isEffect);
        }
    }

    EXPECT_EQ (slots.getMixer(), nullptr);

    for (int entry = 0; entry < PatchGraphSlots::numSlots; ++entry)
        EXPECT_EQ (slots.getSlot (entry), nullptr);

    // Operations on an empty table do nothing.
    juce::MemoryBlock block ("keep", 4);
    // The block already holds four bytes, so an unchanged size shows that the getters leave the
    // caller's data alone when there is nothing to read.
    slots.getMixerState (block);
    EXPECT_EQ (block.getSize(), 4u);
    slots.setMixerParameter (0, 0, 0.5f);
    EXPECT_EQ (slots.getMixerParameter (0, 0), 0.0f);
    EXPECT_EQ (slots.getMixerLevel (0, 0), 0.0f);
    slots.getPluginState (1, block);
    EXPECT_EQ (block.getSize(), 4u);
    slots.loadPlugin (1, nullptr);
    slots.setChannelRange (1, 1, 6);
    EXPECT_EQ (slots.getPluginInstance (1), nullptr);
}

TEST_F (MainGraphTest, AnUnpreparedSwitcherLeavesTheBlockAlone)
{
    SettingsContext context;
    PatchSwitcher switcher (&context);
    switcher.setPlayConfigDetails (2, 4, 0.0, 0);
    auto* probe = attachProbe (*switcher.getPatchGraph (0), 0.5f);

    juce::AudioBuffer<float> buffer (4, blockSize);
    juce::MidiBuffer midi;
    buffer.clear();
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.3f, blockSize);
    // The request stays pending: with sample rate and block size at 0 the switcher neither starts
    // a fade nor sends messages, and the current index remains 0.
    switcher.setCurrentPatch (1);
    switcher.processBlock (buffer, midi);

    EXPECT_EQ (buffer.getSample (0, blockSize - 1), 0.3f);
    EXPECT_TRUE (midi.isEmpty()) << "no notes-off before it is prepared";
    EXPECT_EQ (probe->blocksRendered.load(), 0);
    EXPECT_EQ (switcher.getCurrentIndex(), 0);

    // Without a settings object no patch graph can be built at all.
    BareContext bare;
    EXPECT_THROW (PatchSwitcher failing (&bare), KVException);
}

TEST_F (MainGraphTest, SelfDrivenBlocksRestOnlyWhileNothingCanSoundAndAllHasSettled)
{
    constexpr int block = 512;
    SettingsContext context;
    MainGraph main (&context);
    auto* switcher = main.getSwitcher();
    switcher->setNumPatchGraphs (2);
    main.prepareToPlay (44100.0, block);

    ProbeSource* probes[2] = {};

    for (int i = 0; i < 2; ++i)
    {
        probes[i] = attachProbe (*switcher->getPatchGraph (i), 0.0f);
        switcher->getPatchGraph (i)->renderSilentBlock (block);
    }

    // Returns whether the self-driven block was really rendered, seen by the probes' counters
    // going up. Both are added together because either graph may be the current one. The MIDI
    // buffer is taken by value, so the same note can be passed again.
    auto rendered = [&] (juce::MidiBuffer midi = {})
    {
        const auto before = probes[0]->blocksRendered.load() + probes[1]->blocksRendered.load();
        juce::AudioBuffer<float> buffer (2, block);
        buffer.clear();
        main.processSelfDrivenBlock (buffer, midi);
        return probes[0]->blocksRendered.load() + probes[1]->blocksRendered.load() > before;
    };

    // Blocks rendered before the graph rests.
    auto blocksUntilRest = [&]
    {
        int blocks = 0;

        // The limit ends the loop if the graph never rests. The call that finds it at rest is not
        // counted.
        while (blocks < 10000 && rendered())
            ++blocks;

        return blocks;
    };

    const int settleBlocks = (int) std::ceil (MainGraph::settleSeconds * 44100.0 / block);
    EXPECT_GE (blocksUntilRest(), settleBlocks) << "fades and meters come to rest before the graph rests";
    ASSERT_FALSE (rendered());

    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    auto* slots = switcher->getPatchGraphSlots (0);
    const auto synth = scanTestSynth (1, testVst3Bundle());
    ASSERT_TRUE (synth.name.isNotEmpty());
    InternalPluginFormat internalFormat;

    struct Case { const char* what; std::function<void()> change; bool renders; };

    // The cases run in order on one graph and build on each other: every one starts from rest, the
    // second leaves patch 1 current, and the hardware-synth plug-in stays loaded in slot 1 from
    // the third on.
    const Case cases[] = {
        { "MIDI to play",               [&] { ASSERT_TRUE (rendered (note)); },     true },
        { "a patch switch asked for",   [&] { switcher->setCurrentPatch (1); },     true },
        { "the hardware-synth plug-in", [&] { slots->loadPlugin (1, internalFormat.getDescription (InternalPluginFormat::hardwareSynth)); },
                                                                                    false },
        { "a plug-in that can sound",   [&] { slots->loadPlugin (2, &synth); },     true },
    };

    for (auto& c : cases)
    {
        c.change();
        EXPECT_EQ (rendered(), c.renders) << c.what;
        // The slot is emptied before the wait for rest, since a plug-in that can sound would keep
        // the graph rendering. For the other cases the slot is empty already, and emptying it
        // again must not wake a resting graph.
        slots->loadPlugin (2, nullptr);

        // The MIDI case has used two blocks by now, the one with the note and the one checked
        // above; the other rendering cases have used one.
        if (c.renders)   // two blocks of the settling time are behind already
            EXPECT_GE (blocksUntilRest(), settleBlocks - 2) << c.what;

        EXPECT_FALSE (rendered()) << c.what;
    }
}
