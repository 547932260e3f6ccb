/*
 * Tests the mixer strips of instrument and effect slots against the fixture's patches and a real
 * mixer. Each test selects a patch by name, builds its strips with makeStrip(), then drives the
 * controls or reads them back. Values go from a control to the mixer through its change
 * notification, and come back when a test calls updateFromMixer() or updateMeterFromMixer(). The
 * strips share the fixture's model and its context, which holds the open plug-in window that a
 * strip may close. Slot 5 stands for the effect throughout, and slot 0 for the hold sound.
 */
#include "PluginStripTestFixture.h"

#include "ui/host/strips/EffectStripComponent.h"
#include "ui/host/strips/InstrumentStripComponent.h"

using juce::Colour;

namespace
{
    /** A strip whose open plug-in window says it belongs to a given patch. */
    class WindowAwareStrip : public InstrumentStripComponent
    {
    public:
        using InstrumentStripComponent::InstrumentStripComponent;
        // Set by the test at any time. Left empty, it stands for a window that belongs to no
        // patch.
        juce::String windowPatchName;

    protected:
        juce::String getOpenPluginWindowPatchName() override    { return windowPatchName; }
    };

    // Builds a strip of any type from its constructor arguments and gives it its controls, so
    // callers can use them at once. The bounds in the layout test hold for 62 x 340 only, so a new
    // size here means new numbers there.
    template <typename Strip, typename... Args>
    std::unique_ptr<Strip> makeStrip (Args&&... args)
    {
        auto strip = std::make_unique<Strip> (std::forward<Args> (args)...);
        strip->setSize (62, 340);
        strip->createControls();
        return strip;
    }

    const char* const instrumentNone  = "Click to select an instrument or manage instrument plugins.";
    const char* const effectNone      = "Click to select an effect or manage effect plugins.";
}

TEST_F (PluginStripTest, TooltipsBlinkingAndEnablingFollowTheSlotsPlugin)
{
    // One row per state of a slot. The enabled flag is about the fader, pan knob, mute, solo and
    // meter, not the selection button. An empty instrument slot disables them, while an empty
    // effect slot and a missing or crashed plug-in leave them enabled.
    struct Case { const char* patch; int slot; const char* text; const char* tooltip; bool blinking, enabled; };
    const Case cases[] = {
        { "Full", 1, "KVTestSynth",
          "Double-click to open plugin window, or click and hold to select a different instrument or manage instrument plugins.", false, true },
        { "Full", 0, "Hardware Synth Plugin",
          "Double-click to open plugin window, or click and hold to select a different instrument or manage instrument plugins.", false, true },
        { "Full", 5, "KVTestSynth",
          "Double-click to open plugin window, or click and hold to select a different effect or manage effect plugins.", false, true },
        { "Missing", 1, "Gone", "Plugin is not found. Double-click to manage instrument plugins.", true, true },
        { "Missing", 5, "GoneFx", "Plugin is not found. Double-click to manage effect plugins.", true, true },
        { "Crashed", 1, "Crasher", "Plugin is disabled due to a crash. Double-click to manage instrument plugins.", true, true },
        { "Empty", 2, "None", instrumentNone, false, false },
        { "Empty", 5, "None", effectNone, false, true },
        { "Hw", 1, "Hardware Synth Plugin",
          "This is a hardware patch. Double-click to open hardware synth plugin window, or click and hold to disable this plugin.", false, true },
        { "Hw", 5, "KVTestSynth",
          "Double-click to open plugin window, or click and hold to select a different effect or manage effect plugins.", false, true },
        { "HwEmpty", 1, "None", "This is a hardware patch. Click to add a hardware synth plugin.", false, false },
        { "HwEmpty", 5, "None", "This is a hardware patch. Currently no support for guitar effects.", false, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.patch) + " slot " + juce::String (c.slot));
        select (c.patch);

        std::unique_ptr<PluginStripComponent> strip;
        if (c.slot == 5)
            strip = makeStrip<EffectStripComponent> (&context(), model, "FX");
        else
            strip = makeStrip<InstrumentStripComponent> (&context(), model, c.slot, "Sound");

        // The blue part of this colour is 0xff, so its brightness is exactly 1.0. That makes the
        // expected values below simple: 1.0 for a filled slot, 0.3 for an empty one.
        strip->getSelectionButton().setSlotColour (Colour (0xff2080ff));
        strip->refresh();
        auto& button = strip->getSelectionButton();

        EXPECT_EQ (button.getButtonText(), c.text);
        EXPECT_EQ (button.getTooltip(), c.tooltip);
        EXPECT_EQ (button.isBlinking(), c.blinking);

        // The casts give the list a single element type, without which the loop would not compile.
        for (juce::Component* control : { (juce::Component*) strip->getFader(), (juce::Component*) strip->getPanKnob(),
                                           (juce::Component*) &strip->getMuteButton(), (juce::Component*) &strip->getSoloButton(),
                                           (juce::Component*) &strip->getMeter() })
            EXPECT_EQ (control->isEnabled(), c.enabled) << control->getName();

        // An empty slot's button is dimmed to brightness 0.3 of the slot colour.
        const auto shown = button.findColour (juce::TextButton::buttonColourId);
        // Wrapping the text in a juce::String compares characters; a bare == on the two C strings
        // would compare pointers.
        EXPECT_NEAR (shown.getBrightness(), juce::String (c.text) == "None" ? 0.3f : 1.0f, 0.01f);
        // Dimming must change the brightness alone, so the hue is the same for empty and filled
        // slots. The tolerance allows for rounding to 8-bit colour parts.
        EXPECT_NEAR (shown.getHue(), Colour (0xff2080ff).getHue(), 0.01f);
    }
}

