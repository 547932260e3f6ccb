/*
 * Keeps the device's global settings as a table of remote values, in step with the device and the
 * user settings. Reports enter through the FromDevice methods, which take the device's packed
 * form; those for the saved globals mostly end in reportApplied(), which notifies and schedules a
 * save. Reading back is a chain: startReadingGlobals() asks for one value, and
 * handleGlobalParameterValue() applies the answer and asks for the next. Serial numbers arrive
 * through a second chain, digit by digit, with its queue of modes under serialLock. Timers that
 * fire once start both chains and delay the save.
 */
#include "GlobalSettings.h"

#include "device/channels/ChannelCalls.h"
#include "GuitarStatus.h"
#include "HardwareParameters.h"
#include "base/AppSettings.h"
#include "base/GuardedXml.h"
#include "base/KVContext.h"

namespace
{
    // One row per global. The device form is the value plus the offset: sensitivity 1 to 16 on low
    // E, offset 79, fills 80 to 95, whose upper four bits give string 5.
    struct GlobalRow
    {
        const char* key;
        int parameter, offset, minimum, maximum;
        int defaultForm;        // applied when the settings hold no readable element
        int constructorForm;    // -1: left invalid by the constructor
    };

    using HP = HardwareParameter::Number;

    // Rows must stand in the order of the Global enumerators, since both loop counters and
    // enumerators index this table. The two last columns are device forms: 84 for low E
    // sensitivity means the value 5, and 99 for tuneBase means 0.
    const GlobalRow globalRows[GlobalSettings::numGlobals] =
    {
        { "sensitivityLowE",            HP::EDG_SENS,                   79,  1, 16,  84, -1 },
        { "sensitivityA",               HP::EDG_SENS,                   63,  1, 16,  68, -1 },
        { "sensitivityD",               HP::EDG_SENS,                   47,  1, 16,  52, -1 },
        { "sensitivityG",               HP::EDG_SENS,                   31,  1, 16,  36, -1 },
        { "sensitivityB",               HP::EDG_SENS,                   15,  1, 16,  20, -1 },
        { "sensitivityHighE",           HP::EDG_SENS,                   -1,  1, 16,   4, -1 },
        { "tuneBase",                   HP::EDG_TNBS1,                  99, -99, 99, 99, 99 },
        { "bendRange",                  HP::EDG_BRNG,                    0,  0, 24,  12, 12 },
        { "expressionController",       HP::EDG_EXPCTL,                  0,  0, 12,   0, -1 },
        { "handPosition",               HP::EDG_ENABLE_FRETLIM,          0,  0,  1,   0,  0 },
        { "enablePatchBendRange",       HP::patchBendRangeEnable,        0,  0,  1,   1,  1 },
        { "openTuningLowE",             HP::EDG_STRINGTUNE,             88, -4,  5,  88, 88 },
        { "openTuningA",                HP::EDG_STRINGTUNE,             72, -4,  5,  72, 72 },
        { "openTuningD",                HP::EDG_STRINGTUNE,             56, -4,  5,  56, 56 },
        { "openTuningG",                HP::EDG_STRINGTUNE,             40, -4,  5,  40, 40 },
        { "openTuningB",                HP::EDG_STRINGTUNE,             24, -4,  5,  24, 24 },
        { "openTuningHighE",            HP::EDG_STRINGTUNE,              8, -4,  5,   8,  8 },
        { "buttonAssignmentUpDown",     HP::buttonAssignmentUpDown,      0,  0,  4,   0,  0 },
        { "buttonAssignmentEnter",      HP::buttonAssignmentEnter,       0,  0,  8,   5,  5 },
        { "buttonAssignmentExit",       HP::buttonAssignmentExit,        0,  0,  8,   6,  6 },
        { "buttonAssignmentUpPlusDown", HP::buttonAssignmentUpPlusDown,  0,  0,  4,   1,  1 },
    };

    // Controller numbers offered for the expression pedal; index 0 stands for "Off".
    const int expressionControllers[] = { 0, 1, 7, 10, 11, 71, 72, 73, 74, 75, 91, 93, 94 };

    // Open-string notes of standard tuning, high E first.
    const int standardNotes[6] = { 64, 59, 55, 50, 45, 40 };

    // Strings as the device numbers them (high E 0 .. low E 5) to the values.
    const GlobalSettings::Global sensitivityOfString[6] =
    {
        GlobalSettings::sensitivityHighE, GlobalSettings::sensitivityB, GlobalSettings::sensitivityG,
        GlobalSettings::sensitivityD, GlobalSettings::sensitivityA, GlobalSettings::sensitivityLowE
    };

    // High E first, in the same order as standardNotes, so one string number indexes both in the
    // read-back.
    const GlobalSettings::Global openTuningOfString[6] =
    {
        GlobalSettings::openTuningHighE, GlobalSettings::openTuningB, GlobalSettings::openTuningG,
        GlobalSettings::openTuningD, GlobalSettings::openTuningA, GlobalSettings::openTuningLowE
    };

