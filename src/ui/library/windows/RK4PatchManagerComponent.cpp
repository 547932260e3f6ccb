/*
 * Manages the patch libraries, the user patches and the hardware patches in three resizable panes
 * under a menu bar. Play model broadcasts refresh the selections and schedule a repaint. Menu
 * items act directly, while text commands and dialog messages store what they need and start a
 * short one-shot timer, whose callback does the work once the sender has returned. Position, size,
 * row height and bar positions are read back by restoreLayout() and written by saveLayout() on
 * destruction. As the model's upload controller the component also turns upload reports into a
 * progress alert.
 */
#include "RK4PatchManagerComponent.h"

#include "base/AppSettings.h"
#include "base/UserPresenter.h"
#include "device/models/GuitarStatus.h"
#include "base/KVContext.h"
#include "patches/record/Patch.h"
#include "patches/files/PatchExporter.h"
#include "patches/files/PatchImporter.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/SlottedRefPatchList.h"
#include "ui/look/DefaultDialogWindow.h"
#include "ui/look/KVFonts.h"
#include "base/KVUIController.h"
#include "PatchPropertiesComponent.h"

#include <iterator>

using namespace juce;

namespace
{
    constexpr int userListType = 2, rk4HardwareListType = 6;
    constexpr int menuBarHeight = 24, largeNameHeaderHeight = 86;
    // The last hardware slot; timerCallback() applies the pending changes with it once the sync
    // dialog has closed.
    constexpr int editedHardwareSlot = PatchPersistence::hardwareSlotCount - 1;
    // The short delay only lets a command's sender return first; the longer one gathers a burst of
    // changes into one repaint.
    constexpr int commandDelayMs = 10, repaintDelayMs = 100;

    const Colour rk4TextColour (0xffd3d3d3), rk4Red (0xffff0000), rk4Black (0xff000000), rk4Green (0xff008000);

    // Buttons are known by their index in the array, counted from 0, both in returnButton and in
    // the answer that comes back.
    UserPresenter::Question dangerQuestion (const String& title, const String& message, StringArray buttons,
                                            int returnButton, Component* owner)
    {
        UserPresenter::Question question;
        question.title = title;
        question.message = message;
        question.buttons = std::move (buttons);
        question.associatedComponent = owner;
        question.outlineColour = rk4Red;
        question.backgroundColour = rk4Black;
        question.textColour = rk4TextColour;
        question.returnButton = returnButton;
        question.escapeButton = -1;
        return question;
    }
}

