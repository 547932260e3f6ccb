/*
 * These tests drive real FaderStripComponent objects against the mixer of a real PatchGraph and
 * check both directions of the link. A fader or mute change goes from the strip through the play
 * model into the mixer, and updateFromMixer() pulls mixer values back onto the controls. The
 * fixture's RecordingPlayModel stands between them, so the graph, current patch and mixer pointer
 * it reports decide whether a strip can write at all. Strips need their size before
 * createControls(), because the controls are laid out from it. The meter is tested alone first,
 * then as part of the master strip.
 */
#include <gtest/gtest.h>

#include "support/EngineTestSupport.h"
#include "device/models/FaderLaw.h"
#include "audio/graphs/PatchGraphSlots.h"
#include "support/RecordingPlayModel.h"
#include "ui/look/MasterFaderLookAndFeel.h"
#include "ui/host/strips/MasterFaderStripComponent.h"

#include <cmath>

using juce::Colour;

namespace
{
    const juce::String infinity = juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e dB"));

    /** A strip of any mixer channel with nothing but its fader and mute button. */
    class ChannelStrip : public FaderStripComponent
    {
    public:
        using FaderStripComponent::FaderStripComponent;

        // Reads getWidth() and getHeight() once, so the strip must have been sized before. At 60
        // by 400 the fader gets 52 by 340 pixels. Listeners are attached before refresh().
        void createControls() override
        {
            muteButton.setClickingTogglesState (true);
            muteButton.addListener (this);
            addAndMakeVisible (muteButton);

            fader = std::make_unique<Fader> (new KVFaderLookAndFeel());
            fader->addListener (this);
            fader->setTextBoxStyle (juce::Slider::TextBoxAbove, true, 50, 20);
            fader->setBoundsAndRange (4, 30, getWidth() - 8, getHeight() - 60);
            addAndMakeVisible (*fader);
            refresh();
        }
    };

    /** A loaded patch graph whose mixer is the current patch's, reached
        through the play model as the strips reach it.
    */
    class FaderStripTest : public KVTestFixture
    {
    protected:
        // The graph is built after the base fixture is up, and the play model is pointed at its
        // mixer last. The current patch, the graph flag and the mixer pointer must all be set for
        // a strip to reach the mixer; a later test takes them away one by one.
        void SetUp() override
        {
            KVTestFixture::SetUp();
            graph = std::make_unique<PatchGraph> (&context, slots);
            playModel.currentPatch = &patch;
            playModel.cacheIndex = 3;
            playModel.hasGraph = true;
            playModel.mixer = graph->getMixer();
        }

        void TearDown() override
        {
            // The graph goes before the base fixture is torn down, the reverse of the order in
            // SetUp().
            graph = nullptr;
            KVTestFixture::TearDown();
        }

        PatchMixer& mixer()     { return *graph->getMixer(); }

        std::unique_ptr<MasterFaderStripComponent> makeMaster()
        {
            // The order matters: the size comes first, since createControls() places the fader and
            // meter inside it.
            auto strip = std::make_unique<MasterFaderStripComponent> (&context, &playModel, "Master");
            strip->setSize (65, 420);
            strip->createControls();
            return strip;
        }

        SettingsContext context;
        PatchGraphSlots slots;
        std::unique_ptr<PatchGraph> graph;
        Patch patch;
        RecordingPlayModel playModel;
    };
}

