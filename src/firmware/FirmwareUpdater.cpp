/*
 * Runs a firmware update as a state machine and feeds it events. Changes in the status model, the
 * foot controller's channel and the timer go straight to the current state, while the engine's
 * finish and retry notices are stored first and passed on through the asynchronous update. A pass
 * begins at the initial state, which weighs the reported versions against the available images;
 * queueUpdateJob later gives the engine a single job. The selection slots keep the versions of the
 * chosen images, because the check after the transfer compares them with what the devices then
 * report.
 */
#include "FirmwareUpdater.h"

#include "base/AppSettings.h"
#include "device/channels/CommandChannel.h"
#include "device/models/GlobalSettings.h"
#include "device/models/GuitarStatus.h"
#include "device/channels/RK4Channel.h"
#include "base/IPlayModel.h"
#include "base/KVContext.h"
#include "device/messages/CommunicationLog.h"
#include "FirmwareComm.h"
#include "RK4Processor.h"
#include "firmware/updater/UpdaterCheckBatteryState.h"
#include "firmware/updater/UpdaterConfirm2UpdateState.h"
#include "firmware/updater/UpdaterConfirmUpdateState.h"
#include "firmware/updater/UpdaterControllerCheckPairingState.h"
#include "firmware/updater/UpdaterDoUpdateState.h"
#include "firmware/updater/UpdaterDoneDongleState.h"
#include "firmware/updater/UpdaterDoneState.h"
#include "firmware/updater/UpdaterDongleUpdateState.h"
#include "firmware/updater/UpdaterEndState.h"
#include "firmware/updater/UpdaterFailedDongleState.h"
#include "firmware/updater/UpdaterFailedState.h"
#include "firmware/updater/UpdaterInitialState.h"
#include "firmware/updater/UpdaterRetryState.h"
#include "firmware/updater/UpdaterWaitChargerState.h"

namespace
{
    // Read when a pass starts and again when a transfer finishes, so that the log is switched off
    // only if this setting had a part in switching it on.
    const char* const logSettingKey = "enableLogForFirmwareUpdates";
}

// Builds the states up front and makes the initial one current without entering it; nothing
// happens until start() or another entry point calls enter().
FirmwareUpdater::FirmwareUpdater (KVContext* contextToUse, const juce::String& update, const juce::String& updating)
    : context (contextToUse), updateWord (update), updatingWord (updating)
{
    // The enum value is the array index, so the order of the calls below is free, but each StateId
    // needs its own: getState and the destructor dereference the entries without a null check.
    auto make = [this] (StateId id, std::unique_ptr<UpdaterState> state) { states[(size_t) id] = std::move (state); };

    make (initial,                std::make_unique<UpdaterInitialState> (*this, context));
    make (dongleUpdate,           std::make_unique<UpdaterDongleUpdateState> (*this, context));
    make (doneDongle,             std::make_unique<UpdaterDoneDongleState> (*this, context));
    make (failedDongle,           std::make_unique<UpdaterFailedDongleState> (*this, context));
    make (confirmUpdate,          std::make_unique<UpdaterConfirmUpdateState> (*this, context));
    make (confirm2Update,         std::make_unique<UpdaterConfirm2UpdateState> (*this, context));
    make (checkBattery,           std::make_unique<UpdaterCheckBatteryState> (*this, context));
    make (waitCharger,            std::make_unique<UpdaterWaitChargerState> (*this, context));
    make (doUpdate,               std::make_unique<UpdaterDoUpdateState> (*this, context));
    make (done,                   std::make_unique<UpdaterDoneState> (*this, context));
    make (failed,                 std::make_unique<UpdaterFailedState> (*this, context));
    make (end,                    std::make_unique<UpdaterEndState> (*this, context));
    make (retry,                  std::make_unique<UpdaterRetryState> (*this, context));
    make (controllerCheckPairing, std::make_unique<UpdaterControllerCheckPairingState> (*this, context));

    currentState = states[initial].get();

    // Versions and bootloader flags arrive on the connection broadcaster, the battery on its own.
    if (auto* status = getGuitarStatus())
    {
        status->connectionBroadcaster.addChangeListener (this);
        status->batteryBroadcaster.addChangeListener (this);
    }
}

// Cuts off the sources of events first and closes the dialogs last, so that no callback reaches a
// state while the updater is being taken apart.
FirmwareUpdater::~FirmwareUpdater()
{
    stopTimer();
    cancelPendingUpdate();
    // Passing null only removes the listener from the channel, which must therefore still exist
    // here.
    setFootControllerProcessor (nullptr);

    if (auto* status = getGuitarStatus())
    {
        status->connectionBroadcaster.removeChangeListener (this);
        status->batteryBroadcaster.removeChangeListener (this);
    }

    // The engine holds a plain client pointer to this object and would otherwise report to it
    // after its end.
    if (auto* engine = getEngine())
        engine->setClient (nullptr);

    for (auto& state : states)
        state->closeDialog();
}