//==============================================================================
RK4PatchManagerComponent::RK4PatchManagerComponent (KVContext* contextToUse, UndoManager* undoManagerToUse)
    : libraryTree (contextToUse, "Libraries"),
      userPatches (this, contextToUse, 524, "User Patches"),
      hardwarePatches (this, contextToUse, "Hardware Patches"),
      titleFont (makeRegularFont (16.0f))
{
    setContext (contextToUse);
    setUndoManager (undoManagerToUse);
    playModel = contextToUse != nullptr ? contextToUse->getPlayModel() : nullptr;

    // Three panes as wide as the window allows, two fixed bars between them.
    layout.setItemLayout (0, -0.001, -0.999, -1.0);
    // Positive sizes are pixels and negative ones are shares of the whole, so the bars stay 8
    // pixels wide while the panes grow and shrink with the window.
    layout.setItemLayout (1, 8, 8, 8);
    layout.setItemLayout (2, -0.001, -0.999, -1.0);
    layout.setItemLayout (3, 8, 8, 8);
    layout.setItemLayout (4, -0.001, -0.999, -1.0);

    // The numbers 1 and 3 are the bars' own places in the layout and must match their places in
    // the panes array in resized().
    bar1 = std::make_unique<KVStretchableLayoutResizerBar> (&layout, 1, true);
    bar2 = std::make_unique<KVStretchableLayoutResizerBar> (&layout, 3, true);
    bar1->setOwner (*this);
    bar2->setOwner (*this);

    // The key is read once, here: holding Ctrl while the window opens gives it the Debug menu for
    // as long as it lives.
    debugMenu = UserPresenter::get().isCtrlKeyDown();

    // This already runs resized(), with the bars made but the menu bar still null, which is why
    // resized() tests for it.
    setSize (800, 544);

    const int header = getHeaderHeight();
    // These bounds are provisional; the resized() call at the end of the constructor replaces them
    // with the pane layout.
    hardwarePatches.setBounds (10, header + 10, 780, 524 - header);
    hardwarePatches.setRowHeight (rowHeight);
    libraryTree.setBounds (10, header + 35, 274, 499 - header);
    libraryTree.setRowHeight (rowHeight);
    userPatches.setBounds (10, header + 10, 780, 524 - header);
    userPatches.setRowHeight (rowHeight);

    addAndMakeVisible (hardwarePatches);
    addAndMakeVisible (libraryTree);
    addAndMakeVisible (userPatches);
    addAndMakeVisible (bar1.get());
    addAndMakeVisible (bar2.get());

    menuBar = std::make_unique<MenuBarComponent> (this);
    menuBar->setLookAndFeel (&menuBarLook);
    menuBar->setBounds (0, 0, getWidth(), menuBarHeight);
    addAndMakeVisible (menuBar.get());

    if (playModel != nullptr)
    {
        // The destructor removes the listener from the same five broadcasters, so a change to this
        // list has to be made there too.
        for (auto* b : { &playModel->currentPatchBroadcaster, &playModel->hardwareListBroadcaster,
                         &playModel->userPatchesBroadcaster, &playModel->factoryListBroadcaster,
                         &playModel->patchBroadcaster })
            b->addChangeListener (this);

        // From here on the model can report uploads through uploadStarted() and patchUploaded().
        playModel->setUploadController (this);
    }

    hardwarePatches.syncSelection();
    hardwarePatches.repaint();
    userPatches.repaint();
    // Now that the menu bar and the panes are in place, the layout is run again over the
    // provisional bounds.
    resized();
}

RK4PatchManagerComponent::~RK4PatchManagerComponent()
{
    // A look must not be destroyed while a component still uses it, so the menu bar lets go of it
    // first.
    menuBar->setLookAndFeel (nullptr);

    if (playModel != nullptr)
    {
        for (auto* b : { &playModel->currentPatchBroadcaster, &playModel->hardwareListBroadcaster,
                         &playModel->userPatchesBroadcaster, &playModel->factoryListBroadcaster,
                         &playModel->patchBroadcaster })
            b->removeChangeListener (this);

        // Another controller may have taken over since; that one stays.
        if (playModel->getUploadController() == this)
            playModel->setUploadController (nullptr);
    }

    // The layout is saved while the panes still have their sizes and the owner window can still be
    // asked for its position.
    saveLayout();

    closeSyncDialog();
    closePropertiesDialog();

    if (auto* window = renamerWindow.getComponent())
        delete window;

    renamerComponent = nullptr;
}

//==============================================================================
int RK4PatchManagerComponent::getHeaderHeight() const
{
    // With the large name on, the header is 86 pixels high: the 24 of the menu bar and 62 for the
    // name.
    return isLargeNameShown() ? largeNameHeaderHeight : menuBarHeight;
}

bool RK4PatchManagerComponent::isLargeNameShown() const
{
    auto* context = getContext();
    auto* settings = context != nullptr ? context->getAppSettings() : nullptr;
    // Without a context or settings the large name counts as hidden, as it does when the setting
    // was never stored.
    return settings != nullptr && settings->getUserSettings()->getBoolValue (largeNameSettingKey, false);
}

