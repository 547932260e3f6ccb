/*
 * Builds the preferences panel and passes each change on to the place that keeps it. The
 * constructor creates the controls through the add functions, fills them with the current values
 * and stores raw pointers, by which the listener callbacks recognise the sender. Those callbacks
 * write to the global settings, the user settings or a MIDI channel, and many then notify the
 * patch store's clients. The context and what it supplies may be null; the controls are still
 * built, with default values, and the writes that need the missing object are left out.
 */
#include "PrefsComponent.h"

#include "KVAudioDeviceSelectorComponent.h"

#include "base/AppSettings.h"
#include "base/UserPresenter.h"
#include "device/channels/FootSwitchChannel.h"
#include "device/models/GlobalSettings.h"
#include "device/channels/HardwareSynthChannel.h"
#include "base/KVContext.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"
#include "base/KVUIController.h"

#include <algorithm>

namespace
{
    const juce::Colour prefsBlack (0xff000000), prefsLightGrey (0xffd3d3d3), prefsAccent (0xff00aeff), dimmed (0xff808080);

    const juce::String noPort ("<< none >>");

    // These names identify entries in the stored settings, so changing the text of one would leave
    // a user's saved choice behind under the old name.
    const char* const guitarBypassKey = "guitarBypassesMasterSection";
    const char* const finalVolumeKey = "finalVolumeControlledByCc";
    const char* const muteWithTunerKey = "muteOutputWhenTunerActive";
    const char* const firmwareLoggingKey = "enableLogForFirmwareUpdates";

    // The cache toggle switches between these two sizes, and any stored size above the plain one
    // is shown as enhanced.
    constexpr int enhancedCacheSize = 10, plainCacheSize = 4;
    constexpr int prefsPanelWidth = 516;

    // Open strings: lowest and highest offset from the standard note, and
    // where each string's ten names start among the twelve (four semitones
    // below its standard note).
    constexpr int lowestOffset = -4, highestOffset = 5;
    // Semitone positions, reduced modulo 12 to an index into noteNames. The A string starts at 5,
    // so its standard note is 5 + 4 = 9, "A"; the B string gives 19 + 4 = 23, which becomes 11,
    // "B".
    const int firstNoteOfString[PrefsComponent::numStrings] = { 0, 5, 10, 15, 19, 24 };
    const char* const noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    // The packed reports of standard tuning (string number and offset), low E first.
    const int standardTuningReports[PrefsComponent::numStrings] = { 88, 72, 56, 40, 24, 8 };

    // Runs from low E to high E like the other tables here and openStringBoxes, since one string
    // index is used for all of them.
    const GlobalSettings::Global tuningOfString[PrefsComponent::numStrings] =
    {
        GlobalSettings::openTuningLowE, GlobalSettings::openTuningA, GlobalSettings::openTuningD,
        GlobalSettings::openTuningG, GlobalSettings::openTuningB, GlobalSettings::openTuningHighE
    };

    /** The value, or 0 while the hardware has not given one. */
    int valueOrZero (ZIntWithValid& value)
    {
        return value.isValid() ? value.getValue() : 0;
    }

    void styleComboBox (juce::ComboBox& box)
    {
        box.setColour (juce::ComboBox::backgroundColourId, prefsBlack);
        box.setColour (juce::ComboBox::textColourId, prefsLightGrey);
        box.setColour (juce::ComboBox::outlineColourId, prefsAccent);
        box.setColour (juce::ComboBox::buttonColourId, prefsAccent);
    }

    /** Fills a port box with the names (ids from 1), then "<< none >>" (id
        -1), and selects the last item named as the current port.
    */
    void fillPortBox (juce::ComboBox& box, const juce::StringArray& names, const juce::String& current)
    {
        box.clear (juce::dontSendNotification);

        // An empty name gets no item but still uses up its id: "A", "" and "B" give the ids 1 and
        // 3.
        for (int i = 0; i < names.size(); ++i)
            if (names[i].isNotEmpty())
                box.addItem (names[i], i + 1);

        box.addItem (noPort, -1);

        // Stays at -1 when no item carries the current name, so a port that has gone away is shown
        // as "<< none >>".
        int selected = -1;

        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == current)
                selected = box.getItemId (i);

