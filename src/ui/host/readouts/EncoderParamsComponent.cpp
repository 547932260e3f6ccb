/*
 * Builds a settings panel out of JUCE controls and keeps it in step with integer values that the
 * patch and its sound hold. The constructor sizes the panel, creates the controls, binds the
 * values and then displays them, in that order, because each step reads what the one before it
 * left. From then on data runs in a circle: a click or a finished drag writes a bound value, the
 * value's notification schedules an update on the message thread, and updateControls copies the
 * values back into the controls. Controls and values that a panel does without stay null, so code
 * shared by the different panels has to allow for null.
 */
#include "EncoderParamsComponent.h"
#include "GreyOut.h"

#include "device/models/GlobalSettings.h"
#include "device/models/GuitarStatus.h"
#include "device/values/RemoteInt.h"
#include "base/KVContext.h"
#include "patches/record/Patch.h"
#include "patches/record/Sound.h"
#include "ui/look/EncoderPanelKinds.h"
#include "ui/look/KVFonts.h"

namespace
{
    const juce::Colour textColour (0xffd3d3d3);
    const juce::Colour accent (0xff00aeff);
    const juce::Colour greyText (0xff808080);

    constexpr int panelWidth = 220;

    // Radio groups of the toggles; each click is told apart by its group.
    enum { pedalModeGroup = 1, midiModeGroup = 2, bendModeGroup = 3, touchGroup = 5 };

    // An unbound value reads as 0, so its control shows whatever 0 stands for: Mono for
    // polyForPatch, Auto for quantMode.
    int valueOf (ZIntWithValid* v)      { return v != nullptr ? v->getValue() : 0; }

    // Shows a state without sending a click, so displaying a value can't come back through
    // buttonClicked and be written again. Switching on a toggle of a radio group still makes JUCE
    // switch off its siblings, which is why callers only ever set the chosen one. Null stands for
    // a toggle this panel doesn't have.
    void setOn (juce::ToggleButton* b, bool on)
    {
        if (b != nullptr)
            b->setToggleState (on, juce::dontSendNotification);
    }
}

EncoderParamsComponent::EncoderParamsComponent (int kind, Patch* p, KVContext* c)
    : kindColour (encoderPanelKindColour (kind)),
      context (c),
      kindName (encoderPanelKindName (kind)),
      patch (p),
      sound (&p->getSlot (kind))
{
    // These four members come before the size and the controls: the height and buildControls
    // depend on pedalPanel and hardwareSynth, and the first updateControls depends on connected to
    // decide about the overlay.
    status = context->getGuitarStatus();
    pedalPanel = kind == 0;
    connected = computeConnected();
    hardwareSynth = sound->isHardwareSynth();

    // Gives 550 for a plain slot, 626 for the pedal, 722 with the hardware section and 798 with
    // both. The extra heights belong to the fixed positions in buildControls, so a section that
    // grows there needs its share enlarged here. The size has to be set first, since buildControls
    // takes its width from getWidth().
    setSize (panelWidth, 550 + (pedalPanel ? 76 : 0) + (hardwareSynth ? 172 : 0));
    buildControls();

    // The bend range the patch carries counts only when the guitar has it enabled.
    auto* settings = context->getGlobalSettings();
    // Missing settings, a missing value, an invalid one and 0 all count as not enabled. The
    // setting is read once, while the panel is built; no listener is placed on it.
    auto* enable = settings != nullptr ? settings->findValue ("enablePatchBendRange") : nullptr;
    const bool patchBendRange = enable != nullptr && enable->isValid() && enable->getValue() != 0;

    if (! patchBendRange)
    {
        bendRange->setColour (juce::Slider::textBoxTextColourId, greyText);
        addLabel ("Disabled", { 10, 226, 70, 36 })->setColour (juce::Label::textColourId, greyText);
    }

    if (status != nullptr)
        status->connectionBroadcaster.addChangeListener (this);

    // Binding sets the slider ranges and must come before the values are shown: a JUCE slider
    // starts with the range 0 to 10 and clamps what it is given, so a value of 64 would appear as
    // 10.
    bindValues();
    updateControls (juce::sendNotificationAsync);
}

