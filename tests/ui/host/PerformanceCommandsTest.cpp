// The performance view's commands, menus and the windows they open.
#include "PerformanceComponentTestFixture.h"

#include "support/LibrarySeed.h"
#include "support/LoopbackHttpServer.h"

#include "base/AppSettings.h"
#include "base/SettingsFile.h"
#include "update/SoftwareUpdateCheck.h"
#include "patches/record/Patch.h"
#include "ui/host/dialogs/AboutComponent.h"
#include "ui/host/readouts/FretboardComponent.h"
#include "ui/host/readouts/PatchReadout.h"
#include "ui/host/settings/PrefsComponent.h"
#include "ui/host/strips/EffectStripComponent.h"
#include "ui/host/strips/InstrumentStripComponent.h"
#include "ui/library/dialogs/PatchSaveAsComponent.h"
#include "ui/library/dialogs/PatchSaveComponent.h"
#include "ui/library/windows/PatchesComponent.h"
#include "ui/library/windows/RK4PatchManagerComponent.h"
#include "ui/library/windows/SongsComponent.h"

namespace
{
    using PC = PerformanceComponent;

    // The view is asked again on each call, so the ticks, disabled flags and names reflect its
    // state at that moment. Tests call this before and after a command to see what the command
    // changed.
    juce::ApplicationCommandInfo infoOf (PerformanceComponent& view, juce::CommandID id)
    {
        juce::ApplicationCommandInfo info (id);
        view.getCommandInfo (id, info);
        return info;
    }

    // Calls perform() on the view directly, past the command manager, its key mappings and the
    // disabled flag. The result is the view's own answer: true when it handled the id. Tests that
    // need the manager's route use commands().invokeDirectly or the key mappings instead.
    bool invoke (PerformanceComponent& view, juce::CommandID id)
    {
        return view.perform (juce::ApplicationCommandTarget::InvocationInfo (id));
    }

    // Counts whatever is on the desktop, not just the windows of this view, so the number means
    // something only against a count taken earlier in the same test.
    int numTopLevelWindows()
    {
        return juce::Desktop::getInstance().getNumComponents();
    }
}

// Adds the library side to the performance fixture: access to the view's command manager, and a
// seeding step for the tests that need patches in the lists. Tests that check empty or default
// state leave the seeding out.
class PerformanceCommandsTest : public PerformanceComponentTest
{
protected:
    juce::ApplicationCommandManager& commands()     { return *view->getCommandManager(); }

    /** The start-up selection comes first, so it does not change the list a
        test chooses afterwards; then the seeded songs and slots.
    */
    void seedAfterStartUp()
    {
        // A failed wait returns from this helper before anything is seeded, but the calling test
        // carries on. Tests that rely on the current patch therefore assert it again themselves.
        ASSERT_TRUE (pumpUntil ([this] { return playModel().getCurrentPatch() != nullptr; }));
        LibrarySeed::fill();
    }
};

