/*
 * Runs the factory test as a chain of dialogs: each answer goes to answered(), which judges that
 * stage and opens the next question through ask(). timerTick starts the run and ends the final
 * wait, blockStep sends the test notes, and the report methods feed the counters in
 * ProductionTest. Reports leave the dialog alone; they set flags and trigger handleAsyncUpdate,
 * which changes the text or presses Next on the message thread. Cancelling or failing leads to one
 * last dialog, whose answer resets the run.
 */
#include "ProductionTestRun.h"

#include "base/KVClock.h"
#include "device/channels/CommandChannel.h"
#include "device/models/GlobalSettings.h"
#include "device/messages/KVHiLowMessage.h"
#include "KVAudioProcessor.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"

ProductionTestRun::ProductionTestRun (KVAudioProcessor& o) : owner (o) {}

ProductionTestRun::~ProductionTestRun()
{
    // An update still pending would call into a destroyed object, and the dialog's callback
    // captures this as well.
    cancelPendingUpdate();
    dialog = nullptr;
}

bool ProductionTestRun::isProductionTestOn() const
{
    auto* playModel = owner.getPlayModel();
    return playModel != nullptr && playModel->isProductionTest();
}

//==============================================================================
void ProductionTestRun::timerTick()
{
    if (! isProductionTestOn())
        return;

    auto& playModel = *owner.getPlayModel();

    if (owner.isFirmwareCurrent() && ! playModel.isFirmwareUpdateInProgress()
         && playModel.checksumSaved_ && ! playModel.productionTestStarted_)
    {
        start();
        playModel.productionTestStarted_ = true;
    }
    else if (waitArmed && KVClock::now() - waitStart > waitTimeout && stage == Stage::wait)
    {
        // Cleared before answered() is called, because that is how the wait stage tells a wait
        // that ran its time from a press of Cancel. Both arrive as button 0.
        waitArmed = false;

        if (dialog != nullptr)
            dialog->dismiss();

        dialogOpen = false;
        answered (Stage::wait, 0);   // the wait dialog's only button, "Cancel"
    }
}

void ProductionTestRun::start()
{
    if (running)
        return;

    running = true;
    ask (Stage::ready, "Ready to begin Factory Test", {}, "Next", "Cancel");
}

//==============================================================================
void ProductionTestRun::ask (Stage newStage, const juce::String& title, const juce::String& message,
                             const juce::String& first, const juce::String& second)
{
    UserPresenter::Question q;
    q.title = title;
    q.message = message;
    q.buttons.add (first);

    if (second.isNotEmpty())
        q.buttons.add (second);

    q.icon = juce::MessageBoxIconType::NoIcon;
    q.outlineColour = juce::Colour (0xffff0000);
    q.backgroundColour = juce::Colour (0xff000000);
    q.textColour = juce::Colour (0xffffffff);
    q.returnButton = 0;
    // With a single button, Escape gets -1, an index that matches no button.
    q.escapeButton = second.isNotEmpty() ? 1 : -1;
    // The presenter gets a plain pointer while barcodeArea stays the owner, so askForBarcode must
    // have created the component before this stage is asked.
    q.extraComponent = newStage == Stage::barcode ? barcodeArea.get() : nullptr;

    dialog = nullptr;
    stage = newStage;
    dialogOpen = true;
    // The callback keeps its own copy of newStage, so an answer counts for the question it was
    // given to, whatever stage holds by then.
    dialog = UserPresenter::get().open (q, [this, newStage] (int button)
    {
        // The presenter calls back after the asker returned; the dialog is closed now.
        dialogOpen = false;
        answered (newStage, button);
    });
}

void ProductionTestRun::finish (const juce::String& title, const juce::String& message)
{
    ask (Stage::finished, title, message, "OK");
}

void ProductionTestRun::askForBarcode()
{
    // A new editor for each attempt starts empty after a rejected number. Replacing it while the
    // old area still exists works because a JUCE component leaves its parent when deleted.
    barcodeEditor = std::make_unique<juce::TextEditor> (juce::String());
    barcodeArea = std::make_unique<juce::Component>();
    barcodeEditor->setSize (300, 24);
    barcodeArea->setSize (300, 24);
    barcodeArea->addAndMakeVisible (barcodeEditor.get());
    ask (Stage::barcode, "Scan barcode on unit", " ", "Next", "Cancel");
}

void ProductionTestRun::selectFirstMasterPatch()
{
    auto* playModel = owner.getPlayModel();

    // The run goes on without a play model; the patch then stays as it is.
    if (playModel == nullptr)
        return;

    if (auto* store = playModel->getPatchStore())
        store->selectPatch (masterListType, 0, playModel->getStoreClient(), true);

    // The test measures with the current patch's sounds as stored.
    if (auto* current = playModel->getCurrentPatch())
        playModel->refreshPatchInMixer (current, true);
}