void RK4PatchManagerComponent::resized()
{
    const int width = getWidth(), height = getHeight();

    if (menuBar != nullptr)
        menuBar->setBounds (0, 0, width, menuBarHeight);

    // Both bars are needed as layout items, so there is nothing to lay out until they exist.
    if (bar1 == nullptr || bar2 == nullptr)
        return;

    const bool large = isLargeNameShown();
    // The panes start 35 below the header (86 + 35 = 121, 24 + 35 = 59) and end 10 above the
    // bottom. A window 544 high thus gives panes of 475, or 413 under the large name; jmax keeps a
    // very low window from giving a negative height.
    const int y = large ? 121 : 59;
    const int paneHeight = jmax (0, height - (large ? 131 : 69));

    // The order is that of the layout items: panes at 0, 2 and 4, bars at 1 and 3.
    Component* panes[] = { &libraryTree, bar1.get(), &userPatches, bar2.get(), &hardwarePatches };
    constexpr int numPanes = (int) std::size (panes);

    // The items are laid side by side from x 10 with 10 pixels left free at each end, and the last
    // argument gives them all the same height.
    layout.layOutComponents (panes, numPanes, 10, y, jmax (0, width - 20), paneHeight, false, true);

    // The last pane reaches the right margin whatever the rounding left.
    auto* last = panes[numPanes - 1];
    last->setBounds (last->getX(), y, jmax (0, width - 10 - last->getX()), paneHeight);
}

void RK4PatchManagerComponent::paint (Graphics& g)
{
    const int width = getWidth();
    const int header = getHeaderHeight();

    if (isLargeNameShown() && playModel != nullptr)
    {
        // The name takes the middle nine tenths of the width, from 40 to 760 in a window 800 wide,
        // and is red until the patch has all its sounds loaded. With no current patch the space
        // stays empty.
        if (auto* patch = playModel->getCurrentPatch())
        {
            g.setFont (Font ("Arial", 72.0f, Font::plain));
            g.setColour (patch->allSoundsLoaded() ? rk4TextColour : rk4Red);
            g.drawFittedText (patch->getDisplayedName(), (int) (width * 0.05), menuBarHeight, (int) (width * 0.9), 60,
                              Justification::horizontallyCentred, 1);
        }
    }

    g.setFont (titleFont);
    g.setColour (rk4TextColour);

    // The title row ends 5 pixels above the panes: with the small header it runs from 29 to 54 and
    // the panes start at 59.
    const int titleY = header + 5, titleHeight = 25;
    // The title is cut to the library pane's current width, so it shrinks away with the pane when
    // that is collapsed.
    g.drawText (libraryTree.getName(), libraryTree.getX(), titleY, layout.getItemCurrentAbsoluteSize (0), titleHeight,
                Justification::centredLeft, true);
    g.drawText (userPatches.getName(), userPatches.getX(), titleY,
                layout.getItemCurrentAbsoluteSize (1) + layout.getItemCurrentAbsoluteSize (2), titleHeight,
                Justification::centredLeft, true);
    g.drawText (hardwarePatches.getName(), hardwarePatches.getX(), titleY, 300, titleHeight,
                Justification::centredLeft, true);
}

// Returning true marks the key as used, so Ctrl+Y and Ctrl+Z do not travel on to a parent
// component.
bool RK4PatchManagerComponent::keyPressed (const KeyPress& key)
{
    // Undo and redo belong to the windows that record steps; here they do nothing.
    const int code = key.getKeyCode();
    return key.getModifiers().isCtrlDown() && (code == 'Y' || code == 'Z' || code == 'y' || code == 'z');
}

//==============================================================================
void RK4PatchManagerComponent::refreshLists()
{
    if (playModel == nullptr)
        return;

    // Only the list the current patch was chosen from may keep a selection: the other one is
    // cleared first, and then both are asked to sync.
    const int listType = playModel->getClientListType();

    if (listType != rk4HardwareListType)
        hardwarePatches.deselectAllRows();

    hardwarePatches.syncSelection();

    if (listType != userListType)
        userPatches.deselectAllRows();

    userPatches.syncSelection();
}

void RK4PatchManagerComponent::setZoom (int height)
{
    // A height out of range is ignored, not clamped, so a zoom step of 5 that would pass a limit
    // leaves the rows as they are.
    if (height < minRowHeight || height > maxRowHeight)
        return;

    rowHeight = height;
    userPatches.setRowHeight (height);
    hardwarePatches.setRowHeight (height);
    libraryTree.setRowHeight (height);
    libraryTree.resized();
}