    const char* const settingsKey = "globalSettings";
    const char* const xmlTag = "GlobalSettings";
}

GlobalSettings::GlobalSettings (KVContext& contextToUse)
    : context (contextToUse),
      commandChannel (contextToUse.getCommandChannel())
{
    for (int i = 0; i < numGlobals; ++i)
    {
        const auto& row = globalRows[i];

        // With offset 99 the range -99 to 99 becomes 0 to 198, more than seven bits can hold, so
        // this value is given two parameter numbers.
        if (i == tuneBase)
            globals[(size_t) i] = std::make_unique<RemoteIntEightBit> (row.key, nullptr, juce::String(), 0, row.offset,
                                                                        HP::EDG_TNBS1, HP::EDG_TNBS2);
        else
            globals[(size_t) i] = std::make_unique<RemoteInt> (row.key, nullptr, juce::String(), 0, row.offset, row.parameter);

        globals[(size_t) i]->setRange (row.minimum, row.maximum);
        received[(size_t) i] = false;
    }

    // Makes formatValue() supply the text of this value; for any other value that method returns
    // an empty string.
    globals[expressionController]->setFormatProxy (this);

    for (auto& value : globals)
        value->attachChannel (commandChannel);

    for (auto* value : { &program, &bankLsb, &volume })
        value->attachChannel (commandChannel);

    // The sensitivities and the expression controller have -1 in this column and get no starting
    // value; they wait for the settings or the device.
    for (int i = 0; i < numGlobals; ++i)
        if (globalRows[i].constructorForm >= 0)
            globals[(size_t) i]->setFromDevice (globalRows[i].constructorForm, false);

    // A negative digit means that none has arrived, and getSerialNumber() refuses a number
    // containing one. Clearing later writes zeros instead, which are refused through the
    // completion flag and the test for a zero number.
    for (auto& digits : serialDigits)
        for (auto& digit : digits)
            digit = -1;

    for (auto& complete : serialComplete)
        complete = false;
}

GlobalSettings::~GlobalSettings()
{
    stopTimer (saveTimer);
    stopTimer (programChangeTimer);
    stopTimer (serialNumberTimer);
    stopTimer (globalsReadTimer);
    // A restart may still be queued from the thread that reads the device; it must not reach this
    // object once it is gone.
    saveTimerRestarter.cancelPendingUpdate();
}

//==============================================================================
ZIntWithValid* GlobalSettings::findValue (const juce::String& key)
{
    // Looks only through the table, ignoring case. Program, bank LSB and volume are not found
    // here. The result stays owned by this object, and an unknown key gives null.
    for (int i = 0; i < numGlobals; ++i)
        if (key.equalsIgnoreCase (globalRows[i].key))
            return globals[(size_t) i].get();

    return nullptr;
}

juce::String GlobalSettings::formatValue (ZIntWithValid& value)
{
    if (&value != globals[expressionController].get())
        return {};

    // The value is an index into expressionControllers, not a controller number: 3 gives the text
    // "10".
    const int v = value.getValue();

    if (v == 0)
        return "Off";

    // The device accepts one more number than the list names; it has no text.
    if (v > 0 && v < (int) std::size (expressionControllers))
        return juce::String (expressionControllers[v]);

    return {};
}

//==============================================================================
bool GlobalSettings::setStringSensitivity (int string, int value)
{
    // 127 stands for "no value" and clears all six strings, whichever string was named.
    if (value == 127)
    {
        for (auto which : sensitivityOfString)
            getGlobal (which).invalidate();

        return true;
    }

    if (string < 0 || string > 5)
        return false;

    getGlobal (sensitivityOfString[string]).setValue (value);
    return true;
}

// These setters take the value as shown to the user, for example -2 for a string tuned two
// semitones down. The FromDevice methods further on take the form with the offset added.
void GlobalSettings::setTuneBase (int value)                    { getGlobal (tuneBase).setValue (value); }
void GlobalSettings::setHandPosition (int value)                { getGlobal (handPosition).setValue (value); }
void GlobalSettings::setEnablePatchBendRange (int value)        { getGlobal (enablePatchBendRange).setValue (value); }
void GlobalSettings::setOpenTuningLowE (int value)              { getGlobal (openTuningLowE).setValue (value); }
void GlobalSettings::setOpenTuningA (int value)                 { getGlobal (openTuningA).setValue (value); }
void GlobalSettings::setOpenTuningD (int value)                 { getGlobal (openTuningD).setValue (value); }
void GlobalSettings::setOpenTuningG (int value)                 { getGlobal (openTuningG).setValue (value); }
void GlobalSettings::setOpenTuningB (int value)                 { getGlobal (openTuningB).setValue (value); }
void GlobalSettings::setOpenTuningHighE (int value)             { getGlobal (openTuningHighE).setValue (value); }
void GlobalSettings::setButtonAssignmentUpDown (int value)      { getGlobal (buttonAssignmentUpDown).setValue (value); }
void GlobalSettings::setButtonAssignmentEnter (int value)       { getGlobal (buttonAssignmentEnter).setValue (value); }
void GlobalSettings::setButtonAssignmentExit (int value)        { getGlobal (buttonAssignmentExit).setValue (value); }
void GlobalSettings::setButtonAssignmentUpPlusDown (int value)  { getGlobal (buttonAssignmentUpPlusDown).setValue (value); }

