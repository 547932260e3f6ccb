/*
 * Lists a patch's properties by name and value, with undo and redo through the patch's own undo
 * manager. Names come from the static property table, values from the patch that the play model's
 * store holds in the same hardware slot; the row index ties the two together. A broadcast from the
 * play model starts a short one-shot timer, which refreshes the value texts and then repaints.
 */
#include "PatchPropertiesComponent.h"

#include "PatchTableFrame.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/properties/PatchPropertyTable.h"
#include "play/PlayModel.h"
#include "ui/library/KVCommandClient.h"

PatchPropertiesComponent::PatchPropertiesComponent (PlayModel* playModelToUse, KVCommandClient* ownerToUse,
                                                    Patch* patchToShow)
    : patch (patchToShow), playModel (playModelToUse), owner (ownerToUse)
{
    // setSize() below calls resized(), which uses the menu bar unchecked before it is created. The
    // flag holds that call off until the explicit resized() at the end.
    constructing = true;

    if (patch != nullptr)
        undoManager = &patch->getUndoManager();

    columns = PatchTableFrame::makeColumns ({ { 1, "Property Name", 300 },
                                              { 2, "Property Value", 300 } });

    auto* context = owner != nullptr ? owner->getContext() : nullptr;
    PatchTableFrame::addInstructionPanel (*this, groupLook, group, glare, label);
    PatchTableFrame::addTable (*this, table, *this, tableLook, *columns, 25);

    setSize (600, 544);

    menuBar = std::make_unique<juce::MenuBarComponent> (this);
    menuBar->setLookAndFeel (&menuBarLook);
    addAndMakeVisible (menuBar.get());

    // This model comes from the owner's context and is kept apart from playModel, which serves to
    // reach the store. The destructor must unregister from the same broadcaster that is used here.
    listenedPlayModel = PatchTableFrame::playModelOf (context);

    if (listenedPlayModel != nullptr)
        listenedPlayModel->currentPatchBroadcaster.addChangeListener (this);

    refreshValues();
    table.repaint();
    startTimer (instructionsTimer, 100);
    constructing = false;
    resized();
}

PatchPropertiesComponent::~PatchPropertiesComponent()
{
    stopTimer (instructionsTimer);
    stopTimer (repaintTimer);

    if (listenedPlayModel != nullptr)
        listenedPlayModel->currentPatchBroadcaster.removeChangeListener (this);

    // The bar and the table must be detached while all members still exist, so this belongs in the
    // destructor body.
    PatchTableFrame::detach (*menuBar, table, *group);
}

//==============================================================================
void PatchPropertiesComponent::paint (juce::Graphics& g)
{
    PatchTableFrame::selectViewFont (g);
}

bool PatchPropertiesComponent::keyPressed (const juce::KeyPress& key)
{
    // The view repaints when the play model broadcasts, not here.
    return PatchTableFrame::handleUndoKey (key, undoManager);
}

void PatchPropertiesComponent::resized()
{
    if (constructing)
        return;

    menuBar->setBounds (0, 0, getWidth(), 24);
    // This view has no OK button, hence the null pointer in the button's place.
    PatchTableFrame::layOut (*this, 50, 20, group.get(), glare.get(), label.get(), table, nullptr);
}

void PatchPropertiesComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Repeated broadcasts only restart the countdown, so the values are refreshed once, when the
    // timer fires, and not for each broadcast.
    startTimer (repaintTimer, 10);
}

void PatchPropertiesComponent::buttonClicked (juce::Button*)
{
}

//==============================================================================
juce::StringArray PatchPropertiesComponent::getMenuBarNames()
{
    return { "Options" };
}

juce::PopupMenu PatchPropertiesComponent::getMenuForIndex (int menuIndex, const juce::String&)
{
    juce::PopupMenu menu;

    if (menuIndex == 0)
    {
        menu.addItem (1, "Undo", undoManager != nullptr && undoManager->canUndo());
        menu.addItem (2, "Redo", undoManager != nullptr && undoManager->canRedo());
    }

    return menu;
}

void PatchPropertiesComponent::menuItemSelected (int menuItemID, int menuIndex)
{
    if (menuIndex != 0 || undoManager == nullptr)
        return;

    if (menuItemID == 1 && undoManager->canUndo())
        undoManager->undo();
    else if (menuItemID == 2 && undoManager->canRedo())
        undoManager->redo();
}

//==============================================================================
int PatchPropertiesComponent::getNumRows()
{
    return patch != nullptr ? patch->getPropertyCount() : 0;
}

void PatchPropertiesComponent::paintRowBackground (juce::Graphics&, int, int, int, bool)
{
}

juce::String PatchPropertiesComponent::getPropertyName (int row) const
{
    juce::String key, group;
    const auto& table = Patch::getPropertyTable();

    // The row count comes from the patch but the names from the static table, so a row beyond the
    // table's end gets an empty name.
    if (row < 0 || row >= table.getNumRows())
        return {};

    table.getKey (row, key);
    table.getSlotName (row, group);
    // A group "A" and key "B" give "A - B"; with an empty group the name is just "B".
    return group.isNotEmpty() ? group + " - " + key : key;
}

// Looks the patch up by slot number on every call, so no pointer to the store's patch is kept
// between calls. The result is null if the play model, store, shown patch or stored patch is
// missing.
Patch* PatchPropertiesComponent::getStoredPatch()
{
    auto* store = playModel != nullptr ? playModel->getPatchStore() : nullptr;
    auto* stored = store != nullptr && patch != nullptr ? store->getPatchInHardwareSlot (patch->getSlotNumber()) : nullptr;

    // The list is built before any caller reads from it. As getPropertyValue() comes through here,
    // this runs for every value cell painted.
    if (stored != nullptr)
        stored->buildPropertyList();

    return stored;
}

void PatchPropertiesComponent::refreshValues()
{
    // A property list holds value texts only once refreshed.
    if (auto* stored = getStoredPatch())
        stored->refreshPropertyValues();
}

// Reads the text left by the last refreshValues() and does not refresh it; without a stored patch
// the result is empty.
juce::String PatchPropertiesComponent::getPropertyValue (int row)
{
    juce::String value;

    if (auto* stored = getStoredPatch())
        stored->getPropertyValue (row, value);

    return value;
}

void PatchPropertiesComponent::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    g.setColour (juce::Colour (0xff000000));
    // Any column other than 1 is treated as the value column, so a third column would need its own
    // case here.
    const auto text = columnId == 1 ? getPropertyName (rowNumber) : getPropertyValue (rowNumber);
    PatchTableFrame::paintCell (g, cellFont, text, width, height, false);
}

void PatchPropertiesComponent::cellClicked (int rowNumber, int columnId, const juce::MouseEvent&)
{
    lastColumn = columnId;
    lastRow = rowNumber;
}

void PatchPropertiesComponent::cellDoubleClicked (int, int, const juce::MouseEvent&)
{
}

int PatchPropertiesComponent::getColumnAutoSizeWidth (int columnId)
{
    return PatchTableFrame::autoSizeWidth (columnId, getWidth(), 20, 2);
}

void PatchPropertiesComponent::timerCallback (int timerID)
{
    // Stopping the timer first makes it one-shot; otherwise it would keep firing at its interval.
    stopTimer (timerID);

    if (timerID == instructionsTimer)
    {
        label->setText ("These are the properties of the Hardware Patch. \n ", juce::dontSendNotification);
        startTimer (repaintTimer, 10);
    }
    else if (timerID == repaintTimer)
    {
        // The refresh has to come before the repaint, because paintCell() only reads the texts
        // already held by the stored patch.
        refreshValues();
        repaint();
    }
}
