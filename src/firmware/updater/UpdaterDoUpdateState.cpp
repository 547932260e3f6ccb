/*
 * Queues one update job, starts the engine on it and judges the outcome. The updater is the
 * engine's client, and the confirmed job count decides between failure and a final check of the
 * device.
 */
#include "UpdaterDoUpdateState.h"

#include "firmware/FirmwareUpdater.h"
#include "firmware/FirmwareComm.h"

void UpdaterDoUpdateState::enter()
{
    // Cleared first, so an early return leaves no count from a previous pass.
    jobsQueued = 0;
    auto* engine = updater.getEngine();

    if (engine == nullptr || updater.getGuitarStatus() == nullptr)
    {
        updater.addErrorFlags (0x4);
        changeState (updater.getState (FirmwareUpdater::failed));
        return;
    }

    const auto label = updater.queueUpdateJob();

    if (label.isEmpty())
    {
        // The versions changed since the question: nothing is left to send,
        // so the engine goes back to idle and the next pass may start.
        changeState (updater.getState (FirmwareUpdater::end));
        return;
    }

    jobsQueued = 1;
    // Set before the job starts, so the updater is already the client when the engine begins.
    engine->setClient (&updater);
    showAlert (updater.getUpdatingWord() + " firmware for: " + label + ".  Do not turn anything off.");
    addProgressBar();
    showModal();
    engine->startNextJob();
}

void UpdaterDoUpdateState::onCommResult (int confirmed)
{
    if (confirmed != jobsQueued)
    {
        // With one job queued, a count of 0 adds 0x200000 and 2 adds 0x800000; negative counts and
        // those from 3 up fail without a flag here.
        if (juce::isPositiveAndBelow (confirmed, 3))
            updater.addErrorFlags (0x200000 << confirmed);

        updater.removeOverride();
        changeState (updater.getState (FirmwareUpdater::failed));
        return;
    }

    // A matching count is not enough: any nonzero flag from this check still leads to failed.
    const int flags = updater.checkAfterUpdate();
    updater.addErrorFlags (flags);
    updater.removeOverride();
    changeState (updater.getState (flags != 0 ? FirmwareUpdater::failed : FirmwareUpdater::done));
}

void UpdaterDoUpdateState::onExtra (int value)
{
    if (value == 30)
        changeState (updater.getState (FirmwareUpdater::controllerCheckPairing));
}
