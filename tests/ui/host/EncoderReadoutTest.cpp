// The encoder readout over the real processor: the Levels/Tuner switch and
// the hardware's tuner display, the status strip's battery, MIDI light and
// hold indicator, and the menu tree over the real navigation tree.
#include "ReadoutTestFixture.h"

#include "device/channels/FootSwitchChannel.h"
#include "device/models/GuitarNavigation.h"
#include "audio/hosting/InternalPluginFormat.h"
#include "patches/record/Patch.h"
#include "ui/host/readouts/EncoderReadout.h"
#include "ui/host/readouts/SetupComponent.h"

class EncoderReadoutTest : public ReadoutTest
{
protected:
    void SetUp() override
    {
        ReadoutTest::SetUp();
        pedals = devices.addInput ("Pedals");
        p().getFootSwitchChannel()->setInputDevice ("Pedals");
        ASSERT_TRUE (p().getFootSwitchChannel()->isInputOpen());
    }

    void TearDown() override
    {
        readout = nullptr;
        ReadoutTest::TearDown();
    }

    void makeReadout()
    {
        readout = std::make_unique<EncoderReadout> (p());
        readout->setVisible (true);
    }

    EncoderStatusComponent& strip()     { return readout->getStatusStrip(); }

    /** The width of the battery's fill and its colour. */
    std::pair<int, juce::Colour> batteryFill()
    {
        const auto shot = render (strip());
        const auto colour = shot.getPixelAt (22, 15);
        int width = 0;
        while (shot.getPixelAt (22 + width, 15) == colour && colour.getAlpha() == 255)
            ++width;
        return { width, colour };
    }

    /** The fill of the hold indicator's light; transparent when none is drawn. */
    juce::Colour holdLight()
    {
        return render (strip()).getPixelAt (strip().getWidth() - 90, 15);
    }

    /** Whether anything is drawn where the hold mode's name goes. */
    bool holdTextShown()
    {
        const auto shot = render (strip());
        const int left = strip().getWidth() - 25 - 36 - 36 - 70;
        for (int y = 7; y < 22; ++y)
            for (int x = left; x < left + 65; ++x)
                if (shot.getPixelAt (x, y).getAlpha() > 0)
                    return true;
        return false;
    }

    /** The hold pedal on the foot-switch input the user picked. */
    void setHold (int value)
    {
        pedals->inject (juce::MidiMessage::controllerEvent (1, 66, value));
        block();
        pumpMessages (30);
    }

    /** The user's edit goes to the hardware; the patch takes it from the hardware's answer. */
    void setHoldMode (Patch& patch, int mode)
    {
        patch.putHoldMode (mode);

        const auto taken = [&] { return simulator.receiver.getParameter (HardwareParameter::EDM_HDM) == mode
                                         && patch.getHoldMode() == mode; };

        for (int i = 0; i < 50 && ! taken(); ++i)
            settle (1);

        ASSERT_TRUE (taken());
    }

    std::shared_ptr<VirtualMidiDevices::Input> pedals;
    std::unique_ptr<EncoderReadout> readout;
};

TEST_F (EncoderReadoutTest, TheSwitchSnapsToItsEndsAndFollowsTheHardwaresTunerDisplay)
{
    bringUpController();
    makeReadout();
    auto* showTuner = status().findValue ("showTuner");
    auto& tunerSwitch = readout->getSwitch();

    EXPECT_EQ (tunerSwitch.getValue(), 0.0);
    EXPECT_TRUE (readout->getLevels().isVisible());
    EXPECT_FALSE (readout->getTuner().isVisible());

    struct Case { double moved; double snapped; bool tuner; };
    const Case cases[] = { { 7.0, 10.0, true }, { 5.0, 0.0, false }, { 5.5, 10.0, true }, { 2.0, 0.0, false },
                           { 10.0, 10.0, true }, { 0.0, 0.0, false } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.moved);
        tunerSwitch.setValue (c.moved, juce::sendNotificationSync);
        EXPECT_EQ (tunerSwitch.getValue(), c.snapped);
        pumpMessages (30);

        EXPECT_EQ (showTuner->getValue(), c.tuner ? 1 : 0);
        EXPECT_EQ (readout->getTuner().isVisible(), c.tuner);
        EXPECT_EQ (readout->getLevels().isVisible(), ! c.tuner);
        EXPECT_EQ (tunerSwitch.getValue(), c.snapped);
    }

    // Holding the guitar's first button shows the hardware's tuner, holding
    // the second hides it: the switch moves with it.
    auto& navigation = *p().getGuitarNavigation();
    navigation.handleButton (0, GuitarNavigation::hold);
    pumpMessages (30);
    EXPECT_EQ (tunerSwitch.getValue(), 10.0);
    EXPECT_TRUE (readout->getTuner().isVisible());

    // The tuner, now shown, follows the controller's reports.
    report (29, 69);
    report (61, 70);
    EXPECT_TRUE (readout->getTuner().isTimerRunning());

    navigation.handleButton (1, GuitarNavigation::hold);
    pumpMessages (30);
    EXPECT_EQ (tunerSwitch.getValue(), 0.0);
    EXPECT_TRUE (readout->getLevels().isVisible());
    EXPECT_FALSE (readout->getTuner().isVisible());
}

