/*
 * Declares the state that reports a failed update and quits the application once answered.
 */
#pragma once

#include "UpdaterState.h"

class UpdaterFailedState : public UpdaterState
{
public:
    using UpdaterState::UpdaterState;

    juce::String getName() const override   { return "UpdaterFailedState"; }
    void enter() override;
    void onButton (int result) override;
};
