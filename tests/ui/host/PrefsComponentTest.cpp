// The preferences panel over the audio model's real processor, with the
// simulated receiver on the virtual ports: its two sizes and the Debug menu,
// the MIDI port boxes, the guitar's values as they go out on the wire, the
// switches in the settings file with the patch store's clients told, the
// cache question, and the open-string tuning when the guitar has not reported
// it or reported it out of range.
#include "support/ChangeCounter.h"
#include "support/KVTestFixture.h"
#include "support/RecordingUIController.h"
#include "support/HardwareSimulator.h"
#include "support/ScopedVirtualMidiDevices.h"
#include "support/ScriptedPresenter.h"
#include "support/TestAudioDeviceType.h"

#include "base/AppSettings.h"
#include "device/channels/CommandChannel.h"
#include "device/channels/FootSwitchChannel.h"
#include "device/models/GlobalSettings.h"
#include "device/models/HardwareParameters.h"
#include "device/channels/HardwareSynthChannel.h"
#include "audio/graphs/AudioDeviceTypeSource.h"
#include "engine/AudioModel.h"
#include "engine/KVAudioProcessor.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"
#include "ui/host/settings/PrefsComponent.h"

namespace
{
    using HP = HardwareParameter::Number;

    // Keeps the order of the box, so a comparison with an expected list checks the sequence as
    // well as the texts.
    juce::StringArray itemsOf (juce::ComboBox& box)
    {
        juce::StringArray texts;
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (box.getItemText (i));
        return texts;
    }

    // Finds the item by its text but selects it by ID, since IDs need not follow the positions:
    // "<< none >>" has ID -1. The synchronous notification runs the panel's handler before this
    // returns, so callers can check the effect on the next line. An unknown text fails the test,
    // though FAIL leaves only this helper and the caller runs on.
    void choose (juce::ComboBox& box, const juce::String& text)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == text)
                return box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);

        FAIL() << "no item " << text;
    }

    // The slider's step buttons are child components without an accessor, so they are found by
    // their text, "+" or "-". Returns null if the slider has no such button; callers assert on
    // that before clicking.
    juce::Button* sliderButton (juce::Slider& slider, const juce::String& text)
    {
        for (auto* child : slider.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
                return button;

        return nullptr;
    }
}

