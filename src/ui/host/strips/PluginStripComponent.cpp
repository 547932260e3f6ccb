/*
 * Builds and runs the mixer strip of one sound slot, with mute, solo, pan, fader, meter and
 * plug-in button. The constructor turns the slot into a mixer channel; the pan knob and fader
 * exist only once createControls has run, so other methods test them for null. Values come from
 * the mixer through updateFromMixer, set quietly, and go back through the listener callbacks and
 * writeParameter. showPluginState matches the button's text, tooltip and blinking to the slot's
 * plug-in. The strip also follows the play model's patch changes to close a plug-in window left
 * from another patch.
 */
#include "PluginStripComponent.h"

#include "base/AppSettings.h"
#include "base/KVContext.h"
#include "audio/graphs/PatchMixer.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/record/PluginRef.h"
#include "base/SoundSlotObj.h"
#include "play/PlayModel.h"
#include "ui/look/KVFaderLookAndFeel.h"
#include "ui/look/KVFonts.h"

using namespace juce;

PluginStripComponent::PanLookAndFeel::PanLookAndFeel()
{
    shadow.setShadowProperties (DropShadow (Colours::black.withAlpha (0.8f), 4, { 1, 2 }));
}

void PluginStripComponent::PanLookAndFeel::drawRotarySlider (Graphics& g, int x, int y, int width, int height,
                                                             float sliderPos, float rotaryStartAngle,
                                                             float rotaryEndAngle, Slider& slider)
{
    const auto bounds = Rectangle<int> (x, y, width, height).toFloat().reduced (3.0f);
    const float radius = jmin (bounds.getWidth(), bounds.getHeight()) * 0.5f;
    const auto centre = bounds.getCentre();
    const bool enabled = slider.isEnabled();

    g.setGradientFill (ColourGradient (Colour (0xff5a5a5a), centre.x, centre.y - radius,
                                       Colour (0xff1a1a1a), centre.x, centre.y + radius, false));
    g.fillEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);

    g.setColour (Colour (enabled ? 0xff000000 : 0xff303030));
    g.drawEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f, 1.0f);

    // sliderPos runs from 0 to 1, so a centred pan of 0.5 points halfway between the two end
    // angles.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    Path pointer;
    // The pointer is built around the origin, pointing up and starting 2 pixels inside the rim. It
    // is rotated first and then moved to the centre; the other way round it would swing about the
    // component's corner.
    pointer.addRoundedRectangle (-1.5f, -radius + 2.0f, 3.0f, radius * 0.6f, 1.0f);
    g.setColour (Colour (enabled ? 0xff00aeff : 0xff555555));
    g.fillPath (pointer, AffineTransform::rotation (angle).translated (centre.x, centre.y));
}

//==============================================================================
int PluginStripComponent::mixerChannelForSlot (int slot) noexcept
{
    // A sound's channel is one below its slot, so slot 3 uses channel 2. vgrSlot has channel 6 and
    // the remaining slots, such as the effect slot 5, share 4. Channel 5 belongs to the master
    // strip and does not come out here.
    if (slot >= Patch::sound1Slot && slot <= Patch::sound4Slot)
        return slot - 1;

    return slot == Patch::vgrSlot ? 6 : 4;
}

PluginStripComponent::PluginStripComponent (KVContext* contextToUse, PlayModel* model, int slot, const String& stripTitle)
    : FaderStripComponent (contextToUse, model, mixerChannelForSlot (slot), stripTitle),
      soundSlot (slot)
{
    // The strip passes itself as the controller, and the button asks it for the slot's plug-in
    // reference from then on.
    selectionButton.setup (contextToUse, this, slot);
    soloButton.setColour (TextButton::buttonOnColourId, Colour (0xff00aeff));

    if (playModel != nullptr)
        playModel->patchBroadcaster.addChangeListener (this);
}

PluginStripComponent::~PluginStripComponent()
{
    // Without this the broadcaster would go on calling a strip that no longer exists.
    if (playModel != nullptr)
        playModel->patchBroadcaster.removeChangeListener (this);

    if (context != nullptr)
        context->closePluginWindow();

    soloButton.removeListener (this);

    if (panKnob != nullptr)
    {
        panKnob->removeListener (this);
        // The knob holds plain pointers to panLook and its shadow. Detaching both here means the
        // order in which the members are destroyed does not matter.
        panKnob->setComponentEffect (nullptr);
        panKnob->setLookAndFeel (nullptr);
    }
}