bool GlobalSettings::setBendRange (int value)
{
    if (value >= 128)
        return false;

    getGlobal (bendRange).setValue (value);
    return true;
}

bool GlobalSettings::setBankLsb (int value)
{
    if (value > 79)
        return false;

    bankLsb.setValue (value);
    return true;
}

bool GlobalSettings::selectProgram (int programNumber)
{
    if (programNumber > 79)
        return false;

    // On the receivers tested here nothing is written, yet the result is still true: it says that
    // the number was acceptable, not that a write took place.
    if (! isHalcyonBrambleOrSparrow())
        ChannelCalls::writeDeviceParameter (commandChannel, HP::EDP_PROG, programNumber, true);

    return true;
}

bool GlobalSettings::requestProgramChange (int programNumber)
{
    if (programNumber > 79)
        return false;

    // Set before the program is written, because the device's report may come in on another thread
    // right after the write and setProgramFromDevice() looks at this flag.
    programChangePending = true;
    pendingProgram = programNumber;
    selectProgram (programNumber);
    // The reports normally carry the bank LSB along; after five seconds the timer sets it to the
    // requested number as well. A new request restarts the wait.
    startTimer (programChangeTimer, 5000);
    return true;
}

void GlobalSettings::resetTranspose()
{
    if (! isHalcyonBrambleOrSparrow())
        ChannelCalls::writeDeviceParameter (commandChannel, HP::EDP_TRP, 0, false);
}

//==============================================================================
bool GlobalSettings::getStringSensitivity (int& out, int string)
{
    auto& value = getGlobal (string >= 1 && string <= 5 ? sensitivityOfString[string] : sensitivityHighE);

    if (value.isValid())
        out = value.getValue();

    return true;
}

static bool getIfValid (RemoteInt& value, int& out)
{
    // On false the caller's variable keeps its old content.
    if (! value.isValid())
        return false;

    out = value.getValue();
    return true;
}

bool GlobalSettings::getButtonAssignmentUpDown (int& out)       { return getIfValid (getGlobal (buttonAssignmentUpDown), out); }
bool GlobalSettings::getButtonAssignmentEnter (int& out)        { return getIfValid (getGlobal (buttonAssignmentEnter), out); }
bool GlobalSettings::getButtonAssignmentExit (int& out)         { return getIfValid (getGlobal (buttonAssignmentExit), out); }
bool GlobalSettings::getButtonAssignmentUpPlusDown (int& out)   { return getIfValid (getGlobal (buttonAssignmentUpPlusDown), out); }

// Unlike the button getters above, these hand out the number without checking or telling whether
// it is valid.
void GlobalSettings::getBendRange (int& out)                { out = getGlobal (bendRange).getValue(); }
void GlobalSettings::getEnablePatchBendRange (int& out)     { out = getGlobal (enablePatchBendRange).getValue(); }
void GlobalSettings::getHandPosition (int& out)             { out = getGlobal (handPosition).getValue(); }
void GlobalSettings::getTuneBase (int& out)                 { out = getGlobal (tuneBase).getValue(); }
void GlobalSettings::getOpenTuningLowE (int& out)           { out = getGlobal (openTuningLowE).getValue(); }
void GlobalSettings::getOpenTuningA (int& out)              { out = getGlobal (openTuningA).getValue(); }
void GlobalSettings::getOpenTuningD (int& out)              { out = getGlobal (openTuningD).getValue(); }
void GlobalSettings::getOpenTuningG (int& out)              { out = getGlobal (openTuningG).getValue(); }
void GlobalSettings::getOpenTuningB (int& out)              { out = getGlobal (openTuningB).getValue(); }
void GlobalSettings::getOpenTuningHighE (int& out)          { out = getGlobal (openTuningHighE).getValue(); }
void GlobalSettings::getProgram (int& out)                  { out = program.getValue(); }
void GlobalSettings::getBankLsb (int& out)                  { out = bankLsb.getValue(); }

//==============================================================================
void GlobalSettings::reportApplied (Global which)
{
    // Recorded per global, whatever value came, so it tells that the device has answered since
    // resetReceivedState().
    received[(size_t) which] = true;
    sendChangeMessage();
    // Every report starts the two seconds afresh, so a whole read-back leads to one save after its
    // last value instead of a save for each.
    restartSaveTimer();
}

