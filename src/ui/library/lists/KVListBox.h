#pragma once

#include "ui/look/PanelComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KVContext;
class PlayModel;

/** The base of the patch list boxes that show one of the patch store's lists
    and follow the play model's current patch.

    The list lies on a framed panel that is its sibling, not its child, so the
    frame can be taller than the list (a button may sit below it); the owner
    places both with addToParent. Up and Down step the current patch, Delete
    removes the selected entry of a song; every change broadcast the subclass
    listens to refreshes the list.

    Lists name the store list they show by its type (PatchListType). A
    subclass is the list's own ListBoxModel. To have clicks reported when
    the mouse button is released (with the row's tolerance) rather than when
    it is pressed, it returns rowComponentFor from refreshComponentForRow.
*/
class KVListBox : public juce::ListBox,
                  public juce::ChangeListener
{
public:
    /** The list is sized 292 wide and frameHeight - frameExtraHeight - 8
        high, the frame 300 x frameHeight.
    */
    KVListBox (KVContext* context, int frameHeight, const juce::String& name, int frameExtraHeight);
    ~KVListBox() override;

    /** Adds the frame at the list's position and the list 4 pixels inside it, on top. */
    void addToParent (juce::Component& parent);

    /** Marks the list as the active one; switching it off deselects every row. */
    void setHighlighted (bool shouldBeHighlighted);
    bool isHighlighted() const noexcept                 { return frame.isHighlighted(); }

    /** Reads the rows again, selects the current one and repaints. */
    void refresh();

    /** Run once the list and its frame are in their parent. */
    virtual void listPlaced()                           {}

    /** Selects the row that stands for the current patch; run by every refresh. */
    virtual void syncSelection()                        {}

    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** A click that was pressed on a row and released away from it. */
    virtual void rowClickReleasedAway()                 { refresh(); }

    /** The store list the box shows (PatchListType); -1 for none. Drop
        targets tell their sources apart by it.
    */
    virtual int getListType() const                     { return -1; }

    PanelComponent& getFrame() noexcept                 { return frame; }
    PlayModel* getPlayModel() const noexcept            { return playModel; }

    //==============================================================================
    /** What the standard patch row shows. */
    struct PatchRow
    {
        juce::String name;
        bool soundsLoaded = true;
        bool selected = false;
        bool current = false;
    };

    /** The standard patch row: "n. " in green, the name (red when a sound is
        not loaded), and the marks of a selected and of the current row.
    */
    static void paintPatchRow (juce::Graphics& g, int row, int width, int height, const PatchRow& content);

    /** The number text of the standard row, drawn in green; returns its right edge. */
    static int paintRowNumber (juce::Graphics& g, const juce::String& text, int width, int height);

    /** The name of the standard row in that colour, 10 pixels right of the number's edge. */
    static void paintRowName (juce::Graphics& g, const juce::String& name, juce::Colour colour,
                              int numberEdge, int width, int height);

    /** The font of the standard row's texts. */
    static juce::Font rowFont (int height);

    /** The half-alpha fill and the two accent lines of a marked row. */
    static void paintRowLines (juce::Graphics& g, int width, int height);
    static void paintRowFill (juce::Graphics& g, int width, int height);

    /** Whether a release at this point of a row of that size still counts as
        a click on the row: within its width, from half a row above its top to
        one and a half rows below it.
    */
    static bool isReleaseOnRow (juce::Point<int> positionInRow, int rowWidth, int rowHeight);

    /** Selects the row of any list box as a selection that is not a mouse
        click and keeps it about half a page away from the edge it approaches:
        it scrolls back when the row comes within topMargin rows of the top or
        2 of the bottom.
    */
    static void selectAndKeepInView (juce::ListBox& list, int row, int topMargin);

protected:
    /** The row component that reports clicks at release; for refreshComponentForRow. */
    juce::Component* rowComponentFor (int row, juce::Component* existing);

    /** The static selectAndKeepInView on this list. */
    void selectAndKeepInView (int row, int topMargin)   { selectAndKeepInView (*this, row, topMargin); }

    /** A click on a row: the entry becomes the current patch, unless a
        sound is being imported from a patch.
    */
    void selectEntry (int row, int listType);

    PanelComponent frame;
    KVContext* context = nullptr;
    int frameExtraHeight = 0;
    PlayModel* playModel = nullptr;

private:
    class ReleaseClickRow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVListBox)
};