//==============================================================================
void PluginStripComponent::createControls()
{
    const int w = getWidth();
    const int h = getHeight();
    const int t = w - 3;
    const int m = h / 15;

    muteButton.setClickingTogglesState (true);
    // Removing the listener before adding it leaves one registration however often createControls
    // runs, so a click is handled once.
    muteButton.removeListener (this);
    muteButton.addListener (this);
    muteButton.setBounds (2, 2, w - 4, m);
    addAndMakeVisible (muteButton);

    soloButton.setClickingTogglesState (true);
    soloButton.removeListener (this);
    soloButton.addListener (this);
    soloButton.setBounds (2, muteButton.getBottom() + 2, w - 4, m);
    addAndMakeVisible (soloButton);

    if (panKnob != nullptr)
        panKnob->setComponentEffect (nullptr);

    panKnob = std::make_unique<Slider>();
    panKnob->addListener (this);
    panKnob->setSliderStyle (Slider::RotaryHorizontalVerticalDrag);
    panKnob->setDoubleClickReturnValue (true, 0.5);
    panKnob->setLookAndFeel (&panLook);
    panKnob->setComponentEffect (&panLook.shadow);
    panKnob->setTextBoxStyle (Slider::NoTextBox, true, 0, 0);
    panKnob->setRange (0.0, 1.0);
    // Set quietly: an announced start value would be written into whatever
    // patch is current when it arrives, marking that patch modified.
    panKnob->setValue (0.5, dontSendNotification);
    // The knob is a square 13 pixels narrower than the strip: a width of 60 gives a side of 47,
    // placed 6 pixels from the left.
    const int e = t - 10;
    panKnob->setBounds ((w - e) / 2, soloButton.getBottom() + 4, e, e);
    addAndMakeVisible (*panKnob);

    for (auto* label : { &leftLabel, &rightLabel })
    {
        label->setFont (Font (9.0f));
        label->setText (label == &leftLabel ? "L" : "R", dontSendNotification);
        label->setColour (Label::textColourId, Colour (0xffd3d3d3));
        // The labels overlap the lower corners of the knob's bounds, so they let mouse clicks
        // through to it.
        label->setInterceptsMouseClicks (false, false);
    }

    leftLabel.setBounds (panKnob->getX() - 10, panKnob->getBottom() - 16, 20, 20);
    addAndMakeVisible (leftLabel);
    rightLabel.setBounds (w - 15, panKnob->getBottom() - 16, 20, 20);
    addAndMakeVisible (rightLabel);

    fader = std::make_unique<Fader> (new KVFaderLookAndFeel());
    fader->addListener (this);
    fader->setTextBoxStyle (Slider::TextBoxAbove, true, (int) (float) (w - 5), 20);
    fader->setBoundsAndRange (2, panKnob->getBottom() + 2, t, h - 164);
    addAndMakeVisible (*fader);

    // The 114 pixels of height divide evenly among the 19 segments, six to each.
    meter.setSegmentCount (19);
    meter.setBounds (fader->getX() + 4, panKnob->getBottom() + 38, 12, 114);
    addAndMakeVisible (meter);

    titleLabel.setText (title, dontSendNotification);
    titleLabel.setJustificationType (Justification::centred);
    titleLabel.setFont (makeRegularFont (13.0f));
    titleLabel.setColour (Label::textColourId, Colour (0xffd3d3d3));
    titleLabel.setBounds (2, fader->getBottom(), t, 16);
    addAndMakeVisible (titleLabel);

    // Sized from the meter, so the meter is placed first. As a later child it would lie on top of
    // the meter, hence the move to the back.
    meterBackground.setBounds (5, meter.getY() - 10, meter.getWidth() + 18, meter.getHeight() + 18);
    addAndMakeVisible (meterBackground);
    meterBackground.toBack();

    selectionButton.setTriggeredOnMouseDown (true);
    // Top and height add up to h - 2: a strip 300 high puts the button at 263 with a height of 35,
    // ending at 298.
    selectionButton.setBounds (2, h - h / 12 - 12, t + 2, h / 12 + 10);
    addAndMakeVisible (selectionButton);

    // These come last because they work on the controls made above; updateFromMixer replaces the
    // knob's start value with the mixer's.
    enableControls();
    updateFromMixer();
}

void PluginStripComponent::refresh()
{
    enableControls();
    updateFromMixer();
    selectionButton.refreshButton();
}

void PluginStripComponent::setHardwareOnly (bool hardwareOnly)
{
    selectionButton.setHardwareOnly (hardwareOnly);
}

void PluginStripComponent::enableControls()
{
    FaderStripComponent::enableControls();
    selectionButton.updateColours();
}

