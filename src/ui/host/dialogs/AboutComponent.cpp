/*
 * Shows the about box: a scaled picture with versions, serial number and controller type over it,
 * plus message counts and firmware progress. Broadcasts from the guitar status and the global
 * settings start a short timer, whose callback rebuilds the texts once and stops. The updater's
 * status codes are stored and appear with a later refresh, while the end of a transfer refreshes
 * the information at once. The menu forces updates, loads an RK-4 image from a file, or shows MIDI
 * ports and app information. The channel dialog's content is owned here, separately from the
 * window that shows it.
 */
#include "AboutComponent.h"

#include "ui/look/DefaultDialogWindow.h"
#include "device/channels/CommandChannel.h"
#include "device/models/GlobalSettings.h"
#include "device/models/GuitarStatus.h"
#include "device/midi/MidiDeviceSystem.h"
#include "device/channels/RK4Channel.h"
#include "base/KVContext.h"
#include "firmware/FirmwareUpdater.h"
#include "play/PlayModel.h"
#include "ui/look/KVGlowyLookAndFeel.h"

#include "KorvellineData.h"

namespace
{
    const juce::Colour lightGrey (0xffd3d3d3);
}

// The context may be null; the settings pointer is then null too, and later code tests for both.
AboutComponent::AboutComponent (KVContext* contextToUse)
    : picture (juce::ImageCache::getFromMemory (KorvellineData::AboutBackground_png,
                                                KorvellineData::AboutBackground_pngSize)),
      context (contextToUse),
      globalSettings (contextToUse != nullptr ? contextToUse->getGlobalSettings() : nullptr)
{
    // Comes first because the progress label and the menu bar are placed from the component's
    // width and height.
    setSize (sizeForPicture (picture.getWidth(), picture.getHeight()).getWidth(),
             sizeForPicture (picture.getWidth(), picture.getHeight()).getHeight());

    infoEditor.setReadOnly (true);
    infoEditor.setMultiLine (true, true);
    infoEditor.setCaretVisible (false);
    infoEditor.setColour (juce::TextEditor::shadowColourId, juce::Colour (0x00ffffff));
    infoEditor.setColour (juce::TextEditor::textColourId, lightGrey);
    infoEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xff8f8f8f));
    infoEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00ffffff));
    infoEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xfff2edbb));
    // Over the black panel that paint draws, so that no line runs past the
    // box's right edge or below the editor's visible part.
    infoEditor.setBounds (320, 152, 290, 240);
    addAndMakeVisible (infoEditor);

    progressLabel.setColour (juce::Label::textColourId, lightGrey);
    progressLabel.setBounds (10, getHeight() - 30, 120, 20);
    addAndMakeVisible (progressLabel);

    // Ctrl is read once, while the box is being built; pressing it later has no effect. Service
    // mode gives the menu its name and adds the firmware status to the information text.
    serviceMode = UserPresenter::get().isCtrlKeyDown();

    // The menu bar keeps a pointer to this object as its model, so the destructor has to detach
    // it.
    menuBar = std::make_unique<juce::MenuBarComponent> (this);
    menuBar->setBounds (0, 0, getWidth(), 22);
    menuBar->setLookAndFeel (&menuBarLookAndFeel);
    addAndMakeVisible (*menuBar);

    channelButton.addListener (this);

    if (context != nullptr)
        if (auto* status = context->getGuitarStatus())
            status->connectionBroadcaster.addChangeListener (this);

    if (globalSettings != nullptr)
        globalSettings->addChangeListener (this);

    // Allows construction on a thread other than the message thread; on the message thread itself
    // the lock is granted at once.
    const juce::MessageManagerLock lock;
    // The first fill takes the same path as later refreshes, so the texts appear shortly after
    // construction.
    startTimer (10);
}

// The menu bar lets go of its look-and-feel and its model before either is destroyed, and the
// listeners are removed so that no broadcaster calls a deleted box.
AboutComponent::~AboutComponent()
{
    stopTimer();
    menuBar->setLookAndFeel (nullptr);
    menuBar->setModel (nullptr);

    // A window that is still open must go before the content it shows, which the next step
    // destroys. The pointer reads null when the window has already deleted itself.
    if (auto* window = channelDialogWindow.getComponent())
        delete window;

    channelDialog = nullptr;

    if (context != nullptr)
        if (auto* status = context->getGuitarStatus())
            status->connectionBroadcaster.removeChangeListener (this);

    if (globalSettings != nullptr)
        globalSettings->removeChangeListener (this);
}

