#pragma once

#include "Glare.h"
#include "PatchPropertiesLookAndFeel.h"
#include "PropertiesMessageGroupBackgroundLookAndFeel.h"
#include "ui/look/KVMenuBarLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KVCommandClient;
class Patch;
class PlayModel;

/** Shows the properties of one hardware patch as a read-only table of name
    and value, and offers Undo and Redo of the edits recorded in the patch's
    own undo manager. The values are those of the patch stored in this
    patch's slot of the hardware list.
*/
class PatchPropertiesComponent : public juce::Component,
                                 public juce::ChangeListener,
                                 public juce::DragAndDropContainer,
                                 public juce::Button::Listener,
                                 public juce::MenuBarModel,
                                 public juce::TableListBoxModel,
                                 public juce::MultiTimer
{
public:
    PatchPropertiesComponent (PlayModel* playModel, KVCommandClient* owner, Patch* patch);
    ~PatchPropertiesComponent() override;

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

    void timerCallback (int timerID) override;

    //==============================================================================
    /** The texts of a row: the property's name (group, " - " and key, or the
        bare key) and the value held by the patch in this patch's hardware slot.
    */
    juce::String getPropertyName (int row) const;
    juce::String getPropertyValue (int row);

    juce::TableListBox& getTable() noexcept                 { return table; }
    juce::UndoManager* getUndoManager() const noexcept      { return undoManager; }
    int getLastClickedColumn() const noexcept               { return lastColumn; }
    int getLastClickedRow() const noexcept                  { return lastRow; }

private:
    Patch* getStoredPatch();
    void refreshValues();

    PatchPropertiesLookAndFeel tableLook;
    std::unique_ptr<juce::MenuBarComponent> menuBar;
    KVMenuBarLookAndFeel menuBarLook;
    PropertiesMessageGroupBackgroundLookAndFeel groupLook;
    int lastColumn = -1, lastRow = -1;
    bool constructing = true;
    Patch* patch = nullptr;
    juce::UndoManager* undoManager = nullptr;
    PlayModel* playModel = nullptr;
    juce::TableListBox table;
    juce::Font cellFont { 18.0f, juce::Font::plain };
    KVCommandClient* owner = nullptr;
    std::unique_ptr<juce::Label> label;
    std::unique_ptr<juce::GroupComponent> group;
    std::unique_ptr<Glare> glare;
    std::unique_ptr<juce::XmlElement> columns;

    PlayModel* listenedPlayModel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchPropertiesComponent)
};
