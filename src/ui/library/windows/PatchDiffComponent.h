#pragma once

#include "DiffMessageGroupBackgroundLookAndFeel.h"
#include "Glare.h"
#include "PatchDiffLookAndFeel.h"
#include "ui/look/KVMenuBarLookAndFeel.h"

#include <juce_gui_extra/juce_gui_extra.h>

class KVCommandClient;
class Patch;
class PatchEditState;
class PlayModel;

/** Lists every property of one stored patch whose saved value differs from
    the value last read from the device, and lets the user choose per row
    which side wins: "Previous" (saved on the computer) or "New" (read from
    the device). The choices stay in the patch's difference record, one undo
    step each in the record's own undo manager; the play model and the patch
    store apply them later.

    "Ok" sends "closePatchDiffComponent" to the owner, which closes the
    window. The owner must outlive the view.
*/
class PatchDiffComponent : public juce::Component,
                           public juce::ChangeListener,
                           public juce::DragAndDropContainer,
                           public juce::Button::Listener,
                           public juce::MenuBarModel,
                           public juce::TableListBoxModel,
                           public juce::MultiTimer
{
public:
    PatchDiffComponent (KVCommandClient* owner, Patch* patch);
    ~PatchDiffComponent() override;

    enum TimerIds { instructionsTimer = 1, repaintTimer = 2 };

    //==============================================================================
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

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
    /** Chooses "New" (true) or "Previous" for the row, as one new undo step. */
    void chooseRow (int row, bool keepNew);

    /** The name shown in the first column: group, " - " and label, or the label alone. */
    static juce::String propertyNameOf (const juce::String& group, const juce::String& label);

    PatchEditState* getDifferences() const noexcept         { return differences; }
    juce::UndoManager* getUndoManager() const noexcept      { return undoManager; }
    juce::TableListBox& getTable() noexcept                 { return table; }
    juce::Colour getChoiceColour() const noexcept           { return choiceColour; }
    int getLastClickedColumn() const noexcept               { return lastColumn; }
    int getLastClickedRow() const noexcept                  { return lastRow; }

    /** The colour picker opened from the menu, while it is open. */
    juce::ColourSelector* getColourSelector() const noexcept { return colourSelector.getComponent(); }

private:
    void selectAll (bool keepNew);
    void showColourPicker();

    PatchDiffLookAndFeel tableLook;
    std::unique_ptr<juce::MenuBarComponent> menuBar;
    KVMenuBarLookAndFeel menuBarLook;
    DiffMessageGroupBackgroundLookAndFeel groupLook;
    int lastColumn = -1, lastRow = -1;
    bool constructed = false;
    PatchEditState* differences = nullptr;
    Patch* patch = nullptr;
    juce::UndoManager* undoManager = nullptr;
    juce::TableListBox table;
    juce::Font cellFont { 18.0f, juce::Font::plain };
    KVCommandClient* owner = nullptr;
    std::unique_ptr<juce::TextButton> okButton;
    std::unique_ptr<juce::Label> label;
    std::unique_ptr<juce::GroupComponent> group;
    std::unique_ptr<Glare> glare;
    juce::Colour choiceColour { 0xff883300 };
    std::unique_ptr<juce::XmlElement> columns;

    PlayModel* playModel = nullptr;
    juce::Component::SafePointer<juce::ColourSelector> colourSelector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchDiffComponent)
};