void ProductionTestRun::setAllSensitivities (int value)
{
    if (auto* settings = owner.getGlobalSettings())
        for (int string = 0; string < ProductionTest::numStrings; ++string)
            settings->setStringSensitivity (string, value);
}

void ProductionTestRun::queueLedParameter (int value)
{
    auto* channel = owner.getCommandChannel();

    if (channel == nullptr || ! channel->isConnected())
        return;

    // Controllers 31 and 63 form a MIDI coarse and fine pair, 32 apart, so both travel in one
    // message: 110 as the high part and the value as the low part.
    auto* message = new KVHiLowMessage (juce::MidiMessage::controllerEvent (8, 31, 110),
                                        juce::MidiMessage::controllerEvent (8, 63, value));
    message->postDelayMs = 100;
    channel->addMessageToOutgoingQueue (message);
}

void ProductionTestRun::writeSerialNumber (const juce::String& text)
{
    auto* channel = owner.getCommandChannel();

    if (channel == nullptr)
        return;

    // Sent in list order, since each write to 91 has to precede its eight digits.
    for (auto [parameter, value] : ProductionTest::serialNumberWrites (text, juce::Time::getCurrentTime()))
        channel->sendParameter (parameter, value, nullptr, {}, {}, 240);
}

//==============================================================================
void ProductionTestRun::answered (Stage answeredStage, int button)
{
    const bool next = button == 0;
    auto cancelled = [this] (const juce::String& message) { finish ("Factory test cancelled", message); };
    auto failed = [this] (const juce::String& message)    { finish ("Factory test failed!", message); };

    switch (answeredStage)
    {
        case Stage::ready:
            if (! next)
                return cancelled (" ");

            selectFirstMasterPatch();
            setAllSensitivities (8);
            // The counters are cleared before the flag goes up, because buttonReported counts from
            // the moment it is set.
            test.upButtonCounts = {};
            test.upButtonStep = true;
            return ask (Stage::upButton, "Press Up button", {}, "Next", "Cancel");

        case Stage::upButton:
        case Stage::downButton:
        {
            // The flag goes down before the answer is looked at, so counting ends on Cancel too.
            const bool up = answeredStage == Stage::upButton;
            (up ? test.upButtonStep : test.downButtonStep) = false;

            if (! next)
                return cancelled (" ");

            auto failure = ProductionTest::checkButton (up ? test.upButtonCounts : test.downButtonCounts,
                                                        up ? "Up" : "Down");
            if (failure.isNotEmpty())
                return failed (failure);

            if (up)
            {
                test.downButtonCounts = {};
                test.downButtonStep = true;
                return ask (Stage::downButton, "Press Down button", {}, "Next", "Cancel");
            }

            test.resetVolumeCounts();
            test.volumeDownStep = true;
            return ask (Stage::volumeDown, "Turn Volume down", {}, "Next", "Cancel");
        }

        case Stage::volumeDown:
        {
            test.volumeDownStep = false;

            if (! next)
                return cancelled (" ");

            auto failure = test.checkVolumeDown();
            if (failure.isNotEmpty())
                return failed (failure);

            // Both directions share one table. Turning down from full volume has already counted
            // 127 and 126, which would distort the check for turning up.
            test.resetVolumeCounts();
            test.volumeUpStep = true;
            return ask (Stage::volumeUp, "Turn Volume up", {}, "Next", "Cancel");
        }

        case Stage::volumeUp:
        {
            test.volumeUpStep = false;

            if (! next)
                return cancelled (" ");

            auto failure = test.checkVolumeUp();
            if (failure.isNotEmpty())
                return failed (failure);

            return ask (Stage::observeLed, "Observe LED while pickup is tested", {}, "Next", "Cancel");
        }

        case Stage::observeLed:
            if (! next)
                return cancelled (" ");

            queueLedParameter (0);
            // The value 16 applies to the measurement alone; both ways out of the pickup stage set
            // 8 again.
            setAllSensitivities (16);
            juce::Thread::sleep (100);
            // Levels are zeroed before the flag is set, as the flag lets blockStep play notes and
            // incomingMessage record them. The dialog's first text matches zeroed levels, because
            // each minimum is above 0.
            test.resetLevels();
            test.pickupTestRunning = true;
            return ask (Stage::pickup, "Please wait while pickup is tested...", "Tested = XXXXXX", "Next", "Cancel");

        case Stage::pickup:
            if (! next)
            {
                // The next blockStep sees the cleared flag and sends the notes off.
                test.pickupTestRunning = false;
                queueLedParameter (1);
                setAllSensitivities (8);
                return cancelled (" ");
            }

            setAllSensitivities (8);

            // Next can come from the operator, from all strings being in range or from the last
            // round running out, so the levels are judged here whatever the cause.
            if (! test.allInRange())
                return failed (test.failureReport());

            return ask (Stage::ledWorked, "Did LED function during last test?", "          ", "No", "Yes");

        case Stage::ledWorked:
            // The buttons are swapped in this question: 0 is "No" and 1 is "Yes", so next would
            // mean a failure.
            if (button != 1)
                return failed ("LED not working");

            return askForBarcode();

        case Stage::barcode:
        {
            const auto text = barcodeEditor != nullptr ? barcodeEditor->getText() : juce::String();
            // The editor stays alive until the window that shows it has gone.

            if (! next)
                return cancelled (" ");

            juce::String reason;

            // A rejected number leads to the invalidSerial stage, and its answer opens a new
            // barcode dialog; this repeats until a number is accepted or the operator cancels.
            if (! ProductionTest::validateSerialNumber (text, reason))
                return ask (Stage::invalidSerial, "Invalid serial number", reason, "OK");

            writeSerialNumber (text);
            waitArmed = true;
            waitStart = KVClock::now();
            return ask (Stage::wait, "Please wait...", {}, "Cancel");
        }

        case Stage::invalidSerial:
            return askForBarcode();

        case Stage::wait:
            // A cleared flag means timerTick saw the wait run its full time, which counts as a
            // pass. If it is still set, the operator pressed Cancel.
            if (! waitArmed)
            {
                if (auto* settings = owner.getGlobalSettings())
                    settings->setSerialNumberReading (true);

                return finish ("Test Complete", "Unit passes");
            }

            waitArmed = false;
            return cancelled ({});

        case Stage::finished:
        case Stage::none:
            stage = Stage::none;
            // The dialog is let go before the component it shows. Clearing running afterwards lets
            // start() begin again.
            dialog = nullptr;
            barcodeArea = nullptr;
            barcodeEditor = nullptr;
            running = false;
            return;
    }
}