void RK4PatchManagerComponent::changeListenerCallback (ChangeBroadcaster* source)
{
    refreshLists();
    // Starting a running timer again resets its count, so a run of quick changes ends in a single
    // repaint 100 ms after the last one.
    startTimer (repaintTimer, repaintDelayMs);
    // The casts call the callback through ChangeListener, where it is public whatever access the
    // lists give their own override.
    static_cast<ChangeListener&> (hardwarePatches).changeListenerCallback (source);
    static_cast<ChangeListener&> (userPatches).changeListenerCallback (source);
}

//==============================================================================
StringArray RK4PatchManagerComponent::getMenuBarNames()
{
    StringArray names { "Patch Options" };

    // The Debug menu has to stay last, since getMenuForIndex() knows it as index 1.
    if (debugMenu)
        names.add ("Debug");

    return names;
}

PopupMenu RK4PatchManagerComponent::getMenuForIndex (int menuIndex, const String&)
{
    PopupMenu menu;

    if (menuIndex == 0)
    {
        auto* context = getContext();
        auto* status = context != nullptr ? context->getGuitarStatus() : nullptr;
        // Importing and exporting hardware patches is offered only with both controller and
        // receiver connected; a missing guitar status counts as not connected.
        const bool connected = status != nullptr && status->isControllerAndReceiverConnected();

        menu.addItem (resendHardwareId, "Resend Hardware Patches to Controller");
        menu.addSeparator();
        menu.addItem (exportUserId, "Export User Patches...");
        menu.addItem (importUserId, "Import User Patches...");
        menu.addItem (exportHardwareId, "Export Hardware Patches...", connected);
        menu.addItem (importHardwareId, "Import Hardware Patches...", connected);
        menu.addSeparator();
        menu.addItem (largeNameId, "Show/Hide Large Patch Name");
        menu.addItem (factoryPaneId, "Show/Hide Factory Patches");
        menu.addItem (installLibraryId, "Install Patch Library...");
        menu.addItem (refreshLibrariesId, "Refresh Patch Libraries");
        menu.addItem (deleteUserPatchesId, "Delete All User Patches...");
        menu.addSeparator();
        menu.addItem (zoomInId, "Zoom In");
        menu.addItem (zoomOutId, "Zoom Out");
        menu.addItem (resetZoomId, "Reset Zoom");
    }
    else if (menuIndex == 1 && debugMenu)
    {
        menu.addItem (allNotesOffId, "Send OFF to all notes");
        menu.addSeparator();
        menu.addItem (resetHardwareId, "Reset all Hardware Patches");
        menu.addSeparator();
        menu.addItem (requestPatchesId, "Request Patches from Korvelline Controller");
        menu.addSeparator();
        menu.addItem (autoTestId, "Toggle Auto-test");
    }

    return menu;
}