void FirmwareUpdater::setFootControllerProcessor (RK4Processor* processor)
{
    // The channel is remembered from the previous call, so the listener is removed from the very
    // object it was added to. That channel must still be alive, so call this with null before it
    // is destroyed.
    if (listenedChannel != nullptr)
        listenedChannel->changeBroadcaster.removeChangeListener (this);

    footControllerProcessor = processor;
    listenedChannel = processor != nullptr ? processor->getChannel() : nullptr;

    if (listenedChannel != nullptr)
        listenedChannel->changeBroadcaster.addChangeListener (this);
}

//==============================================================================
void FirmwareUpdater::startLogIfAsked()
{
    auto* playModel = getPlayModel();
    // Must be read before the log is switched on below. transferFinished uses it to leave a log
    // running that was already on before the pass.
    logWasOn = playModel != nullptr && playModel->getComLog().isOn();

    if (playModel != nullptr && AppSettings::getInstance()->getBool (logSettingKey, false))
        playModel->getComLog().setEnabled (true);
}

void FirmwareUpdater::start()
{
    startLogIfAsked();
    log ("Firmware update: start");
    currentState->enter();
}

// A new pass needs both an idle engine and the end state. Both are checked before anything is
// touched, so a refusal leaves the log and the current state as they were.
bool FirmwareUpdater::restart()
{
    if (auto* engine = getEngine())
        if (engine->isBusy())
            return false;

    if (currentState != nullptr && currentState != states[end].get())
        return false;

    startLogIfAsked();
    log ("Firmware update: restart");
    currentState = states[initial].get();
    currentState->enter();
    return true;
}

// Only sets a flag; no transfer starts here. The flag makes the next decision ask for an update
// and lasts until queueUpdateJob picks that device.
void FirmwareUpdater::forceUpdate (int target)
{
    switch (target)
    {
        case FirmwareComm::receiver:
            forceReceiver = true;
            break;

        case FirmwareComm::guitarController:
            forceController = true;
            break;

        case FirmwareComm::footController:
        {
            // Unlike the other two devices, the foot controller is forced only while both of its
            // ports are open; otherwise the user gets an alert and the flag keeps its value.
            auto* channel = getFootControllerChannel();

            if (channel != nullptr && channel->isOutputOpen() && channel->isInputOpen())
                forceFootController = true;
            else if (context != nullptr)
                context->showAlert ("No RK-4 connected. ", "Couldn't proceed.", "Ok", "closeAlert", juce::Colour (0xffffff00));
            break;
        }

        default:
            break;
    }
}

bool FirmwareUpdater::isForced (int target) const noexcept
{
    switch (target)
    {
        case FirmwareComm::receiver:         return forceReceiver;
        case FirmwareComm::guitarController: return forceController;
        case FirmwareComm::footController:   return forceFootController;
        default:                             return false;
    }
}

void FirmwareUpdater::useFootControllerImage (const juce::String& digest, const juce::MemoryBlock& bytes)
{
    // Whatever version the file holds counts as the one expected afterwards.
    overrideImage = { 10000, digest, bytes };

    if (auto* engine = getEngine())
        engine->attachToChannels();

    // Set directly, whatever state was current before, so the decision is made afresh with the
    // override in place.
    currentState = states[initial].get();
    currentState->enter();
}

void FirmwareUpdater::resetImageSelections()
{
    // A slot reset to version 0 means that nothing is expected of that device, so checkAfterUpdate
    // skips it.
    footControllerImage = receiverImage = controllerImage = {};
    removeOverride();
}

void FirmwareUpdater::removeOverride()
{
    // Any version of 0 or below switches the override off, since the code that uses it tests for a
    // value above 0.
    overrideImage = { -1, {}, {} };
}

juce::String FirmwareUpdater::describePendingUpdate()
{
    return FirmwareVersions::describePendingUpdate (readVersions());
}

//==============================================================================
void FirmwareUpdater::statusChanged (int code, int)
{
    // The bits are added to those already set, so several failures can be held at once: codes 5
    // and 7 together leave 0x5000000. Other codes change nothing, and the bits stay until
    // setErrorFlags replaces them.
    switch (code)
    {
        case 5:  errorFlags |= 0x4000000; break;
        case 7:  errorFlags |= 0x1000000; break;
        case 12: errorFlags |= 0x2000000; break;
        case 23: errorFlags |= 0x8000000; break;
        default: break;
    }
}

