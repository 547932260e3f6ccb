/*
 * Carries values between a strip's controls and one channel of the current patch's mixer. Button
 * and slider callbacks turn a change into a parameter value and pass it to writeParameter, which
 * also has the patch state stored; updateFromMixer goes the other way without notifying. The mixer
 * is looked up for each access, so a strip follows the current patch. The fader stays null until a
 * derived strip makes it, so code here tests it first.
 */
#include "FaderStripComponent.h"

#include "device/models/FaderLaw.h"
#include "base/KVContext.h"
#include "audio/graphs/PatchMixer.h"
#include "patches/record/Patch.h"
#include "play/PlayModel.h"

#include <cmath>

using namespace juce;

FaderStripComponent::MuteSoloButton::MuteSoloButton (const String& text)
    : TextButton (text)
{
    setLookAndFeel (&look);
}

FaderStripComponent::MuteSoloButton::~MuteSoloButton()
{
    // The look is a member and dies before the TextButton base, so the button has to let go of it
    // here.
    setLookAndFeel (nullptr);
}

//==============================================================================
FaderStripComponent::FaderStripComponent (KVContext* contextToUse, PlayModel* model,
                                          int channel, const String& stripTitle)
    : context (contextToUse), mixerChannel (channel), title (stripTitle), playModel (model)
{
    // Clicks pass through the background to whatever lies beneath it.
    meterBackground.setInterceptsMouseClicks (false, false);

    // The mute button lights blue while the channel is muted.
    muteButton.setColour (TextButton::buttonOnColourId, Colour (0xff00aeff));
}

FaderStripComponent::~FaderStripComponent()
{
    if (fader != nullptr)
        fader->removeListener (this);

    muteButton.removeListener (this);
}

//==============================================================================
void FaderStripComponent::refresh()
{
    enableControls();
    updateFromMixer();
}

void FaderStripComponent::enableControls()
{
    muteButton.setEnabled (true);

    if (fader != nullptr)
        fader->setFaderEnabled (true);
}

PatchMixer* FaderStripComponent::getMixer() const
{
    if (playModel == nullptr)
        return nullptr;

    auto* patch = playModel->getCurrentPatch();

    if (patch == nullptr)
        return nullptr;

    // The cast gives null for a null result as well as for another type, so callers need only one
    // test.
    return dynamic_cast<PatchMixer*> (playModel->getPatchMixer (playModel->getCacheIndexOfPatch (patch)));
}

int FaderStripComponent::getParameterIndex (int kind) const
{
    return PatchMixer::parameterIndexFor (mixerChannel, kind, false);
}

float FaderStripComponent::gainToDecibels (float gain)
{
    // A gain of 0.5 gives about -6 dB; 0.000001 would give -120 and is held at -100. Zero and
    // negative gains have no usable logarithm and are caught first.
    return gain > 0.0f ? jmax (-100.0f, 20.0f * std::log10 (gain)) : -100.0f;
}

void FaderStripComponent::updateFromMixer()
{
    auto* mixer = getMixer();

    if (mixer == nullptr)
        return;

    // Any value but 0 counts as muted. Without a notification, buttonClicked isn't called and the
    // value isn't written straight back to the mixer.
    if (const int mute = getParameterIndex (PatchMixer::muteOffset); mute >= 0)
        muteButton.setToggleState (mixer->getParameterValue (mute) != 0.0f, dontSendNotification);

    if (const int volume = getParameterIndex (PatchMixer::volumeOffset); volume >= 0 && fader != nullptr)
        fader->setDecibels (gainToDecibels (mixer->getParameterValue (volume)));
}

//==============================================================================
bool FaderStripComponent::writeParameter (int kind, float value)
{
    auto* mixer = getMixer();
    const int index = getParameterIndex (kind);

    if (mixer == nullptr || index < 0)
        return false;

    // The mixer must have the new value before the state is captured, or the patch would keep the
    // old one.
    mixer->setParameterValue (index, value);
    storeMixerState();
    return true;
}