// Fixture that joins the panel to a real audio model and a simulated receiver on virtual MIDI
// ports. A test sets the guitar's values through globals(), builds a panel with open(), works its
// controls with click() and choose(), and then reads the outcome from the settings, the channels
// or the bytes that the receiver heard. Writes and change messages arrive through the message
// loop, so the checks pump it, either until a condition holds or for a fixed time when nothing
// should happen.
class PrefsComponentTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();

        // The source is installed before the AudioModel is built, so the model finds the one test
        // device instead of the machine's own. It is static, which is why TearDown installs an
        // empty one again.
        AudioDeviceTypeSource::install ([]
        {
            std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
            types.push_back (std::make_unique<TestAudioDeviceType> (juce::StringArray { "Test Device" }));
            return types;
        });

        // The ports and the receiver are there before the model starts, so it can connect to the
        // receiver and the port boxes have something to list.
        devices.addOutput ("Outboard Synth");
        devices.addInput ("Pedal In");
        simulator.plugInReceiver();
        model = std::make_unique<AudioModel>();

        // The connection comes up through the message loop, so the rest of the setup waits for it;
        // the tests rely on a connected command channel.
        ASSERT_TRUE (pumpUntil ([this] { return processor().getCommandChannel()->isConnected(); }));
        processor().setListener (&controller);
        pumpMessages (50);
        // Drops what was sent while connecting, so writesHeard() starts from an empty record in
        // each test.
        simulator.receiver.clearReceived();
    }

    void TearDown() override
    {
        // The panel was given the processor's pointer and a reference to the model, so it goes
        // first. The listener is detached while the processor still exists, then the model goes,
        // and the patch store it used comes last.
        prefs = nullptr;
        processor().setListener (nullptr);
        model = nullptr;
        AudioDeviceTypeSource::install ({});
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    // Builds a new panel with Ctrl reported as held or not during construction only. A second call
    // replaces the previous panel, so references to the old panel or its controls dangle
    // afterwards; tests then go through prefs or the new return value.
    PrefsComponent& open (bool ctrlHeld = false)
    {
        presenter.ctrlHeld = ctrlHeld;
        prefs = std::make_unique<PrefsComponent> (&processor(), *model);
        presenter.ctrlHeld = false;
        pumpMessages (20);
        return *prefs;
    }

    /** A user click: JUCE delivers it from the message loop. */
    void click (juce::Button& button)
    {
        button.triggerClick();
        pumpMessages (30);
    }

    /** The parameter writes the simulated receiver heard (controller 31 then
        63 on channel 8), in order, as (parameter, value).
    */
    std::vector<std::pair<int, int>> writesHeard (int parameter)
    {
        std::vector<std::pair<int, int>> writes;
        const auto heard = simulator.receiver.getReceivedBytes();

        // Written as i + 1 < size because size() - 1 would wrap round to a huge number when
        // nothing was heard.
        for (size_t i = 0; i + 1 < heard.size(); ++i)
        {
            auto& a = heard[i];
            auto& b = heard[i + 1];

            // 0xb7 is a control change on channel 8. The first message names the parameter and the
            // one right after it carries the value: b7 1f 6f followed by b7 3f 58 becomes (111,
            // 88). A message in between would break the pair, and it would not be counted.
            if (a.size() == 3 && b.size() == 3 && a[0] == 0xb7 && a[1] == 31 && b[0] == 0xb7 && b[1] == 63
                 && a[2] == parameter)
                writes.emplace_back (a[2], b[2]);
        }

        return writes;
    }

    // Pumps messages until the value turns up or the wait runs out. Any matching write since the
    // last clearReceived() counts, including one from before this call, so clear the record first
    // where an earlier write of the same value could be mistaken for the new one.
    bool heardWrite (int parameter, int value)
    {
        return pumpUntil ([=]
        {
            for (auto& w : writesHeard (parameter))
                if (w.second == value)
                    return true;
            return false;
        });
    }

    KVAudioProcessor& processor()   { return *model->getProcessor(); }
    GlobalSettings& globals()       { return *processor().getGlobalSettings(); }
    PlayModel& playModel()          { return *processor().getPlayModel(); }
    SettingsFile& userSettings()    { return *AppSettings::getInstance()->getUserSettings(); }

    ScopedVirtualMidiDevices devices;
    // Built from devices, so it has to be declared after it: members are initialised in order of
    // declaration and destroyed in reverse.
    HardwareSimulator simulator { devices };
    ScriptedPresenter presenter;
    RecordingUIController controller;
    std::unique_ptr<AudioModel> model;
    std::unique_ptr<PrefsComponent> prefs;
};

//==============================================================================
TEST_F (PrefsComponentTest, CtrlAddsTheDebugMenuAboveAndMakesThePanelTaller)
{
    struct Case { bool ctrl; int height; int firstRowY; };

    // The menu bar is 18 pixels high and pushes everything below it down by that much: 712 becomes
    // 730, and the first row moves from 466 to 484.
    for (auto c : { Case { false, 712, 466 }, Case { true, 730, 484 } })
    {
        SCOPED_TRACE (c.ctrl);
        auto& panel = open (c.ctrl);

        EXPECT_EQ (panel.getWidth(), 516);
        EXPECT_EQ (panel.getHeight(), c.height);
        EXPECT_EQ (panel.isDebugMenuShown(), c.ctrl);
        EXPECT_EQ (panel.getHardwareSynthBox()->getBounds(), juce::Rectangle<int> (193, c.firstRowY, 199, 24));
        // The other controls are measured from the first row, so one formula serves both sizes:
        // 466 + 128 + 62 = 656 without the menu and 674 with it.
        EXPECT_EQ (panel.getOpenStringBox (PrefsComponent::highE)->getBounds(),
                   juce::Rectangle<int> (458, c.firstRowY + 128 + 62, 47, 24));
        // 223 + 293 = 516, exactly the panel's width.
        EXPECT_EQ (panel.getHandPositionToggle()->getBounds(), juce::Rectangle<int> (223, c.firstRowY + 150, 293, 24))
            << "its long text fitted inside the panel";

        if (c.ctrl)
        {
            ASSERT_NE (panel.getMenuBar(), nullptr);
            EXPECT_EQ (panel.getMenuBar()->getBounds(), juce::Rectangle<int> (0, 0, 450, 18));
        }
        else
        {
            EXPECT_EQ (panel.getMenuBar(), nullptr);
        }
    }

    // The loop's last round opened the panel with Ctrl, so prefs is now the one with the Debug
    // menu.
    EXPECT_EQ (prefs->getMenuBarNames(), juce::StringArray ("Debug"));

    std::vector<int> ids;
    int separators = 0;

    const auto menu = prefs->getMenuForIndex (0, "Debug");

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        if (it.getItem().isSeparator)
            ++separators;
        else
            ids.push_back (it.getItem().itemID);
    }

    // The IDs are compared in the order of the menu, which is not numeric: 9 follows 5, and 6
    // comes after 8. Moving an item therefore fails here even if its ID stays the same.
    EXPECT_EQ (ids, (std::vector<int> { 1, 2, 3, 4, 5, 9, 7, 10, 8, 6, 11, 12, 13, 14, 15, 16, 17, 19 }));
    EXPECT_EQ (separators, 8);

    // An index other than the Debug menu's 0 yields an empty menu.
    const auto other = prefs->getMenuForIndex (1, {});
    EXPECT_EQ (other.getNumItems(), 0);
}

