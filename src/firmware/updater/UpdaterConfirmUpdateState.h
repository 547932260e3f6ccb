/*
 * Declares the first question of the update, asked before any firmware is sent.
 */
#pragma once

#include "UpdaterState.h"

class UpdaterConfirmUpdateState : public UpdaterState
{
public:
    using UpdaterState::UpdaterState;

    juce::String getName() const override   { return "UpdaterConfirmUpdateState"; }
    void enter() override;
    void onButton (int result) override;
};
