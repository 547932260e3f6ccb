#include "PanelEditCommit.h"

#include "device/CommandChannel.h"
#include "engine/KVContext.h"

PanelEditCommit::PanelEditCommit (KVContext& c) : context (c) {}

PanelEditCommit::~PanelEditCommit()
{
    stopTimer();
}

void PanelEditCommit::restart()
{
    startTimer (delayMs);
}

void PanelEditCommit::commitNow()
{
    stopTimer();

    if (auto* channel = context.getCommandChannel())
        if (channel->isConnected())
            channel->sendParameter (commitParameter, 0);

    context.sendCurrentPatchToDevice();

    if (onCommitted != nullptr)
        onCommitted();
}
