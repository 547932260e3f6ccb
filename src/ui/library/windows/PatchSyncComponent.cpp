/*
 * Lists the slots with device changes in a three-column table and lets the user pick the saved or
 * the device patch for each. A choice goes from a click or a menu item through chooseRow() to the
 * undo manager, whose action writes it into the patch; painting then reads it back. Patches are
 * looked up by slot at each use, so the list of slots is the only row state kept. Repaints and the
 * closing of the difference view run through short timers, after the calling code has returned. A
 * closing difference view waits in a list until its window is gone.
 */
#include "PatchSyncComponent.h"

#include "PatchDiffComponent.h"
#include "PatchSyncUndoableAction.h"
#include "PatchTableFrame.h"
#include "base/UserPresenter.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"
#include "ui/look/DefaultDialogWindow.h"

PatchSyncComponent::PatchSyncComponent (KVCommandClient* ownerToUse, juce::UndoManager* undoManagerToUse)
    : undoManager (undoManagerToUse), owner (ownerToUse)
{
    // The context has to be set first, because the next line reads it back. Without an owner it is
    // null, so there is no play model and the table stays empty.
    setContext (owner != nullptr ? owner->getContext() : nullptr);
    playModel = PatchTableFrame::playModelOf (getContext());

    // The slots are collected before the table gets its model, so the first row count it asks for
    // is already right.
    if (playModel != nullptr)
        if (auto* store = playModel->getPatchStore())
            store->getSlotsWithDeviceChanges (rows);

    // Painting and clicking test these ids, not the column positions: 1 is the slot number, 2 the
    // saved patch, 3 the one from the device.
    columns = PatchTableFrame::makeColumns ({ { 1, "Prog", 50 },
                                              { 2, "Previous", 400 },
                                              { 3, "New", 400 } });

    PatchTableFrame::addInstructionPanel (*this, groupLook, group, glare, label);
    PatchTableFrame::addTable (*this, table, *this, tableLook, *columns, 35);

    okButton = PatchTableFrame::makeOkButton (*this, "Saves the selections to the computer and sends them to the device if changed. ",
                                              *this);

    // This calls resized() at once, while there is no menu bar yet, which is why resized() tests
    // for it.
    setSize (600, 544);

    menuBar = std::make_unique<juce::MenuBarComponent> (this);
    menuBar->setLookAndFeel (&menuBarLook);
    menuBar->setBounds (0, 0, getWidth(), 24);
    addAndMakeVisible (menuBar.get());

    if (playModel != nullptr)
        playModel->currentPatchBroadcaster.addChangeListener (this);

    constructed = true;
    resized();
    startTimer (instructionsTimer, 100);
}

PatchSyncComponent::~PatchSyncComponent()
{
    // Timers stop first, so that no callback reaches a view that is being taken apart.
    for (int id : { instructionsTimer, repaintTimer, closeDiffTimer })
        stopTimer (id);

    // A difference window still open goes first: it shows a view kept here.
    delete diffWindow.getComponent();
    diffView = nullptr;

    // A window that has already deleted itself has left a null pointer here, and deleting null
    // does nothing.
    for (auto& closing : closingDiffViews)
        delete closing.window.getComponent();

    // The views may go only now that no window shows them.
    closingDiffViews.clear();

    if (playModel != nullptr)
        playModel->currentPatchBroadcaster.removeChangeListener (this);

    okButton->removeListener (this);
    // menuBarLook is declared after menuBar and so is destroyed before it; the bar has to let go
    // of it here.
    PatchTableFrame::detach (*menuBar, table, *group);
}

//==============================================================================
void PatchSyncComponent::paint (juce::Graphics& g)
{
    PatchTableFrame::selectViewFont (g);
}

bool PatchSyncComponent::keyPressed (const juce::KeyPress& key)
{
    // Only the undo and redo keys are consumed; for other keys the false return lets the parent
    // components try them.
    if (! PatchTableFrame::handleUndoKey (key, undoManager))
        return false;

    startTimer (repaintTimer, 10);
    return true;
}

void PatchSyncComponent::resized()
{
    if (constructed && menuBar != nullptr)
        menuBar->setBounds (0, 0, getWidth(), 24);

    // At 600 by 544 the table gets y = 144 and height 544 - 44 - 100 - 50 = 350. It ends at 494,
    // 10 pixels above the button.
    PatchTableFrame::layOut (*this, 100, 50, group.get(), glare.get(), label.get(), table, okButton.get());
}

void PatchSyncComponent::handleCommandMessage (int commandId)
{
    // Dialog number 0: a difference window has been destroyed.
    if (commandId != 0)
        return;

    // This drops views that went through closeDiffView(). The test below catches one that did not:
    // its window pointer has turned null by itself while diffView is still set.
    deleteClosedDiffViews();

    // Closed by its own close button rather than by "Ok".
    if (diffWindow == nullptr && diffView != nullptr)
    {
        diffView = nullptr;
        startTimer (repaintTimer, 10);
    }
}

void PatchSyncComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Only the cells are read again, the row list stays as it is. Starting a running timer
    // restarts it, so a burst of changes ends in one repaint.
    startTimer (repaintTimer, 10);
}

void PatchSyncComponent::buttonClicked (juce::Button* button)
{
    if (button == okButton.get() && owner != nullptr)
        owner->handleCommand ("closePatchSyncComponent", {});
}

void PatchSyncComponent::handleCommand (juce::String command, juce::String)
{
    // The sender is the view that closes: act after it has returned.
    if (command == "closePatchDiffComponent")
        startTimer (closeDiffTimer, 10);
}

//==============================================================================
juce::StringArray PatchSyncComponent::getMenuBarNames()
{
    return { "Options" };
}

juce::PopupMenu PatchSyncComponent::getMenuForIndex (int menuIndex, const juce::String&)
{
    juce::PopupMenu menu;

    if (menuIndex == 0)
    {
        const bool canUndo = undoManager != nullptr && undoManager->canUndo();
        const bool canRedo = undoManager != nullptr && undoManager->canRedo();

        menu.addItem (1, "Save New patches");
        menu.addItem (2, "Save Previous patches");
        menu.addSeparator();
        menu.addItem (3, "Select all Previous");
        menu.addItem (4, "Select all New");
        menu.addSeparator();
        // The description is read only if canUndo is true, which also rules out a null undo
        // manager.
        menu.addItem (5, canUndo ? "Undo - " + undoManager->getUndoDescription() : juce::String ("Undo"), canUndo);
        menu.addItem (6, canRedo ? "Redo - " + undoManager->getRedoDescription() : juce::String ("Redo"), canRedo);
    }

    return menu;
}

void PatchSyncComponent::menuItemSelected (int menuItemID, int menuIndex)
{
    if (menuIndex != 0)
        return;

    switch (menuItemID)
    {
        case 1:
        case 2:
        {
            // This window saves nothing; the user is told that saving will come.
            UserPresenter::Question question;
            question.title = "Coming soon..";
            question.message = "Save will be added soon.";
            question.buttons = { "OK" };
            question.icon = juce::MessageBoxIconType::WarningIcon;
            question.associatedComponent = this;
            question.outlineColour = juce::Colour (0xffff0000);
            question.backgroundColour = juce::Colour (0xff000000);
            question.textColour = juce::Colour (0xffd3d3d3);
            question.returnButton = 0;
            question.escapeButton = -1;
            UserPresenter::get().ask (question);
            break;
        }

        case 3: selectAll (false); break;
        case 4: selectAll (true); break;

        case 5:
            // undo() with an empty history just returns false, so null is the only case to
            // exclude.
            if (undoManager != nullptr)
                undoManager->undo();
            startTimer (repaintTimer, 10);
            break;

        case 6:
            if (undoManager != nullptr && undoManager->canRedo())
                undoManager->redo();
            startTimer (repaintTimer, 10);
            break;

        default: break;
    }
}

void PatchSyncComponent::selectAll (bool keepNew)
{
    // Each row becomes an undo step of its own: after selecting all of five rows, five undos are
    // needed to go back.
    for (int row = 0; row < rows.size(); ++row)
        chooseRow (row, keepNew);
}

//==============================================================================
int PatchSyncComponent::getNumRows()
{
    return rows.size();
}

void PatchSyncComponent::paintRowBackground (juce::Graphics& g, int, int width, int height, bool rowIsSelected)
{
    if (rowIsSelected)
    {
        g.setColour (juce::Colour (0xff333333));
        g.fillRect (1, 1, width - 2, height - 2);
    }
}

juce::Colour PatchSyncComponent::choiceCellColour (Patch* patch, int columnId)
{
    const juce::Colour black (0xff000000), chosen (0xff660000), mixed (0xff661166);

    if (patch == nullptr)
        return black;

    // The order of the tests matters: unmatched fields count only once "New" is chosen. "Previous"
    // colours column 2 alone, "New" without unmatched fields column 3 alone, and "New" with
    // unmatched fields gives both columns the mixed colour.
    if (! patch->getSyncChoice())
        return columnId == 2 ? chosen : black;

    if (patch->hasUnmatchedFields())
        return mixed;

    return columnId == 3 ? chosen : black;
}

