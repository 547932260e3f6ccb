/*
 * Ties the plug-in strip to one instrument slot of the current patch and enables its controls by
 * what that slot holds. The reference is fetched anew each time, so enableControls has to run
 * again after the patch or the slot's plug-in changes.
 */
#include "InstrumentStripComponent.h"

#include "patches/record/Patch.h"
#include "patches/record/PluginRef.h"
#include "play/PlayModel.h"

const PluginRef* InstrumentStripComponent::getPluginRef()
{
    auto* patch = playModel != nullptr ? playModel->getCurrentPatch() : nullptr;
    return patch != nullptr ? &patch->getSlot (soundSlot).getPluginRef() : nullptr;
}

void InstrumentStripComponent::enableControls()
{
    // The state is shown in every case, even when the controls below end up disabled.
    showPluginState ({ "Plugin is disabled due to a crash. Double-click to manage instrument plugins.",
                       "This is a hardware patch. Double-click to open hardware synth plugin window, or click and hold to disable this plugin.",
                       "Double-click to open plugin window, or click and hold to select a different instrument or manage instrument plugins.",
                       "Plugin is not found. Double-click to manage instrument plugins.",
                       "This is a hardware patch. Click to add a hardware synth plugin.",
                       "Click to select an instrument or manage instrument plugins." });

    auto* ref = getPluginRef();
    // A missing patch and a reference without a name are treated alike: both disable the controls.
    const bool enabled = ref != nullptr && ref->hasName();

    meter.setEnabled (enabled);
    muteButton.setEnabled (enabled);
    soloButton.setEnabled (enabled);

    if (panKnob != nullptr)
        panKnob->setEnabled (enabled);

    if (fader != nullptr)
        fader->setFaderEnabled (enabled);
}
