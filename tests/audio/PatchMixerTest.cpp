/*
 * Checks the mixer's gains, ramps, level meters and stored state. Twelve inputs form six stereo
 * channels: the first five are summed into outputs 0 and 1, and the sixth, the guitar, goes to
 * outputs 2 and 3. Parameters 0 to 23 are volume, pan, mute and solo for each channel in turn, and
 * 24 to 30 belong to the master section. Gains move in ramps, so tests set parameters, render
 * until the ramps have settled and only then compare. The slot tests reach the same parameters
 * through PatchGraphSlots, and the state tests through JUCE's binary XML blocks.
 */
#include <gtest/gtest.h>

#include "audio/graphs/PatchGraphSlots.h"
#include "audio/graphs/PatchMixer.h"
#include "patches/record/PatchMixerState.h"

#include <cmath>

namespace
{
    constexpr int blockSize = 64;

    /** A prepared mixer fed with a constant level per input channel. */
    struct MixerRig
    {
        MixerRig()
        {
            mixer.setPlayConfigDetails (12, 4, 44100.0, blockSize);
            mixer.prepareToPlay (44100.0, blockSize);

            // Each input gets a level of its own, 0.01 to 0.12, so a swapped or doubled channel
            // changes the sums.
            for (int c = 0; c < 12; ++c)
                inputs[c] = 0.01f * (float) (c + 1);
        }

        /** Renders that many samples; the outputs of the last sample. */
        std::array<float, 4> render (int samples)
        {
            juce::AudioBuffer<float> buffer (12, blockSize);
            juce::MidiBuffer midi;

            // Renders whole blocks, so the count is rounded up: 9000 samples become 141 blocks, or
            // 9024 samples.
            for (int done = 0; done < samples; done += blockSize)
            {
                // The mixer writes its outputs into the same buffer, so the inputs have to be
                // filled in again before each block.
                for (int c = 0; c < 12; ++c)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (c), inputs[c], blockSize);

                mixer.processBlock (buffer, midi);

                for (int i = 0; i < blockSize; ++i)
                    for (int c = 0; c < 4; ++c)
                        history[c].push_back (buffer.getSample (c, i));
            }

            return { history[0].back(), history[1].back(), history[2].back(), history[3].back() };
        }

        /** Long enough for every ramp to settle (the master moves 1.0 per 0.2 s). */
        std::array<float, 4> settle()     { return render (44100); }

        PatchMixer mixer;
        float inputs[12];
        // Every output sample since the rig was made, across all render() calls; a test notes the
        // size beforehand to find where a new stretch begins.
        std::vector<float> history[4];
    };

    // The gain of each side at pan 0.5. Left is sin ((1 - pan) * pi / 2) and right is sin (pan *
    // pi / 2), which are both about 0.7071 in the middle.
    const float centre = (float) std::sin (0.25 * juce::MathConstants<double>::pi);
}

TEST (PatchMixer, ParametersKeepTheirRawValuesAndDefaults)
{
    PatchMixer mixer;
    auto& parameters = mixer.getParameters();
    ASSERT_EQ (parameters.size(), 31);

    for (int i = 0; i < 31; ++i)
    {
        // Within a channel the volume defaults to 1, the pan to 0.5, mute and solo to 0. In the
        // master section volume (24), scale (27), scale switch (28) and final volume (29) start at
        // 1; master mute (25), guitar bypass (26) and output mute (30) start at 0.
        const float expected = i < 24 ? (i % 4 == 0 ? 1.0f : i % 4 == 1 ? 0.5f : 0.0f)
                                      : (i == 24 || i == 27 || i == 28 || i == 29 ? 1.0f : 0.0f);
        EXPECT_EQ (parameters[i]->getValue(), expected) << i;
        EXPECT_EQ (parameters[i]->getDefaultValue(), expected) << i;
        EXPECT_TRUE (parameters[i]->getName (32).isEmpty());
        EXPECT_TRUE (parameters[i]->getText (0.5f, 8).isEmpty());
    }

    // The foot switch writes linear gains straight into the volume
    // parameters, +6 dB included; they are kept as written.
    parameters[20]->setValue (1.9952623f);
    EXPECT_EQ (mixer.getParameterValue (20), 1.9952623f);
    EXPECT_EQ (parameters[20]->getValue(), 1.9952623f);

    // A pan recomputes the channel's equal-power gains.
    EXPECT_FLOAT_EQ (mixer.getPanLeftGain (0), 0.70710677f);
    // Pan 0.25 gives about 0.924 on the left and 0.383 on the right; their squares still add up to
    // 1.
    mixer.setParameterValue (1, 0.25f);
    EXPECT_FLOAT_EQ (mixer.getPanLeftGain (0), (float) std::sin (0.75 * juce::MathConstants<double>::halfPi));
    EXPECT_FLOAT_EQ (mixer.getPanRightGain (0), (float) std::sin (0.25 * juce::MathConstants<double>::halfPi));

    // Both indexes lie just outside 0 to 30. Reading 31 gives 0 even after the write of 5.
    mixer.setParameterValue (31, 5.0f);
    mixer.setParameterValue (-1, 5.0f);
    EXPECT_EQ (mixer.getParameterValue (31), 0.0f);
}

