// The library tree over the real store and play model: its items and their
// open state, the library click's queued changes, the uninstall menu and
// question with the files it deletes, and the patch rows' click, release
// debounce, drop on release and keys.
#include "LibraryViewFixture.h"

#include "base/AppSettings.h"
#include "play/PatchChangeQueue.h"
#include "support/ManualClock.h"
#include "ui/library/trees/LibraryItem.h"
#include "ui/library/trees/LibraryPatchItem.h"
#include "ui/library/trees/LibraryPatchItemField.h"
#include "ui/library/trees/LibraryTreeView.h"

namespace
{
    /** A drop target that records what is dropped on it. */
    struct RecordingTarget : juce::Component, juce::DragAndDropTarget
    {
        // Both conditions must hold: the description has to be a string, since itemDropped records
        // it as text, and the flag lets a test make the target refuse a drag that would otherwise
        // qualify.
        bool isInterestedInDragSource (const SourceDetails& details) override  { return interested && details.description.isString(); }
        void itemDropped (const SourceDetails& details) override
        {
            dropped.add (details.description.toString());
            sources.add (details.sourceComponent.get());
        }

        bool interested = true;
        juce::StringArray dropped;
        juce::Array<juce::Component*> sources;
    };

    // The component is both the event's target and its originator, so positions are local to it.
    // Both times are the default juce::Time, so the events say nothing about when they happened;
    // the row tests move time with ManualClock instead.
    juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<int> position, juce::ModifierKeys mods,
                                 int clicks = 1)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), mods,
                                 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, juce::Time(),
                                 position.toFloat(), juce::Time(), clicks, false);
    }

    // Flattens each queued change to "kind value extra", for example "1 0 -1", in queue order.
    // Comparing the result with an expected array therefore checks the number, the order and the
    // content of the changes at once.
    juce::StringArray queuedChanges (PlayModel& playModel)
    {
        juce::StringArray queued;
        for (auto& item : playModel.getQueuedChanges())
            queued.add (juce::String (item.kind) + " " + juce::String (item.value) + " " + juce::String (item.extra));
        return queued;
    }
}

class LibraryTreeViewTest : public LibraryViewFixture
{
protected:
    void SetUp() override
    {
        // The base must run first: it makes the processor and seeds the store that the following
        // lines use.
        LibraryViewFixture::SetUp();

        // The factory library and one installed library, "Studio Kit".
        store().fillLibraryFromFactoryList ("Factory Patches");
        auto* studio = store().createLibrary ("Studio Kit");
        ASSERT_NE (studio, nullptr);
        // The order matters to the tests: "Bass Pad" is entry 1, which the patch row tests use,
        // and "Drone" is entry 2.
        for (auto& name : { "Alpha Lead", "Bass Pad", "Drone" })
            studio->add (name, false);

        // Built after both libraries exist, so this one rebuild shows them. A library added later
        // needs another rebuild, which addLibrary does.
        tree = std::make_unique<LibraryTreeView> (processor.get(), "Libraries");
        tree->rebuild();
        settingsFolder = juce::File (processor->getAppSettings()->getSettingsFolder());
    }

    void TearDown() override
    {
        // The tree was given the processor's pointer, so it has to go before the base takes the
        // processor down.
        tree.reset();
        LibraryViewFixture::TearDown();
    }

    // The position in the store's library list, which is what client data and the queued library
    // change carry as the set index. It is looked up on each call because adding or removing
    // libraries can shift it.
    int libraryIndex (const juce::String& name)
    {
        return store().getLibraryLists().indexOf (store().findLibrary (name));
    }

    // Searches the root's direct children by unique name and gives nullptr when none matches.
    // Callers fetch the item anew after a rebuild and do not hold on to an earlier pointer.
    LibraryItem* libraryItem (const juce::String& name)
    {
        auto* root = tree->getRootItem();
        for (int i = 0; i < root->getNumSubItems(); ++i)
            if (root->getSubItem (i)->getUniqueName() == name)
                return dynamic_cast<LibraryItem*> (root->getSubItem (i));
        return nullptr;
    }