//==============================================================================
TEST_F (PerformanceCommandsTest, CommandTableListsEveryCommandInOrderWithNamesAndKeys)
{
    // A null name stands for text that is read from the view at run time, and a key of 0 means
    // that the command must have no default key press.
    struct Row { juce::CommandID id; const char* name; const char* description; int key; int modifiers; };
    // On macOS this modifier is the Command key, elsewhere it is Ctrl, so the table holds on each
    // platform.
    const auto cmd = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;

    // The order of the rows is part of the test, because row i is compared with the i-th id the
    // view reports. A new command has to be inserted here at the same position as in
    // getAllCommands.
    const Row table[] = {
        { 0x30100, "About Korvelline Host",
          "Opens the About panel that shows the versions of the app and connected Quillon devices. ", 0, 0 },
        { 0x30200, "Patches", "", '1', cmd },
        { 0x30102, "Preferences...", "Opens the preferences panel", ',', cmd },
        { 0x30103, "Show Unsaved Patch Warnings", "", 0, 0 },
        { 0x30104, "Show Unsaved Plugin Warnings", "", 0, 0 },
        { 0x30105, "Show Large Patch Name", "", 0, 0 },
        { 0x30201, "Songs", "", '2', cmd },
        { 0x30000, "Save Patch...", "Saves the current user patch", 's', cmd },
        { 0x30001, "Save As New Patch...", "Saves a copy of the current factory or user patch", 's', cmd | shift },
        { 0x30002, "Import User Patches...", "Import User Patches", 0, 0 },
        { 0x30003, "Export User Patches...", "Export User Patches", 0, 0 },
        { 0x30300, "Use Rosewood Fretboard", "", 0, 0 },
        { 0x30301, "Use Rosewood Humbucker Fretboard", "", 0, 0 },
        { 0x30302, "Use Maple Fretboard", "", 0, 0 },
        { 0x30303, nullptr, "", 0, 0 },   // the splits button's text
        { 0x30101, "Check for Update...",
          "Checks for updates from Quillon and lets you decide if you want to download them or not", 0, 0 },
        { 0x30400, "Korvelline Host Help", "", 0, 0 },
        { 0x30401, "Service and Support", "", 0, 0 },
        { 0x30202, "RK-4 Configuration", "Opens the configuration editor for the RK-4", 0, 0 },
        { 0x30203, "RK-4 Patch Manager", "Opens the Patch Manager", 0, 0 },
        { 0x30206, "D-Pad Menu Tree", "Opens the D-Pad Menu Tree", 0, 0 },
        { 0x30204, "Hardware Patches", "Opens the Hardware Patch list", 0, 0 },
        { 0x30205, "Software Patches", "Opens the Software Patch", 0, 0 },
        { 0x30107, "Scan for New Plugins...", "Allows you to scan for any new plugins", 0, 0 },
        { 0x30108, "Rescan All Plugins...", "Rescans all plugins, which can resolve certain problems", 0, 0 },
        { 0x30109, "Install Patch Library...", "Allows you to install patch libraries", 0, 0 },
        { 0x1001, "Quit", "", 'Q', cmd },
    };

    juce::Array<juce::CommandID> ids;
    view->getAllCommands (ids);
    // Fatal on purpose: the loop uses the index of an id to read the table, so a longer id list
    // would read past its end.
    ASSERT_EQ (ids.size(), (int) std::size (table));

    for (int i = 0; i < ids.size(); ++i)
    {
        const auto& row = table[i];
        SCOPED_TRACE (juce::String::toHexString (row.id).toStdString());
        EXPECT_EQ (ids[i], row.id);

        const auto info = infoOf (*view, row.id);
        // The splits command has no fixed name. Its text is taken from the button itself, so the
        // test holds whichever way the splits are set at start-up.
        const auto name = row.name != nullptr ? juce::String (row.name)
                                              : view->getFretboard()->getSplitButton().getButtonText();
        EXPECT_EQ (info.shortName, name);
        EXPECT_EQ (info.description, juce::String (row.description));
        EXPECT_EQ (info.categoryName, "Performance");

        if (row.key == 0)
        {
            EXPECT_TRUE (info.defaultKeypresses.isEmpty());
        }
        else
        {
            ASSERT_EQ (info.defaultKeypresses.size(), 1);
            // The text character is left at 0, so the comparison rests on key code and modifiers.
            // The two save commands share the letter s and differ just in shift: Ctrl+S must find
            // 0x30000 and Ctrl+Shift+S must find 0x30001.
            const juce::KeyPress key (row.key, juce::ModifierKeys (row.modifiers), 0);
            EXPECT_EQ (info.defaultKeypresses[0], key);

            // The manager maps the key to the command, so pressing it in the view invokes it.
            EXPECT_EQ (commands().getKeyMappings()->findCommandForKeyPress (key), row.id);
        }

        // Registered with the view's manager, which the context's controller hands out.
        ASSERT_NE (commands().getCommandForID (row.id), nullptr);
    }

    // Compares addresses: code that reaches the manager through the processor's listener must get
    // the same object, not a second manager with its own registrations.
    EXPECT_EQ (processor().getListener()->getCommandManager(), &commands());
}

// Covers both answers of perform(): false for ids outside the table, and true for a command that
// is known but has nothing to show.
TEST_F (PerformanceCommandsTest, PerformIsTrueForTheTableOnlyAndWindowlessCommandsOpenNothing)
{
    // These ids lie right beside real ones: 0x30106 sits in the gap between 0x30105 and 0x30107,
    // and 0x30207 follows 0x30206. A view that accepted whole ranges of ids would fail here. Id 0
    // must be refused too, since the menu test uses it to mark separators.
    EXPECT_FALSE (invoke (*view, 0x30106));
    EXPECT_FALSE (invoke (*view, 0x30207));
    EXPECT_FALSE (invoke (*view, 0));

    // "Hardware Patches" opens nothing, by design.
    const int windows = numTopLevelWindows();
    EXPECT_TRUE (invoke (*view, 0x30204));
    settle();
    EXPECT_EQ (numTopLevelWindows(), windows);

    EXPECT_TRUE (presenter.questions.empty());
}

