#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

class Glare;
class KVContext;
class PlayModel;

/** The pieces the patch table views (difference, sync and properties) share:
    their column description, the instruction panel, the table's fixed look,
    the cell frame and the undo keys.
*/
namespace PatchTableFrame
{
    struct Column
    {
        int id;
        const char* name;
        int width;
    };

    /** A "COLUMNS" element with one "COLUMN" child per column ("columnId", "name", "width"). */
    std::unique_ptr<juce::XmlElement> makeColumns (std::initializer_list<Column> columns);

    /** The instruction panel: a group box named "group" titled "Instructions"
        in the given look, the "ReadoutBGGlare" sprite over it (taking no
        clicks) and an empty, centred white label, added to the view in that
        order.
    */
    void addInstructionPanel (juce::Component& view, juce::LookAndFeel& groupLook,
                              std::unique_ptr<juce::GroupComponent>& group, std::unique_ptr<Glare>& glare,
                              std::unique_ptr<juce::Label>& label);

    /** Adds the table to the view with its model, colours, look, one header
        column per "COLUMN" child (widths 50 to 580), stretch-to-fit and the
        row height.
    */
    void addTable (juce::Component& view, juce::TableListBox& table, juce::TableListBoxModel& model,
                   juce::LookAndFeel& look, const juce::XmlElement& columns, int rowHeight);

    /** The "Ok" button: a plain text button named "new button". */
    std::unique_ptr<juce::TextButton> makeOkButton (juce::Component& view, const juce::String& tooltip,
                                                    juce::Button::Listener& listener);

    /** Places the panel, the table and the button; the table ends bottomGap above the view's bottom. */
    void layOut (juce::Component& view, int panelHeight, int bottomGap, juce::GroupComponent* group,
                 Glare* glare, juce::Label* label, juce::TableListBox& table, juce::Button* okButton);

    /** Fills the cell inside a one-pixel margin in the colour already set,
        writes the text in white, centred (shortened with an ellipsis when
        asked) and draws the grey right and bottom edges.
    */
    void paintCell (juce::Graphics&, const juce::Font& font, const juce::String& text,
                    int width, int height, bool useEllipsis);

    /** Lets go of the looks and the table's model before the view's members go. */
    void detach (juce::MenuBarComponent&, juce::TableListBox&, juce::GroupComponent&);

    /** The view paints nothing of its own; it leaves the regular typeface at
        height 16 and light grey selected for what draws on it.
    */
    void selectViewFont (juce::Graphics&);

    /** Ctrl+Z undoes and Ctrl+Y redoes on the manager (when it has
        something to redo); true for those keys, false for every other.
    */
    bool handleUndoKey (const juce::KeyPress&, juce::UndoManager*);

    /** The play model of the context, or null. */
    PlayModel* playModelOf (KVContext* context);

    /** The value of getColumnAutoSizeWidth: 50 for the first column, the rest share the width less the margin. */
    int autoSizeWidth (int columnId, int viewWidth, int margin, int columnsSharing);
}