// Stores the count and leaves the state's reaction to handleAsyncUpdate, so the state does not act
// from inside the engine's call.
void FirmwareUpdater::transferFinished (int confirmed)
{
    confirmedCount = confirmed;

    if (auto* status = getGuitarStatus())
        status->resetConnection();

    triggerAsyncUpdate();
    log ("Firmware update: complete.");

    // Comes after the last log line, which would be lost if the log were switched off first. A log
    // that was on before the pass stays on.
    if (! logWasOn && AppSettings::getInstance()->getBool (logSettingKey, false))
        if (auto* playModel = getPlayModel())
            playModel->getComLog().setEnabled (false);
}

void FirmwareUpdater::replugRequested (int)
{
    // Told before the dialog appears, so that the engine is already waiting when the user follows
    // the text and pulls the cable.
    if (auto* engine = getEngine())
        engine->awaitReplug();

    currentState->showAlert ("Please disconnect and reconnect RK-4's USB cable to complete the update.");
    currentState->addButton ("I have done that", 1, UpdaterState::Key::escapeKey);
    currentState->showModal();
}

void FirmwareUpdater::retryRequested (int state)
{
    // The value must not be 0, because handleAsyncUpdate takes 0 to mean that a transfer result is
    // waiting instead.
    pendingExtra = state;
    triggerAsyncUpdate();
}

// The source is ignored: status, battery and foot-controller changes all end in the same poll, and
// the state has to read for itself what is new.
void FirmwareUpdater::changeListenerCallback (juce::ChangeBroadcaster*)
{
    currentState->poll();
}

void FirmwareUpdater::timerCallback()
{
    currentState->onTimer();
}

// Serves two kinds of event with one callback. A stored retry value goes first and ends the call;
// without one, the last confirmed count is delivered.
void FirmwareUpdater::handleAsyncUpdate()
{
    if (pendingExtra != 0)
    {
        // Cleared before the state is called, so that a new request made during onExtra is kept
        // and not wiped afterwards.
        const int extra = std::exchange (pendingExtra, 0);
        currentState->onExtra (extra);
        return;
    }

    currentState->onCommResult (confirmedCount);
}

//==============================================================================
FirmwareComm* FirmwareUpdater::getEngine() const
{
    return context != nullptr ? context->getFirmwareComm() : nullptr;
}

GuitarStatus* FirmwareUpdater::getGuitarStatus() const
{
    return context != nullptr ? context->getGuitarStatus() : nullptr;
}

IPlayModel* FirmwareUpdater::getPlayModel() const
{
    return context != nullptr ? context->getPlayModelInterface() : nullptr;
}

CommandChannel* FirmwareUpdater::getCommandChannel() const
{
    return context != nullptr ? context->getCommandChannel() : nullptr;
}

RK4Channel* FirmwareUpdater::getFootControllerChannel() const
{
    return footControllerProcessor != nullptr ? footControllerProcessor->getChannel() : nullptr;
}

bool FirmwareUpdater::isPairedReceiver() const
{
    // Without a command channel the edition is standard, so the answer is false.
    return FirmwareVersions::editionOf (getCommandChannel()) != ReceiverEdition::standard;
}

bool FirmwareUpdater::isProductionTest() const
{
    auto* playModel = getPlayModel();
    return playModel != nullptr && playModel->isProductionTest();
}

// Takes a fresh snapshot on each call. Parts whose source is missing keep the report's defaults,
// and a version the status model cannot supply becomes 0, which the version checks read as not
// reported.
FirmwareVersions::VersionReport FirmwareUpdater::readVersions() const
{
    FirmwareVersions::VersionReport report;

    if (auto* channel = getFootControllerChannel())
    {
        report.hasFootControllerChannel = true;
        report.footControllerPortsOpen = channel->isOutputOpen() && channel->isInputOpen();
        report.firmwareMajor = channel->firmwareMajor;
        report.firmwareMinor = channel->firmwareMinor;
        report.bootloaderMajor = channel->bootloaderMajor;
        report.bootloaderMinor = channel->bootloaderMinor;
        report.footControllerInBootloader = channel->inBootloader;
        report.footControllerVersionText = channel->formatDeviceVersion();
    }

    report.overrideVersion = overrideImage.version;
    report.edition = FirmwareVersions::editionOf (getCommandChannel());

    if (auto* status = getGuitarStatus())
    {
        // The context cannot be null here, because the status object was obtained through it.
        report.hasStatusModel = context->getGlobalSettings() != nullptr;

        int version = 0;
        report.receiverVersion = status->getReceiverVersion (version) ? version : 0;
        report.controllerVersion = status->getControllerVersion (version) ? version : 0;

        bool inBootloader = false;
        // True only if the flag is known and set; an unknown flag counts as not being in the
        // bootloader.
        report.receiverInBootloader = status->getReceiverInBootloader (inBootloader) && inBootloader;
    }

    report.forceFootController = forceFootController;
    report.forceReceiver = forceReceiver;
    report.forceController = forceController;
    return report;
}

