/*
 * Draws a one-line strip with battery, hold and MIDI lights, or a message in their place while the
 * controller link is not up. Value changes are copied into flags on the message thread, whereas
 * connection, patch and battery are read afresh in paint, so most events need nothing more than a
 * repaint. Two timers add later repaints: one after a connection change, one repeating while a
 * loop hold is engaged.
 */
#include "EncoderStatusComponent.h"

#include "device/channels/FootSwitchChannel.h"
#include "device/models/GuitarStatus.h"
#include "base/KVContext.h"
#include "patches/record/Patch.h"
#include "play/PlayModel.h"
#include "ui/look/KVGlowyLookAndFeel.h"

namespace
{
    juce::Font statusFont (float height)     { return juce::Font ("Arial", height, juce::Font::plain); }

    const juce::Colour statusLightGrey (KVGlowyLookAndFeel::lightGrey);
    const juce::Colour good (0xff008000), bad (0xffff0000);

    // Modes in pairs share one word. Other numbers, 5 among them, give an empty text, so the light
    // is drawn without a caption.
    juce::String holdText (int mode)
    {
        switch (mode)
        {
            case 0: case 1:  return "Sustain";
            case 2: case 3:  return "Hold";
            case 4:          return "Alternate";
            case 6:          return "Loop";
            default:         return {};
        }
    }
}

EncoderStatusComponent::EncoderStatusComponent (KVContext& c)
    : context (&c)
{
    // Each of the three sources may be absent. Its values then stay null and the strip shows them
    // as inactive or, for the battery, as unknown.
    if (auto* status = context->getGuitarStatus())
    {
        status->connectionBroadcaster.addChangeListener (this);
        batteryValue = status->findValue ("battery");
        midiActivityValue = status->findValue ("midiTraffic");
    }

    if (auto* playModel = context->getPlayModel())
        playModel->patchBroadcaster.addChangeListener (this);

    if (auto* footSwitches = context->getFootSwitchChannel())
        holdStateValue = footSwitches->getSwitchValue ("holdSwitch");

    for (auto* value : { batteryValue, midiActivityValue, holdStateValue })
        if (value != nullptr)
            value->addListener (this);

    setSize (384, 30);
}

// Fetches the models from the context again to unregister, so the context must still be alive and
// return the same objects as in the constructor.
EncoderStatusComponent::~EncoderStatusComponent()
{
    for (auto* value : { batteryValue, midiActivityValue, holdStateValue })
        if (value != nullptr)
            value->removeListener (this);

    if (auto* playModel = context->getPlayModel())
        playModel->patchBroadcaster.removeChangeListener (this);

    if (auto* status = context->getGuitarStatus())
        status->connectionBroadcaster.removeChangeListener (this);

    // Stopped after the listeners are removed, because a late connection change could otherwise
    // start a timer again.
    stopTimer (holdBlinkTimer);
    stopTimer (connectionTimer);
    cancelPendingUpdate();
}

void EncoderStatusComponent::valueChanged (ZIntWithValid&)
{
    // May come from the thread that reads the hardware.
    triggerAsyncUpdate();
}

void EncoderStatusComponent::handleAsyncUpdate()
{
    midiActive = midiActivityValue != nullptr && midiActivityValue->getValue() != 0;
    holdEngaged = holdStateValue != nullptr && holdStateValue->getValue() != 0;

    auto* playModel = context->getPlayModel();
    auto* patch = playModel != nullptr ? playModel->getCurrentPatch() : nullptr;

    // Each tick only repaints, which lets paint pick up the current loop state from the play
    // model. Releasing the hold or leaving loop mode stops the ticks at the next value change.
    if (holdEngaged && patch != nullptr && patch->getHoldMode() == holdModeLoop)
        startTimer (holdBlinkTimer, holdBlinkMs);
    else
        stopTimer (holdBlinkTimer);

    repaint();
}

void EncoderStatusComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* status = context->getGuitarStatus();

    // Repaints now and once more after the settling time. A further change within that time
    // restarts the countdown.
    if (status != nullptr && source == &status->connectionBroadcaster)
        startTimer (connectionTimer, connectionSettleMs);

    repaint();
}

void EncoderStatusComponent::timerCallback (int timerId)
{
    // Makes this timer fire once; the hold timer keeps running until handleAsyncUpdate stops it.
    if (timerId == connectionTimer)
        stopTimer (connectionTimer);

    repaint();
}