// Follows each toggle through its full cycle, from a missing key to "1" and then to "0", and
// checks the tick against the stored value along the way.
TEST_F (PerformanceCommandsTest, SettingTogglesStoreOneOrZeroAndTickFromTheSetting)
{
    // The first two settings are stored as "hide" while their menu items say "Show", so their tick
    // is the reverse of the value: storing "1" for 0x30103 removes its tick. The large patch name
    // is stored the way it is shown, so "1" sets the tick.
    struct Case { juce::CommandID id; const char* key; bool tickedWhenSet; };
    const Case cases[] = {
        { 0x30103, "hideUnsavedOnPatchChangeWarning", false },
        { 0x30104, "hideMarkedUnsavedWarning", false },
        { 0x30105, "showLargePatchName", true },
    };

    auto* settings = AppSettings::getInstance()->getUserSettings();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        // The key has to be missing at the start, so that the next check sees the tick for a
        // setting that was not stored yet. A value left over from another test would make the
        // first toggle go the other way.
        ASSERT_FALSE (settings->containsKey (c.key));
        // Masking leaves either the isTicked bit or 0, so other flags, such as the disabled one,
        // do not disturb the comparison.
        EXPECT_EQ (infoOf (*view, c.id).flags & juce::ApplicationCommandInfo::isTicked,
                   c.tickedWhenSet ? 0 : juce::ApplicationCommandInfo::isTicked);

        // The first toggle starts from a missing key and must give "1" for each of the three
        // settings, whichever way its tick runs.
        ASSERT_TRUE (invoke (*view, c.id));
        EXPECT_EQ (settings->getValue (c.key), "1");
        EXPECT_EQ (infoOf (*view, c.id).flags & juce::ApplicationCommandInfo::isTicked,
                   c.tickedWhenSet ? juce::ApplicationCommandInfo::isTicked : 0);

        // Saved at once: the file on disk holds the new value.
        auto saved = juce::XmlDocument::parse (AppSettings::getInstance()->getUserSettingsFile());
        ASSERT_NE (saved, nullptr);
        bool found = false;
        // The settings file holds one child element per setting, with the key in "name" and the
        // value in "val". A key that is missing and a key saved with another value both leave
        // found false.
        for (auto* value : saved->getChildIterator())
            if (value->getStringAttribute ("name") == c.key)
                found = value->getStringAttribute ("val") == "1";
        EXPECT_TRUE (found);

        // Toggling back stores "0" and keeps the key, rather than removing it to return to the
        // initial state.
        ASSERT_TRUE (invoke (*view, c.id));
        EXPECT_EQ (settings->getValue (c.key), "0");
    }
}

// The three fretboard commands behave like radio buttons: choosing one sets the type and moves the
// tick.
TEST_F (PerformanceCommandsTest, OnlyTheFretboardItemOfTheCurrentTypeIsTicked)
{
    struct Case { const char* type; juce::CommandID command; };
    const Case cases[] = { { "fender", 0x30300 }, { "lespaul", 0x30301 }, { "maple", 0x30302 } };

    auto& fretboard = *view->getFretboard();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        ASSERT_TRUE (invoke (*view, c.command));
        EXPECT_EQ (fretboard.getFretboardType(), c.type);

        // After each choice all three items are looked at again, nine checks in total, so an item
        // that kept its tick from the previous round is caught.
        for (auto& other : cases)
            EXPECT_EQ ((infoOf (*view, other.command).flags & juce::ApplicationCommandInfo::isTicked) != 0,
                       other.command == c.command);
    }

    // The splits item carries the button's text, whatever it says now.
    EXPECT_EQ (infoOf (*view, 0x30303).shortName, fretboard.getSplitButton().getButtonText());
}

// Shows the two conditions apart from the commands that do not depend on them: saving needs a
// current list, exporting needs at least one master patch, and saving as new is available even
// without both.
TEST_F (PerformanceCommandsTest, SaveAndExportAreGreyedWithoutAListOrMasterPatches)
{
    auto& store = *PatchPersistence::getInstance();
    const auto isActive = [this] (juce::CommandID id)
    {
        // The flag says disabled, so the test is turned round here to let the expectations below
        // read as active or not.
        return (infoOf (*view, id).flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    };

    // No list chosen yet, and a master list emptied.
    ASSERT_EQ (playModel().getClientListType(), 0);
    // The first entry is removed until the list is empty. The assertion inside the loop also ends
    // the test when a removal is refused, which would otherwise keep the loop running for ever.
    auto& master = store.getMasterList();
    while (master.size() > 0)
        ASSERT_TRUE (master.removeAt (0));

    EXPECT_FALSE (isActive (0x30000));
    EXPECT_FALSE (isActive (0x30003));
    EXPECT_TRUE (isActive (0x30001));

    // The order matters: the patch is put in the store before the song, because the song refers to
    // it by the name "Lead". Selecting the song then gives the play model a list type other than
    // 0.
    Patch patch;
    patch.setStateFileBaseName ("Lead");
    store.addOrUpdatePatch (patch, true, false);
    auto* song = store.createUserList ("Set");
    // The store addresses songs by index while createUserList returns a pointer, so the index is
    // looked up once and used for both calls.
    const int songIndex = store.getUserLists().indexOf (song);
    store.appendToSong (songIndex, "Lead");
    store.selectUserList (songIndex, playModel().getStoreClient());

    // These two assertions confirm that the set-up really changed both conditions, so a failure
    // below points at the command flags and not at the store.
    ASSERT_NE (playModel().getClientListType(), 0);
    ASSERT_GT (store.getMasterList().size(), 0);
    EXPECT_TRUE (isActive (0x30000));
    EXPECT_TRUE (isActive (0x30003));
}

// Both dialogs follow the same life: opened modal by the command, reachable through the view while
// open, and null in the view once closed.
TEST_F (PerformanceCommandsTest, AboutAndPreferencesOpenTheirDialogsAndForgetThemWhenClosed)
{
    struct Case { juce::CommandID id; const char* title; };

    for (auto c : { Case { 0x30100, "About Korvelline Utility Host" }, Case { 0x30102, "Preferences" } })
    {
        SCOPED_TRACE (c.title);
        ASSERT_TRUE (invoke (*view, c.id));

        // Each dialog has its own accessor, so the case's id selects which one to ask.
        auto* window = dynamic_cast<juce::DialogWindow*> (c.id == 0x30100 ? view->getAboutWindow()
                                                                          : view->getPreferencesWindow());
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), c.title);
        EXPECT_TRUE (window->isCurrentlyModal());
        EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xff555555));

        if (c.id == 0x30100)
            EXPECT_NE (dynamic_cast<AboutComponent*> (window->getContentComponent()), nullptr);
        else
            EXPECT_NE (dynamic_cast<PrefsComponent*> (window->getContentComponent()), nullptr);

        // Ending the modal state stands in for the user closing the dialog. The view learns of it
        // through a message, hence settle() before its pointers are read.
        window->exitModalState (0);
        settle();
        // Both accessors are checked in each round, so one dialog opened or left behind by the
        // other's command would show up as well.
        EXPECT_EQ (view->getAboutWindow(), nullptr);
        EXPECT_EQ (view->getPreferencesWindow(), nullptr);
    }
}