// The values and the status model are used here to unregister, so they must outlive the panel.
EncoderParamsComponent::~EncoderParamsComponent()
{
    cancelPendingUpdate();

    if (status != nullptr)
        status->connectionBroadcaster.removeChangeListener (this);

    // The same fifteen values as in the registration loop of bindValues. A value added there must
    // be added here too, or it would keep a pointer to a deleted listener. On a panel without the
    // hardware section the related entries are null and are skipped.
    for (auto* v : { holdMode, lsb, msb, programNumber, reverbUI, volumeUI, reverbSendUI, volumeSendUI,
                     polyForPatch, pickSensitivity, dynamicSensitivityValue, dynamicOffsetValue, transpose,
                     bendRangeForPatch, quantMode })
        if (v != nullptr)
            v->removeListener (this);

    // The overlay is a child like the controls, so deleteAllChildren frees it together with them;
    // only the pointer is cleared here. The add functions create each control with new and leave
    // this call to delete it.
    overlay = nullptr;
    deleteAllChildren();
}

// Without a status model the panel counts as disconnected and stays covered. The result is cached
// in connected, which is renewed in changeListenerCallback and not on each value change.
bool EncoderParamsComponent::computeConnected() const
{
    return status != nullptr && status->isLinkActive() && status->isHardwareOwner();
}

//==============================================================================
juce::ToggleButton* EncoderParamsComponent::addToggle (const juce::String& text, juce::Rectangle<int> bounds,
                                                       int radioGroup, const juce::String& tooltip)
{
    auto* t = new juce::ToggleButton (text);
    t->setColour (juce::ToggleButton::textColourId, textColour);
    t->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    t->setBounds (bounds);
    // Group 0 means no radio group in JUCE: such a toggle switches on and off by itself, and
    // buttonClicked has to recognise it by its pointer. Toggles with the same non-zero group
    // exclude each other because they share this panel as their parent.
    t->setRadioGroupId (radioGroup, juce::dontSendNotification);
    t->setTooltip (tooltip);
    t->addListener (this);
    addAndMakeVisible (t);
    return t;
}

juce::Slider* EncoderParamsComponent::addIncDecSlider (juce::Rectangle<int> bounds, int textBoxWidth,
                                                       const juce::String& tooltip)
{
    // No range is set yet; bindValues does that once the value is known. JUCE wraps a click on the
    // buttons and a number typed into the box in a drag of its own, so sliderDragEnded hears of
    // these changes as well.
    auto* s = new juce::Slider();
    s->setSliderStyle (juce::Slider::IncDecButtons);
    s->setTextBoxStyle (juce::Slider::TextBoxLeft, false, textBoxWidth, 36);
    s->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff000000));
    s->setColour (juce::Slider::textBoxTextColourId, accent);
    s->setBounds (bounds);
    s->setTooltip (tooltip);
    s->addListener (this);
    addAndMakeVisible (s);
    return s;
}

juce::Slider* EncoderParamsComponent::addLinearSlider (juce::Rectangle<int> bounds)
{
    auto* s = new juce::Slider();
    s->setSliderStyle (juce::Slider::LinearHorizontal);
    s->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    s->setBounds (bounds);
    s->addListener (this);
    addAndMakeVisible (s);
    return s;
}

juce::Label* EncoderParamsComponent::addLabel (const juce::String& text, juce::Rectangle<int> bounds)
{
    auto* l = new juce::Label ({}, text);
    l->setColour (juce::Label::textColourId, textColour);
    l->setJustificationType (juce::Justification::right);
    l->setBounds (bounds);
    // The bounds must be set before this, because the width for the font is taken from them. With
    // a label's default side borders of 5 pixels, a label 70 wide leaves 60 for the text.
    l->setFont (fitLinesToWidth (makeMediumFont (15.0f), text,
                                 (float) l->getBorderSize().subtractedFrom (l->getLocalBounds()).getWidth()));
    addAndMakeVisible (l);
    return l;
}

