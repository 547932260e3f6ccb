/*
 * Declares the state that asks for a re-pairing, or for a restart when paired.
 */
#pragma once

#include "UpdaterState.h"

class UpdaterControllerCheckPairingState : public UpdaterState
{
public:
    using UpdaterState::UpdaterState;

    juce::String getName() const override   { return "UpdaterControllerCheckPairingState"; }
    void enter() override;
    void onButton (int result) override;
};