void PatchSyncComponent::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    auto* patch = getRowPatch (rowNumber);
    juce::String text;

    // The shared paintCell() fills the cell with the colour current in g, so it must be set before
    // that call. Column 1 sets none and takes what is already there.
    if (columnId == 2 || columnId == 3)
        g.setColour (choiceCellColour (patch, columnId));

    if (patch != nullptr)
    {
        // Slots count from 0 but are shown from 1, so slot 0 reads "1". Without a patch the text
        // stays empty and the cell is still drawn.
        if (columnId == 1)
            text = juce::String (getSlotOfRow (rowNumber) + 1);
        else if (columnId == 2)
            text = patch->getDisplayedName();
        else if (columnId == 3)
            text = patch->getEditState().getDeviceName();
    }

    PatchTableFrame::paintCell (g, cellFont, text, width, height, true);
}

void PatchSyncComponent::cellClicked (int rowNumber, int columnId, const juce::MouseEvent&)
{
    lastColumn = columnId;
    lastRow = rowNumber;

    // The clicks of a double click pass through here too, so double-clicking column 2 or 3 also
    // records a choice. Column 1 only updates the last position.
    if (columnId == 2 || columnId == 3)
        chooseRow (rowNumber, columnId == 3);
}

void PatchSyncComponent::cellDoubleClicked (int rowNumber, int, const juce::MouseEvent&)
{
    openDiffView (rowNumber);
}

void PatchSyncComponent::openDiffView (int row)
{
    if (diffView != nullptr)
        closeDiffView();

    auto* patch = getRowPatch (row);

    // Any view open before is closed by now, so double-clicking a row without a patch leaves none
    // open.
    if (patch == nullptr)
        return;

    diffView = std::make_unique<PatchDiffComponent> (this, patch);
    auto* window = launchDialogWindow ("Patch Diff", juce::Colour (0xff555555), this, diffView.get(), false, 0, true);
    window->setResizable (true, true);
    diffWindow = window;
}

int PatchSyncComponent::getColumnAutoSizeWidth (int columnId)
{
    return PatchTableFrame::autoSizeWidth (columnId, getWidth(), 70, 3);
}

juce::String PatchSyncComponent::getCellTooltip (int, int)
{
    return {};
}

void PatchSyncComponent::timerCallback (int timerID)
{
    // These timers would repeat; stopping the timer first makes each start fire once.
    stopTimer (timerID);

    switch (timerID)
    {
        case instructionsTimer:
            label->setText (juce::String ("The User Patches on your Korvelline Controller do not match the User \n ")
                                + "Patches stored on this computer. Please select a patch from each \n "
                                + "column that will be stored in both locations. ",
                            juce::dontSendNotification);
            startTimer (repaintTimer, 10);
            break;

        case repaintTimer:
            repaint();
            break;

        case closeDiffTimer:
            closeDiffView();
            break;

        default: break;
    }
}

//==============================================================================
void PatchSyncComponent::chooseRow (int row, bool keepNew)
{
    // The choice is written only by the action, so without an undo manager nothing can be chosen.
    if (undoManager == nullptr)
        return;

    const juce::String description (keepNew ? "Selecting device patch for slot " : "Selecting saved patch for slot ");
    undoManager->beginNewTransaction (description + juce::String (row + 1));
    // The undo manager takes ownership of the action. If perform() fails, as for a row without a
    // patch, the action is deleted and no undo step remains.
    undoManager->perform (new PatchSyncUndoableAction (row, this, keepNew));
}

Patch* PatchSyncComponent::getRowPatch (int row)
{
    const int slot = getSlotOfRow (row);
    auto* store = playModel != nullptr ? playModel->getPatchStore() : nullptr;

    if (slot < 0 || store == nullptr)
        return nullptr;

    auto* patch = store->getPatchInHardwareSlot (slot);

    // This runs on every lookup, so also for each painted cell, and callers need not build the
    // list themselves.
    if (patch != nullptr)
        patch->buildPropertyList();

    return patch;
}

DefaultDialogWindow* PatchSyncComponent::getOpenDiffWindow() const noexcept
{
    return dynamic_cast<DefaultDialogWindow*> (diffWindow.getComponent());
}

void PatchSyncComponent::closeDiffView()
{
    if (auto* window = diffWindow.getComponent())
    {
        // The window deletes itself once its modal state has ended; its view
        // waits here until then.
        window->exitModalState (0);
        // Moving leaves diffView null, so the reset below deletes a view only if its window was
        // already gone.
        closingDiffViews.push_back ({ window, std::move (diffView) });
    }

    diffWindow = nullptr;
    diffView = nullptr;
    startTimer (repaintTimer, 10);
}

void PatchSyncComponent::deleteClosedDiffViews()
{
    // Erasing an entry deletes its view. Entries whose window still exists stay for a later call.
    closingDiffViews.erase (std::remove_if (closingDiffViews.begin(), closingDiffViews.end(),
                                            [] (const ClosingDiffView& c) { return c.window == nullptr; }),
                            closingDiffViews.end());
}
