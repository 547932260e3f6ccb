/*
 * Drives the plug-in selection button of one slot through its menu, its manager dialog and its
 * mouse gestures, then checks the patch, the menu lines and the drawn pixels. The button asks a
 * slot controller for the current plug-in reference, while a recording subclass answers for the
 * plug-in window and the manager. Choices are fed in directly and the message loop is pumped
 * afterwards, because dialogs close and commands run asynchronously. Patches are selected by name
 * through the base fixture; the last test only formats a description and needs no fixture.
 */
#include "PluginStripTestFixture.h"

#include "base/AppSettings.h"
#include "patches/record/PluginRef.h"
#include "base/KVUIController.h"
#include "ui/host/strips/PluginController.h"
#include "ui/host/strips/PluginMenuLookAndFeel.h"
#include "ui/host/strips/PluginSelectionButton.h"

namespace
{
    /** The strip's answer: the current patch's reference of one slot. */
    struct SlotController : PluginController
    {
        SlotController (PlayModel& m, int s) : model (m), slot (s) {}

        // The patch is looked up on each call, so the answer follows a later selection. The
        // pointer leads into that patch and is null when there is none.
        const PluginRef* getPluginRef() override
        {
            auto* patch = model.getCurrentPatch();
            if (patch == nullptr)
                return nullptr;
            return slot == Patch::vgrSlot ? &patch->getVgrSound().getPluginRef() : &patch->getSlot (slot).getPluginRef();
        }

        PlayModel& model;
        int slot;
    };

    /** A button whose plug-in window and manager are recorded: the window
        opens when the test says so, and the manager is an empty component
        whose choice the test sets.
    */
    class RecordingButton : public PluginSelectionButton
    {
    public:
        int windowRequests = 0;
        bool windowOpens = true;
        juce::Array<int> managerKinds;
        bool rowSelected = false;
        // Borrowed from the test and copied when the choice is taken; null stands for the "None"
        // row.
        const juce::PluginDescription* choice = nullptr;

    protected:
        bool openEditorWindow (Patch*) override
        {
            // Counted before the answer, so a request that opens no window still shows up in the
            // count.
            ++windowRequests;
            return windowOpens;
        }

        std::unique_ptr<juce::Component> createPluginManager (int listKind) override
        {
            // The kind is recorded on each creation, so the size of the array tells how often a
            // manager was made.
            managerKinds.add (listKind);
            auto content = std::make_unique<juce::Component>();
            content->setSize (600, 600);
            return content;
        }

        bool takeManagerChoice (std::unique_ptr<juce::PluginDescription>& chosen) override
        {
            // The two results are separate: true with a null description means "None" was picked,
            // while false means no row was selected at all.
            chosen.reset (choice != nullptr ? new juce::PluginDescription (*choice) : nullptr);
            return rowSelected;
        }
    };

    /** A performance view that records the commands invoked on it. */
    struct CommandView : juce::Component, juce::ApplicationCommandTarget, KVUIController
    {
        juce::ApplicationCommandTarget* getNextCommandTarget() override     { return nullptr; }
        // The import test expects exactly this id to arrive in perform.
        void getAllCommands (juce::Array<juce::CommandID>& ids) override    { ids.add (0x30200); }
        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
        {
            info.setInfo ("Patches", {}, "Performance", 0);
            info.commandID = id;
        }
        bool perform (const InvocationInfo& info) override
        {
            performed.add (info.commandID);
            return true;
        }
        juce::Component* getComponent() override                          { return this; }

        juce::Array<int> performed;
    };

    juce::String slotPlugin (Patch* patch, int slot)
    {
        // A missing patch reads as "-", which keeps it apart from an empty slot, whose name is the
        // empty string.
        return patch == nullptr ? "-" : *patch->getSoundPluginName (slot);
    }

    /** The menu as lines "id text" with " *" for a tick, "-" for a separator. */
    juce::StringArray describeMenu (const juce::PopupMenu& menu)
    {
        juce::StringArray lines;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            auto& item = it.getItem();
            // A ticked item with id 1000 and text "#0" becomes "1000 #0 *". Separators lose their
            // id, so they compare equal wherever they stand.
            lines.add (item.isSeparator ? juce::String ("-")
                                        : juce::String (item.itemID) + " " + item.text + (item.isTicked ? " *" : ""));
        }
        return lines;
    }
}