TEST (StripMeter, SegmentColoursAndTheLitRule)
{
    StripMeter meter;

    // Both splits follow the same proportions: 36 gives a half, a third and a sixth, and 19 gives
    // the nearest whole numbers that still add up to 19.
    struct Count { int segments, green, yellow, red; };
    for (auto c : { Count { 36, 18, 12, 6 }, Count { 19, 10, 6, 3 } })
    {
        meter.setSegmentCount (c.segments);
        ASSERT_EQ (meter.getSegmentCount(), c.segments);
        int n[3] = {};
        for (int i = 0; i < c.segments; ++i)
        {
            const auto colour = meter.getSegmentColour (i);
            // Counts by exact colour; whatever is neither pure green nor pure yellow lands in the
            // red bin.
            n[colour == Colour (0xff008000) ? 0 : colour == Colour (0xffffff00) ? 1 : 2]++;
            // Colours rise from green through yellow to red, bottom first.
            if (i > 0)
            {
                // Green has a red part of 0 while yellow and red have 255, so a green segment
                // above a yellow or red one fails here.
                EXPECT_GE (colour.getRed(), meter.getSegmentColour (i - 1).getRed());
            }
        }
        EXPECT_EQ (n[0], c.green);
        EXPECT_EQ (n[1], c.yellow);
        EXPECT_EQ (n[2], c.red);
    }

    // 19 segments: level 0 lights none, 0.5 the ten lowest, 1 all; levels clamp.
    struct Lit { double level; int count; };
    // The meter still has 19 segments from the last pass above. At 0.5 the tenth segment starts at
    // 9/19 = 0.474, below the level, and the eleventh at 10/19 = 0.526, above it, so ten are lit.
    for (auto c : { Lit { 0.0, 0 }, Lit { 0.5, 10 }, Lit { 1.0, 19 }, Lit { 2.0, 19 }, Lit { -1.0, 0 } })
    {
        meter.setLevel (c.level);
        int lit = 0;
        for (int i = 0; i < 19; ++i)
        {
            lit += meter.isSegmentLit (i);
            if (i > 0 && meter.isSegmentLit (i))
            {
                // A lit segment needs a lit one below it, so the lit part is one unbroken run from
                // the bottom.
                EXPECT_TRUE (meter.isSegmentLit (i - 1));
            }
        }
        EXPECT_EQ (lit, c.count) << c.level;
    }

    // Painted: a lit segment in its colour, an unlit one dark and translucent.
    meter.setSize (12, 19 * 6);
    // Each segment is 6 pixels high, counted from the bottom. Three pixels up is the middle of
    // segment 0, which is lit; 63 pixels up is the middle of segment 10, the first unlit one at
    // this level.
    meter.setLevel (0.5);
    const auto image = meter.createComponentSnapshot (meter.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (6, meter.getHeight() - 3), Colour (0xff008000));
    EXPECT_EQ (image.getPixelAt (6, meter.getHeight() - 6 * 10 - 3).getAlpha(), 0x4c);
    EXPECT_EQ (image.getPixelAt (6, meter.getHeight() - 1).getAlpha(), 0);   // the one-pixel gap of segment 0

    // The level is still 0.5, so the pixel that was green a moment ago proves that a disabled
    // meter paints nothing.
    meter.setEnabled (false);
    EXPECT_EQ (meter.createComponentSnapshot (meter.getLocalBounds()).getPixelAt (6, meter.getHeight() - 3).getAlpha(), 0);
}

TEST_F (FaderStripTest, MixerGainsSetTheFaderAndFaderMovesWriteGains)
{
    auto strip = std::make_unique<ChannelStrip> (&context, &playModel, 0, "Sound 1");
    strip->setSize (60, 400);
    strip->createControls();
    auto& fader = *strip->getFader();

    struct Case { float gain; double position; };
    // As decibels these gains are 0, -60, silence and +6. Position 5/6 is unity gain and the top
    // of the travel is +6 dB, so -60 dB sits at about 1/12.
    for (auto c : { Case { 1.0f, 5.0 / 6.0 }, Case { 0.001f, 0.0833 }, Case { 0.0f, 0.0 }, Case { 1.9952623f, 1.0 } })
    {
        mixer().setParameterValue (0, c.gain);
        // Setting the mixer parameter directly does not go through the strip, so the strip has to
        // be told to read it.
        strip->updateFromMixer();
        EXPECT_NEAR (fader.getValue(), c.position, 1e-4) << c.gain;
    }

    mixer().setParameterValue (0, 0.0f);
    strip->updateFromMixer();
    EXPECT_EQ (fader.getTextFromValue (fader.getValue()), infinity);

    // Moving the fader writes the gain of its decibels, and the play model
    // keeps the mixer's new state in the patch.
    struct Move { double position; float gain; };
    for (auto m : { Move { 1.0, 1.9952623f }, Move { Fader::zeroDecibelPosition, 1.0f }, Move { 0.5, 0.25118864f }, Move { 0.0, 0.0f } })
    {
        // The count is taken before each move to show that one move causes exactly one capture.
        // Every position differs from the previous one, which matters because a slider does not
        // notify for an unchanged value.
        const int captures = playModel.mixerCaptures;
        // Synchronous notification runs the listener before setValue() returns, so the gain can be
        // checked on the next line.
        fader.setValue (m.position, juce::sendNotificationSync);
        EXPECT_NEAR (mixer().getParameterValue (0), m.gain, 1e-5f) << m.position;
        EXPECT_EQ (playModel.mixerCaptures, captures + 1) << m.position;
    }

    // The result is exactly 0, not the 0.00001 that -100 dB would give by plain conversion: the
    // bottom of the fader law means silence.
    strip->setVolumeDecibels (-100.0f);
    EXPECT_EQ (mixer().getParameterValue (0), 0.0f);
    strip->setVolumeDecibels (-6.0f);
    EXPECT_NEAR (mixer().getParameterValue (0), 0.5011872f, 1e-6f);
}

