#pragma once

#include "PanelFrame.h"
#include "UtilityAppComboBoxLookAndFeel.h"
#include "update/SoftwareCheckThreadDelegate.h"

#include <array>

class GlobalSettings;
class SoftwareCheckThread;
class SoftwareCheckThreadWindow;

/** The settings panel: what software, controller, receiver and foot
    controller are in use, the functions assigned to the guitar controller's
    buttons (sent to the hardware as global settings), the check for a newer
    version of the program, automatic when it is due and on demand, and the
    maker's web site and the product's help page.

    With the standard (wireless) receiver it shows three assignments (Up/Down,
    Enter, Exit); with a Halcyon, Bramble or Sparrow receiver (the wired
    systems) two (Up/Down and Up and Down pressed together), each over the
    background of its kind.
*/
class PanelSettings : public PanelFrame,
                      public juce::ComboBox::Listener,
                      public SoftwareCheckThreadDelegate
{
public:
    explicit PanelSettings (KVContext& context);
    ~PanelSettings() override;

    enum TimerIds { infoRefreshTimer = 4 };

    /** Settings keys of the web pages, and what they hold until set. */
    static constexpr const char* webSiteSettingKey = "makerWebSiteAddress";
    static constexpr const char* webHostSettingKey = "makerWebHost";
    static constexpr const char* defaultWebSite = "https://www.quillon-instruments.example/";
    static constexpr const char* defaultWebHost = "https://www.quillon-instruments.example";
    static constexpr const char* helpPath = "/korvelline/help";

    /** The controller's serial number as printed, from its two numbers. */
    static juce::String serialNumberText (juce::uint32 ptNumber, juce::uint32 lmNumber);

    /** The page with the query the maker's site expects (platform, version);
        an empty URL when the address is not an http(s) web address.
    */
    static juce::URL webPage (const juce::String& address);

    /** The maker's web site and the help page, from the settings. */
    juce::URL getWebSitePage() const;
    juce::URL getHelpPage() const;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void timerCallback (int timerId) override;
    void softwareCheckFinished (const juce::String& link) override;

    /** The update check the user asks for: a progress window, then the outcome. */
    void checkForUpdates();
    /** Offers the download of the update in the browser. */
    void showUpdateAvailable();
    /** A one-button information alert over the panel. */
    void showMessage (const juce::String& title, const juce::String& message, const juce::String& buttonText);

    const juce::String& getUpdateLink() const noexcept     { return updateLink; }
    bool isAutomaticCheckRunning() const noexcept          { return autoUpdateCheck != nullptr; }
    PanelInfo& getFetchingOverlay() noexcept               { return *fetchingOverlay; }

private:
    struct Assignment
    {
        std::unique_ptr<juce::ComboBox> combo;
        int selection = 1;
        bool (GlobalSettings::*get) (int&);
        void (GlobalSettings::*set) (int);
    };

    enum AssignmentIndex { wirelessUpDown, wirelessEnter, wirelessExit, wiredUpDown, wiredDoublePress, numAssignments };

    bool isWiredReceiver (bool& halcyon) const;
    void applyInfo();
    void applyAssignments();
    void showReceiverKind();

    std::unique_ptr<PanelInfo> fetchingOverlay;
    bool assignmentsDirty = false, infoDirty = false;
    UtilityAppComboBoxLookAndFeel comboLookAndFeel;
    std::array<Assignment, numAssignments> assignments;
    juce::StringArray assignmentTexts;
    std::unique_ptr<SoftwareCheckThreadWindow> updateWindow;
    std::unique_ptr<SoftwareCheckThread> autoUpdateCheck;
    juce::String updateLink;
    GlobalSettings* globals = nullptr;

    MyImageComponent halcyonBackground, sparrowBackground;
    std::unique_ptr<juce::DrawableButton> checkUpdatesButton, webSiteButton, supportButton;
    std::unique_ptr<juce::Label> checkUpdatesLabel, webSiteLabel, supportLabel, infoTitle,
                                 softwareVersion, controllerVersion, receiverVersion, serialNumber, footControllerVersion;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelSettings)
};
