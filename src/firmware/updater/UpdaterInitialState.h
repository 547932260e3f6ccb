/*
 * Declares the starting state, whose decision runs on entry and again on each poll.
 */
#pragma once

#include "UpdaterState.h"

class UpdaterInitialState : public UpdaterState
{
public:
    using UpdaterState::UpdaterState;

    juce::String getName() const override   { return "UpdaterInitialState"; }
    void enter() override;
    void poll() override;
};