void RK4PatchManagerComponent::menuItemSelected (int menuItemID, int)
{
    auto* context = getContext();

    // The handlers below, installLibrary() among them, use the model and the context without
    // testing them again.
    if (playModel == nullptr || context == nullptr)
        return;

    // Some items run a modal question or file chooser, during which this
    // window may be closed: those return at once after it.
    switch (menuItemID)
    {
        case exportHardwareId:
            // The list and the selections are brought up to date before the export starts; nothing
            // of the window is used after it.
            hardwarePatches.updateContent();
            refreshLists();
            playModel->exportPatches();
            break;

        case importHardwareId:
        {
            // The pointer turns null if the window is deleted during the import, and it is tested
            // before any member is touched again.
            SafePointer<Component> self (this);
            context->log ("Importing from CSV..");
            const bool imported = playModel->importPatchesFromCsv();

            if (self == nullptr)
                return;

            // A failed or cancelled import sends nothing to the controller.
            if (imported)
                playModel->sendHardwarePatches (this);

            context->log ("Importing from CSV..done");
            repaint();
            break;
        }

        case exportUserId:
            playModel->getExporter().exportUserPatches();
            break;

        case importUserId:
        {
            SafePointer<Component> self (this);
            playModel->getImporter().importPatches (PatchImporter::importUserPatches);

            if (self != nullptr)
                repaint();
            break;
        }

        case largeNameId:
        {
            auto* settings = context->getAppSettings();
            auto* user = settings->getUserSettings();
            user->setValue (largeNameSettingKey, ! user->getBoolValue (largeNameSettingKey, false));
            settings->saveNow();
            // The header changes between 24 and 86 pixels, so the panes must be moved as well as
            // repainted.
            resized();
            repaint();
            break;
        }

        // Bar 1's position equals the library pane's width, so a width above 1 means the pane is
        // open and moves the bar to 1. A pane of 1 or less is opened again, to 266 in a window 800
        // wide.
        case factoryPaneId:
            // The library pane collapses, or comes back at a third of the width.
            layout.setItemPosition (1, layout.getItemCurrentAbsoluteSize (0) > 1 ? 1 : getWidth() / 3);
            resized();
            repaint();
            break;

        case installLibraryId:      installLibrary(); return;
        case refreshLibrariesId:    playModel->loadFactoryPatches (true); break;
        case deleteUserPatchesId:   deleteAllUserPatches(); break;

        case resetHardwareId:
            playModel->resetHardwarePatchesToFactoryDefaults (this);
            repaint();
            break;

        case requestPatchesId:      playModel->fetchPatches(); break;
        case zoomInId:              setZoom (rowHeight + 5); break;
        case zoomOutId:             setZoom (rowHeight - 5); break;
        case resetZoomId:           setZoom (defaultRowHeight); break;
        case resendHardwareId:      playModel->sendHardwarePatches (this); break;
        case allNotesOffId:         context->allNotesOff(); break;
        case autoTestId:            playModel->toggleAutoTest(); break;
        default:                    break;
    }
}

// Called only from menuItemSelected(), which has already made sure that there is a model and a
// context.
void RK4PatchManagerComponent::installLibrary()
{
    // The window goes while the library is installed: nothing of it is used after the post.
    auto* model = playModel;

    if (auto* ui = getContext()->getListener())
        ui->postMessage ("closePatchManager");

    model->getImporter().importPatches (PatchImporter::installLibrary);
}

void RK4PatchManagerComponent::deleteAllUserPatches()
{
    auto* store = playModel != nullptr ? playModel->getPatchStore() : nullptr;

    if (store == nullptr)
        return;

    // The search stops at the first patch found: one is enough to make the question worthwhile.
    bool found = false;

    for (int slot = 0; slot < PatchPersistence::favoriteSlotCount && ! found; ++slot)
        found = playModel->getPatch (slot, userListType) != nullptr;

    auto& presenter = UserPresenter::get();

    if (! found)
    {
        presenter.ask (dangerQuestion ("No User Patches found", "No User Patches are found to delete",
                                       { "Okay" }, 0, this));
        return;
    }

    // The question is modal and the window may be closed while it is open, so this is tested
    // before the members are used again.
    SafePointer<Component> self (this);

    // Return answers "Cancel": a stray key press deletes nothing.
    const int answer = presenter.ask (dangerQuestion ("Delete All User Patches?",
                                                      "Are you sure you want to delete all User Patches?",
                                                      { "Delete", "Cancel" }, 1, this));

    if (self == nullptr)
        return;

    // 0 is the index of "Delete"; any other answer leaves the patches alone.
    if (answer == 0)
    {
        auto& slots = store->getFavoritesList();

        for (int slot = 0; slot < slots.getSlotCount(); ++slot)
            slots.clearSlot (slot);

        // Both the master list and the favourites are written once, after all the slots have been
        // cleared.
        store->saveMasterList (true);
        store->saveFavoriteList();
    }

    startTimer (repaintTimer, repaintDelayMs);
}

