/*
 * Declares the state that runs the update job and picks the state after it.
 */
#pragma once

#include "UpdaterState.h"

class UpdaterDoUpdateState : public UpdaterState
{
public:
    using UpdaterState::UpdaterState;

    juce::String getName() const override   { return "UpdaterDoUpdateState"; }
    void enter() override;
    void onCommResult (int confirmed) override;
    void onExtra (int value) override;

    int getJobsQueued() const noexcept      { return jobsQueued; }

private:
    /* Stays 0 until enter has queued a job, then 1. */
    int jobsQueued = 0;
};
