/*
 * Shows the slots of one slotted patch list and lets the user play, rename, delete and copy
 * patches there. Press, drag and release are tracked in clickedRow, pressedRow, dropRow and
 * dragging, where a row of -1 means none. A release on the pressed row leads to activateRow, which
 * asks the play model to select the entry; the model's broadcasts then refresh the list. A rename
 * swaps the row's component for a text editor, whose text comes back through renameReturned.
 */
#include "KVDragCopyListBox.h"
#include "ui/library/trees/LibraryPatchItemField.h"

#include "FactoryPatchListBox.h"
#include "KVListBox.h"
#include "ListBoxItemField.h"
#include "ListBoxItemTextEditor.h"

#include "base/KVClock.h"
#include "base/UserPresenter.h"
#include "device/models/GuitarStatus.h"
#include "base/KVContext.h"
#include "firmware/RK4Processor.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/SlottedRefPatchList.h"
#include "ui/library/KVCommandClient.h"

using namespace juce;

namespace
{
    const Colour greyedName (0xff888888);
    const Colour plainName (0xffd3d3d3);
    const Colour missingSoundName (0xffff0000);
    const Colour dropFill (0x1900ffaa), dropLine (0xff00ffaa);
    const Colour pressedFill (0x1900aaff), pressedLine (0xff00aaff);
    const Colour alertRed (0xffff0000);

    // Within this long and this close to the last activating release, a
    // release activates nothing (the second click of a double click).
    constexpr int64 activationPauseMs = 2000;
    constexpr int activationDistance = 8;

    void fillWithEdgeLines (Graphics& g, Colour fill, Colour line, int width, int height)
    {
        g.setColour (fill);
        g.fillRect (0, 0, width, height);
        g.setColour (line);
        g.drawHorizontalLine (0, 0.0f, (float) width);
        g.drawHorizontalLine (height, 0.0f, (float) width);
    }

    // The left button with Ctrl asks for the row menu in rowPressed, so it is not a plain press.
    bool isPlainPress (const ModifierKeys& mods)
    {
        return mods.isLeftButtonDown() && ! mods.isCtrlDown();
    }
}

// These are the same characters as in TypedNameField::allowedCharacters; change both together, or
// names typed here and in the dialogs will follow different rules.
const char* const KVDragCopyListBox::typedNameCharacters
    = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ '+,.#";

//==============================================================================
KVDragCopyListBox::KVDragCopyListBox (KVCommandClient* client, KVContext* contextToUse, int height,
                                      const String& name, int type)
    : ListBox ({}, nullptr),
      context (contextToUse),
      commandClient (client),
      listType (type),
      renameListType (type)
{
    // A null context gives a null model, and getNumRows then reports no rows.
    PlayModel::Controller::playModel = context != nullptr ? context->getPlayModel() : nullptr;

    setColour (ListBox::backgroundColourId, Colour (0xff000000));
    setColour (ListBox::textColourId, plainName);
    getVerticalScrollBar().setColour (ScrollBar::backgroundColourId, Colour (0xff303030));
    getVerticalScrollBar().setColour (ScrollBar::trackColourId, Colour (0xff000000));
    setName (name);
    setSize (300, height);
    setRowHeight (20);
    updateContent();

    if (playModel != nullptr)
    {
        playModel->patchBroadcaster.addChangeListener (this);
        playModel->userPatchesBroadcaster.addChangeListener (this);

        // A download, an import or a reset of the hardware patches changes
        // the slots without any other broadcast.
        if (listType == rk4ListType)
            playModel->hardwareListBroadcaster.addChangeListener (this);
    }

    // Starting from the store's row keeps the first broadcast from taking the keyboard focus when
    // the current entry has not moved.
    selectedRow = currentEntry();

    // Just the hardware list depends on the connection; the other lists keep their initial state.
    if (listType == rk4ListType)
        listEnabled = isControllerConnected();

    // The list is its own model and is attached last, when the fields its callbacks read are set.
    setModel (this);
}

KVDragCopyListBox::~KVDragCopyListBox()
{
    if (playModel != nullptr)
    {
        playModel->patchBroadcaster.removeChangeListener (this);
        playModel->userPatchesBroadcaster.removeChangeListener (this);
        // Removing a listener that was not added does nothing, so the list type need not be tested
        // here.
        playModel->hardwareListBroadcaster.removeChangeListener (this);
    }

    setModel (nullptr);
}

