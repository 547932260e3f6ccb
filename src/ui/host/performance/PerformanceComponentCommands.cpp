// The performance view's command table, its menus and what each command does.
#include "PerformanceComponent.h"

#include "base/AppSettings.h"
#include "base/SettingsFile.h"
#include "update/SoftwareCheckThreadWindow.h"
#include "update/SoftwareUpdateCheck.h"
#include "engine/AudioModel.h"
#include "base/KVContext.h"
#include "audio/hosting/PluginScanner.h"
#include "patches/files/PatchExporter.h"
#include "patches/files/PatchImporter.h"
#include "patches/store/PatchPersistence.h"
#include "ui/host/dialogs/AboutComponent.h"
#include "ui/look/DefaultDialogWindow.h"
#include "ui/host/readouts/FretboardComponent.h"
#include "ui/host/settings/PrefsComponent.h"
#include "ui/library/dialogs/PatchSaveAsComponent.h"
#include "ui/library/dialogs/PatchSaveComponent.h"
#include "ui/library/windows/PatchesComponent.h"
#include "ui/library/windows/RK4PatchManagerComponent.h"
#include "ui/library/windows/SongsComponent.h"

#include <iterator>

using namespace juce;

namespace
{
    // The client list type that makes the save dialogs speak of hardware patches: openPatchSave
    // picks its title by it, openSaveAsNew the list it saves into.
    constexpr int commandsHardwareListType = 6;
    const Colour dialogBackground (0xff555555);

    /** The undo manager of the patch store's edits, which the songs window's lists record in. */
    UndoManager* storeUndoManager()
    {
        // The store's instance may be missing; the null result then goes on as it is to the songs
        // window and the patch manager, which both take their undo manager from here.
        auto* store = PatchPersistence::getInstance();
        return store != nullptr ? &store->getUndoManager() : nullptr;
    }

    /** The fixed part of a command: what the menus and key mappings show. */
    struct CommandEntry
    {
        // Must be unique in the table: findCommand stops at the first match, so a second row with
        // the same id would be listed but its texts and key would not be used.
        CommandID id;
        const char* name;
        const char* description;
        int key;              // 0 for none
        // Read only when key is not 0.
        ModifierKeys::Flags modifiers;
    };

    constexpr auto cmd = ModifierKeys::commandModifier;
    // Or-ing two enum values gives an int, which does not convert back by itself; without the cast
    // the value could not initialise the modifiers field.
    constexpr auto cmdShift = (ModifierKeys::Flags) (ModifierKeys::commandModifier | ModifierKeys::shiftModifier);
    constexpr auto none = ModifierKeys::noModifiers;

    // In the order getAllCommands lists them.
    const CommandEntry commandTable[] = {
        { PerformanceComponent::aboutCmd, "About Korvelline Host",
          "Opens the About panel that shows the versions of the app and connected Quillon devices. ", 0, none },
        { PerformanceComponent::patchesCmd, "Patches", "", '1', cmd },
        { PerformanceComponent::preferencesCmd, "Preferences...", "Opens the preferences panel", ',', cmd },
        { PerformanceComponent::showUnsavedPatchWarningsCmd, "Show Unsaved Patch Warnings", "", 0, none },
        { PerformanceComponent::showUnsavedPluginWarningsCmd, "Show Unsaved Plugin Warnings", "", 0, none },
        { PerformanceComponent::showLargePatchNameCmd, "Show Large Patch Name", "", 0, none },
        { PerformanceComponent::songsCmd, "Songs", "", '2', cmd },
        { PerformanceComponent::savePatchCmd, "Save Patch...", "Saves the current user patch", 's', cmd },
        { PerformanceComponent::saveAsNewPatchCmd, "Save As New Patch...",
          "Saves a copy of the current factory or user patch", 's', cmdShift },
        { PerformanceComponent::importUserPatchesCmd, "Import User Patches...", "Import User Patches", 0, none },
        { PerformanceComponent::exportUserPatchesCmd, "Export User Patches...", "Export User Patches", 0, none },
        { PerformanceComponent::rosewoodFretboardCmd, "Use Rosewood Fretboard", "", 0, none },
        { PerformanceComponent::humbuckerFretboardCmd, "Use Rosewood Humbucker Fretboard", "", 0, none },
        { PerformanceComponent::mapleFretboardCmd, "Use Maple Fretboard", "", 0, none },
        { PerformanceComponent::fretboardSplitsCmd, "", "", 0, none },   // named by the splits button
        { PerformanceComponent::checkForUpdateCmd, "Check for Update...",
          "Checks for updates from Quillon and lets you decide if you want to download them or not", 0, none },
        { PerformanceComponent::helpCmd, "Korvelline Host Help", "", 0, none },
        { PerformanceComponent::supportCmd, "Service and Support", "", 0, none },
        { PerformanceComponent::rk4ConfigurationCmd, "RK-4 Configuration", "Opens the configuration editor for the RK-4", 0, none },
        { PerformanceComponent::rk4PatchManagerCmd, "RK-4 Patch Manager", "Opens the Patch Manager", 0, none },
        { PerformanceComponent::menuTreeCmd, "D-Pad Menu Tree", "Opens the D-Pad Menu Tree", 0, none },
        { PerformanceComponent::hardwarePatchesCmd, "Hardware Patches", "Opens the Hardware Patch list", 0, none },
        { PerformanceComponent::softwarePatchesCmd, "Software Patches", "Opens the Software Patch", 0, none },
        { PerformanceComponent::scanNewPluginsCmd, "Scan for New Plugins...", "Allows you to scan for any new plugins", 0, none },
        { PerformanceComponent::rescanAllPluginsCmd, "Rescan All Plugins...",
          "Rescans all plugins, which can resolve certain problems", 0, none },
        { PerformanceComponent::installPatchLibraryCmd, "Install Patch Library...", "Allows you to install patch libraries", 0, none },
        { PerformanceComponent::quitCmd, "Quit", "", 'Q', cmd },
    };

