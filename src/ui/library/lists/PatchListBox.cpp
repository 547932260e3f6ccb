/*
 * Shows the current song with one extra row at its end, and lets the user choose, remove, insert
 * and reorder entries. Rows are plain indexes into a song fetched from the store on each use, so
 * they shift when the song changes. A drag runs through itemDragEnter(), itemDragMove() and then
 * itemDropped() or itemDragExit(), which share dropRow and dragOriginRow, both -1 between drags. A
 * drop made before any song exists keeps the patch name and opens a dialog; handleCommandMessage()
 * adds the patch afterwards. syncSelection() brings the selection and the remove button in line
 * with the model.
 */
#include "PatchListBox.h"

#include "FactoryPatchListBox.h"
#include "FavoritesListBox.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/RefPatchList.h"
#include "patches/lists/SlottedRefPatchList.h"
#include "play/PatchChangeQueue.h"
#include "ui/library/dialogs/SongSaveComponent.h"

using namespace juce;

namespace
{
    PatchPersistence& listStore()       { return *PatchPersistence::getInstance(); }
    bool anySongExists()            { return listStore().getUserLists().size() > 0; }
}

PatchListBox::PatchListBox (KVContext* c, const String& name)
    : KVListBox (c, 455, name, 32),
      removeButton ("Remove Patch", 2)
{
    PlayModel::Controller::playModel = getPlayModel();

    if (auto* model = getPlayModel())
    {
        model->currentListBroadcaster.addChangeListener (this);
        // Cached entries are drawn differently only when there are at least two caches.
        showCache = model->getNumberOfPatchCaches() > 1;
    }

    setModel (this);
}

PatchListBox::~PatchListBox()
{
    // A dialog still open goes with the list. The safe pointer is already null if the window has
    // deleted itself.
    if (newSongWindow != nullptr)
        delete newSongWindow.getComponent();

    if (auto* model = getPlayModel())
        model->currentListBroadcaster.removeChangeListener (this);

    removeButton.removeListener (this);
    setModel (nullptr);
}

RefPatchList* PatchListBox::getSong()
{
    auto* model = getPlayModel();
    return model != nullptr ? listStore().getClientSong (model->getStoreClient()) : nullptr;
}

int PatchListBox::getNumRows()
{
    auto* song = getSong();
    // The extra row is the insertion row: a song of 5 entries gives 6 rows, and no song gives 1.
    // Code that needs a real entry therefore tests against getNumRows() - 1.
    return (song != nullptr ? song->size() : 0) + 1;
}

String PatchListBox::getSlotText (const String& entryName)
{
    auto* model = getPlayModel();

    if (auto* userPatches = dynamic_cast<SlottedRefPatchList*> (model != nullptr ? model->getList (favoritesListType) : nullptr))
    {
        const int slot = userPatches->findSlotOf (entryName);

        // The slot found is read back and must hold this very name, otherwise the text falls
        // through to "(-) ". Slot index 4 gives "(5) ".
        if (userPatches->getSlotName (slot) == entryName)
            return "(" + String (slot + 1) + ") ";
    }

    return "(-) ";
}

void PatchListBox::paintListBoxItem (int row, Graphics& g, int width, int height, bool selected)
{
    auto* model = getPlayModel();
    auto* song = getSong();

    if (model != nullptr && song != nullptr && row >= 0 && row < song->size()
         && model->getList (favoritesListType) != nullptr)
    {
        const auto entryName = song->getName (row);
        const int nameX = paintRowNumber (g, getSlotText (entryName), width, height) + 10;

        auto shownName = entryName;

        // The displayed name is initialised before it is read. If no patch is found for the entry,
        // the entry name itself is drawn.
        if (auto* patch = model->findPatchByName (entryName))
        {
            patch->initDisplayedName();
            shownName = patch->getDisplayedName();
        }

        const bool bold = showCache && model->getCacheIndexByName (entryName) >= 0;
        const Font font ("Arial", jmax (0.1f, 0.7f * (float) height), bold ? Font::bold : Font::plain);

        // Missing sounds take precedence over the cache colour: a cached patch whose sounds are
        // not loaded is red, but still bold.
        if (! model->arePatchSoundsLoaded (entryName))
            g.setColour (Colour (0xffff0000));
        else
            g.setColour (bold ? Colour (0xff4682b4) : Colour (0xffd3d3d3));

        // The name is left out when the number leaves no room. With a width of 300 and nameX at
        // 60, it is curtailed to 238 pixels.
        if (width - nameX - 2 > 0)
        {
            GlyphArrangement glyphs;
            glyphs.addCurtailedLineOfText (font, shownName, (float) nameX, 0.8f * (float) height,
                                           (float) (width - nameX - 2), true);
            glyphs.draw (g);
        }

        const bool current = model->getClientListType() == songListType && model->getClientValue() == row;

        // The row being dragged gets its lines only in the last branch, when it is neither
        // selected nor current, as those rows already have lines.
        if (selected)
        {
            paintRowLines (g, width, height);

            if (current)
                paintRowFill (g, width, height);
        }
        else if (current)
        {
            paintRowFill (g, width, height);
            paintRowLines (g, width, height);
        }
        else if (row == dragOriginRow)
        {
            paintRowLines (g, width, height);
        }
    }

    // This stands outside the block above so that the insertion row, which has no entry to draw,
    // can still show the drop line.
    if (row == dropRow)
    {
        g.setColour (Colours::white);
        g.fillRect (0, 1, width, 2);
    }
}

