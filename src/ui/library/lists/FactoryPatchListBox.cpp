/*
 * Draws the rows of one of the play model's lists straight from the model, without a copy, and
 * turns clicks into selectEntry calls. The selection follows the model's current entry in
 * syncSelection. The list type is a member, so a subclass can show another list with the same
 * code. Where the model or the list is missing, there are simply no rows.
 */
#include "FactoryPatchListBox.h"

#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/RefPatchList.h"

using namespace juce;

FactoryPatchListBox::FactoryPatchListBox (KVContext* c, const String& name)
    : FactoryPatchListBox (c, name, factoryListType)
{
}

FactoryPatchListBox::FactoryPatchListBox (KVContext* c, const String& name, int listTypeToShow)
    : KVListBox (c, 524, name, 0),
      listType (listTypeToShow)
{
    PlayModel::Controller::playModel = getPlayModel();

    if (auto* model = getPlayModel())
        model->factoryListBroadcaster.addChangeListener (this);

    // The object is its own list model, so it is attached after the members its answers depend on
    // are set.
    setModel (this);
}

FactoryPatchListBox::~FactoryPatchListBox()
{
    if (auto* model = getPlayModel())
        model->factoryListBroadcaster.removeChangeListener (this);

    // The list box part is destroyed after the model part, so it must let go of the pointer first.
    setModel (nullptr);
}

int FactoryPatchListBox::getNumRows()
{
    auto* model = getPlayModel();
    auto* list = model != nullptr ? model->getList (listType) : nullptr;
    return list != nullptr ? list->size() : 0;
}

void FactoryPatchListBox::paintListBoxItem (int row, Graphics& g, int width, int height, bool selected)
{
    auto* model = getPlayModel();
    auto* list = model != nullptr ? model->getList (listType) : nullptr;

    // A list box may ask for a row that the list does not have.
    if (list == nullptr || row < 0 || row >= list->size())
        return;

    const auto entryName = list->getName (row);

    PatchRow content;
    content.name = entryName;
    content.selected = selected;

    // The entry's name stays as the text when no patch is found under it.
    if (auto* patch = model->findPatchByName (entryName))
    {
        patch->initDisplayedName();
        content.name = patch->getDisplayedName();
    }

    content.soundsLoaded = model->arePatchSoundsLoaded (entryName);
    paintPatchRow (g, row, width, height, content);
}

Component* FactoryPatchListBox::refreshComponentForRow (int row, bool, Component* existing)
{
    return rowComponentFor (row, existing);
}

void FactoryPatchListBox::listBoxItemClicked (int row, const MouseEvent&)
{
    auto* model = getPlayModel();

    if (model == nullptr)
        return;

    // A click on the entry that is already current must not load it again.
    if (model->getClientListType() == listType
         && PatchPersistence::getInstance()->getClientPatchIndex (listType, model->getStoreClient()) == row)
        return;

    selectEntry (row, listType);
}

void FactoryPatchListBox::listBoxItemDoubleClicked (int, const MouseEvent&)
{
    closeEnclosingDialogWindow (*this);
}

void FactoryPatchListBox::closeEnclosingDialogWindow (Component& component)
{
    if (auto* window = dynamic_cast<DialogWindow*> (component.getTopLevelComponent()))
        window->closeButtonPressed();
}

var FactoryPatchListBox::getDragSourceDescription (const SparseSet<int>& rows)
{
    auto* model = getPlayModel();
    auto* list = model != nullptr ? model->getList (listType) : nullptr;

    if (list == nullptr || rows.isEmpty())
        return {};

    // Just the first of the given rows is dragged, and its name is what the drop target receives.
    // The empty value returned above keeps a drag from starting.
    return list->getName (rows[0]);
}

void FactoryPatchListBox::syncSelection()
{
    auto* model = getPlayModel();

    if (model == nullptr || model->getClientListType() != factoryListType)
    {
        deselectAllRows();
        lastSelectedRow = -1;
        return;
    }

    const int row = model->getClientValue();

    // The remembered row alone is not enough, since the list's selection can change without
    // passing through here.
    if (row == lastSelectedRow && isRowSelected (row))
        return;

    selectAndKeepInView (row, 1);
    lastSelectedRow = row;
}