TEST_F (PrefsComponentTest, PortBoxesOfferThePortsAndChangeTheChannels)
{
    ChangeCounter told (playModel().patchBroadcaster);
    auto& panel = open();
    auto& synthBox = *panel.getHardwareSynthBox();
    auto* synth = processor().getHardwareSynthChannel();

    // No outboard output chosen yet; the receiver's own ports are not offered.
    EXPECT_EQ (synthBox.getText(), "<< none >>");
    EXPECT_EQ (synthBox.getSelectedId(), -1);
    EXPECT_TRUE (itemsOf (synthBox).contains ("Outboard Synth"));
    EXPECT_FALSE (itemsOf (synthBox).contains ("MIDIOUT2 (Quillon Korvelline)"));
    EXPECT_EQ (itemsOf (synthBox)[synthBox.getNumItems() - 1], "<< none >>");

    choose (synthBox, "Outboard Synth");
    EXPECT_EQ (synth->getOutputName(), "Outboard Synth");
    EXPECT_TRUE (synth->isOutputOpen());
    // The channel changes at once, but the clients are told through the message loop, so the count
    // has to be waited for. It must be exactly 1: opening the panel and filling its boxes tells
    // nobody.
    EXPECT_TRUE (pumpUntil ([&] { return told.count == 1; }));

    choose (synthBox, "<< none >>");
    EXPECT_FALSE (synth->isOutputOpen());

    // Reopened, the panel shows the output that is chosen.
    choose (synthBox, "Outboard Synth");
    // From here on panel and synthBox refer to a deleted panel, so the pedal box below is reached
    // through prefs.
    EXPECT_EQ (open().getHardwareSynthBox()->getText(), "Outboard Synth");

    // The foot pedal: the channel takes the input, the clients hear nothing.
    pumpMessages (50);
    // The count is taken after pumping, so that messages still under way from the synth choices
    // are not blamed on the pedal.
    const int before = told.count;
    auto& pedalBox = *prefs->getFootPedalBox();
    ASSERT_TRUE (itemsOf (pedalBox).contains ("Pedal In"));
    choose (pedalBox, "Pedal In");
    EXPECT_EQ (processor().getFootSwitchChannel()->getInputName(), "Pedal In");
    EXPECT_TRUE (processor().getFootSwitchChannel()->isInputOpen());
    // Gives an unwanted change message time to arrive; without the wait, the unchanged count would
    // prove nothing.
    pumpMessages (50);
    EXPECT_EQ (told.count, before);
}

