// The patch list box base over the real store and play model: its frame, the
// keys, the standard row, the rule that keeps the current row in view, and
// clicks reported at release.
#include "LibraryViewFixture.h"
#include "support/PatchRowListBox.h"

#include "patches/lists/SlottedRefPatchList.h"
#include "play/PatchChangeQueue.h"

namespace
{
    // Builds a left-button event whose position is also its press position, marked as a single
    // click without a drag. A release made with it therefore says nothing about where the press
    // was, so the list can judge a release only by the position given here, which is relative to
    // the target.
    juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<int> position)
    {
        const auto now = juce::Time::getCurrentTime();
        const auto p = position.toFloat();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, now, p, now, 1, false);
    }

    /** Equal but for the rounding of blending. */
    bool near (juce::Colour c, juce::uint32 expected)
    {
        const juce::Colour e (expected);
        // Compares red, green and blue separately and ignores alpha. With 0x7f expected, channel
        // values 0x7d to 0x81 pass.
        return std::abs (c.getRed() - e.getRed()) <= 2 && std::abs (c.getGreen() - e.getGreen()) <= 2
            && std::abs (c.getBlue() - e.getBlue()) <= 2;
    }

    // The colour tests leave gaps between them, so half-blended edges of letters may match none.
    // Red needs green below 80 and light grey needs it above 150, so one pixel can't count as
    // both.
    bool isRed (juce::Colour c)         { return c.getRed() > 180 && c.getGreen() < 80 && c.getBlue() < 80; }
    bool isLightGrey (juce::Colour c)   { return c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() > 150; }
    bool isGreen (juce::Colour c)       { return c.getGreen() > 80 && c.getRed() < 40 && c.getBlue() < 40; }

    /** Whether any pixel of the area has a colour the test accepts. */
    bool anyPixel (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> test)
    {
        // The right and bottom edges are exclusive: { 199, 0, 1, 22 } reads column 199 alone. An
        // empty area has no pixel to test and gives false, so an EXPECT_FALSE on one would pass
        // without checking anything.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (test (image.getPixelAt (x, y)))
                    return true;

        return false;
    }
}

// Fixture for the list box tests. A test usually picks the current entry with playFrom, makes a
// list inside the parent component, then drives it by keys, mouse events or a direct change of the
// client data. It reads the outcome from the selection, the painted pixels or the play model's
// queue, which holds changes until applyQueuedChanges or discardPatchChanges is called.
class KVListBoxTest : public LibraryViewFixture
{
protected:
    void SetUp() override
    {
        LibraryViewFixture::SetUp();
        parent.setSize (400, 600);
    }

    /** A list of that type in the parent, refreshed by the current-list broadcaster. */
    std::unique_ptr<PatchRowListBox> makeList (int listType)
    {
        auto list = std::make_unique<PatchRowListBox> (processor.get(), listType, playModel().currentListBroadcaster);
        list->addToParent (parent);
        return list;
    }

    // playFrom, appendToSong and the client data address a song by its index among the user lists,
    // so tests resolve the name here instead of fixing a number.
    int songIndex (const juce::String& name)    { return store().getUserLists().indexOf (store().findUserList (name)); }

    /** The queued changes as "kind value extra" texts. */
    juce::StringArray queued()
    {
        // One text per queued change, in queue order, so a test can compare kind, value, extra and
        // order in a single string. A change of kind 1, value 0 and extra -1 reads "1 0 -1".
        juce::StringArray items;

        for (auto& item : playModel().getQueuedChanges())
            items.add (juce::String (item.kind) + " " + juce::String (item.value) + " " + juce::String (item.extra));

        return items;
    }

    /** The component that takes the mouse on a row (the list's row component for it). */
    static juce::Component& rowTarget (juce::ListBox& list, int row)
    {
        // A ListBox has row components just for the rows around its visible part, so this can be
        // null for a row scrolled away. The function returns a reference and so can't use a fatal
        // ASSERT; it records the failure and falls back to the list to keep the caller from
        // dereferencing null.
        auto* rowComponent = list.getComponentForRowNumber (row);
        EXPECT_NE (rowComponent, nullptr);
        return rowComponent != nullptr ? *rowComponent : list;
    }

