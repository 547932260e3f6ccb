/*
 * Shows the slots of the favourites list, free ones included, so a row number is also a slot
 * index. Names and marks are read from the play model on each paint, and the list listens to two
 * of the model's broadcasters while it exists. Clicking a filled slot goes to selectEntry(), and a
 * double click sends the owner the "close" command. In the other direction, syncSelection()
 * carries the model's current entry into the list's selection.
 */
#include "UserPatchesListBox.h"

#include "patches/Patch.h"
#include "patches/PatchPersistence.h"
#include "patches/SlottedRefPatchList.h"
#include "ui/library/CommandClient.h"

using namespace juce;

UserPatchesListBox::UserPatchesListBox (CommandClient* ownerToTell, KVContext* c, int height, const String& name)
    : KVListBox (c, height + 8, name, 0),
      owner (ownerToTell)
{
    PlayModel::Controller::playModel = getPlayModel();
    setSize (300, height);
    setRowHeight (20);

    if (auto* model = getPlayModel())
    {
        model->userPatchesBroadcaster.addChangeListener (this);
        model->patchBroadcaster.addChangeListener (this);
    }

    setModel (this);
}

UserPatchesListBox::~UserPatchesListBox()
{
    if (auto* model = getPlayModel())
    {
        model->userPatchesBroadcaster.removeChangeListener (this);
        model->patchBroadcaster.removeChangeListener (this);
    }

    setModel (nullptr);
}

int UserPatchesListBox::getListType() const
{
    return favoritesListType;
}

String UserPatchesListBox::getSlotName (int row) const
{
    auto* model = getPlayModel();
    auto* slots = dynamic_cast<SlottedRefPatchList*> (model != nullptr ? model->getList (favoritesListType) : nullptr);
    // A row out of range, a missing model and a list of another kind all give an empty name, so
    // callers need to test only for emptiness.
    return slots != nullptr && row >= 0 && row < slots->getSlotCount() ? slots->getSlotName (row) : String();
}

int UserPatchesListBox::getNumRows()
{
    auto* model = getPlayModel();
    auto* slots = dynamic_cast<SlottedRefPatchList*> (model != nullptr ? model->getList (favoritesListType) : nullptr);
    return slots != nullptr ? slots->getSlotCount() : 0;
}

void UserPatchesListBox::paintListBoxItem (int row, Graphics& g, int width, int height, bool selected)
{
    auto* model = getPlayModel();

    if (model == nullptr)
        return;

    const auto slotName = getSlotName (row);
    // A slot whose name matches no patch is painted like a free one.
    auto* patch = slotName.isNotEmpty() ? model->findPatchByName (slotName) : nullptr;

    if (patch == nullptr)
    {
        // An empty slot: its number and a grey "empty", never marked.
        const int edge = paintRowNumber (g, String (row + 1) + ". ", width, height);
        g.setColour (Colour (0xff888888));
        g.setFont (rowFont (height));
        // With the number ending at 30 in a row 300 wide, the text starts at 40 and takes 258
        // pixels, leaving 2 free at the right.
        g.drawText ("empty", edge + 10, 0, jmax (0, width - edge - 12), height, Justification::centredLeft, true);
        return;
    }

    // Must run before getDisplayedName() is read below.
    patch->initDisplayedName();

    PatchRow content;
    content.name = patch->getDisplayedName();
    content.soundsLoaded = patch->allSoundsLoaded();
    content.selected = selected;
    // Both tests are needed, as the client value counts rows in whichever list the client is on:
    // value 3 in a song must not mark slot 3 here.
    content.current = model->getClientListType() == favoritesListType && model->getClientValue() == row;
    paintPatchRow (g, row, width, height, content);
}

Component* UserPatchesListBox::refreshComponentForRow (int row, bool, Component* existing)
{
    return rowComponentFor (row, existing);
}

void UserPatchesListBox::listBoxItemClicked (int row, const MouseEvent&)
{
    // A free slot never becomes the current entry; the click only calls refresh().
    if (getSlotName (row).isNotEmpty())
        selectEntry (row, favoritesListType);
    else
        refresh();
}

void UserPatchesListBox::listBoxItemDoubleClicked (int, const MouseEvent&)
{
    if (owner != nullptr)
        owner->handleCommand ("close", {});
}

var UserPatchesListBox::getDragSourceDescription (const SparseSet<int>& rows)
{
    return rows.isEmpty() ? var() : var (getSlotName (rows[0]));
}

void UserPatchesListBox::syncSelection()
{
    auto* model = getPlayModel();

    if (model == nullptr || model->getClientListType() != favoritesListType)
        return;

    const int row = model->getClientValue();

    // A row that is already selected is left alone, so repeated calls do not select it again.
    if (row >= 0 && row < getNumRows() && ! isRowSelected (row))
        selectAndKeepInView (row, 1);
}