// The title and the button text depend on the type of the current list, so the same command is run
// once per type with the list switched in between.
TEST_F (PerformanceCommandsTest, SavePatchOpensTheSaveDialogOfTheCurrentListAndForgetsItWhenCancelled)
{
    seedAfterStartUp();
    auto& store = *PatchPersistence::getInstance();

    struct Case { int listType; const char* title; const char* button; };
    const Case cases[] = {
        { 2, "Save User Patch",     "Save as new user patch" },
        { 6, "Save Hardware Patch", "Save as new HW patch" },
    };

    for (auto c : cases)
    {
        SCOPED_TRACE (c.title);
        // The list is chosen before setCurrentPatch (0), so that index 0 is picked with the case's
        // list already in place. The other way round, the patch would be chosen under the list of
        // the previous round.
        store.setClientData (playModel().getStoreClient(), { c.listType, -1, 0 });
        playModel().setCurrentPatch (0);
        ASSERT_NE (playModel().getCurrentPatch(), nullptr);

        // Taken before the command, so the count at the end shows that cancelling left no further
        // window behind.
        const int windows = numTopLevelWindows();
        // Passing false runs the command synchronously, so the window can be fetched straight
        // after the call without pumping messages.
        ASSERT_TRUE (commands().invokeDirectly (0x30000, false));

        auto* window = dynamic_cast<juce::DialogWindow*> (view->getSaveWindow());
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), c.title);
        EXPECT_TRUE (window->isCurrentlyModal());
        EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xff555555));

        auto* content = dynamic_cast<PatchSaveComponent*> (window->getContentComponent());
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->getSaveAsNewButton().getButtonText(), c.button);
        // The name field starts with the displayed name of the current patch, which lets the user
        // save under the same name without typing.
        EXPECT_EQ (content->getEnteredName(), playModel().getCurrentPatch()->getDisplayedName());

        // The view, not the window, keeps the content: it outlives the window.
        juce::Component::SafePointer<juce::Component> kept (content);
        // triggerClick posts the click as a message. The content therefore still exists on the
        // next line, and the closing and the deletion take place during settle().
        content->getCancelButton().triggerClick();
        EXPECT_NE (kept.getComponent(), nullptr);
        settle();

        EXPECT_EQ (view->getSaveWindow(), nullptr);
        EXPECT_EQ (kept.getComponent(), nullptr) << "deleted once the view heard the window close";
        EXPECT_EQ (numTopLevelWindows(), windows) << "cancelling opens nothing further";
    }
}