// The frame is a sibling of the controls it surrounds, not their parent. Positions therefore stay
// relative to the panel, radio groups keep a common parent, and findToggle finds the toggles among
// the direct children.
void EncoderParamsComponent::addGroup (const juce::String& text, juce::Rectangle<int> bounds)
{
    auto* g = new juce::GroupComponent ("group", text);
    g->setBounds (bounds);
    addAndMakeVisible (g);
}

// Creates the controls at fixed positions and leaves the pointers of absent sections null. A
// control created only under a condition must be used under the same condition or after a null
// check.
void EncoderParamsComponent::buildControls()
{
    const int W = getWidth();

    addGroup ("MIDI Mode", { 12, 70, W - 24, 66 });
    mono = addToggle ("Mono", { 27, 90, 50, 18 }, midiModeGroup, "Each string on a separate MIDI channel.");
    poly = addToggle ("Poly", { 27, 108, 50, 18 }, midiModeGroup, "All strings on one MIDI channel.");

    addGroup ("Touch Sensitivity", { 12, 136, W - 24, 70 });
    touchSensitivity = addLinearSlider ({ 27, 156, W - 51, 18 });
    pick = addToggle ("Pick", { 27, 179, 50, 18 }, touchGroup, "Optimized for playing with a guitar pick.");
    fingerstyle = addToggle ("Fingerstyle", { 82, 179, 100, 18 }, touchGroup, "Optimized for playing with your fingers.");

    addGroup ("Pitch Bend Range", { 12, 206, W - 24, 70 });
    bendRange = addIncDecSlider ({ 80, 235, 80, 18 }, 35,
                                 "Bend Range setting must match the setting in the connected synth.");

    addGroup ("Sustain Pedal", { 12, 276, W - 24, 48 });

    // A sound in the pedal slot takes the sustain pedal over.
    const auto* holdPlugin = patch->getSoundPluginName (Patch::holdSlot);

    // On the pedal panel the notice appears even if the slot's name is empty. In this branch
    // blockNewNotes stays null, which updateControls checks for. The choice is made once, so a
    // pedal sound loaded later does not change an open panel.
    if (pedalPanel || (holdPlugin != nullptr && holdPlugin->isNotEmpty()))
    {
        auto* l = new juce::Label ({}, "Unavailable when Pedal Sound loaded");
        l->setColour (juce::Label::textColourId, textColour);
        l->setFont (juce::Font ("Arial", 13.0f, juce::Font::italic));
        l->setBounds (27, 296, W - 51, 24);
        addAndMakeVisible (l);
    }
    else
    {
        blockNewNotes = addToggle ("Block new MIDI notes", { 27, 296, W - 51, 24 }, 0,
                                   "When checked, incoming MIDI notes will be blocked when Hold is pressed.");
    }

    addLabel ("Dynamics\nSensitivity", { 12, 365, 70, 36 });
    dynamicSensitivity = addLinearSlider ({ 86, 374, W - 112, 18 });
    addLabel ("Dynamics\nOffset", { 12, 401, 70, 36 });
    dynamicOffset = addLinearSlider ({ 86, 410, W - 112, 18 });
    addLabel ("Transpose", { 12, 427, 70, 36 });
    transposeBox = addIncDecSlider ({ 86, 436, 80, 18 }, 35,
                                    "Defines the number of musical half steps that will be added to all notes from the guitar effectively changing the musical key.");

    addGroup ("Pitchbend", { 18, 463, W - 36, 66 });
    autoBend = addToggle ("Auto", { 33, 483, 70, 18 }, bendModeGroup, "Ignores small pitch variations, but allows deliberate bends.");
    smooth = addToggle ("Smooth", { 103, 483, 70, 18 }, bendModeGroup, "Tracks all string tuning, bends, and vibrato.");
    trigger = addToggle ("Trigger", { 33, 501, 70, 18 }, bendModeGroup, "Pitch bend is disabled. Good for pianos, organs, etc.");
    stepped = addToggle ("Stepped", { 103, 501, 70, 18 }, bendModeGroup, "Pitch bend is rounded to nearest semitone.");

    if (pedalPanel)
    {
        addGroup ("Pedal Mode", { 18, 539, W - 36, 70 });
        holdUp = addToggle ("Hold (up)", { 33, 559, 82, 18 }, pedalModeGroup, {});
        holdDown = addToggle ("Hold (down)", { 33, 577, 82, 18 }, pedalModeGroup, {});
        alternate = addToggle ("Alternate", { 115, 559, 82, 18 }, pedalModeGroup, {});
        loop = addToggle ("Loop", { 115, 577, 82, 18 }, pedalModeGroup, {});
    }

    if (hardwareSynth)
    {
        // The section starts below whatever precedes it: the pedal frame ends at 539 + 70 = 609,
        // the pitch-bend frame at 463 + 66 = 529. With its height of 168 it ends at 779 or 703, in
        // both cases 7 pixels above the bottom of the sound frame that paint draws.
        const int Y = pedalPanel ? 611 : 535;

        addGroup ("Hardware", { 18, Y, W - 36, 168 });
        addLabel ("Pgm change #", { 12, Y + 12, 100, 36 });
        program = addIncDecSlider ({ 112, Y + 21, 70, 18 }, 30);
        addLabel ("Bank LSB", { 12, Y + 36, 100, 36 });
        bankLsb = addIncDecSlider ({ 112, Y + 45, 70, 18 }, 30);
        addLabel ("Bank MSB", { 12, Y + 60, 100, 36 });
        bankMsb = addIncDecSlider ({ 112, Y + 69, 70, 18 }, 30);

        // The enable toggles have no text; only their focus outline is hidden.
        addLabel ("MIDI\nVolume", { 12, Y + 92, 68, 36 });
        volumeEnable = addToggle ({}, { 80, Y + 96, 24, 24 }, 0, "Enable/disable MIDI volume control");
        volumeEnable->removeColour (juce::ToggleButton::textColourId);
        volume = addLinearSlider ({ 100, Y + 101, W - 132, 18 });

        addLabel ("MIDI\nReverb", { 12, Y + 124, 68, 36 });
        reverbEnable = addToggle ({}, { 80, Y + 128, 24, 24 }, 0, "Enable/disable MIDI reverb control");
        reverbEnable->removeColour (juce::ToggleButton::textColourId);
        reverb = addLinearSlider ({ 100, Y + 133, W - 132, 18 });
    }
}