    // Calls the item directly, so the position plays no part and the modifiers alone tell the
    // clicks apart. A failed assertion here leaves this helper but not the calling test.
    void clickLibrary (const juce::String& name, juce::ModifierKeys mods)
    {
        auto* item = libraryItem (name);
        ASSERT_NE (item, nullptr);
        item->itemClicked (mouseEvent (*tree, {}, mods));
    }

    // Pumping after the discard lets messages already under way arrive now, so that they do not
    // fall into the next case's checks.
    void clearQueue()
    {
        playModel().discardPatchChanges();
        pumpMessages (10);
    }

    /** A library of that name with one entry, installed from no file. */
    void addLibrary (const juce::String& name)
    {
        auto* library = store().createLibrary (name);
        ASSERT_NE (library, nullptr);
        library->add ("Bass Pad", false);
        tree->rebuild();
    }

    // The parent folder is created first because a planted file may sit in a folder that does not
    // exist yet, such as "sub" for "sub/y". Returning the file lets a caller plant and keep it in
    // one expression.
    static juce::File plant (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("library");
        return file;
    }

    std::unique_ptr<LibraryTreeView> tree;
    juce::File settingsFolder;
};

//==============================================================================
TEST_F (LibraryTreeViewTest, ShowsTheLibrariesAndKeepsTheirOpenStateInTheFlags)
{
    ASSERT_NE (libraryItem ("Factory Patches"), nullptr);
    ASSERT_NE (libraryItem ("Studio Kit"), nullptr);
    EXPECT_FALSE (libraryItem ("Studio Kit")->isOpen());

    // Opening the item has to write through to the library's flag in the store, because that flag
    // is what a rebuild restores the state from.
    libraryItem ("Studio Kit")->setOpen (true);
    EXPECT_TRUE (store().findLibrary ("Studio Kit")->isOpen());
    ASSERT_EQ (libraryItem ("Studio Kit")->getNumSubItems(), 3);
    EXPECT_EQ (libraryItem ("Studio Kit")->getSubItem (2)->getUniqueName(), "Drone");
    // 24 is the height in force before setRowHeight is called; the last check below sees the new
    // one.
    EXPECT_EQ (libraryItem ("Studio Kit")->getItemHeight(), 24);

    tree->rebuild();
    EXPECT_TRUE (libraryItem ("Studio Kit")->isOpen());
    EXPECT_FALSE (libraryItem ("Factory Patches")->isOpen());

    libraryItem ("Studio Kit")->setOpen (false);
    EXPECT_FALSE (store().findLibrary ("Studio Kit")->isOpen());

    // The client's current library is opened by every rebuild.
    store().setClientData (client(), { libraryListType, libraryIndex ("Factory Patches"), 0 });
    tree->setRowHeight (30);
    tree->rebuild();
    EXPECT_TRUE (libraryItem ("Factory Patches")->isOpen());
    // "Studio Kit" was closed above and is not the current library, so the rebuild must leave it
    // closed.
    EXPECT_FALSE (libraryItem ("Studio Kit")->isOpen());
    EXPECT_EQ (libraryItem ("Factory Patches")->getSubItem (0)->getItemHeight(), 30);
}

TEST_F (LibraryTreeViewTest, ClicksOnALibraryByButtonAndCtrl)
{
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const auto ctrlLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const auto middle = juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier);
    const auto studio = juce::String (libraryIndex ("Studio Kit"));

    struct Case { const char* library; juce::ModifierKeys mods; juce::StringArray queued; bool menu; };
    // A plain left click queues two changes in this order, the second ending in the library's
    // index: with "Studio Kit" at index 1 they would be "2 7 0" and "6 0 1". Right click and ctrl
    // with left are the menu clicks and queue nothing, and the middle button does neither.
    const Case cases[] = {
        { "Studio Kit",      left,     { "2 7 0", "6 0 " + studio }, false },
        { "Factory Patches", left,     { "2 7 0", "6 0 " + juce::String (libraryIndex ("Factory Patches")) }, false },
        { "Studio Kit",      right,    {}, true },
        { "Studio Kit",      ctrlLeft, {}, true },
        { "Factory Patches", right,    {}, false },    // the factory library is never uninstalled
        { "Factory Patches", ctrlLeft, {}, false },
        { "Studio Kit",      middle,   {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.library) + " " + juce::String (c.mods.getRawFlags()));
        // The queue and the recorded menus carry over between rows of the table, so both are
        // emptied to count this click's effects alone.
        clearQueue();
        presenter.menus.clear();

        clickLibrary (c.library, c.mods);   // the menu is dismissed

        EXPECT_EQ (queuedChanges (playModel()), c.queued);
        ASSERT_EQ (presenter.menus.size(), c.menu ? 1u : 0u);
        if (c.menu)
        {
            EXPECT_EQ (presenter.menus[0], juce::StringArray ("Uninstall Library"));
        }
        // Dismissing the menu must end the matter: no question follows and the library is still in
        // the store.
        EXPECT_TRUE (presenter.questions.empty());
        EXPECT_NE (store().findLibrary (c.library), nullptr);
    }
}