//==============================================================================
int KVDragCopyListBox::currentEntry() const
{
    // The index is asked for by list type and does not tell which list is playing, so paintRow and
    // syncSelection test getClientListType as well. Without a store the answer is -1.
    auto* store = playModel != nullptr ? playModel->getPatchStore() : nullptr;
    return store != nullptr ? store->getClientPatchIndex (listType, playModel->getStoreClient()) : -1;
}

bool KVDragCopyListBox::isControllerConnected() const
{
    auto* status = context != nullptr ? context->getGuitarStatus() : nullptr;
    return status != nullptr && status->isControllerAndReceiverConnected();
}

UndoManager* KVDragCopyListBox::getUndoManager() const
{
    return commandClient != nullptr ? commandClient->getUndoManager() : nullptr;
}

// Null stands for an empty slot as well as for a negative row or a missing model, and callers
// treat these alike.
Patch* KVDragCopyListBox::getRowPatch (int row) const
{
    return playModel != nullptr && row >= 0 ? playModel->getPatch (row, listType) : nullptr;
}

String KVDragCopyListBox::getRowName (int row) const
{
    if (auto* patch = getRowPatch (row))
        return patch->getDisplayedName();

    return "empty";
}

bool KVDragCopyListBox::isLibraryPatchRow (const Component* component)
{
    return dynamic_cast<const LibraryPatchItemField*> (component) != nullptr;
}

// Repaints both the row that loses the outline and the one that gains it; -1 just removes it.
void KVDragCopyListBox::setClickedRow (int row)
{
    const int old = clickedRow;
    clickedRow = row;
    repaintRow (old);
    repaintRow (row);
}

//==============================================================================
void KVDragCopyListBox::syncSelection()
{
    if (listType == rk4ListType)
    {
        // The connection is read afresh at each sync. When it changes, the whole list is
        // repainted, because a disabled list draws its names in grey.
        const bool connected = isControllerConnected();

        if (connected != listEnabled)
        {
            listEnabled = connected;
            repaint();
        }
    }

    if (playModel == nullptr || playModel->getClientListType() != listType)
    {
        deselectAllRows();
        return;
    }

    const int row = currentEntry();

    if (row == selectedRow)
        return;

    KVListBox::selectAndKeepInView (*this, row, 1);
    selectedRow = row;
}

void KVDragCopyListBox::changeListenerCallback (ChangeBroadcaster*)
{
    // One callback serves all the broadcasters and ignores which one called, so it refreshes
    // everything. The keyboard focus is taken only when the current entry has moved, which leaves
    // the focus alone when just the slots' contents changed.
    const int row = currentEntry();

    if (row != selectedRow)
    {
        selectedRow = row;

        if (isShowing())
            grabKeyboardFocus();
    }

    updateContent();
    syncSelection();
    repaint();
}

void KVDragCopyListBox::uploadFinished()
{
    PlayModel::Controller::uploadFinished();
    syncSelection();
}

//==============================================================================
int KVDragCopyListBox::getNumRows()
{
    // The rows are the slots, empty ones included, so the count does not change when a patch is
    // added or deleted. A list that is not slotted shows no rows.
    auto* slotted = playModel != nullptr ? dynamic_cast<SlottedRefPatchList*> (playModel->getList (listType)) : nullptr;
    return slotted != nullptr ? slotted->getSlotCount() : 0;
}

// The list box hands over ownership of the existing component: it has to be returned for further
// use or deleted here, otherwise it leaks.
Component* KVDragCopyListBox::refreshComponentForRow (int row, bool, Component* existing)
{
    if (row < 0 || row >= getNumRows())
    {
        delete existing;
        return nullptr;
    }

    if (renaming && row == renameRow && renameListType == listType && renameOwner != nullptr)
    {
        // An editor that is already in place is kept along with the text typed so far; just a new
        // one is filled with the patch's displayed name.
        auto* editor = dynamic_cast<ListBoxItemTextEditor*> (existing);

        if (editor == nullptr)
        {
            delete existing;
            editor = new ListBoxItemTextEditor (*this, row);
            editor->setInputRestrictions (maxTypedNameLength, typedNameCharacters);

            String name;

            if (auto* list = dynamic_cast<SlottedRefPatchList*> (playModel->getList (listType)))
                if (auto* patch = playModel->findPatchByName (list->getSlotName (row)))
                    name = patch->getDisplayedName();

            editor->setText (name, true);
        }

        editor->setRow (row);
        editor->setWantsKeyboardFocus (true);
        return editor;
    }

    // An editor left over from a finished rename fails this cast and is replaced by a plain field.
    auto* field = dynamic_cast<ListBoxItemField*> (existing);

    if (field == nullptr)
    {
        delete existing;
        field = new ListBoxItemField (*this, row);
    }

    // Row components are reused for other rows while scrolling, so the field must be told its row
    // each time.
    field->setRow (row);
    return field;
}