TEST_F (PluginStripTest, AMissingPluginBlinksRedEveryHalfSecondUntilTheSlotIsFine)
{
    select ("Missing");
    auto strip = makeStrip<InstrumentStripComponent> (&context(), model, 1, "Sound 1");
    auto& button = strip->getSelectionButton();

    // Paints the button into a fresh image on each call and samples the middle of its top row,
    // which lies on the outline. This checks what is really drawn, not just the alert flag.
    auto outline = [&button]
    {
        return button.createComponentSnapshot (button.getLocalBounds()).getPixelAt (button.getWidth() / 2, 0);
    };

    // No refresh() has been called here: a new strip already blinks when its plug-in is missing.
    ASSERT_TRUE (button.isBlinking());
    EXPECT_EQ (outline(), Colour (0xff232323));

    // With a toggle every 500 ms, 650 ms falls after the first and before the second. The next 500
    // ms bring the total to 1150, after the second and before the third, so each check has 150 ms
    // to spare for a late timer.
    KVTestFixture::pumpMessages (650);
    EXPECT_TRUE (button.getButtonLookAndFeel().isAlert());
    EXPECT_EQ (outline(), Colour (0xffff0000));

    KVTestFixture::pumpMessages (500);
    EXPECT_FALSE (button.getButtonLookAndFeel().isAlert());
    EXPECT_EQ (outline(), Colour (0xff232323));

    // A good plug-in stops the blinking with the outline back to dark grey.
    button.timerCallback (PluginSelectionButton::blinkTimer);
    // Calling the timer by hand puts the button in its red phase without a wait. Starting from
    // grey, the outline check after the refresh would pass even if stopping left the colour alone.
    ASSERT_TRUE (button.getButtonLookAndFeel().isAlert());
    select ("Full");
    strip->refresh();
    EXPECT_FALSE (button.isBlinking());
    EXPECT_EQ (outline(), Colour (0xff232323));
}

TEST_F (PluginStripTest, SoloPanMuteAndVolumeDriveTheSlotsChannelOfTheRealMixer)
{
    auto* patch = select ("Full");
    auto& mixer = *currentMixer();

    // The last four fields are mixer parameter indices. For the instrument rows they start at four
    // times the channel: slot 0 is on channel 4, hence 16 to 19. The effect does not follow this,
    // with channel 6 but indices 20 to 23.
    struct Case { int slot, volume, pan, mute, solo; };
    for (auto c : { Case { 0, 16, 17, 18, 19 }, Case { 1, 0, 1, 2, 3 }, Case { 4, 12, 13, 14, 15 }, Case { 5, 20, 21, 22, 23 } })
    {
        SCOPED_TRACE (c.slot);
        std::unique_ptr<PluginStripComponent> strip;
        if (c.slot == 5)
            strip = makeStrip<EffectStripComponent> (&context(), model, "FX");
        else
            strip = makeStrip<InstrumentStripComponent> (&context(), model, c.slot, "Sound");

        auto* knob = strip->getPanKnob();
        knob->setEnabled (true);   // sound 4 of "Full" is empty; its strip is dimmed, but the writes are the same

        // The synchronous notification runs the listeners before the call returns, so the mixer
        // can be read below without pumping messages.
        knob->setValue (0.2, juce::sendNotificationSync);
        strip->getSoloButton().setToggleState (true, juce::sendNotificationSync);
        strip->getMuteButton().setToggleState (true, juce::sendNotificationSync);
        strip->getFader()->setValue (1.0, juce::sendNotificationSync);

        EXPECT_FLOAT_EQ (mixer.getParameterValue (c.pan), 0.2f);
        EXPECT_EQ (mixer.getParameterValue (c.solo), 1.0f);
        EXPECT_EQ (mixer.getParameterValue (c.mute), 1.0f);
        // The top of the fader is +6 dB, and 10^(6/20) = 1.9952623.
        EXPECT_NEAR (mixer.getParameterValue (c.volume), 1.9952623f, 1e-5f);

        // The play model kept the mixer's state in the current patch.
        juce::MemoryBlock state;
        model->getCurrentPatchGraph()->getMixerState (state);
        EXPECT_EQ (patch->getMixerState(), state);

        // A double click on the knob centres it and writes 0.5.
        knob->mouseDoubleClick (mouseEventOn (*knob, 2));
        EXPECT_EQ (knob->getValue(), 0.5);
        EXPECT_EQ (mixer.getParameterValue (c.pan), 0.5f);

        // Solo is now off and the knob stands at 0.5, so the true and 0.9 expected further down
        // must have come from the mixer.
        strip->getSoloButton().setToggleState (false, juce::sendNotificationSync);
        EXPECT_EQ (mixer.getParameterValue (c.solo), 0.0f);

        // And the other way: the mixer's values show on the controls.
        mixer.setParameterValue (c.solo, 1.0f);
        mixer.setParameterValue (c.pan, 0.9f);
        strip->updateFromMixer();
        EXPECT_TRUE (strip->getSoloButton().getToggleState());
        EXPECT_FLOAT_EQ ((float) knob->getValue(), 0.9f);

        // The same mixer serves every row, so its parameters go back to their defaults before the
        // next slot. Otherwise this channel's solo would still be on there.
        for (int index : { c.volume, c.pan, c.mute, c.solo })
            mixer.setParameterValue (index, PatchMixer::getDefaultParameterValue (index));
    }
}

