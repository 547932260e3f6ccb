// The encoder panel kinds and value boxes, the grey-out overlay and the
// encoder parameters view over the real processor's current patch, with the
// simulated receiver and controller answering the writes.
#include "ReadoutTestFixture.h"

#include "device/values/RemoteInt.h"
#include "patches/record/Patch.h"
#include "ui/look/EncoderPanelKinds.h"
#include "ui/host/readouts/EncoderParamsComponent.h"
#include "ui/host/readouts/GreyOut.h"

namespace
{
    juce::PluginDescription describePlugin (const juce::String& pluginName)
    {
        juce::PluginDescription d;
        d.name = pluginName;
        d.fileOrIdentifier = "/plugins/" + pluginName;
        d.pluginFormatName = "VST3";
        return d;
    }

    // Builds an event that can be handed straight to a component's mouse methods, with no real
    // pointer involved. The point is relative to c, and it is also given as the place where the
    // button went down, so each event looks like a press at its own spot with no distance dragged.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p, bool buttonDown)
    {
        const juce::ModifierKeys mods (buttonDown ? juce::ModifierKeys::leftButtonModifier : 0);
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), mods, 1.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), p.toFloat(),
                                 juce::Time::getCurrentTime(), 1, false);
    }

    // Looks at direct children only and returns the first match. To reach a slider's "+" button,
    // pass the slider itself, not the panel around it.
    juce::Button* findButton (juce::Component& parent, const juce::String& text)
    {
        for (auto* c : parent.getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getButtonText() == text)
                return b;

        return nullptr;
    }

    bool hasLabel (juce::Component& parent, const juce::String& text)
    {
        for (auto* c : parent.getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (c); l != nullptr && l->getText() == text)
                return true;

        return false;
    }
}

//==============================================================================
TEST (EncoderPanelKinds, NamesAndColoursOfEachKind)
{
    struct Case { int kind; const char* name; juce::uint32 colour; };
    // Kinds 0 to 4 are the known ones. The last three rows lie just above, just below and far
    // outside that range, and all fall back to the same name and opaque black.
    const Case cases[] = {
        { 0, "Pedal", 0xff666666 }, { 1, "Split 1", 0xff730000 }, { 2, "Split 2", 0xff9c9300 },
        { 3, "Split 3", 0xff00265f }, { 4, "Split 4", 0xff005100 },
        { 5, "UNKNOWN", 0xff000000 }, { -1, "UNKNOWN", 0xff000000 }, { 1000, "UNKNOWN", 0xff000000 },
    };

    for (auto& c : cases)
    {
        EXPECT_EQ (encoderPanelKindName (c.kind), c.name) << c.kind;
        EXPECT_EQ (encoderPanelKindColour (c.kind), juce::Colour (c.colour)) << c.kind;
    }
}

