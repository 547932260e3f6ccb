/*
 * Declares the state that starts the receiver transfer on entry and waits for its result.
 */
#pragma once

#include "UpdaterState.h"

class UpdaterDongleUpdateState : public UpdaterState
{
public:
    using UpdaterState::UpdaterState;

    juce::String getName() const override   { return "UpdaterDongleUpdateState"; }
    void enter() override;
    void onCommResult (int confirmed) override;
};