void KVDragCopyListBox::listBoxItemClicked (int row, const MouseEvent&)
{
    activateRow (row);
}

// The row is not used, which is why mouseDoubleClick can pass 0.
void KVDragCopyListBox::listBoxItemDoubleClicked (int, const MouseEvent&)
{
    if (commandClient != nullptr)
        commandClient->handleCommand ("close", {});
}

// Names the patch of the pressed row, whatever rows are passed in. For an empty string mouseDrag
// starts no drag.
var KVDragCopyListBox::getDragSourceDescription (const SparseSet<int>&)
{
    auto* list = playModel != nullptr ? dynamic_cast<SlottedRefPatchList*> (playModel->getList (listType)) : nullptr;

    if (list == nullptr || ! isPositiveAndBelow (pressedRow, list->getSlotCount()))
        return String();

    return list->getSlotName (pressedRow);
}

//==============================================================================
void KVDragCopyListBox::paintRow (Graphics& g, int row, int width, int height)
{
    auto* patch = getRowPatch (row);
    // Slots are numbered from 1 on screen, so row 0 shows "1. ".
    const int numberEdge = KVListBox::paintRowNumber (g, String (row + 1) + ". ", width, height);

    // Grey for an empty slot or a disabled list comes before red for missing sounds. The null test
    // must stay first, since the second choice uses the patch.
    const auto colour = (patch == nullptr || ! listEnabled) ? greyedName
                      : patch->allSoundsLoaded() ? plainName : missingSoundName;
    KVListBox::paintRowName (g, getRowName (row), colour, numberEdge, width, height);

    const bool isCurrent = playModel != nullptr && playModel->getClientListType() == listType && row == currentEntry();

    if (isCurrent)
    {
        KVListBox::paintRowFill (g, width, height);
        KVListBox::paintRowLines (g, width, height);
    }
    else if (row == clickedRow)
    {
        KVListBox::paintRowLines (g, width, height);
    }

    // The drop mark wins when the patch is dragged over the row it was pressed on.
    if (row == dropRow)
        fillWithEdgeLines (g, dropFill, dropLine, width, height);
    else if (row == pressedRow)
        fillWithEdgeLines (g, pressedFill, pressedLine, width, height);
}

void KVDragCopyListBox::rowPressed (int row, const MouseEvent& e)
{
    if (! listEnabled)
        return;

    // The event is relative to the row's component, so the position is converted to the list's
    // before looking up the row. Outside the rows the result is -1.
    const auto at = e.getEventRelativeTo (this).getPosition();
    pressedRow = getRowContainingPosition (at.x, at.y);

    if (isPlainPress (e.mods))
    {
        setClickedRow (row);
    }
    else if ((e.mods.isRightButtonDown() || e.mods.isCtrlDown()) && ! renaming)
    {
        setClickedRow (row);
        // The choice has been handled when this returns. Clearing the marks then leaves no pressed
        // row that a later release could activate.
        showRowMenu();
        dropRow = pressedRow = -1;
    }
}