TEST (EncoderPanelKinds, TheValueBoxFontFollowsTheWidthOnly)
{
    // The height is 20 at a width of 78 and scales with it, so 39 gives 10. At 0 or a negative
    // width the result is held at 0.1.
    EXPECT_FLOAT_EQ (makeValueBoxFont (78).getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (makeValueBoxFont (39).getHeight(), 10.0f);
    EXPECT_FLOAT_EQ (makeValueBoxFont (0).getHeight(), 0.1f) << "never a font of no height";
    EXPECT_FLOAT_EQ (makeValueBoxFont (-20).getHeight(), 0.1f);
}

TEST (EncoderPanelKinds, AFilledBoxHasItsColourAndABrighterRimAnEmptyOneOnlyItsText)
{
    const auto colour = encoderPanelKindColour (1);

    for (bool filled : { true, false })
    {
        // The image starts out cleared, so a pixel with alpha 0 further down means that nothing
        // was drawn there.
        juce::Image image (juce::Image::ARGB, 100, 40, true);
        {
            // The Graphics object lives in its own block so that drawing has ended before the
            // pixels are read.
            juce::Graphics g (image);
            drawValueBox (g, 10, 5, 78, 30, colour, "Split 1", filled);
        }

        // Left of the centred text: the fill inside, the rim on the edge.
        const auto inside = image.getPixelAt (15, 20), rim = image.getPixelAt (10, 20);

        if (filled)
        {
            EXPECT_EQ (inside, colour);
            EXPECT_EQ (rim, colour.brighter (0.5f));
        }
        else
        {
            EXPECT_EQ (inside.getAlpha(), 0);
            EXPECT_EQ (rim.getAlpha(), 0);
        }

        // The text is light grey either way.
        bool lightGrey = false;
        for (int x = 20; x < 80 && ! lightGrey; ++x)
            for (int y = 8; y < 32 && ! lightGrey; ++y)
                lightGrey = image.getPixelAt (x, y) == juce::Colour (0xffd3d3d3);

        EXPECT_TRUE (lightGrey) << (filled ? "filled" : "empty");
    }
}

//==============================================================================
TEST (GreyOut, TheTextForEachConnectionState)
{
    // The carriage returns are the line breaks of the text. State 6, the usable one, has no text,
    // and neither do the values on either side of the range, 8 and -1.
    const std::pair<int, const char*> cases[] = {
        { 0, "Looking for\rReceiver..." }, { 1, "Looking for\rReceiver.." }, { 2, "Looking for\rReceiver.." },
        { 3, "Looking for\rController..." }, { 4, "Looking for\rController..." }, { 5, "Audio\routput\rmissing" },
        { 6, "" }, { 7, "Controller\rin use" }, { 8, "" }, { -1, "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (GreyOut::getTextForConnectionState (c.first), c.second) << c.first;
}

//==============================================================================
class EncoderParamsComponentTest : public ReadoutTest
{
protected:
    void TearDown() override
    {
        // The panel holds pointers to the patch and the processor, so it has to go before the base
        // fixture takes those down.
        panel = nullptr;
        ReadoutTest::TearDown();
    }

    Patch& currentPatch()
    {
        auto* patch = playModel().getCurrentPatch();
        EXPECT_NE (patch, nullptr);
        return *patch;
    }

    // The reference is good until the next makePanel() or TearDown(), since the fixture owns the
    // one panel. The short pump lets messages posted while it was built and shown arrive before a
    // test looks at it.
    EncoderParamsComponent& makePanel (int kind, Patch& patch)
    {
        panel = std::make_unique<EncoderParamsComponent> (kind, &patch, &p());
        panel->setVisible (true);
        pumpMessages (20);
        return *panel;
    }

    /** Lets the hold-back windows of earlier local changes (the clock stands
        still) run out, keeping the link fed.
    */
    void passHoldBack()
    {
        // The clock moves first, so the byte, MIDI's active sensing message, arrives at the new
        // time. Sent before the jump, it would already be 1100 old and the link could count as
        // silent.
        clock.advance (1100);
        send ({ 0xfe });
        block();
    }

    /** The value written and confirmed by the simulated device. */
    void setOnDevice (ZIntWithValid& value, int v)
    {
        passHoldBack();
        // A plain setValue() is only a request; getValue() follows when the device has answered.
        // The loop therefore settles in small steps and stops as soon as the value is there,
        // giving up after 100. Callers need a simulated device that acknowledges writes.
        value.setValue (v);
        for (int i = 0; i < 100 && value.getValue() != v; ++i)
            settle (1);

        ASSERT_EQ (value.getValue(), v);
        pumpMessages (20);
    }

    /** What the simulated device holds for a remote value, in its value form. */
    int onDevice (ZIntWithValid& value)
    {
        // The value must be a RemoteInt, as the reference cast throws otherwise. The receiver
        // stores the device form, and the distance between the two forms is taken from the value's
        // current pair. If value 3 has device form 4, the distance is 1 and a stored 6 reads as 5.
        // With nothing stored the result is -1000, which no test expects as a value.
        auto& remote = dynamic_cast<RemoteInt&> (value);
        const int form = simulator.receiver.getParameter (remote.getParameterNumber());
        return form < 0 ? -1000 : form - (remote.getDeviceValue() - remote.getValue());
    }

    std::unique_ptr<EncoderParamsComponent> panel;
};

TEST_F (EncoderParamsComponentTest, ThePanelsHeightFollowsItsKindAndTheHardwareSynth)
{
    const auto synth = describePlugin ("Synth A");

    // A sound without a plug-in plays the outboard hardware synth.
    struct Case { int kind; bool plugin; int height; };
    // The two causes add up. A split with a plug-in is 550 high; the pedal adds 76, giving 626;
    // the hardware synth adds 172, giving 722 for a split and 798 for the pedal.
    for (auto& c : { Case { 1, true, 550 }, Case { 0, true, 626 }, Case { 3, false, 722 }, Case { 0, false, 798 } })
    {
        Patch patch;
        // The panel kind doubles as the index of the sound slot, so the plug-in goes into the slot
        // that the view will show. A null description leaves the slot without one.
        patch.setSoundSlotPlugin (c.kind, c.plugin ? &synth : nullptr);

        // The patch is declared before the view, so the view, which points at it, is destroyed
        // first.
        EncoderParamsComponent view (c.kind, &patch, &p());
        EXPECT_EQ (view.getWidth(), 220);
        EXPECT_EQ (view.getHeight(), c.height) << "kind " << c.kind << (c.plugin ? " with a plug-in" : "");
        EXPECT_EQ (view.getSlider (EncoderParamsComponent::bankLsbSlider) != nullptr, ! c.plugin);
        EXPECT_EQ (view.findToggle ("Loop") != nullptr, c.kind == 0);
    }
}

TEST_F (EncoderParamsComponentTest, TheSustainRowDependsOnThePedalSlot)
{
    const auto synth = describePlugin ("Synth A");

    struct Case { int kind; bool holdPlugin; bool blockToggle; };
    // A split panel offers the toggle as long as the pedal slot has no plug-in. The pedal's own
    // panel shows the label in both cases. Each panel has exactly one of the two.
    for (auto& c : { Case { 2, false, true }, Case { 2, true, false }, Case { 0, false, false }, Case { 0, true, false } })
    {
        Patch patch;
        patch.setSoundSlotPlugin (Patch::holdSlot, c.holdPlugin ? &synth : nullptr);
        EncoderParamsComponent view (c.kind, &patch, &p());

        SCOPED_TRACE (juce::String (c.kind) + (c.holdPlugin ? " with a pedal sound" : ""));
        EXPECT_EQ (view.findToggle ("Block new MIDI notes") != nullptr, c.blockToggle);
        EXPECT_EQ (hasLabel (view, "Unavailable when Pedal Sound loaded"), ! c.blockToggle);
    }
}

TEST_F (EncoderParamsComponentTest, PickAndFingerstyleWriteTheSamePlaceInTheOtherHalf)
{
    bringUpController();
    auto& patch = currentPatch();
    auto& pick = patch.getPickSensitivityValue();
    ASSERT_EQ (pick.getMin(), 1);
    ASSERT_EQ (pick.getMax(), 10);     // pick 1..5, fingers 6..10

    auto& view = makePanel (1, patch);
    auto* slider = view.getSlider (EncoderParamsComponent::touchSensitivitySlider);

    // The halves lie 5 apart, so a switch keeps the place within the half: 6 becomes 1, 10 becomes
    // 5, 4 becomes 9. Clicking the button of the half already in use, as with 3 and "Pick", leaves
    // the value alone.
    struct Case { int from; const char* button; int written; };
    for (auto& c : { Case { 6, "Pick", 1 }, Case { 10, "Pick", 5 }, Case { 3, "Pick", 3 },
                     Case { 4, "Fingerstyle", 9 }, Case { 5, "Fingerstyle", 10 }, Case { 1, "Fingerstyle", 6 } })
    {
        SCOPED_TRACE (juce::String (c.from) + " " + c.button);
        setOnDevice (pick, c.from);

        // The toggle and the slider's half follow the value.
        const bool finger = c.from >= 6;
        EXPECT_EQ (view.findToggle ("Fingerstyle")->getToggleState(), finger);
        EXPECT_EQ (view.findToggle ("Pick")->getToggleState(), ! finger);
        // The slider covers one half at a time, so its range has to move along with the value: 1
        // to 5 for pick, 6 to 10 for fingers.
        EXPECT_EQ (slider->getMinimum(), finger ? 6 : 1);
        EXPECT_EQ (slider->getMaximum(), finger ? 10 : 5);

        simulator.receiver.clearReceived();
        view.findToggle (c.button)->triggerClick();
        pumpMessages (20);
        ASSERT_TRUE (pumpUntil ([&] { settle (1); return onDevice (pick) == c.written; })) << onDevice (pick);
        EXPECT_EQ (pick.getValue(), c.written);
    }

    // Each change went into the patch's undo history.
    EXPECT_TRUE (patch.getUndoManager().canUndo());
}

TEST_F (EncoderParamsComponentTest, ATouchDragWritesOnlyWhenReleased)
{
    bringUpController();
    auto& patch = currentPatch();
    auto& pick = patch.getPickSensitivityValue();
    // Starting at 6 puts the slider in the upper half, so its left end is 6 and its right end is
    // 10.
    setOnDevice (pick, 6);

    auto& view = makePanel (1, patch);
    auto& slider = *view.getSlider (EncoderParamsComponent::touchSensitivitySlider);
    simulator.receiver.clearReceived();

    const int y = slider.getHeight() / 2;
    // The drag runs from 2 pixels inside the left edge to 2 inside the right one, which takes the
    // slider from its lowest to its highest step.
    slider.mouseDown (mouseAt (slider, { 2, y }, true));
    slider.mouseDrag (mouseAt (slider, { slider.getWidth() - 2, y }, true));
    // This gives a write sent too early the time to reach the receiver; without it the check for
    // an empty list could pass by being too quick.
    pumpMessages (20);
    settle (2);

    EXPECT_EQ (slider.getValue(), 10.0) << "the slider moves";
    EXPECT_TRUE (simulator.receiver.getReceived().empty()) << "nothing goes out while the mouse is down";
    EXPECT_EQ (pick.getValue(), 6);

    slider.mouseUp (mouseAt (slider, { slider.getWidth() - 2, y }, false));
    EXPECT_TRUE (pumpUntil ([&] { settle (1); return onDevice (pick) == 10 && pick.getValue() == 10; }));
}

TEST_F (EncoderParamsComponentTest, ABankChangeBeforeTheDeviceConfirmedTheLastSnapsBack)
{
    bringUpController();
    auto& patch = currentPatch();
    auto& sound = patch.getSlot (Patch::sound1Slot);
    ASSERT_TRUE (sound.isHardwareSynth());
    auto& lsb = sound.getMidiLSBValue();

    // The sound takes the device's reports of its bank through its device-form setter.
    const int offset = lsb.getDeviceValue() - lsb.getValue();
    passHoldBack();
    sound.setMidiLSB (3 + offset);
    pumpMessages (20);
    ASSERT_EQ (lsb.getValue(), 3);

    auto& view = makePanel (1, patch);
    auto& slider = *view.getSlider (EncoderParamsComponent::bankLsbSlider);
    ASSERT_EQ (slider.getValue(), 3.0);
    auto* plus = findButton (slider, "+");
    ASSERT_NE (plus, nullptr);

    // A change to 4 is on its way to the device (the panel's own undoable
    // writes apply at once; a plain write waits for the device's report).
    simulator.receiver.setWriteAnswer (SimulatedPeer::WriteAnswer::ignore);
    lsb.setValue (4);
    settle (2);
    ASSERT_EQ (lsb.getRequestedValue(), 4);
    ASSERT_EQ (lsb.getValue(), 3);

    plus->triggerClick();
    pumpMessages (20);
    EXPECT_EQ (slider.getValue(), 4.0) << "back to the change on its way";
    EXPECT_EQ (lsb.getRequestedValue(), 4) << "nothing more is written";
    settle (3);
    EXPECT_NE (onDevice (lsb), 5);

    // Once the device has confirmed, the next step goes out.
    simulator.receiver.setWriteAnswer (SimulatedPeer::WriteAnswer::acknowledge);
    // The hold-back of the local change must run out first, or the report of 4 would not reach the
    // value yet.
    passHoldBack();
    sound.setMidiLSB (4 + offset);
    ASSERT_TRUE (pumpUntil ([&] { return slider.getValue() == 4.0 && lsb.getValue() == 4; }));

    plus->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { settle (1); return onDevice (lsb) == 5; }));
    EXPECT_EQ (lsb.getValue(), 5);
    EXPECT_EQ (slider.getValue(), 5.0);

    // The panel's own change is on its way too until the device reports it:
    // a second step now goes back and writes nothing.
    plus->triggerClick();
    pumpMessages (20);
    EXPECT_EQ (slider.getValue(), 5.0);
    EXPECT_EQ (lsb.getRequestedValue(), 5);
    settle (3);
    EXPECT_EQ (onDevice (lsb), 5);

    // The device's report confirms it even while it is held back behind the edit.
    sound.setMidiLSB (5 + offset);
    plus->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { settle (1); return onDevice (lsb) == 6; }));
    EXPECT_EQ (slider.getValue(), 6.0);
}