TEST (PatchMixer, SoloAndMuteDecideWhichChannelsSound)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, float>> settings;
        std::array<bool, 6> sounding;
    };

    // Setting indexes are 4 * channel + 2 for mute and + 3 for solo, so 18 is the mute of channel
    // 4 and 23 the solo of the guitar. As soon as one channel is soloed, only soloed channels
    // sound, whatever their mutes say; a solo of 0.2 already counts.
    const Case cases[] = {
        { "defaults",                    {},                                     { true, true, true, true, true, true } },
        { "a mute of 0.5 mutes",         { { 4 * 3 + 2, 0.5f } },                { true, true, true, false, true, true } },
        { "mute 1 on sound 2 and hold",  { { 4 * 1 + 2, 1.0f }, { 18, 1.0f } },  { true, false, true, true, false, true } },
        { "solo beats its own mute",     { { 3, 1.0f }, { 4 * 2 + 2, 1.0f }, { 4 * 2 + 3, 1.0f } },
                                                                                 { true, false, true, false, false, false } },
        { "solo on the guitar only",     { { 23, 0.2f } },                       { false, false, false, false, false, true } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MixerRig rig;

        for (auto& s : c.settings)
            rig.mixer.setParameterValue (s.first, s.second);

        const auto out = rig.settle();
        double left = 0, right = 0;

        for (int ch = 0; ch < 5; ++ch)
        {
            if (c.sounding[(size_t) ch])
            {
                // Even inputs feed only the left side and odd ones only the right. Volume is 1 and
                // pan is centred, so centre is the whole gain.
                left += rig.inputs[2 * ch] * centre;
                right += rig.inputs[2 * ch + 1] * centre;
            }
        }

        EXPECT_NEAR (out[0], left, 1.0e-6);
        EXPECT_NEAR (out[1], right, 1.0e-6);
        EXPECT_NEAR (out[2], c.sounding[5] ? rig.inputs[10] * centre : 0.0, 1.0e-6);
        EXPECT_NEAR (out[3], c.sounding[5] ? rig.inputs[11] * centre : 0.0, 1.0e-6);
    }
}

TEST (PatchMixer, MasterSectionFinalVolumeAndGuitarBypass)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, float>> settings;
        double synth, guitar;     // expected factors on the synth sum and the guitar pair
    };

    // The synth factor is volume * scale * final volume, or 0 when muted: 0.8 * 0.5 = 0.4, and 0.8
    // with the scale switched off. With bypass on, the guitar skips the master's volume and mute
    // and keeps only the final volume. Unlike a channel mute, a master mute of 0.5 does not mute.
    const Case cases[] = {
        { "master volume",                 { { 24, 0.5f } },                         0.5, 0.5 },
        { "master mute 0.5 does not mute", { { 25, 0.5f } },                         1.0, 1.0 },
        { "master mute",                   { { 25, 1.0f } },                         0.0, 0.0 },
        { "output mute",                   { { 30, 1.0f } },                         0.0, 0.0 },
        { "guitar bypasses a muted master",{ { 25, 1.0f }, { 26, 1.0f }, { 29, 0.5f } }, 0.0, 0.5 },
        { "guitar follows master x final", { { 24, 0.5f }, { 29, 0.5f } },           0.25, 0.25 },
        { "bypass follows final only",     { { 24, 0.5f }, { 29, 0.5f }, { 26, 0.3f } }, 0.25, 0.5 },
        { "master scale applies",          { { 24, 0.8f }, { 27, 0.5f } },           0.4, 0.4 },
        { "scale off removes the scale",   { { 24, 0.8f }, { 27, 0.5f }, { 28, 0.0f } }, 0.8, 0.8 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MixerRig rig;

        for (auto& s : c.settings)
            rig.mixer.setParameterValue (s.first, s.second);

        const auto out = rig.settle();
        double sum = 0;

        // The left inputs 0.01, 0.03, 0.05, 0.07 and 0.09 add up to 0.25, so the unscaled sum is
        // about 0.177.
        for (int ch = 0; ch < 5; ++ch)
            sum += rig.inputs[2 * ch] * centre;

        EXPECT_NEAR (out[0], sum * c.synth, 1.0e-6);
        EXPECT_NEAR (out[2], rig.inputs[10] * centre * c.guitar, 1.0e-6);
        EXPECT_NEAR (out[3], rig.inputs[11] * centre * c.guitar, 1.0e-6);
    }
}