TEST_F (FaderStripTest, EachChannelDrivesItsOwnParameters)
{
    struct Case { int channel, volume, mute; };
    // Mute lies two places after volume for the ordinary channels. The master, channel 5, breaks
    // the pattern with 24 and 25, and channel 6 takes the group at 20.
    const Case cases[] = { { 0, 0, 2 }, { 1, 4, 6 }, { 2, 8, 10 }, { 3, 12, 14 }, { 4, 16, 18 }, { 5, 24, 25 }, { 6, 20, 22 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.channel);
        // A new graph per channel brings back the default values. The old one is released before
        // its successor is built, and the play model must then be given the new mixer.
        graph = nullptr;
        graph = std::make_unique<PatchGraph> (&context, slots);
        playModel.mixer = graph->getMixer();

        std::unique_ptr<FaderStripComponent> strip;
        if (c.channel == 5)
            strip = makeMaster();
        else
        {
            strip = std::make_unique<ChannelStrip> (&context, &playModel, c.channel, "s");
            strip->setSize (60, 400);
            strip->createControls();
        }

        strip->getFader()->setValue (1.0, juce::sendNotificationSync);
        strip->getMuteButton().setToggleState (true, juce::sendNotificationSync);

        // Every parameter is compared, not just the two expected to change, so a strip that also
        // wrote to another channel would fail.
        for (int i = 0; i < PatchMixer::numStateParameters; ++i)
        {
            const float expected = i == c.volume ? 1.9952623f : i == c.mute ? 1.0f : PatchMixer::getDefaultParameterValue (i);
            EXPECT_NEAR (mixer().getParameterValue (i), expected, 1e-5f) << i;
        }

        // Unmuting writes 0; the mixer's own mute shows on the button.
        strip->getMuteButton().setToggleState (false, juce::sendNotificationSync);
        EXPECT_EQ (mixer().getParameterValue (c.mute), 0.0f);
        mixer().setParameterValue (c.mute, 1.0f);
        strip->updateFromMixer();
        EXPECT_TRUE (strip->getMuteButton().getToggleState());
    }

    // The master has no pan or solo; a channel outside 0..6 has nothing.
    auto master = makeMaster();
    EXPECT_EQ (master->getParameterIndex (PatchMixer::panOffset), -1);
    EXPECT_EQ (master->getParameterIndex (PatchMixer::soloOffset), -1);
    ChannelStrip outside (&context, &playModel, 7, "x");
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_EQ (outside.getParameterIndex (kind), -1);
}