        // Sent without notification, as the listener would otherwise open a port merely because
        // the box was filled.
        box.setSelectedId (selected, juce::dontSendNotification);
    }
}

//==============================================================================
template <typename ComponentType, typename... Args>
ComponentType* PrefsComponent::addChild (Args&&... args)
{
    // The vector owns the child, while the parent component and the returned pointer only refer to
    // it. The pointer stays good until the destructor empties the vector, even when the vector
    // grows.
    auto child = std::make_unique<ComponentType> (std::forward<Args> (args)...);
    auto* raw = child.get();
    children.push_back (std::move (child));
    addAndMakeVisible (raw);
    return raw;
}

juce::Label* PrefsComponent::addLabel (const juce::String& text, int x, int y, int width)
{
    auto* label = addChild<juce::Label> (juce::String(), text);
    label->setColour (juce::Label::textColourId, prefsLightGrey);
    label->setJustificationType (juce::Justification::centredRight);
    label->setBounds (x, y, width, 24);
    return label;
}

// The text may be given more width than the panel has: a toggle at 278 with a width of 300 would
// end at 578, so its right edge moves to 516 and its width becomes 238.
juce::ToggleButton* PrefsComponent::addToggle (const juce::String& text, juce::Rectangle<int> bounds, bool state)
{
    auto* toggle = addChild<juce::ToggleButton> (text);
    // Kept inside the panel, so that a long text is fitted rather than cut
    // off at the panel's edge.
    bounds = bounds.withRight (juce::jmin (bounds.getRight(), prefsPanelWidth));
    toggle->setColour (juce::ToggleButton::textColourId, prefsLightGrey);
    // No focus rectangle.
    toggle->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    // Set silently and before the listener is added, so that building the panel does not write the
    // setting back.
    toggle->setToggleState (state, juce::dontSendNotification);
    toggle->setBounds (bounds);
    toggle->addListener (this);
    return toggle;
}

juce::ComboBox* PrefsComponent::addBox (juce::Rectangle<int> bounds)
{
    auto* box = addChild<juce::ComboBox>();
    styleComboBox (*box);
    box->setBounds (bounds);
    box->addListener (this);
    return box;
}

juce::Slider* PrefsComponent::addSlider (juce::Rectangle<int> bounds, int minimum, int maximum, int value)
{
    auto* slider = addChild<juce::Slider>();
    slider->setSliderStyle (juce::Slider::IncDecButtons);
    slider->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 35, 36);
    slider->setColour (juce::Slider::textBoxBackgroundColourId, prefsBlack);
    slider->setColour (juce::Slider::textBoxTextColourId, prefsAccent);
    // The range comes before the value, because a slider limits what setValue gives it to the
    // range it has at that moment.
    slider->setRange (minimum, maximum, 1);
    slider->setBounds (bounds);
    // The listener ignores value changes; only a finished drag writes.
    slider->addListener (this);
    slider->setValue (value, juce::sendNotificationAsync);
    return slider;
}