    // Looks an id up by a plain walk through the table. The pointer goes into the constant table,
    // so it stays valid and must not be deleted; nullptr means the id has no row.
    const CommandEntry* findCommand (CommandID id)
    {
        for (auto& entry : commandTable)
            if (entry.id == id)
                return &entry;

        return nullptr;
    }

    // A setting that was not stored yet reads as false. toggleSetting uses the same default, so
    // the menu ticks and the toggling start from the same state.
    bool readSetting (const char* key)
    {
        return AppSettings::getInstance()->getUserSettings()->getBoolValue (key, false);
    }
}

//==============================================================================
void PerformanceComponent::getAllCommands (Array<CommandID>& commands)
{
    // A new command needs a row in the table to be listed here and described by getCommandInfo,
    // and a case of its own in perform to do anything.
    for (auto& entry : commandTable)
        commands.add (entry.id);
}

// Fills the info in two steps: the fixed texts and key from the table, then the state (active,
// ticked, name) read afresh from the play model, the settings and the fretboard. No state is kept
// here, so the answer is as current as the last call.
void PerformanceComponent::getCommandInfo (CommandID id, ApplicationCommandInfo& info)
{
    const auto* entry = findCommand (id);

    // An id without a row leaves the caller's info untouched.
    if (entry == nullptr)
        return;

    // Has to come before the switch: it sets the name and the flags, and would wipe out the ticks,
    // the disabled state and the splits name set below. Flags of 0 mean enabled and not ticked,
    // which is what commands without a case keep.
    info.setInfo (entry->name, entry->description, "Performance", 0);

    if (entry->key != 0)
        info.addDefaultKeypress (entry->key, entry->modifiers);

    // Without a fretboard the type is an empty text that equals none of the three names below, so
    // no fretboard item is ticked.
    const auto fretboardType = fretboard != nullptr ? fretboard->getFretboardType() : String();

    switch (id)
    {
        // Greyed out only while a play model exists and reports list type 0; with no model the
        // command stays active.
        case savePatchCmd:
            info.setActive (playModel == nullptr || playModel->getClientListType() != 0);
            break;

        case exportUserPatchesCmd:
            info.setActive (PatchPersistence::getInstance()->getMasterList().size() > 0);
            break;

        // The settings say "hide" while the menu says "show", so the tick is the inverse. With
        // nothing stored the setting reads false and the item is ticked; one toggle stores true
        // and the tick goes.
        case showUnsavedPatchWarningsCmd:   info.setTicked (! readSetting ("hideUnsavedOnPatchChangeWarning")); break;
        case showUnsavedPluginWarningsCmd:  info.setTicked (! readSetting ("hideMarkedUnsavedWarning")); break;

        case showLargePatchNameCmd:
            // The menus ask for this state when they open: a changed setting
            // shows on the view from then on.
            info.setTicked (readSetting ("showLargePatchName"));
            repaint();
            break;

        // The type names compared here must match those that perform passes to setFretboardType,
        // or the chosen fretboard would lose its tick.
        case rosewoodFretboardCmd:   info.setTicked (fretboardType == "fender"); break;
        case humbuckerFretboardCmd:  info.setTicked (fretboardType == "lespaul"); break;
        case mapleFretboardCmd:      info.setTicked (fretboardType == "maple"); break;

        case fretboardSplitsCmd:
            // The item takes over the button's current text, so menu and button read the same. The
            // table's name for this command is blank and stays so while there is no fretboard.
            if (fretboard != nullptr)
                info.shortName = fretboard->getSplitButton().getButtonText();
            break;

        default:
            break;
    }
}

