#pragma once

#include "PluginMenuLookAndFeel.h"
#include "PluginSelectionButtonLookAndFeel.h"
#include "audio/hosting/InternalPluginFormat.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ui/look/DefaultDialogWindow.h"
class KVContext;
class Patch;
class PlayModel;
class PluginController;
class PluginRef;

/** The button at the foot of a plug-in strip that shows and chooses the
    plug-in of one sound slot of the current patch: 0 the hold sound, 1 to 4
    sounds 1 to 4, 5 the effect slot.

    It shows the slot's plug-in name ("None" for an empty slot, then in a
    dimmed colour). Pressing an empty slot's button opens the plug-in menu at
    once; with a plug-in chosen a press opens it only when held for 700 ms,
    and a double click opens the plug-in's editor window. The menu offers
    "None", the plug-in manager, for instrument slots "Hardware Synth" and
    "Import from Patch...", and every known plug-in of the slot's kind.
    Its outline blinks red while the strip says the plug-in is missing or
    failed.
*/
class PluginSelectionButton : public juce::TextButton,
                              public juce::AsyncUpdater,
                              public juce::Button::Listener,
                              public juce::MultiTimer
{
public:
    PluginSelectionButton();
    ~PluginSelectionButton() override;

    /** Menu item ids. */
    enum ItemId
    {
        noneItem = 1,
        manageItem = 2,
        hardwareSynthItem = 3,
        importItem = 4,
        firstPluginItem = 1000
    };

    /** The dialog number of the plug-in manager's window. */
    enum { managerDialogNumber = 100, managerChoiceCommand = 101 };

    /** Timer ids: the press-and-hold timer and the blink timer. */
    enum { holdTimer = 0, blinkTimer = 1 };

    /** Connects the button to its strip and slot. The slot decides the kind:
        slots 0 to 4 are "sounds" and offer the settings' instrument list,
        slot 5 is "effects" and offers the effect list.
    */
    void setup (KVContext* context, PluginController* controller, int slot);

    /** The two parts of the manager dialog's title, joined by " - ". */
    void setTitleAndCaption (const juce::String& title, const juce::String& caption);

    /** The button's colour while a plug-in is chosen. */
    void setSlotColour (juce::Colour colour);

    int getSlot() const noexcept                        { return slot; }
    const juce::String& getKind() const noexcept        { return kind; }
    juce::KnownPluginList* getPluginList() const noexcept  { return pluginList; }

    //==============================================================================
    /** The name of the slot's plug-in, or "None". */
    juce::String getPluginName();

    /** The slot colour while a plug-in is chosen, dimmed to brightness 0.3 for "None". */
    virtual void updateColours();
    virtual void refreshButton();

    void setBlinking (bool shouldBlink);
    bool isBlinking() const                             { return isTimerRunning (blinkTimer); }

    /** The menu offers only "None" (and "Hardware Synth" for sounds). */
    void setHardwareOnly (bool shouldOfferHardwareOnly) noexcept  { hardwareOnly = shouldOfferHardwareOnly; }

    /** The id the menu ticks: the slot's plug-in's entry, 3 for the hardware
        synth, 1 for none or a plug-in not in the list.
    */
    int getTickedItemId();

    /** The plug-in menu as showPluginMenu shows it. */
    juce::PopupMenu createPluginMenu();

    /** Shows the menu asynchronously under the button, at least 600 pixels wide. */
    void showPluginMenu();

    /** What a chosen menu item does; nothing for 0 or a button that is gone. */
    static void menuItemChosen (int result, PluginSelectionButton* button);

    /** Gives the current patch's slot that plug-in (none for null), closing
        the open plug-in window first.
    */
    void selectPlugin (const juce::PluginDescription* plugin);

    /** Closes the open plug-in window and shows the plug-in manager of the
        slot's kind as the modal dialog 100.
    */
    void openPluginManager();

    /** Opens the slot's plug-in window; the manager when it cannot. */
    void openPluginWindow();

    /** The window when a plug-in is chosen; otherwise the manager, except
        for a hardware patch.
    */
    void openPlugin();

    /** Stores the slot as the play model's sound-import target (the hold
        sound as 5) and asks the performance view for its patches window.
    */
    void importFromPatch();

    /** The internal hardware-synth plug-in's description. */
    const juce::PluginDescription& getHardwareSynthDescription() const;

    PluginSelectionButtonLookAndFeel& getButtonLookAndFeel() noexcept  { return buttonLook; }
    PluginMenuLookAndFeel* getMenuLookAndFeel() const noexcept         { return menuLook.get(); }
    DefaultDialogWindow* getManagerWindow() const noexcept             { return managerWindow.getComponent(); }
    juce::Component* getManager() const noexcept                       { return manager.get(); }

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void handleCommandMessage (int commandId) override;
    void buttonClicked (juce::Button*) override;
    void handleAsyncUpdate() override;
    void timerCallback (int timerId) override;

protected:
    //==============================================================================
    // The plug-in window and the plug-in manager are made elsewhere in the
    // program; these three are the only places the button reaches them.

    /** Opens (or brings to front) the editor window of the slot's plug-in in
        the patch through the context; false when no window opens, which
        sends the user to the manager. The context offers no plug-in window
        in this build, so none opens.
    */
    virtual bool openEditorWindow (Patch* patch);

    /** The plug-in manager of a list kind (0 instruments, 1 effects) that
        becomes the content of dialog 100; null when none can be made, and
        then no dialog opens.
    */
    virtual std::unique_ptr<juce::Component> createPluginManager (int listKind);

    /** The manager's choice when it posts command 101: true when a row is
        selected, with a copy of its plug-in (null for the "None" row).
    */
    virtual bool takeManagerChoice (std::unique_ptr<juce::PluginDescription>& choice);

    PlayModel* getPlayModel() const;
    const PluginRef* currentRef() const;

private:
    void closeOpenPluginWindow();

    InternalPluginFormat internalFormats;
    PluginSelectionButtonLookAndFeel buttonLook;
    std::unique_ptr<juce::Component> manager;
    std::unique_ptr<PluginMenuLookAndFeel> menuLook;
    juce::String caption;
    juce::String kind { "sounds" };
    juce::KnownPluginList* pluginList = nullptr;
    bool instrumentSlot = true;
    int slot = 1;
    juce::String title;
    juce::Colour colour { 0xff00aeff };
    juce::Component::SafePointer<DefaultDialogWindow> managerWindow;
    KVContext* context = nullptr;
    PluginController* controller = nullptr;
    bool hardwareOnly = false;
    bool menuShowing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSelectionButton)
};