Component* PatchListBox::refreshComponentForRow (int row, bool, Component* existing)
{
    return rowComponentFor (row, existing);
}

void PatchListBox::listBoxItemClicked (int row, const MouseEvent&)
{
    // Only real entries are selected; with 5 entries that means rows 0 to 4, and row 5 goes on to
    // the code below.
    if (row < getNumRows() - 1)
    {
        selectEntry (row, songListType);
        return;
    }

    // The insertion row never stays selected.
    if (auto* model = getPlayModel())
    {
        // The client value is a row of this song only while the client is on the song list; -1
        // stands for no such row and leads to deselecting.
        const int current = model->getClientListType() == songListType ? model->getClientValue() : -1;

        if (current >= 0 && current < getNumRows() - 1)
            selectRow (current, true, true);
        else
            deselectAllRows();
    }

    syncSelection();
}

void PatchListBox::listBoxItemDoubleClicked (int, const MouseEvent&)
{
    FactoryPatchListBox::closeEnclosingDialogWindow (*this);
}

var PatchListBox::getDragSourceDescription (const SparseSet<int>& rows)
{
    auto* song = getSong();

    // The insertion row has no entry behind it and gives a void description, with which JUCE's
    // ListBox starts no drag.
    if (song == nullptr || rows.isEmpty() || rows[0] >= song->size())
        return {};

    return song->getName (rows[0]);
}

void PatchListBox::listPlaced()
{
    // The button becomes a child of the parent, not of the list, so its bounds are in the parent's
    // coordinates and it needs the list's final position. For a list at x 10 and 300 wide, the
    // button starts at 10 + 95 = 105.
    if (auto* parent = getParentComponent())
    {
        parent->addAndMakeVisible (removeButton);
        removeButton.setButtonText ("Remove Patch");
        removeButton.addListener (this);
        removeButton.setBounds (getX() + (getWidth() - 110) / 2, getBottom() + 4, 110, 24);
    }

    syncSelection();
}

void PatchListBox::syncSelection()
{
    auto* model = getPlayModel();

    if (model != nullptr && model->getClientList() != nullptr && model->getClientListType() == songListType)
    {
        const int row = model->getClientValue();

        if (row >= 0 && row < getNumRows() - 1)
        {
            selectRow (row, true, true);
            scrollToEnsureRowIsOnscreen (row);
        }
    }

    // The button is disabled while the store counts other clients on the same list, as removing an
    // entry would change the song under them too.
    const bool othersOnSong = model != nullptr
                               && listStore().countClientsOnSameList (model->getStoreClient()) > 0;

    // More than one row means at least one real entry, since the insertion row is always counted.
    removeButton.setEnabled (getNumSelectedRows() > 0 && getNumRows() > 1 && ! othersOnSong);
}

void PatchListBox::buttonClicked (Button* button)
{
    auto* model = getPlayModel();

    if (button != &removeButton || model == nullptr || getNumSelectedRows() == 0)
        return;

    // Both rows are read before the removal, because it shifts the entries that follow.
    const int removed = getSelectedRows()[0];
    const int current = model->getClientValue();

    model->removeCurrentListEntry (removed);
    repaint();

    // Either way the entry that followed the removed one becomes current.
    if (removed == current && current > 0)
    {
        selectEntry (current, songListType);
    }
    else
    {
        model->queueChange (PatchChangeQueue::selectEntry, 0, removed);
        model->triggerAsyncUpdate();
    }

    selectRow (model->getClientValue(), true, true);
}