//==============================================================================
PrefsComponent::PrefsComponent (KVContext* contextToUse, AudioModel& audioModel)
    : context (contextToUse)
{
    // Read once, so whether the debug menu exists is settled for the life of this panel. The key
    // has to be down while the panel is being built.
    debugMenuShown = UserPresenter::get().isCtrlKeyDown();

    if (debugMenuShown)
    {
        menuBar = addChild<juce::MenuBarComponent> (this);
        menuBar->setBounds (0, 0, 450, 18);
        menuBar->setLookAndFeel (&menuBarLookAndFeel);
    }

    // All positions below follow from y0. Without the menu it is 8, which puts yA at 466, yE at
    // 594 and the panel's height at 712; the menu moves everything down by 18.
    const int y0 = debugMenuShown ? 26 : 8;
    const juce::Rectangle<int> audioArea (8, y0, 500, 450);

    addChild<KVAudioDeviceSelectorComponent> (audioModel)->setBounds (audioArea);
    // Takes the same area as the selector and is added after it, so the frame is drawn on top.
    addChild<juce::GroupComponent> ("group", "Audio Device Settings")->setBounds (audioArea);

    const int yA = y0 + 458;

    // MIDI ports.
    addLabel ("Hardware Synth MIDI Output:", 13, yA, 180);
    hardwareSynthBox = addBox ({ 193, yA, 199, 24 });
    fillHardwareSynthBox();

    addLabel ("Foot pedal MIDI Input:", 43, yA + 32, 150);
    footPedalBox = addBox ({ 193, yA + 32, 199, 24 });
    fillFootPedalBox();

    // The guitar's bend range and tune base.
    auto* globals = getGlobalSettings();

    bendRangeLabel = addLabel ("MIDI Bend Range:", 73, yA + 64, 120);

    // The limits come from the setting itself. The fixed range in the other branch only gives the
    // slider something to show while there are no global settings, when sliderDragEnded writes
    // nothing.
    if (globals != nullptr)
    {
        auto& range = globals->getGlobal (GlobalSettings::bendRange);
        bendRangeSlider = addSlider ({ 193, yA + 64, 80, 24 }, range.getMin(), range.getMax(), valueOrZero (range));
    }
    else
    {
        bendRangeSlider = addSlider ({ 193, yA + 64, 80, 24 }, 0, 24, 0);
    }

    // A value the hardware has not given yet counts as off here.
    const bool patchRangeInUse = globals != nullptr
                                  && valueOrZero (globals->getGlobal (GlobalSettings::enablePatchBendRange)) != 0;
    // Comes after the bend range label and slider, since showPatchBendRangeState recolours both of
    // them.
    patchBendRangeToggle = addToggle ("Use Patch Bend Range", { 278, yA + 64, 300, 24 }, patchRangeInUse);
    // The colours say from the start whether the global range is in use.
    showPatchBendRangeState (patchRangeInUse);

    addLabel ("Tune Base (Cents):", 73, yA + 96, 120);

    if (globals != nullptr)
    {
        auto& tuneBase = globals->getGlobal (GlobalSettings::tuneBase);
        tuneBaseSlider = addSlider ({ 193, yA + 96, 80, 24 }, tuneBase.getMin(), tuneBase.getMax(), valueOrZero (tuneBase));
    }
    else
    {
        tuneBaseSlider = addSlider ({ 193, yA + 96, 80, 24 }, -99, 99, 0);
    }

    // Switches.
    const int yE = yA + 128;
    // The three switches read from here are off until the user has stored something else.
    auto* userSettings = AppSettings::getInstance()->getUserSettings();

    guitarBypassToggle = addToggle ("Guitar channel bypasses synth mix", { 13, yE, 200, 24 },
                                    userSettings->getBoolValue (guitarBypassKey, false));
    finalVolumeToggle = addToggle ("Final volume controlled by CC 80", { 13, yE + 22, 200, 24 },
                                   userSettings->getBoolValue (finalVolumeKey, false));
    muteWithTunerToggle = addToggle ("Mute output when tuner active", { 13, yE + 44, 200, 24 },
                                     userSettings->getBoolValue (muteWithTunerKey, false));
    enhancedCacheToggle = addToggle ("Use enhanced cache", { 13, yE + 66, 200, 24 },
                                     AppSettings::getInstance()->getCacheSize() > plainCacheSize);
    handPositionToggle = addToggle ("Monitor hand position (Reduce false notes)", { 223, yE + 22, 300, 24 },
                                    globals != nullptr && valueOrZero (globals->getGlobal (GlobalSettings::handPosition)) != 0);

    // Open-string tuning.
    addLabel ("Open String Tuning:", 263, yE + 42, 120);

    // Six boxes of 47 side by side run from 223 to 505, which keeps them within the panel's width
    // of 516.
    for (int string = 0; string < numStrings; ++string)
        openStringBoxes[(size_t) string] = addBox ({ 223 + 47 * string, yE + 62, 47, 24 });

    // Can only run once all six boxes exist, as it uses each of them without a null test.
    fillOpenStringBoxes();

    setSize (prefsPanelWidth, yE + 118);
}

