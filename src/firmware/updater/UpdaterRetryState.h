/*
 * Declares a cancellable variant of the initial state, which inherits its poll and replaces its
 * entry.
 */
#pragma once

#include "UpdaterInitialState.h"

class UpdaterRetryState : public UpdaterInitialState
{
public:
    using UpdaterInitialState::UpdaterInitialState;

    juce::String getName() const override   { return "UpdaterRetryState"; }
    void enter() override;
    void onButton (int result) override;
};
