/*
 * Declares the last question before the update, whose answer starts it or quits the application.
 */
#pragma once

#include "UpdaterState.h"

class UpdaterConfirm2UpdateState : public UpdaterState
{
public:
    using UpdaterState::UpdaterState;

    juce::String getName() const override   { return "UpdaterConfirm2UpdateState"; }
    void enter() override;
    void onButton (int result) override;
};
