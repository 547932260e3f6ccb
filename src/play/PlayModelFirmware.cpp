/*
 * Creates the play model's single firmware updater on first use and restarts it on later calls,
 * and begins controller initialisation by resetting the received settings state first.
 */
#include "PlayModel.h"

#include "device/models/GlobalSettings.h"
#include "base/KVContext.h"
#include "firmware/FirmwareUpdater.h"

bool PlayModel::startFirmwareUpdater()
{
    // The updater outlives its first run; while an update is running, a further call returns false
    // and restarts nothing.
    if (firmwareUpdater_ != nullptr)
        return ! isFirmwareUpdateInProgress() && firmwareUpdater_->restart();

    firmwareUpdater_ = nullptr;
    firmwareUpdater_ = std::make_unique<FirmwareUpdater> (context_, "Update", "Updating");

    if (context_ != nullptr)
        firmwareUpdater_->setFootControllerProcessor (context_->getRK4Processor());

    firmwareUpdater_->start();
    return true;
}

void PlayModel::initController()
{
    if (globalSettings_ != nullptr)
        globalSettings_->resetReceivedState();

    if (context_ != nullptr)
        context_->postCommand ("initController", {});
}
