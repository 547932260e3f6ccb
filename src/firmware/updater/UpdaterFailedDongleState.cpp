/*
 * Reports a failed receiver update and lets the user retry or end the updater.
 */
#include "UpdaterFailedDongleState.h"

#include "firmware/FirmwareUpdater.h"

void UpdaterFailedDongleState::enter()
{
    showAlert ("Mandatory receiver firmware " + updater.getUpdateWord().toLowerCase() + " failed");
    addButton ("Continue", 1, Key::escapeKey);
    addButton ("Retry", 2, Key::returnKey);
    showModal();
}

void UpdaterFailedDongleState::onButton (int result)
{
    // Every code but Retry's 2 ends the updater.
    changeState (updater.getState (result == 2 ? FirmwareUpdater::retry : FirmwareUpdater::end));
}