//==============================================================================
FirmwareUpdater::Selection& FirmwareUpdater::select (Selection& slot, FirmwareImages::Id id)
{
    // Fills the slot with a copy of the image and returns a reference to that same slot, so the
    // next selection into it changes what the reference shows.
    const auto& image = FirmwareImages::get (id);
    slot = { image.version, image.digest, image.toMemoryBlock() };
    return slot;
}

FirmwareUpdater::Selection& FirmwareUpdater::selectFootControllerImage()
{
    // An image from a file wins over the carried one and takes its version of 10000 along into the
    // slot.
    if (overrideImage.version > 0)
    {
        footControllerImage = overrideImage;
        return footControllerImage;
    }

    return select (footControllerImage, FirmwareImages::Id::footController);
}

// Leaves the state unchanged while the foot controller has yet to report or the engine is busy; a
// later call can then decide anew.
void FirmwareUpdater::decideFromInitialState (UpdaterState& from)
{
    const auto report = readVersions();

    if (report.hasFootControllerChannel && report.footControllerPortsOpen && ! report.footControllerReportedNothing())
        selectFootControllerImage();

    switch (FirmwareVersions::decide (report))
    {
        case FirmwareVersions::Decision::waitForReport:
            return;

        case FirmwareVersions::Decision::mandatoryReceiverUpdate:
            from.changeState (*states[dongleUpdate]);
            return;

        case FirmwareVersions::Decision::nothingToUpdate:
            from.changeState (*states[end]);
            return;

        case FirmwareVersions::Decision::askToUpdate:
            break;
    }

    if (auto* engine = getEngine())
    {
        if (engine->isBusy())
            return;

        // Done before the question is shown, and only once the engine is known to be idle, so a
        // running transfer is not disturbed.
        engine->arm();
        engine->attachToChannels();
    }

    from.changeState (*states[confirmUpdate]);
}

// Records the image in receiverImage, which gives checkAfterUpdate its expected version, and
// returns a copy of the bytes. The engine's queue is not touched here.
juce::MemoryBlock FirmwareUpdater::selectReceiverImage()
{
    const auto edition = FirmwareVersions::editionOf (getCommandChannel());
    return select (receiverImage, FirmwareImages::receiverImageFor (edition)).bytes;
}

juce::String FirmwareUpdater::queueUpdateJob()
{
    auto* engine = getEngine();

    if (engine == nullptr)
        return {};

    const auto report = readVersions();

    // Selected before the job is chosen, because the foot-controller branch below takes its bytes
    // from this slot.
    if (report.hasFootControllerChannel)
        selectFootControllerImage();

    const auto job = FirmwareVersions::chooseJob (report);

    if (job.target < 0)
        return {};

    juce::MemoryBlock image;

    if (job.target == FirmwareComm::footController)
    {
        image = footControllerImage.bytes;
        // A forced update is used up once its job is chosen, as in the branches below; otherwise
        // the next pass would pick the same device again.
        forceFootController = false;
    }
    else if (job.target == FirmwareComm::receiver)
    {
        image = select (receiverImage, job.image).bytes;
        forceReceiver = false;
    }
    else
    {
        image = select (controllerImage, job.image).bytes;
        forceController = false;
    }

    // Jobs left from an earlier pass are dropped first, which keeps to one device per pass.
    engine->clearJobs();
    engine->addJob (job.target, image);
    return job.label;
}

int FirmwareUpdater::checkAfterUpdate()
{
    FirmwareVersions::Expected expected;
    expected.footController = footControllerImage.version;
    expected.receiver = receiverImage.version;
    expected.controller = controllerImage.version;
    // The override must still be in place at this point. If it were removed before the check, the
    // placeholder version 10000 would be compared with the real one and reported as an error.
    expected.overrideInEffect = overrideImage.version > 0;
    return FirmwareVersions::checkAfterUpdate (readVersions(), expected);
}

//==============================================================================
void FirmwareUpdater::requestBatteryValue()
{
    // Nothing is returned: the answer comes later through the status model, whose battery
    // broadcaster leads to a poll of the current state.
    auto* channel = getCommandChannel();

    if (channel != nullptr && channel->isConnected())
        channel->sendParameter (7, 0);
}

void FirmwareUpdater::log (const juce::String& text)
{
    if (auto* playModel = getPlayModel())
        playModel->getComLog().addIfOn (text);
}

void FirmwareUpdater::copyComLogToClipboard()
{
    if (auto* playModel = getPlayModel())
        playModel->getComLog().copyToClipboard();
}

void FirmwareUpdater::quitApplication()
{
    // The instance is null when no JUCE application object exists, as in a plug-in, and then
    // nothing happens. Otherwise this is a request, which the application may handle in its own
    // way.
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}