TEST_F (PluginStripTest, MetersShowTheirOwnChannelsLevelBesideTheMasterStrip)
{
    select ("Full");
    auto& mixer = *currentMixer();

    auto hold = makeStrip<InstrumentStripComponent> (&context(), model, 0, "Hold");
    auto sound1 = makeStrip<InstrumentStripComponent> (&context(), model, 1, "Sound 1");
    auto fx = makeStrip<EffectStripComponent> (&context(), model, "FX");

    // Half-scale input on the hold pair (inputs 8/9) and full scale on the
    // effect's right input (11); sound 1 stays silent.
    mixer.prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> buffer (PatchMixer::numInputChannels, 256);
    // A new AudioBuffer holds undefined samples, so without this the silent channels might not be
    // silent.
    buffer.clear();
    juce::FloatVectorOperations::fill (buffer.getWritePointer (8), 0.5f, 256);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (9), 0.5f, 256);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (11), 1.0f, 256);
    juce::MidiBuffer midi;
    mixer.processBlock (buffer, midi);

    for (PluginStripComponent* strip : { (PluginStripComponent*) hold.get(), (PluginStripComponent*) sound1.get(), (PluginStripComponent*) fx.get() })
        strip->updateMeterFromMixer();

    // The mixer measures after the centred equal-power pan (a gain of 0.707):
    // -9 dB for the hold sound, -3 dB for the effect, on the fader law.
    EXPECT_NEAR (hold->getMeter().getLevel(), 0.5825, 1e-3);
    // Compared exactly, since any leak from the neighbouring channels would lift it above zero.
    EXPECT_EQ (sound1->getMeter().getLevel(), 0.0);
    // Both levels fit 1 - (6 - dB) / 36, with +6 dB at the top. For the effect, -3.01 dB gives 1 -
    // 9.01 / 36 = 0.7497; for the hold sound, -9.03 dB gives 1 - 15.03 / 36 = 0.5825.
    EXPECT_NEAR (fx->getMeter().getLevel(), 0.7497, 1e-3);
}