PrefsComponent::~PrefsComponent()
{
    // The menu bar uses this object as its model and a member as its look. Both are taken away
    // while they still exist.
    if (menuBar != nullptr)
    {
        menuBar->setModel (nullptr);
        menuBar->setLookAndFeel (nullptr);
    }

    // Removes the children in the reverse order of their creation, before the other members go.
    while (! children.empty())
        children.pop_back();
}

void PrefsComponent::paint (juce::Graphics& g)
{
    g.fillAll (prefsBlack);
}

//==============================================================================
GlobalSettings* PrefsComponent::getGlobalSettings() const
{
    return context != nullptr ? context->getGlobalSettings() : nullptr;
}

PlayModel* PrefsComponent::getPlayModel() const
{
    return context != nullptr ? context->getPlayModel() : nullptr;
}

void PrefsComponent::fillHardwareSynthBox()
{
    auto* channel = context != nullptr ? context->getHardwareSynthChannel() : nullptr;

    // Without a channel the box offers only "<< none >>".
    if (channel == nullptr)
        fillPortBox (*hardwareSynthBox, {}, {});
    else
        fillPortBox (*hardwareSynthBox, channel->getAvailableOutputNames(), channel->getOutputName());
}

void PrefsComponent::fillFootPedalBox()
{
    auto* channel = context != nullptr ? context->getFootSwitchChannel() : nullptr;

    if (channel == nullptr)
        fillPortBox (*footPedalBox, {}, {});
    else
        fillPortBox (*footPedalBox, channel->getAvailableInputNames(), channel->getInputName());
}

// Needs global settings that are not null; fillOpenStringBoxes has checked this before it calls.
void PrefsComponent::resetOpenStringsToStandard()
{
    auto* globals = getGlobalSettings();

    using Setter = void (GlobalSettings::*) (int);
    const Setter writes[] = { &GlobalSettings::setOpenTuningLowE, &GlobalSettings::setOpenTuningA,
                              &GlobalSettings::setOpenTuningD, &GlobalSettings::setOpenTuningG,
                              &GlobalSettings::setOpenTuningB, &GlobalSettings::setOpenTuningHighE };
    const Setter reports[] = { &GlobalSettings::setOpenTuningLowEFromDevice, &GlobalSettings::setOpenTuningAFromDevice,
                               &GlobalSettings::setOpenTuningDFromDevice, &GlobalSettings::setOpenTuningGFromDevice,
                               &GlobalSettings::setOpenTuningBFromDevice, &GlobalSettings::setOpenTuningHighEFromDevice };

    // Each string gets the offset 0 through its plain setter and then its packed report through
    // the setter for values from the device. For low E these are setOpenTuningLowE with 0 and
    // setOpenTuningLowEFromDevice with 88.
    for (int string = 0; string < numStrings; ++string)
    {
        (globals->*writes[string]) (0);
        (globals->*reports[string]) (standardTuningReports[string]);
    }
}

