#pragma once

#include "KVCommandProcessor.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace juce { class Component; class ChangeBroadcaster; }

class AppSettings;
class GuitarStatus;
class GlobalSettings;
class CommandChannel;
class PlayModel;
class IPlayModel;
class GuitarNavigation;
class KVAudioProcessor;
class FootSwitchChannel;
class HardwareSynthChannel;
class FirmwareComm;
class RK4Processor;
class CommunicationLog;
class RK4Channel;
class KVUIController;
class SoundSlotObj;
class Patch;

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
    KVContext();
    ~KVContext() override;

    /** The process-wide settings object, created on first use. */
    virtual AppSettings* getAppSettings() = 0;
    virtual FirmwareComm* getFirmwareComm() = 0;
    virtual FootSwitchChannel* getFootSwitchChannel() = 0;
    virtual HardwareSynthChannel* getHardwareSynthChannel() = 0;
    virtual GuitarStatus* getGuitarStatus() = 0;
    virtual GuitarNavigation* getGuitarNavigation() = 0;
    virtual PlayModel* getPlayModel() = 0;

    /** The same play model, as the rooms below it see it; null where there is none. */
    virtual IPlayModel* getPlayModelInterface() = 0;
    virtual KVAudioProcessor* getProcessor() = 0;
    virtual GlobalSettings* getGlobalSettings() = 0;
    virtual CommandChannel* getCommandChannel() = 0;

    /** The play model's communication log; null where none is kept. */
    virtual CommunicationLog* getCommunicationLog()            { return nullptr; }

    /** Whether a firmware transfer is running (its engine is not idle). */
    virtual bool isFirmwareTransferBusy()                      { return false; }

    /** Whether firmware updates may start (the play model's switch). */
    virtual bool isFirmwareUpdateCheckingEnabled()             { return true; }

    /** The firmware updater marks when an update ended, as if the receiver had just appeared. */
    virtual void setRxUnknownSince (juce::int64 timeMs)        { juce::ignoreUnused (timeMs); }

    /** Starts the firmware updater (the play model's operation). */
    virtual void startFirmwareUpdater()                        {}

    /** Sets what the play model reports as the foot controller identified. */
    virtual void setRk4Identified (bool identified)            { juce::ignoreUnused (identified); }

    /** Stores the foot controller's hold-pedal value in the play model. */
    virtual void setRk4HoldValue (int value)                   { juce::ignoreUnused (value); }

    /** A named event for the processor that owns the context (e.g. "rk4ConnectionChanged"). */
    virtual void notifyHost (const juce::String& name)         { juce::ignoreUnused (name); }

    /** True when no firmware transfer runs and both firmware versions the
        hardware reports are the ones this program carries.
    */
    virtual bool isFirmwareCurrent()                        { return false; }

    virtual RK4Processor* getRK4Processor()                 { return nullptr; }
    virtual RK4Channel* getRK4Channel()                     { return nullptr; }

    //==============================================================================
    // What the models show the user. The base drops everything; the processor
    // hands it to the attached view, status texts also to the communication
    // log and alerts to the user presenter while no view is attached.

    virtual void setStatusText (const juce::String& text)  { juce::ignoreUnused (text); }

    virtual void showAlert (const juce::String& message, const juce::String& title,
                            const juce::String& buttonText, const juce::String& commandName,
                            juce::Colour outlineColour)
    {
        juce::ignoreUnused (message, title, buttonText, commandName, outlineColour);
    }

    virtual void showProgress (const juce::String& message, const juce::String& title,
                               const juce::String& buttonText, const juce::String& cancelCommandName,
                               juce::Colour outlineColour, int maximum)
    {
        juce::ignoreUnused (message, title, buttonText, cancelCommandName, outlineColour, maximum);
    }

    /** The controller notification: the attached view closes its progress window. */
    virtual void closeProgress() {}
    virtual void setProgress (int position)                 { juce::ignoreUnused (position); }
    virtual void setProgressText (const juce::String& text) { juce::ignoreUnused (text); }

    /** Appends the text to the communication log while it is on. */
    virtual void addToCommunicationLog (const juce::String& text) { juce::ignoreUnused (text); }

    /** Asks the block processing to silence every note of the hosted sounds. */
    virtual void sendAllNotesOff() {}

    /** The registered user-interface controller; null when none is
        registered. At most one is registered; it clears the registration
        before it goes.
    */
    KVUIController* getListener() const noexcept            { return controller->load(); }
    void setListener (KVUIController* view) noexcept        { controller->store (view); }

    //==============================================================================
    // The same display operations by the names the views use.

    /** The status line, and the communication log while it is on. */
    void log (const juce::String& text)                     { setStatusText (text); }

    void showProgressAlert (const juce::String& message, const juce::String& title,
                            const juce::String& buttonText, const juce::String& commandWord,
                            juce::Colour borderColour, int progressMaximum)
    {
        showProgress (message, title, buttonText, commandWord, borderColour, progressMaximum);
    }

    /** The argument means nothing; the list boxes pass one. */
    void closeAlert (int = 0)                               { closeProgress(); }
    void setAlertProgress (int value)                       { setProgress (value); }

    /** A line of the open alert dialog, also kept in the communication log while it is on. */
    void addAlertMessage (const juce::String& text);

    void allNotesOff()                                      { sendAllNotesOff(); }

    RK4Processor* getRk4Processor()                         { return getRK4Processor(); }
    RK4Channel* getRk4Channel()                             { return getRK4Channel(); }

    //==============================================================================
    /** The one open plug-in window; null when none is open. */
    SoundSlotObj* getPluginWindow() const noexcept          { return pluginWindow.get(); }

    /** Makes the window the open one, deleting the one open before; null
        closes the open window.
    */
    void setPluginWindow (std::unique_ptr<SoundSlotObj> window);

    /** Opens the editor of the plug-in hosted in that sound slot (0 hold,
        1-4 sounds, 5 effect) of the patch's own graph, closing any open
        plug-in window first. False when the patch has no graph in the cache
        or the slot no plug-in, and when no opener is installed; true without
        a window when the plug-in has no editor.
    */
    bool openPluginWindow (int slot, Patch* patch);

    /** What openPluginWindow does once the open window is closed: makes the
        window and returns openPluginWindow's result.
    */
    using PluginWindowOpener = bool (*) (KVContext& context, int slot, Patch* patch);

    /** Sets the opener of every context. The window lives with the views, so
        the program installs its opener once at start; null removes it.
        Message thread only.
    */
    static void setPluginWindowOpener (PluginWindowOpener opener) noexcept;

    /** Deletes the open plug-in window, which stores its plug-in's state first. */
    void closePluginWindow();

    /** The name of the patch whose plug-in window is open; empty when none is. */
    juce::String getPluginWindowPatchName() const;

    /** Called by a window that is being deleted: the context no longer holds it. */
    void forgetPluginWindow (SoundSlotObj* window) noexcept;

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

protected:
    /** Runs the call with the registered controller: at once on the message
        thread, posted to it from any other thread. Nothing happens when no
        controller is registered by the time the call runs, or when the
        context has gone by then.
    */
    void callController (std::function<void (KVUIController&)> call);

    /** Runs the call on the message thread: at once there, posted from any
        other thread and dropped when the context has gone before it runs.
    */
    void callOnMessageThread (std::function<void()> call);

private:
    KVMessageService* messageService = nullptr;

    // Shared with posted calls, so a call that arrives after the context is
    // gone finds no controller and touches nothing.
    std::shared_ptr<std::atomic<KVUIController*>> controller;
    std::shared_ptr<std::atomic<bool>> alive;

    std::unique_ptr<SoundSlotObj> pluginWindow;

    JUCE_DECLARE_NON_COPYABLE (KVContext)
};