TEST_F (PrefsComponentTest, OpenStringBoxesNameTenNotesAroundEachStringAndWriteTheOffset)
{
    auto& panel = open();

    // The standard note is the fifth entry in each row, so the ten items stand for offsets of -4
    // to +5 semitones. For the A string, F is -4, A is 0 and D is +5.
    const juce::StringArray expected[] =
    {
        { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A" },
        { "F", "F#", "G", "G#", "A", "A#", "B", "C", "C#", "D" },
        { "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G" },
        { "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "C" },
        { "G", "G#", "A", "A#", "B", "C", "C#", "D", "D#", "E" },
        { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A" },
    };

    const char* standard[] = { "E", "A", "D", "G", "B", "E" };

    for (int string = 0; string < PrefsComponent::numStrings; ++string)
    {
        SCOPED_TRACE (string);
        EXPECT_EQ (itemsOf (*panel.getOpenStringBox (string)), expected[string]);
        EXPECT_EQ (panel.getOpenStringBox (string)->getText(), standard[string]);
    }

    // A string the guitar reports tuned differently shows its note.
    globals().setOpenTuningDFromDevice (56 - 2);
    // The guitar reports 56 for a D string in standard tuning, so 54 means two semitones down, and
    // the box shows C.
    EXPECT_EQ (open().getOpenStringBox (PrefsComponent::stringD)->getText(), "C");

    ChangeCounter told (playModel().patchBroadcaster);
    choose (*prefs->getOpenStringBox (PrefsComponent::stringA), "A#");
    // "A#" is one entry past the standard A, so the offset asked for is 1. On the wire it is added
    // to the string's base value, 72 + 1 = 73.
    EXPECT_EQ (globals().getGlobal (GlobalSettings::openTuningA).getRequestedValue(), 1);
    EXPECT_TRUE (heardWrite (HP::EDG_STRINGTUNE, 72 + 1)) << "string 4, one semitone up";
    EXPECT_TRUE (pumpUntil ([&] { return told.count > 0; }));
}

TEST_F (PrefsComponentTest, AnUnreportedTuningIsShownAsStandardWhileOneOutOfRangeIsResetOnTheGuitar)
{
    // Puts all six strings in the state of a guitar that has not reported its tuning; G alone then
    // gets a value, 40 + 2, two semitones up.
    for (auto which : { GlobalSettings::openTuningLowE, GlobalSettings::openTuningA, GlobalSettings::openTuningD,
                        GlobalSettings::openTuningG, GlobalSettings::openTuningB, GlobalSettings::openTuningHighE })
        globals().getGlobal (which).invalidate();

    globals().getGlobal (GlobalSettings::openTuningG).setFromDevice (40 + 2, false);

    auto& panel = open();
    // G at +2 reads A. The B and high E strings after it go from B to C# and from E to F#, while
    // the three strings before it stay at standard.
    const char* shown[] = { "E", "A", "D", "A", "C#", "F#" };   // B and high E take G's +2

    for (int string = 0; string < PrefsComponent::numStrings; ++string)
        EXPECT_EQ (panel.getOpenStringBox (string)->getText(), shown[string]) << "string " << string;

    pumpMessages (100);
    EXPECT_TRUE (writesHeard (HP::EDG_STRINGTUNE).empty()) << "nothing written over what the guitar has not said";
    // Showing a standard note is display only: the value itself must still count as not reported.
    EXPECT_FALSE (globals().getGlobal (GlobalSettings::openTuningLowE).isValid());

    // Reported a step below the lowest: all six go back to standard, on the guitar too.
    globals().setOpenTuningLowEFromDevice (88 - 5);
    // 83 against the base of 88 gives -5, one below the lowest offset that the box offers.
    ASSERT_EQ (globals().getGlobal (GlobalSettings::openTuningLowE).getValue(), -5);
    simulator.receiver.clearReceived();

    // Opening the panel is what triggers the reset, so the receiver's record was cleared just
    // before it.
    auto& reset = open();
    ASSERT_TRUE (pumpUntil ([this] { return writesHeard (HP::EDG_STRINGTUNE).size() >= 6; }));
    // The six base values from low E to high E, 16 apart, each written once and in string order.
    // Strings that were in range, or not reported, are written as well.
    EXPECT_EQ (writesHeard (HP::EDG_STRINGTUNE),
               (std::vector<std::pair<int, int>> { { 111, 88 }, { 111, 72 }, { 111, 56 }, { 111, 40 }, { 111, 24 }, { 111, 8 } }));

    const char* standard[] = { "E", "A", "D", "G", "B", "E" };

    for (int string = 0; string < PrefsComponent::numStrings; ++string)
        EXPECT_EQ (reset.getOpenStringBox (string)->getText(), standard[string]) << "string " << string;

    EXPECT_EQ (globals().getGlobal (GlobalSettings::openTuningLowE).getValue(), 0);
}

TEST_F (PrefsComponentTest, BendRangeAndTuneBaseWriteWhenAStepEndsAndThePatchRangeGreysTheGlobalOne)
{
    // Fixes the starting point: bend range at its maximum, tune base not reported, and the patch's
    // own range off.
    globals().setBendRangeFromDevice (24);
    globals().getGlobal (GlobalSettings::tuneBase).invalidate();
    globals().setEnablePatchBendRangeFromDevice (0);

    auto& panel = open();
    auto& bend = *panel.getBendRangeSlider();
    EXPECT_EQ (bend.getValue(), 24.0);
    EXPECT_EQ (bend.getMaximum(), 24.0);
    EXPECT_EQ (panel.getTuneBaseSlider()->getValue(), 0.0) << "unreported";
    EXPECT_EQ (panel.getTuneBaseSlider()->getMinimum(), -99.0);
    pumpMessages (50);
    EXPECT_TRUE (writesHeard (HP::EDG_BRNG).empty()) << "the initial value is not written";

    // At the top, the step button leaves 24 and writes it again.
    auto* up = sliderButton (bend, "+");
    ASSERT_NE (up, nullptr);
    // At the maximum the step can't change the value, so the write heard below comes from the end
    // of the step and not from a change of value.
    click (*up);
    EXPECT_EQ (bend.getValue(), 24.0);
    EXPECT_TRUE (heardWrite (HP::EDG_BRNG, 24));

    auto* down = sliderButton (*panel.getTuneBaseSlider(), "-");
    ASSERT_NE (down, nullptr);
    click (*down);
    // An unreported tune base is shown as 0, so one step down asks for -1.
    EXPECT_EQ (globals().getGlobal (GlobalSettings::tuneBase).getRequestedValue(), -1);
    EXPECT_FALSE (writesHeard (HP::EDG_TNBS1).empty());

    // The patch's own range in use: the global one is greyed.
    auto& usePatchRange = *panel.getPatchBendRangeToggle();
    // The normal colours are checked before the click, so the grey found afterwards is known to
    // come from the switch.
    EXPECT_EQ (panel.getBendRangeLabel()->findColour (juce::Label::textColourId), juce::Colour (0xffd3d3d3));
    EXPECT_EQ (bend.findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xff00aeff));

    ChangeCounter told (playModel().patchBroadcaster);
    click (usePatchRange);
    EXPECT_TRUE (heardWrite (HP::patchBendRangeEnable, 1));
    EXPECT_EQ (panel.getBendRangeLabel()->findColour (juce::Label::textColourId), juce::Colour (0xff808080));
    EXPECT_EQ (bend.findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xff808080));
    EXPECT_TRUE (pumpUntil ([&] { return told.count > 0; }));

    click (usePatchRange);
    EXPECT_TRUE (heardWrite (HP::patchBendRangeEnable, 0));
    EXPECT_EQ (bend.findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xff00aeff));

    // Opened with the patch range in use, the global range starts greyed.
    globals().setEnablePatchBendRangeFromDevice (1);
    // This panel replaces the one that panel, bend and usePatchRange refer to; the hand position
    // toggle is therefore taken from prefs.
    EXPECT_EQ (open().getBendRangeLabel()->findColour (juce::Label::textColourId), juce::Colour (0xff808080));

    // Hand position: written, no client told.
    const int before = told.count;
    click (*prefs->getHandPositionToggle());
    EXPECT_TRUE (heardWrite (HP::EDG_ENABLE_FRETLIM, 1));
    pumpMessages (50);
    EXPECT_EQ (told.count, before);
}

