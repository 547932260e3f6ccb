#pragma once

#include "FirmwareVersions.h"
#include "IFirmwareCommClient.h"

#include <juce_events/juce_events.h>

#include <array>
#include <utility>
#include <memory>

class CommandChannel;
class FirmwareComm;
class GuitarStatus;
class KVContext;
class IPlayModel;
class RK4Channel;
class RK4Processor;
class UpdaterState;

/** Leads the user through a firmware update of the receiver, the guitar
    controller or the RK-4 foot controller: decides whether one is needed,
    asks, checks the controller's battery, hands one job at a time to the
    transfer engine, shows progress, success and failure, and quits the
    program when the user refuses an update the hardware needs.

    It is a state machine of fourteen states (UpdaterState); the updater
    itself only routes events to the current state. Each pass updates one
    device; the next pass starts when the updater is restarted. Everything
    runs on the message thread.
*/
class FirmwareUpdater : public IFirmwareCommClient,
                        public juce::ChangeListener,
                        public juce::Timer,
                        public juce::AsyncUpdater
{
public:
    /** The word of the first question's button ("Update") and of the
        progress window ("Updating"). Listens to the status model.
    */
    FirmwareUpdater (KVContext* context, const juce::String& updateWord, const juce::String& updatingWord);
    ~FirmwareUpdater() override;

    /** Also listens to the foot controller's channel; null for none. */
    void setFootControllerProcessor (RK4Processor* processor);

    /** Enters the current (initial) state, switching the communication log on
        first when "enableLogForFirmwareUpdates" asks for it.
    */
    void start();

    /** Starts a new pass from the resting state; false, and nothing changed,
        while a transfer runs or another pass is under way.
    */
    bool restart();

    /** Updates that device (0 receiver, 3 foot controller, 16 controller) even when current. */
    void forceUpdate (int target);

    /** Sends the foot controller this image, chosen from a file, instead of
        the one the program carries, and starts a pass.
    */
    void useFootControllerImage (const juce::String& digest, const juce::MemoryBlock& bytes);

    /** Forgets every selected image and the image from a file. */
    void resetImageSelections();

    /** "Receiver from V1.80 to V1.88" and the like. */
    juce::String describePendingUpdate();

    //==============================================================================
    // IFirmwareCommClient
    void progressChanged (double value) override     { progress = value; }
    void statusChanged (int code, int state) override;
    void transferFinished (int confirmed) override;
    void replugRequested (int state) override;
    void retryRequested (int state) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void handleAsyncUpdate() override;

    //==============================================================================
    enum StateId
    {
        initial, dongleUpdate, doneDongle, failedDongle, confirmUpdate, confirm2Update, checkBattery,
        waitCharger, doUpdate, done, failed, end, retry, controllerCheckPairing, numStates
    };

    UpdaterState& getState (StateId id) const          { return *states[(size_t) id]; }
    UpdaterState& getCurrentState() const noexcept     { return *currentState; }

    /** Makes the state current without entering it. */
    void makeCurrent (UpdaterState& state) noexcept    { currentState = &state; }

    const juce::String& getUpdateWord() const noexcept     { return updateWord; }
    const juce::String& getUpdatingWord() const noexcept   { return updatingWord; }
    double& getProgressValue() noexcept                    { return progress; }

    int getErrorFlags() const noexcept                 { return errorFlags; }
    void setErrorFlags (int flags) noexcept            { errorFlags = flags; }
    void addErrorFlags (int flags) noexcept            { errorFlags |= flags; }

    //==============================================================================
    // What the states use.
    FirmwareComm* getEngine() const;
    GuitarStatus* getGuitarStatus() const;
    IPlayModel* getPlayModel() const;
    CommandChannel* getCommandChannel() const;
    RK4Channel* getFootControllerChannel() const;
    bool isPairedReceiver() const;
    bool isProductionTest() const;

    /** What the hardware reports now. */
    FirmwareVersions::VersionReport readVersions() const;

    /** The initial decision, run by the initial and the retry state. */
    void decideFromInitialState (UpdaterState& from);

    /** Selects the receiver's image and queues it as the only job (the mandatory update). */
    juce::MemoryBlock selectReceiverImage();

    /** Selects the images and queues the pass's one job; its label, or empty when none applies. */
    juce::String queueUpdateJob();

    /** The check after the update: the error bits of devices that report a wrong version. */
    int checkAfterUpdate();

    void removeOverride();

    /** Asks the parameter 7 (battery voltage) of the controller. */
    void requestBatteryValue();

    /** Into the communication log, while it is on. */
    void log (const juce::String& text);
    void copyComLogToClipboard();

    /** Asks the running application to quit. */
    virtual void quitApplication();

    /** Whether that device (0, 3 or 16) is to be updated even when current. */
    bool isForced (int target) const noexcept;


private:
    struct Selection
    {
        int version = 0;
        juce::String digest;
        juce::MemoryBlock bytes;
    };

    void startLogIfAsked();
    Selection& select (Selection& slot, FirmwareImages::Id id);
    Selection& selectFootControllerImage();

    int pendingExtra = 0;
    KVContext* context;
    int confirmedCount = 0;
    double progress = 0.0;
    std::array<std::unique_ptr<UpdaterState>, numStates> states;
    int errorFlags = 0;
    RK4Processor* footControllerProcessor = nullptr;
    RK4Channel* listenedChannel = nullptr;
    UpdaterState* currentState = nullptr;
    bool forceFootController = false, forceReceiver = false, forceController = false;
    bool logWasOn = false;

    juce::String updateWord, updatingWord;
    Selection footControllerImage, receiverImage, controllerImage;

    /** The foot-controller image chosen from a file; in effect while its version is above 0. */
    Selection overrideImage { -1, {}, {} };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdater)
};
