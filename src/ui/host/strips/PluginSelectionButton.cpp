/*
 * Runs the button that shows and changes the plug-in of one sound slot. A press, a hold or a
 * command message brings up the popup menu, and menuItemChosen turns its result into a new
 * plug-in, the manager dialog, an import or a window that opens a little later. The manager dialog
 * answers through handleCommandMessage, with 101 for a choice and 100 once it has closed. The
 * slot's plug-in is read from the controller on each use, while the button's text decides between
 * empty and filled behaviour. setup has to run first, since it fixes the slot, the kind, the list
 * and the menu's look.
 */
#include "PluginSelectionButton.h"
#include "ui/host/plugin/PluginSelectionComponent.h"
#include "PluginController.h"

#include "base/AppSettings.h"
#include "base/KVContext.h"
#include "patches/store/PatchPersistence.h"
#include "patches/record/PluginRef.h"
#include "base/SoundSlotObj.h"
#include "play/PlayModel.h"
#include "ui/look/DefaultDialogWindow.h"
#include "base/KVUIController.h"

using namespace juce;

namespace
{
    /** The performance view's "Patches" command, which opens the patches window. */
    constexpr CommandID patchesCommand = 0x30200;
}

PluginSelectionButton::PluginSelectionButton()
{
    setLookAndFeel (&buttonLook);
}

PluginSelectionButton::~PluginSelectionButton()
{
    // The order matters: timers stop before anything they use goes, the dialog window is deleted
    // before the manager component it was given, and the button lets go of buttonLook before that
    // member is destroyed.
    stopTimer (holdTimer);
    stopTimer (blinkTimer);

    // A menu still up would draw with the look-and-feel that goes with us.
    if (menuShowing)
        PopupMenu::dismissAllActiveMenus();

    delete managerWindow.getComponent();
    menuLook = nullptr;
    manager = nullptr;
    setLookAndFeel (nullptr);
}

//==============================================================================
void PluginSelectionButton::setup (KVContext* contextToUse, PluginController* controllerToUse, int soundSlot)
{
    context = contextToUse;
    controller = controllerToUse;
    slot = soundSlot;
    instrumentSlot = soundSlot != 5;
    kind = instrumentSlot ? "sounds" : "effects";

    auto* settings = context != nullptr ? context->getAppSettings() : nullptr;
    // Just the address of the list is kept, here and in the menu look, so the list has to outlive
    // both.
    pluginList = settings != nullptr ? &settings->getPluginList (instrumentSlot ? 0 : 1) : nullptr;
    menuLook = std::make_unique<PluginMenuLookAndFeel> (pluginList);
}

void PluginSelectionButton::setTitleAndCaption (const String& newTitle, const String& newCaption)
{
    title = newTitle;
    caption = newCaption;
}

void PluginSelectionButton::setSlotColour (Colour newColour)
{
    colour = newColour;
    updateColours();
}

const PluginDescription& PluginSelectionButton::getHardwareSynthDescription() const
{
    return *internalFormats.getDescription (InternalPluginFormat::hardwareSynth);
}

PlayModel* PluginSelectionButton::getPlayModel() const
{
    return context != nullptr ? context->getPlayModel() : nullptr;
}

const PluginRef* PluginSelectionButton::currentRef() const
{
    return controller != nullptr ? controller->getPluginRef() : nullptr;
}

//==============================================================================
String PluginSelectionButton::getPluginName()
{
    auto* ref = currentRef();
    return ref != nullptr && ref->hasName() ? ref->name : String ("None");
}

void PluginSelectionButton::updateColours()
{
    setColour (TextButton::buttonColourId, getButtonText() != "None" ? colour : colour.withBrightness (0.3f));
    setColour (TextButton::textColourOnId, Colour (0xffd3d3d3));
    setColour (TextButton::textColourOffId, Colour (0xffd3d3d3));
}

void PluginSelectionButton::refreshButton()
{
    updateColours();
}

void PluginSelectionButton::setBlinking (bool shouldBlink)
{
    stopTimer (blinkTimer);

    if (shouldBlink)
    {
        startTimer (blinkTimer, 500);
    }
    else
    {
        // The timer may stop during a red phase, so the flag is cleared by hand and the normal
        // outline is painted again.
        buttonLook.clearAlert();
        repaint();
    }
}

//==============================================================================
int PluginSelectionButton::getTickedItemId()
{
    auto* cur = currentRef();

    if (cur == nullptr)
        return noneItem;

    // List entry 7 gives menu id 1007. An index of -1 means the plug-in is not listed, and the
    // tick goes to "None" although the slot is filled.
    const int index = pluginList != nullptr ? indexOfPluginDescription (*cur, *pluginList) : -1;
    int ticked = index >= 0 ? firstPluginItem + index : noneItem;

    // Tested last, so the hardware synth's fixed item takes the tick even if the list holds a
    // match too.
    if (cur->matches (&getHardwareSynthDescription()))
        ticked = hardwareSynthItem;

    return ticked;
}

