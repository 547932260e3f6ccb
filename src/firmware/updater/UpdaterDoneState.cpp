/*
 * Finishes a successful update: the engine is detached, the image selections are reset and the
 * play model's controller is set up again. Success is shown only outside a production test.
 */
#include "UpdaterDoneState.h"

#include "firmware/FirmwareUpdater.h"
#include "firmware/FirmwareComm.h"
#include "base/IPlayModel.h"
#include "base/KVContext.h"

void UpdaterDoneState::enter()
{
    if (auto* engine = updater.getEngine())
        engine->detachFromChannels();

    updater.resetImageSelections();
    const bool productionTest = updater.isProductionTest();

    // The end state is entered before the dialog opens, so the Okay answer goes to whichever state
    // is current by then.
    if (! productionTest)
        changeState (updater.getState (FirmwareUpdater::end));

    if (auto* playModel = updater.getPlayModel())
        playModel->initController();

    if (context != nullptr)
        context->setRxUnknownSince (juce::Time::currentTimeMillis());

    if (productionTest)
    {
        changeState (updater.getState (FirmwareUpdater::end));
        return;
    }

    showAlert ("Firmware " + updater.getUpdateWord().toLowerCase() + " succeeded");
    addButton ("Okay", 1, Key::returnKey);
    showModal();
}