TEST_F (EncoderReadoutTest, TheBatteryBarShowsTheReportedCharge)
{
    bringUpController();
    makeReadout();

    const juce::Colour grey (0xff555555), green (0xff008000), red (0xffff0000);

    // A charge that is not known (as after the link was lost) shows a full grey bar.
    status().findValue ("battery")->invalidate();
    EXPECT_EQ (batteryFill(), std::make_pair (26, grey));

    // Voltage reports and the charge they stand for.
    struct Case { int report, percent, width; juce::Colour colour; };
    const Case cases[] = { { 75, 20, 5, red }, { 76, 21, 5, green }, { 127, 100, 26, green }, { 30, 0, 26, grey },
                           { 91, 86, 22, green } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.report);
        reply (HardwareParameter::BATTERY_VOLTAGE, c.report);
        int percent = -1;
        ASSERT_TRUE (status().getBattery (percent));
        ASSERT_EQ (percent, c.percent);
        EXPECT_EQ (batteryFill(), std::make_pair (c.width, c.colour));
    }
}

TEST_F (EncoderReadoutTest, TheMidiLightFollowsTheControllersTraffic)
{
    bringUpController();
    makeReadout();
    const juce::Point<int> light (strip().getWidth() - 25 + 7, 15);

    pumpUntil ([this] { return status().findValue ("midiTraffic")->getValue() == 0; });
    pumpMessages (20);
    EXPECT_FALSE (strip().isMidiActive());
    EXPECT_EQ (render (strip()).getPixelAt (light.x, light.y).getAlpha(), 0);

    report (30, 0x13);      // any live report is traffic
    ASSERT_TRUE (pumpUntil ([this] { return strip().isMidiActive(); }));
    EXPECT_EQ (render (strip()).getPixelAt (light.x, light.y), juce::Colour (0xffff0000));

    // The light goes out by itself 250 ms later.
    EXPECT_TRUE (pumpUntil ([this] { return ! strip().isMidiActive(); }));
}

TEST_F (EncoderReadoutTest, TheHoldIndicatorFollowsThePatchsHoldModeAndThePedal)
{
    // The patch the hardware selected when it connected: a hardware synth in sound 1.
    bringUpController();
    auto* current = playModel().getCurrentPatch();
    ASSERT_NE (current, nullptr);
    auto& patch = *current;
    makeReadout();

    const juce::Colour off (0xff000000), on (0xff008000), red (0xffff0000);

    struct Case { int mode; bool engaged; juce::Colour light; };
    const auto check = [&] (std::initializer_list<Case> cases)
    {
        for (auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.mode) + (c.engaged ? " held" : " released"));
            setHoldMode (patch, c.mode);
            setHold (c.engaged ? 127 : 0);
            ASSERT_EQ (strip().isHoldEngaged(), c.engaged);

            EXPECT_EQ (holdLight(), c.light);
            EXPECT_TRUE (holdTextShown());
            EXPECT_FALSE (strip().isTimerRunning (EncoderStatusComponent::holdBlinkTimer));
        }
    };

    // Without a hold sound the patch only sustains.
    check ({ { 0, false, off }, { 0, true, on }, { 1, true, on }, { 1, false, off } });

    // With one in the hold slot the other modes open up; separate plus lights while NOT held.
    InternalPluginFormat internalFormat;
    ASSERT_TRUE (playModel().setPlugin (&patch, Patch::holdSlot, internalFormat.getDescription (InternalPluginFormat::hardwareSynth)));
    settle();
    check ({ { 2, false, on }, { 2, true, off }, { 3, true, on }, { 3, false, off }, { 4, true, on } });

    // Looping: the light shows the loop state the hardware reports (parameter 85:
    // 10 recording, 12 playing back), refreshed every 200 ms while held.
    setHold (0);
    setHoldMode (patch, 6);
    setHold (127);
    EXPECT_TRUE (strip().isTimerRunning (EncoderStatusComponent::holdBlinkTimer));
    EXPECT_EQ (strip().getTimerInterval (EncoderStatusComponent::holdBlinkTimer), 200);

    struct Loop { int report; juce::Colour light; };
    for (auto& l : { Loop { 10, on }, Loop { 12, red }, Loop { 0, off } })
    {
        simulator.receiver.reportParameter (85, l.report);
        settle (2);
        EXPECT_EQ (holdLight(), l.light) << l.report;
    }

    setHold (0);
    EXPECT_FALSE (strip().isTimerRunning (EncoderStatusComponent::holdBlinkTimer));
}

