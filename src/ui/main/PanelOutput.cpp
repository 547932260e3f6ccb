/*
 * Connects the MIDI output controls to one set of values, edits, which also has the frame's edit
 * commit at hand. A click or a slider move changes edits first, and the labels and toggle states
 * are then brought in line with it. When the frame allows a re-read of the patch, paint reloads
 * edits and redoes the controls from it. The public mode and transpose methods take the same
 * route, so changes that do not come from a click show up as well. The values must be loaded
 * before the controls are built, since these take their first states from them.
 */
#include "PanelOutput.h"

#include "PanelArtwork.h"
#include "PanelFonts.h"

// The frame is constructed before the members, so its edit commit already exists when edits
// receives it.
PanelOutput::PanelOutput (KVContext& c)
    : PanelFrame (c, "BG_MIDISettings.svg", true),
      edits (c, getEditCommit())
{
    setBufferedToImage (true);
    // Has to precede the controls: their initial toggle states and texts are read from edits.
    edits.loadFromPatch();

    const auto valueFont = makePanelFont (21.0f);

    addInfoButton ("btnChannelModeInfo", 52, "overlay_MIDIMode_Info.svg");
    singleChannel = &addToggle ("btnSingleChannel", { 12, 96, 211, 78 }, "btn_MIDIMode_SingleCh_Poly_OFF.svg",
                                "btn_MIDIMode_SingleCh_Poly_ON.svg", channelModeGroup, edits.polyMode == 1);
    multiChannel = &addToggle ("btnMultiChannel", { 217, 96, 211, 78 }, "btn_MIDIMode_MultiCh_Mono_OFF.svg",
                               "btn_MIDIMode_MultiCh_Mono_ON.svg", channelModeGroup, edits.polyMode == 0);

    addInfoButton ("btnTransposeInfo", 222, "overlay_Transpose_Info.svg");
    transposeUp = &addArrow ("btnTransposeUp", { 59, 260, 34, 17 }, true);
    transposeDown = &addArrow ("btnTransposeDown", { 59, 276, 34, 17 }, false);
    semitones = &addToggle ("btnSemitoneTranspose", { 234, 245, 28, 28 }, "btn_white_bubble_fill_OFF.svg",
                            "btn_white_bubble_fill_ON.svg", transposeUnitGroup, edits.transposeInSemitones == 1);
    octaves = &addToggle ("btnOctaveTranspose", { 234, 275, 28, 28 }, "btn_white_bubble_fill_OFF.svg",
                          "btn_white_bubble_fill_ON.svg", transposeUnitGroup, edits.transposeInSemitones == 0);
    transposeValue = makeLabel ({}, valueFont);
    transposeValue->setBounds (108, 261, 40, 30);
    addAndMakeVisible (*transposeValue);
    transposeUnit = makeLabel ({}, makePanelFont (13.0f));
    transposeUnit->setBounds (142, 263, 160, 30);
    addAndMakeVisible (*transposeUnit);
    // Needs both labels to exist, as it writes the number and the unit that were left empty above.
    updateTransposeDisplay();

    addInfoButton ("btnBendRangeInfo", 332, "overlay_BendRange_Info.svg");
    const auto bubbleOff = "btn_white_bubble_fill_OFF.svg", bubbleOn = "btn_white_bubble_fill_ON.svg";
    twoSemis = &addToggle ("btnTwoSemiBendRange", { 19, 382, 28, 28 }, bubbleOff, bubbleOn, bendRangeGroup, edits.bendRangeChoice == 0);
    octaveRange = &addToggle ("btnOctaveBendRange", { 127, 382, 28, 28 }, bubbleOff, bubbleOn, bendRangeGroup, edits.bendRangeChoice == 1);
    otherRange = &addToggle ("btnOtherBendRange", { 250, 382, 28, 28 }, bubbleOff, bubbleOn, bendRangeGroup, edits.bendRangeChoice == 2);
    rangeUp = &addArrow ("btnBendRangeUp", { 279, 380, 34, 17 }, true);
    rangeDown = &addArrow ("btnBendRangeDown", { 279, 396, 34, 17 }, false);
    otherRangeValue = makeLabel (juce::String (edits.otherBendRange), valueFont);
    otherRangeValue->setBounds (336, 382, 32, 30);
    addAndMakeVisible (*otherRangeValue);
    otherRangeUnit = makeLabel ("semitones", makePanelFont (10.0f));
    otherRangeUnit->setBounds (360, 385, 120, 30);
    addAndMakeVisible (*otherRangeUnit);

    // The buttons at y 332, 452 and 624 share this name, so a search by name cannot tell them
    // apart.
    addInfoButton ("btnBendRangeInfo", 452, "overlay_BendMode_Info.svg");
    bendTrigger = &addToggle ("btnBendModeTrigger", { 32, 493, 80, 38 }, "btn_BndMode_Trigger_OFF.svg", "btn_BndMode_Trigger_ON.svg",
                              bendModeGroup, edits.bendMode == OutputEdits::bendTrigger);
    bendAuto = &addToggle ("btnBendModeAuto", { 131, 493, 80, 38 }, "btn_BndMode_Auto_OFF.svg", "btn_BndMode_Auto_ON.svg",
                           bendModeGroup, edits.bendMode == OutputEdits::bendAuto);
    bendSmooth = &addToggle ("btnBendModeSmooth", { 229, 493, 80, 38 }, "btn_BndMode_Smooth_OFF.svg", "btn_BndMode_Smooth_ON.svg",
                             bendModeGroup, edits.bendMode == OutputEdits::bendSmooth);
    // The Stepped button carries the Trigger button's name, as the layout has always had it.
    bendStepped = &addToggle ("btnBendModeTrigger", { 328, 493, 80, 38 }, "btn_BndMode_Step_OFF.svg", "btn_BndMode_Step_ON.svg",
                              bendModeGroup, edits.bendMode == OutputEdits::bendStepped);
    helpLabel = makeLabel (getBendModeHelpText (edits.bendMode), makePanelFont (13.0f, juce::Font::italic),
                           juce::Justification::centred);
    helpLabel->setColour (juce::Label::textColourId, juce::Colour (0xffb8b8b8));
    helpLabel->setBounds (30, 545, 380, 44);
    addAndMakeVisible (*helpLabel);

    addInfoButton ("btnBendRangeInfo", 624, "overlay_Dynamics_Info.svg");

    auto handle = PanelArtwork::named ("handle_PlayStyle_grab_handle_fill_bar.svg");
    lookAndFeel.setThumbImage (handle.data, (size_t) handle.size, artworkScale);
    dynamicsSlider.setSliderStyle (juce::Slider::LinearBar);
    dynamicsSlider.setRange (0.0, 100.0, 10.0);
    dynamicsSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    dynamicsSlider.setVelocityBasedMode (true);
    dynamicsSlider.setSliderSnapsToMousePosition (true);
    // The slider runs from 0 to 100 and the stored value from 0 to 10. If this moves the slider,
    // the notification comes after the constructor, with the listener attached, so
    // sliderValueChanged gets the loaded value back: 7 is set as 70 and returns as 7.
    dynamicsSlider.setValue (edits.dynamics * 10, juce::sendNotificationAsync);
    dynamicsSlider.setLookAndFeel (&lookAndFeel);
    dynamicsSlider.setBounds (50, 658, 340, 43);
    dynamicsSlider.addListener (this);
    addAndMakeVisible (dynamicsSlider);

    // Must stay last, or controls added after it would lie above the overlays.
    finishFrame();
}

