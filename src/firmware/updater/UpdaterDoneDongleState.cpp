/*
 * Reports that the mandatory receiver firmware succeeded; its single button leads to end, so the
 * result is not looked at.
 */
#include "UpdaterDoneDongleState.h"

#include "firmware/FirmwareUpdater.h"

void UpdaterDoneDongleState::enter()
{
    showAlert ("Mandatory receiver firmware " + updater.getUpdateWord().toLowerCase() + " succeeded");
    addButton ("Continue", 1, Key::returnKey);
    showModal();
}

void UpdaterDoneDongleState::onButton (int result)
{
    juce::ignoreUnused (result);
    changeState (updater.getState (FirmwareUpdater::end));
}