PopupMenu PluginSelectionButton::createPluginMenu()
{
    const int ticked = getTickedItemId();
    PopupMenu menu;
    // This look turns the "#" texts added below into plug-in rows. The menu gets a plain pointer
    // to it, so the look must stay alive while the menu is up.
    menu.setLookAndFeel (menuLook.get());

    menu.addItem (noneItem, "None", true, ticked == noneItem);

    if (hardwareOnly)
    {
        if (kind.equalsIgnoreCase ("sounds"))
            menu.addItem (hardwareSynthItem, "Hardware Synth", true, ticked == hardwareSynthItem);

        return menu;
    }

    menu.addItem (manageItem, kind != "sounds" ? "Manage Effect Plugins..." : "Manage Instrument Plugins...");

    if (instrumentSlot)
    {
        menu.addItem (hardwareSynthItem, "Hardware Synth", true, ticked == hardwareSynthItem);
        menu.addSeparator();
        menu.addItem (importItem, "Import from Patch...");
    }

    menu.addSeparator();

    // The list may grow while a scan runs: its size is read again for each item.
    for (int i = 0; pluginList != nullptr && i < pluginList->getNumTypes(); ++i)
        menu.addItem (firstPluginItem + i, "#" + String (i), true, firstPluginItem + i == ticked);

    return menu;
}

// Notes that the menu is up before showing it, so that the destructor knows to dismiss it. The
// call returns at once and the callback may come after the button is deleted; the SafePointer is
// then null and menuItemChosen does nothing.
void PluginSelectionButton::showPluginMenu()
{
    auto menu = createPluginMenu();
    menuShowing = true;

    menu.showMenuAsync (PopupMenu::Options().withTargetComponent (this)
                                            .withItemThatMustBeVisible (getTickedItemId())
                                            .withMinimumWidth (600)
                                            .withMaximumNumColumns (1),
                        [safeThis = SafePointer<PluginSelectionButton> (this)] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->menuShowing = false;

                            menuItemChosen (result, safeThis.getComponent());
                        });
}

void PluginSelectionButton::menuItemChosen (int result, PluginSelectionButton* button)
{
    // A result of 0 is what PopupMenu reports when it is dismissed without a choice.
    if (result == 0 || button == nullptr)
        return;

    auto* cur = button->currentRef();

    switch (result)
    {
        case noneItem:
            // selectPlugin closes the plug-in window and writes to the model, so it is skipped for
            // a slot that is already empty.
            if (cur != nullptr && cur->hasName())
                button->selectPlugin (nullptr);
            return;

        case manageItem:
            button->openPluginManager();
            return;

        case hardwareSynthItem:
        {
            const auto& hardwareSynth = button->getHardwareSynthDescription();

            // Choosing the hardware synth again changes nothing and opens no window, unlike
            // choosing a listed plug-in again.
            if (cur != nullptr && &hardwareSynth == *cur)
                return;

            button->selectPlugin (&hardwareSynth);
            button->triggerAsyncUpdate();
            return;
        }

        case importItem:
            button->importFromPatch();
            return;

        default:
            break;
    }

    if (result < firstPluginItem || button->pluginList == nullptr)
        return;

    // getTypes returns a copy, so the entry passed to selectPlugin stays valid even if a scan
    // changes the list meanwhile. Id 1003 picks index 3. Without a current reference nothing is
    // selected, though the window request still goes out.
    const auto types = button->pluginList->getTypes();

    if (const int index = result - firstPluginItem; isPositiveAndBelow (index, types.size()))
        if (cur != nullptr && ! cur->matches (&types.getReference (index)))
            button->selectPlugin (&types.getReference (index));

    // Also for the plug-in already in the slot: its window opens.
    button->triggerAsyncUpdate();
}

//==============================================================================
void PluginSelectionButton::closeOpenPluginWindow()
{
    if (context != nullptr)
        context->closePluginWindow();
}

void PluginSelectionButton::selectPlugin (const PluginDescription* plugin)
{
    // The window goes first, as it may be showing the plug-in that is about to be replaced.
    closeOpenPluginWindow();

    auto* model = getPlayModel();

    if (model == nullptr)
        return;

    // The model is handed a pointer to a local copy that ends with this method, so it has to take
    // over what it needs during the call. Null stays null and empties the slot.
    auto copy = plugin != nullptr ? std::make_unique<PluginDescription> (*plugin) : nullptr;
    model->setPlugin (model->getCurrentPatch(), slot, copy.get());
}

void PluginSelectionButton::openPluginManager()
{
    closeOpenPluginWindow();

    auto content = createPluginManager (instrumentSlot ? 0 : 1);

    if (content == nullptr)
        return;

    // The button owns the manager and the dialog gets a plain pointer, so the manager has to last
    // as long as its window. That is why it is released on command 100 and not when a choice
    // arrives.
    manager = std::move (content);
    managerWindow = launchDialogWindow (title + " - " + caption, Colour (0xff555555), this, manager.get(),
                                        false, managerDialogNumber, true);
}

