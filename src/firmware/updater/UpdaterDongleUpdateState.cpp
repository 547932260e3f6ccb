/*
 * Sends the receiver image through the engine behind a progress dialog, then moves on by the
 * transfer's result.
 */
#include "UpdaterDongleUpdateState.h"

#include "firmware/FirmwareUpdater.h"
#include "firmware/FirmwareComm.h"

void UpdaterDongleUpdateState::enter()
{
    showAlert ("Performing mandatory receiver " + updater.getUpdateWord().toLowerCase());
    addProgressBar();
    addButton ("Stand by..", 1, Key::returnKey);
    showModal();

    const auto image = updater.selectReceiverImage();
    auto* engine = updater.getEngine();

    if (engine == nullptr)
    {
        changeState (updater.getState (FirmwareUpdater::failedDongle));
        return;
    }

    // The client is set, old jobs are cleared and the channels attached before the job starts, so
    // only this image is sent.
    engine->setClient (&updater);
    engine->clearJobs();
    engine->addJob (FirmwareComm::receiver, image);
    engine->attachToChannels();
    engine->setState (1);
    engine->startNextJob();
}

void UpdaterDongleUpdateState::onCommResult (int confirmed)
{
    // Only 1 counts as success.
    changeState (updater.getState (confirmed == 1 ? FirmwareUpdater::doneDongle : FirmwareUpdater::failedDongle));
}