TEST (PatchMixer, PanZeroAndOneKeepOneSide)
{
    MixerRig rig;

    // The guitar needs no mute here, because it never reaches outputs 0 and 1.
    for (int c = 0; c < 5; ++c)
        rig.mixer.setParameterValue (4 * c + 2, c == 0 ? 0.0f : 1.0f);   // only sound 1 heard

    rig.mixer.setParameterValue (1, 0.0f);
    auto out = rig.settle();
    // Compared exactly: at pan 0 the left gain has to be 1 itself, not merely close to it.
    EXPECT_EQ (out[0], rig.inputs[0]);
    EXPECT_EQ (out[1], 0.0f);

    rig.mixer.setParameterValue (1, 1.0f);
    out = rig.settle();
    EXPECT_NEAR (out[0], 0.0f, 1.0e-9);
    EXPECT_EQ (out[1], rig.inputs[1]);
}

TEST (PatchMixer, GainsRampAtTheirOwnRates)
{
    // Channel gains move 1.0 per 0.05 s (2,205 samples), the master 1.0 per 0.2 s (8,820).
    MixerRig rig;
    rig.mixer.setParameterValue (1, 0.0f);
    // With the guitar panned hard left its left gain is 1, so the mute below has the full 1.0 to
    // travel.
    rig.mixer.setParameterValue (21, 0.0f);
    rig.settle();

    // Index of the first sample rendered after the changes below.
    const size_t start = rig.history[0].size();
    rig.mixer.setParameterValue (25, 1.0f);   // master mute: the synth sum ramps over 8,820 samples
    rig.mixer.setParameterValue (22, 1.0f);   // guitar channel mute: ramps over 2,205 samples
    rig.render (9000);

    // Sample k after the change has the gain 1 - k / 2205, so 2204 is the last one above zero. The
    // guitar follows the master mute as well, but that ramp is still at about 0.75 here, so the
    // zero at 2205 comes from the channel's own ramp.
    EXPECT_GT (rig.history[2][start + 2204], 0.0f);
    EXPECT_EQ (rig.history[2][start + 2205], 0.0f);
    EXPECT_GT (rig.history[0][start + 8819], 0.0f);
    EXPECT_EQ (rig.history[0][start + 8820], 0.0f);

    // Strictly falling from sample to sample: a gain that moved only once per block would show up
    // as a plateau.
    for (size_t i = start + 1; i < start + 8820; ++i)
        ASSERT_LT (rig.history[0][i], rig.history[0][i - 1]) << i - start;
}

TEST (PatchMixer, LevelsFollowEachInputBeforeTheMaster)
{
    MixerRig rig;
    // The master is at a quarter, yet the levels expected below do not contain that factor: they
    // are measured after the channel gain and before the master.
    rig.mixer.setParameterValue (24, 0.25f);
    rig.settle();

    for (int c = 0; c < 12; ++c)
    {
        // A steady input holds its level within one step of decay.
        const double expected = rig.inputs[c] * centre;
        EXPECT_NEAR (rig.mixer.getInputLevel (c), expected, expected * 1.0e-4) << c;
    }

    PatchGraphSlots slots;
    slots.setMixer (&rig.mixer);

    struct Case { int mixerChannel, side, input; };
    // Mixer channels 0 to 4 are the synth channels and 6 is the guitar, on inputs 10 and 11. Side
    // 0 is left and another value, such as 7, is right. Channel 5 is the master, which has no
    // level and reads as 0.
    const Case cases[] = { { 0, 0, 0 }, { 0, 1, 1 }, { 3, 0, 6 }, { 4, 1, 9 }, { 6, 0, 10 }, { 6, 7, 11 } };

    for (auto& c : cases)
        EXPECT_EQ (slots.getMixerLevel (c.mixerChannel, c.side), rig.mixer.getInputLevel (c.input)) << c.mixerChannel;

    EXPECT_EQ (slots.getMixerLevel (5, 0), 0.0f);
    EXPECT_EQ (slots.getMixerLevel (7, 0), 0.0f);

    rig.mixer.reset();

    for (int c = 0; c < 12; ++c)
        EXPECT_EQ (rig.mixer.getInputLevel (c), 0.0f);
}