class PluginSelectionButtonTest : public PluginStripTest
{
protected:
    std::unique_ptr<RecordingButton> makeButton (int slot)
    {
        // The button receives only a raw pointer to this controller; the fixture owns it and
        // replaces it on the next call.
        controller = std::make_unique<SlotController> (*model, slot);
        auto button = std::make_unique<RecordingButton>();
        button->setup (&context(), controller.get(), slot);
        button->setTitleAndCaption ("Sound 1", "Instrument Plugins");
        // The caption is read through the controller, so setup has to come first. An empty slot
        // gives "None".
        button->setButtonText (button->getPluginName());
        button->setSize (60, 38);
        button->setTriggeredOnMouseDown (true);
        // The button has no parent component, so it needs a native window of its own to be on
        // screen.
        button->addToDesktop (0);
        button->setVisible (true);
        return button;
    }

    // The position of a plug-in in its list is also its menu id less 1000, which lets the tests
    // avoid assuming a list order.
    int indexOf (const juce::PluginDescription& d, int kind)
    {
        return indexOfPluginDescription (d, AppSettings::getInstance()->getPluginList (kind));
    }

    std::unique_ptr<SlotController> controller;
};

TEST_F (PluginSelectionButtonTest, MenuItemsAndTicksForEachKindOfSlot)
{
    const int synthRow = indexOf (synth, 0), crasherRow = indexOf (crasher, 0);
    ASSERT_EQ (AppSettings::getInstance()->getPluginList (0).getNumTypes(), 2);
    ASSERT_EQ (AppSettings::getInstance()->getPluginList (1).getNumTypes(), 1);

    // Passing -1 ticks no row; passing 1 gives "1000 #0" and "1001 #1 *".
    auto rows = [&] (int ticked)
    {
        juce::StringArray lines;
        for (int i = 0; i < 2; ++i)
            lines.add (juce::String (1000 + i) + " #" + juce::String (i) + (i == ticked ? " *" : ""));
        return lines;
    };

    // The fixed part of an instrument slot's menu comes first, then the list rows. The ids 1 to 4
    // stay the same whatever is ticked.
    auto instrumentMenu = [&] (bool noneTicked, bool hardwareTicked, int tickedRow)
    {
        juce::StringArray lines { juce::String ("1 None") + (noneTicked ? " *" : ""), "2 Manage Instrument Plugins...",
                                  juce::String ("3 Hardware Synth") + (hardwareTicked ? " *" : ""), "-",
                                  "4 Import from Patch...", "-" };
        lines.addArray (rows (tickedRow));
        return lines;
    };

    struct Case { const char* patch; int slot; bool hardwareOnly; juce::StringArray expected; };
    // "Missing" ticks "None" just as an empty slot does, while "Crashed" still ticks its row
    // because that plug-in is listed. Slot 5 has an effect menu without the hardware and import
    // items. With hardwareOnly set, the manage item and the list rows vanish as well, so slot 5 of
    // "HwEmpty" keeps a single line.
    const Case cases[] = {
        { "Empty",   1, false, instrumentMenu (true, false, -1) },
        { "Full",    1, false, instrumentMenu (false, false, synthRow) },
        { "Crashed", 1, false, instrumentMenu (false, false, crasherRow) },
        { "Missing", 1, false, instrumentMenu (true, false, -1) },
        { "Full",    0, false, instrumentMenu (false, true, -1) },
        { "Full",    5, false, { "1 None", "2 Manage Effect Plugins...", "-", "1000 #0 *" } },
        { "Empty",   5, false, { "1 None *", "2 Manage Effect Plugins...", "-", "1000 #0" } },
        { "Hw",      1, true,  { "1 None", "3 Hardware Synth *" } },
        { "HwEmpty", 2, true,  { "1 None *", "3 Hardware Synth" } },
        { "HwEmpty", 5, true,  { "1 None *" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.patch) + " slot " + juce::String (c.slot));
        select (c.patch);
        auto button = makeButton (c.slot);
        // Has to be set before the menu is built, since the menu is compared as created.
        button->setHardwareOnly (c.hardwareOnly);
        EXPECT_EQ (describeMenu (button->createPluginMenu()), c.expected);
    }
}

