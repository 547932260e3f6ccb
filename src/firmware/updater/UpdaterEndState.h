/*
 * Declares the closing state, which does its work entirely on entry.
 */
#pragma once

#include "UpdaterState.h"

class UpdaterEndState : public UpdaterState
{
public:
    using UpdaterState::UpdaterState;

    juce::String getName() const override   { return "UpdaterEndState"; }
    void enter() override;
};