// The precision matters by a pixel: 492 gives 409 here, while dividing by a double 1.2 would give
// 410.
juce::Rectangle<int> AboutComponent::sizeForPicture (int pictureWidth, int pictureHeight)
{
    // Divided in single precision and truncated: 492 / 1.2f lies just below 410.
    return { (int) ((float) pictureWidth / 1.2f), (int) ((float) pictureHeight / 1.2f) };
}

void AboutComponent::paint (juce::Graphics& g)
{
    if (picture.isValid())
        g.drawImage (picture, 0, 0, getWidth(), getHeight(), 0, 0, picture.getWidth(), picture.getHeight());

    g.setColour (juce::Colour (0xff000000));
    // The same rectangle as the information editor's bounds. That editor has a transparent
    // background, so this panel is what its text stands on; change both together.
    g.fillRect (320, 152, 290, 240);
}

void AboutComponent::timerCallback()
{
    refreshStats();
    refreshInfo();
    // A JUCE timer repeats until stopped, so this turns it into a single refresh per start.
    stopTimer();
}

void AboutComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A burst of broadcasts leads to one refresh.
    const juce::MessageManagerLock lock;
    // Starting a running timer begins its 10 ms again, so the refresh follows the last broadcast
    // of a burst.
    startTimer (10);
}

void AboutComponent::handleCommandMessage (int)
{
    // The channel dialog's window has closed (it posts its number when gone).
    channelDialog = nullptr;
    // Cleared along with the content, so that the two members never describe different dialogs.
    channelDialogWindow = nullptr;
}

void AboutComponent::buttonClicked (juce::Button*)
{
    // Destroys any earlier content before new content is built. The window receives a plain
    // pointer, and ownership stays with channelDialog.
    channelDialog = nullptr;
    channelDialog = std::make_unique<ChannelSetComponent> (globalSettings, channel, context);
    channelDialogWindow = launchDialogWindow ("Set Channel", juce::Colour (0xff555555), this,
                                              channelDialog.get(), false, 100, true);
}

//==============================================================================
void AboutComponent::refreshInfo()
{
    // All three start from the placeholder, so a value that cannot be read now does not linger
    // from an earlier refresh.
    receiverVersionText = serialNumberText = controllerVersionText = "...";

    const juce::MessageManagerLock lock;
    auto* status = context != nullptr ? context->getGuitarStatus() : nullptr;

    // Leaves the editor's text untouched; only the stored strings have gone back to the
    // placeholder.
    if (status == nullptr)
        return;

    controllerVersionText = status->getControllerVersionText();
    receiverVersionText = status->getReceiverVersionText();

    const bool connected = status->isControllerAndReceiverConnected();
    juce::uint32 lm = 0, pt = 0;

    // Both parts are needed: if either read fails, or the link is incomplete, the serial number
    // stays at the placeholder.
    if (connected && globalSettings != nullptr && globalSettings->getLmSerialNumber (lm) && globalSettings->getPtSerialNumber (pt))
        serialNumberText = GlobalSettings::formatSerialNumber (lm, pt);

    juce::String text;
    text << "Software version: " << KV_APP_VERSION << " " << "64" << "-bit\n\n"
         << "Receiver version: " << receiverVersionText << "\n"
         << "Controller version: " << controllerVersionText << "\n"
         << "Serial number: " << serialNumberText << "\n\n";

    // The context needs no test from here on, because the status was obtained through it. An RK-4
    // version line is left out while its major number is not above 0.
    if (auto* rk4 = context->getRk4Channel())
    {
        if (rk4->firmwareMajor > 0)
            text << "RK-4 version: " << rk4->formatDeviceVersion() << "\n\n";

        if (rk4->bootloaderMajor > 0)
            text << "RK-4 BL version: " << rk4->bootloaderMajor.load() << "." << rk4->bootloaderMinor.load() << "\n\n";
    }

    if (serviceMode && firmwareStatus.isNotEmpty())
        text << "FW update status: " << firmwareStatus << "\n\n";

    auto* commandChannel = context->getCommandChannel();

    // The type is named only while controller and receiver are both connected. KV Wireless is what
    // remains when the channel reports neither of the other kinds.
    if (! connected || commandChannel == nullptr)
        text << "Controller type: ...\n";
    else if (commandChannel->isHalcyonReceiver())
        text << "Controller type: KV Halcyon\n";
    else if (commandChannel->isBrambleOrSparrowReceiver())
        text << "Controller type: KV Sparrow\n";
    else
        text << "Controller type: KV Wireless\n";

    infoEditor.setText (text, true);
}

