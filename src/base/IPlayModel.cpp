/*
 * Forwards a controller's requests to the play model it drives, asking getDrivenPlayModel() anew
 * each time. While there is no model, or no context to close the progress on, the request is
 * silently dropped.
 */
#include "IPlayModel.h"
#include "KVContext.h"

void IPlayModel::Controller::uploadFinished()
{
    if (auto* model = getDrivenPlayModel())
        if (auto* context = model->getContext())
            context->closeProgress();
}

void IPlayModel::Controller::queuePatchChange (int step)
{
    if (auto* model = getDrivenPlayModel())
        model->queuePatchStep (step);
}

void IPlayModel::Controller::queueProgramChange (int bankMsb, int bankLsb, int program, bool bankPending)
{
    if (auto* model = getDrivenPlayModel())
        model->queueProgramChange (bankMsb, bankLsb, program, bankPending);
}