void GlobalSettings::restartSaveTimer()
{
    // Reports arrive on the thread that reads the device's input; the timer
    // is restarted on the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
        startTimer (saveTimer, 2000);
    else
        saveTimerRestarter.triggerAsyncUpdate();
}

bool GlobalSettings::setStringSensitivityFromDevice (int packed)
{
    // No valid form collides with 127, since string 5 ends at 95. This branch leaves the received
    // flags as they were.
    if (packed == 127)
    {
        for (auto which : sensitivityOfString)
            getGlobal (which).invalidate();

        sendChangeMessage();
        restartSaveTimer();
        return true;
    }

    // The upper four bits name the string: 36 is string 2, the G string, and with its offset of 31
    // gives the value 5. Forms from 96 to 126 name no string and are refused.
    const int string = (packed >> 4) & 0x0f;

    if (string > 5)
        return false;

    getGlobal (sensitivityOfString[string]).setFromDevice (packed, false);
    reportApplied (sensitivityOfString[string]);
    return true;
}

void GlobalSettings::setTuneBaseFromDevice (int deviceForm)
{
    getGlobal (tuneBase).setFromDevice (deviceForm, false);
    reportApplied (tuneBase);
}

bool GlobalSettings::setBendRangeFromDevice (int deviceForm)
{
    // A number too large leaves the old bend range in place but still counts as an answer from the
    // device; the result tells the caller which of the two happened.
    const bool applies = deviceForm < 128;

    if (applies)
        getGlobal (bendRange).setFromDevice (deviceForm, false);

    reportApplied (bendRange);
    return applies;
}

bool GlobalSettings::setExpressionControllerFromDevice (int deviceForm)
{
    // Here a refused number only sets the received flag. Unlike the bend range, it notifies nobody
    // and schedules no save.
    if (deviceForm > 13)
    {
        received[expressionController] = true;
        return false;
    }

    getGlobal (expressionController).setFromDevice (deviceForm, false);
    reportApplied (expressionController);
    return true;
}

void GlobalSettings::setHandPositionFromDevice (int deviceForm)
{
    getGlobal (handPosition).setFromDevice (deviceForm, false);
    reportApplied (handPosition);
}

void GlobalSettings::setEnablePatchBendRangeFromDevice (int deviceForm)
{
    getGlobal (enablePatchBendRange).setFromDevice (deviceForm, false);
    reportApplied (enablePatchBendRange);
}

void GlobalSettings::setOpenTuningFromDevice (Global which, int packed)
{
    // The packed form is the string times 16, plus 8, plus the tuning in semitones. For the A
    // string, number 4, standard tuning is 72 and 70 means two semitones down.
    getGlobal (which).setFromDevice (packed, false);
    reportApplied (which);
}

void GlobalSettings::setOpenTuningHighEFromDevice (int packed)  { setOpenTuningFromDevice (openTuningHighE, packed); }
void GlobalSettings::setOpenTuningBFromDevice (int packed)      { setOpenTuningFromDevice (openTuningB, packed); }
void GlobalSettings::setOpenTuningGFromDevice (int packed)      { setOpenTuningFromDevice (openTuningG, packed); }
void GlobalSettings::setOpenTuningDFromDevice (int packed)      { setOpenTuningFromDevice (openTuningD, packed); }
void GlobalSettings::setOpenTuningAFromDevice (int packed)      { setOpenTuningFromDevice (openTuningA, packed); }
void GlobalSettings::setOpenTuningLowEFromDevice (int packed)   { setOpenTuningFromDevice (openTuningLowE, packed); }

void GlobalSettings::setButtonFromDevice (Global which, int deviceForm)
{
    getGlobal (which).setFromDevice (deviceForm, false);
    reportApplied (which);
}

void GlobalSettings::setButtonAssignmentUpDownFromDevice (int v)     { setButtonFromDevice (buttonAssignmentUpDown, v); }
void GlobalSettings::setButtonAssignmentEnterFromDevice (int v)      { setButtonFromDevice (buttonAssignmentEnter, v); }
void GlobalSettings::setButtonAssignmentExitFromDevice (int v)       { setButtonFromDevice (buttonAssignmentExit, v); }
void GlobalSettings::setButtonAssignmentUpPlusDownFromDevice (int v) { setButtonFromDevice (buttonAssignmentUpPlusDown, v); }

void GlobalSettings::setTestStatus (int value)
{
    // Test status, bootloader versions, program, bank LSB and volume are not written by
    // createXml(), so their reports notify listeners without starting the save timer.
    testStatus = value;
    sendChangeMessage();
}

void GlobalSettings::setControllerBootloaderVersion (int value)
{
    controllerBootloaderVersion = value;
    sendChangeMessage();
}

void GlobalSettings::setReceiverBootloaderVersion (int value)
{
    receiverBootloaderVersion = value;
    sendChangeMessage();
}