TEST_F (EncoderReadoutTest, NoHoldIndicatorWithoutAPluginOrWithoutTheController)
{
    makeReadout();
    bringUpController();
    auto* patch = playModel().getCurrentPatch();
    ASSERT_NE (patch, nullptr);

    // The user takes the hardware synth out of the only slot that held a plug-in.
    ASSERT_TRUE (playModel().setPlugin (patch, Patch::sound1Slot, nullptr));
    pumpMessages (30);
    setHoldMode (*patch, 0);
    setHold (127);

    EXPECT_EQ (holdLight().getAlpha(), 0);
    EXPECT_FALSE (holdTextShown());

    // The strip hears of the connection state and settles 500 ms later.
    status().setHardwareOwner (false);
    pumpMessages (30);
    EXPECT_TRUE (strip().isTimerRunning (EncoderStatusComponent::connectionTimer));
    EXPECT_TRUE (pumpUntil ([this] { return ! strip().isTimerRunning (EncoderStatusComponent::connectionTimer); }));

    // In use elsewhere: a text instead of the battery.
    const auto shot = render (strip());
    EXPECT_EQ (shot.getPixelAt (22, 15).getAlpha(), 0);
}

TEST_F (EncoderReadoutTest, TheMenuTreeShowsTheNavigationsCurrentNode)
{
    auto& navigation = *p().getGuitarNavigation();
    SetupComponent tree (&status(), &navigation);

    const auto texts = [&]
    {
        juce::StringArray lines;
        for (auto& line : tree.getLines())
            lines.add (line.text);
        return lines;
    };

    // The top menu: its entries, the selected one starred.
    EXPECT_EQ (texts(), juce::StringArray ({ "Tuner*", "Global Parameters", "Patch Parameters", "Current Patch" }));
    const auto lines = tree.getLines();
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ (lines[i].area, juce::Rectangle<int> (10, 10 + 30 * i, tree.getWidth(), tree.getHeight()));

    navigation.enterMenuMode();
    navigation.handleButton (2, GuitarNavigation::click);      // down to "Global Parameters"
    EXPECT_EQ (texts(), juce::StringArray ({ "Tuner", "Global Parameters*", "Patch Parameters", "Current Patch" }));

    navigation.handleButton (0, GuitarNavigation::click);      // into it
    EXPECT_EQ (texts(), juce::StringArray ({ "Sensitivity*", "Tune Base", "Bend Range" }));

    navigation.handleButton (0, GuitarNavigation::click);      // into "Sensitivity"
    navigation.handleButton (0, GuitarNavigation::click);      // into "High E", whose only entry is a value

    // A menu with a single value shows the value: its name and its text, centred.
    auto& highE = settings().getGlobal (GlobalSettings::sensitivityHighE);
    highE.setFromDevice (11, false);
    ASSERT_TRUE (highE.toText().isNotEmpty());
    EXPECT_EQ (texts(), juce::StringArray ("Sensitivity - High E", highE.toText()));
    EXPECT_EQ (tree.getLines()[0].justification, juce::Justification (juce::Justification::centred));
    EXPECT_EQ (tree.getLines()[1].area.getY(), 40);

    // The tuner entry is a value of the status model with its own text.
    navigation.handleButton (1, GuitarNavigation::click);
    navigation.handleButton (1, GuitarNavigation::click);
    navigation.handleButton (1, GuitarNavigation::click);
    navigation.handleButton (1, GuitarNavigation::click);
    navigation.handleButton (3, GuitarNavigation::click);      // back up to "Tuner"
    navigation.handleButton (0, GuitarNavigation::click);
    EXPECT_EQ (texts(), juce::StringArray ({ "Tuner", "Off" }));

    // The navigation's change messages repaint the readout; without one it draws only the panel.
    SetupComponent bare (&status(), nullptr);
    EXPECT_TRUE (bare.getLines().isEmpty());
    EXPECT_EQ (bare.getWidth(), 400);
    EXPECT_EQ (bare.getHeight(), 337);
}
