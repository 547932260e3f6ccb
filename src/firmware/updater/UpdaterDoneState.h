/*
 * Wraps up a successful update on entry; it handles no events itself.
 */
#pragma once

#include "UpdaterState.h"

class UpdaterDoneState : public UpdaterState
{
public:
    using UpdaterState::UpdaterState;

    juce::String getName() const override   { return "UpdaterDoneState"; }
    void enter() override;
};