// Without a command channel the counts keep their initial state. The firmware log is appended line
// by line, in the order in which statusChanged stored it.
void AboutComponent::refreshStats()
{
    CommandChannel::MessageStatistics counts;

    if (auto* commandChannel = context != nullptr ? context->getCommandChannel() : nullptr)
        counts = commandChannel->getMessageStatistics();

    juce::String text;
    text << "Total messages: " << counts.total << "\n"
         << "Retry count: " << counts.retries << "\n"
         << "Failed messages: " << counts.failed << "\n";

    for (auto& line : firmwareLog)
        text << "FW: " << line << "\n";

    statisticsEditor.setText (text, true);
}

//==============================================================================
void AboutComponent::progressChanged (double progress)
{
    // Truncated: 0.456 shows 45.
    progressLabel.setText (juce::String ((int) (progress * 100.0)) + "% complete.", juce::dontSendNotification);
}

// Only stores the text; nothing is redrawn here. Code 2 with value 5 adds the line
// "eDongleFirmwareDownload 5" to the log.
void AboutComponent::statusChanged (int code, int value)
{
    firmwareStatus = phaseText (code);
    firmwareLog.add (firmwareStatus + " " + juce::String (value));
}

// A count of 2 reads as full success, while 1 gives "1 of 2 updates succeeded".
void AboutComponent::transferFinished (int successfulUpdates)
{
    firmwareStatus = successfulUpdates == 2 ? juce::String ("Update succeeded")
                                            : juce::String (successfulUpdates) + " of 2 updates succeeded";
    refreshInfo();
}

// The code is the index into the table, so entries must keep their order and a new one must match
// its code. The table covers 0 to 26; a negative code or 27 and above gives "...".
juce::String AboutComponent::phaseText (int code)
{
    static const char* const texts[] =
    {
        "eFirmwareIdle", "eQueryUserToPerformUpdate", "eDongleFirmwareDownload", "eDongleFirmwareRestart",
        "eDongleFetchingVersion", "eDongleFirmwareUpdateFailed", "eEncoderCheckPresent",
        "eEncoderNotPresentTryAnyway", "eEncoderRebootWait", "eEncoderFirmwareUpdateRequested",
        "eEncoderFirmwareWrite", "eEncoderFirmwareCheck", "eEncoderFirmwareUpdateFailed", "eFetchingVersion",
        "eRK4FirmwareInit", "eRK4CheckPresent", "eRK4NotPresentTryAnyway", "eRK4RebootWait",
        "eRK4FirmwareDownload", "Restarting RK4..", "eRK4FirmwareUpdateRequested", "eRK4FirmwareWrite",
        "eRK4FirmwareCheck", "eRK4FirmwareUpdateFailed", "eRK4FirmwareUpdateFailedInWrongMode",
        "eFetchRK4Version", "eRK4FirmwareUpdateCompleted"
    };

    return juce::isPositiveAndBelow (code, (int) juce::numElementsInArray (texts)) ? juce::String (texts[code])
                                                                                     : juce::String ("...");
}

//==============================================================================
juce::StringArray AboutComponent::getMenuBarNames()
{
    // Without service mode the one menu has no name but the same items.
    return { serviceMode ? "Options" : "" };
}

juce::PopupMenu AboutComponent::getMenuForIndex (int menuIndex, const juce::String&)
{
    juce::PopupMenu menu;

    if (menuIndex == 0)
    {
        menu.addItem (forceFootControllerUpdate, "Force a RK-4 firmware update");
        menu.addItem (forceReceiverUpdate, "Force a Receiver firmware update");
        menu.addItem (forceControllerUpdate, "Force a Controller firmware update");
        menu.addItem (footControllerFileUpdate, "Select RK-4 firmware file");
        menu.addSeparator();
        menu.addItem (showMidiPorts, "Show MIDI ports");
        menu.addSeparator();
        menu.addItem (showAppInfo, "Show app info");
    }

    return menu;
}

// Item ids are handled only for the single menu at index 0, the same index that getMenuForIndex
// fills.
void AboutComponent::menuItemSelected (int itemId, int menuIndex)
{
    if (menuIndex != 0)
        return;

    switch (itemId)
    {
        case forceFootControllerUpdate:
        case forceReceiverUpdate:
        case forceControllerUpdate:
            if (context != nullptr)
                context->log ("Forcing the firmware to be update..");

            // The chosen item becomes the device number that forceUpdate hands to the updater: 3
            // for the RK-4, 0 for the receiver and 16 for the controller.
            forceUpdate (itemId == forceFootControllerUpdate ? 3 : (itemId == forceReceiverUpdate ? 0 : 16));
            break;

        case footControllerFileUpdate:
            if (context != nullptr)
                context->log ("Updating RK-4 firmware..");

            updateFootControllerFromFile();
            break;

        case showMidiPorts:  showMidiPortList(); break;
        case showAppInfo:    showAppInformation(); break;
        default: break;
    }
}