void KVDragCopyListBox::rowMouseUp (int row, const MouseEvent& e)
{
    const auto at = e.getEventRelativeTo (this).getPosition();
    const int rowUnderMouse = getRowContainingPosition (at.x, at.y);

    // A release on another row activates nothing. dropRow is left as it is, because itemDropped
    // needs it when this release ends a drag.
    if (listEnabled && rowUnderMouse != pressedRow)
    {
        setClickedRow (-1);
        dragging = false;
        return;
    }

    const auto now = KVClock::now();
    const auto position = e.getScreenPosition();

    // Example: after a release at 10000 ms at (100, 50), one at 10500 ms at (103, 52) is ignored,
    // being within 2000 ms and 8 pixels both ways. At (120, 52), or at 12001 ms, it counts again.
    if (now - lastActivationTime > activationPauseMs
         || std::abs (position.x - lastActivationPosition.x) > activationDistance
         || std::abs (position.y - lastActivationPosition.y) > activationDistance)
    {
        // Noted for each release that passes the test, even if it does not activate the row.
        lastActivationTime = now;
        lastActivationPosition = position;

        if (isPlainPress (e.mods) && pressedRow >= 0 && rowUnderMouse == pressedRow)
            activateRow (row);
    }

    setClickedRow (-1);
    // The old rows are kept for repainting before the marks are cleared. After activateRow both
    // are already -1, and its own full repaint covers them.
    const int oldDrop = dropRow, oldPressed = pressedRow;
    dropRow = pressedRow = -1;
    repaintRow (oldDrop);
    repaintRow (oldPressed);
    dragging = false;
}

void KVDragCopyListBox::mouseDrag (const MouseEvent& e)
{
    // dragging allows one drag for each press; rowMouseUp clears it.
    if (! listEnabled || getModel() == nullptr || ! isEnabled() || dragging || ! e.mouseWasDraggedSinceMouseDown())
        return;

    SparseSet<int> rows;

    // A clicked row that belongs to the selection drags the selected rows; otherwise it goes
    // alone.
    if (clickedRow >= 0 && isRowSelected (clickedRow))
        rows = getSelectedRows();
    else if (clickedRow >= 0)
        rows.addRange ({ clickedRow, clickedRow + 1 });

    if (rows.isEmpty())
        return;

    const auto description = getDragSourceDescription (rows);

    if (description.isVoid() || (description.isString() && description.toString().isEmpty()))
        return;

    // Without a container around it there is nobody to run the drag.
    if (DragAndDropContainer::findParentDragContainerFor (this) == nullptr)
        return;

    dragging = true;
    startDragAndDrop (e, rows, description, true);
}

void KVDragCopyListBox::mouseDoubleClick (const MouseEvent& e)
{
    if (listEnabled)
        listBoxItemDoubleClicked (0, e);
}

ScaledImage KVDragCopyListBox::createSnapshotOfRows (const SparseSet<int>& rows, int& x, int& y)
{
    // A row dragged without being selected shows alone.
    if (pressedRow >= 0 && pressedRow != selectedRow)
    {
        SparseSet<int> pressed;
        pressed.addRange ({ pressedRow, pressedRow + 1 });
        return ListBox::createSnapshotOfRows (pressed, x, y);
    }

    return ListBox::createSnapshotOfRows (rows, x, y);
}

// Returns false for the keys it handles too, so the key press also goes on to the parent
// components.
bool KVDragCopyListBox::keyPressed (const KeyPress& key)
{
    if (playModel == nullptr)
        return false;

    if (key.isKeyCode (KeyPress::deleteKey))
    {
        // Delete acts on the current entry, not on the clicked row. deleteRow ignores -1 and asks
        // before deleting.
        if (listType == favoritesListType)
            deleteRow (currentEntry(), favoritesListType);
    }
    else if (key.isKeyCode (KeyPress::upKey))
    {
        playModel->selectPreviousPatch();
    }
    else if (key.isKeyCode (KeyPress::downKey))
    {
        playModel->selectNextPatch();
    }

    return false;
}

//==============================================================================
void KVDragCopyListBox::activateRow (int row)
{
    dropRow = pressedRow = -1;

    // Activating a row drops an unfinished rename without storing the text, and the preview still
    // due is cancelled with it.
    if (renaming)
    {
        renaming = false;
        stopTimer (displayPreviewTimer);
        updateContent();
    }

    if (row != selectedRow)
    {
        selectRow (row, false, true);
        selectedRow = row;
    }

    // While a sound import target is set, the row is selected here but the model is not asked to
    // play it.
    if (playModel != nullptr && playModel->getSoundImportTarget() == 0)
        playModel->selectListEntry (row, listType, true);

    repaint();
}

