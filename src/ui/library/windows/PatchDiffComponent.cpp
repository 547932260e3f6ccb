/*
 * Shows a patch's pending changes as a table and records for each row which side is chosen. Cell
 * clicks and the menu's "Select all" items go through chooseRow(), which performs a
 * PatchDiffUndoableAction in the record's undo manager. The action sets the row's selected flag,
 * and paintCell() reads that flag to colour the chosen side. Repaints after a choice, a broadcast
 * or a new colour go through a one-shot timer. The patch, its difference record and the undo
 * manager are borrowed, so they must stay alive as long as the view.
 */
#include "PatchDiffComponent.h"

#include "PatchDiffUndoableAction.h"
#include "PatchTableFrame.h"
#include "patches/record/Patch.h"
#include "play/PlayModel.h"
#include "ui/library/KVCommandClient.h"

PatchDiffComponent::PatchDiffComponent (KVCommandClient* ownerToUse, Patch* patchToShow)
    : patch (patchToShow), owner (ownerToUse)
{
    // Without a patch both pointers stay null: the table then has no rows, Undo and Redo are
    // greyed out and chooseRow() does nothing.
    if (patch != nullptr)
    {
        differences = &patch->getEditState();
        undoManager = &differences->getUndoManager();
    }

    // paintCell(), cellClicked() and getCellTooltip() test these ids, so a changed id has to be
    // changed there too.
    columns = PatchTableFrame::makeColumns ({ { 1, "Property Name", 400 },
                                              { 2, "Previous", 200 },
                                              { 3, "New", 200 } });

    auto* context = owner != nullptr ? owner->getContext() : nullptr;
    PatchTableFrame::addInstructionPanel (*this, groupLook, group, glare, label);
    PatchTableFrame::addTable (*this, table, *this, tableLook, *columns, 25);

    okButton = PatchTableFrame::makeOkButton (*this, "Closes the panel. ", *this);

    // This already calls resized(), while the menu bar does not exist yet; the panel, table and
    // button that it lays out must be created above.
    setSize (600, 544);

    menuBar = std::make_unique<juce::MenuBarComponent> (this);
    menuBar->setLookAndFeel (&menuBarLook);
    menuBar->setBounds (0, 0, getWidth(), 24);
    addAndMakeVisible (menuBar.get());

    playModel = PatchTableFrame::playModelOf (context);

    // Without a play model the view still works, but no broadcast makes it repaint.
    if (playModel != nullptr)
        playModel->currentPatchBroadcaster.addChangeListener (this);

    table.repaint();
    constructed = true;
    // The first layout ran before the menu bar was there, so the layout is repeated now that all
    // children exist.
    resized();
    startTimer (instructionsTimer, 100);
}

PatchDiffComponent::~PatchDiffComponent()
{
    stopTimer (instructionsTimer);
    stopTimer (repaintTimer);

    if (playModel != nullptr)
        playModel->currentPatchBroadcaster.removeChangeListener (this);

    // The picker lives in a window of its own and may outlast the view.
    if (auto* selector = colourSelector.getComponent())
        selector->removeChangeListener (this);

    okButton->removeListener (this);
    // This must happen before the members are destroyed: menuBarLook is declared after menuBar, so
    // it goes first, while the bar still exists.
    PatchTableFrame::detach (*menuBar, table, *group);
}

//==============================================================================
void PatchDiffComponent::paint (juce::Graphics& g)
{
    PatchTableFrame::selectViewFont (g);
}

bool PatchDiffComponent::keyPressed (const juce::KeyPress& key)
{
    return PatchTableFrame::handleUndoKey (key, undoManager);
}

void PatchDiffComponent::resized()
{
    if (constructed && menuBar != nullptr)
        menuBar->setBounds (0, 0, getWidth(), 24);

    PatchTableFrame::layOut (*this, 50, 50, group.get(), glare.get(), label.get(), table, okButton.get());
}

void PatchDiffComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Starting a running timer again restarts its countdown, so a burst of broadcasts ends in a
    // single repaint about 10 ms after the last one.
    startTimer (repaintTimer, 10);

    // The play model's broadcaster fails this cast and causes only the repaint; a colour picker
    // also changes the highlight colour.
    if (auto* selector = dynamic_cast<juce::ColourSelector*> (source))
    {
        // The picker offers an alpha channel, so the chosen alpha is kept.
        choiceColour = selector->getCurrentColour();
        startTimer (repaintTimer, 10);
    }
}

void PatchDiffComponent::buttonClicked (juce::Button* button)
{
    if (button == okButton.get() && owner != nullptr)
        owner->handleCommand ("closePatchDiffComponent", {});
}

//==============================================================================
juce::StringArray PatchDiffComponent::getMenuBarNames()
{
    return { "Options" };
}

juce::PopupMenu PatchDiffComponent::getMenuForIndex (int menuIndex, const juce::String&)
{
    juce::PopupMenu menu;

    if (menuIndex == 0)
    {
        menu.addItem (1, "Pick Selection color");
        menu.addSeparator();
        menu.addItem (2, "Select all Previous");
        menu.addItem (3, "Select all New");
        menu.addSeparator();
        // The enabled state is worked out each time the menu is built, so it follows the undo
        // history without any extra bookkeeping.
        menu.addItem (4, "Undo", undoManager != nullptr && undoManager->canUndo());
        menu.addItem (5, "Redo", undoManager != nullptr && undoManager->canRedo());
    }

    return menu;
}

