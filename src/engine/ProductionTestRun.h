#pragma once

#include "base/UserPresenter.h"
#include "ProductionTest.h"

#include <atomic>
#include <memory>

class KVAudioProcessor;

/** The factory test's chain of dialogs, run by the processor while the play
    model's production-test flag is set. Each dialog stays open through the
    presenter while the block processing counts volume reports and measures
    the pickup; the block side only sets flags, and this object updates or
    answers the open dialog on the message thread.
*/
class ProductionTestRun : private juce::AsyncUpdater
{
public:
    explicit ProductionTestRun (KVAudioProcessor& owner);
    ~ProductionTestRun() override;

    /** The processor's timer: starts the test once per connection, and closes
        the final wait dialog after its time-out.
    */
    void timerTick();

    /** Starts the dialogs; does nothing while a test runs. */
    void start();
    bool isRunning() const noexcept                     { return running; }

    //==============================================================================
    // Block processing (audio thread or message thread): allocates nothing.
    void blockStep();
    void volumeReport (int value);

    /** Counts a button during its step: counter 0 for each report from the
        hardware, counter 1 for each press that reaches the user interface,
        so one clean press reads 1 and 1.
    */
    void buttonReported (bool up, bool down, int counter);
    void incomingMessage (const juce::MidiMessage& message);

    ProductionTest& getTest() noexcept                  { return test; }

    static constexpr int waitTimeout = 7000;

private:
    enum class Stage { none, ready, upButton, downButton, volumeDown, volumeUp, observeLed, pickup,
                       ledWorked, barcode, invalidSerial, wait, finished };

    void handleAsyncUpdate() override;

    void ask (Stage stage, const juce::String& title, const juce::String& message,
              const juce::String& first, const juce::String& second = {});
    void answered (Stage stage, int button);
    void finish (const juce::String& title, const juce::String& message);
    void askForBarcode();
    void selectFirstMasterPatch();
    void setAllSensitivities (int value);
    void queueLedParameter (int value);
    void writeSerialNumber (const juce::String& text);
    bool isProductionTestOn() const;

    KVAudioProcessor& owner;
    ProductionTest test;

    bool running = false;
    Stage stage = Stage::none;
    std::unique_ptr<UserPresenter::OpenQuestion> dialog;
    std::unique_ptr<juce::Component> barcodeArea;
    std::unique_ptr<juce::TextEditor> barcodeEditor;

    bool waitArmed = false;
    juce::int64 waitStart = 0;

    // Set by the block processing, read on the message thread.
    std::atomic<bool> dialogOpen { false }, nextRequested { false }, messageChanged { false };
    std::atomic<int> lastVolume { 0 };

    JUCE_DECLARE_NON_COPYABLE (ProductionTestRun)
};