void GlobalSettings::setProgramFromDevice (int value)
{
    if (value > 79)
        return;

    program.setFromDevice (value, false);
    sendChangeMessage();

    // Second step of a requested change: the program just reported is copied to the bank LSB. The
    // flag stays set until the bank LSB is reported in turn, or is dropped here if the program is
    // not valid.
    if (programChangePending.load())
    {
        if (program.isValid())
            bankLsb.setValue (program.getValue());
        else
            programChangePending = false;
    }
}

void GlobalSettings::setBankLsbFromDevice (int value)
{
    if (value > 79)
        return;

    bankLsb.setFromDevice (value, false);
    sendChangeMessage();
    // The bank LSB report ends the requested change; later program reports no longer touch the
    // bank.
    programChangePending = false;
}

void GlobalSettings::setVolumeFromDevice (int value)
{
    volume.setFromDevice (value, false);
    sendChangeMessage();
}

//==============================================================================
// Read-back of the globals: a write of the peek parameter with index i makes
// the device report the peek parameter with the value of global i.
void GlobalSettings::startReadingGlobals()
{
    // Set before the write, because the answer carries no index and is matched to this one.
    peekIndex = 0;
    ChannelCalls::writeParameter (commandChannel, HP::EDG_PEEK, 0);

    auto& expression = getGlobal (expressionController);
    // The read-back has no branch for the expression controller, so its current value is set again
    // here instead.
    expression.setValue (expression.getValue());

    resetTranspose();
}

bool GlobalSettings::handleGlobalParameterValue (int v)
{
    // The report brings only a value. What it means follows from the index last requested, so only
    // one request may be outstanding at a time.
    const int index = peekIndex.load();

    if (index >= 0 && index <= 5)
    {
        if (v > 15)
        {
            setStringSensitivity (index, 8);
            v = 8;
        }

        // Rebuilds the packed form from string and reading: index 2 with reading 4 gives 36.
        setStringSensitivityFromDevice (index * 16 + v);
    }
    else if (index == 6)
    {
        setTuneBaseFromDevice (v);
    }
    else if (index == 9)
    {
        // The unsigned comparison also catches negative readings. A bad one is replaced by 0, both
        // as the value set and as the report applied below.
        if ((unsigned int) v > 1)
        {
            getGlobal (handPosition).setValue (0);
            v = 0;
        }

        setHandPositionFromDevice (v);
    }
    else if (index >= 10 && index <= 14)
    {
        // Readings 10 to 15 are absolute note numbers, high E first. They are only collected until
        // the sixth arrives, since the tuning is judged as a whole.
        openStringNotes[(size_t) (index - 10)] = v;
    }
    else if (index == 15)
    {
        openStringNotes[5] = v;

        bool allWithinReach = true;

        // A string may lie from 8 semitones below to 7 above its standard note, which is what four
        // bits hold after adding 8. One string outside that span sends all six back to standard
        // tuning.
        for (size_t s = 0; s < 6; ++s)
            allWithinReach = allWithinReach && juce::isPositiveAndNotGreaterThan (openStringNotes[s] - standardNotes[s] + 8, 15);

        if (! allWithinReach)
        {
            for (size_t s = 0; s < 6; ++s)
            {
                openStringNotes[s] = standardNotes[s];
                getGlobal (openTuningOfString[s]).setValue (0);
            }
        }

        // D string, number 3, reading 48 against the standard 50: 3 * 16 + 48 - 50 + 8 = 54, which
        // the offset of 56 turns into -2.
        auto packed = [this] (int s) { return s * 16 + openStringNotes[(size_t) s] - standardNotes[s] + 8; };

        setOpenTuningHighEFromDevice (packed (0));
        setOpenTuningBFromDevice (packed (1));
        setOpenTuningGFromDevice (packed (2));
        setOpenTuningDFromDevice (packed (3));
        setOpenTuningAFromDevice (packed (4));
        setOpenTuningLowEFromDevice (packed (5));
    }
    else if (index >= 17 && index <= 20)
    {
        struct Limit { Global which; unsigned int maximum; int replacement; };

        static const Limit limits[] =
        {
            { buttonAssignmentUpDown,     4, 0 },
            { buttonAssignmentEnter,      8, 5 },
            { buttonAssignmentExit,       8, 6 },
            { buttonAssignmentUpPlusDown, 8, 1 },
        };

        // Indices 17 to 20 follow the order of this table. Reading 9 at index 18 exceeds the limit
        // of 8 for the Enter button, so 5 is set and applied in its place.
        const auto& limit = limits[index - 17];

        if ((unsigned int) v > limit.maximum)
        {
            getGlobal (limit.which).setValue (limit.replacement);
            v = limit.replacement;
        }

        setButtonFromDevice (limit.which, v);
    }

    // Index 20 is the last step. A read-back that a version gate ends at 6 or 15 does not send
    // this notice.
    if (index == 20)
        globalsReadBroadcaster.sendChangeMessage();

    // Comes after the value is applied, because it moves peekIndex on to the next request.
    requestNextGlobalParameter();
    sendChangeMessage();
    return true;
}