    // Paints a row straight through the model, without a window or scrolling. The default size is
    // the list's 292 pixel width and a 22 pixel row, and the opaque black underneath gives
    // translucent marks a known colour to blend with.
    static juce::Image paintRow (juce::ListBoxModel& model, int row, bool selected, int width = 292, int height = 22)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        model.paintListBoxItem (row, g, width, height, selected);
        return image;
    }

    // A fixture member, so it is still alive when the lists held by a test body are destroyed at
    // the end of that body.
    juce::Component parent;
};

TEST_F (KVListBoxTest, StoreListsAreNamedByTheirListType)
{
    // Type 3 stands for whichever song the client is playing from, so a song has to be current
    // before the table can expect "Rehearsal" for it.
    playFrom (songListType, songIndex ("Rehearsal"), 0);

    struct Case { int type; const char* storeName; const char* displayName; int slots; };
    const Case cases[] = {
        { 0, "Factory List",           "Factory Patches",       0 },
        { 1, "Master List",            "Master List",           0 },
        { 2, "Favorites List",         "User Patches",          2048 },
        { 3, "Rehearsal",              "Rehearsal",             0 },
        { 4, "Factory Hardware List",  "Factory Hardware",      0 },
        { 5, "Favorite Hardware List", "User Hardware Patches", 240 },
        { 6, "RK-4 Patches",           "Hardware Patches",      240 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        auto* list = store().getList (c.type, client());
        // Fatal, because the next line dereferences the list. It ends the whole test, not just
        // this case.
        ASSERT_NE (list, nullptr);
        EXPECT_EQ (list->getListName(), c.storeName);
        EXPECT_EQ (playModel().getListDisplayName (c.type), c.displayName);

        // Lists that aren't slotted fail the cast and count as 0 slots, so a single column checks
        // both the kind of list and its capacity.
        auto* slotted = dynamic_cast<SlottedRefPatchList*> (list);
        EXPECT_EQ (slotted != nullptr ? slotted->getSlotCount() : 0, c.slots);
    }

    // No library chosen: type 7 resolves to nothing and is shown by its generic name.
    EXPECT_EQ (store().getList (7, client()), nullptr);
    EXPECT_EQ (playModel().getListDisplayName (7), "Current Library");
}

TEST_F (KVListBoxTest, FrameIsASiblingBehindTheListAndFollowsItsSize)
{
    struct Case { int frameHeight, extra; };

    // The list is 8 pixels smaller than the frame both ways, and the extra height comes off as
    // well: 524 - 0 - 8 = 516 rows of pixels in the first case, 455 - 32 - 8 = 415 in the second.
    for (auto c : { Case { 524, 0 }, Case { 455, 32 } })
    {
        SCOPED_TRACE (c.extra);
        juce::Component holder;
        PatchRowListBox list (processor.get(), songListType, playModel().currentListBroadcaster, c.frameHeight, c.extra);

        EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (0, 0, 292, c.frameHeight - c.extra - 8));
        EXPECT_EQ (list.getFrame().getBounds(), juce::Rectangle<int> (0, 0, 300, c.frameHeight));

        // A position set before the list has a parent is taken as the frame's corner. addToParent
        // then moves the list in by the 4 pixel border, from (10, 20) to (14, 24).
        list.setTopLeftPosition (10, 20);
        list.addToParent (holder);

        EXPECT_EQ (list.getFrame().getParentComponent(), &holder);
        EXPECT_EQ (list.getParentComponent(), &holder);
        // JUCE paints children in index order, so the lower index puts the frame behind the list.
        // In front, it would cover the rows.
        EXPECT_LT (holder.getIndexOfChildComponent (&list.getFrame()), holder.getIndexOfChildComponent (&list));
        EXPECT_EQ (list.getFrame().getPosition(), juce::Point<int> (10, 20));
        EXPECT_EQ (list.getPosition(), juce::Point<int> (14, 24));

        // Resizing goes from the list to the frame: 200 x 300 becomes 208 x 308, or 208 x 340 with
        // the extra 32, and the frame's corner stays where it was.
        list.setSize (200, 300);
        EXPECT_EQ (list.getFrame().getBounds(), juce::Rectangle<int> (10, 20, 208, 308 + c.extra));
    }
}