void PatchListBox::handleCommandMessage (int dialogNumber)
{
    if (dialogNumber != 0)
        return;

    // Asked again here because the dialog may have ended without creating a song; the patch is
    // then not added.
    if (anySongExists())
        if (auto* model = getPlayModel())
            model->addToCurrentSong (pendingPatchName);

    newSongWindow = nullptr;
}

//==============================================================================
bool PatchListBox::isFromUserPatches (const SourceDetails& details) const
{
    return dynamic_cast<FavoritesListBox*> (details.sourceComponent.get()) != nullptr;
}

bool PatchListBox::isInterestedInDragSource (const SourceDetails& details)
{
    return isFromUserPatches (details) || dynamic_cast<PatchListBox*> (details.sourceComponent.get()) != nullptr;
}

int PatchListBox::rowUnder (Point<int> position) const
{
    return getRowContainingPosition (position.x, position.y);
}

void PatchListBox::repaintDropRow (int row)
{
    if (row >= 0)
        repaintRow (row);
}

void PatchListBox::itemDragEnter (const SourceDetails& details)
{
    // A drag from the user patches leaves the origin at -1. For a song list it is the row under
    // the pointer on entering.
    if (! isFromUserPatches (details))
        dragOriginRow = rowUnder (details.localPosition);
}

void PatchListBox::itemDragMove (const SourceDetails& details)
{
    const int oldRow = dropRow;
    int newRow = rowUnder (details.localPosition);

    // A position over no row, such as the blank space below the entries, counts as the insertion
    // row.
    if (newRow < 0)
        newRow = getNumRows() - 1;

    dropRow = newRow;

    // Scrolls one row ahead of the pointer so a drag can travel through a long song: moving down
    // from row 4 to 5 shows row 6, moving up to row 5 shows row 4. jmin() stops at the insertion
    // row.
    if (newRow > oldRow)
        scrollToEnsureRowIsOnscreen (jmin (newRow + 1, getNumRows() - 1));
    else if (newRow > 0)
        scrollToEnsureRowIsOnscreen (newRow - 1);

    // The old row is repainted to erase its drop line, the new one to draw it.
    repaintDropRow (oldRow);
    repaintDropRow (newRow);
}

void PatchListBox::itemDragExit (const SourceDetails&)
{
    const int oldRow = dropRow;
    dropRow = -1;
    dragOriginRow = -1;
    repaintDropRow (oldRow);
}

void PatchListBox::itemDropped (const SourceDetails& details)
{
    const int oldDropRow = dropRow;
    auto* model = getPlayModel();

    // A row dropped on itself changes nothing. For user patches the origin is -1, so a drop on a
    // real row passes this test.
    if (model != nullptr && dropRow != dragOriginRow)
    {
        const int insertionRow = getNumRows() - 1;

        if (insertionRow == 0)
            dropRow = 0;

        if (isFromUserPatches (details))
        {
            const auto patchName = details.description.toString();

            if (anySongExists())
            {
                // With 5 entries, a drop on row 2 inserts there, while a drop on row 5, the
                // insertion row, takes the appending branch.
                if (dropRow >= 0 && dropRow < insertionRow)
                {
                    model->insertIntoCurrentSong (patchName, dropRow);
                }
                else if (insertionRow > 0)
                {
                    // Inserted before the last entry, then moved behind it: appended.
                    model->insertIntoCurrentSong (patchName, insertionRow - 1);
                    // With 5 entries the patch was inserted at 4, pushing the old last entry to 5.
                    // Moving entry 4 to position 6, one past the end, puts it last.
                    listStore().moveClientSongEntry (insertionRow - 1, insertionRow + 1, model->getStoreClient());
                }
                else
                {
                    // An empty song has no last entry to insert before, so the patch is simply
                    // added.
                    model->addToCurrentSong (patchName);
                }
            }
            else if (newSongWindow == nullptr)
            {
                // The drop is over long before the dialog ends, so the name is kept for
                // handleCommandMessage(). While the dialog is open and no song exists, further
                // user patch drops are ignored.
                pendingPatchName = patchName;
                newSongWindow = launchDialogWindow ("New Song", Colour (0xff555555), this,
                                                    new SongSaveComponent (model, "New Song #1"), true, 0, true);
            }
        }
        else if (dragOriginRow >= 0)
        {
            listStore().moveClientSongEntry (dragOriginRow, dropRow, model->getStoreClient());
        }
    }

    // Both fields are reset before the repaint so that the row is drawn without its drop line; the
    // old row was saved above for this.
    dragOriginRow = -1;
    dropRow = -1;
    repaintDropRow (oldDropRow);
}