void GlobalSettings::requestNextGlobalParameter()
{
    const int index = peekIndex.load();
    int next = -1;

    // The steps run 0 to 6, 9 to 15 and 17 to 20. Going from 6 to 9 and from 15 to 17 depends on
    // the controller version, with a lower second gate, 154 instead of 268, for the receivers
    // tested here.
    if (index < 6)
        next = index + 1;
    else if (index == 6)
        next = (getControllerVersionOrZero() >= 247 || isHalcyonBrambleOrSparrow()) ? 9 : -1;
    else if (index >= 9 && index <= 14)
        next = index + 1;
    else if (index == 15)
        next = getControllerVersionOrZero() >= (isHalcyonBrambleOrSparrow() ? 154 : 268) ? 17 : -1;
    else if (index >= 17 && index <= 19)
        next = index + 1;

    if (next < 0)
        return; // the read-back is over; the index stays where it stopped

    // Stored before the request goes out, so an answer handled at once on another thread already
    // finds the new index.
    peekIndex = next;
    ChannelCalls::writeParameter (commandChannel, HP::EDG_PEEK, next);
}

int GlobalSettings::getControllerVersionOrZero() const
{
    // An unknown version counts as 0, below every gate.
    int version = 0;

    if (auto* status = context.getGuitarStatus())
        if (status->getControllerVersion (version))
            return version;

    return 0;
}

bool GlobalSettings::isHalcyonBrambleOrSparrow() const
{
    return ChannelCalls::isHalcyonBrambleOrSparrowReceiver (commandChannel);
}

//==============================================================================
void GlobalSettings::storeGlobalsOnDevice()
{
    // Outside that receiver family the version must be at least 192; an unknown version counts as
    // 0, so nothing is written then.
    if ((getControllerVersionOrZero() > 191 || isHalcyonBrambleOrSparrow()) && ChannelCalls::isConnected (commandChannel))
        ChannelCalls::writeParameter (commandChannel, HP::EDG_STORE, 0);
}

void GlobalSettings::setSerialNumberReading (bool on)
{
    if (on)
    {
        syncRequestedValues();
        // Both readings start by timer, the globals after 600 ms and the serial numbers after 200
        // ms; calling again starts the delays afresh.
        startTimer (globalsReadTimer, 600);

        {
            const juce::ScopedLock sl (serialLock);
            serialModeQueue.clearQuick();
            serialModeQueue.add (modeLM);
            serialModeQueue.add (modePT);
        }

        // When this fires, finishSerialNumberMode (false) keeps the head of the queue and starts
        // it, so the LM number is read first and PT follows.
        startTimer (serialNumberTimer, 200);
    }
    else
    {
        stopTimer (globalsReadTimer);
        stopTimer (serialNumberTimer);

        const juce::ScopedLock sl (serialLock);
        serialModeQueue.clearQuick();
        clearDigitsToZero (modeLM);
        clearDigitsToZero (modePT);
    }

    sendChangeMessage();
}

void GlobalSettings::restartGlobalsRead()   { startTimer (globalsReadTimer, 600); }
void GlobalSettings::stopReadingGlobals()   { stopTimer (globalsReadTimer); }

void GlobalSettings::resetReceivedState()
{
    // Values and collected digits stay; only the record of what the device has answered and the
    // state of the serial reading are reset.
    for (auto& flag : received)
        flag = false;

    serialReadingDone = false;

    {
        const juce::ScopedLock sl (serialLock);
        serialMode = modeIdle;
        modeRequestInFlight = false;
        serialModeQueue.clearQuick();
    }

    syncRequestedValues();
}

void GlobalSettings::syncRequestedValues()
{
    for (auto& value : globals)
        value->syncRequestedValue();

    for (auto* value : { &program, &bankLsb, &volume })
        value->syncRequestedValue();
}

//==============================================================================
void GlobalSettings::clearDigitsToZero (int mode)
{
    for (auto& digit : serialDigits[(size_t) mode])
        digit = 0;

    serialComplete[(size_t) mode] = false;
}

void GlobalSettings::clearSerialNumber (int mode)
{
    clearDigitsToZero (mode);
}

bool GlobalSettings::getSerialNumber (int mode, juce::uint32& out)
{
    // The flag is set after the eighth digit, so a reading still under way gives no number. On
    // each false result the output is left alone.
    if (! serialComplete[(size_t) mode].load())
        return false;

    juce::uint32 number = 0;

    for (auto& digit : serialDigits[(size_t) mode])
    {
        const int d = digit.load();

        if (d < 0)
            return false;

        // The first digit ends up highest, four bits each: 0, 0, 0, 1, 14, 2, 4, 0 make
        // 0x0001E240, which is 123456.
        number = (number << 4) | (juce::uint32) (d & 0x0f);
    }

    if (number == 0)
        return false;

    out = number;
    return true;
}