// Arrow keys queue a step of -1 or 1 from the current patch and need no selected row. Delete acts
// on the song at once and leaves the queue empty; in a song it is consumed even when no row is
// selected.
TEST_F (KVListBoxTest, ArrowsStepTheCurrentPatchAndDeleteRemovesOnlyFromASong)
{
    struct Case
    {
        const char* what;
        int listType;
        int keyCode;
        int selectedRow;            // -1: no row selected
        bool consumed;
        const char* queuedChange;   // empty: nothing queued
        int songSizeAfter;          // of "Live Set"
    };

    const Case cases[] = {
        { "up with no selection",            favoritesListType, juce::KeyPress::upKey,     -1, true,  "1 0 -1", 3 },
        { "down with no selection",          favoritesListType, juce::KeyPress::downKey,   -1, true,  "1 0 1",  3 },
        { "delete in a song",                songListType,      juce::KeyPress::deleteKey,  1, true,  "",       2 },
        { "delete in a song, nothing chosen", songListType,     juce::KeyPress::deleteKey, -1, true,  "",       3 },
        { "delete outside a song",           favoritesListType, juce::KeyPress::deleteKey,  1, false, "",       3 },
        { "page down is not the list's",     favoritesListType, juce::KeyPress::pageDownKey, 1, false, "",      3 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int song = songIndex ("Live Set");
        const juce::StringArray liveSet { "Alpha Lead", "Bass Pad", "Choir Wash" };

        // Each case starts from the full song.
        store().getUserLists()[song]->clear();
        for (auto& name : liveSet)
            store().appendToSong (song, name);

        // The song index is passed for a song list and -1 for other types. Applying the changes
        // straight away empties the queue, which the assertion below relies on.
        playFrom (c.listType, c.listType == songListType ? song : -1, 0);
        applyQueuedChanges();

        auto list = makeList (c.listType);
        // A new list may already have the current row selected, so the selection is cleared before
        // the case makes its own.
        list->deselectAllRows();
        if (c.selectedRow >= 0)
            list->selectRow (c.selectedRow);

        ASSERT_TRUE (queued().isEmpty());
        EXPECT_EQ (list->keyPressed (juce::KeyPress (c.keyCode)), c.consumed);
        EXPECT_EQ (queued().joinIntoString (" | "), c.queuedChange);

        auto* liveSetList = store().getUserLists()[song];
        EXPECT_EQ (liveSetList->size(), c.songSizeAfter);
        // The size alone doesn't tell which entry went. Row 1 of the song is "Bass Pad", so that
        // name must be gone.
        if (c.songSizeAfter == 2)
            { EXPECT_FALSE (liveSetList->getNames().contains ("Bass Pad")); }

        // Covers the two keys that are refused while row 1 is selected. ListBox's own page down
        // would move the selection, so finding row 1 still selected shows that the key was not
        // passed on to it.
        if (c.selectedRow >= 0 && c.songSizeAfter == 3)
            { EXPECT_TRUE (list->isRowSelected (c.selectedRow)) << "the framework's own keys do not run"; }

        // Drops the step queued by an arrow key; otherwise the next case would apply it when it
        // sets up its own starting point.
        playModel().discardPatchChanges();
    }
}

TEST_F (KVListBoxTest, StandardRowShowsNumberNameAndMarks)
{
    struct Case
    {
        const char* what;
        bool selected, current;
        juce::uint32 topLine, rightEdgeMiddle;
    };

    const juce::uint32 accent = 0xff00aeff, black = 0xff000000;
    // The expected colour is computed with JUCE's own blending: accent at alpha 0x7f over black is
    // roughly half of each channel. Blending the same accent over an opaque accent leaves it as it
    // was, so the selected current row keeps a full accent line.
    const auto halfAccentOverBlack = juce::Colours::black.overlaidWith (juce::Colour (0x7f00aeff)).getARGB();

    const Case cases[] = {
        { "plain row",                 false, false, black,  black },
        { "selected row",              true,  false, accent, black },
        { "current row",               false, true,  accent, halfAccentOverBlack },
        { "selected current row",      true,  true,  juce::Colours::black.overlaidWith (juce::Colour (accent)).overlaidWith (juce::Colour (0x7f00aeff)).getARGB(),
                                                     halfAccentOverBlack },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Image image (juce::Image::ARGB, 292, 22, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            KVListBox::paintPatchRow (g, 0, 292, 22, { "Alpha Lead", true, c.selected, c.current });
        }

        // x 290 lies in the right margin, clear of the text. Rows 0 and 21 are the first and last
        // of the 22, where the lines are; row 11 shows whether the space between them is tinted,
        // which happens for the current row and not for a merely selected one.
        EXPECT_TRUE (near (image.getPixelAt (290, 0), c.topLine)) << image.getPixelAt (290, 0).toString();
        EXPECT_TRUE (near (image.getPixelAt (290, 21), c.topLine));
        EXPECT_TRUE (near (image.getPixelAt (290, 11), c.rightEdgeMiddle)) << image.getPixelAt (290, 11).toString();
    }

    // A name far longer than the row is cut before the row's right margin.
    juce::Image longName (juce::Image::ARGB, 200, 22, true);
    {
        juce::Graphics g (longName);
        g.fillAll (juce::Colours::black);
        // Forty times "Wide " makes 200 characters, far too many for a row 200 pixels wide, so the
        // name must be cut.
        KVListBox::paintPatchRow (g, 99, 200, 22, { juce::String::repeatedString ("Wide ", 40), true, false, false });
    }

    EXPECT_TRUE (anyPixel (longName, { 0, 0, 40, 22 }, isGreen)) << "the number text";
    EXPECT_TRUE (anyPixel (longName, { 40, 0, 150, 22 }, isLightGrey));
    // Checks the last pixel column by brightness rather than by exact black, which tolerates faint
    // blending but not letters.
    EXPECT_FALSE (anyPixel (longName, { 199, 0, 1, 22 }, [] (juce::Colour c) { return c.getBrightness() > 0.2f; }));
}

TEST_F (KVListBoxTest, NameIsRedWhenASoundOfThePatchDidNotLoad)
{
    // Entry 0 is current, so rows 1 and 3, painted below, carry no accent marks and differ in the
    // colour of their names.
    playFrom (favoritesListType, -1, 0);
    auto list = makeList (favoritesListType);

    // User patch slots: Bass Pad (all sounds loaded) and Drone (one sound failed).
    auto loaded = paintRow (*list, 1, false);
    auto failed = paintRow (*list, 3, false);

    EXPECT_TRUE (anyPixel (loaded, { 30, 0, 150, 22 }, isLightGrey));
    EXPECT_FALSE (anyPixel (loaded, { 0, 0, 292, 22 }, isRed));
    EXPECT_TRUE (anyPixel (failed, { 30, 0, 150, 22 }, isRed));
    // Without any light grey in the name's area, the whole name is red and not just a part of it.
    EXPECT_FALSE (anyPixel (failed, { 30, 0, 150, 22 }, isLightGrey));

    // The current entry (row 0) is marked; the others are not.
    EXPECT_EQ (paintRow (*list, 0, false).getPixelAt (290, 0).getARGB(), 0xff00aeff);
    EXPECT_EQ (loaded.getPixelAt (290, 0).getARGB(), 0xff000000);
}

TEST_F (KVListBoxTest, CurrentRowStaysAboutHalfAPageFromTheEdgeItApproaches)
{
    // A song of 100 entries.
    auto* hundred = store().createUserList ("Hundred");
    const int song = store().getUserLists().indexOf (hundred);
    // The three names repeat through the song, so entries 0, 3, 6 and so on are the same patch.
    // The list must find its current row by entry index, since a name would match many rows.
    for (int i = 0; i < 100; ++i)
        store().appendToSong (song, userPatchNames()[i % 3]);

    playFrom (songListType, song, 0);
    auto list = makeList (songListType);
    ASSERT_EQ (list->getNumRows(), 100);

    const int rowHeight = list->getRowHeight();
    const int visibleHeight = list->getViewport()->getMaximumVisibleHeight();
    // Whole rows in view, halved with integer division: 22 or 23 rows both give 11.
    const int half = (visibleHeight / rowHeight) / 2;
    ASSERT_EQ (half, 11);

    auto topRow = [&] { return list->getViewport()->getViewPositionY() / rowHeight; };
    // The last row that is completely visible. Unscrolled, with room for 23 rows, this is 23 - 1 =
    // 22.
    auto bottomRow = [&] { return (list->getViewport()->getViewPositionY() + visibleHeight) / rowHeight - 1; };

    // Moves the current entry by writing the client data directly, without a click or a queued
    // change, then refreshes the list by hand. Exactly one row may be selected afterwards, so the
    // previous one must have been released.
    auto syncTo = [&] (int entry)
    {
        store().setClientData (client(), { songListType, song, entry });
        list->refresh();
        EXPECT_TRUE (list->isRowSelected (entry));
        EXPECT_EQ (list->getNumSelectedRows(), 1);
    };

    // Walking down: the row that reaches the bottom edge is pulled up to half a page.
    syncTo (10);
    EXPECT_EQ (topRow(), 0) << "a row well inside the page scrolls nothing";
    syncTo (30);
    // Row 30 starts below the page, so the list scrolls until 11 more rows follow it and row 41 is
    // the last in view.
    EXPECT_EQ (bottomRow(), 30 + half);

    // Walking up: a row at the top edge is pulled down to half a page.
    const int top = topRow();
    syncTo (top);
    // The old top row was near 20, so moving up by 11 still stays clear of row 0 and the end of
    // the list doesn't affect the result.
    EXPECT_EQ (topRow(), top - half);

    // Near the ends the list stops at its first and last rows.
    syncTo (99);
    // Half a page past row 99 would be row 110, which doesn't exist, so the scrolling stops with
    // row 99 at the bottom.
    EXPECT_EQ (bottomRow(), 99);
    syncTo (2);
    // Eleven rows above either entry 2 or entry 0 would be negative, so the view has to rest at
    // the top.
    syncTo (0);
    EXPECT_EQ (topRow(), 0);
}

TEST_F (KVListBoxTest, SwitchingTheHighlightOffDeselectsUntilTheCurrentEntryChanges)
{
    playFrom (favoritesListType, -1, 1);
    auto list = makeList (favoritesListType);
    list->setHighlighted (true);
    EXPECT_TRUE (list->getFrame().isHighlighted());
    EXPECT_TRUE (list->isRowSelected (1));

    list->setHighlighted (false);
    EXPECT_FALSE (list->getFrame().isHighlighted());
    EXPECT_EQ (list->getNumSelectedRows(), 0) << "this list selects again only when the entry changed";

    // The entry moves from 1 to 2 while the highlight is still off, which shows that the changed
    // entry brings the selection back, not the highlight.
    store().setClientData (client(), { favoritesListType, -1, 2 });
    list->refresh();
    EXPECT_TRUE (list->isRowSelected (2));

    // Another list becomes current: nothing stays selected.
    store().setClientData (client(), { factoryListType, -1, 0 });
    list->refresh();
    EXPECT_EQ (list->getNumSelectedRows(), 0);
}

// A press selects the row but queues nothing; the release decides. It counts from half a row above
// the row's top to half a row below its bottom, both limits included, and within the row's width.
// For a height of 22 that is y -11 to 33, so -12 and 34 are refused.
TEST_F (KVListBoxTest, ClickIsReportedAtReleaseNearTheRowOnly)
{
    playFrom (favoritesListType, -1, 0);
    auto list = makeList (favoritesListType);
    // Valid x positions run from 0 to w - 1, so a release at x = w is the first one outside on the
    // right.
    const int h = list->getRowHeight(), w = rowTarget (*list, 2).getWidth();

    struct Case { const char* what; juce::Point<int> release; bool reported; };
    const Case cases[] = {
        { "on the row",                          { 20, h / 2 },          true },
        { "half a row above",                    { 20, -h / 2 },         true },
        { "more than half a row above",          { 20, -h / 2 - 1 },     false },
        { "one and a half rows below its top",   { 20, 3 * h / 2 },      true },
        { "further below",                       { 20, 3 * h / 2 + 1 },  false },
        { "right of the row",                    { w, h / 2 },           false },
        { "left of the row",                     { -1, h / 2 },          false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        list->clickedRows.clear();
        // Fetched again for each case, because a ListBox may reuse or replace its row components
        // when it updates.
        auto& target = rowTarget (*list, 2);

        target.mouseDown (mouseEventAt (target, { 20, h / 2 }));
        EXPECT_TRUE (list->isRowSelected (2)) << "the press selects at once";
        EXPECT_TRUE (queued().isEmpty()) << "the press changes no patch";

        target.mouseUp (mouseEventAt (target, c.release));
        EXPECT_EQ (list->clickedRows.contains (2), c.reported);
        // A reported click queues two changes in this fixed order. A refused release must queue
        // neither of them.
        EXPECT_EQ (queued().joinIntoString (" | "), c.reported ? "2 1 0 | 3 0 2" : "");

        // The changes are dropped, not applied, so entry 0 stays current. If row 2 became current,
        // later clicks on it would queue nothing.
        playModel().discardPatchChanges();
    }

    // A reported click does switch the patch.
    auto& target = rowTarget (*list, 1);
    target.mouseDown (mouseEventAt (target, { 20, h / 2 }));
    target.mouseUp (mouseEventAt (target, { 20, h / 2 }));
    // The click has just queued the changes; the current patch and entry move when the queue is
    // applied.
    applyQueuedChanges();
    ASSERT_NE (playModel().getCurrentPatch(), nullptr);
    EXPECT_EQ (playModel().getCurrentPatch()->getName(), "Bass Pad");
    EXPECT_EQ (currentEntry(), 1);
}

TEST_F (KVListBoxTest, NoPatchChangeWhileASoundIsImportedOrForTheCurrentRow)
{
    playFrom (favoritesListType, -1, 0);
    auto list = makeList (favoritesListType);
    const int h = list->getRowHeight();

    auto click = [&] (int row)
    {
        auto& target = rowTarget (*list, row);
        target.mouseDown (mouseEventAt (target, { 20, h / 2 }));
        target.mouseUp (mouseEventAt (target, { 20, h / 2 }));
    };

    // Any of these import targets holds back the patch change, yet the click itself is still
    // reported, so code that picks a patch for the import can use it.
    for (int importTarget : { 1, 4, 5 })
    {
        SCOPED_TRACE (importTarget);
        playModel().setSoundImportTarget (importTarget);
        click (2);
        EXPECT_TRUE (list->clickedRows.contains (2));
        EXPECT_TRUE (queued().isEmpty());
    }

    // With the target back at 0, importing no longer holds back the change, so the empty queue
    // after clicking row 0 comes from that row being current already.
    playModel().setSoundImportTarget (0);
    click (0);
    EXPECT_TRUE (queued().isEmpty()) << "the row is the current patch already";

    // The counter-check: the same click that queued nothing during an import now does, so the
    // empty queues above weren't caused by clicks that failed to arrive.
    click (2);
    EXPECT_FALSE (queued().isEmpty());
}
