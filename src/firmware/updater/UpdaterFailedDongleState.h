/*
 * Declares the state that offers a choice between retry and end after a failed receiver update.
 */
#pragma once

#include "UpdaterState.h"

class UpdaterFailedDongleState : public UpdaterState
{
public:
    using UpdaterState::UpdaterState;

    juce::String getName() const override   { return "UpdaterFailedDongleState"; }
    void enter() override;
    void onButton (int result) override;
};