bool GlobalSettings::getPtSerialNumber (juce::uint32& out)   { return getSerialNumber (modePT, out); }
bool GlobalSettings::getLmSerialNumber (juce::uint32& out)   { return getSerialNumber (modeLM, out); }

juce::String GlobalSettings::formatSerialNumber (juce::uint32 lm, juce::uint32 pt)
{
    // The LM number is split into thousands and remainder; the PT number carries two characters
    // and a small number. LM 123456 with PT 0x41420007 gives "A-123-B-456-07".
    return juce::String::formatted ("%c-%03d-%c-%03d-%02d",
                                    (char) ((pt >> 24) & 0x7f), (int) (lm / 1000),
                                    (char) ((pt >> 16) & 0x7f), (int) (lm % 1000),
                                    (int) (pt & 0x7f));
}

bool GlobalSettings::startSerialNumberMode (int mode)
{
    const juce::ScopedLock sl (serialLock);

    // Only one mode is requested at a time. finishSerialNumberMode() and the two methods that
    // reset the serial state clear the flag again.
    if (modeRequestInFlight)
        return false;

    // Old digits go first, so a reading that breaks off cannot leave a mixture of two numbers.
    clearSerialNumber (mode);

    if (ChannelCalls::isConnected (commandChannel))
        ChannelCalls::writeParameter (commandChannel, HP::COMM_SERIALNO_MODE, mode, "serialNumber", "Start Mode");

    modeRequestInFlight = true;
    sendChangeMessage();
    return true;
}

void GlobalSettings::setSerialNumberMode (int mode)
{
    if (mode > 5 || mode < 0)
        return;

    {
        const juce::ScopedLock sl (serialLock);
        serialMode = mode;
    }

    // Modes above modePT have no digits to collect: they are recorded, but no first digit is
    // requested for them.
    if (mode <= modePT && ChannelCalls::isConnected (commandChannel))
        ChannelCalls::writeParameter (commandChannel, HP::COMM_SERIALNO1, 0, "serialNumber", "First serial number");
}

void GlobalSettings::handleSerialNumberDigit (int parameter, int value)
{
    // The eight digit parameters are consecutive, so the distance from the first is the digit's
    // place, 0 to 7. A digit is ignored unless a mode from CM to PT is active.
    const int d = parameter - HP::COMM_SERIALNO1;
    const int mode = getSerialMode();

    if (mode < modeCM || mode > modePT || d < 0 || d >= 8)
        return;

    const int digit = value & 0x0f;
    serialDigits[(size_t) mode][(size_t) d] = digit;

    if (d == 7)
    {
        // Set only after the last digit is stored, as getSerialNumber() checks it before reading
        // the digits.
        serialComplete[(size_t) mode] = true;
        // True takes the finished mode off the queue; the next one, if any, starts from within
        // this call.
        finishSerialNumberMode (true);
        sendChangeMessage();
        return;
    }

    static const char* const prefixes[] = { "CM:", "LM:", "PT:" };
    juce::String argument (prefixes[mode]);
    argument << d;

    if (mode != modeCM)
        argument << " " << digit;

    // Each digit asks for the one after it, so the chain stops if an answer stays out. For LM,
    // place 2 and digit 7, the text passed along is "LM:2 7".
    ChannelCalls::sendParameter (commandChannel, parameter + 1, 0, "serialNumber", argument);
}

void GlobalSettings::finishSerialNumberMode (bool removeHead)
{
    stopTimer (serialNumberTimer);

    // Stays held while startSerialNumberMode() takes it again, which works because a JUCE
    // CriticalSection is re-entrant.
    const juce::ScopedLock sl (serialLock);
    serialMode = modeIdle;
    // Must be cleared before the next mode is started, which would otherwise be turned down.
    modeRequestInFlight = false;

    // A mode stays at the head while it is being read and leaves only when complete. The timer
    // passes false, so that the head is started rather than skipped.
    if (removeHead)
        serialModeQueue.remove (0);

    if (! serialModeQueue.isEmpty())
        startSerialNumberMode (serialModeQueue.getFirst());
    else
        serialReadingDone = true;
}

void GlobalSettings::queueSerialNumberModes()
{
    const juce::ScopedLock sl (serialLock);
    // Replaces whatever was queued, so repeated calls do not pile up modes.
    serialModeQueue.clearQuick();
    serialModeQueue.add (modeLM);
    serialModeQueue.add (modePT);
}

void GlobalSettings::restartSerialNumberReading()
{
    queueSerialNumberModes();
    startTimer (serialNumberTimer, 200);
}

void GlobalSettings::clearSerialNumberQueue()
{
    const juce::ScopedLock sl (serialLock);
    // Ends the mode and drops the queue but keeps the digits; clearSerialNumbers() is the reverse,
    // dropping queue and digits while leaving mode and request flag alone.
    serialMode = modeIdle;
    modeRequestInFlight = false;
    serialModeQueue.clearQuick();
}