void RK4PatchManagerComponent::editHardwarePatch (int slot)
{
    auto* context = getContext();

    if (playModel == nullptr || context == nullptr)
        return;

    const int listType = playModel->getClientListType();
    context->log (String::formatted ("Opening patch editor with patchListType: %d", listType));

    // The slot holds only a patch name, which is looked up before the selection changes.
    auto* store = playModel->getPatchStore();
    auto* patch = store != nullptr ? playModel->findPatchByName (store->getRk4List().getSlotName (slot)) : nullptr;

    // Both the list type and the slot must match, since the same slot number also exists in other
    // lists.
    const bool alreadyCurrent = listType == rk4HardwareListType && playModel->getClientValue() == slot;

    // Selecting is skipped when the slot is already current or while a sound import target is set.
    if (! alreadyCurrent && playModel->getSoundImportTarget() == 0)
        playModel->selectListEntry (slot, rk4HardwareListType, true);

    // A slot whose name matches no patch opens no editor, although it may have been selected just
    // above.
    if (patch != nullptr)
        context->openPluginWindow (1, patch);
}

//==============================================================================
void RK4PatchManagerComponent::handleCommand (String command, String argument)
{
    // A sender may be part of a dialog that its own command closes, so nothing is deleted or
    // opened here: the argument is kept in a member and timerCallback() does the rest 10 ms later.
    if (command == "close")
    {
        startTimer (closeTimer, commandDelayMs);
    }
    else if (command == "splitterMoved")
    {
        // The pane titles are painted by this component at the panes' positions, so they have to
        // be drawn again when a bar moves.
        startTimer (repaintTimer, commandDelayMs);
    }
    else if (command == "importCsvFile")
    {
        importPath = argument;
        startTimer (importCsvTimer, commandDelayMs);
    }
    else if (command == "editPatch" || command == "viewPatchProperties" || command == "clearPatch")
    {
        // The three commands share commandRow, which the matching timer case reads when it runs.
        commandRow = argument.getIntValue();
        startTimer (command == "editPatch" ? editPatchTimer
                                           : (command == "clearPatch" ? clearPatchTimer : propertiesTimer),
                    commandDelayMs);
    }
    else if (command == "closePatchEditor")
    {
        commandRow = -1;
    }
    else if (command == "closePatchPropertiesComponent")
    {
        commandRow = -1;
        startTimer (closePropertiesTimer, commandDelayMs);
    }
    else if (command == "closePatchSyncComponent")
    {
        startTimer (closeSyncTimer, commandDelayMs);
    }
    else if (command == "renamePatchesInSet")
    {
        renameTemplate = argument;
        startTimer (renameTimer, commandDelayMs);
    }
    else if (command == "renamePatchesInSetComponentClosed")
    {
        startTimer (closeRenamerTimer, commandDelayMs);
    }
}

void RK4PatchManagerComponent::handleCommandMessage (int dialogNumber)
{
    switch (dialogNumber)
    {
        case syncDialog:
            // The pointer is dropped here, so the closeSyncDialog() that the timer runs finds no
            // window to delete and frees only the content.
            syncWindow = nullptr;
            startTimer (finishSyncTimer, commandDelayMs);
            break;

        case propertiesDialog:  startTimer (closePropertiesTimer, commandDelayMs); break;
        case renamerDialog:     startTimer (forgetRenamerTimer, commandDelayMs); break;
        default:                break;
    }
}