void EncoderParamsComponent::bindValues()
{
    // The lookups only fetch pointers, and a name that yields null leaves its control without a
    // value: it shows 0 and its changes are dropped.
    pickSensitivity = patch->findValue ("pickSensitivity");
    bendRangeForPatch = patch->findValue ("bendRangeForPatch");
    dynamicSensitivityValue = sound->findParameter ("dynamicSensitivity");
    dynamicOffsetValue = sound->findParameter ("dynamicOffset");
    transpose = sound->findParameter ("transpose");
    polyForPatch = patch->findValue ("polyForPatch");
    quantMode = sound->findParameter ("quantMode");
    holdMode = patch->findValue ("holdMode");

    // For other sounds these stay null, and the loops and range calls below pass over them.
    if (hardwareSynth)
    {
        lsb = sound->findParameter ("lsb");
        msb = sound->findParameter ("msb");
        programNumber = sound->findParameter ("programNumber");
        reverbUI = sound->findParameter ("reverbUI");
        volumeUI = sound->findParameter ("volumeUI");
        reverbSendUI = sound->findParameter ("reverbSendUI");
        volumeSendUI = sound->findParameter ("volumeSendUI");
    }

    for (auto* v : { pickSensitivity, bendRangeForPatch, dynamicSensitivityValue, dynamicOffsetValue, transpose,
                     polyForPatch, quantMode, holdMode, lsb, msb, programNumber, reverbUI, volumeUI,
                     reverbSendUI, volumeSendUI })
        if (v != nullptr)
            v->addListener (this);

    // The step of 1.0 keeps the sliders on whole numbers, which sliderDragEnded relies on when it
    // casts to int.
    const auto fullRange = [] (juce::Slider* s, ZIntWithValid* v)
    {
        if (s != nullptr && v != nullptr)
            s->setRange (v->getMin(), v->getMax(), 1.0);
    };

    fullRange (bendRange, bendRangeForPatch);
    fullRange (dynamicSensitivity, dynamicSensitivityValue);
    fullRange (dynamicOffset, dynamicOffsetValue);
    fullRange (transposeBox, transpose);
    fullRange (bankLsb, lsb);
    fullRange (bankMsb, msb);
    fullRange (program, programNumber);

    // Reverb and volume start at 0 whatever minimum the value itself reports, unlike the sliders
    // above.
    if (reverb != nullptr && reverbUI != nullptr)
        reverb->setRange (0, reverbUI->getMax(), 1.0);

    if (volume != nullptr && volumeUI != nullptr)
        volume->setRange (0, volumeUI->getMax(), 1.0);

    // The touch range is split in two halves: pick below, fingers above.
    if (pickSensitivity != nullptr)
    {
        // A range of 0 to 127 gives a halfSpan of 127 / 2 = 63, so pick covers 0 to 63 and
        // fingerstyle 64 to 127. Both halves are equally wide, which lets writeTouchSensitivity
        // move a value across by a constant distance.
        const int lo = pickSensitivity->getMin(), hi = pickSensitivity->getMax();
        halfSpan = (hi - lo) / 2;
        pickMin = lo;
        pickMax = lo + halfSpan;
        fingerMin = hi - halfSpan;
        fingerMax = hi;
    }
}