// The slider has to drop the look-and-feel while that member still exists.
PanelOutput::~PanelOutput()
{
    dynamicsSlider.removeListener (this);
    dynamicsSlider.setLookAndFeel (nullptr);

    for (auto* b : buttons)
        b->removeListener (this);
}

// The buttons array takes ownership and the caller gets a reference that lasts as long as the
// button stays in it. Buttons with the same group number exclude each other on a click, so the
// button clicked is already lit when buttonClicked runs.
juce::DrawableButton& PanelOutput::addToggle (const juce::String& name, juce::Rectangle<int> bounds, const juce::String& off,
                                              const juce::String& on, int radioGroup, bool initiallyOn)
{
    auto* button = buttons.add (PanelArtwork::makeButton (name, off, on).release());
    button->setClickingTogglesState (true);
    button->setRadioGroupId (radioGroup, juce::dontSendNotification);
    button->setToggleState (initiallyOn, juce::dontSendNotification);
    button->setBounds (bounds);
    button->addListener (this);
    addAndMakeVisible (*button);
    return *button;
}

// Arrows only report clicks and hold no toggle state, so three pictures are enough: plain, under
// the mouse and pressed.
juce::DrawableButton& PanelOutput::addArrow (const juce::String& name, juce::Rectangle<int> bounds, bool up)
{
    const juce::String stem = up ? "btn_Trans_BndRange_Arrow_Up_" : "btn_Trans_BndRange_Arrow_Dn_";
    auto* button = buttons.add (new juce::DrawableButton (name, juce::DrawableButton::ImageStretched));
    auto normal = PanelArtwork::createDrawable (stem + "OFF.svg");
    auto over = PanelArtwork::createDrawable (stem + "ON.svg");
    auto down = PanelArtwork::createDrawable (stem + "Null.svg");
    button->setImages (normal.get(), over.get(), down.get());
    button->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0x00ffffff));
    button->setBounds (bounds);
    button->addListener (this);
    addAndMakeVisible (*button);
    return *button;
}