TEST_F (EncoderParamsComponentTest, TheVolumeToggleWritesItsSendAndTheSliderFollows)
{
    bringUpController();
    auto& patch = currentPatch();
    auto& send = patch.getSlot (Patch::sound1Slot).getVolumeSendUIValue();
    // The send starts switched on, so the click has something to turn off.
    send.setValue (1);

    auto& view = makePanel (1, patch);
    auto& slider = *view.getSlider (EncoderParamsComponent::volumeSlider);
    ASSERT_TRUE (view.getVolumeEnableToggle()->getToggleState());
    ASSERT_TRUE (slider.isEnabled());

    view.getVolumeEnableToggle()->triggerClick();
    // The slider is not enabled or disabled by the click directly but follows the send value, so
    // the test waits for it with messages running.
    EXPECT_TRUE (pumpUntil ([&] { return ! slider.isEnabled(); }));
    EXPECT_EQ (send.getValue(), 0);
}

TEST_F (EncoderParamsComponentTest, BlockNewNotesFollowsSustainModesOnly)
{
    bringUpController();
    auto& patch = currentPatch();
    auto& view = makePanel (2, patch);
    auto* block = view.findToggle ("Block new MIDI notes");
    ASSERT_NE (block, nullptr);

    // 0 turns it on, 1 off; other modes leave it as it was.
    struct Case { int mode; bool on; };
    // The order is part of the test: 5 comes after an on and 4 after an off, so each shows that
    // the former state is kept. The closing 0 leaves the toggle on, which the click below needs in
    // order to untick it.
    for (auto& c : { Case { 0, true }, Case { 5, true }, Case { 1, false }, Case { 4, false }, Case { 0, true } })
    {
        // The clock stands still between rounds, so without this a report could fall into the
        // hold-back of an earlier change.
        passHoldBack();
        patch.getHoldModeValue().setFromDevice (c.mode, false);
        pumpMessages (30);
        EXPECT_EQ (block->getToggleState(), c.on) << c.mode;
    }

    // Unticking it asks for sustain.
    block->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { settle (1); return onDevice (patch.getHoldModeValue()) == 1; }));
}