//==============================================================================
void ProductionTestRun::blockStep()
{
    if (! isProductionTestOn())
        return;

    const auto result = test.step (KVClock::now());

    // Just the first numNotes entries are filled: one for a normal step, six after a cancelled
    // measurement.
    for (int i = 0; i < result.numNotes; ++i)
        if (auto* footSwitches = owner.getFootSwitchChannel())
            footSwitches->forwardMessage (result.notes[(size_t) i]);

    // Set when the rounds ran out with a string still out of range. The press then takes the
    // pickup stage to its failure report.
    if (result.pressNext)
    {
        nextRequested = true;
        triggerAsyncUpdate();
    }
}

void ProductionTestRun::buttonReported (bool up, bool down, int counter)
{
    // The counter is an index into a pair and must be 0 or 1. A clean press raises each of the two
    // once, which is what checkButton expects.
    if (up && test.upButtonStep)
        ++test.upButtonCounts[(size_t) counter];

    if (down && test.downButtonStep)
        ++test.downButtonCounts[(size_t) counter];
}

void ProductionTestRun::volumeReport (int value)
{
    if (! isProductionTestOn() || ! (test.volumeUpStep || test.volumeDownStep) || ! dialogOpen)
        return;

    if (value >= 0 && value <= 127)
    {
        // Stored before the flag is raised, so the update that sees the flag reads this value or a
        // newer one. Several triggers can merge into one update, and then the latest volume is
        // shown.
        lastVolume = value;
        messageChanged = true;
    }

    if (test.countVolume (value, test.volumeDownStep, test.volumeUpStep))
        nextRequested = true;

    triggerAsyncUpdate();
}

void ProductionTestRun::incomingMessage (const juce::MidiMessage& message)
{
    if (! isProductionTestOn() || ! test.pickupTestRunning || message.isNoteOff())
        return;

    // True just for a new peak, so repeated or softer notes cause no update.
    if (test.measure (message))
    {
        messageChanged = true;

        if (test.allInRange())
            nextRequested = true;

        triggerAsyncUpdate();
    }
}

void ProductionTestRun::handleAsyncUpdate()
{
    // Reading and clearing are one step, so a report that arrives during the update raises the
    // flag again for the next one.
    if (messageChanged.exchange (false) && dialog != nullptr)
    {
        if (stage == Stage::volumeDown || stage == Stage::volumeUp)
            dialog->setMessage ("Volume = " + juce::String (lastVolume.load()));
        else if (stage == Stage::pickup)
            dialog->setMessage (test.testedText());
    }

    // The exchange stands first in the condition, so a request that finds no dialog or a different
    // stage is dropped and not kept for a later question.
    if (nextRequested.exchange (false) && dialog != nullptr
         && (stage == Stage::volumeDown || stage == Stage::volumeUp || stage == Stage::pickup))
    {
        dialog->dismiss();
        dialogOpen = false;
        // Button 0 is "Next" in these three stages, so the result is judged just as if the
        // operator had pressed it.
        answered (stage, 0);
    }
}