void FaderStripComponent::setVolumeDecibels (float decibels)
{
    // Multiplying by 0.05 divides by 20: -6 dB gives a gain of about 0.5 and +6 dB about 2. At
    // -100 dB and below the gain is exactly 0, not a tiny remainder.
    writeParameter (PatchMixer::volumeOffset, decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f);
}

void FaderStripComponent::storeMixerState()
{
    // The play model keeps the mixer's state in the current patch and tells
    // the lists that show it.
    if (playModel != nullptr)
        playModel->capturePatchMixerState();
}

void FaderStripComponent::setMeterLevel (double linearLevel)
{
    const double decibels = linearLevel > 0.0 ? jmax (-100.0, 20.0 * std::log10 (linearLevel)) : -100.0;
    // The meter uses the fader's law and maximum, so its level lines up with the decibel marks
    // drawn in paint.
    const double position = decibelsToFaderPosition ((float) decibels, Fader::maximumDecibels);

    // A steady level, such as lasting silence, leaves the meter untouched.
    if (position != meter.getLevel())
        meter.setLevel (position);
}

void FaderStripComponent::updateMeterFromMixer()
{
    auto* mixer = getMixer();

    if (mixer == nullptr)
        return;

    // Levels of 0.25 and 0.5 show as 0.5, about -6 dB.
    setMeterLevel (jmax (mixer->getLevel (mixerChannel, 0), mixer->getLevel (mixerChannel, 1)));
}

//==============================================================================
void FaderStripComponent::buttonClicked (Button* button)
{
    // The toggle state has already changed when this is called, so it is the state to write.
    if (button == &muteButton)
        writeParameter (PatchMixer::muteOffset, muteButton.getToggleState() ? 1.0f : 0.0f);
}

void FaderStripComponent::sliderValueChanged (Slider* slider)
{
    if (fader == nullptr || slider != fader.get())
        return;

    // The bottom of the travel is silence (-99999 dB), which writes a gain of 0.
    setVolumeDecibels (faderPositionToDecibels ((float) fader->getValue(), Fader::maximumDecibels));
}

//==============================================================================
void FaderStripComponent::paint (Graphics& g)
{
    PanelComponent::paint (g);

    sprites->getSheet().drawSprite (g, 4, meter.getY() - 12, meter.getWidth() + 18, meter.getHeight() + 18, "StripMeterBG");

    // A disabled strip gets its panel and meter background but no scale.
    if (fader == nullptr || ! fader->isEnabled())
        return;

    g.setColour (Colour (0xffd3d3d3));
    g.setFont (Font ("Arial", 9.0f, Font::plain));

    const int x = meter.getRight() - 2;
    const std::pair<const char*, float> marks[] { { "6", 6.0f }, { "0", 0.0f }, { "-6", -6.0f },
                                                  { "-12", -12.0f }, { "-18", -18.0f }, { "-24", -24.0f } };

    for (const auto& mark : marks)
    {
        const float p = decibelsToFaderPosition (mark.second, Fader::maximumDecibels);
        // Positions count from the bottom and pixels from the top, hence 1 - p. For 0 dB, p is
        // 5/6, so on a 216-pixel meter the mark falls about 36 pixels below the top, before the
        // fixed lift of 6.
        const int y = meter.getY() - 6 + (int) ((1.0f - p) * (float) meter.getHeight());
        g.drawText (mark.first, x, y, 14, 14, Justification::topRight, false);
    }

    g.setFont (Font ("Arial", 18.0f, Font::plain));
    // Silence has no finite decibel value to put in the table, so its sign is placed from the
    // meter's bottom edge.
    g.drawText (String (CharPointer_UTF8 ("\xe2\x88\x9e")), x, meter.getY() - 6 + meter.getHeight() - 2, 14, 14,
                Justification::topRight, false);
}