//==============================================================================
void KVDragCopyListBox::showRowMenu()
{
    // An empty slot has nothing to rename or delete, so it gets no menu.
    if (! listEnabled || getRowPatch (clickedRow) == nullptr)
        return;

    PopupMenu menu;
    menu.addItem (6, "Rename Patch");

    if (listType == favoritesListType)
        menu.addItem (7, "Delete Patch");

    // Fixed before the menu opens, so the choice applies to the row it was opened for, whatever
    // clickedRow holds by then.
    const int row = clickedRow;

    // The numbers must match the ids given to addItem above; any other result leaves the patch
    // alone.
    switch (UserPresenter::get().chooseFromMenu (menu, nullptr))
    {
        case 6: beginRename (row, listType); break;
        case 7: deleteRow (row, listType); break;
        default: break;
    }
}

void KVDragCopyListBox::beginRename (int row, int listTypeOfRow)
{
    if (row < 0 || playModel == nullptr || playModel->getPatch (row, listTypeOfRow) == nullptr)
        return;

    renaming = true;
    renameRow = row;
    renameListType = listTypeOfRow;
    renameOwner = this;
    // refreshComponentForRow reads the rename fields set above and creates the editor during this
    // call, so the order matters. The editor looked up below is null if the row is scrolled out of
    // view.
    updateContent();
    repaint();

    if (auto* editor = getComponentForRowNumber (row); editor != nullptr && editor->isShowing())
        editor->grabKeyboardFocus();
}

void KVDragCopyListBox::editTextTyped (const String& text)
{
    editText = text;
    // Each change restarts the wait: three letters typed 200 ms apart give one preview, 500 ms
    // after the third.
    startTimer (displayPreviewTimer, 500);
}

void KVDragCopyListBox::timerCallback (int timerId)
{
    // The timer would repeat, so it is stopped to give one preview for each pause in typing.
    stopTimer (timerId);

    if (timerId != displayPreviewTimer || context == nullptr)
        return;

    auto* status = context->getGuitarStatus();

    if (status != nullptr && status->isHardwareOwner())
        if (auto* rk4 = context->getRk4Processor())
            rk4->sendRk4DisplayText (editText);
}

void KVDragCopyListBox::renameReturned (int row, const String& text)
{
    editText = text;

    // A negative row stores nothing, but the editing still ends. commitRename works on renameRow,
    // not on the row passed here.
    if (row >= 0)
        commitRename();

    endRenameEditing();
}

void KVDragCopyListBox::commitRename()
{
    auto* patch = playModel != nullptr ? playModel->getPatch (renameRow, renameListType) : nullptr;

    // The slot was emptied while its name was edited.
    if (patch == nullptr)
        return;

    // Changes the displayed name alone, as an undoable step; the name by which slots find the
    // patch stays the same.
    patch->setPropertyUndoable ("displayedName", editText, {}, getUndoManager());

    // The device's display gets the new name only after the patch itself was reported as sent.
    if (playModel->sendListPatchToDevice (patch, renameListType))
        if (auto* rk4 = context != nullptr ? context->getRk4Processor() : nullptr)
            rk4->sendRk4DisplayText (editText);

    repaint();
}

void KVDragCopyListBox::cancelRename()
{
    endRenameEditing();
}

void KVDragCopyListBox::endRenameEditing()
{
    // A preview still due would show a name that is no longer being typed.
    stopTimer (displayPreviewTimer);
    // Must be false before updateContent, or refreshComponentForRow would keep the editor in the
    // row.
    renaming = false;
    updateContent();
    repaint();
}

void KVDragCopyListBox::deleteRow (int row, int listTypeOfRow)
{
    if (row < 0 || playModel == nullptr)
        return;

    auto* patch = playModel->getPatch (row, listTypeOfRow);

    if (patch == nullptr)
    {
        if (context != nullptr)
            context->log ("Can't delete an empty patch");

        return;
    }

    UserPresenter::Question question { "Delete Patch", "Are you sure you want to delete " + patch->getDisplayedName() + "?",
                                       { "Delete", "Cancel" }, MessageBoxIconType::NoIcon, this };
    question.outlineColour = alertRed;
    question.backgroundColour = Colour (0xff000000);
    question.textColour = plainName;

    // 0 is the index of "Delete"; any other answer leaves the slot as it is.
    if (UserPresenter::get().ask (question) != 0)
        return;

    auto* store = playModel->getPatchStore();

    if (auto* list = dynamic_cast<SlottedRefPatchList*> (playModel->getList (listTypeOfRow)))
        list->clearSlot (row);

    if (store != nullptr)
    {
        // Saved after the slot was cleared, so that the stored lists show it empty.
        store->saveMasterList (true);
        store->saveFavoriteList();
    }

    dropRow = pressedRow = -1;
    repaint();
}

