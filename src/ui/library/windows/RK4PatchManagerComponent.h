#pragma once

#include "play/PlayModel.h"
#include "ui/look/KVMenuBarLookAndFeel.h"
#include "ui/library/KVCommandClient.h"
#include "ui/library/lists/FavoritesListBox.h"
#include "ui/library/lists/RK4PatchListBox.h"
#include "ui/library/trees/LibraryTreeView.h"
#include "KVStretchableLayoutResizerBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KVContext;

/** The window in which the user manages the 240 hardware patches next to the
    installed libraries and the user patches: three panes side by side under
    their titles (the library tree, the user patches, the hardware patches)
    with two movable bars between them, a menu bar above, and, when the user
    chose so, the current patch's name in large letters. Patches are copied
    between the panes by drag and drop.

    Every command word and every closing dialog is handled in a one-shot
    timer 10 ms later, so the sender has returned (and may be gone) before
    anything it caused happens.

    While it exists it is the play model's operation controller and shows the
    progress of a large upload. Its layout (window position, size, row height
    and bar positions) is saved under "Component.RK4PatchManager.*" when it
    goes and restored by restoreLayout.
*/
class RK4PatchManagerComponent : public juce::Component,
                                 public juce::ChangeListener,
                                 public juce::DragAndDropContainer,
                                 public juce::Button::Listener,
                                 public juce::MenuBarModel,
                                 public juce::MultiTimer,
                                 public KVCommandClient,
                                 public PlayModel::Controller
{
public:
    RK4PatchManagerComponent (KVContext* context, juce::UndoManager* undoManager);
    ~RK4PatchManagerComponent() override;

    /** Remembers the window that shows this component and applies the saved layout. */
    void restoreLayout (juce::Component* ownerWindow);

    /** Row height of both lists and of the tree; heights outside 9..99 are ignored. */
    void setZoom (int height);
    int getZoom() const noexcept                        { return rowHeight; }

    /** Deselects what is not the play model's current list and brings the
        lists' selection in line with the current entry.
    */
    void refreshLists();

    /** The user patches are cleared after the user agreed; nothing without any. */
    void deleteAllUserPatches();

    /** Opens the plug-in window of sound 1 of the patch in that hardware
        slot, making the slot current first.
    */
    void editHardwarePatch (int slot);

    enum MenuIds
    {
        exportHardwareId = 1, importHardwareId = 2, exportUserId = 3, importUserId = 4,
        largeNameId = 10, factoryPaneId = 11, installLibraryId = 12, refreshLibrariesId = 13,
        deleteUserPatchesId = 14, resetHardwareId = 15, requestPatchesId = 16,
        zoomInId = 17, zoomOutId = 18, resetZoomId = 19, resendHardwareId = 20,
        allNotesOffId = 23, autoTestId = 30
    };

    enum TimerIds
    {
        repaintTimer = 1, closeSyncTimer = 2, closePropertiesTimer = 3, editPatchTimer = 4,
        propertiesTimer = 5, finishSyncTimer = 6, clearPatchTimer = 8, importCsvTimer = 10,
        renameTimer = 11, closeRenamerTimer = 12, forgetRenamerTimer = 13, closeTimer = 14
    };

    /** Dialog numbers of the windows this one opens. */
    enum DialogNumbers { syncDialog = 0, propertiesDialog = 1, renamerDialog = 2 };

    static constexpr int defaultRowHeight = 25, minRowHeight = 9, maxRowHeight = 99;
    static constexpr int uploadProgressThreshold = 7;
    static constexpr const char* largeNameSettingKey = "showLargePatchNamePatches";
    static constexpr const char* layoutName = "RK4PatchManager";

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void handleCommandMessage (int dialogNumber) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override {}

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int menuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int menuIndex) override;

    void handleCommand (juce::String command, juce::String argument) override;
    void timerCallback (int timerId) override;

    // PlayModel::Controller: the progress of an upload of more than a few patches.
    void uploadStarted (int count) override;
    void patchUploaded() override;

    //==============================================================================
    // For the harness and tests.
    bool hasDebugMenu() const noexcept                  { return debugMenu; }
    int getHeaderHeight() const;
    juce::StretchableLayoutManager& getLayout() noexcept   { return layout; }
    LibraryTreeView& getLibraryTree() noexcept          { return libraryTree; }
    FavoritesListBox& getUserPatches() noexcept         { return userPatches; }
    RK4PatchListBox& getHardwarePatches() noexcept      { return hardwarePatches; }
    juce::Component* getPropertiesWindow() const noexcept   { return propertiesWindow.getComponent(); }
    int getUploadsLeft() const noexcept                 { return uploadsLeft; }

private:
    bool isLargeNameShown() const;
    void installLibrary();
    void importCsv (const juce::String& path);
    void openPropertiesDialog();
    void closePropertiesDialog();
    void closeSyncDialog();
    void placeBars (int splitter1, int splitter2);
    void saveLayout();

    using WindowPointer = juce::Component::SafePointer<juce::Component>;

    //==============================================================================
    // The dialogs this window opens are modal and delete themselves when their
    // modal state ends: the window is only looked at through a safe pointer,
    // the content (which the window does not own) is this window's.
    WindowPointer ownerWindow;
    int uploadsLeft = 0;
    WindowPointer syncWindow;
    std::unique_ptr<juce::Component> syncComponent;
    WindowPointer propertiesWindow;
    std::unique_ptr<juce::Component> propertiesComponent;

    LibraryTreeView libraryTree;
    FavoritesListBox userPatches;
    RK4PatchListBox hardwarePatches;
    int commandRow = -1;
    int rowHeight = defaultRowHeight;
    std::unique_ptr<juce::MenuBarComponent> menuBar;
    KVMenuBarLookAndFeel menuBarLook;
    juce::StretchableLayoutManager layout;
    std::unique_ptr<KVStretchableLayoutResizerBar> bar1, bar2;
    juce::String importPath;
    juce::String renameTemplate;
    WindowPointer renamerWindow;
    std::unique_ptr<juce::Component> renamerComponent;
    bool debugMenu = false;

    juce::Font titleFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RK4PatchManagerComponent)
};