TEST_F (EncoderParamsComponentTest, WithoutThePatchBendRangeTheValueIsGreyButStillWrites)
{
    bringUpController();
    auto& patch = currentPatch();
    auto* enable = settings().findValue ("enablePatchBendRange");
    ASSERT_NE (enable, nullptr);

    for (int reported : { 0, 1 })
    {
        passHoldBack();
        enable->setFromDevice (reported, false);
        // A fresh view is made for each setting, after the report has come in, so label and colour
        // are checked as the view first shows them.
        EncoderParamsComponent view (1, &patch, &p());
        auto& slider = *view.getSlider (EncoderParamsComponent::bendRangeSlider);

        EXPECT_EQ (hasLabel (view, "Disabled"), reported == 0);
        EXPECT_EQ (slider.findColour (juce::Slider::textBoxTextColourId),
                   juce::Colour (reported == 0 ? 0xff808080 : 0xff00aeff));
    }

    auto& view = makePanel (1, patch);
    passHoldBack();
    // This time the setting goes off while the panel is already open, and the step from 12 to 13
    // must still reach the device.
    enable->setFromDevice (0, false);
    auto& bend = patch.getBendRangeForPatchValue();
    setOnDevice (bend, 12);

    auto* plus = findButton (*view.getSlider (EncoderParamsComponent::bendRangeSlider), "+");
    ASSERT_NE (plus, nullptr);
    plus->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { settle (1); return onDevice (bend) == 13; }));
}

