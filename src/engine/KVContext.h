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
class RK4Processor;
class CommunicationLog;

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

    /** The foot-controller processor; null where none is built. */
    virtual RK4Processor* getRK4Processor()                    { return nullptr; }

    /** The play model's communication log; null where none is kept. */
    virtual CommunicationLog* getCommunicationLog()            { return nullptr; }

    /** Whether a firmware transfer is running (its engine is not idle). */
    virtual bool isFirmwareTransferBusy()                      { return false; }

    /** Whether firmware updates may start (the play model's switch). */
    virtual bool isFirmwareUpdateCheckingEnabled()             { return true; }

    /** Starts the firmware updater (the play model's operation). */
    virtual void startFirmwareUpdater()                        {}

    /** Sets what the play model reports as the foot controller identified. */
    virtual void setRk4Identified (bool identified)            { juce::ignoreUnused (identified); }

    /** Stores the foot controller's hold-pedal value in the play model. */
    virtual void setRk4HoldValue (int value)                   { juce::ignoreUnused (value); }

    /** A status text for the attached view, also written to the communication log. */
    virtual void logStatusText (const juce::String& text)      { juce::ignoreUnused (text); }

    /** An alert for the attached view; dropped without one. */
    virtual void showAlert (const juce::String& message, const juce::String& title, const juce::String& buttonText,
                            const juce::String& commandName, int colour)
    {
        juce::ignoreUnused (message, title, buttonText, commandName, colour);
    }

    /** A named event for the processor that owns the context (e.g. "rk4ConnectionChanged"). */
    virtual void notifyHost (const juce::String& name)         { juce::ignoreUnused (name); }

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
