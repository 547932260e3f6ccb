/*
 * Asks for the final go-ahead, then sends Begin to the battery check or directly to the update,
 * and everything else to quitting.
 */
#include "UpdaterConfirm2UpdateState.h"

#include "firmware/FirmwareUpdater.h"
#include "device/models/GuitarStatus.h"

void UpdaterConfirm2UpdateState::enter()
{
    // A paired receiver gets the short text even when the pending description contains
    // "Controller".
    const bool holdNearReceiver = ! updater.isPairedReceiver()
                                   && updater.describePendingUpdate().contains ("Controller");

    showAlert (holdNearReceiver ? "Important!!\n\nBefore choosing Begin, please hold wireless controller so it is touching receiver dongle during the update."
                                : "Ready to begin the update. ");
    addButton ("Begin ", 1, Key::returnKey);
    addButton ("Quit", 2, Key::escapeKey);
    showModal();
}

void UpdaterConfirm2UpdateState::onButton (int result)
{
    if (result == 1)
    {
        const auto pending = updater.describePendingUpdate();
        int controllerVersion = 0;
        auto* status = updater.getGuitarStatus();

        // Only the controller runs on a battery that the update could drain.
        const bool controllerOnly = ! pending.contains ("RK-4") && ! pending.contains ("Receiver")
                                     && status != nullptr && status->getControllerVersion (controllerVersion);

        changeState (updater.getState (controllerOnly ? FirmwareUpdater::checkBattery : FirmwareUpdater::doUpdate));
        return;
    }

    // Any result other than 1 ends here, not just Quit's 2.
    updater.log ("Firmware update: abort");
    updater.copyComLogToClipboard();
    updater.quitApplication();
}
