#pragma once

#include "base/UserPresenter.h"
#include "firmware/IFirmwareCommClient.h"
#include "ui/look/KVMenuBarLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DefaultDialogWindow;
class GlobalSettings;
class KVContext;

/** The content of the about dialog: over its picture, the versions of the
    program, the receiver, the controller and the RK-4, the controller's
    serial number and kind, and a progress label for firmware transfers.

    Its menu offers the service actions: forced firmware updates, an RK-4
    update from a file, the list of MIDI ports and a system report copied to
    the clipboard. The menu is named "Options", and the last firmware event is
    shown, only when Ctrl was held as the box was made (service mode).

    The text follows the status model's connection broadcasts and the global
    settings' broadcasts, refreshed once 10 ms after the last of a burst.
*/
class AboutComponent : public juce::Component,
                       public juce::Button::Listener,
                       public IFirmwareCommClient,
                       public juce::ChangeListener,
                       public juce::MenuBarModel,
                       public juce::Timer
{
public:
    class ChannelSetComponent;

    explicit AboutComponent (KVContext* context);
    ~AboutComponent() override;

    void mouseDown (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void handleCommandMessage (int commandId) override;

    //==============================================================================
    // The transfer's reports, when the transfer is given this box as its client.
    void progressChanged (double progress) override;
    void statusChanged (int code, int value) override;
    void transferFinished (int successfulUpdates) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int menuIndex, const juce::String& menuName) override;
    void menuItemSelected (int itemId, int menuIndex) override;

    void timerCallback() override;
    void buttonClicked (juce::Button*) override;

    virtual void refreshInfo();
    virtual void refreshStats();
    virtual void refreshOther() {}

    //==============================================================================
    /** The text of a transfer phase code; "..." for codes it does not know. */
    static juce::String phaseText (int code);

    /** The size the box takes for a picture of that size (1/1.2 of it). */
    static juce::Rectangle<int> sizeForPicture (int pictureWidth, int pictureHeight);

    enum MenuItems
    {
        forceFootControllerUpdate = 1, forceReceiverUpdate, forceControllerUpdate,
        footControllerFileUpdate, showMidiPorts, showAppInfo
    };

    bool isServiceMode() const noexcept                        { return serviceMode; }
    juce::String getInfoText() const                           { return infoEditor.getText(); }
    juce::String getStatisticsText() const                     { return statisticsEditor.getText(); }
    juce::String getProgressText() const                       { return progressLabel.getText(); }
    const juce::String& getFirmwareStatus() const noexcept     { return firmwareStatus; }
    const juce::StringArray& getFirmwareLog() const noexcept   { return firmwareLog; }
    juce::MenuBarComponent* getMenuBar() const noexcept        { return menuBar.get(); }

    /** The button that opens the radio channel dialog; the box never shows
        it, so only its owner's code can press it.
    */
    juce::Button& getChannelButton() noexcept                  { return channelButton; }
    ChannelSetComponent* getChannelDialog() const noexcept     { return channelDialog.get(); }

private:
    void forceUpdate (int deviceKind);
    void updateFootControllerFromFile();
    void showAppInformation();
    void showMidiPortList();

    std::unique_ptr<juce::MenuBarComponent> menuBar;
    KVMenuBarLookAndFeel menuBarLookAndFeel;
    juce::Image picture;
    KVContext* context;
    juce::TextEditor statisticsEditor;
    bool serviceMode = false;
    juce::String receiverVersionText, serialNumberText, controllerVersionText;
    GlobalSettings* globalSettings = nullptr;
    juce::TextEditor infoEditor;
    juce::Label progressLabel;
    int channel = -1;
    juce::TextButton channelButton;
    std::unique_ptr<ChannelSetComponent> channelDialog;
    juce::Component::SafePointer<DefaultDialogWindow> channelDialogWindow;
    juce::String firmwareStatus;
    juce::String firmwareFilePath;
    juce::StringArray firmwareLog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutComponent)
};

//==============================================================================
/** Sets the guitar controller's radio channel: the user types 0..79 and
    presses "Set Channel"; the global settings send it and the dialog waits,
    behind a "Please wait..." alert, for their next broadcast, then closes its
    window. A device that never answers does not keep it waiting for ever:
    once the settings' own 5000 ms wait is over (with a margin) it closes and
    logs that no answer came.
*/
class AboutComponent::ChannelSetComponent : public juce::Component,
                                            public juce::ChangeListener,
                                            public juce::Button::Listener,
                                            public juce::TextEditor::Listener,
                                            private juce::Timer
{
public:
    /** The context (may be null) is where the missing answer is logged. */
    ChannelSetComponent (GlobalSettings* globalSettings, int channel, KVContext* context = nullptr);
    ~ChannelSetComponent() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void textEditorTextChanged (juce::TextEditor&) override;

    /** How long it waits for the settings' broadcast. */
    static constexpr int answerWaitMs = 5000 + 2500;

    juce::TextEditor& getChannelEditor() noexcept     { return channelEditor; }
    juce::TextButton& getSetButton() noexcept         { return setButton; }
    juce::TextButton& getCancelButton() noexcept      { return cancelButton; }
    bool isWaiting() const noexcept                   { return waitingAlert != nullptr; }

private:
    void timerCallback() override;
    void stopListening();
    void closeWindow();

    juce::TextButton cancelButton { "Cancel" };
    int channel;
    juce::TextEditor channelEditor;
    GlobalSettings* globalSettings;
    juce::Label label;
    std::unique_ptr<UserPresenter::OpenQuestion> waitingAlert;
    juce::TextButton setButton { "Set Channel" };
    KVContext* context;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelSetComponent)
};
