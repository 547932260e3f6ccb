#pragma once

#include "FaderStripComponent.h"

/** The strip of the patch mixer's master section (mixer channel 5): master
    volume and master mute, no solo or pan.
*/
class MasterFaderStripComponent : public FaderStripComponent
{
public:
    static constexpr int masterChannel = 5;

    MasterFaderStripComponent (KVContext* context, PlayModel* playModel, const juce::String& title);

    void createControls() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterFaderStripComponent)
};