// Runs one command. False is returned only for an id without a case, which tells the command
// manager that this target did not handle it; true does not mean that something was opened or
// changed, since several cases do nothing without a play model.
bool PerformanceComponent::perform (const InvocationInfo& invocation)
{
    switch (invocation.commandID)
    {
        case savePatchCmd:          openPatchSave(); break;
        case saveAsNewPatchCmd:     openSaveAsNew ({}); break;

        case importUserPatchesCmd:
            if (playModel != nullptr)
                playModel->getImporter().importPatches (0);
            break;

        case exportUserPatchesCmd:
            if (playModel != nullptr)
                playModel->getExporter().exportUserPatches();
            break;

        case installPatchLibraryCmd:
            // The same importer as for user patches; the argument, 1 instead of 0, tells the two
            // imports apart.
            if (playModel != nullptr)
                playModel->getImporter().importPatches (1);
            break;

        case aboutCmd:
            // The true after the content gives the window ownership of it, and the last true makes
            // the window modal. The dialog number between them is the one that comes back through
            // handleCommandMessage.
            aboutWindow = launchDialogWindow ("About Korvelline Utility Host", dialogBackground, this,
                                              new AboutComponent (context), true, aboutDialog, true);
            break;

        case checkForUpdateCmd:
            runManualUpdateCheck();
            break;

        case preferencesCmd:
            preferencesWindow = launchDialogWindow ("Preferences", dialogBackground, this,
                                                    new PrefsComponent (context, *audioModel), true,
                                                    preferencesDialog, true);
            break;

        case showUnsavedPatchWarningsCmd:   toggleSetting ("hideUnsavedOnPatchChangeWarning"); break;
        case showUnsavedPluginWarningsCmd:  toggleSetting ("hideMarkedUnsavedWarning"); break;
        case showLargePatchNameCmd:         toggleSetting ("showLargePatchName"); break;

        case scanNewPluginsCmd:     askAndScanPlugins (true); break;
        case rescanAllPluginsCmd:   askAndScanPlugins (false); break;

        // Two commands share one window, so openPatchManager has to cope with being asked again
        // while it is open.
        case patchesCmd:
        case rk4PatchManagerCmd:
            openPatchManager();
            break;

        case songsCmd:
            // One songs window: a second "Songs" brings it to front.
            if (auto* window = songsWindow.getComponent())
                window->toFront (true);
            else
                songsWindow = launchDialogWindow ("Songs", dialogBackground, this,
                                                  new SongsComponent (context, storeUndoManager()),
                                                  true, songsDialog, false);
            break;

        case softwarePatchesCmd:
            // Modal, so a second one cannot be asked for while it is open.
            patchesWindow = launchDialogWindow ("Patches", dialogBackground, this, new PatchesComponent (context),
                                                true, patchesDialog, true);
            break;

        case rk4ConfigurationCmd:
            openFootControllerConfiguration();
            break;

        case hardwarePatchesCmd:
            break;

        case menuTreeCmd:
            openMenuTree();
            break;

        case rosewoodFretboardCmd:   fretboard->setFretboardType ("fender"); break;
        case humbuckerFretboardCmd:  fretboard->setFretboardType ("lespaul"); break;
        case mapleFretboardCmd:      fretboard->setFretboardType ("maple"); break;
        // Goes through the button as if it had been clicked, so the menu and the mouse take the
        // same path. The click is delivered asynchronously: the splits have not changed yet when
        // perform returns.
        case fretboardSplitsCmd:     fretboard->getSplitButton().triggerClick(); break;

        case helpCmd:     openWebPage (helpPageSettingKey); break;
        case supportCmd:  openWebPage (supportPageSettingKey); break;
        case quitCmd:     quit(); break;

        default:
            return false;
    }

    return true;
}

//==============================================================================
StringArray PerformanceComponent::getMenuBarNames()
{
    // The position of a name is the menuIndex that getMenuForIndex receives, so both lists must
    // keep the same order and length: "View" is index 2 and gets the fretboard items.
    return { "File", "Options", "View", "Window", "Help" };
}