void PluginStripComponent::updateFromMixer()
{
    FaderStripComponent::updateFromMixer();

    // A missing mixer and a negative parameter index are both treated as no value: solo then shows
    // off and pan shows 0.
    auto* mixer = getMixer();
    const int solo = getParameterIndex (PatchMixer::soloOffset);
    const int pan = getParameterIndex (PatchMixer::panOffset);

    // Any value other than zero counts as solo on. Setting the state quietly keeps buttonClicked
    // from writing the mixer's own value back to it.
    soloButton.setToggleState (mixer != nullptr && solo >= 0 && mixer->getParameterValue (solo) != 0.0f,
                               dontSendNotification);

    if (panKnob != nullptr)
        panKnob->setValue (mixer != nullptr && pan >= 0 ? mixer->getParameterValue (pan) : 0.0f, dontSendNotification);
}

//==============================================================================
void PluginStripComponent::showPluginState (const TooltipTexts& texts)
{
    // Mute and fader are enabled whatever state the plug-in is in, a missing or failed one
    // included.
    muteButton.setEnabled (true);

    if (fader != nullptr)
        fader->setFaderEnabled (true);

    // The colours follow the text, so the text comes first.
    selectionButton.setButtonText (selectionButton.getPluginName());
    selectionButton.updateColours();

    const bool hardwarePatch = playModel != nullptr && playModel->getClientListType() == rk4ListType;
    const char* tooltip = nullptr;

    if (selectionButton.getButtonText() != "None")
    {
        // Both flags start false, so without a reference, a current patch or settings, a named
        // plug-in counts as missing and the outline blinks.
        bool known = false, failed = false;

        if (auto* ref = getPluginRef(); ref != nullptr && playModel != nullptr && playModel->getCurrentPatch() != nullptr)
        {
            if (auto* settings = context != nullptr ? context->getAppSettings() : nullptr)
            {
                known = settings->isKnownPlugin (*ref);
                failed = settings->isPluginBlacklisted (*ref);
            }
        }

        // The order of the tests decides the text. A known plug-in that is blacklisted reports
        // failure before its hardware or ordinary text is considered, and one that is not known
        // reports missing even if it is blacklisted. A null hardwareKnown falls through to the
        // ordinary text.
        if (known && failed)
            tooltip = texts.failed;
        else if (known && hardwarePatch && texts.hardwareKnown != nullptr)
            tooltip = texts.hardwareKnown;
        else if (known)
            tooltip = texts.known;
        else
            tooltip = texts.missing;

        selectionButton.setBlinking (failed || ! known);
    }
    else
    {
        tooltip = hardwarePatch ? texts.noneHardware : texts.none;
        selectionButton.setBlinking (false);
    }

    selectionButton.setTooltip (tooltip);
}

//==============================================================================
void PluginStripComponent::openPlugin()
{
    selectionButton.openPlugin();
}

void PluginStripComponent::setSolo (bool shouldBeSolo)
{
    // Written as 1 or 0, which fits the non-zero test in updateFromMixer.
    writeParameter (PatchMixer::soloOffset, shouldBeSolo ? 1.0f : 0.0f);
}

void PluginStripComponent::setPan (float pan)
{
    writeParameter (PatchMixer::panOffset, pan);
}

void PluginStripComponent::buttonClicked (Button* button)
{
    // Clicking has already toggled the button when this is called, so its state is the new solo
    // value. Other buttons, such as mute, go to the base class.
    if (button == &soloButton)
        setSolo (soloButton.getToggleState());
    else
        FaderStripComponent::buttonClicked (button);
}

void PluginStripComponent::sliderValueChanged (Slider* slider)
{
    // The knob is handled here and other sliders, such as the fader, go to the base class.
    if (panKnob != nullptr && slider == panKnob.get())
        setPan ((float) panKnob->getValue());
    else
        FaderStripComponent::sliderValueChanged (slider);
}

String PluginStripComponent::getOpenPluginWindowPatchName()
{
    return context != nullptr ? context->getPluginWindowPatchName() : String();
}

void PluginStripComponent::changeListenerCallback (ChangeBroadcaster*)
{
    const auto windowPatch = getOpenPluginWindowPatchName();
    auto* current = playModel != nullptr ? playModel->getCurrentPatch() : nullptr;

    // Patches are compared by name, so the window stays while its patch name equals the current
    // patch's. If the current patch is "A" and the window's is "B", the window is closed. An empty
    // window name or a missing current patch also leads to the close request.
    if (windowPatch.isEmpty() || current == nullptr || windowPatch != current->getName())
        if (context != nullptr)
            context->closePluginWindow();
}