//==============================================================================
juce::String PanelOutput::getBendModeHelpText (int bendMode)
{
    switch (bendMode)
    {
        case OutputEdits::bendAuto:     return "Pitch bends occur automatically when a bend is detected\nor will move the note to the nearest semitone";
        case OutputEdits::bendSmooth:   return "Pitch bends are always ON. This mode is for advanced\nplayers with good intonation";
        case OutputEdits::bendStepped:  return "Pitch bends are turned OFF and detected bends will\nglide the note to the nearest semitone";
        case OutputEdits::bendTrigger:  return "Pitch bends are turned OFF and detected bends will\nretrigger a note at the nearest semitone";
        default:                        return "Unknown bend mode";
    }
}

// Gives null for a mode outside the four, so a caller that does not keep to them has to check the
// result.
juce::Button* PanelOutput::bendModeButton (int mode) const
{
    switch (mode)
    {
        case OutputEdits::bendAuto:     return bendAuto;
        case OutputEdits::bendSmooth:   return bendSmooth;
        case OutputEdits::bendStepped:  return bendStepped;
        case OutputEdits::bendTrigger:  return bendTrigger;
        default:                        return nullptr;
    }
}

void PanelOutput::updateBendModeControls()
{
    // Relies on the four mode constants being exactly 0 to 3, as the result is used without a null
    // check. If edits holds another mode, no button is lit and the help text says it is unknown.
    for (int mode = 0; mode < 4; ++mode)
        bendModeButton (mode)->setToggleState (edits.bendMode == mode, juce::dontSendNotification);

    helpLabel->setText (getBendModeHelpText (edits.bendMode), juce::dontSendNotification);
}

void PanelOutput::updateTransposeDisplay()
{
    const bool inSemitones = edits.transposeInSemitones == 1;
    // The transpose is held in semitones whichever unit is shown. Whole-number division drops the
    // remainder toward zero: 24 shows as 2 octaves, -12 as -1 and 7 as 0.
    transposeValue->setText (juce::String (inSemitones ? edits.transpose : edits.transpose / 12), juce::dontSendNotification);
    transposeUnit->setText (inSemitones ? "semitones" : "octaves", juce::dontSendNotification);
}

// For changes that did not start with a click on the unit buttons, where no radio group has
// switched them yet. It also redoes the number and the unit.
void PanelOutput::updateTransposeButtons()
{
    semitones->setToggleState (edits.transposeInSemitones == 1, juce::dontSendNotification);
    octaves->setToggleState (edits.transposeInSemitones == 0, juce::dontSendNotification);
    updateTransposeDisplay();
}

void PanelOutput::updatePolyButtons()
{
    singleChannel->setToggleState (edits.polyMode == 1, juce::dontSendNotification);
    // Anything other than 1 counts as multi-channel here, so one button of the pair is always lit.
    multiChannel->setToggleState (edits.polyMode != 1, juce::dontSendNotification);
}

// A choice outside 0 to 2 leaves the three buttons unlit. The number beside the third is refreshed
// even when another choice is active.
void PanelOutput::updateBendRangeControls()
{
    twoSemis->setToggleState (edits.bendRangeChoice == 0, juce::dontSendNotification);
    octaveRange->setToggleState (edits.bendRangeChoice == 1, juce::dontSendNotification);
    otherRange->setToggleState (edits.bendRangeChoice == 2, juce::dontSendNotification);
    otherRangeValue->setText (juce::String (edits.otherBendRange), juce::dontSendNotification);
}

