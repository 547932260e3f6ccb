/*
 * Gives patch lists their framed layout, row painting and input handling. A row component selects
 * its row at mouse press and reports the click to the model at release, where a subclass can pass
 * it to selectEntry to change the play model's current patch. Arrow keys step that patch in the
 * play model directly. Change broadcasts lead back through refresh, which rereads the rows before
 * syncSelection marks the current one, so the list follows the play model instead of keeping a
 * current patch of its own.
 */
#include "KVListBox.h"

#include "base/KVContext.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"

using namespace juce;

namespace
{
    const Colour listAccent (0xff00aeff);
    const Colour halfAccent (0x7f00aeff);
    const Colour numberColour (0xff008000);
    const Colour nameColour (0xffd3d3d3);
    const Colour missingSoundColour (0xffff0000);

    /** The text cut with an ellipsis to the width, its baseline at 0.8 of the row. */
    void drawRowText (Graphics& g, const Font& font, const String& text, int x, int height, int maxWidth)
    {
        // Narrow rows get here with a negative width: a number edge of 33 in a row 40 wide leaves
        // 40 - 33 - 12 = -5 for the name, and nothing is drawn.
        if (maxWidth <= 0)
            return;

        GlyphArrangement glyphs;
        glyphs.addCurtailedLineOfText (font, text, (float) x, 0.8f * (float) height, (float) maxWidth, true);
        glyphs.draw (g);
    }
}

//==============================================================================
/** Covers a row and takes its mouse: the press selects the row at once, the
    release reports the click when it lies near enough to the row, and a drag
    starts from the selected rows as the framework's rows do.
*/
class KVListBox::ReleaseClickRow : public Component
{
public:
    explicit ReleaseClickRow (KVListBox& l) : owner (l)     { setInterceptsMouseClicks (true, false); }

    void mouseDown (const MouseEvent& e) override
    {
        dragging = false;

        if (isEnabled())
            owner.selectRowsBasedOnModifierKeys (row, e.mods, false);
    }

    void mouseDrag (const MouseEvent& e) override
    {
        auto* model = owner.getModel();

        // One press starts at most one drag; the flag stays set until the next press.
        if (model == nullptr || dragging || ! isEnabled() || ! e.mouseWasDraggedSinceMouseDown())
            return;

        // The drag carries the whole selection, which need not include this row: a modifier press
        // may just have deselected it. With nothing selected the description stays void and no
        // drag begins.
        const auto rows = owner.getSelectedRows();
        const auto description = rows.size() > 0 ? model->getDragSourceDescription (rows) : var();

        if (! (description.isVoid() || (description.isString() && description.toString().isEmpty())))
        {
            dragging = true;
            owner.startDragAndDrop (e, rows, description, true);
        }
    }

    void mouseUp (const MouseEvent& e) override
    {
        if (! isEnabled())
            return;

        // If the model gave no description, no drag began and the flag is still false, so a small
        // slide of the mouse still ends as a click.
        if (! dragging && isReleaseOnRow (e.getPosition(), getWidth(), getHeight()))
        {
            if (auto* model = owner.getModel())
                model->listBoxItemClicked (row, e);
        }
        else
        {
            // The end of a drag also comes here, not just a release too far off. The press has
            // already moved the selection, and the default handler refreshes so that syncSelection
            // can put it back.
            owner.rowClickReleasedAway();
        }
    }

    void mouseDoubleClick (const MouseEvent& e) override
    {
        if (isEnabled())
            if (auto* model = owner.getModel())
                model->listBoxItemDoubleClicked (row, e);
    }

    KVListBox& owner;
    int row = -1;
    bool dragging = false;
};

//==============================================================================
KVListBox::KVListBox (KVContext* contextToUse, int frameHeight, const String& name, int extraHeight)
    : ListBox ({}, nullptr),
      context (contextToUse),
      frameExtraHeight (extraHeight),
      playModel (contextToUse != nullptr ? contextToUse->getPlayModel() : nullptr)
{
    setColour (ListBox::backgroundColourId, Colour (0xff000000));
    setColour (ListBox::textColourId, nameColour);
    getVerticalScrollBar().setColour (ScrollBar::backgroundColourId, Colour (0xff303030));
    getVerticalScrollBar().setColour (ScrollBar::trackColourId, Colour (0xff000000));
    setName (name);

    frame.setSize (300, frameHeight);
    // Runs resized(), which sizes the frame from the list. With frameHeight 400 and 40 extra, the
    // list is 352 high and the frame 352 + 40 + 8 = 400 again.
    setSize (292, frameHeight - frameExtraHeight - 8);
}

KVListBox::~KVListBox() = default;

void KVListBox::addToParent (Component& parent)
{
    // The frame takes the list's position before the list moves: from (10, 20) the frame lies at
    // (10, 20) and the list at (14, 24). A second call would shift both by another 4 pixels.
    frame.setTopLeftPosition (getPosition());
    parent.addAndMakeVisible (frame);

    setTopLeftPosition (getPosition() + Point<int> (4, 4));
    parent.addAndMakeVisible (this);

    listPlaced();
}

void KVListBox::setHighlighted (bool shouldBeHighlighted)
{
    // Set before syncSelection, so that an override asking isHighlighted() gets the new state.
    frame.setHighlighted (shouldBeHighlighted);

    if (! shouldBeHighlighted)
        deselectAllRows();

    syncSelection();
}

void KVListBox::refresh()
{
    // Must precede syncSelection: the list ignores the selection of a row beyond the row count it
    // last read.
    updateContent();
    syncSelection();
    repaint();
}

void KVListBox::resized()
{
    ListBox::resized();
    frame.setSize (getWidth() + 8, getHeight() + frameExtraHeight + 8);
}

