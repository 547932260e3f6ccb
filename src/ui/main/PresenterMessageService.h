#pragma once

#include "base/KVContext.h"

/** Shows the models' plain messages as information alerts through the
    installed presenter (green outline on black), centred on a component.
*/
class PresenterMessageService : public KVMessageService
{
public:
    explicit PresenterMessageService (juce::Component& dialogParent) : parent (dialogParent) {}

    juce::Component* getDialogParent() override    { return &parent; }
    void showMessage (const juce::String& title, const juce::String& text, const juce::String& buttonText) override;

private:
    juce::Component& parent;
};
