/*
 * Decides whether an update may start on the present charge. Entering shows a cancellable alert
 * and polls at once, and poll picks the next state from the pairing and the battery reading.
 */
#include "UpdaterCheckBatteryState.h"

#include "firmware/FirmwareUpdater.h"
#include "device/models/GuitarStatus.h"

void UpdaterCheckBatteryState::enter()
{
    showAlert (updater.isPairedReceiver() ? "Please wait..." : "Checking battery level...");
    addButton ("Cancel", 1, Key::escapeKey);
    showModal();
    poll();

    // Also when poll moved on: the next state's timer handling stops it.
    updater.startTimer (batteryDeadlineMs);
}

void UpdaterCheckBatteryState::poll()
{
    if (updater.isPairedReceiver())
    {
        changeState (updater.getState (FirmwareUpdater::doUpdate));
        return;
    }

    auto* status = updater.getGuitarStatus();
    int battery = 0;

    // With no status or no reading the level counts as too low: a value is requested and
    // waitCharger takes over, so an unknown level never leads to doUpdate here.
    if (status == nullptr || ! status->getBattery (battery))
    {
        updater.requestBatteryValue();
        changeState (updater.getState (FirmwareUpdater::waitCharger));
        return;
    }

    // A reading of 20 goes to waitCharger, 21 to doUpdate.
    changeState (updater.getState (battery < minimumBattery ? FirmwareUpdater::waitCharger : FirmwareUpdater::doUpdate));
}

void UpdaterCheckBatteryState::onTimer()
{
    updater.addErrorFlags (0x1);
    changeState (updater.getState (FirmwareUpdater::failed));
}

void UpdaterCheckBatteryState::onButton (int result)
{
    if (result == 1)
        changeState (updater.getState (FirmwareUpdater::end));
}
