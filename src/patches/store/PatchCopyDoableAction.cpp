#include "PatchCopyDoableAction.h"

#include "patches/record/Patch.h"
#include "base/KVCommandProcessor.h"
#include "base/IPlayModel.h"

PatchCopyDoableAction::PatchCopyDoableAction (const juce::XmlElement& after, const juce::XmlElement& before,
                                              Patch* p, int type, int slot, IPlayModel* model)
    : afterElement (after), beforeElement (before), patch (p),
      listType (type), slotIndex (slot), playModel (model)
{
}

bool PatchCopyDoableAction::perform()
{
    restore (afterElement);
    return true;
}

bool PatchCopyDoableAction::undo()
{
    restore (beforeElement);
    return true;
}

void PatchCopyDoableAction::restore (const juce::XmlElement& snapshot)
{
    // The store sets the flag around the first perform: the copy is already in place then.
    if (patch == nullptr || patch->isCopyReplaySuppressed())
        return;

    if (! snapshot.hasTagName ("empty"))
    {
        patch->readFromXml (snapshot, false);

        if (playModel != nullptr)
            playModel->reloadPatch (listType, slotIndex, patch);
    }
    else if (playModel != nullptr)
    {
        // Deleting goes through the play model's queue, so the patch store
        // removes it on the message thread after this action has returned.
        playModel->getCommandQueue().postCommand ("deletePatch", patch->getName());
    }
}