void PrefsComponent::fillOpenStringBoxes()
{
    auto* globals = getGlobalSettings();

    // A tuning the guitar reported out of range is set back to standard on
    // the guitar. One it has not reported yet is only shown as standard:
    // writing then would overwrite what the guitar is about to report.
    if (globals != nullptr)
    {
        auto& lowEString = globals->getGlobal (GlobalSettings::openTuningLowE);

        // Low E alone decides: a value of -5 there resets all six strings. The reset runs before
        // the boxes are filled, so the loop below reads the settings after it.
        if (lowEString.isValid() && lowEString.getValue() < lowestOffset)
            resetOpenStringsToStandard();
    }

    int previous = 0;

    for (int string = 0; string < numStrings; ++string)
    {
        auto* box = openStringBoxes[(size_t) string];
        box->clear (juce::dontSendNotification);

        // Gives ten names with the ids 1 to 10, for the offsets -4 to 5. Names wrap around at the
        // end of the octave: on the B string, i = 5 gives 24, which becomes 0, "C".
        for (int i = 0; i <= highestOffset - lowestOffset; ++i)
            box->addItem (noteNames[(firstNoteOfString[string] + i) % 12], i + 1);

        if (globals != nullptr)
        {
            auto& value = globals->getGlobal (tuningOfString[string]);

            if (value.isValid())
                previous = value.getValue();
        }

        // Turns an offset into an id: 0 becomes 5, the standard note, and -2 becomes 3, which is
        // "D" on the low E string. No notification is sent, so showing a tuning does not write it.
        box->setSelectedId (previous - lowestOffset + 1, juce::dontSendNotification);
    }
}

// Changes the colours only. The slider can still be moved while dimmed, and that still writes the
// global range.
void PrefsComponent::showPatchBendRangeState (bool patchRangeInUse)
{
    bendRangeLabel->setColour (juce::Label::textColourId, patchRangeInUse ? dimmed : prefsLightGrey);
    bendRangeSlider->setColour (juce::Slider::textBoxTextColourId, patchRangeInUse ? dimmed : prefsAccent);
}

//==============================================================================
void PrefsComponent::buttonClicked (juce::Button* button)
{
    auto* globals = getGlobalSettings();
    // The button has already changed when the click arrives, so this is the new state, not the one
    // before it.
    const bool state = button->getToggleState();

    if (button == patchBendRangeToggle)
    {
        if (globals != nullptr)
            globals->setEnablePatchBendRange (state ? 1 : 0);

        // Done even without global settings, so that the colours agree with the toggle.
        showPatchBendRangeState (state);
        tellPatchStoreClients();
    }
    else if (button == handPositionToggle)
    {
        if (globals != nullptr)
            globals->setHandPosition (state ? 1 : 0);
    }
    else if (button == guitarBypassToggle)
    {
        storeSwitch (guitarBypassKey, state);
    }
    else if (button == finalVolumeToggle)
    {
        storeSwitch (finalVolumeKey, state);
    }
    else if (button == muteWithTunerToggle)
    {
        storeSwitch (muteWithTunerKey, state);
    }
    else if (button == enhancedCacheToggle)
    {
        changeCacheSize();
    }
}

void PrefsComponent::storeSwitch (const char* key, bool state)
{
    // Kept as "1" or "0", unlike the settings object's own "True"/"False".
    auto* settings = AppSettings::getInstance();
    settings->getUserSettings()->setValue (key, state);
    // Saved before the clients are told, so that a client that reads the settings in response
    // finds the new value in memory and in the file.
    settings->saveNow();
    tellPatchStoreClients();
}

void PrefsComponent::changeCacheSize()
{
    UserPresenter::Question question;
    question.title = "Change Cache";
    question.message = "Changing the cache size will not take effect until you restart the app. "
                       "Are you sure you want to change the cache size?";
    question.buttons = { "OK", "Cancel" };
    question.outlineColour = juce::Colour (0xffff0000);
    question.backgroundColour = prefsBlack;
    question.textColour = prefsLightGrey;
    // Positions in the list of buttons: return answers 0, "OK", and escape answers 1, "Cancel".
    question.returnButton = 0;
    question.escapeButton = 1;
    question.associatedComponent = this;

    // The toggle has already moved by now, so this is the state the user is asking for, and its
    // opposite is the one to go back to.
    const bool enhanced = enhancedCacheToggle->getToggleState();

    // Any answer other than 0 counts as a refusal. Ticking the box and pressing "OK" stores 10;
    // unticking it and pressing "OK" stores 4.
    if (UserPresenter::get().ask (question) == 0)
    {
        AppSettings::getInstance()->setCacheSize (enhanced ? enhancedCacheSize : plainCacheSize);
        tellPatchStoreClients();
    }
    else
    {
        // Moves the toggle back silently, since a notification would reach buttonClicked and ask
        // the question again.
        enhancedCacheToggle->setToggleState (! enhanced, juce::dontSendNotification);
    }
}