TEST_F (PrefsComponentTest, SwitchesAreKeptAsOneOrZeroSavedAndTheClientsApplyThem)
{
    // Pairs each settings key with the getter of its toggle as a member pointer, so one loop can
    // cover the three switches.
    struct Case { const char* key; juce::ToggleButton* (PrefsComponent::*toggle)() const; };
    const Case cases[] = { { "guitarBypassesMasterSection", &PrefsComponent::getGuitarBypassToggle },
                           { "finalVolumeControlledByCc",   &PrefsComponent::getFinalVolumeToggle },
                           { "muteOutputWhenTunerActive",   &PrefsComponent::getMuteWithTunerToggle } };

    // Stored before the panel opens, so this switch starts on while the other two start off. The
    // loop thereby covers both directions, "1" to "0" and "0" to "1".
    userSettings().setValue ("finalVolumeControlledByCc", "1");
    auto& panel = open();
    ChangeCounter told (playModel().patchBroadcaster);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        auto& toggle = *(panel.*c.toggle)();
        const bool wasOn = toggle.getToggleState();
        EXPECT_EQ (wasOn, juce::String (c.key) == "finalVolumeControlledByCc");

        // The counter keeps running over the three rounds, so each round compares with its own
        // starting count.
        const int before = told.count;
        click (toggle);
        EXPECT_EQ (userSettings().getValue (c.key), wasOn ? "0" : "1");
        EXPECT_TRUE (pumpUntil ([&] { return told.count > before; }));

        // On disk already, as the next start reads it.
        auto xml = juce::parseXML (AppSettings::getInstance()->getUserSettingsFile());
        // Parses the file itself, because the settings object would return the new value from
        // memory even if nothing had been saved.
        ASSERT_NE (xml, nullptr);
        auto* value = xml->getChildByAttribute ("name", c.key);
        ASSERT_NE (value, nullptr);
        EXPECT_EQ (value->getStringAttribute ("val"), wasOn ? "0" : "1");
    }
}

