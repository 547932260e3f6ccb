#pragma once

#include "base/KVUIController.h"
#include "update/SoftwareCheckThreadDelegate.h"
#include "base/UserPresenter.h"
#include "play/PlayModel.h"
#include "ui/look/KVGlowyLookAndFeel.h"
#include "ui/look/KVMenuBarLookAndFeel.h"
#include "ui/look/SpriteSheet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AudioModel;
class EncoderReadout;
class FaderStripComponent;
class FretboardComponent;
class PluginStripComponent;
class SoftwareCheckThreadWindow;
class GuitarNavigation;
class GuitarStatus;
class KVContext;
class KVDialog;
class PatchReadout;
class PatchSaveComponent;
class SoftwareCheckThread;

/** The main view of the plug-in host: menu bar, the mixer strips, the
    readouts, a status line and the foot controller's button, over the host's
    background picture.

    While it exists it is the context's user-interface controller: the models
    and the processor show their alerts, progress dialogs and status texts
    through it, and dialogs hand it command words. Every such request is
    deferred (words and status texts through the asynchronous update, alerts
    through short timers), so a caller never waits for a window to be built.

    It follows the play model's patch broadcasts, the status model's
    connection, the navigation model's menu mode and the audio model's device
    broadcasts; it feeds the strips' meters and runs the automatic update
    check.
*/
class PerformanceComponent : public juce::Component,
                             public juce::ApplicationCommandTarget,
                             public juce::Button::Listener,
                             public juce::ChangeListener,
                             public juce::MenuBarModel,
                             public juce::MultiTimer,
                             public PlayModel::Controller,
                             public KVUIController,
                             public SoftwareCheckThreadDelegate
{
public:
    /** The view over the audio model's processor; registers itself as the
        context's user-interface controller.
    */
    explicit PerformanceComponent (AudioModel& audioModel);
    ~PerformanceComponent() override;

    /** The view's size, which the layout and the sprites are drawn for. */
    static constexpr int viewWidth = 1080, viewHeight = 675;

    enum TimerId
    {
        deviceCheckTimer = 0, deviceRestartTimer1 = 1, deviceRestartTimer2 = 2, meterTimer = 3,
        updateCheckTimer = 4, repaintTimer = 6, statusClearTimer = 7, showAlertTimer = 8,
        closeAlertTimer = 9, refreshAlertTimer = 10
    };

    static constexpr int meterPeriodMs = 50, statusClearMs = 5000, alertDelayMs = 10;

    /** Dialog numbers that come back through handleCommandMessage. */
    enum DialogNumber
    {
        aboutDialog = 0, patchesDialog = 2, preferencesDialog = 3, saveAsDialog = 4, saveDialog = 5,
        menuTreeDialog = 6, songsDialog = 7, footControllerDialog = 9, patchManagerDialog = 10,
        alertDialogNumber = 11, debuggerDialog = 12
    };

    /** True when the play model has a current patch with unsaved changes. */
    bool hasUnsavedChanges();

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override {}
    void handleCommandMessage (int commandId) override;

    /** The view's commands: grouped by their second byte (patches, options,
        windows, fretboard, help), plus the application's quit.
    */
    enum CommandIds
    {
        savePatchCmd = 0x30000, saveAsNewPatchCmd = 0x30001, importUserPatchesCmd = 0x30002,
        exportUserPatchesCmd = 0x30003,
        aboutCmd = 0x30100, checkForUpdateCmd = 0x30101, preferencesCmd = 0x30102,
        showUnsavedPatchWarningsCmd = 0x30103, showUnsavedPluginWarningsCmd = 0x30104,
        showLargePatchNameCmd = 0x30105, scanNewPluginsCmd = 0x30107, rescanAllPluginsCmd = 0x30108,
        installPatchLibraryCmd = 0x30109,
        patchesCmd = 0x30200, songsCmd = 0x30201, rk4ConfigurationCmd = 0x30202, rk4PatchManagerCmd = 0x30203,
        hardwarePatchesCmd = 0x30204, softwarePatchesCmd = 0x30205, menuTreeCmd = 0x30206,
        rosewoodFretboardCmd = 0x30300, humbuckerFretboardCmd = 0x30301, mapleFretboardCmd = 0x30302,
        fretboardSplitsCmd = 0x30303,
        helpCmd = 0x30400, supportCmd = 0x30401,
        quitCmd = juce::StandardApplicationCommandIDs::quit
    };

    /** Settings that name the maker's help and support pages (nothing is
        opened while they are empty).
    */
    static constexpr const char* helpPageSettingKey = "helpPage";
    static constexpr const char* supportPageSettingKey = "supportPage";

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** The menu bar's update, then the queued words, then the status text. */
    void handleAsyncUpdate() override;
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int menuIndex, const juce::String&) override;
    void menuItemSelected (int, int) override {}

    void timerCallback (int timerId) override;

    //==============================================================================
    // KVUIController
    juce::Component* getComponent() override                              { return this; }
    juce::ApplicationCommandManager* getCommandManager() override         { return &commandManager; }
    void showInfoAlert (const juce::String& title, const juce::String& message, const juce::String& buttonText) override;
    void showWarningAlert (const juce::String& title, const juce::String& message, const juce::String& buttonText) override;
    UnsavedAlertWindow* createUnsavedAlertWindow() override;
    void setStatusText (const juce::String& text) override;
    void showAlert (const juce::String& message, const juce::String& title, const juce::String& buttonText,
                    const juce::String& commandWord, juce::Colour borderColour) override;
    void showProgressAlert (const juce::String& message, const juce::String& title, const juce::String& buttonText,
                            const juce::String& commandWord, juce::Colour borderColour, int progressMaximum) override;
    void closeAlert() override;
    void setAlertProgress (int value) override;
    void addAlertMessage (const juce::String& text) override;
    void postMessage (const juce::String& commandWord) override;

    void softwareCheckFinished (const juce::String& link) override;

    //==============================================================================
    // For the harness and tests.
    KVDialog* getAlertDialog() const noexcept                       { return alertDialog.get(); }
    juce::ResizableWindow* getAlertWindow() const noexcept          { return alertWindow.get(); }
    int getAlertProgressMaximum() const noexcept                    { return alertProgressMaximum; }
    juce::Label& getStatusLabel() noexcept                          { return *statusLabel; }
    juce::ImageButton& getFootControllerButton() noexcept           { return footControllerButton; }
    const juce::OwnedArray<FaderStripComponent>& getStrips() const noexcept   { return strips; }
    EncoderReadout* getEncoderReadout() const noexcept              { return encoderReadout.get(); }
    juce::Component* getMenuTreeWindow() const noexcept             { return menuTreeWindow.getComponent(); }
    juce::Component* getDebuggerWindow() const noexcept             { return debuggerWindow.getComponent(); }
    juce::Component* getConfigurationWindow() const noexcept        { return configurationWindow.getComponent(); }
    juce::Component* getAboutWindow() const noexcept                { return aboutWindow.getComponent(); }
    juce::Component* getPreferencesWindow() const noexcept          { return preferencesWindow.getComponent(); }
    juce::Component* getSongsWindow() const noexcept                { return songsWindow.getComponent(); }
    juce::Component* getPatchesWindow() const noexcept              { return patchesWindow.getComponent(); }
    juce::Component* getPatchManagerWindow() const noexcept         { return patchManagerWindow.getComponent(); }
    FretboardComponent* getFretboard() const noexcept               { return fretboard.get(); }
    juce::Component* getSaveWindow() const noexcept                 { return saveWindow.getComponent(); }
    PatchReadout* getPatchReadout() const noexcept                  { return patchReadout.get(); }

    /** The plug-in strip of a sound slot (0 hold, 1-4 sounds, 5 effect). */
    PluginStripComponent* getPluginStrip (int soundSlot) const noexcept;
    bool isDeviceAlertShown() const noexcept                        { return deviceAlert != nullptr; }
    bool isUpdateCheckRunning() const noexcept                      { return updateThread != nullptr; }
    const juce::String& getDownloadLink() const noexcept            { return downloadLink; }

    /** 0 paints the maker's logo and the groove under the header. */
    void setLogoFlag (int flag)                                     { logoFlag = flag; repaint(); }

    /** Where the children stand in the view (the layout is fixed: resized
        changes nothing).
    */
    struct Layout
    {
        static juce::Rectangle<int> menuBar()           { return { 0, 0, viewWidth, 24 }; }
        static juce::Rectangle<int> largePatchName()    { return { 130, 30, 740, 60 }; }

        /** Seven strips side by side: the six plug-in strips, then the master. */
        static juce::Rectangle<int> strip (int index)   { return { 8 + index * 61, 108, 60, 332 }; }
        static constexpr int masterStripIndex = 6;

        static juce::Rectangle<int> encoderReadout()    { return { 438, 106, 400, 337 }; }

        /** The right panel, beside the encoder readout: the patch readout. */
        static juce::Rectangle<int> patchReadout()      { return { 846, 106, 226, 337 }; }
        static juce::Rectangle<int> fretboard()         { return { 0, 446, viewWidth, 198 }; }

        static juce::Rectangle<int> statusLine()        { return { 10, 648, 1000, 22 }; }
        static juce::Rectangle<int> footControllerButton() { return { 1030, 645, 40, 26 }; }
    };

    /** The frame drawn over the background: transparent but for the edges of
        the panels, 1080 x 675; made once and kept in the image cache.
    */
    static juce::Image getFramePicture();

