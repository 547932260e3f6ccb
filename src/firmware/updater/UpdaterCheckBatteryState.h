/*
 * Declares the updater state that holds an update back on a low battery, unless the receiver is
 * paired.
 */
#pragma once

#include "UpdaterState.h"

class UpdaterCheckBatteryState : public UpdaterState
{
public:
    using UpdaterState::UpdaterState;

    juce::String getName() const override   { return "UpdaterCheckBatteryState"; }
    void enter() override;
    void poll() override;
    void onTimer() override;
    void onButton (int result) override;

    /** The lowest battery percentage the update starts with. */
    static constexpr int minimumBattery = 21;
    /* enter starts the updater's timer with this; onTimer ends in failed. */
    static constexpr int batteryDeadlineMs = 5000;
};