TEST_F (PrefsComponentTest, TheCacheQuestionDecidesTheSizeOrTurnsTheToggleBack)
{
    ASSERT_EQ (AppSettings::getInstance()->getCacheSize(), 10);
    auto& panel = open();
    auto& toggle = *panel.getEnhancedCacheToggle();
    ASSERT_TRUE (toggle.getToggleState());

    struct Step { const char* answer; bool toggleAfter; int sizeAfter; };

    // Each step starts where the one before it ended, so the order matters. Refusing and accepting
    // are tried from the on state, size 10, and then from the off state, size 4; the last "OK"
    // brings back the start.
    for (auto s : { Step { "Cancel", true, 10 }, Step { "OK", false, 4 }, Step { "Cancel", false, 4 }, Step { "OK", true, 10 } })
    {
        SCOPED_TRACE (s.answer);
        // The answer has to be in place before the click, as the question comes up while the click
        // is handled.
        presenter.answerWith (s.answer);
        click (toggle);

        ASSERT_FALSE (presenter.questions.empty());
        auto& asked = presenter.questions.back();
        EXPECT_EQ (asked.title, "Change Cache");
        EXPECT_EQ (asked.buttons, juce::StringArray ({ "OK", "Cancel" }));
        EXPECT_EQ (asked.outlineColour, juce::Colour (0xffff0000));
        // The click has already flipped the toggle when the question is asked, so after "Cancel"
        // the panel must flip it back.
        EXPECT_EQ (toggle.getToggleState(), s.toggleAfter);
        EXPECT_EQ (AppSettings::getInstance()->getCacheSize(), s.sizeAfter);
    }

    EXPECT_EQ (presenter.questions.size(), 4u);
}