// The copy dialog can be reached in two ways, and the starting name depends on the way: the
// current patch's name when opened directly, the typed name when the save dialog hands over.
TEST_F (PerformanceCommandsTest, SaveAsNewOpensTheCopyDialogDirectlyOrWhenTheSaveDialogHandsOver)
{
    seedAfterStartUp();
    auto& store = *PatchPersistence::getInstance();

    // The list type is tested together with the route, because it has to survive the hand-over.
    // For type 6 the direct route starts with "HW One", while the route through the save dialog
    // starts with the typed "Lead".
    struct Case { int listType; bool throughSaveDialog; const char* expectedName; };
    const Case cases[] = {
        { 2, false, "Alpha Lead" },   // the current patch's displayed name
        { 2, true,  "Lead" },         // the name typed in "Save User Patch"
        { 6, true,  "Lead" },
        { 6, false, "HW One" },
    };

    for (auto c : cases)
    {
        SCOPED_TRACE (juce::String (c.listType) + (c.throughSaveDialog ? " via Save Patch" : " directly"));
        store.setClientData (playModel().getStoreClient(), { c.listType, -1, 0 });
        playModel().setCurrentPatch (0);

        if (c.throughSaveDialog)
        {
            ASSERT_TRUE (commands().invokeDirectly (0x30000, false));
            auto* save = dynamic_cast<juce::DialogWindow*> (view->getSaveWindow());
            ASSERT_NE (save, nullptr);
            auto* content = dynamic_cast<PatchSaveComponent*> (save->getContentComponent());
            ASSERT_NE (content, nullptr);
            content->getNameField().setText ("Lead", true);
            // The click closes the save dialog and has the view open the copy dialog in its place.
            // Both steps need messages to run, so the new window is fetched after settle().
            content->getSaveAsNewButton().triggerClick();
            settle();
        }
        else
        {
            ASSERT_TRUE (commands().invokeDirectly (0x30001, false));
        }

        // The view keeps both kinds of save window behind the same accessor. After a hand-over it
        // must return the copy dialog, which the title and the content type confirm.
        auto* window = dynamic_cast<juce::DialogWindow*> (view->getSaveWindow());
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "Save As New Patch");
        EXPECT_TRUE (window->isCurrentlyModal());
        EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xff555555));

        auto* content = dynamic_cast<PatchSaveAsComponent*> (window->getContentComponent());
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->getNameField().getText(), c.expectedName);
        EXPECT_EQ (content->getListType(), c.listType);

        // The window owns the copy dialog; closing it is forgotten by the view.
        juce::Component::SafePointer<juce::Component> owned (content);
        // Ownership differs from the save dialog, whose content belongs to the view. Here the
        // content goes together with its window, and the pointer must be null after the close.
        content->getCancelButton().triggerClick();
        settle();
        EXPECT_EQ (owned.getComponent(), nullptr);
        EXPECT_EQ (view->getSaveWindow(), nullptr);
    }
}

// First checks the geometry of the panel, then that its save button leads to the dialog that suits
// the current list.
TEST_F (PerformanceCommandsTest, PatchReadoutFillsTheRightPanelAndItsSaveButtonUsesTheViewsCommands)
{
    auto* readout = view->getPatchReadout();
    ASSERT_NE (readout, nullptr);
    EXPECT_EQ (readout->getParentComponent(), view.get());
    EXPECT_EQ (readout->getBounds(), PC::Layout::patchReadout());
    EXPECT_TRUE (view->getLocalBounds().contains (readout->getBounds()));

    // Hidden children may share the space, so just the visible siblings are compared with the
    // readout.
    for (auto* child : view->getChildren())
        if (child != readout && child->isVisible())
        {
            EXPECT_FALSE (child->getBounds().intersects (readout->getBounds())) << child->getName();
        }

    // Its controls stand inside it, apart from each other.
    const auto controls = readout->getChildren();

    for (int i = 0; i < controls.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (readout->getLocalBounds().contains (controls[i]->getBounds()));

        // Starting at i + 1 compares each pair of controls once and keeps a control from being
        // compared with itself.
        for (int j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE (controls[i]->getBounds().intersects (controls[j]->getBounds())) << j;
    }

    // Seeding comes after the layout checks, which need no patches, and before the save cases,
    // which need an entry 0 in each of the three lists.
    seedAfterStartUp();
    auto& store = *PatchPersistence::getInstance();

    struct Case { int listType; const char* title; };
    const Case cases[] = {
        { 0, "Save As New Patch" },   // a factory patch is saved as a copy
        { 2, "Save User Patch" },
        { 6, "Save Hardware Patch" },
    };

    for (auto c : cases)
    {
        SCOPED_TRACE (c.title);
        store.setClientData (playModel().getStoreClient(), { c.listType, -1, 0 });
        playModel().setCurrentPatch (0);
        settle();
        // The button has to be enabled before the click. Otherwise a missing window below could
        // not be told apart from a button that was greyed out.
        ASSERT_TRUE (readout->getSaveButton().isEnabled());

        readout->getSaveButton().triggerClick();
        settle();

        auto* window = view->getSaveWindow();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), c.title);

        // The window is deleted outright instead of being cancelled, so the view has to notice
        // that it is gone by itself. The next round depends on this, since it expects a fresh
        // window from the same accessor.
        delete window;
        settle();
        EXPECT_EQ (view->getSaveWindow(), nullptr);
    }
}

