#include "KVAudioProcessor.h"
#include "ProductionTestRun.h"

// The factory test starts from the firmware-prompt timer once the firmware
// needs no update, and the same tick closes its final wait dialog.
void KVAudioProcessor::runProductionTestTimer()
{
    if (productionTestRun != nullptr && noFirmwareUpdateNeeded())
        productionTestRun->timerTick();
}