TEST (PatchMixer, SlotTableMapsChannelsAndKindsToParameters)
{
    PatchMixer mixer;
    PatchGraphSlots slots;
    slots.setMixer (&mixer);

    struct Case { int mixerChannel, kind, parameter; };
    // For channels 0 to 4 the parameter is 4 * channel + kind, so channel 3, kind 2 is 14. Channel
    // 6 starts at 20. Channel 5 is the master, where kind 0 is the volume (24) and kind 2 the mute
    // (25).
    const Case cases[] = { { 0, 0, 0 }, { 0, 3, 3 }, { 2, 1, 9 }, { 3, 2, 14 }, { 4, 0, 16 }, { 4, 3, 19 },
                           { 6, 0, 20 }, { 6, 3, 23 }, { 5, 0, 24 }, { 5, 2, 25 } };

    float value = 0.1f;

    for (auto& c : cases)
    {
        // A new value for each case, so that one left over from an earlier write cannot pass.
        value += 0.05f;
        slots.setMixerParameter (c.mixerChannel, c.kind, value);
        EXPECT_EQ (mixer.getParameterValue (c.parameter), value) << c.mixerChannel << "/" << c.kind;
        EXPECT_EQ (slots.getMixerParameter (c.mixerChannel, c.kind), value);
    }

    // The master scale can be set through the table but not read back.
    slots.setMixerParameter (5, 4, 0.7f);
    EXPECT_EQ (mixer.getParameterValue (27), 0.7f);
    EXPECT_EQ (slots.getMixerParameter (5, 4), 0.0f);

    // Other combinations change nothing.
    juce::MemoryBlock before, after;
    slots.getMixerState (before);

    // Plain arithmetic would take channel 0, kind 4 to parameter 4 and channel 6, kind -1 to
    // parameter 19, both of which belong to another channel.
    for (auto [channel, kind] : { std::pair<int, int> { 5, 1 }, { 5, 3 }, { 7, 0 }, { -1, 0 }, { 0, 4 }, { 6, -1 } })
    {
        slots.setMixerParameter (channel, kind, 0.99f);
        EXPECT_EQ (slots.getMixerParameter (channel, kind), 0.0f);
    }

    slots.getMixerState (after);
    EXPECT_EQ (before, after);
    // The stored state covers only parameters 0 to 25, so equal states say nothing about these
    // two; they must still have their defaults.
    EXPECT_EQ (mixer.getParameterValue (26), 0.0f);
    EXPECT_EQ (mixer.getParameterValue (28), 1.0f);
}

TEST (PatchMixer, StateKeepsTheTwentySixStoredValues)
{
    PatchMixer source;

    // The tiny last term gives the values low-order digits, so the exact comparison below fails if
    // the text form loses float precision.
    for (int i = 0; i < 31; ++i)
        source.setParameterValue (i, 0.01f + 0.03125f * (float) i + 1.0e-7f * (float) i);

    juce::MemoryBlock state;
    source.getStateInformation (state);

    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PATCHMIXERSETTINGS");
    // One attribute per stored parameter, in index order: 17 is 4 * 4 + 1, the pan of the fifth
    // channel.
    ASSERT_EQ (xml->getNumAttributes(), 26);
    EXPECT_EQ (xml->getAttributeName (0), "channel1Volume");
    EXPECT_EQ (xml->getAttributeName (17), "channelHoldPan");
    EXPECT_EQ (xml->getAttributeName (23), "channelVgrSolo");
    EXPECT_EQ (xml->getAttributeName (25), "masterMute");

    PatchMixer restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());

    for (int i = 0; i < 26; ++i)
        EXPECT_EQ (restored.getParameterValue (i), source.getParameterValue (i)) << i;

    for (int i = 26; i < 31; ++i)
        EXPECT_EQ (restored.getParameterValue (i), PatchMixer::getDefaultParameterValue (i)) << "not stored: " << i;

    // The pan gains are derived from the pan parameter and not stored, so reading a state has to
    // recompute them.
    EXPECT_EQ (restored.getPanLeftGain (2), source.getPanLeftGain (2));

    // A tag in another case is read; a missing attribute takes its default.
    juce::XmlElement partial ("patchMixerSettings");
    partial.setAttribute ("channel2Pan", 0.0);
    juce::MemoryBlock partialState;
    juce::AudioProcessor::copyXmlToBinary (partial, partialState);
    // This mixer still holds the values restored above, so the defaults expected below show that
    // absent attributes are reset rather than left alone.
    restored.setStateInformation (partialState.getData(), (int) partialState.getSize());
    EXPECT_EQ (restored.getParameterValue (5), 0.0f);
    EXPECT_EQ (restored.getPanLeftGain (1), 1.0f);
    EXPECT_EQ (restored.getParameterValue (0), 1.0f);
    EXPECT_EQ (restored.getParameterValue (24), 1.0f);
}