// The menus hold 21 of the 27 commands in the table. Import, export, the patch manager, the D-Pad
// tree and the two patch lists for hardware and software are expected in none of them.
TEST_F (PerformanceCommandsTest, MenusListTheirCommandsWithSeparators)
{
    // Separators can be written as 0 because no command has that id. The order of the items
    // counts, since the vectors are compared as a whole.
    struct Menu { const char* name; std::vector<int> items; };   // 0 a separator
    const std::vector<Menu> menus {
        { "File", { 0x30000, 0x30001, 0, 0x1001 } },
        { "Options", { 0x30102, 0, 0x30100, 0x30101, 0x30107, 0x30108, 0x30109 } },
        { "View", { 0x30300, 0x30301, 0x30302, 0, 0x30303, 0x30103, 0x30104, 0x30105 } },
        { "Window", { 0x30200, 0x30201, 0x30202 } },
        { "Help", { 0x30400, 0x30401 } },
    };

    const auto names = view->getMenuBarNames();
    // Fatal because the loop below uses the index of a name to read the expected menus.
    ASSERT_EQ (names.size(), (int) menus.size());

    for (int m = 0; m < names.size(); ++m)
    {
        SCOPED_TRACE (menus[(size_t) m].name);
        EXPECT_EQ (names[m], menus[(size_t) m].name);

        std::vector<int> items;
        const auto menu = view->getMenuForIndex (m, names[m]);
        // The iterator refers to the menu it walks, so the menu is kept in a local variable rather
        // than passed as a temporary.
        juce::PopupMenu::MenuItemIterator it (menu);

        while (it.next())
        {
            auto& item = it.getItem();
            items.push_back (item.isSeparator ? 0 : item.itemID);

            if (! item.isSeparator)
            {
                // An item that carries the manager is invoked through it when chosen, and takes
                // its name from the command's info. Plain items with the same id would pass the id
                // comparison but fail here.
                EXPECT_EQ (item.commandManager, &commands());
                EXPECT_EQ (item.text, infoOf (*view, item.itemID).shortName);
            }
        }

        EXPECT_EQ (items, menus[(size_t) m].items);
    }

    // There are five menus, 0 to 4, so 5 is the first index past the end. Both this and a negative
    // index must give an empty menu.
    EXPECT_TRUE (view->getMenuForIndex (5, {}).getNumItems() == 0);
    EXPECT_TRUE (view->getMenuForIndex (-1, {}).getNumItems() == 0);
}

// One address is a web page and the other a local file, so the two commands show the accepted and
// the refused case side by side.
TEST_F (PerformanceCommandsTest, HelpPagesCarryPlatformThenVersionAndNeedAWebAddress)
{
    auto* settings = AppSettings::getInstance();
    settings->setValue (PC::helpPageSettingKey, "https://help.example.com/host");
    settings->setValue (PC::supportPageSettingKey, "file:///etc/passwd");

    ASSERT_TRUE (invoke (*view, 0x30400));
    ASSERT_EQ (presenter.openedUrls.size(), 1);

    const juce::URL opened (presenter.openedUrls[0]);
    EXPECT_TRUE (presenter.openedUrls[0].startsWith ("https://help.example.com/host?"));
    // The comparison is sensitive to order: platform has to come before version in the query.
    EXPECT_EQ (opened.getParameterNames(), juce::StringArray ("platform", "version"));
    EXPECT_EQ (opened.getParameterValues()[0], juce::SystemStats::getOperatingSystemName());
    EXPECT_EQ (opened.getParameterValues()[1], "1.1.29");

    // An address that is not a web page is never handed to the browser.
    ASSERT_TRUE (invoke (*view, 0x30401));
    // The refused command still counts as handled, so perform() returns true, and the count stays
    // at the one address opened by the help command.
    EXPECT_EQ (presenter.openedUrls.size(), 1);
}

// Both scans ask before they start. The questions differ in title, confirming button and outline:
// green for the scan, red for the full rescan.
TEST_F (PerformanceCommandsTest, ScanQuestionsCancelledScanNothing)
{
    struct Case { juce::CommandID id; const char* title; const char* yes; juce::uint32 outline; };

    for (auto c : { Case { 0x30107, "Scan for new Plugins?", "Scan", 0xff008000 },
                    Case { 0x30108, "Rescan all Plugins?", "Rescan all", 0xffff0000 } })
    {
        SCOPED_TRACE (c.title);
        // The presenter is shared by both rounds, so the old question is cleared to make index 0
        // the current one. The answer is set before the command runs, because the question may be
        // answered as soon as it is asked.
        presenter.questions.clear();
        presenter.answerWith ("Cancel");
        ASSERT_TRUE (invoke (*view, c.id));

        ASSERT_EQ (presenter.questions.size(), 1u);
        const auto& q = presenter.questions[0];
        EXPECT_EQ (q.title, c.title);
        EXPECT_EQ (q.buttons, juce::StringArray (c.yes, "Cancel"));
        EXPECT_EQ (q.outlineColour, juce::Colour (c.outline));
        EXPECT_EQ (q.associatedComponent, view.get());
    }

    // Cancelled: the scanner never ran, so it asked nothing further.
    EXPECT_EQ (presenter.questions.size(), 1u);
}

