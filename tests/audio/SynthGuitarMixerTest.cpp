/*
 * Feeds a four-input, two-output mixer constant levels and checks its output, switching modes
 * either directly or through a GuitarStatus. The rig keeps the output samples of all its render
 * calls in one running history, so a test can note the history's size before a switch and index
 * from there to find where the gain change ends. Constant input means that a differing output
 * sample can only come from a gain.
 */
#include <gtest/gtest.h>

#include "device/models/GuitarStatus.h"
#include "audio/graphs/SynthGuitarMixer.h"

namespace
{
    constexpr int blockSize = 64;
    // These levels, and the right pair's 0.125 and 0.0625, are sums of powers of two, so results
    // such as 0.5 + 0.25 = 0.75 are exact in float and can be compared with EXPECT_EQ.
    constexpr float synthLevel = 0.5f, guitarLevel = 0.25f;

    /** A prepared mixer with constant synth and guitar inputs (left only;
        the right pair carries other levels).
    */
    struct GuitarMixerRig
    {
        explicit GuitarMixerRig (GuitarStatus* status = nullptr) : mixer (status)
        {
            mixer.setPlayConfigDetails (4, 2, 44100.0, blockSize);
            mixer.prepareToPlay (44100.0, blockSize);
        }

        void render (int blocks)
        {
            juce::AudioBuffer<float> buffer (4, blockSize);
            juce::MidiBuffer midi;

            for (int b = 0; b < blocks; ++b)
            {
                // Channels 0 and 1 are the synth pair, 2 and 3 the guitar pair. The mix overwrites
                // channels 0 and 1, so the inputs must be filled again for each block.
                const float in[] = { synthLevel, 0.125f, guitarLevel, 0.0625f };

                for (int c = 0; c < 4; ++c)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (c), in[c], blockSize);

                mixer.processBlock (buffer, midi);

                for (int i = 0; i < blockSize; ++i)
                {
                    left.push_back (buffer.getSample (0, i));
                    right.push_back (buffer.getSample (1, i));
                }

                EXPECT_EQ (buffer.getSample (2, 0), guitarLevel) << "the guitar inputs are left alone";
            }
        }

        SynthGuitarMixer mixer;
        std::vector<float> left, right;
    };
}

TEST (SynthGuitarMixer, TheMixSwitchPicksWhatIsHeard)
{
    struct Case { int mode; float synth, guitar; };
    const Case cases[] = { { 0, 1, 1 }, { 1, 0, 1 }, { 2, 1, 0 }, { 3, 1, 1 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        GuitarMixerRig rig;
        rig.render (10);
        EXPECT_EQ (rig.left.back(), synthLevel + guitarLevel);

        const size_t start = rig.left.size();
        rig.mixer.mixSwitchChanged (c.mode);
        EXPECT_EQ (rig.mixer.getMode(), c.mode);
        // 40 blocks of 64 are 2,560 samples, enough to pass the 2,205-sample ramp and hold the
        // target.
        rig.render (40);

        // A gain that moves reaches its target after exactly 2,205 samples.
        const float target = synthLevel * c.synth + guitarLevel * c.guitar;
        // Both gains start at 1, so modes 0 and 3 have nothing to ramp and the sample at offset
        // 2204 is already on target.
        const bool moves = c.synth != 1.0f || c.guitar != 1.0f;
        EXPECT_EQ (rig.left[start + 2204] != target, moves);
        EXPECT_EQ (rig.left[start + 2205], target);
        EXPECT_EQ (rig.left.back(), target);
        EXPECT_EQ (rig.right.back(), 0.125f * c.synth + 0.0625f * c.guitar);
    }
}

TEST (SynthGuitarMixer, AnUnknownModeIsStoredButChangesNoGain)
{
    GuitarMixerRig rig;
    rig.mixer.mixSwitchChanged (1);
    rig.render (40);
    rig.mixer.mixSwitchChanged (7);
    // Long enough for a full ramp, so a gain wrongly moved by mode 7 would show in the last
    // sample.
    rig.render (40);

    EXPECT_EQ (rig.mixer.getMode(), 7);
    EXPECT_EQ (rig.left.back(), guitarLevel) << "still guitar only";
}

TEST (SynthGuitarMixer, ListensToTheStatusModelWhileItLives)
{
    GuitarStatus status;

    {
        GuitarMixerRig rig (&status);
        EXPECT_EQ (rig.mixer.getMode(), 0);
        status.setGuitarState (2);
        EXPECT_EQ (rig.mixer.getMode(), 2);
        rig.render (40);
        EXPECT_EQ (rig.left.back(), synthLevel);
    }

    // Gone from the listener list: telling the status model again is harmless.
    status.setGuitarState (1);

    // Without a status model the mode stays 0, even though the status above now holds 1.
    GuitarMixerRig alone;
    alone.render (40);
    EXPECT_EQ (alone.mixer.getMode(), 0);
    EXPECT_EQ (alone.left.back(), synthLevel + guitarLevel);
}

TEST (SynthGuitarMixer, OutputLevelsDecayAndReset)
{
    GuitarMixerRig rig;
    rig.render (4);
    // A steady output holds its level within one sample's decay.
    EXPECT_NEAR (rig.mixer.getLevel (0), synthLevel + guitarLevel, 1.0e-4);
    EXPECT_NEAR (rig.mixer.getLevel (1), 0.125f + 0.0625f, 1.0e-4);
    // Index 2 is past the two outputs and reads 0, although buffer channel 2 carries the guitar's
    // 0.25.
    EXPECT_EQ (rig.mixer.getLevel (2), 0.0f);

    rig.mixer.reset();
    EXPECT_EQ (rig.mixer.getLevel (0), 0.0f);
    EXPECT_EQ (rig.mixer.getLevel (1), 0.0f);

    // Released, it leaves every block alone.
    rig.mixer.releaseResources();
    juce::AudioBuffer<float> buffer (4, blockSize);
    juce::MidiBuffer midi;
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.75f, blockSize);
    rig.mixer.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 10), 0.75f);
}