void PluginSelectionButton::openPluginWindow()
{
    auto* model = getPlayModel();

    if (! openEditorWindow (model != nullptr ? model->getCurrentPatch() : nullptr))
        openPluginManager();
}

void PluginSelectionButton::openPlugin()
{
    if (getButtonText() != "None")
    {
        openPluginWindow();
        return;
    }

    auto* model = getPlayModel();

    // A missing play model is treated like a software patch, so the manager opens.
    if (model == nullptr || model->getClientListType() != rk4ListType)
        openPluginManager();
}

void PluginSelectionButton::importFromPatch()
{
    auto* model = getPlayModel();

    if (model == nullptr)
        return;

    // Slots 1 to 4 pass through unchanged; slot 0 becomes 5.
    model->setSoundImportTarget (slot >= 1 && slot <= 4 ? slot : 5);

    // The context needs no null test here, because the model was reached through it. The command
    // is invoked asynchronously, so the menu callback can finish first.
    if (auto* ui = context->getListener())
        if (auto* target = dynamic_cast<ApplicationCommandTarget*> (ui->getComponent()))
            target->invoke (ApplicationCommandTarget::InvocationInfo (patchesCommand), true);
}

//==============================================================================
bool PluginSelectionButton::openEditorWindow (Patch* patch)
{
    return context != nullptr && context->openPluginWindow (slot, patch);
}

std::unique_ptr<Component> PluginSelectionButton::createPluginManager (int listKind)
{
    return std::make_unique<PluginSelectionComponent> (this, context, listKind);
}

bool PluginSelectionButton::takeManagerChoice (std::unique_ptr<PluginDescription>& choice)
{
    choice = nullptr;
    auto* selection = dynamic_cast<PluginSelectionComponent*> (manager.get());

    // The cast also fails for a null manager or for content of another type, and both count as no
    // row selected.
    if (selection == nullptr || selection->getListBox().getSelectedRow() < 0)
        return false;

    if (auto* plugin = selection->getSelectedPlugin())
        choice = std::make_unique<PluginDescription> (*plugin);

    return true;
}

//==============================================================================
void PluginSelectionButton::mouseDown (const MouseEvent& e)
{
    // For a filled slot the base class is not told of the press, so no click follows from it; the
    // hold timer alone can open the menu. An empty slot opens it straight away.
    if (getButtonText() != "None")
    {
        startTimer (holdTimer, 700);
        return;
    }

    TextButton::mouseDown (e);
    showPluginMenu();
}

void PluginSelectionButton::mouseUp (const MouseEvent& e)
{
    // Letting go before the 700 ms are over cancels the hold, so a short press shows no menu.
    stopTimer (holdTimer);
    TextButton::mouseUp (e);

    auto* cur = currentRef();

    if (cur != nullptr && cur->hasName() && e.getNumberOfClicks() == 2)
        openPluginWindow();
}

void PluginSelectionButton::timerCallback (int timerId)
{
    if (timerId == holdTimer)
    {
        // A timer repeats until it is stopped, so this makes the hold fire once per press.
        stopTimer (holdTimer);
        triggerClick();   // arrives as a command message, which opens the menu
    }
    else if (timerId == blinkTimer)
    {
        buttonLook.toggleAlert();
        repaint();
    }
}

void PluginSelectionButton::buttonClicked (Button*)
{
    showPluginMenu();
}

// Runs from the message loop after menuItemChosen has asked for it, once the menu's callback has
// returned. Several requests made before then end in a single call.
void PluginSelectionButton::handleAsyncUpdate()
{
    openPluginWindow();
}

void PluginSelectionButton::handleCommandMessage (int commandId)
{
    // This override replaces Button's own handling, so the click posted by triggerClick lands here
    // and opens the menu. While a manager exists, numbers other than 100 and 101 are ignored.
    if (manager == nullptr)
    {
        showPluginMenu();
        return;
    }

    if (commandId == managerDialogNumber)
    {
        // The number arrives after its window is gone. When a window is still
        // open, the manager opened again meanwhile (a chosen plug-in that had
        // no window to show) and that newer dialog keeps its manager.
        if (managerWindow == nullptr)
            manager = nullptr;
    }
    else if (commandId == managerChoiceCommand)
    {
        std::unique_ptr<PluginDescription> choice;
        const bool rowSelected = takeManagerChoice (choice);

        // With no row selected the slot keeps its plug-in. The "None" row gives a null choice,
        // which empties the slot and leaves no window to open below.
        if (rowSelected)
            selectPlugin (choice.get());

        delete managerWindow.getComponent();   // its closing brings back 100
        updateColours();

        if (rowSelected && choice != nullptr)
            openPluginWindow();
    }
}
