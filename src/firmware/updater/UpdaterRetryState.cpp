/*
 * Repeats the initial state's decision, on entry and through the inherited poll, behind a dialog
 * that can cancel the wait.
 */
#include "UpdaterRetryState.h"

#include "firmware/FirmwareUpdater.h"

void UpdaterRetryState::enter()
{
    showAlert ("Waiting for Controller and Receiver...");
    addButton ("Cancel", 1, Key::escapeKey);
    showModal();
    updater.setErrorFlags (0);
    poll();
}

void UpdaterRetryState::onButton (int result)
{
    if (result == 1)
        changeState (updater.getState (FirmwareUpdater::end));
}