//==============================================================================
bool KVDragCopyListBox::isInterestedInDragSource (const SourceDetails& details)
{
    // The source may have been deleted during the drag; the pointer is then null, all three tests
    // fail and the drag is refused.
    auto* source = details.sourceComponent.get();

    return dynamic_cast<FactoryPatchListBox*> (source) != nullptr
        || dynamic_cast<KVDragCopyListBox*> (source) != nullptr
        || isLibraryPatchRow (source);
}

void KVDragCopyListBox::itemDragMove (const SourceDetails& details)
{
    const int row = getRowContainingPosition (details.localPosition.x, details.localPosition.y);

    if (row < 0)
        return;

    const int old = dropRow;

    // Scrolls one row ahead of the movement: going from row 4 to 5 brings row 6 into view, going
    // back to 4 brings row 3. The last row limits the way down.
    if (row > old)
        scrollToEnsureRowIsOnscreen (jmin (row + 1, getNumRows() - 1));
    else if (row > 0)
        scrollToEnsureRowIsOnscreen (row - 1);

    dropRow = row;
    repaintRow (old);
    repaintRow (row);
}

void KVDragCopyListBox::itemDragExit (const SourceDetails&)
{
    if (dropRow < 0)
        return;

    const int old = dropRow;
    dropRow = pressedRow = -1;
    repaintRow (old);
}

int KVDragCopyListBox::sourceListTypeOf (const SourceDetails& details)
{
    auto* source = details.sourceComponent.get();

    if (source == nullptr)
        return masterListType;

    if (auto* list = dynamic_cast<KVDragCopyListBox*> (source))
        return list->getListType();

    if (auto* factory = dynamic_cast<FactoryPatchListBox*> (source))
    {
        // The factory list keeps only the row of the patch it plays selected.
        const bool factoryIsCurrent = playModel != nullptr && playModel->getClientListType() == factoryListType;
        const int currentRow = factoryIsCurrent ? playModel->getClientValue() : -1;
        const auto selected = factory->getSelectedRows();

        for (int i = 0; i < selected.size(); ++i)
            if (selected[i] != currentRow)
                factory->deselectRow (selected[i]);

        return factoryListType;
    }

    // Library patch rows are what remains, since isInterestedInDragSource admits no other kind of
    // source.
    return libraryListType;
}

void KVDragCopyListBox::itemDropped (const SourceDetails& details)
{
    const int oldDrop = dropRow, oldPressed = pressedRow;

    if (dropRow >= 0 && playModel != nullptr)
    {
        const auto name = details.description.toString();
        const int sourceType = sourceListTypeOf (details);
        const int row = dropRow;

        // The result tells whether the slot took the patch. The cases below sort out why it did
        // not.
        if (playModel->copyPatchToSlot (name, sourceType, listType, row, getUndoManager()))
        {
            // The slot of the current patch took a new patch: load it.
            if (playModel->getClientListType() == listType && playModel->getClientValue() == row)
                activateRow (row);
        }
        else if (row == pressedRow && sourceType == listType)
        {
            // The patch was let go on its own row, which is taken as a click and not as a failed
            // copy.
            activateRow (row);
        }
        else if (context != nullptr)
        {
            // What is left is a refused copy, and the message depends on whether a missing
            // controller explains it.
            if (listType == rk4ListType && ! isControllerConnected())
                context->showAlert ("Controller is not connected.", "Could not copy hardware patch", "Ok", "closeAlert", alertRed);
            else
                context->showAlert ("Hardware patches may only contain hardware synths. ", "Patch not compatible", "Ok", "closeAlert", alertRed);
        }
    }

    dropRow = pressedRow = -1;
    repaintRow (oldPressed);
    repaintRow (oldDrop);
}

void KVDragCopyListBox::filesDropped (const StringArray& files, int, int)
{
    // Just the hardware list accepts files, and of several dropped together the first one is
    // imported.
    if (! files.isEmpty() && commandClient != nullptr && listType == rk4ListType)
        commandClient->handleCommand ("importCsvFile", files[0]);
}
