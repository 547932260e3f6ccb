#include "play/PlayModel.h"

namespace
{
    // The patch list types that a bank select can reach.
    constexpr int masterList = 1, userPatches = 2, currentSong = 3,
                  userHardwarePatches = 5, currentLibrary = 7;
}

void PlayModel::Controller::queuePatchChange (int step)
{
    if (playModel == nullptr)
        return;

    playModel->queueChange (stepPatch, 0, step);
    playModel->triggerPatchChangeUpdate();
}

int PlayModel::Controller::listTypeForBank (int bankMsb) noexcept
{
    switch (bankMsb)
    {
        case 0:   return masterList;
        case 1:   return userPatches;
        case 2:   return currentLibrary;
        case 3:
        case 32:  return currentSong;
        case 4:   return userHardwarePatches;
        default:  return 0;
    }
}

void PlayModel::Controller::queueProgramChange (int bankMsb, int bankLsb, int program, bool bankPending)
{
    if (playModel == nullptr)
        return;

    if (bankPending)
    {
        const int listType = listTypeForBank (bankMsb);
        playModel->queueChange (selectList, listType, 0);

        if (listType == currentSong)
            playModel->queueChange (selectSong, 0, bankLsb);
        else if (listType == currentLibrary)
            playModel->queueChange (selectLibrary, 0, bankLsb);
    }

    playModel->queueChange (selectPatch, 0, bankLsb * 128 + program);
    playModel->triggerPatchChangeUpdate();
}