void GlobalSettings::clearSerialNumbers()
{
    stopTimer (serialNumberTimer);

    const juce::ScopedLock sl (serialLock);
    serialModeQueue.clearQuick();
    clearDigitsToZero (modeLM);
    clearDigitsToZero (modePT);
}

int GlobalSettings::getSerialMode() const
{
    const juce::ScopedLock sl (serialLock);
    return serialMode;
}

bool GlobalSettings::isModeRequestInFlight() const
{
    const juce::ScopedLock sl (serialLock);
    return modeRequestInFlight;
}

juce::Array<int> GlobalSettings::getSerialModeQueue() const
{
    const juce::ScopedLock sl (serialLock);
    return serialModeQueue;
}

//==============================================================================
void GlobalSettings::timerCallback (int timerId)
{
    // JUCE timers repeat until stopped. Stopping before the work makes each run once and still
    // lets the work start the same timer again.
    stopTimer (timerId);

    switch (timerId)
    {
        case saveTimer:
            saveToSettings();
            break;

        case programChangeTimer:
            // Guards against a pending number outside 0 to 79, since selectProgram() tests only
            // the upper end.
            if (juce::isPositiveAndNotGreaterThan (pendingProgram.load(), 79))
                bankLsb.setValue (pendingProgram.load());
            break;

        case serialNumberTimer:
            finishSerialNumberMode (false);
            break;

        case globalsReadTimer:
            startReadingGlobals();
            break;

        default:
            break;
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> GlobalSettings::createXml()
{
    auto xml = std::make_unique<juce::XmlElement> (xmlTag);
    xml->setAttribute ("format", "1");

    // Device forms are stored, offset included, so readFromXml() can feed them to setFromDevice()
    // unchanged. Standard tuning on low E is saved as 88, not 0.
    for (int i = 0; i < numGlobals; ++i)
        xml->setAttribute (globalRows[i].key, globals[(size_t) i]->getDeviceValue());

    return xml;
}

bool GlobalSettings::readFromXml (const juce::XmlElement& element)
{
    // Tested before anything is applied, so a refused element leaves the values untouched. Without
    // a format attribute the 0 given here fails the test.
    if (! element.getTagName().equalsIgnoreCase (xmlTag) || element.getIntAttribute ("format", 0) != 1)
        return false;

    auto applyAttribute = [&] (Global which, int fallback)
    {
        getGlobal (which).setFromDevice (element.getIntAttribute (globalRows[which].key, fallback), false);
    };

    for (auto which : { sensitivityLowE, sensitivityA, sensitivityD, sensitivityG, sensitivityB, sensitivityHighE,
                        tuneBase, bendRange, expressionController })
        applyAttribute (which, 0);

    const Global tunings[] = { openTuningLowE, openTuningA, openTuningD, openTuningG, openTuningB, openTuningHighE };

    // Low E tunings have forms from 84 to 93, so 0 cannot be a real one. Absent or 0, it makes the
    // whole group of tunings and the hand position take their defaults.
    if (element.hasAttribute ("openTuningLowE") && element.getIntAttribute ("openTuningLowE") != 0)
    {
        applyAttribute (handPosition, 0);

        for (auto which : tunings)
            applyAttribute (which, 0);
    }
    else
    {
        getGlobal (handPosition).setFromDevice (0, false);

        for (auto which : tunings)
            getGlobal (which).setFromDevice (globalRows[which].defaultForm, false);
    }

    // The fallback agrees with the default in the table, so settings without this attribute leave
    // the option on.
    applyAttribute (enablePatchBendRange, 1);

    const Global buttons[] = { buttonAssignmentUpDown, buttonAssignmentEnter, buttonAssignmentExit, buttonAssignmentUpPlusDown };

    // The first button decides for all four. Only its presence is tested, because 0 is a valid
    // assignment.
    if (element.hasAttribute ("buttonAssignmentUpDown"))
    {
        for (auto which : buttons)
            applyAttribute (which, 0);
    }
    else
    {
        for (auto which : buttons)
            getGlobal (which).setFromDevice (globalRows[which].defaultForm, false);
    }

    return true;
}

void GlobalSettings::applyDefaultDeviceForms()
{
    for (int i = 0; i < numGlobals; ++i)
        globals[(size_t) i]->setFromDevice (globalRows[i].defaultForm, false);
}

void GlobalSettings::loadFromSettings()
{
    auto* settings = AppSettings::getInstance()->getUserSettings();
    auto xml = GuardedXml::parse (settings->getValue (settingsKey));

    // Settings that are absent or unreadable are replaced by the defaults and written back at
    // once, so the next load finds a readable element.
    if (xml == nullptr || ! readFromXml (*xml))
    {
        applyDefaultDeviceForms();
        saveToSettings();
    }
}

void GlobalSettings::saveToSettings()
{
    auto xml = createXml();
    auto* appSettings = AppSettings::getInstance();
    appSettings->getUserSettings()->setValue (settingsKey, xml.get());
    appSettings->saveNow();
}
