// The play model's small services: the automatic-transfer preferences, the
// firmware-update switch, the upload packet delays, the system-information
// report, the bootloader selection, the patch-change history and the debug
// actions.
#include "PlayModel.h"

#include "base/AppSettings.h"
#include "base/KVClock.h"
#include "base/UserPresenter.h"
#include "device/channels/CommandChannel.h"
#include "device/channels/FootSwitchChannel.h"
#include "device/models/GlobalSettings.h"
#include "device/models/GuitarStatus.h"
#include "device/channels/RK4Channel.h"
#include "base/KVContext.h"
#include "patches/store/PatchPersistence.h"
#include "base/KVUIController.h"

namespace
{
    // The keys are spelled as earlier versions of the program stored them.
    const char* const autoSendKey = "ShouldAutomatciallySendChangeToDevice";
    const char* const autoUploadSyncKey = "ShouldAutomatciallyUploadSyncChangesToDevice";
    const char* const autoDownloadKey = "ShouldAutomatciallyDownloadFromDevice";

    // A key that was never stored falls back to "True", so every switch starts on. The comparison
    // is exact: a stored "true" or "1" would read as off.
    bool readSwitch (const char* key)
    {
        return AppSettings::getInstance()->getValue (key, "True") == "True";
    }

    // Inverts the stored value instead of taking a new one, so the public setters built on it are
    // toggles: two calls in a row restore the first state. A key never stored reads as on, and its
    // first flip stores "False".
    void flipSwitch (const char* key)
    {
        auto* settings = AppSettings::getInstance();
        // The new value is worked out from the stored text, not from a cached flag, so the
        // settings stay the only place that holds the state.
        settings->setValue (key, readSwitch (key) ? "False" : "True");
        settings->saveNow();
    }

    // Both limits are compared with the delay before the step is added. With steps of 10, a delay
    // of 40 may still go down to 30, and at 30 the next decrease is refused.
    constexpr int minPacketDelayToDecrease = 40;
    constexpr int maxPacketDelay = 1000;

    // Bootloader targets, as the host view's debug menu names them.
    constexpr int receiverTarget = 0, footControllerTarget = 3, controllerTarget = 16;

    /** A global value's number, or -1 when the settings lack it or it is not valid. */
    int validValueOr (GlobalSettings* settings, const char* key)
    {
        // Missing settings, a missing key and an invalid value all end as -1, so a caller can
        // print the result without checking which of them happened.
        auto* value = settings != nullptr ? settings->findValue (key) : nullptr;
        return value != nullptr && value->isValid() ? value->getValue() : -1;
    }
}

//==============================================================================
bool PlayModel::getAutoSendChanges()            { return readSwitch (autoSendKey); }
bool PlayModel::getAutoUploadSyncChanges()      { return readSwitch (autoUploadSyncKey); }
bool PlayModel::getAutoDownloadFromDevice()     { return readSwitch (autoDownloadKey); }

void PlayModel::setAutoSendChanges()            { flipSwitch (autoSendKey); }
void PlayModel::setAutoUploadSyncChanges()      { flipSwitch (autoUploadSyncKey); }
void PlayModel::setAutoDownloadFromDevice()     { flipSwitch (autoDownloadKey); }

// The flag changes even without a context; only the status text is then left out.
void PlayModel::toggleFirmwareUpdateChecking()
{
    firmwareCheckOn_ = ! firmwareCheckOn_;

    if (context_ != nullptr)
        context_->setStatusText (firmwareCheckOn_ ? "Enabled firmware update checking"
                                                  : "Disabled firmware update checking");
}

void PlayModel::setPacketDelay (int step)
{
    // Only the name delay is tested against the limits, and a refused step leaves both delays and
    // the status text as they were. A step of 0 passes the test and just shows the current values
    // again.
    if ((step < 0 && namePacketDelay_ < minPacketDelayToDecrease)
         || (step > 0 && namePacketDelay_ >= maxPacketDelay))
        return;

    // Both delays move by the same step, which keeps the difference between them constant: 50 and
    // 80 become 60 and 90 after a step of 10.
    namePacketDelay_ += step;
    patchPacketDelay_ += step;

    if (context_ != nullptr)
        context_->setStatusText ("Packet delay changed: " + juce::String (patchPacketDelay_)
                                 + " and " + juce::String (namePacketDelay_));
}