TEST_F (LibraryTreeViewTest, UninstallDeletesTheLibraryFileOrElseItsPatchesFile)
{
    // The first three flags set up the case and the last three give what must remain. With both
    // files present only the .kvlib goes and .patches stays; .patches is deleted only when there
    // is no .kvlib. With neither file the library still leaves the store.
    struct Case { const char* what; bool kvlib, patches, confirmed; bool kvlibLeft, patchesLeft, libraryLeft; };
    const Case cases[] = {
        { "both files",        true,  true,  true,  false, true,  false },
        { "only .patches",     false, true,  true,  false, false, false },
        { "no file",           false, false, true,  false, false, false },
        { "cancelled",         true,  true,  false, true,  true,  true  },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        addLibrary ("Road Case");
        const auto kvlib = settingsFolder.getChildFile ("Road Case.kvlib");
        const auto patches = settingsFolder.getChildFile ("Road Case.patches");
        if (c.kvlib)    plant (kvlib);
        if (c.patches)  plant (patches);
        ui.posted.clear();
        presenter.questions.clear();

        // Both answers are scripted before the click, because the menu and the question run inside
        // it: the checks follow without any messages being pumped.
        presenter.answerMenuWith (1);
        presenter.answerWith (c.confirmed ? "Uninstall" : "Cancel");
        clickLibrary ("Road Case", juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));

        ASSERT_EQ (presenter.questions.size(), 1u);
        EXPECT_EQ (presenter.questions[0].title, "Uninstall Patch Library");
        EXPECT_EQ (presenter.questions[0].message, "Are you sure you want to uninstall Road Case?");
        EXPECT_EQ (presenter.questions[0].buttons, juce::StringArray ("Uninstall", "Cancel"));

        EXPECT_EQ (kvlib.existsAsFile(), c.kvlibLeft);
        EXPECT_EQ (patches.existsAsFile(), c.patchesLeft);
        EXPECT_EQ (store().findLibrary ("Road Case") != nullptr, c.libraryLeft);
        // The patch manager is told to close after a confirmed uninstall, even when there was no
        // file to delete; a cancelled one posts nothing.
        EXPECT_EQ (ui.posted, c.confirmed ? juce::StringArray ("closePatchManager") : juce::StringArray());
        EXPECT_NE (store().findLibrary ("Studio Kit"), nullptr);

        // The first case leaves its .patches file and the cancelled one leaves the library and
        // both files, so everything is removed to keep the cases independent.
        store().removeLibrary ("Road Case");
        kvlib.deleteFile();
        patches.deleteFile();
    }
}