void PatchDiffComponent::menuItemSelected (int menuItemID, int menuIndex)
{
    if (menuIndex != 0)
        return;

    // The ids are those given out in getMenuForIndex(); the two lists must be kept in step.
    switch (menuItemID)
    {
        case 1: showColourPicker(); break;
        case 2: selectAll (false); break;
        case 3: selectAll (true); break;

        case 4:
            if (undoManager != nullptr)
                undoManager->undo();
            break;

        case 5:
            if (undoManager != nullptr && undoManager->canRedo())
                undoManager->redo();
            break;

        default: break;
    }
}

// Each row becomes a transaction of its own: after "Select all New" on 12 rows, one Undo gives
// back only the choice of row 11, the last one.
void PatchDiffComponent::selectAll (bool keepNew)
{
    for (int row = 0; row < getNumRows(); ++row)
        chooseRow (row, keepNew);

    startTimer (repaintTimer, 10);
}

void PatchDiffComponent::showColourPicker()
{
    auto* selector = new juce::ColourSelector();
    selector->setName ("chosenItemColour");
    selector->setSize (400, 400);
    selector->addChangeListener (this);
    colourSelector = selector;

    juce::DialogWindow::LaunchOptions options;
    // The dialog owns the picker and deletes it on closing. The safe pointer then turns null by
    // itself, which is what lets the destructor tell whether there is still a picker to unregister
    // from.
    options.content.setOwned (selector);
    options.dialogTitle = "Pick color for chosen item";
    options.dialogBackgroundColour = juce::Colour (0xff808080);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.launchAsync();
}

//==============================================================================
int PatchDiffComponent::getNumRows()
{
    return differences != nullptr ? differences->getNumPendingChanges() : 0;
}

void PatchDiffComponent::paintRowBackground (juce::Graphics&, int, int, int, bool)
{
}

void PatchDiffComponent::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    // The result may be null, for instance without a record; the cell then gets empty text and no
    // highlight.
    auto* change = differences != nullptr ? differences->getPendingChange (rowNumber) : nullptr;
    juce::String text;

    // The selected flag means that the device's value wins. With selected true, column 3 gets the
    // choice colour and column 2 black; with false it is the other way round.
    if (columnId == 2)
        g.setColour (change != nullptr && ! change->selected ? choiceColour : juce::Colour (0xff000000));
    else if (columnId == 3)
        g.setColour (change != nullptr && change->selected ? choiceColour : juce::Colour (0xff000000));

    if (change != nullptr)
    {
        if (columnId == 1)
            text = propertyNameOf (change->section, change->label);
        else if (columnId == 2)
            text = change->patchValue;
        else if (columnId == 3)
            text = change->deviceValue;
    }

    PatchTableFrame::paintCell (g, cellFont, text, width, height, true);
}

void PatchDiffComponent::cellClicked (int rowNumber, int columnId, const juce::MouseEvent&)
{
    lastColumn = columnId;
    lastRow = rowNumber;

    // The clicked column is the choice: 2 keeps the stored value, 3 takes the device's. A click on
    // the name only updates the last clicked cell.
    if (columnId == 2 || columnId == 3)
        chooseRow (rowNumber, columnId == 3);
}

void PatchDiffComponent::cellDoubleClicked (int, int, const juce::MouseEvent&)
{
}

int PatchDiffComponent::getColumnAutoSizeWidth (int columnId)
{
    return PatchTableFrame::autoSizeWidth (columnId, getWidth(), 70, 3);
}

juce::String PatchDiffComponent::getCellTooltip (int, int columnId)
{
    switch (columnId)
    {
        case 1: return "The name of a property that is different. ";
        case 2: return "The previous value of the property saved on your computer. ";
        case 3: return "The value of the property that was read from the device. ";
        default: return {};
    }
}

void PatchDiffComponent::timerCallback (int timerID)
{
    // MultiTimer repeats until stopped, so stopping first makes both timers one-shot. At about 100
    // ms the instruction text is set, and the repaint timer started there fires once some 10 ms
    // later.
    stopTimer (timerID);

    if (timerID == instructionsTimer)
    {
        label->setText ("There are differences in the patch. \n ", juce::dontSendNotification);
        startTimer (repaintTimer, 10);
    }
    else if (timerID == repaintTimer)
    {
        repaint();
    }
}

//==============================================================================
void PatchDiffComponent::chooseRow (int row, bool keepNew)
{
    if (undoManager == nullptr)
        return;

    // Without a new transaction this choice would join the previous one and both would be undone
    // together. The undo manager takes ownership of the action and performs it at once; a refused
    // action, such as one for row 2048, is not recorded.
    undoManager->beginNewTransaction();
    undoManager->perform (new PatchDiffUndoableAction (row, this, keepNew));
}

juce::String PatchDiffComponent::propertyNameOf (const juce::String& group, const juce::String& label)
{
    return group.isNotEmpty() ? group + " - " + label : label;
}