bool KVListBox::keyPressed (const KeyPress& key)
{
    // The framework's own key handling is not called, so the arrows move no selection here; the
    // mark moves when the list is next synchronised.
    if (key.isKeyCode (KeyPress::upKey))
    {
        if (playModel != nullptr)
            playModel->selectPreviousPatch();

        return true;
    }

    if (key.isKeyCode (KeyPress::downKey))
    {
        if (playModel != nullptr)
            playModel->selectNextPatch();

        return true;
    }

    // Only a song's entries can be removed from a list box; elsewhere the
    // key goes on to the window.
    if (key.isKeyCode (KeyPress::deleteKey))
    {
        if (playModel == nullptr || playModel->getClientListType() != songListType)
            return false;

        // The set is sorted, so with rows 2 and 5 selected only row 2 is removed. With none
        // selected the key is still consumed.
        const auto selected = getSelectedRows();

        if (! selected.isEmpty())
        {
            playModel->removeCurrentListEntry (selected[0]);
            repaint();
        }

        return true;
    }

    return false;
}

void KVListBox::changeListenerCallback (ChangeBroadcaster*)
{
    refresh();
}

//==============================================================================
Font KVListBox::rowFont (int height)
{
    // A row 20 high gets a 14 pixel font; the lower limit keeps the height above zero for a row
    // without height.
    return Font ("Arial", jlimit (0.1f, 10000.0f, 0.7f * (float) height), Font::plain);
}

int KVListBox::paintRowNumber (Graphics& g, const String& text, int width, int height)
{
    const auto font = rowFont (height);
    g.setFont (font);
    g.setColour (numberColour);
    drawRowText (g, font, text, 8, height, width - 10);

    // Measures the text but stops where the drawing was cut. In a row 200 wide, a number 25 wide
    // ends at 33, so the name starts at 43 and may run to 198.
    return 8 + jmin (font.getStringWidth (text), jmax (0, width - 10));
}

void KVListBox::paintRowLines (Graphics& g, int width, int height)
{
    g.setColour (listAccent);
    g.fillRect (0, 0, width, 1);
    g.fillRect (0, height - 1, width, 1);
}

void KVListBox::paintRowFill (Graphics& g, int width, int height)
{
    g.setColour (halfAccent);
    g.fillRect (0, 0, width, height);
}

void KVListBox::paintRowName (Graphics& g, const String& name, Colour colour, int numberEdge, int width, int height)
{
    const auto font = rowFont (height);
    g.setFont (font);
    g.setColour (colour);
    drawRowText (g, font, name, numberEdge + 10, height, width - numberEdge - 12);
}

void KVListBox::paintPatchRow (Graphics& g, int row, int width, int height, const PatchRow& content)
{
    // Texts go first, so the half-transparent fill of a current row tints them too. A row that is
    // only selected gets the lines alone.
    const int numberEdge = paintRowNumber (g, String (row + 1) + ". ", width, height);
    paintRowName (g, content.name, content.soundsLoaded ? nameColour : missingSoundColour, numberEdge, width, height);

    if (content.selected)
    {
        paintRowLines (g, width, height);

        if (content.current)
            paintRowFill (g, width, height);
    }
    else if (content.current)
    {
        paintRowFill (g, width, height);
        paintRowLines (g, width, height);
    }
}

bool KVListBox::isReleaseOnRow (Point<int> position, int rowWidth, int rowHeight)
{
    // Doubling both sides avoids rounding half of an odd height. For a height of 20, y may run
    // from -10 to 30.
    return position.x >= 0 && position.x < rowWidth
        && 2 * position.y >= -rowHeight && 2 * position.y <= 3 * rowHeight;
}

//==============================================================================
Component* KVListBox::rowComponentFor (int row, Component* existing)
{
    auto* rowComponent = dynamic_cast<ReleaseClickRow*> (existing);

    if (rowComponent == nullptr)
    {
        // The list hands over ownership of the old component, so one of another kind has to be
        // deleted here before it is replaced.
        delete existing;
        rowComponent = new ReleaseClickRow (*this);
    }

    // Components are reused for other rows as the list scrolls, so the number is set on every
    // call.
    rowComponent->row = row;
    return rowComponent;
}

void KVListBox::selectAndKeepInView (ListBox& list, int row, int topMargin)
{
    // May itself scroll, so the bar is read only afterwards.
    list.selectRow (row, false, true);

    auto& bar = list.getVerticalScrollBar();
    const double total = bar.getMaximumRangeLimit() - bar.getMinimumRangeLimit();
    const int rows = list.getModel() != nullptr ? list.getModel()->getNumRows() : 0;
    const int rowHeight = list.getRowHeight();

    if (total <= 0.0 || rows <= 0 || rowHeight <= 0)
        return;

    const double start = bar.getCurrentRangeStart();
    const double end = start + bar.getCurrentRangeSize();
    const int visibleHeight = list.getViewport() != nullptr ? list.getViewport()->getMaximumVisibleHeight() : list.getHeight();
    const int half = (visibleHeight / rowHeight) / 2;

    // Scroll positions become fractional rows. With 100 rows of 20 pixels, 400 visible and the
    // start at 1000, rows 50 to 70 show and half is 10. With a topMargin of 2, row 51 brings row
    // 41 into view; row 69 brings in row 79, while row 68 scrolls nothing.
    if ((double) row - start * rows / total < (double) topMargin)
        list.scrollToEnsureRowIsOnscreen (jmax (0, row - half));
    else if (end * rows / total - (double) row < 2.0)
        list.scrollToEnsureRowIsOnscreen (jmin (rows - 1, row + half));
}

void KVListBox::selectEntry (int row, int listType)
{
    if (playModel != nullptr && playModel->getSoundImportTarget() == 0)
        playModel->selectListEntry (row, listType, true);
}