void PrefsComponent::tellPatchStoreClients()
{
    // Does nothing when the play model or its store is absent, so callers need no test of their
    // own.
    if (auto* playModel = getPlayModel())
        if (auto* store = playModel->getPatchStore())
            store->notifySettingsChanged();
}

//==============================================================================
void PrefsComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box == hardwareSynthBox)
    {
        // "<< none >>" is passed on too: no port has that name, so none opens.
        if (auto* channel = context != nullptr ? context->getHardwareSynthChannel() : nullptr)
            channel->setOutputDevice (box->getText());

        tellPatchStoreClients();
        return;
    }

    if (box == footPedalBox)
    {
        if (auto* channel = context != nullptr ? context->getFootSwitchChannel() : nullptr)
            channel->setInputDevice (box->getText());

        return;
    }

    const auto found = std::find (openStringBoxes.begin(), openStringBoxes.end(), box);

    // A box with no selected item has the index -1, which would become an offset below the lowest
    // one.
    if (found == openStringBoxes.end() || box->getSelectedItemIndex() < 0)
        return;

    if (auto* globals = getGlobalSettings())
    {
        const auto string = (size_t) std::distance (openStringBoxes.begin(), found);
        // The item index counts up from the lowest offset: index 0 writes -4, index 4 writes 0 and
        // index 9 writes 5. On the A string, "B" is index 6 and writes 2.
        globals->getGlobal (tuningOfString[string]).setValue (box->getSelectedItemIndex() + lowestOffset);
    }

    tellPatchStoreClients();
}

void PrefsComponent::sliderDragEnded (juce::Slider* slider)
{
    auto* globals = getGlobalSettings();

    // Both sliders belong to the global settings, so without them there is nothing to write.
    if (globals == nullptr)
        return;

    const int value = juce::roundToInt (slider->getValue());

    if (slider == bendRangeSlider)
    {
        // A bend range of 128 or more is dropped without a write, whatever maximum the slider was
        // given.
        if (value < 128)
            globals->getGlobal (GlobalSettings::bendRange).setValue (value);
    }
    else if (slider == tuneBaseSlider)
    {
        globals->setTuneBase (value);
    }
}

//==============================================================================
juce::StringArray PrefsComponent::getMenuBarNames()
{
    return { "Debug" };
}

juce::PopupMenu PrefsComponent::getMenuForIndex (int menuIndex, const juce::String&)
{
    juce::PopupMenu menu;

    // The bar has a single menu, so any other index gets an empty one.
    if (menuIndex != 0)
        return menu;

    // The ids passed here are the ones menuItemSelected compares, so a new item needs a branch or
    // a case there as well.
    menu.addItem (increasePacketDelay, "Increase Packet Delay");
    menu.addItem (decreasePacketDelay, "Decrease Packet Delay");
    menu.addSeparator();
    menu.addItem (toggleFirmwareDetection, "Toggle firmware update detection ON/OFF");
    menu.addSeparator();
    menu.addItem (clearPatchesChecksum, "Clear Patches-checksum (causes download on next connect)");
    menu.addSeparator();
    menu.addItem (toggleComLog, "Toggle COM log on and off");
    menu.addItem (saveComLog, "Save log to log.txt file");
    menu.addItem (copyComLog, "Copy COM log to clipboard");
    menu.addItem (enableComLogOnRestart, "Enable log on restart.");
    menu.addItem (toggleComLogTimestamp, "Toggle timestamp in COM log on and off");
    menu.addItem (clearComLog, "Clears the COM log");
    menu.addSeparator();
    menu.addItem (resendPatchName, "Resend selected Patch block 2 (debugging checksum problems)");
    menu.addSeparator();
    menu.addItem (increasePatchCaches, "Increase number of patch caches");
    menu.addItem (decreasePatchCaches, "Decrease number of patch caches");
    menu.addSeparator();
    menu.addItem (openControllerDebugger, "Open Controller Debugger panel");
    menu.addSeparator();
    menu.addItem (bootloaderOnReceiver, "Select Bootloader on Receiver");
    menu.addItem (bootloaderOnController, "Select Bootloader on Controller");
    menu.addItem (bootloaderOnFootController, "Select Bootloader on RK-4");
    menu.addSeparator();
    menu.addItem (toggleFirmwareLogging, "Toggle Automatic firmware update logging");
    return menu;
}