//==============================================================================
void EncoderParamsComponent::updateControls (juce::NotificationType n)
{
    // The stored number alone decides which style is shown; no separate flag exists. With no value
    // bound, both v and fingerMin are 0, so fingerstyle is chosen with a range of 0 to 1.
    const int v = valueOf (pickSensitivity);

    if (v < fingerMin)
    {
        setOn (pick, true);
        // The slider spans just the active half, giving the user its full travel within one style.
        // The jmax keeps the end above the start, as JUCE requires of a slider range, even if the
        // half has shrunk to a single number.
        touchSensitivity->setRange (pickMin, juce::jmax (pickMin + 1, pickMax), 1.0);
    }
    else
    {
        setOn (fingerstyle, true);
        touchSensitivity->setRange (fingerMin, juce::jmax (fingerMin + 1, fingerMax), 1.0);
    }

    // Must follow the range change: 84 set while the slider still spans 0 to 63 would be clamped
    // to 63.
    touchSensitivity->setValue (v, n);

    bendRange->setValue (valueOf (bendRangeForPatch), n);
    dynamicSensitivity->setValue (valueOf (dynamicSensitivityValue), n);
    dynamicOffset->setValue (valueOf (dynamicOffsetValue), n);
    transposeBox->setValue (valueOf (transpose), n);

    setOn (valueOf (polyForPatch) != 0 ? poly : mono, true);

    // The numbers are the stored modes and must match those that buttonClicked writes. They don't
    // follow the order on screen, where Trigger comes before Stepped. An unknown number leaves the
    // toggles as they were.
    switch (valueOf (quantMode))
    {
        case 0: setOn (autoBend, true); break;
        case 1: setOn (smooth, true); break;
        case 2: setOn (stepped, true); break;
        case 3: setOn (trigger, true); break;
        default: break;
    }

    // One value serves both kinds of panel: 0 and 1 are the states of the blocking checkbox, while
    // 2, 3, 4 and 6 are the pedal modes. A number belonging to the other kind leaves this panel's
    // toggles untouched.
    const int h = valueOf (holdMode);

    if (! pedalPanel)
    {
        if (blockNewNotes != nullptr && (h == 0 || h == 1))
            setOn (blockNewNotes, h == 0);
    }
    else
    {
        switch (h)
        {
            case 2: setOn (holdUp, true); break;
            case 3: setOn (holdDown, true); break;
            case 4: setOn (alternate, true); break;
            case 6: setOn (loop, true); break;
            default: break;
        }
    }

    // No null checks on these sliders: buildControls creates them under this same flag, which does
    // not change after construction.
    if (hardwareSynth)
    {
        bankLsb->setValue (valueOf (lsb), n);
        bankMsb->setValue (valueOf (msb), n);
        program->setValue (valueOf (programNumber), n);

        // While sending is off the slider is disabled but still shows the stored level.
        const bool reverbOn = valueOf (reverbSendUI) != 0;
        setOn (reverbEnable, reverbOn);
        reverb->setEnabled (reverbOn);
        reverb->setValue (valueOf (reverbUI), n);

        const bool volumeOn = valueOf (volumeSendUI) != 0;
        setOn (volumeEnable, volumeOn);
        volume->setEnabled (volumeOn);
        volume->setValue (valueOf (volumeUI), n);
    }

    // Once the connection is back the overlay is deleted, not hidden, so a non-null overlay always
    // means that the panel is covered.
    if (connected)
    {
        if (overlay != nullptr)
        {
            removeChildComponent (overlay);
            delete overlay;
            overlay = nullptr;
        }
    }
    else if (overlay != nullptr)
    {
        // Still disconnected: the existing overlay is kept and just redrawn, so repeated updates
        // don't stack up new ones.
        overlay->repaint();
    }
    else
    {
        overlay = new GreyOut (context);
        overlay->setBounds (0, 0, getWidth(), getHeight());
        overlay->setVisible (true);
        addChildComponent (overlay);
        // Puts the overlay above the controls created earlier; false leaves the keyboard focus
        // where it is.
        overlay->toFront (false);
    }
}

