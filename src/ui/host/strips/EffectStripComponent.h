#pragma once

#include "PluginStripComponent.h"

/** The strip of the effect slot (5). Its controls stay enabled with or
    without a plug-in: the guitar passes through the channel either way.
*/
class EffectStripComponent : public PluginStripComponent
{
public:
    EffectStripComponent (KVContext* context, PlayModel* playModel, const juce::String& title);

    void enableControls() override;

    /** The current patch's effect slot reference; null without a current patch. */
    const PluginRef* getPluginRef() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectStripComponent)
};