private:
    //==============================================================================
    void createChildren();

    /** The plug-in strips of the sound slots (channels 0-3, 4 and 6) go
        before the master strip; they are built elsewhere and added here.
    */
    void createPluginStrips();
    void createMasterStrip();

    void showQueuedAlert();
    void closeAlertWindow();
    void handleWord (const juce::String& word);
    void updateFootControllerButton();
    void updateHardwareOnly();
    void checkAudioOutputDevices();
    void showDeviceAlert();
    void updateMeters();
    void startAutomaticUpdateCheck();
    void showDownloadOffer();
    void openMenuTree();
    void openControllerDebugger();
    void openFootControllerConfiguration();
    void openPatchSave();
    void openSaveAsNew (const juce::String& initialName);
    void openPatchManager();
    void forwardToPatchManager (juce::ChangeBroadcaster* source);
    void toggleSetting (const char* key);
    void askAndScanPlugins (bool onlyNew);
    void runManualUpdateCheck();
    void openWebPage (const char* settingKey);
    void quit();
    void showModalAlert (const juce::String& title, const juce::String& message, const juce::String& buttonText,
                         juce::MessageBoxIconType icon, juce::Colour outline);

    using DialogPointer = juce::Component::SafePointer<juce::Component>;

    //==============================================================================
    juce::OwnedArray<juce::String> wordQueue;
    juce::String statusText;
    DialogPointer aboutWindow;
    juce::ApplicationCommandManager commandManager;
    AudioModel* audioModel = nullptr;
    juce::Image background;
    juce::SharedResourcePointer<PerformanceSprites> sprites;
    std::unique_ptr<EncoderReadout> encoderReadout;
    std::unique_ptr<PatchReadout> patchReadout;
    std::unique_ptr<FretboardComponent> fretboard;
    int logoFlag = 0;
    bool focusTaken = false;
    KVGlowyLookAndFeel viewLook { 0 };
    DialogPointer patchesWindow;
    std::unique_ptr<PatchSaveComponent> saveContent;   // the save dialog's window does not own it
    KVMenuBarLookAndFeel menuBarLookAndFeel;
    std::unique_ptr<juce::MenuBarComponent> menuBar;
    DialogPointer preferencesWindow, saveWindow, menuTreeWindow;
    DialogPointer songsWindow;
    juce::OwnedArray<FaderStripComponent> strips;
    juce::TooltipWindow tooltipWindow { this };
    std::unique_ptr<juce::Label> statusLabel;
    DialogPointer patchManagerWindow, configurationWindow;
    juce::ImageButton footControllerButton;
    KVContext* context = nullptr;
    juce::String downloadLink;
    GuitarStatus* status = nullptr;
    GuitarNavigation* navigation = nullptr;

    // The missing-device alert is left open (never a modal loop inside a
    // timer), so the timers and the next check can take it down at any time.
    std::unique_ptr<UserPresenter::OpenQuestion> deviceAlert;
    std::shared_ptr<int> deviceAlertToken;   // expires when another alert replaces it
    std::unique_ptr<UserPresenter::OpenQuestion> downloadOffer;
    int lastDeviceCount = 0;
    std::unique_ptr<SoftwareCheckThread> updateThread;
    std::unique_ptr<SoftwareCheckThreadWindow> checkWindow;
    bool footControllerButtonShown = false;

    int alertProgressMaximum = 100;
    int alertProgressReset = 0;
    juce::String alertMessage, alertButtonWord, alertTitle, alertButtonText;
    juce::Colour alertBorderColour { 0xff008000 };

    // The window holds the dialog without owning it: the window goes first.
    std::unique_ptr<KVDialog> alertDialog;
    std::unique_ptr<juce::ResizableWindow> alertWindow;
    DialogPointer debuggerWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceComponent)
};
