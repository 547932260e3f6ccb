#pragma once

#include "ReadoutBGComponent.h"

class GuitarStatus;

/** A readout panel that repaints whenever the strings' notes change. The
    status model must outlive it.
*/
class ReadoutComponent : public ReadoutBGComponent,
                         public juce::ChangeListener
{
public:
    explicit ReadoutComponent (GuitarStatus* statusModel);
    ~ReadoutComponent() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

protected:
    GuitarStatus* statusModel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReadoutComponent)
};