void RK4PatchManagerComponent::timerCallback (int timerId)
{
    // JUCE timers repeat until stopped. Stopping comes before the work because the work may start
    // the same timer again, run a modal question or lead to this window's end.
    stopTimer (timerId);

    switch (timerId)
    {
        case repaintTimer:
            repaint();
            break;

        case closeSyncTimer:
            closeSyncDialog();
            break;

        case closePropertiesTimer:
            closePropertiesDialog();
            break;

        case editPatchTimer:
            editHardwarePatch (commandRow);
            break;

        case propertiesTimer:
            openPropertiesDialog();
            break;

        // This follows the dialog's own closing message: the content is freed first, then the
        // pending changes are applied and saved. The closeSyncTimer case only closes.
        case finishSyncTimer:
            closeSyncDialog();

            if (playModel != nullptr)
            {
                playModel->applyPendingHardwarePatchChanges (editedHardwareSlot);
                playModel->saveMasterList();
            }
            break;

        case clearPatchTimer:
            if (playModel != nullptr)
                playModel->resetHardwareSlotToDefault (commandRow);

            // The delay puts the repaint after the slot's reset and joins it with repaints asked
            // for by change messages.
            startTimer (repaintTimer, repaintDelayMs);
            break;

        case importCsvTimer:
            importCsv (importPath);
            break;

        case renameTimer:
            // The patches are sent only when the template reports success.
            if (playModel != nullptr && playModel->applyDisplayedNameTemplate (renameTemplate))
                playModel->sendHardwarePatches (this);
            break;

        case closeRenamerTimer:
            renamerComponent = nullptr;

            if (auto* window = renamerWindow.getComponent())
                window->exitModalState (0);

            renamerWindow = nullptr;
            break;

        // Reached from the dialog's closing message, so the window needs no further call and only
        // the references are let go.
        case forgetRenamerTimer:
            renamerWindow = nullptr;
            renamerComponent = nullptr;
            break;

        case closeTimer:
            // The window does not delete itself: it asks the context's listener to close it.
            if (auto* context = getContext())
                if (auto* ui = context->getListener())
                    ui->postMessage ("closePatchManager");
            break;

        default:
            break;
    }
}

void RK4PatchManagerComponent::importCsv (const String& path)
{
    if (playModel == nullptr)
        return;

    SafePointer<Component> self (this);
    // The result is a local variable, so it can be read even if the window went during the import;
    // self is tested before the playModel member is used.
    const bool imported = playModel->importPatchesFromCsv (path);

    if (self != nullptr && imported)
        playModel->sendHardwarePatches (this);
}

void RK4PatchManagerComponent::openPropertiesDialog()
{
    // One properties window at a time: a second request is ignored while the first is still open.
    if (propertiesWindow != nullptr || playModel == nullptr)
        return;

    // A content left from a window that went without its closing word.
    propertiesComponent = nullptr;

    // commandRow was set by the "viewPatchProperties" command that started the timer.
    auto* patch = playModel->getPatch (commandRow, rk4HardwareListType);
    propertiesComponent = std::make_unique<PatchPropertiesComponent> (playModel, this, patch);

    auto* window = launchDialogWindow ("RK-4 Patch Properties", Colour (0xff555555), this,
                                       propertiesComponent.get(), false, propertiesDialog, true);
    window->setResizable (true, true);
    propertiesWindow = window;
}

void RK4PatchManagerComponent::closePropertiesDialog()
{
    // The window goes first: it shows the content without owning it.
    if (auto* window = propertiesWindow.getComponent())
        delete window;

    propertiesWindow = nullptr;
    propertiesComponent = nullptr;
}

// May be called with no dialog open, as the destructor does; it then has nothing to delete.
void RK4PatchManagerComponent::closeSyncDialog()
{
    if (auto* window = syncWindow.getComponent())
        delete window;

    syncWindow = nullptr;
    syncComponent = nullptr;
}

//==============================================================================
void RK4PatchManagerComponent::uploadStarted (int count)
{
    // A mixer load (7 steps) or a short upload shows no progress of its own.
    if (count <= uploadProgressThreshold)
        return;

    // patchUploaded() counts down before it tests for zero, so an upload of 100 steps starts at 99
    // and closes its alert on the 99th report.
    uploadsLeft = count - 1;

    if (auto* context = getContext())
        context->showProgressAlert ("Sending patches to the Controller..", "Patch transfer", "Cancel",
                                    "cancelPatchUpload", rk4Green, PatchPersistence::hardwareSlotCount);
}

void RK4PatchManagerComponent::patchUploaded()
{
    // Reports from an upload that opened no alert, or that arrive after the count has run out,
    // change nothing.
    if (uploadsLeft <= 0)
        return;

    auto* context = getContext();

    if (--uploadsLeft == 0)
    {
        if (context != nullptr)
            context->closeAlert();
    }
    else if (context != nullptr && playModel != nullptr)
    {
        // The progress shown is the last patch sent, not the number of reports left.
        context->setAlertProgress (playModel->getLastSentPatch());
    }
}