void PrefsComponent::menuItemSelected (int itemId, int)
{
    // This item and the controller debugger do not use the play model, so they are handled before
    // the test that returns without one.
    if (itemId == toggleFirmwareLogging)
    {
        toggleFirmwareUpdateLogging();
        return;
    }

    if (itemId == openControllerDebugger)
    {
        // The panel is not opened from here; a message asks the context's listener for it.
        if (auto* controller = context != nullptr ? context->getListener() : nullptr)
            controller->postMessage ("openControllerDebugger");

        return;
    }

    auto* playModel = getPlayModel();

    if (playModel == nullptr)
        return;

    switch (itemId)
    {
        // Increase and decrease share one call and differ in the sign of its argument, as do the
        // two patch cache items below.
        case increasePacketDelay:         playModel->setPacketDelay (50); break;
        case decreasePacketDelay:         playModel->setPacketDelay (-50); break;
        case toggleFirmwareDetection:     playModel->toggleFirmwareUpdateChecking(); break;

        case clearPatchesChecksum:
            // Both halves are cleared before the checksum is stored, so that no half of the old
            // value is written with the new one.
            playModel->setPatchesChecksumHigh (0);
            playModel->setPatchesChecksumLow (0);
            playModel->storePatchesChecksum();
            break;

        // Reads the present state and passes its opposite, so the same item switches the log on
        // and off.
        case toggleComLog:                playModel->setComLogEnabled (! playModel->isComLogOn()); break;
        case saveComLog:                  playModel->saveComLogToFile(); break;
        case copyComLog:                  playModel->copyComLogToClipboard(); break;
        case enableComLogOnRestart:       playModel->enableComLogOnNextRestart(); break;
        case toggleComLogTimestamp:       playModel->toggleComLogTimestamp(); break;
        case clearComLog:                 playModel->clearComLog(); break;
        case resendPatchName:             playModel->sendCurrentPatchName(); break;
        case increasePatchCaches:         playModel->setNumberOfPatchCaches (1); break;
        case decreasePatchCaches:         playModel->setNumberOfPatchCaches (-1); break;
        case bootloaderOnReceiver:        playModel->confirmSelectBootloader (0); break;
        case bootloaderOnController:      playModel->confirmSelectBootloader (16); break;
        case bootloaderOnFootController:  playModel->confirmSelectBootloader (3); break;
        default: break;
    }
}

void PrefsComponent::toggleFirmwareUpdateLogging()
{
    auto* settings = AppSettings::getInstance();
    // Read before the write, because both the new value and the log text are derived from it: if
    // logging was on, "False" is stored and the message says OFF.
    const bool wasOn = settings->getBool (firmwareLoggingKey, false);

    // Written as the settings object's own "True"/"False"; the file saves it later.
    settings->setValue (firmwareLoggingKey, wasOn ? "False" : "True");

    // Only the message depends on the context; the setting has been changed by now in either case.
    if (context != nullptr)
        context->log (wasOn ? "Automatic logging for firmware updates: OFF"
                            : "Automatic logging for firmware updates: ON");
}