TEST_F (PrefsComponentTest, DebugItemsRunThePlayModelsActions)
{
    auto& panel = open (true);
    auto& pm = playModel();
    // Calls the menu handler directly with an item ID, so no popup has to open, and then pumps for
    // whatever the action posts.
    auto select = [&panel] (int id) { panel.menuItemSelected (id, 0); pumpMessages (10); };

    const int delay = pm.getPatchPacketDelay();
    select (PrefsComponent::increasePacketDelay);
    EXPECT_EQ (pm.getPatchPacketDelay(), delay + 50);
    select (PrefsComponent::decreasePacketDelay);
    EXPECT_EQ (pm.getPatchPacketDelay(), delay);

    const bool detection = pm.isFirmwareCheckOn();
    select (PrefsComponent::toggleFirmwareDetection);
    EXPECT_NE (pm.isFirmwareCheckOn(), detection);
    // The expected text depends on the state before the toggle: a check that was on is reported as
    // disabled.
    EXPECT_TRUE (controller.statusTexts.contains (detection ? "Disabled firmware update checking" : "Enabled firmware update checking"));

    // Non-zero values go in first, so the "0" found afterwards can only come from the clearing.
    pm.setPatchesChecksumHigh (0x12);
    pm.setPatchesChecksumLow (0x34);
    select (PrefsComponent::clearPatchesChecksum);
    EXPECT_EQ (AppSettings::getInstance()->getValue ("PatchChecksumHigh"), "0");
    EXPECT_EQ (AppSettings::getInstance()->getValue ("PatchChecksumLow"), "0");

    select (PrefsComponent::toggleComLog);
    EXPECT_TRUE (pm.isComLogOn());
    pm.addToComLog ("line to save");
    select (PrefsComponent::saveComLog);
    const auto logFile = juce::File (AppSettings::getInstance()->getSettingsFolder()).getChildFile ("log.txt");
    EXPECT_TRUE (logFile.loadFileAsString().contains ("line to save"));

    select (PrefsComponent::clearComLog);
    EXPECT_FALSE (pm.getComLog().getJoinedText().contains ("line to save"));
    EXPECT_TRUE (controller.statusTexts.contains ("COM log cleared"));
    // The second toggle switches the log off again, which also shows that the item works both
    // ways.
    select (PrefsComponent::toggleComLog);
    EXPECT_FALSE (pm.isComLogOn());

    select (PrefsComponent::enableComLogOnRestart);
    EXPECT_EQ (AppSettings::getInstance()->getValue ("EnableComLog"), "True");

    const bool stamps = pm.getComLog().hasTimestamps();
    select (PrefsComponent::toggleComLogTimestamp);
    EXPECT_NE (pm.getComLog().hasTimestamps(), stamps);

    const int caches = pm.getNumberOfPatchCaches();
    select (PrefsComponent::increasePatchCaches);
    // The new count is read as pending, so this item is checked for what it asks for, not for
    // caches already rebuilt.
    EXPECT_EQ (pm.getPendingCacheCount(), caches + 1);
    select (PrefsComponent::decreasePatchCaches);
    EXPECT_EQ (pm.getPendingCacheCount(), caches);

    select (PrefsComponent::openControllerDebugger);
    EXPECT_EQ (controller.posted, juce::StringArray ("openControllerDebugger"));

    // Each bootloader item asks first; refused, the link stays.
    for (int id : { PrefsComponent::bootloaderOnReceiver, PrefsComponent::bootloaderOnController,
                    PrefsComponent::bootloaderOnFootController })
    {
        // A fresh "Cancel" is supplied for each item, since every one of them asks its own
        // question.
        presenter.answerWith ("Cancel");
        select (id);
        EXPECT_EQ (presenter.questions.back().title, "Selecting a bootloader");
    }

    EXPECT_TRUE (processor().getCommandChannel()->isConnected());

    // The firmware-update log switch, written in the settings object's own form.
    select (PrefsComponent::toggleFirmwareLogging);
    EXPECT_EQ (AppSettings::getInstance()->getValue ("enableLogForFirmwareUpdates"), "True");
    // Status texts pile up in the controller, so the last one is read to get the answer to this
    // toggle.
    EXPECT_EQ (controller.statusTexts[controller.statusTexts.size() - 1], "Automatic logging for firmware updates: ON");
    select (PrefsComponent::toggleFirmwareLogging);
    EXPECT_EQ (AppSettings::getInstance()->getValue ("enableLogForFirmwareUpdates"), "False");
    EXPECT_EQ (controller.statusTexts[controller.statusTexts.size() - 1], "Automatic logging for firmware updates: OFF");
}

TEST_F (PrefsComponentTest, ResendingThePatchNameReachesTheReceiver)
{
    auto& panel = open (true);
    ASSERT_NE (playModel().getCurrentPatch(), nullptr);

    // Recognises an upload by the first four bytes of a system exclusive message; the size check
    // keeps the indexing in range. What follows the header, such as the name itself, is not looked
    // at.
    auto heardPatchUpload = [this]
    {
        for (auto& m : simulator.receiver.getReceivedBytes())
            if (m.size() > 4 && m[0] == 0xf0 && m[1] == 0x00 && m[2] == 0x01 && m[3] == 0x6e)
                return true;
        return false;
    };

    // The first wait lets traffic from opening the panel through before the record is cleared. The
    // second shows that the line then stays quiet, so an upload heard later must come from the
    // menu item.
    pumpMessages (100);
    simulator.receiver.clearReceived();
    pumpMessages (100);
    ASSERT_FALSE (heardPatchUpload());

    panel.menuItemSelected (PrefsComponent::resendPatchName, 0);
    EXPECT_TRUE (pumpUntil (heardPatchUpload));
}