// Builds the menu anew from a list of command ids at each call. Not all commands are in a menu:
// importing and exporting user patches, for example, have a row in the table and a case in perform
// but no item here.
PopupMenu PerformanceComponent::getMenuForIndex (int menuIndex, const String&)
{
    // 0 stands for a separator.
    static const std::vector<std::vector<CommandID>> menus {
        { savePatchCmd, saveAsNewPatchCmd, 0, quitCmd },
        { preferencesCmd, 0, aboutCmd, checkForUpdateCmd, scanNewPluginsCmd, rescanAllPluginsCmd, installPatchLibraryCmd },
        { rosewoodFretboardCmd, humbuckerFretboardCmd, mapleFretboardCmd, 0, fretboardSplitsCmd,
          showUnsavedPatchWarningsCmd, showUnsavedPluginWarningsCmd, showLargePatchNameCmd },
        { patchesCmd, songsCmd, rk4ConfigurationCmd },
        { helpCmd, supportCmd }
    };

    PopupMenu menu;

    // An index outside the five lists gives an empty menu instead of reading past the end.
    if (! isPositiveAndBelow (menuIndex, (int) menus.size()))
        return menu;

    for (auto id : menus[(size_t) menuIndex])
    {
        // No command has the id 0, so it is free to mark a separator. The other items take their
        // text, tick, shortcut and enabled state from the command manager and are invoked through
        // it, which is why menuItemSelected can be empty. An id that is not registered with the
        // manager adds no item.
        if (id == 0)
            menu.addSeparator();
        else
            menu.addCommandItem (&commandManager, id);
    }

    return menu;
}

//==============================================================================
void PerformanceComponent::openPatchSave()
{
    // Clearing first destroys the previous content before the new one is built; the assignment
    // alone would construct the new one while the old still existed.
    saveContent = nullptr;
    saveContent = std::make_unique<PatchSaveComponent> (playModel);

    // Changes only the window's title; the content is the same for both kinds of list.
    const bool hardwareList = playModel != nullptr && playModel->getClientListType() == commandsHardwareListType;

    // The view keeps the content: once the window is gone it reads whether
    // the user went on to save a new patch (see handleCommandMessage).
    saveWindow = launchDialogWindow (hardwareList ? "Save Hardware Patch" : "Save User Patch", dialogBackground,
                                     this, saveContent.get(), false, saveDialog, true);
}

// Opens the dialog with a name to start from, which is empty when it comes from the menu. List
// type 6 saves into rk4ListType; any other type, or no play model, into favoritesListType. Unlike
// in openPatchSave, the window owns the content, so nothing may be read from it after closing.
void PerformanceComponent::openSaveAsNew (const String& initialName)
{
    const bool hardwareList = playModel != nullptr && playModel->getClientListType() == commandsHardwareListType;

    saveWindow = launchDialogWindow ("Save As New Patch", dialogBackground, this,
                                     new PatchSaveAsComponent (context, initialName, hardwareList ? rk4ListType : favoritesListType),
                                     true, saveAsDialog, true);
}

void PerformanceComponent::openPatchManager()
{
    // An open window is only brought to front. Its title and colour were chosen from the import
    // target when it was built and are not worked out again here.
    if (auto* window = patchManagerWindow.getComponent())
    {
        window->toFront (true);
        return;
    }

    if (playModel == nullptr)
        return;

    playModel->setUploadController (nullptr);

    // Held by a bare pointer until launchDialogWindow takes ownership below; a return added in
    // between would leak it.
    auto* manager = new RK4PatchManagerComponent (context, storeUndoManager());

    // The window's colour tells which sound slot a chosen patch's sound is imported into.
    static const std::pair<const char*, juce::uint32> importLooks[] = {
        { "Patches", 0xff555555 },
        { "Import from Patch into Split 1 sound", 0xff730000 },
        { "Import from Patch into Split 2 sound", 0xff9c9300 },
        { "Import from Patch into Split 3 sound", 0xff00265f },
        { "Import from Patch into Split 4 sound", 0xff005100 },
        { "Import from Patch into Pedal sound", 0xff666666 },
    };

    // The target is the row number in importLooks: 2 gives "Import from Patch into Split 2 sound"
    // on 0xff9c9300. The table has 6 rows, so -1 or 6 falls back to row 0, the plain "Patches"
    // look.
    const int target = playModel->getSoundImportTarget();
    const auto& look = importLooks[isPositiveAndBelow (target, (int) std::size (importLooks)) ? target : 0];

    // Not modal, unlike the save dialogs, so the view stays usable beside it.
    auto* window = launchDialogWindow (look.first, Colour (look.second), this, manager, true,
                                       patchManagerDialog, false);
    // A safe pointer, which turns null once the window is deleted; that is how the check at the
    // top knows that a new one must be built.
    patchManagerWindow = window;
    // The manager now belongs to the window but is still alive, so it can be used here. It needs
    // the finished window, so this cannot move above the launch.
    manager->restoreLayout (window);
    window->setResizable (true, true);
}