void EncoderParamsComponent::valueChanged (ZIntWithValid&)
{
    // Several changes that arrive before the message thread gets round to them are merged into one
    // update.
    triggerAsyncUpdate();
}

void EncoderParamsComponent::handleAsyncUpdate()
{
    updateControls (juce::dontSendNotification);
    repaint();
}

void EncoderParamsComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Renewed before the update, which uses it to add or remove the overlay.
    connected = computeConnected();
    updateControls (juce::sendNotificationAsync);
}

//==============================================================================
void EncoderParamsComponent::buttonClicked (juce::Button* button)
{
    const bool on = button->getToggleState();

    const auto write = [] (ZIntWithValid* value, int v)
    {
        if (value != nullptr)
            value->setValueUndoable (v);
    };

    switch (button->getRadioGroupId())
    {
        case pedalModeGroup:
            // In a radio group JUCE also reports a click for the toggle that is being switched
            // off. Without this test that toggle would write a mode too: Hold (up) going off, for
            // instance, would first store 2.
            if (on)
                write (holdMode, button == alternate ? 4 : button == loop ? 6 : button == holdDown ? 3 : 2);
            break;

        case midiModeGroup:
            write (polyForPatch, button == mono ? 0 : 1);
            break;

        case bendModeGroup:
            if (on)
                write (quantMode, button == smooth ? 1 : button == stepped ? 2 : button == autoBend ? 0 : 3);
            break;

        case touchGroup:
            writeTouchSensitivity (button == fingerstyle);
            break;

        default:
            // These toggles belong to no group and are told apart by pointer. The blocking
            // checkbox is stored inverted: ticked writes 0, cleared writes 1.
            if (button == blockNewNotes)
                write (holdMode, on ? 0 : 1);
            else if (button == reverbEnable)
                write (reverbSendUI, on ? 1 : 0);
            else if (button == volumeEnable)
                write (volumeSendUI, on ? 1 : 0);
            break;
    }
}

void EncoderParamsComponent::writeTouchSensitivity (bool toFingerstyle)
{
    if (pickSensitivity == nullptr)
        return;

    // The same place in the other half of the range.
    int v = pickSensitivity->getValue();

    // With a range of 0 to 127 the distance is 63 + 1 = 64: 20 becomes 84 for fingerstyle, and 84
    // goes back to 20 for pick. A value already in the wanted half is not moved, so asking for the
    // same style again keeps the setting. The clamp holds the result inside the half.
    if (toFingerstyle)
    {
        if (v < fingerMin)
            v += halfSpan + 1;

        v = juce::jlimit (fingerMin, fingerMax, v);
    }
    else
    {
        if (v > pickMax)
            v -= halfSpan + 1;

        v = juce::jlimit (pickMin, pickMax, v);
    }

    pickSensitivity->setValueUndoable (v);
}

