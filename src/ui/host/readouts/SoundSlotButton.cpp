/*
 * Shows which plug-in fills one sound slot and passes a click on to the context. Painting and the
 * tooltip use the label that refresh() stored, and nothing here listens to the model, so the owner
 * has to call refresh() when the patch or its plug-in changes. A click, in contrast, asks the
 * model for the patch at that moment.
 */
#include "SoundSlotButton.h"

#include "base/KVContext.h"
#include "patches/record/Patch.h"
#include "ui/look/EncoderPanelKinds.h"
#include "play/PlayModel.h"

SoundSlotButton::SoundSlotButton (PlayModel* model, int soundSlot, juce::Colour colour, const juce::String& text)
    : boxColour (colour), boxText (text), playModel (model), slot (soundSlot)
{
}

void SoundSlotButton::refresh()
{
    // Cleared first, so that without a model or patch the line reads "Empty".
    label = {};

    if (auto* patch = playModel != nullptr ? playModel->getCurrentPatch() : nullptr)
        label = patch->getSoundLabel (slot);

    repaint();
}

void SoundSlotButton::openPluginWindow()
{
    // The context opens the window for the patch, or nothing without one.
    if (playModel != nullptr)
        if (auto* context = playModel->getContext())
            context->openPluginWindow (slot, playModel->getCurrentPatch());
}

juce::String SoundSlotButton::getTooltip()
{
    return label.isNotEmpty() ? juce::String ("Click to open plugin window") : juce::String();
}

void SoundSlotButton::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int b = getBoxWidth (h);

    drawValueBox (g, 0, 0, b, h, boxColour, boxText, label.isNotEmpty());

    // "Plugin missing" counts as a label for the box and the tooltip, but its text is as dim as
    // "Empty".
    const bool installed = label.isNotEmpty() && label != "Plugin missing";
    g.setColour (juce::Colour (installed ? 0xffd3d3d3 : 0xff808080));
    g.setFont (18.0f);
    g.drawFittedText (label.isNotEmpty() ? label : juce::String ("Empty"), b + 10, 0, w - b - 10, h,
                      juce::Justification::centredLeft, 1, 0.0f);

    if (hover)
    {
        g.setColour (juce::Colour (0xff444444));
        g.drawRoundedRectangle (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f, 5.0f, 1.0f);
    }
}

void SoundSlotButton::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    repaint();
}

void SoundSlotButton::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void SoundSlotButton::mouseUp (const juce::MouseEvent& e)
{
    // A press that is dragged off the line and released there opens nothing.
    if (contains (e.getPosition()))
        openPluginWindow();
}