// Flips a boolean setting. A missing key counts as false, so the first toggle stores true. The
// menus need no notice, as getCommandInfo reads the setting again.
void PerformanceComponent::toggleSetting (const char* key)
{
    auto* settings = AppSettings::getInstance()->getUserSettings();

    // A boolean keeps "1" or "0" in the file.
    settings->setValue (key, ! settings->getBoolValue (key, false));
    // Saved at once, so the choice does not depend on a later save.
    AppSettings::getInstance()->saveNow();
}

// Asks first and scans only on a yes. Both the question and the scan hold up the caller until they
// are finished.
void PerformanceComponent::askAndScanPlugins (bool onlyNew)
{
    UserPresenter::Question question;
    question.title = onlyNew ? "Scan for new Plugins?" : "Rescan all Plugins?";
    question.message = onlyNew
        ? "This will refresh the list of available plugins. Previously failed plugins will not be rescanned."
        : "This will erase all information on installed plugins and scan them again. If you have a lot of plugins, "
          "this can take a very long time.\nIf a crash occurs during the scan, you will be prompted to resume the "
          "scan the next time you run Korvelline.";
    // The order matters: the answer is the button's index, and returnButton and escapeButton below
    // refer to the same positions, so Return starts the scan and Escape cancels.
    question.buttons = { onlyNew ? "Scan" : "Rescan all", "Cancel" };
    question.icon = onlyNew ? MessageBoxIconType::QuestionIcon : MessageBoxIconType::WarningIcon;
    question.associatedComponent = this;
    question.outlineColour = Colour (onlyNew ? 0xff008000 : 0xffff0000);
    question.backgroundColour = Colour (0xff000000);
    question.textColour = Colour (0xffd3d3d3);
    question.returnButton = 0;
    question.escapeButton = 1;

    // Only the first button, index 0, goes on; Cancel gives 1, and any other answer also leaves
    // the plug-in list as it is.
    if (UserPresenter::get().ask (question) != 0)
        return;

    // The scan runs to its end here and reports through its own dialogs.
    PluginScanner scanner (context);
    scanner.scanForPlugins (onlyNew, nullptr, nullptr);
}

// Runs a check on request and tells the user the result, whichever it is. The window object is
// kept afterwards because the link and the server state are read from it.
void PerformanceComponent::runManualUpdateCheck()
{
    checkWindow = nullptr;
    checkWindow = std::make_unique<SoftwareCheckThreadWindow>();

    // A run that reports false ends here without an alert, and both the stored check time and
    // downloadLink keep their earlier values.
    if (! checkWindow->runThread())
        return;

    AppSettings::getInstance()->setLastCheckForUpdateTime();
    downloadLink = checkWindow->getLink();

    // The link is tested first, because an empty one has two meanings: with the server reached
    // there is nothing newer, otherwise the check could not be made and the user is pointed to the
    // network.
    if (downloadLink.isNotEmpty())
        showDownloadOffer();
    else if (checkWindow->wasServerReached())
        showInfoAlert ("Software Update", "Your software is up to date", "Okay");
    else
        showInfoAlert ("Software Update Server Not Found",
                       "Unable to connect to the update server. Please check your network connection and try again.",
                       "Okay");
}

void PerformanceComponent::openWebPage (const char* settingKey)
{
    // The page's address is a setting; only a web address goes to the browser.
    const auto page = AppSettings::getInstance()->getValue (settingKey);

    // A setting that is missing or not a web link ends the command silently.
    if (! SoftwareUpdateCheck::isWebLink (page))
        return;

    // withParameter returns a new URL and leaves the old one alone, hence the chain. The values
    // are escaped when the address is put together, so spaces in the system's name do no harm.
    const auto url = URL (page).withParameter ("platform", SystemStats::getOperatingSystemName())
                               .withParameter ("version", KV_APP_VERSION);
    UserPresenter::get().openInBrowser (url);
}

// Cleans up the play model first, while the application is still fully running, and only then asks
// it to quit. The request goes through the application's own quit handling, which may decline it;
// the cleanup has been done by then either way.
void PerformanceComponent::quit()
{
    if (playModel != nullptr)
        playModel->cleanupBeforeQuit();

    // There may be no application object, in which case only the cleanup takes place.
    if (auto* app = JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