TEST_F (EncoderParamsComponentTest, TheOverlayCoversThePanelWhileTheControllerIsNotUsable)
{
    bringUpController();
    auto& view = makePanel (1, currentPatch());
    EXPECT_TRUE (view.isConnected());
    EXPECT_EQ (view.getOverlay(), nullptr);

    // Another instance takes the controller.
    status().setHardwareOwner (false);
    // The same view stays open through the whole test; it makes and removes its overlay as the
    // status changes. The overlay pointer taken next is therefore good only until the controller
    // is given back.
    ASSERT_TRUE (pumpUntil ([&] { return view.getOverlay() != nullptr; }));
    auto* overlay = view.getOverlay();
    EXPECT_EQ (overlay->getBounds(), view.getLocalBounds());
    EXPECT_EQ (view.getChildren().getLast(), overlay) << "on top of every control";

    // A click anywhere lands on the overlay, none of the controls.
    for (auto* child : view.getChildren())
        if (child != overlay)
        {
            // Asking for the component at the centre of each control shows that the overlay really
            // takes the click there, which its bounds alone would not prove.
            EXPECT_EQ (view.getComponentAt (child->getBounds().getCentre()), overlay) << child->getName();
        }

    // The cover says why; once state 6 comes back the overlay goes.
    // The grey at 0xb3 over the black panel.
    const auto covered = render (view).getPixelAt (2, 2);
    EXPECT_EQ (covered.getAlpha(), 255);
    // Grey 0x80 is 128 and 0xb3 is 179 of 255, so over black the red comes to about 89; the margin
    // of 2 allows for rounding. Full alpha shows that the panel's own background is opaque beneath
    // the cover.
    EXPECT_NEAR (covered.getRed(), 0x80 * 0xb3 / 0xff, 2);
    EXPECT_EQ (covered.getRed(), covered.getBlue());

    status().setHardwareOwner (true);
    EXPECT_TRUE (pumpUntil ([&] { return view.getOverlay() == nullptr; }));

    // The hardware falls silent: the link drops and the cover returns.
    silenceTheHardware();
    EXPECT_TRUE (pumpUntil ([&] { return view.getOverlay() != nullptr; }));
}