//==============================================================================
void PlayModel::buildSystemInfoReport (juce::String& report)
{
    juce::StringArray lines;
    // The time is taken from KVClock, not straight from the system, so the report follows the
    // program's own clock. It is printed with date and time, without seconds and on a 12-hour
    // clock.
    const juce::Time now (KVClock::now());

    lines.add ("Date/Time: " + now.toString (true, true, false, false));
    lines.add ("Computer name: " + juce::SystemStats::getComputerName());
    lines.add ("Computer speed: " + juce::String (juce::SystemStats::getCpuSpeedInMegahertz()) + "MHz");
    lines.add ("Computer cpu vendor: " + juce::SystemStats::getCpuVendor());
    lines.add ("Computer num cpus: " + juce::String (juce::SystemStats::getNumCpus()));
    lines.add ("Computer os: " + juce::SystemStats::getOperatingSystemName());
    lines.add ("Computer memory: " + juce::String (juce::SystemStats::getMemorySizeInMegabytes()) + "MB");
    lines.add (juce::String ("Korvelline Utility") + " app version: " + KV_APP_VERSION);
    // The pointer size tells how the program was built, not what the system is: 8 bytes give 64, 4
    // bytes give 32.
    lines.add ("App number of bits: " + juce::String ((int) sizeof (void*) * 8));
    lines.add ("Patch caches: " + juce::String (numPatchCaches_));
    // The two version lines stay in the report without a status object, with nothing after the
    // colon, unlike the serial number and RK-4 lines, which are left out when their values are
    // missing.
    lines.add ("Controller version: " + (guitarStatus_ != nullptr ? guitarStatus_->getControllerVersionText() : juce::String()));
    lines.add ("Receiver version: " + (guitarStatus_ != nullptr ? guitarStatus_->getReceiverVersionText() : juce::String()));

    juce::uint32 lm = 0, pt = 0;

    // The serial number is made of two parts, and both reads must succeed. The && stops at the
    // first failure, so a half-read number is not printed.
    if (globalSettings_ != nullptr && globalSettings_->getLmSerialNumber (lm) && globalSettings_->getPtSerialNumber (pt))
        lines.add ("Serial Number: " + GlobalSettings::formatSerialNumber (lm, pt));

    if (auto* rk4 = context_ != nullptr ? context_->getRK4Channel() : nullptr)
    {
        // A major number of 0 or less counts as not known, and the line is dropped. The bootloader
        // below has its own test, so either line can appear without the other.
        if (rk4->firmwareMajor > 0)
            lines.add ("RK-4 version: " + rk4->formatDeviceVersion());

        if (rk4->bootloaderMajor > 0)
            lines.add ("RK-4 Bootloader version: " + juce::String (rk4->bootloaderMajor.load()) + "." + juce::String (rk4->bootloaderMinor.load()));
    }

    // A radio channel of -1 in the report means that no valid value was available.
    lines.add ("Controller Radio Channel: " + juce::String (validValueOr (globalSettings_, "controllerRadioChannel")));
    lines.add ("Receiver Radio Channel: " + juce::String (validValueOr (globalSettings_, "receiverRadioChannel")));

    // The caller's text is replaced as a whole, not appended to. The lines are joined with a
    // carriage return and line feed, and none follows the last line.
    report = lines.joinIntoString ("\r\n");
}