// Returns the current patch if at least one of its five slots names a plugin, otherwise null, in
// which case paint leaves out the hold light and its caption.
Patch* EncoderStatusComponent::patchWithHold() const
{
    auto* playModel = context->getPlayModel();
    auto* patch = playModel != nullptr ? playModel->getCurrentPatch() : nullptr;

    // A patch kept out of the device context has no live hold.
    if (patch == nullptr || patch->isChannelLocked())
        return nullptr;

    for (int slot : { (int) Patch::sound1Slot, (int) Patch::sound2Slot, (int) Patch::sound3Slot,
                      (int) Patch::sound4Slot, (int) Patch::holdSlot })
        if (auto* name = patch->getSoundPluginName (slot); name != nullptr && name->isNotEmpty())
            return patch;

    return nullptr;
}

void EncoderStatusComponent::paint (juce::Graphics& g)
{
    auto* status = context->getGuitarStatus();
    const int state = status != nullptr ? status->getConnectionState() : 0;
    const int w = getWidth();

    // Any other state shows its message alone, without lights or battery. A state with no message
    // leaves the strip empty.
    if (state != GuitarStatus::linkUpWithController)
    {
        juce::String text;
        int y = 2;

        switch (state)
        {
            case 0:          text = "Looking for Receiver..."; break;
            case 1: case 2:  text = "Looking for Receiver.."; break;
            case 3: case 4:  text = "Looking for Controller..."; break;
            case 5:          text = "Audio output missing"; break;
            case 7:          text = "Controller in use"; y = 0; break;
            default:         return;
        }

        g.setFont (statusFont (20.0f));
        g.setColour (statusLightGrey);
        g.drawText (text, 0, y, w, 24, juce::Justification::horizontallyCentred, true);
        return;
    }

    // x moves from right to left. At a width of 384 the MIDI ring sits at 359, its caption at 323,
    // the hold ring at 287 and the hold caption at 217.
    int x = w - 25;

    if (midiActive)
    {
        g.setColour (bad);
        g.fillEllipse ((float) (x + 1), 8.0f, 13.0f, 13.0f);
    }

    g.setColour (statusLightGrey);
    g.drawEllipse ((float) x, 7.0f, 15.0f, 15.0f, 2.0f);

    x -= 36;
    g.setFont (statusFont (16.0f));
    g.drawText ("MIDI", x, 7, 36, 15, juce::Justification::left, true);

    if (auto* patch = patchWithHold())
    {
        const int mode = patch->getHoldMode();
        auto colour = juce::Colours::black;

        if (mode == holdModeLoop)
        {
            // The play model needs no null check here, since patchWithHold got its patch from it.
            const int loopState = context->getPlayModel()->navigationMode_;

            if (loopState == loopRecording)     colour = good;
            else if (loopState == loopPlaying)  colour = bad;
        }
        else if ((mode != holdModeSeparatePlus && holdEngaged) || (mode == holdModeSeparatePlus && ! holdEngaged))
        {
            // The light is reversed for holdModeSeparatePlus: green while the switch is not
            // engaged. The other modes outside loop are green while it is.
            colour = good;
        }

        x -= 36;
        g.setColour (colour);
        g.fillEllipse ((float) (x + 1), 8.0f, 13.0f, 13.0f);
        g.setColour (statusLightGrey);
        g.drawEllipse ((float) x, 7.0f, 15.0f, 15.0f, 2.0f);

        x -= 70;
        g.setFont (statusFont (16.0f));
        g.drawText (holdText (mode), x, 7, 65, 15, juce::Justification::right, true);
    }

    // The battery, in the light grey still set.
    g.drawRect (20, 8, 30, 14, 2);
    g.drawRect (48, 11, 5, 8, 2);

    int charge = 0;
    if (batteryValue != nullptr && batteryValue->isValid())
        charge = batteryValue->getValue();

    // 26 is the inside of the 30-pixel outline less its 2-pixel border on both sides. A charge of
    // 50 fills 13 pixels in green, 20 fills 5 in red. An unknown or invalid charge counts as 0 and
    // fills the whole width in the disabled colour, so it can't be taken for a level.
    int fill = 26;
    if (charge == 0)
        g.setColour (juce::Colour (KVGlowyLookAndFeel::disabled));
    else
    {
        fill = (int) ((float) charge / 100.0f * 26.0f);
        g.setColour (charge > 20 ? good : bad);
    }

    g.fillRect (22, 10, fill, 10);
}
