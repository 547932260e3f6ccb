/*
 * Holds the update while the battery is low: the timer requests a reading, and poll goes on to the
 * update once the value is high enough.
 */
#include "UpdaterWaitChargerState.h"

#include "firmware/FirmwareUpdater.h"
#include "firmware/FirmwareComm.h"
#include "device/models/GuitarStatus.h"
#include "UpdaterCheckBatteryState.h"

void UpdaterWaitChargerState::enter()
{
    showAlert ("The battery is low.\n\nPlease plug in the charger.");
    addButton ("Cancel", 1, Key::escapeKey);
    showModal();

    if (auto* engine = updater.getEngine())
        engine->detachFromChannels();

    updater.startTimer (500);
}

void UpdaterWaitChargerState::onTimer()
{
    // Only asks for a value; poll reads it from the guitar status.
    updater.requestBatteryValue();
}

void UpdaterWaitChargerState::poll()
{
    auto* status = updater.getGuitarStatus();
    int battery = 0;

    // A missing status or reading keeps waiting; a battery exactly at the minimum passes.
    if (status == nullptr || ! status->getBattery (battery) || battery < UpdaterCheckBatteryState::minimumBattery)
        return;

    // Undoes the detach done on entry before the update starts.
    if (auto* engine = updater.getEngine())
        engine->attachToChannels();

    changeState (updater.getState (FirmwareUpdater::doUpdate));
}

void UpdaterWaitChargerState::onButton (int result)
{
    if (result == 1)
        changeState (updater.getState (FirmwareUpdater::end));
}
