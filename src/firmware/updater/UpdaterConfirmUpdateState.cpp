/*
 * Names the firmware that needs updating and waits for a choice, which either moves the update on
 * or copies the log and quits.
 */
#include "UpdaterConfirmUpdateState.h"

#include "firmware/FirmwareUpdater.h"
#include "base/IPlayModel.h"
#include "base/KVCommandProcessor.h"

void UpdaterConfirmUpdateState::enter()
{
    if (auto* playModel = updater.getPlayModel())
        playModel->getCommandQueue().postCommand ("cancelTransfer", {});

    // Only a "d" is appended, so the update word must end in "e": "Update" reads "updated".
    showAlert ("Korvelline's " + updater.describePendingUpdate() + " firmware needs to be "
                + updater.getUpdateWord().toLowerCase() + "d.");
    addButton (" Quit ", 1, Key::escapeKey);
    addButton (updater.getUpdateWord(), 2, Key::returnKey);
    showModal();
}

void UpdaterConfirmUpdateState::onButton (int result)
{
    if (result == 2)
    {
        // A production test goes past the second question and its battery check.
        changeState (updater.getState (updater.isProductionTest() ? FirmwareUpdater::doUpdate
                                                                   : FirmwareUpdater::confirm2Update));
        return;
    }

    updater.copyComLogToClipboard();
    updater.quitApplication();
}
