#pragma once

#include "device/KVCommandProcessor.h"

#include <atomic>

namespace juce { class Component; class ChangeBroadcaster; }

class AppSettings;
class GuitarStatus;
class GlobalSettings;
class CommandChannel;
class PlayModel;
class GuitarNavigation;
class KVAudioProcessor;
class FootSwitchChannel;
class HardwareSynthChannel;
class FirmwareComm;

/** Shows plain messages for models that have no view of their own. The user
    interface sets one on the context after start.
*/
class KVMessageService
{
public:
    virtual ~KVMessageService() = default;

    /** The component that dialogs are centred on (may be null). */
    virtual juce::Component* getDialogParent() = 0;

    /** Shows a message window and returns when it is dismissed. */
    virtual void showMessage (const juce::String& title, const juce::String& text,
                              const juce::String& buttonText) = 0;
};

/** The central processor's accessor interface, which every view and model
    receives. Every accessor returns an object that exists for the processor's
    whole life after its construction.
*/
class KVContext : public KVCommandProcessor
{
public:
    KVContext() = default;
    ~KVContext() override = default;

    /** The process-wide settings object, created on first use. */
    virtual AppSettings* getAppSettings() = 0;
    virtual FirmwareComm* getFirmwareComm() = 0;
    virtual FootSwitchChannel* getFootSwitchChannel() = 0;
    virtual HardwareSynthChannel* getHardwareSynthChannel() = 0;
    virtual GuitarStatus* getGuitarStatus() = 0;
    virtual GuitarNavigation* getGuitarNavigation() = 0;
    virtual PlayModel* getPlayModel() = 0;
    virtual KVAudioProcessor* getProcessor() = 0;
    virtual GlobalSettings* getGlobalSettings() = 0;
    virtual CommandChannel* getCommandChannel() = 0;

    /** The controller notification: the attached view closes its progress
        window. Without a view it is dropped, as here.
    */
    virtual void closeProgress() {}

    /** The play model's announcements that the live interface follows: an
        upload of the hardware patches to the controller begins, it has
        finished, and the edited hardware patch (slot 239) is in step with the
        hardware. Null where no play model announces them.
    */
    virtual juce::ChangeBroadcaster* getPatchUploadStartedBroadcaster()   { return nullptr; }
    virtual juce::ChangeBroadcaster* getPatchUploadFinishedBroadcaster()  { return nullptr; }
    virtual juce::ChangeBroadcaster* getEditedPatchInStepBroadcaster()    { return nullptr; }

    /** Hands the current patch to the play model to send to the hardware;
        nothing where there is no play model.
    */
    virtual void sendCurrentPatchToDevice() {}

    /** The foot controller's firmware version as its identity reply gave it;
        false where no foot controller has answered.
    */
    virtual bool getFootControllerFirmwareVersion (int& major, int& minor)
    {
        major = minor = 0;
        return false;
    }

    /** The message service set by the user interface; null until then. */
    KVMessageService* getMessageService() const noexcept       { return messageService; }
    void setMessageService (KVMessageService* service) noexcept { messageService = service; }

    /** Set by the main window's close button before the play model's clean-up;
        while set, the channels send nothing.
    */
    std::atomic<bool> isQuitting { false };

private:
    KVMessageService* messageService = nullptr;

    JUCE_DECLARE_NON_COPYABLE (KVContext)
};