// A check started by the user reports its outcome in each case, even when there is nothing to
// install.
TEST_F (PerformanceCommandsTest, ManualUpdateCheckReportsServerNotFoundOrUpToDate)
{
    auto* settings = AppSettings::getInstance();

    // Nothing listens on the port.
    settings->setValue (SoftwareUpdateCheck::serverSettingKey,
                        "http://127.0.0.1:" + juce::String (LoopbackHttpServer::findUnusedPort()));
    ASSERT_TRUE (invoke (*view, 0x30101));
    ASSERT_TRUE (hasQuestion ("Software Update Server Not Found", false));
    EXPECT_EQ (presenter.questions.back().buttons, juce::StringArray ("Okay"));
    // The attempt counts as a check although no server answered, so no further check is due
    // straight afterwards.
    EXPECT_FALSE (settings->isUpdateCheckDue());

    LoopbackHttpServer server;
    // Version 0.0.1 is older than the running 1.1.29, so a valid answer with a link still leads to
    // the message that nothing newer exists.
    server.setReply ({ 200, R"(<update><win><installer version="0.0.1" link="https://downloads.example.com/old.exe"/></win></update>)" });
    settings->setValue (SoftwareUpdateCheck::serverSettingKey, server.getOrigin());
    ASSERT_TRUE (invoke (*view, 0x30101));
    ASSERT_TRUE (hasQuestion ("Software Update", false));
    // The question from the failed check is still recorded, so the latest one is read.
    EXPECT_EQ (presenter.questions.back().message, "Your software is up to date");
}

// Both replies announce the same newer version and differ in the link alone, so the link decides
// whether something is opened.
TEST_F (PerformanceCommandsTest, ManualUpdateCheckOffersOnlyAWebLinkForDownload)
{
    LoopbackHttpServer server;
    AppSettings::getInstance()->setValue (SoftwareUpdateCheck::serverSettingKey, server.getOrigin());

    server.setReply ({ 200, R"(<update><win><installer version="9.9.99" link="https://downloads.example.com/new.exe"/></win></update>)" });
    ASSERT_TRUE (invoke (*view, 0x30101));
    ASSERT_TRUE (hasQuestion ("Software Update", true));
    ASSERT_TRUE (presenter.press ("Download"));
    EXPECT_EQ (presenter.openedUrls, juce::StringArray ("https://downloads.example.com/new.exe"));

    server.setReply ({ 200, R"(<update><win><installer version="9.9.99" link="file:///tmp/new.exe"/></win></update>)" });
    ASSERT_TRUE (invoke (*view, 0x30101));
    // Two behaviours are accepted: the update may be offered without opening the link, or not be
    // offered at all. What counts is that the number of opened addresses stays at one.
    if (hasQuestion ("Software Update", true))
        presenter.press ("Download");
    EXPECT_EQ (presenter.openedUrls.size(), 1);
}

// The strips are checked by type, slot and position: five instruments, the effect strip in slot 5,
// and the master last.
TEST_F (PerformanceCommandsTest, StripsAndFretboardStandInTheirPlaces)
{
    const auto& strips = view->getStrips();
    ASSERT_EQ (strips.size(), 7);

    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        auto* strip = dynamic_cast<PluginStripComponent*> (strips[i]);
        ASSERT_NE (strip, nullptr);
        EXPECT_EQ (strip->getSoundSlot(), i);
        EXPECT_EQ (view->getPluginStrip (i), strip);
        EXPECT_EQ (strip->getBounds(), PC::Layout::strip (i));
        // Comparing each cast with the expected slot tests both directions: slot 5 must be an
        // effect strip and not an instrument, and slots 0 to 4 the reverse.
        EXPECT_EQ (dynamic_cast<EffectStripComponent*> (strip) != nullptr, i == 5);
        EXPECT_EQ (dynamic_cast<InstrumentStripComponent*> (strip) != nullptr, i != 5);
        EXPECT_TRUE (strip->isVisible());
    }

    EXPECT_EQ (dynamic_cast<PluginStripComponent*> (strips[6]), nullptr);   // the master
    EXPECT_EQ (strips[6]->getBounds(), PC::Layout::strip (PC::Layout::masterStripIndex));

    auto* fretboard = view->getFretboard();
    ASSERT_NE (fretboard, nullptr);
    EXPECT_EQ (fretboard->getParentComponent(), view.get());
    EXPECT_EQ (fretboard->getBounds(), PC::Layout::fretboard());
    // The callback has to be set before it is called below, as calling an empty one would end the
    // test with an exception instead of a failed check.
    ASSERT_TRUE (fretboard->onOpenSoundPlugin != nullptr);
    fretboard->onOpenSoundPlugin (9);   // no such sound: nothing happens
}

// Goes through the key mapping rather than perform(), so the shortcut, the command and the window
// are tested as one path.
TEST_F (PerformanceCommandsTest, CtrlTwoOpensOneSongsWindowAndBringsItBackToFront)
{
    const juce::KeyPress ctrl2 ('2', juce::ModifierKeys::commandModifier, 0);
    const int windows = numTopLevelWindows();

    // Pressed twice in the view: the second press finds the window open.
    for (int press = 0; press < 2; ++press)
    {
        ASSERT_TRUE (commands().getKeyMappings()->keyPressed (ctrl2, view.get()));
        settle();
    }

    auto* window = dynamic_cast<juce::DialogWindow*> (view->getSongsWindow());
    ASSERT_NE (window, nullptr);
    // Two presses add one window, which shows that the second press reused the first window.
    EXPECT_EQ (numTopLevelWindows(), windows + 1);
    EXPECT_EQ (window->getName(), "Songs");
    // Because the window is not modal, the view behind it stays usable and can take the second key
    // press.
    EXPECT_FALSE (window->isCurrentlyModal());
    EXPECT_TRUE (window->isVisible());

    auto* songs = dynamic_cast<SongsComponent*> (window->getContentComponent());
    ASSERT_NE (songs, nullptr);
    EXPECT_EQ (songs->getSongsTree().getName(), "List of Songs");

    // Closed by its button, it is forgotten; the next press opens a new one.
    window->closeButtonPressed();
    settle();
    EXPECT_EQ (view->getSongsWindow(), nullptr);
    EXPECT_EQ (numTopLevelWindows(), windows);

    ASSERT_TRUE (commands().getKeyMappings()->keyPressed (ctrl2, view.get()));
    settle();
    EXPECT_NE (view->getSongsWindow(), nullptr);
}

// This window is separate from the one opened by Ctrl+1. Both can be titled "Patches", but this
// one is modal and has its own accessor.
TEST_F (PerformanceCommandsTest, SoftwarePatchesOpensTheModalPatchesWindow)
{
    ASSERT_TRUE (invoke (*view, 0x30205));

    auto* window = dynamic_cast<juce::DialogWindow*> (view->getPatchesWindow());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Patches");
    EXPECT_TRUE (window->isCurrentlyModal());
    EXPECT_NE (dynamic_cast<PatchesComponent*> (window->getContentComponent()), nullptr);

    window->exitModalState (0);
    settle();
    EXPECT_EQ (view->getPatchesWindow(), nullptr);
}

// The same window serves for browsing and for importing a sound; the import target chosen
// beforehand decides its title and background colour.
TEST_F (PerformanceCommandsTest, CtrlOneOpensOnePatchManagerTitledByTheSoundImportTarget)
{
    const juce::KeyPress ctrl1 ('1', juce::ModifierKeys::commandModifier, 0);
    const int windows = numTopLevelWindows();

    struct Case { int target; const char* title; juce::uint32 colour; };
    const Case cases[] = {
        { 0, "Patches", 0xff555555 },
        { 3, "Import from Patch into Split 3 sound", 0xff00265f },
        { 5, "Import from Patch into Pedal sound", 0xff666666 },
    };

    for (auto c : cases)
    {
        SCOPED_TRACE (c.title);
        // The target is set before the key press because the window takes its title and colour
        // from it on opening. Target 3 gives "Split 3", target 5 the pedal, and 0 means that no
        // import is under way.
        playModel().setSoundImportTarget (c.target);

        // Pressed twice in the view: the second press finds the window open.
        for (int press = 0; press < 2; ++press)
        {
            ASSERT_TRUE (commands().getKeyMappings()->keyPressed (ctrl1, view.get()));
            settle();
        }

        auto* window = dynamic_cast<juce::DialogWindow*> (view->getPatchManagerWindow());
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (numTopLevelWindows(), windows + 1);
        EXPECT_EQ (window->getName(), c.title);
        EXPECT_EQ (window->getBackgroundColour(), juce::Colour (c.colour));
        EXPECT_FALSE (window->isCurrentlyModal());
        EXPECT_TRUE (window->isResizable());
        EXPECT_NE (dynamic_cast<RK4PatchManagerComponent*> (window->getContentComponent()), nullptr);

        // Closed by its button, it is forgotten and the import target cleared.
        window->closeButtonPressed();
        settle();
        EXPECT_EQ (view->getPatchManagerWindow(), nullptr);
        EXPECT_EQ (numTopLevelWindows(), windows);
        // Without this reset a later opening would still be titled as an import, and the "close"
        // word tested below would be ignored.
        EXPECT_EQ (playModel().getSoundImportTarget(), 0);
    }

    // "RK-4 Patch Manager" opens the same window; the manager's "close" word
    // takes it down, except while a sound is being imported.
    ASSERT_TRUE (invoke (*view, 0x30203));
    auto* window = dynamic_cast<juce::DialogWindow*> (view->getPatchManagerWindow());
    ASSERT_NE (window, nullptr);
    auto* manager = dynamic_cast<RK4PatchManagerComponent*> (window->getContentComponent());

    // With a target other than 0 the "close" word must leave the window standing. The same pointer
    // afterwards shows that it was not closed and opened again.
    playModel().setSoundImportTarget (2);
    manager->handleCommand ("close", {});
    settle();
    EXPECT_EQ (view->getPatchManagerWindow(), window);

    playModel().setSoundImportTarget (0);
    manager->handleCommand ("close", {});
    // The window goes away some time after the word was handled, so the test waits for the view's
    // pointer to become null. From then on window and manager must not be used.
    EXPECT_TRUE (pumpUntil ([this] { return view->getPatchManagerWindow() == nullptr; }));
}