TEST_F (LibraryTreeViewTest, UninstallNeverDeletesOutsideTheSettingsFolder)
{
    // A name that leaves the folder as it is falls back to its legal form,
    // which stays in it; a plain name with characters a legal name drops is
    // still found as it is.
    struct Case { const char* name; juce::File outside; const char* ownFile; };
    // Each row pairs a library name with the file its raw name would reach and the file that
    // should be deleted instead. For "../x" the raw path is x.kvlib beside the settings folder,
    // while its legal form is "..x.kvlib" inside it. The third row does the same with a .patches
    // file. An empty outside file means that the name does not leave the folder.
    const Case cases[] = {
        { "../x",        settingsFolder.getSiblingFile ("x.kvlib"),                         "..x.kvlib" },
        { "sub/y",       settingsFolder.getChildFile ("sub").getChildFile ("y.kvlib"),      "suby.kvlib" },
        { "../w",        settingsFolder.getSiblingFile ("w.patches"),                       "..w.patches" },
        { "Rock, Vol 1", {},                                                                "Rock, Vol 1.kvlib" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        addLibrary (c.name);
        if (c.outside != juce::File())
            plant (c.outside);
        // The file inside the folder is planted for every row, so the test also shows that the
        // uninstall found its proper file and did not merely do nothing.
        const auto own = plant (settingsFolder.getChildFile (c.ownFile));

        presenter.answerMenuWith (1);
        presenter.answerWith ("Uninstall");
        clickLibrary (c.name, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));

        if (c.outside != juce::File())
        {
            EXPECT_TRUE (c.outside.existsAsFile());
        }
        EXPECT_FALSE (own.existsAsFile());
        EXPECT_EQ (store().findLibrary (c.name), nullptr);
        c.outside.deleteFile();
    }

    // Planting the "sub/y" file created this folder, and deleting the file alone would leave it
    // behind.
    settingsFolder.getChildFile ("sub").deleteRecursively();
}

TEST_F (LibraryTreeViewTest, RevealsTheCurrentPatchOfTheCurrentLibrary)
{
    // Forty entries make the list long enough to need scrolling, and only entry 30 is called
    // "Drone", so the name check below proves that the right entry is playing.
    auto* long_ = store().createLibrary ("Long Set");
    ASSERT_NE (long_, nullptr);
    for (int i = 0; i < 40; ++i)
        long_->add (i == 30 ? "Drone" : "Bass Pad", false);

    playFrom (libraryListType, libraryIndex ("Long Set"), 30);
    ASSERT_EQ (playModel().getCurrentPatch()->getName(), "Drone");

    // Starting from the top means that a position above zero later can only come from the reveal.
    tree->getViewport()->setViewPosition (0, 0);

    // A broadcast rebuilds the tree, which opens the current library, and
    // then reveals the patch.
    playModel().currentPatchBroadcaster.sendChangeMessage();
    // Change messages are delivered asynchronously, so the rebuild and the reveal happen while
    // messages are pumped. The item is looked up after this for the same reason.
    pumpMessages (50);
    auto* drone = libraryItem ("Long Set")->getSubItem (30);
    ASSERT_NE (drone, nullptr);

    // Passing false gives the position within the whole tree and not within the visible part,
    // which makes it comparable with the viewport's position.
    const auto rows = drone->getItemPosition (false);
    auto* viewport = tree->getViewport();
    EXPECT_GT (viewport->getViewPositionY(), 0);
    // One full row must be visible above the patch and one below it. With 24 px rows the view has
    // to start at least 24 px above the patch's row and end at least 24 px below it.
    EXPECT_GE (rows.getY() - rows.getHeight(), viewport->getViewPositionY());
    EXPECT_LE (rows.getBottom() + rows.getHeight(), viewport->getViewPositionY() + viewport->getViewHeight());
}

//==============================================================================
class LibraryPatchRowTest : public LibraryTreeViewTest
{
protected:
    void SetUp() override
    {
        LibraryTreeViewTest::SetUp();
        window.setSize (600, 400);
        // The row component is made directly for entry 1 and is not taken from the tree, so its
        // mouse and key handlers can be called without opening the library.
        field = std::make_unique<LibraryPatchItemField> (tree.get(), &playModel(), store().getLibraryLists(),
                                                          libraryIndex ("Studio Kit"), 1);   // Bass Pad
        // The row covers x 0 to 280 and the target x 300 to 580, down to y 200. The drag offsets
        // in the tests are chosen against these bounds.
        field->setBounds (0, 0, 280, 24);
        target.setBounds (300, 0, 280, 200);
        window.addAndMakeVisible (*field);
        window.addAndMakeVisible (target);
        window.setVisible (true);
        resetSelection();
    }

    void TearDown() override
    {
        // The row holds the tree it was given, so it is destroyed before the base resets the tree.
        field.reset();
        LibraryTreeViewTest::TearDown();
    }

