#pragma once

#include "PluginStripComponent.h"

/** The strip of an instrument slot (0 the hold sound, 1 to 4 sounds 1 to 4).
    Without a plug-in in its slot its fader, pan, mute, solo and meter are
    disabled.
*/
class InstrumentStripComponent : public PluginStripComponent
{
public:
    using PluginStripComponent::PluginStripComponent;

    void enableControls() override;

    /** The current patch's reference of the strip's slot; null without a current patch. */
    const PluginRef* getPluginRef() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentStripComponent)
};
