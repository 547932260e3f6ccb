/*
 * Declares the state that waits for enough battery charge, driven by timer, poll and cancel
 * button.
 */
#pragma once

#include "UpdaterState.h"

class UpdaterWaitChargerState : public UpdaterState
{
public:
    using UpdaterState::UpdaterState;

    juce::String getName() const override   { return "UpdaterWaitChargerState"; }
    void enter() override;
    void onTimer() override;
    void poll() override;
    void onButton (int result) override;
};