//==============================================================================
void PanelOutput::togglePolyMode()             { edits.togglePolyMode(); updatePolyButtons(); }
// As in the methods around it, edits does the work and the controls are redrawn from its result,
// not from what was asked for. If edits limits or refuses a change, the panel shows the value
// actually held.
void PanelOutput::toggleBendModeAutoTrigger()  { edits.toggleBendModeAutoTrigger(); updateBendModeControls(); }
void PanelOutput::sendBendMode()               { edits.sendBendMode(); updateBendModeControls(); }
void PanelOutput::setBendMode (int mode)       { edits.setBendMode (mode); updateBendModeControls(); }
void PanelOutput::nextBendMode()               { edits.nextBendMode(); updateBendModeControls(); }
void PanelOutput::toggleBendRange()            { edits.toggleBendRange(); updateBendRangeControls(); }
void PanelOutput::transposeOctaveUp()          { edits.transposeOctaveUp(); updateTransposeButtons(); }
void PanelOutput::transposeOctaveDown()        { edits.transposeOctaveDown(); updateTransposeButtons(); }
void PanelOutput::stepTransposeSemitone (int delta)  { edits.stepTransposeSemitone (delta); updateTransposeButtons(); }
// Nothing is redrawn, because this panel shows no program number.
void PanelOutput::stepProgramNumber (int delta)      { edits.stepProgramNumber (delta); }

//==============================================================================
void PanelOutput::buttonClicked (juce::Button* button)
{
    // Clicking the button that is already lit still arrives here, so the mode is compared first;
    // without that, a second click would switch to the other mode.
    if (button == singleChannel || button == multiChannel)
    {
        const int mode = button == singleChannel ? 1 : 0;

        if (edits.polyMode != mode)
            edits.togglePolyMode();
    }
    else if (button == semitones)
    {
        // The radio group has already lit the right button, so only the number and the unit need
        // redoing.
        edits.showSemitones();
        updateTransposeDisplay();
    }
    else if (button == octaves)
    {
        edits.showOctaves();
        updateTransposeDisplay();
    }
    else if (button == transposeUp || button == transposeDown)
    {
        edits.stepTranspose (button == transposeUp ? 1 : -1);
        updateTransposeDisplay();
    }
    else if (button == twoSemis || button == octaveRange || button == otherRange)
    {
        const int choice = button == twoSemis ? 0 : (button == octaveRange ? 1 : 2);

        // A click on the choice already active passes no range on again.
        if (edits.bendRangeChoice != choice)
        {
            edits.bendRangeChoice = choice;
            // Choice 0 stands for 2 semitones, choice 1 for 12, and choice 2 for the number set
            // with the arrows.
            edits.setBendRange (choice == 0 ? 2 : (choice == 1 ? 12 : edits.otherBendRange));
        }
    }
    else if (button == rangeUp || button == rangeDown)
    {
        edits.stepOtherBendRange (button == rangeUp ? 1 : -1);
        // Only the number is redone here; the three range buttons keep their states.
        otherRangeValue->setText (juce::String (edits.otherBendRange), juce::dontSendNotification);
    }
    else if (button == bendTrigger || button == bendAuto || button == bendSmooth || button == bendStepped)
    {
        // The mode is found by comparing pointers, since the Trigger and Stepped buttons have the
        // same name. setBendMode then updates the help text along with the buttons.
        for (int mode = 0; mode < 4; ++mode)
            if (bendModeButton (mode) == button)
                setBendMode (mode);
    }
    else
    {
        // Info buttons are handled by the frame.
        PanelFrame::buttonClicked (button);
    }
}

void PanelOutput::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &dynamicsSlider)
        edits.setDynamics ((int) (slider->getValue() / 100.0 * 10.0));
}

void PanelOutput::paint (juce::Graphics& g)
{
    if (takePatchRefresh())
    {
        // Kept because the refresh below overwrites it.
        const int dynamicsBefore = edits.dynamics;
        edits.refreshFromPatch();

        // The refresh may have changed any of these values, and none of these calls notifies a
        // listener, so redoing the buttons does not count as an edit.
        updatePolyButtons();
        updateTransposeButtons();
        updateBendRangeControls();
        updateBendModeControls();

        // The second test catches a slider that is out of step although the stored value did not
        // change: with 7 stored and the slider at 50, it moves to 70. The asynchronous
        // notification keeps sliderValueChanged from running inside paint.
        if (edits.dynamics != dynamicsBefore || dynamicsSlider.getValue() != edits.dynamics * 10)
            dynamicsSlider.setValue (edits.dynamics * 10, juce::sendNotificationAsync);
    }

    // Comes after the refresh, so the frame draws with the controls already up to date.
    PanelFrame::paint (g);
}