//==============================================================================
void PlayModel::confirmSelectBootloader (int target)
{
    UserPresenter::Question question;
    question.title = "Selecting a bootloader";
    question.message = "Are you sure you want to select a bootloader? This can render the device inoperable.";
    question.buttons = { "OK", "Cancel" };
    question.backgroundColour = juce::Colour (0xff000000);
    question.textColour = juce::Colour (0xffd3d3d3);
    question.outlineColour = juce::Colour (0xffff0000);

    // The answer is the index of the button, so 0 is "OK". Any other answer leaves before a
    // command is sent or a channel is closed.
    if (UserPresenter::get().ask (question) != 0)
        return;

    // The receiver and the controller are reached over the command channel, the foot controller
    // over the RK-4 channel. A target outside these three is asked about but sends nothing.
    if (target == receiverTarget || target == controllerTarget)
    {
        // The model's own command channel comes first; the context's is used only when the model
        // has none.
        auto* channel = commandChannel_ != nullptr ? commandChannel_
                      : context_ != nullptr ? context_->getCommandChannel() : nullptr;

        if (channel == nullptr)
            return;

        // The device leaves on purpose: the channel must not bring it back.
        channel->sendModelCommand (target);
        // The order matters here: the command needs the channel still open, and reconnecting is
        // switched off before the close so that the close cannot start a new connection.
        channel->setAutoReconnect (false);
        channel->close();
    }
    else if (target == footControllerTarget)
    {
        if (auto* rk4 = context_ != nullptr ? context_->getRK4Channel() : nullptr)
        {
            rk4->sendModelCommand (footControllerTarget);
            rk4->close();
        }
    }
}

//==============================================================================
void PlayModel::showPatchChangeHistory()
{
    // Without a store the history is an empty text. The clipboard is still overwritten with it and
    // the dialog still appears.
    const auto history = persistence_ != nullptr ? persistence_->describeHistory() : juce::String();

    juce::SystemClipboard::copyTextToClipboard (history);

    UserPresenter::Question question;
    question.title = "Patch Change History";
    question.message = history;
    question.buttons = { "Ok" };
    question.escapeButton = -1;
    question.backgroundColour = juce::Colour (0xff000000);
    question.textColour = juce::Colour (0xffd3d3d3);
    question.outlineColour = juce::Colour (0xff008000);
    UserPresenter::get().ask (question);
}

void PlayModel::undoPatchChange()
{
    if (persistence_ == nullptr)
        return;

    auto& history = persistence_->getUndoManager();

    // Each call takes back one step and returns at once, so the template reset below is reached
    // only by a call that finds the history already empty.
    if (history.canUndo())
    {
        history.undo();
        return;
    }

    // Nothing left to undo: the template patches are made fresh again and
    // the store's rule for an empty history sends the client to "No Sound".
    persistence_->loadFactoryTemplates();
    // The templates are loaded before the client is moved, so the selection is made with the fresh
    // patches in place.
    persistence_->selectNoSoundPatchWhenNothingToUndo (getStoreClient());
}

void PlayModel::redoPatchChange()
{
    if (persistence_ != nullptr)
        persistence_->getUndoManager().redo();
}

//==============================================================================
void PlayModel::sendAllNotesOff()
{
    if (context_ != nullptr)
        context_->sendAllNotesOff();
}

// The context is given the message first and the title second, the reverse of this method's order.
// Both are strings, so the compiler would not notice if they were swapped.
void PlayModel::showProgress (const juce::String& title, const juce::String& message,
                              const juce::String& buttonText, const juce::String& commandName)
{
    if (context_ != nullptr)
        context_->showProgress (message, title, buttonText, commandName, juce::Colour (0xff008000), 1);
}

void PlayModel::closePatchManager()
{
    if (auto* controller = context_ != nullptr ? context_->getListener() : nullptr)
        controller->postMessage ("closePatchManager");
}

// The mode is written in both cases. A result of false means that it is 9, so callers should test
// the result before they use the number.
bool PlayModel::getNavigationMode (int& mode) const noexcept
{
    mode = navigationMode_;
    return mode != 9;
}

// The value is remembered even when there is no foot switch channel to pass it to.
void PlayModel::setHoldPedal (int value)
{
    rk4HoldValue_ = value;

    if (footSwitchChannel_ != nullptr)
        footSwitchChannel_->setHoldPedal (value);
}

// Without a status object the answer is false, the same as for a device that is not connected.
bool PlayModel::isControllerAndReceiverConnected()
{
    return guitarStatus_ != nullptr && guitarStatus_->isControllerAndReceiverConnected();
}