TEST_F (FaderStripTest, WithoutACurrentPatchGraphNothingChanges)
{
    auto strip = makeMaster();
    const auto storedBefore = patch.getMixerState();

    // The mute button is flipped rather than set, so each call is a real change and notifies.
    auto moveEverything = [&]
    {
        strip->getFader()->setValue (1.0, juce::sendNotificationSync);
        strip->getMuteButton().setToggleState (! strip->getMuteButton().getToggleState(), juce::sendNotificationSync);
        strip->setVolumeDecibels (-12.0f);
        strip->storeMixerState();
    };

    // Each pass removes one link: 0 the graph flag, 1 the current patch, 2 the mixer pointer. The
    // other two stay in place, so each is shown to be required by itself.
    for (int missing = 0; missing < 3; ++missing)
    {
        SCOPED_TRACE (missing);
        playModel.hasGraph = missing != 0;
        playModel.currentPatch = missing != 1 ? &patch : nullptr;
        playModel.mixer = missing != 2 ? graph->getMixer() : nullptr;
        moveEverything();

        // mixer() goes through the graph and not the play model, so it still reads the real mixer
        // when the model offers none.
        EXPECT_EQ (mixer().getParameterValue (24), 1.0f);
        EXPECT_EQ (mixer().getParameterValue (25), 0.0f);
        EXPECT_EQ (patch.getMixerState(), storedBefore);
    }

    // A strip without a play model is just as quiet.
    MasterFaderStripComponent lone (&context, nullptr, "Master");
    lone.setSize (65, 420);
    lone.createControls();
    lone.getFader()->setValue (0.2, juce::sendNotificationSync);
    EXPECT_EQ (mixer().getParameterValue (24), 1.0f);
}

TEST_F (FaderStripTest, MasterLayoutAndMeterFromTheMixerLevels)
{
    auto strip = makeMaster();
    EXPECT_EQ (strip->getChannel(), 5);
    // From a strip of 65 by 420: the width of 57 leaves 4 pixels on either side, and the fader
    // height is 420 - 60 = 360. The meter's 216 pixels are 36 segments of 6.
    EXPECT_EQ (strip->getMuteButton().getBounds(), juce::Rectangle<int> (4, 4, 57, 28));
    EXPECT_EQ (strip->getFader()->getBounds(), juce::Rectangle<int> (4, 36, 57, 360));
    EXPECT_EQ (strip->getMeter().getBounds(), juce::Rectangle<int> (8, 74, 12, 216));
    EXPECT_EQ (strip->getMeter().getSegmentCount(), 36);
    EXPECT_EQ (strip->getTitleLabel().getText(), "Master");
    EXPECT_TRUE (dynamic_cast<MasterFaderLookAndFeel*> (&strip->getFader()->getFaderLookAndFeel()) != nullptr);

    // Levels on the fader law's scale: 1 is 0 dB, 5/6 of the way up.
    struct Case { double level, position; };
    // A level of 4 is about +12 dB, beyond the +6 dB top, so it is held at 1.
    for (auto c : { Case { 1.0, 5.0 / 6.0 }, Case { 0.001, 0.0833 }, Case { 0.0, 0.0 }, Case { 4.0, 1.0 } })
    {
        strip->setMeterLevel (c.level);
        EXPECT_NEAR (strip->getMeter().getLevel(), c.position, 1e-4) << c.level;
    }

    // The master has no input level of its own in the mixer.
    strip->setMeterLevel (0.3);
    strip->updateMeterFromMixer();
    EXPECT_EQ (strip->getMeter().getLevel(), 0.0);
}

TEST_F (FaderStripTest, TheScaleShowsOnlyBesideAnEnabledFaderButTheMeterWellAlways)
{
    auto strip = makeMaster();
    const auto& meter = strip->getMeter();

    // Counts bright pixels in a band 10 wide that begins 2 pixels inside the meter's right edge,
    // where the scale marks are drawn. It reaches slightly above and below the meter to include
    // the end marks.
    auto lightPixelsInScale = [&] (const juce::Image& image)
    {
        int n = 0;
        for (int y = meter.getY() - 6; y < meter.getBottom() + 10; ++y)
            for (int x = meter.getRight() - 2; x < meter.getRight() + 8; ++x)
                n += image.getPixelAt (x, y).getBrightness() > 0.6f;
        return n;
    };

    for (bool enabled : { true, false })
    {
        strip->getFader()->setFaderEnabled (enabled);
        const auto image = strip->createComponentSnapshot (strip->getLocalBounds());
        EXPECT_EQ (lightPixelsInScale (image) > 0, enabled);

        // The meter well's dark body behind the meter, in place of the panel's grey.
        const auto well = image.getPixelAt (6, meter.getY() + 100);
        // The sampled x of 6 is two pixels left of the meter, which starts at 8, so this sees the
        // well and not a segment.
        EXPECT_LT (well.getBrightness(), 0.15f) << enabled;
    }
}
