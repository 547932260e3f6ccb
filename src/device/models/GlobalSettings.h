#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

#include "device/values/KVModel.h"
#include "device/values/RemoteDevInt.h"
#include "device/values/RemoteIntEightBit.h"

class KVContext;

/** Mirrors the hardware's global parameters: per-string pick sensitivity,
    tune base, bend ranges, expression controller, hand-position logic, open
    string tuning and the four button assignments, plus the receiver's
    program, bank and volume and the guitar controller's serial numbers.

    User changes are written to the hardware and shown when the hardware
    reports them back. Reports are applied through the ...FromDevice setters,
    announced on the main broadcaster and saved in the user settings 2000 ms
    after the last one. When a device connects, every global is read back
    (one peek at a time) and two serial numbers are read digit by digit.
*/
class GlobalSettings : public KVModel,
                       public juce::ChangeBroadcaster,
                       public IZDataFormatProxy,
                       private juce::MultiTimer
{
public:
    /** The values in their stored order; also the order of the XML attributes. */
    enum Global
    {
        sensitivityLowE, sensitivityA, sensitivityD, sensitivityG, sensitivityB, sensitivityHighE,
        tuneBase, bendRange, expressionController, handPosition, enablePatchBendRange,
        openTuningLowE, openTuningA, openTuningD, openTuningG, openTuningB, openTuningHighE,
        buttonAssignmentUpDown, buttonAssignmentEnter, buttonAssignmentExit, buttonAssignmentUpPlusDown,
        numGlobals
    };

    enum SerialMode { modeCM = 0, modeLM = 1, modePT = 2, modeIdle = 6 };

    /** Takes the context's command channel; the live-status model is read
        through the context when a version is needed, so it may be built later.
    */
    explicit GlobalSettings (KVContext& context);
    ~GlobalSettings() override;

    juce::ChangeBroadcaster globalsReadBroadcaster, buttonUpDownBroadcaster, buttonUpPlusDownBroadcaster,
                            buttonEnterBroadcaster, buttonExitBroadcaster;

    //==============================================================================
    ZIntWithValid* findValue (const juce::String& key) override;
    ZIntWithValid* findSoundValue (const juce::String&, int) override  { return nullptr; }
    juce::String formatValue (ZIntWithValid& value) override;

    RemoteInt& getGlobal (Global which) noexcept                { return *globals[(size_t) which]; }
    bool wasReceived (Global which) const noexcept              { return received[(size_t) which].load(); }

    RemoteDevInt& getProgram() noexcept                         { return program; }
    RemoteDevInt& getBankLsb() noexcept                         { return bankLsb; }
    RemoteDevInt& getVolume() noexcept                          { return volume; }

    //==============================================================================
    // User writes: each asks the device and shows the value once it is reported back.
    /** String 0 is high E .. 5 low E; the value 127 invalidates all six. */
    bool setStringSensitivity (int string, int value);
    void setTuneBase (int value);
    bool setBendRange (int value);
    void setHandPosition (int value);
    void setEnablePatchBendRange (int value);
    void setOpenTuningLowE (int value);
    void setOpenTuningA (int value);
    void setOpenTuningD (int value);
    void setOpenTuningG (int value);
    void setOpenTuningB (int value);
    void setOpenTuningHighE (int value);
    void setButtonAssignmentUpDown (int value);
    void setButtonAssignmentEnter (int value);
    void setButtonAssignmentExit (int value);
    void setButtonAssignmentUpPlusDown (int value);
    bool setBankLsb (int value);
    bool selectProgram (int program);
    bool requestProgramChange (int program);
    void resetTranspose();

    //==============================================================================
    bool getStringSensitivity (int& out, int string);
    bool getButtonAssignmentUpDown (int& out);
    bool getButtonAssignmentEnter (int& out);
    bool getButtonAssignmentExit (int& out);
    bool getButtonAssignmentUpPlusDown (int& out);
    void getBendRange (int& out);
    void getEnablePatchBendRange (int& out);
    void getHandPosition (int& out);
    void getTuneBase (int& out);
    void getOpenTuningLowE (int& out);
    void getOpenTuningA (int& out);
    void getOpenTuningD (int& out);
    void getOpenTuningG (int& out);
    void getOpenTuningB (int& out);
    void getOpenTuningHighE (int& out);
    void getProgram (int& out);
    void getBankLsb (int& out);
    bool isProgramChangePending() const noexcept                { return programChangePending.load(); }
    CommandChannel* getCommandChannel() const noexcept          { return commandChannel; }

    //==============================================================================
    // Device reports, with the report's value (device form).
    bool setStringSensitivityFromDevice (int packed);
    void setTuneBaseFromDevice (int deviceForm);
    bool setBendRangeFromDevice (int deviceForm);
    bool setExpressionControllerFromDevice (int deviceForm);
    void setHandPositionFromDevice (int deviceForm);
    void setEnablePatchBendRangeFromDevice (int deviceForm);
    void setOpenTuningHighEFromDevice (int packed);
    void setOpenTuningBFromDevice (int packed);
    void setOpenTuningGFromDevice (int packed);
    void setOpenTuningDFromDevice (int packed);
    void setOpenTuningAFromDevice (int packed);
    void setOpenTuningLowEFromDevice (int packed);
    void setButtonAssignmentUpDownFromDevice (int deviceForm);
    void setButtonAssignmentEnterFromDevice (int deviceForm);
    void setButtonAssignmentExitFromDevice (int deviceForm);
    void setButtonAssignmentUpPlusDownFromDevice (int deviceForm);
    bool handleGlobalParameterValue (int value);
    void setSerialNumberMode (int mode);
    void handleSerialNumberDigit (int parameter, int value);
    void setTestStatus (int value);
    void setControllerBootloaderVersion (int value);
    void setReceiverBootloaderVersion (int value);
    void setProgramFromDevice (int value);
    void setBankLsbFromDevice (int value);
    void setVolumeFromDevice (int value);

    int getTestStatus() const noexcept                          { return testStatus.load(); }
    int getControllerBootloaderVersion() const noexcept         { return controllerBootloaderVersion.load(); }
    int getReceiverBootloaderVersion() const noexcept           { return receiverBootloaderVersion.load(); }

    //==============================================================================
    // Connection.
    void storeGlobalsOnDevice();
    void setSerialNumberReading (bool on);
    void restartGlobalsRead();
    void stopReadingGlobals();
    void startReadingGlobals();
    void requestNextGlobalParameter();
    int getPeekIndex() const noexcept                           { return peekIndex.load(); }
    void resetReceivedState();
    void syncRequestedValues();

    //==============================================================================
    // Serial numbers.
    bool getPtSerialNumber (juce::uint32& out);
    bool getLmSerialNumber (juce::uint32& out);

    /** The controller's serial number as printed on it, "K-012-L-345-07":
        the letters are PT's two highest bytes, the numbers LM's thousands,
        LM's remainder and PT's lowest byte.
    */
    static juce::String formatSerialNumber (juce::uint32 lm, juce::uint32 pt);

    /** The controller's radio channel (parameter 40) and the receiver's (41). */
    RemoteDevInt& getControllerRadioChannel() noexcept          { return program; }
    RemoteDevInt& getReceiverRadioChannel() noexcept            { return bankLsb; }
    bool startSerialNumberMode (int mode);
    void finishSerialNumberMode (bool removeHead);
    void queueSerialNumberModes();
    void restartSerialNumberReading();
    void clearSerialNumberQueue();
    void clearSerialNumbers();
    bool isSerialReadingDone() const noexcept                   { return serialReadingDone.load(); }
    int getSerialMode() const;
    bool isModeRequestInFlight() const;
    juce::Array<int> getSerialModeQueue() const;

    //==============================================================================
    // Settings file.
    void loadFromSettings();
    void saveToSettings();
    std::unique_ptr<juce::XmlElement> createXml();
    bool readFromXml (const juce::XmlElement& element);

    enum TimerId { saveTimer = 0, programChangeTimer = 1, serialNumberTimer = 3, globalsReadTimer = 4 };
    using juce::MultiTimer::isTimerRunning;
    using juce::MultiTimer::getTimerInterval;

    /** Runs a timer's action now, as if it had fired. */
    void timerCallback (int timerId) override;

private:
    void reportApplied (Global which);
    void restartSaveTimer();
    void applyDefaultDeviceForms();
    void setOpenTuningFromDevice (Global which, int packed);
    void setButtonFromDevice (Global which, int deviceForm);
    bool isHalcyonBrambleOrSparrow() const;
    int getControllerVersionOrZero() const;
    void clearSerialNumber (int mode);
    bool getSerialNumber (int mode, juce::uint32& out);
    void clearDigitsToZero (int mode);

    struct SaveTimerRestarter : public juce::AsyncUpdater
    {
        explicit SaveTimerRestarter (GlobalSettings& o) : owner (o) {}
        void handleAsyncUpdate() override   { owner.restartSaveTimer(); }
        GlobalSettings& owner;
    };

    KVContext& context;
    CommandChannel* commandChannel;

    std::array<std::unique_ptr<RemoteInt>, numGlobals> globals;
    std::array<std::atomic<bool>, numGlobals> received;

    RemoteDevInt program { 4, 0, 40 }, bankLsb { 4, 0, 41 }, volume { 0, 0, 45 };

    std::atomic<bool> programChangePending { false };
    std::atomic<int> pendingProgram { -1 };

    std::atomic<int> peekIndex { -1 };
    std::array<int, 6> openStringNotes {};

    int serialMode = modeIdle;
    bool modeRequestInFlight = false;

    std::array<std::array<std::atomic<int>, 8>, 3> serialDigits;
    std::array<std::atomic<bool>, 3> serialComplete;
    std::atomic<bool> serialReadingDone { false };

    std::atomic<int> receiverBootloaderVersion { 0 }, controllerBootloaderVersion { 0 }, testStatus { 0 };

    juce::Array<int> serialModeQueue;
    juce::CriticalSection serialLock;

    SaveTimerRestarter saveTimerRestarter { *this };

    JUCE_DECLARE_NON_COPYABLE (GlobalSettings)
};
