#pragma once

#include "Glare.h"
#include "InformationGroupBackgroundLookAndFeel.h"
#include "PatchSyncLookAndFeel.h"
#include "ui/look/KVMenuBarLookAndFeel.h"
#include "ui/library/KVCommandClient.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DefaultDialogWindow;
class Patch;
class PatchDiffComponent;
class PlayModel;

/** Lists the hardware slots whose stored patch differs from what was last
    read from the device, one row per slot, and lets the user choose per slot
    whether the copy saved on the computer ("Previous") or the one read from
    the device ("New") is to be used. Each choice is one named undo step in
    the undo manager the opener supplies. Double-clicking a row opens the
    difference view of that slot's patch, where the choice is refined per
    property.

    The rows are found once, at construction. "Ok" sends
    "closePatchSyncComponent" to the owner, which closes the window.
*/
class PatchSyncComponent : public juce::Component,
                           public juce::ChangeListener,
                           public juce::DragAndDropContainer,
                           public juce::Button::Listener,
                           public juce::MenuBarModel,
                           public juce::TableListBoxModel,
                           public juce::MultiTimer,
                           public KVCommandClient
{
public:
    PatchSyncComponent (KVCommandClient* owner, juce::UndoManager* undoManager);
    ~PatchSyncComponent() override;

    enum TimerIds { instructionsTimer = 1, repaintTimer = 2, closeDiffTimer = 3 };

    //==============================================================================
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void handleCommandMessage (int commandId) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void handleCommand (juce::String command, juce::String argument) override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int menuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int menuIndex) override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    int getColumnAutoSizeWidth (int columnId) override;
    juce::String getCellTooltip (int rowNumber, int columnId) override;

    void timerCallback (int timerID) override;

    //==============================================================================
    /** Chooses "New" (true) or "Previous" for the row's slot, as one new named undo step. */
    void chooseRow (int row, bool keepNew);

    /** Opens the difference view of the row's patch (closing one open
        before), as a double click does.
    */
    void openDiffView (int row);

    /** The background of a choice cell (column 2 or 3) for a patch; black for no patch. */
    static juce::Colour choiceCellColour (Patch* patch, int columnId);

    /** The hardware slot of the row, -1 outside the rows. */
    int getSlotOfRow (int row) const noexcept              { return juce::isPositiveAndBelow (row, rows.size()) ? rows[row] : -1; }

    /** The patch in the row's slot (its property list built), or null. */
    Patch* getRowPatch (int row);

    const juce::Array<int>& getRows() const noexcept       { return rows; }
    juce::TableListBox& getTable() noexcept                 { return table; }
    juce::UndoManager* getUndoManager() const noexcept      { return undoManager; }
    int getLastClickedColumn() const noexcept               { return lastColumn; }
    int getLastClickedRow() const noexcept                  { return lastRow; }

    /** The difference view opened by a double click and its window; null while none is open. */
    PatchDiffComponent* getOpenDiffView() const noexcept    { return diffView.get(); }
    DefaultDialogWindow* getOpenDiffWindow() const noexcept;

private:
    void selectAll (bool keepNew);
    void closeDiffView();
    void deleteClosedDiffViews();

    PatchSyncLookAndFeel tableLook;
    std::unique_ptr<juce::MenuBarComponent> menuBar;
    KVMenuBarLookAndFeel menuBarLook;
    InformationGroupBackgroundLookAndFeel groupLook;
    int lastColumn = -1, lastRow = -1;
    bool constructed = false;
    juce::UndoManager* undoManager = nullptr;
    juce::TableListBox table;
    juce::Font cellFont { juce::Font::getDefaultSansSerifFontName(), 23.0f, juce::Font::bold };
    KVCommandClient* owner = nullptr;
    std::unique_ptr<juce::TextButton> okButton;
    std::unique_ptr<juce::Label> label;
    std::unique_ptr<juce::GroupComponent> group;
    std::unique_ptr<Glare> glare;
    std::unique_ptr<juce::XmlElement> columns;
    juce::Array<int> rows;

    PlayModel* playModel = nullptr;

    // The open difference view and its window. The window does not own the
    // view: a view stays here until its window is gone, then it is deleted.
    juce::Component::SafePointer<juce::Component> diffWindow;
    std::unique_ptr<PatchDiffComponent> diffView;

    struct ClosingDiffView
    {
        juce::Component::SafePointer<juce::Component> window;
        std::unique_ptr<PatchDiffComponent> view;
    };

    std::vector<ClosingDiffView> closingDiffViews;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchSyncComponent)
};