TEST_F (PluginSelectionButtonTest, MenuChoicesChangeTheSlotAndOpenItsWindow)
{
    // The marker reports through this flag whether the window it stands for is still there.
    bool windowOpen = false;
    auto* full = select ("Full");

    struct Case
    {
        const char* what; int slot, item; const char* pluginAfter;
        bool windowCloses; int windowRequests;
    };
    // The cases share one patch and run in order, so earlier changes persist. Slot 1 must still
    // hold the synth in the second case, because the fifth empties it; slot 3 keeps the hardware
    // synth for the graph check after the loop.
    const Case cases[] = {
        { "hardware synth again changes nothing",     0, 3, "Hardware Synth Plugin", false, 0 },
        { "the plug-in already there opens its window", 1, 1000 + indexOf (synth, 0), "KVTestSynth", false, 1 },
        { "hardware synth into an empty slot",          3, 3, "Hardware Synth Plugin", true, 1 },
        { "a list entry into an empty slot",            4, 1000 + indexOf (synth, 0), "KVTestSynth", true, 1 },
        { "none empties the slot",                      1, 1, "", true, 0 },
        { "none on an empty slot does nothing",         2, 1, "", false, 0 },
        { "dismissed menu",                             0, 0, "Hardware Synth Plugin", false, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto button = makeButton (c.slot);
        // A fresh marker per case raises windowOpen again, so a close seen below belongs to this
        // choice alone.
        context().setPluginWindow (std::make_unique<WindowMarker> (windowOpen));

        PluginSelectionButton::menuItemChosen (c.item, button.get());
        KVTestFixture::pumpMessages (50);

        EXPECT_EQ (slotPlugin (full, c.slot), c.pluginAfter);
        // The old window closes only where the slot really changes; choosing what is already
        // there, or dismissing the menu with item 0, leaves it open.
        EXPECT_EQ (windowOpen, ! c.windowCloses);
        EXPECT_EQ (button->windowRequests, c.windowRequests);
        EXPECT_TRUE (button->managerKinds.isEmpty());
        // Removes the marker before the next case installs its own.
        context().setPluginWindow (nullptr);
    }

    // The hardware synth chosen for sound 3 sounds in the patch's graph.
    EXPECT_NE (model->getCurrentPatchGraph()->getPluginInstance (3), nullptr);

    // A chosen button that is gone does nothing.
    PluginSelectionButton::menuItemChosen (1, nullptr);
}

TEST_F (PluginSelectionButtonTest, TheManagerIsDialog100AndTakesOverWhenNoWindowOpens)
{
    auto* patch = select ("Empty");
    auto button = makeButton (1);
    // With the window refused, the button has to fall back on the manager after a choice.
    button->windowOpens = false;

    PluginSelectionButton::menuItemChosen (2, button.get());
    ASSERT_NE (button->getManagerWindow(), nullptr);
    EXPECT_EQ (button->managerKinds, juce::Array<int> (0));
    EXPECT_EQ (button->getManagerWindow()->getName(), "Sound 1 - Instrument Plugins");
    EXPECT_EQ (button->getManagerWindow()->getDialogNumber(), 100);
    EXPECT_TRUE (button->getManagerWindow()->isCurrentlyModal());
    // The dialog shows the very component the button keeps as its manager, so the two must be
    // replaced together.
    EXPECT_EQ (button->getManagerWindow()->getContentComponent(), button->getManager());

    // The manager's row choice: the synth goes into the slot, the dialog
    // closes (and its 100 lets the manager go), and the window is asked for.
    button->rowSelected = true;
    // Set together with rowSelected, since the button takes both answers in a single call.
    button->choice = &synth;
    // Called directly instead of posted, so the slot and the request count can be checked before
    // any pumping.
    button->handleCommandMessage (PluginSelectionButton::managerChoiceCommand);
    EXPECT_EQ (slotPlugin (patch, 1), "KVTestSynth");
    EXPECT_EQ (button->windowRequests, 1);

    // No window opened, so the manager came back at once; the closing of the
    // first dialog leaves the second one its manager.
    KVTestFixture::pumpMessages (50);
    // One manager came from the menu item and one from the refused window; the late close of the
    // first dialog must add none and take none away.
    EXPECT_EQ (button->managerKinds.size(), 2);
    ASSERT_NE (button->getManagerWindow(), nullptr);
    EXPECT_EQ (button->getManagerWindow()->getContentComponent(), button->getManager());

    // The "None" row empties the slot and asks for no window.
    button->choice = nullptr;
    button->handleCommandMessage (PluginSelectionButton::managerChoiceCommand);
    EXPECT_EQ (slotPlugin (patch, 1), "");
    // Still the one request from the synth; emptying a slot leaves nothing to show, so no manager
    // comes back either.
    EXPECT_EQ (button->windowRequests, 1);
    KVTestFixture::pumpMessages (50);
    EXPECT_EQ (button->getManagerWindow(), nullptr);
    EXPECT_EQ (button->getManager(), nullptr);

    // Any other command while no manager is open shows the menu.
    button->handleCommandMessage (12345);
    // The call returns true only if a menu was open, so it checks the menu and removes it in one
    // step.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
}

TEST_F (PluginSelectionButtonTest, PressHoldAndDoubleClickWithTheMessageLoopRunning)
{
    select ("Full");

    // Menus are watched while the loop runs: on a display shared with other
    // test programs a shown menu may be closed again by a focus change.
    auto mostModalDuring = [] (int milliseconds)
    {
        // The count before pumping is included, because a menu may open within the mouse call
        // itself. Sampling every 10 ms and keeping the maximum catches a menu that closes again
        // early.
        int most = modalCount();

        for (int waited = 0; waited < milliseconds; waited += 10)
        {
            KVTestFixture::pumpMessages (10);
            most = juce::jmax (most, modalCount());
        }

        return most;
    };

    // An empty slot: one press opens the menu at once, exactly once.
    auto empty = makeButton (2);
    ASSERT_EQ (empty->getButtonText(), "None");
    // Taken once the button is up, so the later checks count only what a gesture adds.
    const int modalBefore = modalCount();
    empty->mouseDown (mouseEventOn (*empty, 1));
    EXPECT_EQ (mostModalDuring (50), modalBefore + 1);
    empty->mouseUp (mouseEventOn (*empty, 1));
    // An upper bound, since the menu may already be closed. A second menu on release would give
    // modalBefore + 2 and fail.
    EXPECT_LE (mostModalDuring (800), modalBefore + 1);
    juce::PopupMenu::dismissAllActiveMenus();
    KVTestFixture::pumpMessages (50);

    // A chosen slot: a short click does nothing ...
    auto chosen = makeButton (1);
    ASSERT_EQ (chosen->getButtonText(), "KVTestSynth");
    chosen->mouseDown (mouseEventOn (*chosen, 1));
    EXPECT_EQ (mostModalDuring (100), modalBefore);
    chosen->mouseUp (mouseEventOn (*chosen, 1));
    // Waiting well past the hold time shows that the release cancelled the pending menu.
    EXPECT_EQ (mostModalDuring (800), modalBefore);
    EXPECT_EQ (chosen->windowRequests, 0);

    // ... a press held for 700 ms opens the menu ...
    chosen->mouseDown (mouseEventOn (*chosen, 1));
    // The two waits bracket the 700 ms: nothing by 500 ms, and the menu somewhere between 500 and
    // 900 ms.
    EXPECT_EQ (mostModalDuring (500), modalBefore);
    EXPECT_EQ (mostModalDuring (400), modalBefore + 1);
    chosen->mouseUp (mouseEventOn (*chosen, 1));
    juce::PopupMenu::dismissAllActiveMenus();
    KVTestFixture::pumpMessages (50);

    // ... and a double click opens the plug-in window.
    chosen->mouseDown (mouseEventOn (*chosen, 2));
    chosen->mouseUp (mouseEventOn (*chosen, 2));
    // Long enough for a hold menu to appear if the double click had left its timer running.
    KVTestFixture::pumpMessages (800);
    EXPECT_EQ (chosen->windowRequests, 1);
    EXPECT_EQ (modalCount(), modalBefore);
}

TEST_F (PluginSelectionButtonTest, ImportFromPatchStoresTheTargetAndAsksForThePatchesWindow)
{
    select ("Full");
    CommandView view;
    processor->setListener (&view);

    struct Case { int slot, target; };
    // Slot 0 maps to target 5, while the other slots tried here map to their own number.
    for (auto c : { Case { 0, 5 }, Case { 1, 1 }, Case { 4, 4 } })
    {
        auto button = makeButton (c.slot);
        // The button is destroyed at the end of each pass, before the queued command runs, so the
        // command must not depend on it.
        PluginSelectionButton::menuItemChosen (PluginSelectionButton::importItem, button.get());
        EXPECT_EQ (model->getSoundImportTarget(), c.target) << c.slot;
    }

    EXPECT_TRUE (view.performed.isEmpty()) << "invoked asynchronously";
    KVTestFixture::pumpMessages (50);
    EXPECT_EQ (view.performed, juce::Array<int> (0x30200, 0x30200, 0x30200));
    // The view is local to this test, so the processor has to drop its pointer before the view
    // goes.
    processor->setListener (nullptr);
}

TEST_F (PluginSelectionButtonTest, ButtonOutlineAndMenuRowsAreDrawnInTheirColours)
{
    // The outline: dark grey, red while the alert flag is set.
    select ("Full");
    auto button = makeButton (1);
    auto& look = button->getButtonLookAndFeel();
    // Reads the middle of the top edge of the 60 pixel wide button, where only the outline is
    // drawn.
    auto outline = [&] { return button->createComponentSnapshot (button->getLocalBounds()).getPixelAt (30, 0); };

    EXPECT_EQ (outline(), juce::Colour (0xff232323));
    // Returns the new state, so the first toggle gives true.
    EXPECT_TRUE (look.toggleAlert());
    EXPECT_EQ (outline(), juce::Colour (0xffff0000));
    // Besides stopping the blinking this clears the flag; otherwise the button could stay red.
    button->setBlinking (false);
    EXPECT_FALSE (look.isAlert());
    EXPECT_EQ (outline(), juce::Colour (0xff232323));

    // A "#i" item is drawn as plug-in i's row, from 5/4 of the item height
    // in: the black name, then the description in grey (never darker than
    // its 0x80); an item past the end of the list draws nothing.
    auto* menuLook = button->getMenuLookAndFeel();
    ASSERT_NE (menuLook, nullptr);

    // The defaults mean no ink: 10000 lies beyond the 600 pixel image, and 255 is white.
    struct Ink { int leftmost = 10000, darkestRight = 255, pixelsRight = 0; };
    auto inkOf = [menuLook] (const juce::String& text)
    {
        juce::Image image (juce::Image::RGB, 600, 24, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        menuLook->drawPopupMenuItem (g, { 0, 0, 600, 24 }, false, true, false, false, false, text, {}, nullptr, nullptr);
        Ink ink;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 600; ++x)
                if (const int v = image.getPixelAt (x, y).getRed(); v < 0xf0)
                {
                    ink.leftmost = juce::jmin (ink.leftmost, x);
                    // The right half holds only the description, so the black name cannot lower
                    // darkestRight.
                    if (x >= 300)
                    {
                        ++ink.pixelsRight;
                        ink.darkestRight = juce::jmin (ink.darkestRight, v);
                    }
                }
        return ink;
    };

    const auto row = inkOf ("#0");
    // The item is 24 high and 24 * 5 / 4 is 30; the text then begins at least 8 pixels further in.
    EXPECT_GE (row.leftmost, 30 + 8);
    EXPECT_GT (row.pixelsRight, 20);
    // Slightly below 0x80 to allow for rounding when the text is drawn.
    EXPECT_GE (row.darkestRight, 0x70);
    EXPECT_EQ (inkOf ("#7").leftmost, 10000);
}

TEST (PluginMenuLookAndFeel, DescriptionLineNamesFormatKindChannelsMakerAndCategory)
{
    juce::PluginDescription d;
    d.pluginFormatName = "VST3";
    d.isInstrument = true;
    d.numInputChannels = 1;
    d.numOutputChannels = 2;
    d.manufacturerName = "Maker";
    d.category = "Delay";
    // A single channel reads "in" and two read "outs". The category "Delay" is set but left out,
    // because the plug-in is an instrument.
    EXPECT_EQ (PluginMenuLookAndFeel::describePlugin (d), "VST3 instrument - 1 in / 2 outs - Maker");

    d.isInstrument = false;
    d.numInputChannels = 2;
    d.numOutputChannels = 1;
    // Without a maker the whole part goes, dash included, so the category follows the channels
    // directly.
    d.manufacturerName = {};
    EXPECT_EQ (PluginMenuLookAndFeel::describePlugin (d), "VST3 effect - 2 ins / 1 out - category: 'Delay'");
}
