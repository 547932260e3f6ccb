/*
 * Declares the updater state reached as doneDongle, which acts on entry and on its button.
 */
#pragma once

#include "UpdaterState.h"

class UpdaterDoneDongleState : public UpdaterState
{
public:
    using UpdaterState::UpdaterState;

    juce::String getName() const override   { return "UpdaterDoneDongleState"; }
    void enter() override;
    void onButton (int result) override;
};