TEST (PatchMixer, ForeignDataChangeNothingAndTheStoredDefaultReads)
{
    PatchMixer mixer;
    mixer.setParameterValue (0, 0.3f);

    juce::MemoryBlock other;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("PATCHSWITCHERSETTINGS"), other);

    // Another processor's tag, eight bytes that are no XML block, and no data at all.
    for (auto& block : { other, juce::MemoryBlock ("garbage!", 8), juce::MemoryBlock() })
    {
        mixer.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (mixer.getParameterValue (0), 0.3f);
    }

    // The block every default patch carries (written without an XML
    // declaration) reads as all channels open except the muted guitar.
    const auto& defaults = PatchMixerState::getDefaultState();
    mixer.setStateInformation (defaults.getData(), (int) defaults.getSize());

    // Index 22 is 4 * 5 + 2, the guitar's mute. Parameter 0 also goes back from 0.3 to its
    // default.
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ (mixer.getParameterValue (i), i == 22 ? 1.0f : PatchMixer::getDefaultParameterValue (i)) << i;

    // What the mixer writes compares equal to it, key by key.
    juce::MemoryBlock written;
    mixer.getStateInformation (written);
    EXPECT_FALSE (PatchMixerState::keysDiffer (written, defaults));
}

TEST (PatchMixer, StateTextThatWouldHarmTheParserChangesNothing)
{
    // States come from patch and library files. JUCE's own parser loops for
    // ever on the first two texts and reads past the end of the third.
    const std::string texts[] = {
        "<PATCHMIXERSETTINGS channel1Volume=\"0.5\"><x\xff<?\xc4\xc0\xc0\xc0?\?>",
        "<PATCHMIXERSETTINGS><?a b=\"_arm Pa?>d\" c=\"3\"</PATCHMIXERSETTINGS>",
        "<PATCHMIXERSETTINGS channel1Volume=\"0.5\"/><!--\xe2\x82",
    };

    PatchMixer mixer;
    mixer.setParameterValue (0, 0.3f);

    for (auto& text : texts)
    {
        juce::MemoryOutputStream state;
        // The layout JUCE uses for XML in a binary block: a leading number, the length of the
        // text, then the text itself.
        state.writeInt (0x21324356);
        state.writeInt ((int) text.size());
        state.write (text.data(), text.size());

        mixer.setStateInformation (state.getData(), (int) state.getDataSize());
        // Two of the texts set channel1Volume to 0.5 in their opening tag. It must not be applied:
        // a text is taken as a whole or not at all.
        EXPECT_EQ (mixer.getParameterValue (0), 0.3f) << text;
    }

    // Text that ends early at a zero byte is read up to it, as before.
    juce::MemoryOutputStream early;
    const std::string shortText ("<PATCHMIXERSETTINGS channel1Volume=\"0.25\"/>");
    early.writeInt (0x21324356);
    // The six extra bytes are the zero, the four letters of "junk" and the literal's own
    // terminating zero. The stated length covers them, but reading ends at the first zero.
    early.writeInt ((int) shortText.size() + 6);
    early.write (shortText.data(), shortText.size());
    early.write ("\0junk", 6);
    mixer.setStateInformation (early.getData(), (int) early.getDataSize());
    EXPECT_EQ (mixer.getParameterValue (0), 0.25f);
}