// The updater is fetched only after startFirmwareUpdater has been called, and the start is
// repeated once the forced device is set. If there is still no updater, the user gets an alert
// instead.
void AboutComponent::forceUpdate (int deviceKind)
{
    // Emptied first, so that the log holds only lines that arrive after this request.
    firmwareLog.clear();

    auto* playModel = context != nullptr ? context->getPlayModel() : nullptr;

    if (playModel != nullptr)
        playModel->startFirmwareUpdater();

    if (auto* updater = playModel != nullptr ? playModel->getFirmwareUpdater() : nullptr)
    {
        updater->forceUpdate (deviceKind);
        playModel->startFirmwareUpdater();
    }
    else if (context != nullptr)
    {
        context->showAlert ("Firmware Updater not loaded. ", "Couldn't proceed.", "Ok", "closeAlert", juce::Colour (0xffff0000));
    }
}

void AboutComponent::updateFootControllerFromFile()
{
    if (context == nullptr)
        return;

    auto* rk4 = context->getRk4Channel();

    // Both directions must be open; one closed port is enough to stop here with the alert.
    if (rk4 == nullptr || ! (rk4->isInputOpen() && rk4->isOutputOpen()))
    {
        context->showAlert ("No RK-4 connected. ", "Couldn't proceed.", "Ok", "closeAlert", juce::Colour (0xffffff00));
        return;
    }

    UserPresenter::FileQuestion question;
    question.title = "Select RK-4 firmware file..";
    question.patterns = "*.bin";

    const auto file = UserPresenter::get().chooseFile (question);

    // Anything that is not an existing file, such as an empty path, ends here with the earlier
    // status and log kept.
    if (! file.existsAsFile())
        return;

    // The name is stored and shown before the file is read, so it stays as the status even if
    // reading fails.
    firmwareFilePath = file.getFullPathName();
    firmwareStatus = file.getFileName();
    refreshInfo();

    firmwareLog.clear();
    juce::MemoryBlock bytes;

    // A file that cannot be read ends the attempt before the updater is started.
    if (! file.loadFileAsData (bytes))
        return;

    auto* playModel = context->getPlayModel();

    if (playModel == nullptr)
        return;

    // Called before the updater is fetched, in the same order as in forceUpdate.
    playModel->startFirmwareUpdater();

    // The updater keeps its own copy of the image: the transfer outlives this box.
    if (auto* updater = playModel->getFirmwareUpdater())
        updater->useFootControllerImage ("file", bytes);
}

void AboutComponent::showAppInformation()
{
    auto* playModel = context != nullptr ? context->getPlayModel() : nullptr;
    const auto report = playModel != nullptr ? playModel->buildSystemInfoReport() : juce::String();

    // The clipboard receives the report alone; the sentence about copying is added only to the
    // message on screen. Without a play model the report is empty.
    juce::SystemClipboard::copyTextToClipboard (report);

    UserPresenter::Question question;
    question.title = "App info";
    question.message = report + "\r\n\r\nInfo has been copied to the clipboard";
    question.buttons = { "Ok" };
    question.associatedComponent = this;
    question.outlineColour = juce::Colour (0xff008000);
    question.backgroundColour = juce::Colour (0xff000000);
    question.textColour = lightGrey;
    question.lookAndFeel = std::make_shared<KVGlowyLookAndFeel> (0);
    question.escapeButton = -1;
    UserPresenter::get().ask (question);
}

// The port names are read when the menu item is chosen, so the list is a snapshot that does not
// follow devices plugged in later.
void AboutComponent::showMidiPortList()
{
    auto& devices = MidiDeviceSystem::get();
    juce::String text ("Inputs: \n");

    for (auto& name : devices.getInputNames())
        text << name << " \n";

    text << "\nOutputs: \n";

    for (auto& name : devices.getOutputNames())
        text << name << " \n";

    UserPresenter::Question question;
    question.title = "MIDI Ports";
    question.message = text;
    question.buttons = { "Ok" };
    question.associatedComponent = this;
    question.backgroundColour = juce::Colour (0xff000000);
    question.textColour = lightGrey;
    question.escapeButton = -1;
    UserPresenter::get().ask (question);
}