    /** Presses the row at its centre and releases it that far away. */
    void pressAndRelease (juce::Point<int> offset)
    {
        const juce::Point<int> centre (140, 12);
        field->mouseDown (mouseEvent (*field, centre, juce::ModifierKeys::leftButtonModifier));
        // A drag event is sent only once the offset reaches the tolerance to the right or
        // downwards, so offsets are expected to be zero or positive. A smaller one is a press and
        // release with no drag between.
        if (offset.x >= LibraryPatchItemField::clickTolerance || offset.y >= LibraryPatchItemField::clickTolerance)
            field->mouseDrag (mouseEvent (*field, centre + offset, juce::ModifierKeys::leftButtonModifier));
        // The release carries no modifiers because the button is already up.
        field->mouseUp (mouseEvent (*field, centre + offset, {}));
    }

    /** The user patches current, the first song's first entry remembered. */
    void resetSelection()
    {
        store().setClientData (client(), { songListType, 0, 0 });
        // This call comes second because the later one decides which list is current.
        store().setClientData (client(), { favoritesListType, -1, 0 });
    }

    /** Whether the client took that entry of "Studio Kit" (the play model
        then moves on to the edited hardware patch, so the list type is not
        checked).
    */
    bool selectedStudioKitEntry (int entry)
    {
        const auto data = store().getClientData (client());
        return data.setIndex == libraryIndex ("Studio Kit") && data.setPatchIndex == entry;
    }

    // Members are destroyed in reverse order, so the row and the target go before the window that
    // contains them.
    ManualClock clock;
    juce::Component window;
    RecordingTarget target;
    std::unique_ptr<LibraryPatchItemField> field;
};

TEST_F (LibraryPatchRowTest, ReleaseSelectsOnceWithinTwoSecondsAndEightPixels)
{
    struct Step { const char* what; juce::int64 after; juce::Point<int> offset; bool selects; };
    // The times are relative to the step before, so the releases fall at 0, 100, 1900, 2000 and
    // 2010 ms. The fourth selects because it comes 2000 ms after the first, accepted release; had
    // the ignored one at 1900 ms restarted the wait, only 100 ms would have passed.
    const Step steps[] = {
        { "first click",                       0,    { 0, 0 },  true  },
        { "again at once on the same spot",    100,  { 0, 0 },  false },
        { "again 1.8 s later, 5 px away",      1800, { 5, 5 },  false },
        { "2 s after the first release",       100,  { 0, 0 },  true  },   // ignored releases do not count
        { "at once, but 20 px further down",   10,   { 0, 20 }, false },   // a drag, not a click
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        // Puts the client back on another entry, so a selection seen below must come from this
        // step's release.
        resetSelection();
        clock.advance (s.after);

        pressAndRelease (s.offset);

        EXPECT_EQ (selectedStudioKitEntry (1), s.selects);
        // The pressed state ends with the release whether or not it selected anything.
        EXPECT_FALSE (field->isPressed());
    }
}

TEST_F (LibraryPatchRowTest, AClickWhileThePatchManagerHoldsTheSelectionLeavesTheListAlone)
{
    playModel().setSelectionLocked (1);
    pressAndRelease ({});
    playModel().setSelectionLocked (0);

    EXPECT_FALSE (selectedStudioKitEntry (1));
    // The user patches were made current in SetUp, so finding them still current shows that the
    // click changed nothing.
    EXPECT_EQ (currentListType(), favoritesListType);
}