//==============================================================================
void RK4PatchManagerComponent::restoreLayout (Component* window)
{
    // Kept so that saveLayout() can ask the window for its position later.
    ownerWindow = window;

    auto* context = getContext();
    auto* settings = context != nullptr ? context->getAppSettings() : nullptr;

    if (settings == nullptr)
        return;

    // The settings overwrite these values by reference, so they start from the present state and
    // whatever is not overwritten stays as it is.
    int x = window != nullptr ? window->getX() : 0;
    int y = window != nullptr ? window->getY() : 0;
    int width = getWidth(), height = getHeight(), zoom = rowHeight;
    // Bar positions count from the left end of the layout, not from the window's edge, just as
    // saveLayout() writes them.
    int splitter1 = layout.getItemCurrentPosition (1);
    int splitter2 = layout.getItemCurrentPosition (3);

    settings->restoreComponentLayout (layoutName, x, y, width, height, zoom, splitter1, splitter2);

    if (window != nullptr)
        window->setTopLeftPosition (x, y);

    // A damaged size would leave nothing to grab; such a value keeps the current one.
    if (width > 0 && height > 0)
        setSize (width, height);

    // The bars are placed after the new size is set, because their shares are worked out from the
    // current width.
    placeBars (splitter1, splitter2);

    if (zoom >= minRowHeight && zoom <= maxRowHeight)
        setZoom (zoom);

    resized();
}

void RK4PatchManagerComponent::placeBars (int splitter1, int splitter2)
{
    constexpr int barWidth = 8;
    // The layout leaves out the 10-pixel margin on each side, as in resized(). In the test below a
    // middle pane of no width still passes: splitter2 may be exactly splitter1 + 8.
    const int total = getWidth() - 20;

    // Bars that would not leave each pane its place keep where they are.
    if (total <= 2 * barWidth || splitter1 < 0 || splitter2 < splitter1 + barWidth || splitter2 + barWidth > total)
        return;

    // Moving one bar re-fits the panes on both sides of it, which would move
    // the other: the three panes get their shares of the width instead.
    auto share = [total] (int size) { return -jlimit (0.001, 0.999, size / (double) total); };
    // With a width of 800 the total is 780; bars at 250 and 510 leave panes of 250, 252 and 262
    // pixels, or shares of about 0.32, 0.32 and 0.34. The limits keep a collapsed pane's share
    // from becoming 0, and the minus sign marks a share instead of pixels.
    layout.setItemLayout (0, -0.001, -0.999, share (splitter1));
    layout.setItemLayout (2, -0.001, -0.999, share (splitter2 - splitter1 - barWidth));
    layout.setItemLayout (4, -0.001, -0.999, share (total - splitter2 - barWidth));
    resized();
}

void RK4PatchManagerComponent::saveLayout()
{
    auto* context = getContext();
    auto* settings = context != nullptr ? context->getAppSettings() : nullptr;

    if (settings == nullptr)
        return;

    // Only x and y are wanted from the stored layout; the other variables just receive what the
    // call hands back.
    int x = 0, y = 0, ignoredW = 0, ignoredH = 0, ignoredZoom = 0, ignored1 = 0, ignored2 = 0;

    // Without a window the stored position stays as it was.
    if (auto* window = ownerWindow.getComponent())
    {
        x = window->getX();
        y = window->getY();
    }
    else
    {
        // Reading the stored position back lets the save below write the same x and y again.
        settings->restoreComponentLayout (layoutName, x, y, ignoredW, ignoredH, ignoredZoom, ignored1, ignored2);
    }

    // The bars are stored by their left edges: panes of 250 and 252 pixels with an 8-pixel bar
    // between them give 250 and 510, the form placeBars() expects.
    const int splitter1 = layout.getItemCurrentAbsoluteSize (0);
    const int splitter2 = splitter1 + layout.getItemCurrentAbsoluteSize (1) + layout.getItemCurrentAbsoluteSize (2);
    settings->saveComponentLayout (layoutName, x, y, getWidth(), getHeight(), rowHeight, splitter1, splitter2);
}
