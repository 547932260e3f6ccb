/*
 * Ties the plug-in strip to the current patch's guitar effect slot, supplying the slot's reference
 * and the texts for its states. Unlike the instrument strip, it never consults the reference when
 * enabling its controls.
 */
#include "EffectStripComponent.h"

#include "patches/record/Patch.h"
#include "patches/record/PluginRef.h"
#include "patches/record/VgrSound.h"
#include "play/PlayModel.h"

EffectStripComponent::EffectStripComponent (KVContext* contextToUse, PlayModel* model, const juce::String& stripTitle)
    : PluginStripComponent (contextToUse, model, Patch::vgrSlot, stripTitle)
{
}

const PluginRef* EffectStripComponent::getPluginRef()
{
    // Looked up on every call, so the result follows a change of patch.
    auto* patch = playModel != nullptr ? playModel->getCurrentPatch() : nullptr;
    return patch != nullptr ? &patch->getVgrSound().getPluginRef() : nullptr;
}

void EffectStripComponent::enableControls()
{
    // The texts go by position, in the same order as the instrument strip's; the second has no
    // text here.
    showPluginState ({ "Plugin is disabled due to a crash. Double-click to manage effect plugins.",
                       nullptr,
                       "Double-click to open plugin window, or click and hold to select a different effect or manage effect plugins.",
                       "Plugin is not found. Double-click to manage effect plugins.",
                       "This is a hardware patch. Currently no support for guitar effects.",
                       "Click to select an effect or manage effect plugins." });

    muteButton.setEnabled (true);
    soloButton.setEnabled (true);

    // The knob and the fader are tested because either may not exist yet.
    if (panKnob != nullptr)
        panKnob->setEnabled (true);

    if (fader != nullptr)
        fader->setFaderEnabled (true);
}