TEST_F (LibraryPatchRowTest, ADraggedRowIsDroppedOnTheTargetUnderTheReleaseOnly)
{
    struct Case { const char* what; bool interested; juce::Point<int> offset; juce::StringArray dropped; };
    // Offsets count from the row's centre at (140, 12). An offset of (300, 20) releases at (440,
    // 32), inside the target; (0, 300) releases at (140, 312), inside the window but below both
    // components.
    const Case cases[] = {
        { "onto the target",           true,  { 300, 20 }, { "Bass Pad" } },
        { "onto a target that refuses", false, { 300, 20 }, {} },
        { "onto nothing",              true,  { 0, 300 },  {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Five seconds take each case past the two-second wait, so the absence of a selection
        // below is due to the drag and not to the debounce.
        clock.advance (5000);
        target.interested = c.interested;
        target.dropped.clear();
        target.sources.clear();

        pressAndRelease (c.offset);

        EXPECT_EQ (target.dropped, c.dropped);
        if (! c.dropped.isEmpty())
        {
            // A juce::Array gives a null pointer for an index out of range, so a drop that did not
            // happen fails this check without a crash.
            EXPECT_EQ (target.sources[0], field.get());
        }
        EXPECT_FALSE (selectedStudioKitEntry (1));
    }
}

TEST_F (LibraryPatchRowTest, KeysStepThePatchAndADoubleClickClosesThePatchManager)
{
    struct Case { int keyCode; bool locked; bool consumed; juce::StringArray queued; };
    // The codes 0xF700 and 0xF701 must act just like the up and down keys. While the selection is
    // locked an arrow key is still consumed but queues nothing, and a key that means nothing here
    // is passed on.
    const Case cases[] = {
        { juce::KeyPress::upKey,   false, true,  { "1 0 -1" } },
        { juce::KeyPress::downKey, false, true,  { "1 0 1" } },
        { 0xF700,                  false, true,  { "1 0 -1" } },
        { 0xF701,                  false, true,  { "1 0 1" } },
        { juce::KeyPress::downKey, true,  true,  {} },
        { 'a',                     false, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.keyCode);
        // The tree and the row must answer keys alike, since either may have the focus. The queue
        // is emptied for each, so the second does not see the first one's change.
        for (juce::Component* receiver : { static_cast<juce::Component*> (tree.get()), static_cast<juce::Component*> (field.get()) })
        {
            clearQueue();
            playModel().setSelectionLocked (c.locked ? 1 : 0);
            EXPECT_EQ (receiver->keyPressed (juce::KeyPress (c.keyCode)), c.consumed);
            EXPECT_EQ (queuedChanges (playModel()), c.queued);
        }
    }

    playModel().setSelectionLocked (0);
    clearQueue();

    field->mouseDoubleClick (mouseEvent (*field, { 10, 10 }, juce::ModifierKeys::leftButtonModifier, 2));
    // The posted commands are not cleared in this test, so a single entry also shows that none of
    // the keys above posted anything.
    EXPECT_EQ (ui.posted, juce::StringArray ("closePatchManager"));
}

TEST_F (LibraryPatchRowTest, MarksThePressedRowWithLinesAndTheCurrentPatchWithAFill)
{
    tree->setRowWidth (280);
    const auto lineColour = juce::Colour (0xff00aeff);
    const auto black = juce::Colour (0xff000000);

    // Paints onto opaque black, so a pixel the row leaves untouched reads as black.
    auto paintRow = [this]
    {
        juce::Image image (juce::Image::ARGB, 280, 24, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        field->paint (g);
        return image;
    };

    struct Case { const char* what; bool pressed; bool current; juce::Colour top, middle; };
    // The fill is the line colour at 0x7f / 255, about half strength, so its blue of 255 comes out
    // near 127 over black. A pressed row shows the lines without the fill, even when its patch is
    // current.
    const Case cases[] = {
        { "plain",                 false, false, black,     black },
        { "current",               false, true,  lineColour, black.interpolatedWith (lineColour, 0x7f / 255.0f) },
        { "pressed",               true,  false, lineColour, black },
        { "pressed while current", true,  true,  lineColour, black },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // This plays a user patch, not the library's entry: the row of "Studio Kit" counts as
        // current because the playing patch has its name, "Bass Pad".
        playFrom (favoritesListType, -1, userPatchNames().indexOf (c.current ? "Bass Pad" : "Alpha Lead"));
        if (c.pressed)
            field->mouseDown (mouseEvent (*field, { 10, 10 }, juce::ModifierKeys::leftButtonModifier));

        const auto image = paintRow();
        EXPECT_EQ (image.getPixelAt (270, 0).toDisplayString (false), c.top.toDisplayString (false));
        const auto middle = image.getPixelAt (270, 12);
        // Blue alone tells the cases apart, near 127 with the fill and 0 without. The tolerance of
        // 2 allows for rounding in the blend.
        EXPECT_NEAR (middle.getBlue(), c.middle.getBlue(), 2);

        // The button is held while the row is painted and let go only here, so that the next case
        // starts unpressed.
        if (c.pressed)
            field->mouseUp (mouseEvent (*field, { 10, 10 }, {}));
    }
}