TEST_F (PluginStripTest, LayoutOfAStripWithItsSelectionButtonAtTheFoot)
{
    select ("Full");
    auto strip = makeStrip<InstrumentStripComponent> (&context(), model, 1, "Sound 1");
    using R = juce::Rectangle<int>;

    // 62 x 340: t = 59, m = 22, the pan knob's side 49.
    struct Case { const char* what; juce::Component* child; R bounds; };
    // The rows depend on each other from top to bottom. Mute ends at 24 and solo starts at 26; the
    // fader starts at 103 and ends at 279, where the title begins; the selection button ends at
    // 338, 2 pixels above the foot. The L label starts at -4, partly outside the strip.
    const Case cases[] = {
        { "mute",      &strip->getMuteButton(),       R (2, 2, 58, 22) },
        { "solo",      &strip->getSoloButton(),       R (2, 26, 58, 22) },
        { "pan",       strip->getPanKnob(),           R (6, 52, 49, 49) },
        { "L",         &strip->getLeftLabel(),        R (-4, 85, 20, 20) },
        { "R",         &strip->getRightLabel(),       R (47, 85, 20, 20) },
        { "fader",     strip->getFader(),             R (2, 103, 59, 176) },
        { "meter",     &strip->getMeter(),            R (6, 139, 12, 114) },
        { "title",     &strip->getTitleLabel(),       R (2, 279, 59, 16) },
        { "meter bg",  &strip->getMeterBackground(),  R (5, 129, 30, 132) },
        { "selection", &strip->getSelectionButton(),  R (2, 300, 61, 38) },
    };

    for (auto& c : cases)
    {
        EXPECT_EQ (c.child->getBounds(), c.bounds) << c.what;
        // isVisible() reads the component's own flag, so it works although the strip is never put
        // on screen.
        EXPECT_TRUE (c.child->isVisible()) << c.what;
    }

    // 19 segments in the meter's 114 pixels make 6 pixels each.
    EXPECT_EQ (strip->getMeter().getSegmentCount(), 19);
    EXPECT_EQ (strip->getChannel(), 0);
    EXPECT_EQ (strip->getPanKnob()->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_TRUE (strip->getSelectionButton().getTriggeredOnMouseDown());
    EXPECT_EQ (strip->getLeftLabel().getText(), "L");
    EXPECT_EQ (strip->getRightLabel().getText(), "R");

    // Each slot's strip drives its own mixer channel.
    struct Channel { int slot, channel; };
    // Sounds 1 to 4 take channels 0 to 3, one below their slot. The hold sound comes after them on
    // 4, and the effect is on 6, not 5.
    for (auto c : { Channel { 0, 4 }, Channel { 1, 0 }, Channel { 2, 1 }, Channel { 3, 2 }, Channel { 4, 3 }, Channel { 5, 6 } })
        EXPECT_EQ (PluginStripComponent::mixerChannelForSlot (c.slot), c.channel) << c.slot;
}

TEST_F (PluginStripTest, APatchChangeClosesTheOpenPluginWindowUnlessItIsTheSamePatch)
{
    select ("Full");
    auto strip = makeStrip<WindowAwareStrip> (&context(), model, 1, "Sound 1");
    strip->windowPatchName = "Full";
    bool windowOpen = false;
    // The context takes ownership of the marker, which reports through windowOpen whether it is
    // alive. The flag must therefore outlive the marker.
    context().setPluginWindow (std::make_unique<WindowMarker> (windowOpen));

    // Selecting the same patch again keeps the window.
    select ("Full");
    // Gives any posted patch change time to arrive, so the window is not found open merely because
    // the check came too early.
    KVTestFixture::pumpMessages (50);
    EXPECT_TRUE (windowOpen);

    select ("Missing");
    KVTestFixture::pumpMessages (50);
    EXPECT_FALSE (windowOpen);
    EXPECT_EQ (context().getPluginWindow(), nullptr);

    // A window that names no patch closes on any patch change, and a strip
    // that goes closes it too.
    strip->windowPatchName = {};
    context().setPluginWindow (std::make_unique<WindowMarker> (windowOpen));
    // "Missing" is already the current patch, yet the window closes, because an empty name does
    // not match it.
    select ("Missing");
    KVTestFixture::pumpMessages (50);
    EXPECT_FALSE (windowOpen);

    context().setPluginWindow (std::make_unique<WindowMarker> (windowOpen));
    // No messages are pumped before the check: the strip must close the window while it is being
    // destroyed.
    strip = nullptr;
    EXPECT_FALSE (windowOpen);
}

TEST_F (PluginStripTest, OpenPluginOnAnEmptySlotOfAHardwarePatchDoesNothing)
{
    bool windowOpen = false;

    // Slot 1 is used for all three patches. Only an empty slot of a hardware patch leaves the
    // marker open; an empty slot of an ordinary patch does not.
    struct Case { const char* patch; bool leavesWindowOpen; };
    for (auto c : { Case { "HwEmpty", true }, Case { "Empty", false }, Case { "Full", false } })
    {
        SCOPED_TRACE (c.patch);
        select (c.patch);
        auto strip = makeStrip<InstrumentStripComponent> (&context(), model, 1, "Sound 1");
        strip->refresh();
        context().setPluginWindow (std::make_unique<WindowMarker> (windowOpen));

        // Every other road (the plug-in window or the manager) first closes the open window.
        strip->openPlugin();
        EXPECT_EQ (windowOpen, c.leavesWindowOpen);
        // Clears whatever window is there, including the marker that "HwEmpty" leaves open, so the
        // next round starts without one and no marker outlives windowOpen.
        context().setPluginWindow (nullptr);
        strip = nullptr;
    }
}