// Writing at the end of a drag makes one undoable change out of the whole movement instead of one
// for each position passed.
void EncoderParamsComponent::sliderDragEnded (juce::Slider* slider)
{
    ZIntWithValid* value = nullptr;

    if (slider == touchSensitivity)         value = pickSensitivity;
    else if (slider == bendRange)           value = bendRangeForPatch;
    else if (slider == dynamicSensitivity)  value = dynamicSensitivityValue;
    else if (slider == dynamicOffset)       value = dynamicOffsetValue;
    else if (slider == transposeBox)        value = transpose;
    else if (slider == bankLsb)             value = lsb;
    else if (slider == bankMsb)             value = msb;
    else if (slider == program)             value = programNumber;
    else if (slider == reverb)              value = reverbUI;
    else if (slider == volume)              value = volumeUI;

    // The slider has no bound value, so there is nothing to write to.
    if (value == nullptr)
        return;

    // If 12 is still pending and the user picks 20, the slider returns to 12 and 20 is not
    // written. Returning it sends no drag end, so this method isn't entered again. A value that is
    // not a RemoteInt has no pending state and is written straight away.
    if (slider == bankLsb || slider == bankMsb || slider == program)
    {
        // An earlier change the device has not confirmed yet: the slider goes
        // back to it and this one is dropped.
        if (auto* remote = dynamic_cast<RemoteInt*> (value); remote != nullptr && remote->isRequestPending())
        {
            slider->setValue (remote->getRequestedValue(), juce::sendNotificationSync);
            return;
        }
    }
    else if (slider == transposeBox)
    {
        // Transpose is not held back by a pending request: its requested value is synced and the
        // new one is written right after.
        if (auto* remote = dynamic_cast<RemoteInt*> (value))
            remote->syncRequestedValue();
    }

    value->setValueUndoable ((int) slider->getValue());
}

//==============================================================================
juce::Slider* EncoderParamsComponent::getSlider (SliderId id) const noexcept
{
    switch (id)
    {
        case dynamicOffsetSlider:      return dynamicOffset;
        case dynamicSensitivitySlider: return dynamicSensitivity;
        case bankLsbSlider:            return bankLsb;
        case reverbSlider:             return reverb;
        case volumeSlider:             return volume;
        case bankMsbSlider:            return bankMsb;
        case programSlider:            return program;
        case touchSensitivitySlider:   return touchSensitivity;
        case transposeSlider:          return transposeBox;
        case bendRangeSlider:          return bendRange;
        default:                       return nullptr;
    }
}

// Compares the exact text, including case, and returns the first match. Labels and frames fail the
// cast and are passed over, even where their text is the same.
juce::ToggleButton* EncoderParamsComponent::findToggle (const juce::String& text) const
{
    for (auto* c : getChildren())
        if (auto* t = dynamic_cast<juce::ToggleButton*> (c); t != nullptr && text.isNotEmpty() && t->getButtonText() == text)
            return t;

    return nullptr;
}

void EncoderParamsComponent::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();

    g.fillAll (juce::Colour (0xff000000));
    g.setColour (textColour);
    g.drawRect (0, 0, W, H, 1);

    g.setFont (makeRegularFont (18.0f));
    g.drawFittedText ("Korvelline Parameters", 0, 2, W, 30, juce::Justification::centred, 1, 0.0f);

    // The upper frame holds the patch's settings.
    g.setColour (juce::Colour (0xff000000));
    // This frame runs down to H - 6 and encloses the sound frame, which ends at H - 12. It has to
    // be filled first, or it would paint over the inner one. The child controls are drawn after
    // this method and lie on top of both.
    g.fillRect (6, 35, W - 12, H - 41);
    g.setColour (textColour);
    g.drawRect (6, 35, W - 12, H - 41, 1);

    g.setFont (makeRegularFont (16.0f));
    g.drawFittedText ("Patch", 12, 41, W, 24, juce::Justification::left, 1);

    // The lower one those of the slot's sound.
    g.setColour (juce::Colour (0xff000000));
    g.fillRect (12, 330, W - 24, H - 342);
    g.setColour (textColour);
    g.drawRect (12, 330, W - 24, H - 342, 1);

    g.drawFittedText ("Sound", 18, 336, W, 24, juce::Justification::left, 1);

    drawValueBox (g, W - 68, 339, 40, 20, kindColour, kindName, true);
}
