/*
 * Shows one of the play model's lists as patch rows. Painting reads the model and the store afresh
 * for each row, so the box keeps no copy of the entries. A click is recorded and, unless it hits
 * the current entry, passed on as a selection; syncSelection works the other way and brings the
 * model's current entry into the box.
 */
#include "PatchRowListBox.h"

#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/RefPatchList.h"

PatchRowListBox::PatchRowListBox (KVContext* context, int type, juce::ChangeBroadcaster& refreshedBy,
                                  int frameHeight, int frameExtraHeight)
    : KVListBox (context, frameHeight, "patch rows", frameExtraHeight),
      listType (type),
      broadcaster (refreshedBy)
{
    // Both base classes have a member called playModel; the controller's is set from the list
    // box's, and the qualified names keep the two apart.
    PlayModel::Controller::playModel = KVListBox::playModel;
    broadcaster.addChangeListener (this);
    setModel (this);
}

PatchRowListBox::~PatchRowListBox()
{
    // The broadcaster is held by reference and must outlive this box, which stops listening here.
    broadcaster.removeChangeListener (this);
    setModel (nullptr);
}

int PatchRowListBox::getNumRows()
{
    // Without a model or a list of this type the box is simply empty.
    auto* list = KVListBox::playModel != nullptr ? KVListBox::playModel->getList (listType) : nullptr;
    return list != nullptr ? list->size() : 0;
}

bool PatchRowListBox::isCurrentList()
{
    return KVListBox::playModel != nullptr && KVListBox::playModel->getClientListType() == listType;
}

void PatchRowListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    auto* model = KVListBox::playModel;
    auto* list = model != nullptr ? model->getList (listType) : nullptr;

    if (list == nullptr)
        return;

    PatchRow content;
    content.name = list->getName (row);
    content.selected = selected;

    // The list's own name is the key for lookups, while the displayed name is only for painting.
    // That is why the sounds check below asks the list again instead of using content.name.
    if (auto* patch = model->findPatchByName (content.name))
    {
        patch->initDisplayedName();
        content.name = patch->getDisplayedName();
    }

    content.soundsLoaded = model->arePatchSoundsLoaded (list->getName (row));
    // The same row number can occur in another list, so a row counts as current only while this
    // list type is the active one.
    content.current = isCurrentList()
                   && PatchPersistence::getInstance()->getClientPatchIndex (listType, model->getStoreClient()) == row;

    paintPatchRow (g, row, width, height, content);
}

juce::Component* PatchRowListBox::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    return rowComponentFor (row, existing);
}

void PatchRowListBox::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // Recorded before the early return, so that a click on the current entry counts too although
    // it selects nothing.
    clickedRows.add (row);

    if (isCurrentList() && KVListBox::playModel->getClientValue() == row)
        return;

    selectEntry (row, listType);
}

void PatchRowListBox::syncSelection()
{
    if (! isCurrentList())
    {
        deselectAllRows();
        return;
    }

    const int row = KVListBox::playModel->getClientValue();

    // An unchanged entry is not selected again, which leaves the scroll position alone.
    if (row == lastSyncedRow)
        return;

    selectAndKeepInView (row, 1);
    lastSyncedRow = row;
}
