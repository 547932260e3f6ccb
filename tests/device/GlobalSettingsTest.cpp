/*
 * Exercises the global settings model without a device: reports are passed straight to its
 * setters, timer callbacks are called by hand, and results are read from the model and from the
 * stored user settings. A value has a user form and a device form, and the saved XML holds the
 * device form, so many tests check both. Reports start a save timer, whose callback writes the
 * XML. The read-back and serial number tests play the device's part, answering whichever index or
 * mode the model is waiting for. Tests of broadcasts or of calls from another thread must pump
 * messages before they look.
 */
#include "support/KVTestFixture.h"
#include "base/AppSettings.h"
#include "device/models/GlobalSettings.h"
#include "support/ChannelStandIns.h"

#include <thread>

namespace
{
    // Device forms of the defaults, in the order they are saved, since the tests compare the whole
    // text. Low E sensitivity 84 is 5 * 16 + 4, which reads as 5; a tune base of 99 reads as 0;
    // low E tuning 88 is 5 * 16 + 8, no shift.
    const juce::String defaultXml =
        "<GlobalSettings format=\"1\" sensitivityLowE=\"84\" sensitivityA=\"68\" sensitivityD=\"52\" "
        "sensitivityG=\"36\" sensitivityB=\"20\" sensitivityHighE=\"4\" tuneBase=\"99\" bendRange=\"12\" "
        "expressionController=\"0\" handPosition=\"0\" enablePatchBendRange=\"1\" openTuningLowE=\"88\" "
        "openTuningA=\"72\" openTuningD=\"56\" openTuningG=\"40\" openTuningB=\"24\" openTuningHighE=\"8\" "
        "buttonAssignmentUpDown=\"0\" buttonAssignmentEnter=\"5\" buttonAssignmentExit=\"6\" "
        "buttonAssignmentUpPlusDown=\"1\"/>";

    // Written on one line and without the XML header, to match the form in which the settings are
    // stored.
    juce::String asText (const juce::XmlElement& xml)
    {
        return xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    // Registers for its own lifetime, so it has to be declared after the broadcaster it watches
    // and is then destroyed first. The count moves when messages are pumped.
    struct BroadcastCounter : public juce::ChangeListener
    {
        explicit BroadcastCounter (juce::ChangeBroadcaster& b) : broadcaster (b)  { broadcaster.addChangeListener (this); }
        ~BroadcastCounter() override                                            { broadcaster.removeChangeListener (this); }
        void changeListenerCallback (juce::ChangeBroadcaster*) override         { ++count; }

        juce::ChangeBroadcaster& broadcaster;
        int count = 0;
    };

    using G = GlobalSettings;
}

class GlobalSettingsTest : public KVTestFixture
{
protected:
    // Reads what the model saved from the shared user settings; an empty string means that nothing
    // has been saved.
    juce::String storedText()
    {
        return AppSettings::getInstance()->getUserSettings()->getValue ("globalSettings");
    }

    void store (const juce::String& text)
    {
        AppSettings::getInstance()->getUserSettings()->setValue ("globalSettings", text);
    }

    // The value in the user's units, such as a tune base of 40 where the device form is 139.
    int valueOf (G::Global which)   { return model.getGlobal (which).getValue(); }
    int formOf (G::Global which)    { return model.getGlobal (which).getDeviceValue(); }

    // Declaration order matters: the context points at the status and the model is built from the
    // context. No channel is set, so user writes take effect locally.
    GuitarStatus status;
    ModelContext context { &status };
    GlobalSettings model { context };
};

// Loading with nothing stored both sets the defaults and saves them, so the settings exist after
// the first run.
TEST_F (GlobalSettingsTest, WithNothingStoredTheDefaultsAreAppliedAndSavedInOrder)
{
    model.loadFromSettings();

    for (auto which : { G::sensitivityLowE, G::sensitivityA, G::sensitivityD, G::sensitivityG, G::sensitivityB, G::sensitivityHighE })
        EXPECT_EQ (valueOf (which), 5);

    EXPECT_EQ (valueOf (G::tuneBase), 0);
    EXPECT_EQ (valueOf (G::bendRange), 12);
    EXPECT_EQ (model.getGlobal (G::expressionController).toText(), "Off");
    EXPECT_EQ (valueOf (G::handPosition), 0);
    EXPECT_EQ (valueOf (G::enablePatchBendRange), 1);

    for (auto which : { G::openTuningLowE, G::openTuningA, G::openTuningD, G::openTuningG, G::openTuningB, G::openTuningHighE })
        EXPECT_EQ (valueOf (which), 0);

    // The getters fill an out parameter. Starting from -1, which is no default of theirs, shows
    // that each one really wrote its value.
    int up = -1, enter = -1, exit = -1, both = -1;
    EXPECT_TRUE (model.getButtonAssignmentUpDown (up));
    EXPECT_TRUE (model.getButtonAssignmentEnter (enter));
    EXPECT_TRUE (model.getButtonAssignmentExit (exit));
    EXPECT_TRUE (model.getButtonAssignmentUpPlusDown (both));
    EXPECT_EQ (juce::Array<int> ({ up, enter, exit, both }), juce::Array<int> ({ 0, 5, 6, 1 }));

    EXPECT_EQ (storedText(), defaultXml);

    // Written to the user file on disk at once, not left for the file's own save.
    juce::PropertiesFile onDisk (AppSettings::getInstance()->getUserSettingsFile(), AppSettings::getPropertiesOptions());
    EXPECT_EQ (onDisk.getValue ("globalSettings"), defaultXml);
}

// Loads values at and near the ends of their ranges and expects the same text back, which shows
// that conversion to user values and back loses nothing.
TEST_F (GlobalSettingsTest, StoredSettingsRoundTripWithTheirDeviceForms)
{
    const juce::String custom =
        "<GlobalSettings format=\"1\" sensitivityLowE=\"95\" sensitivityA=\"64\" sensitivityD=\"60\" "
        "sensitivityG=\"33\" sensitivityB=\"31\" sensitivityHighE=\"0\" tuneBase=\"139\" bendRange=\"24\" "
        "expressionController=\"12\" handPosition=\"1\" enablePatchBendRange=\"0\" openTuningLowE=\"84\" "
        "openTuningA=\"77\" openTuningD=\"56\" openTuningG=\"41\" openTuningB=\"20\" openTuningHighE=\"13\" "
        "buttonAssignmentUpDown=\"4\" buttonAssignmentEnter=\"8\" buttonAssignmentExit=\"0\" "
        "buttonAssignmentUpPlusDown=\"2\"/>";
    store (custom);

    model.loadFromSettings();

    // The low nibble plus one gives the sensitivity, so 95 = 5 * 16 + 15 reads as 16 and 0 reads
    // as 1. The tune base is 139 - 99 = 40. Tunings subtract 8 from the low nibble: 84 = 5 * 16 +
    // 4 gives -4, and 13 gives 5.
    EXPECT_EQ (valueOf (G::sensitivityLowE), 16);
    EXPECT_EQ (valueOf (G::sensitivityHighE), 1);
    EXPECT_EQ (valueOf (G::tuneBase), 40);
    EXPECT_EQ (model.getGlobal (G::expressionController).toText(), "94");
    EXPECT_EQ (valueOf (G::openTuningLowE), -4);
    EXPECT_EQ (valueOf (G::openTuningHighE), 5);
    EXPECT_EQ (asText (*model.createXml()), custom);
    EXPECT_EQ (storedText(), custom);       // a readable element is not rewritten
}

// Covers what readFromXml fills in when attributes are missing, and which elements it refuses
// outright.
TEST_F (GlobalSettingsTest, ReadingOlderOrForeignElements)
{
    struct Case
    {
        const char* what;
        const char* xml;
        bool accepted;
        std::vector<std::pair<G::Global, int>> deviceForms;
    };

    // The low E tuning decides for the whole group: when it is absent or 0, all stored tunings are
    // dropped for standard ones and the hand position is turned off, so a stored 70 for A becomes
    // 72. The buttons also count as a group: with none present they take their defaults, but once
    // one is present each missing one reads as 0.
    const Case cases[] =
    {
        { "tag in other case", "<globalsettings format=\"1\" bendRange=\"7\" openTuningLowE=\"89\" handPosition=\"1\"/>", true,
          { { G::bendRange, 7 }, { G::openTuningLowE, 89 }, { G::handPosition, 1 } } },
        { "no open tunings: standard and hand position off", "<GlobalSettings format=\"1\" handPosition=\"1\" openTuningA=\"70\"/>", true,
          { { G::handPosition, 0 }, { G::openTuningLowE, 88 }, { G::openTuningA, 72 }, { G::openTuningHighE, 8 } } },
        { "open tuning low E of 0 counts as absent", "<GlobalSettings format=\"1\" handPosition=\"1\" openTuningLowE=\"0\" openTuningB=\"25\"/>", true,
          { { G::handPosition, 0 }, { G::openTuningLowE, 88 }, { G::openTuningB, 24 } } },
        { "no patch bend range: on", "<GlobalSettings format=\"1\"/>", true,
          { { G::enablePatchBendRange, 1 }, { G::buttonAssignmentUpDown, 0 }, { G::buttonAssignmentEnter, 5 },
            { G::buttonAssignmentExit, 6 }, { G::buttonAssignmentUpPlusDown, 1 } } },
        { "some buttons: the missing ones read 0", "<GlobalSettings format=\"1\" buttonAssignmentUpDown=\"2\" buttonAssignmentExit=\"7\"/>", true,
          { { G::buttonAssignmentUpDown, 2 }, { G::buttonAssignmentEnter, 0 }, { G::buttonAssignmentExit, 7 }, { G::buttonAssignmentUpPlusDown, 0 } } },
        { "other format", "<GlobalSettings format=\"2\" bendRange=\"3\"/>", false, {} },
        { "no format", "<GlobalSettings bendRange=\"3\"/>", false, {} },
        { "other tag", "<GlobalSetting format=\"1\" bendRange=\"3\"/>", false, {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new model for each row, so values read from one element cannot make the next row pass.
        GlobalSettings fresh (context);
        auto xml = juce::parseXML (juce::String (c.xml));
        // Even the refused rows are well-formed XML, so a refusal comes from readFromXml and not
        // from the parser.
        ASSERT_NE (xml, nullptr);

        EXPECT_EQ (fresh.readFromXml (*xml), c.accepted);

        if (! c.accepted)
        {
            EXPECT_EQ (fresh.getGlobal (G::bendRange).getValue(), 12);    // untouched
        }

        for (auto& [which, form] : c.deviceForms)
            EXPECT_EQ (fresh.getGlobal (which).getDeviceValue(), form) << which;
    }
}

// Three ways to be unreadable: text that is no XML, an unknown format number and a foreign tag.
// Each ends with the defaults in the model and in the stored settings.
TEST_F (GlobalSettingsTest, UnreadableStoredSettingsAreReplacedByTheDefaults)
{
    for (auto text : { "not xml at all", "<GlobalSettings format=\"3\"/>", "<Other format=\"1\"/>" })
    {
        SCOPED_TRACE (text);
        store (text);
        GlobalSettings fresh (context);
        fresh.loadFromSettings();
        EXPECT_EQ (storedText(), defaultXml);
        EXPECT_EQ (fresh.getGlobal (G::sensitivityD).getValue(), 5);
    }
}

// A report packs the string in the high nibble and the sensitivity minus one in the low nibble, so
// 0x1a is string 1 (B) at 10 + 1 = 11.
TEST_F (GlobalSettingsTest, PackedSensitivityReports)
{
    struct Case { int packed; bool accepted; G::Global which; int value; };

    // The refused rows have high nibbles 6 and 7, which name no string. 0x7e lies right below 127,
    // the one value with a meaning of its own, tested after the loop.
    const Case cases[] =
    {
        { 0x4f, true,  G::sensitivityA,     16 },
        { 0x00, true,  G::sensitivityHighE, 1 },
        { 0x54, true,  G::sensitivityLowE,  5 },
        { 0x1a, true,  G::sensitivityB,     11 },
        { 0x6f, false, G::sensitivityA,     0 },
        { 0x7e, false, G::sensitivityA,     0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.packed);
        GlobalSettings fresh (context);
        BroadcastCounter broadcasts (fresh);

        EXPECT_EQ (fresh.setStringSensitivityFromDevice (c.packed), c.accepted);
        // A refused packed report leaves no sign at all: it is not marked as received, starts no
        // save and sends no broadcast.
        EXPECT_EQ (fresh.wasReceived (c.which), c.accepted);
        EXPECT_EQ (fresh.isTimerRunning (G::saveTimer), c.accepted);

        if (c.accepted)
        {
            EXPECT_TRUE (fresh.getGlobal (c.which).isValid());
            EXPECT_EQ (fresh.getGlobal (c.which).getValue(), c.value);
            EXPECT_EQ (fresh.getGlobal (c.which).getDeviceValue(), c.packed);
        }

        // Change messages are delivered by the message loop, so the count is meaningful only after
        // pumping.
        pumpMessages (20);
        EXPECT_EQ (broadcasts.count, c.accepted ? 1 : 0);
    }

    // 127 withdraws all six.
    model.setStringSensitivityFromDevice (0x33);
    // 127 is accepted although its high nibble is 7. It makes the sensitivities invalid, including
    // D, which the report of 0x33 had just set to 4.
    EXPECT_TRUE (model.setStringSensitivityFromDevice (127));
    int out = -1;
    // Still returns true after the withdrawal and hands out -1, so a caller has to look at the
    // value as well as the result.
    EXPECT_TRUE (model.getStringSensitivity (out, 3));
    EXPECT_EQ (out, -1);
    EXPECT_FALSE (model.getGlobal (G::sensitivityD).isValid());
}

// Checks what a report does when its value is out of range, which differs from one setting to
// another.
TEST_F (GlobalSettingsTest, OtherReportsAndTheirLimits)
{
    // The tune base travels split at 128; the handler adds 128 to the second parameter's value.
    model.setTuneBaseFromDevice (11 + 128);
    // The joined device form is 139, and 139 - 99 gives 40. The XML keeps the 139.
    EXPECT_EQ (valueOf (G::tuneBase), 40);
    EXPECT_EQ (model.createXml()->getStringAttribute ("tuneBase"), "139");

    // An out-of-range bend range keeps the old value but still counts as received, unlike a
    // refused packed sensitivity.
    EXPECT_FALSE (model.setBendRangeFromDevice (130));
    EXPECT_EQ (valueOf (G::bendRange), 12);
    EXPECT_TRUE (model.wasReceived (G::bendRange));
    EXPECT_TRUE (model.setBendRangeFromDevice (3));
    EXPECT_EQ (valueOf (G::bendRange), 3);

    // 14 is one above the highest form that is accepted. Here the report counts as received as
    // well, but the value ends up invalid.
    EXPECT_FALSE (model.setExpressionControllerFromDevice (14));
    EXPECT_TRUE (model.wasReceived (G::expressionController));
    EXPECT_FALSE (model.getGlobal (G::expressionController).isValid());

    // The packed open tuning: string in the high nibble, 8 + semitones below it.
    model.setOpenTuningAFromDevice (4 * 16 + 8 - 2);
    // 4 * 16 + 8 - 2 is 70: string 4 is A, and the low nibble 6 minus 8 gives two semitones down.
    EXPECT_EQ (valueOf (G::openTuningA), -2);

    model.setButtonAssignmentExitFromDevice (3);
    int exit = -1;
    EXPECT_TRUE (model.getButtonAssignmentExit (exit));
    EXPECT_EQ (exit, 3);

    // An out-of-range program leaves the value invalid, and a later report within range makes it
    // usable again.
    model.setProgramFromDevice (80);
    EXPECT_FALSE (model.getProgram().isValid());
    model.setProgramFromDevice (12);
    int program = -1;
    model.getProgram (program);
    EXPECT_EQ (program, 12);
}

// The device form is an index into a list of choices, not the number shown: form 2 is displayed as
// 7 and form 12 as 94.
TEST_F (GlobalSettingsTest, ExpressionControllerTexts)
{
    const std::pair<int, const char*> cases[] =
    {
        { 0, "Off" }, { 1, "1" }, { 2, "7" }, { 5, "71" }, { 10, "91" }, { 12, "94" },
        { 13, "" },   // reported by the device but named by no text
    };

    for (auto& [form, text] : cases)
    {
        SCOPED_TRACE (form);
        EXPECT_TRUE (model.setExpressionControllerFromDevice (form));
        EXPECT_EQ (model.getGlobal (G::expressionController).toText(), juce::String (text));
    }

    // The bend range has no text of its own, so formatting it gives an empty string.
    EXPECT_EQ (model.formatValue (model.getGlobal (G::bendRange)), "");
}

// Keys are the attribute names used in the XML. Pointers are compared, so the lookup must return
// the model's own value and not a copy.
TEST_F (GlobalSettingsTest, ValuesAreFoundByKeyIgnoringCase)
{
    EXPECT_EQ (model.findValue ("OPENTUNINGb"), &model.getGlobal (G::openTuningB));
    EXPECT_EQ (model.findValue ("buttonAssignmentUpPlusDown"), &model.getGlobal (G::buttonAssignmentUpPlusDown));
    // The receiver's program is not among the saved globals and cannot be found by either name,
    // and asking for a global as a sound value finds nothing.
    EXPECT_EQ (model.findValue ("EDP_PROG"), nullptr);
    EXPECT_EQ (model.findValue ("program"), nullptr);
    EXPECT_EQ (model.findSoundValue ("bendRange", 0), nullptr);
}

// Reports do not save at once. They restart a timer, so a burst of reports ends in one save after
// the last of them.
TEST_F (GlobalSettingsTest, ReportsRestartTheSaveTimerWhichSaves)
{
    model.setBendRangeFromDevice (20);
    EXPECT_TRUE (model.isTimerRunning (G::saveTimer));
    EXPECT_EQ (model.getTimerInterval (G::saveTimer), 2000);
    // Nothing has been stored at this point, which shows that the save comes from the timer
    // callback and not from the report.
    EXPECT_TRUE (storedText().isEmpty());

    // Called directly to avoid a two-second wait. The callback also stops the timer, so each save
    // needs a new report.
    model.timerCallback (G::saveTimer);
    EXPECT_FALSE (model.isTimerRunning (G::saveTimer));
    EXPECT_TRUE (storedText().contains ("bendRange=\"20\""));

    // Reports from another thread restart it through the message thread.
    std::thread ([this] { model.setHandPositionFromDevice (1); }).join();
    // The callback above had stopped the timer, so finding it running again is the work of the
    // other thread's report. The join guarantees that the setter has returned, but the restart
    // itself still waits for the message loop.
    EXPECT_TRUE (pumpUntil ([this] { return model.isTimerRunning (G::saveTimer); }));

    // The device-program values are not saved and start no timer.
    GlobalSettings fresh (context);
    fresh.setVolumeFromDevice (90);
    fresh.setTestStatus (3);
    EXPECT_FALSE (fresh.isTimerRunning (G::saveTimer));
}

// Strings are numbered 0 for high E to 5 for low E. Refused arguments return false, and a refused
// program request leaves nothing pending.
TEST_F (GlobalSettingsTest, UserWritesValidateTheirArguments)
{
    EXPECT_FALSE (model.setStringSensitivity (6, 3));
    EXPECT_FALSE (model.setStringSensitivity (-1, 3));
    EXPECT_TRUE (model.setStringSensitivity (5, 3));
    EXPECT_EQ (valueOf (G::sensitivityLowE), 3);      // no channel: the value is set locally

    // 128 is the first number that does not fit a seven-bit MIDI data byte.
    EXPECT_FALSE (model.setBendRange (128));
    EXPECT_FALSE (model.setBankLsb (80));
    EXPECT_FALSE (model.selectProgram (80));
    EXPECT_FALSE (model.requestProgramChange (80));
    EXPECT_FALSE (model.isProgramChangePending());

    EXPECT_TRUE (model.requestProgramChange (7));
    EXPECT_TRUE (model.isProgramChangePending());
    // The timer is the fallback for a receiver that does not report the program: after five
    // seconds the model goes on to the bank by itself.
    EXPECT_EQ (model.getTimerInterval (G::programChangeTimer), 5000);

    model.timerCallback (G::programChangeTimer);       // no answer in time: ask for the bank
    int bank = -1;
    model.getBankLsb (bank);
    EXPECT_EQ (bank, 7);

    // The bank report is what completes the request; after it nothing is pending.
    model.setBankLsbFromDevice (7);
    EXPECT_FALSE (model.isProgramChangePending());
}

//==============================================================================
namespace
{
    // Answers every peek with the value of that global as the device would hold it.
    int deviceGlobal (int index)
    {
        // Indices 0 to 5 are sensitivities minus one from high E to low E, 6 is the tune base, 9
        // the hand position, 10 to 15 the open strings as note numbers from high E to low E, and
        // 17 to 20 the buttons. The notes here are standard tuning, so the shifts come out as 0.
        static const int globals[21] = { 4, 4, 4, 4, 4, 4, 99, 0, 0, 1, 64, 59, 55, 50, 45, 40, 0, 2, 3, 4, 0 };
        return juce::isPositiveAndBelow (index, 21) ? globals[index] : -1;
    }

    // Plays the device through one read-back: it looks up which index the model waits for, answers
    // it and repeats. The result lists the indices in order, and its last entry is where the model
    // stopped.
    juce::Array<int> runReadBack (GlobalSettings& model, std::function<int (int)> answer = deviceGlobal)
    {
        juce::Array<int> peeked;
        model.startReadingGlobals();

        // The bound keeps a model that never settles from hanging the test; 40 is well above the
        // 21 possible indices.
        for (int guard = 0; guard < 40; ++guard)
        {
            const int index = model.getPeekIndex();
            peeked.add (index);
            model.handleGlobalParameterValue (answer (index));

            // An index that stays put after its answer means that the model asked for nothing
            // more.
            if (model.getPeekIndex() == index)
                break;
        }

        return peeked;
    }
}

// Runs both sides of the limits at 247 and 268, plus a controller whose version is unknown.
TEST_F (GlobalSettingsTest, ReadBackStopsWhereTheControllerVersionSays)
{
    struct Case { bool valid; int version; int lastIndex; };

    const Case cases[] =
    {
        { false, 0,   6 },      // unknown version: sensitivities and tune base only
        { true,  246, 6 },
        { true,  247, 15 },
        { true,  267, 15 },
        { true,  268, 20 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.version);
        GuitarStatus versionStatus;
        ModelContext versionContext { &versionStatus };

        // Leaving the version unset is what makes it unknown, so version 0 is not set for that
        // row.
        if (c.valid)
            versionStatus.setControllerVersion (c.version);

        GlobalSettings fresh (versionContext);
        // Listens to the read-back's own broadcaster and not to the model, which sends its changes
        // separately.
        BroadcastCounter finished (fresh.globalsReadBroadcaster);

        auto peeked = runReadBack (fresh);
        EXPECT_EQ (peeked.getLast(), c.lastIndex);
        EXPECT_FALSE (peeked.contains (7) || peeked.contains (8) || peeked.contains (16));

        pumpMessages (20);
        EXPECT_EQ (finished.count, c.lastIndex == 20 ? 1 : 0);

        // Answers traced from the table: index 9 holds 1 for the hand position, index 17 holds 2
        // and index 20 holds 0.
        if (c.lastIndex == 20)
        {
            EXPECT_EQ (fresh.getGlobal (G::handPosition).getValue(), 1);
            EXPECT_EQ (fresh.getGlobal (G::buttonAssignmentUpDown).getValue(), 2);
            EXPECT_EQ (fresh.getGlobal (G::buttonAssignmentUpPlusDown).getValue(), 0);
        }
    }
}

TEST_F (GlobalSettingsTest, ReadBackReplacesValuesTheDeviceCannotHold)
{
    // At 268 or above the read-back reaches index 20, so all four bad answers are asked for.
    status.setControllerVersion (300);

    // Sensitivity nibble 20 on B, hand position 2, low E nine semitones down, Enter 9.
    runReadBack (model, [] (int index)
    {
        // Four answers are replaced; the others stay normal, so each effect below can be traced to
        // one bad value.
        switch (index)
        {
            case 1:  return 20;
            case 9:  return 2;
            case 15: return 31;
            case 18: return 9;
            default: return deviceGlobal (index);
        }
    });

    // 20 does not fit in four bits. B gets 0x18, which is string 1 with nibble 8, a sensitivity of
    // 9, and not the 0x14 used when nothing is stored.
    EXPECT_EQ (model.getGlobal (G::sensitivityB).getDeviceValue(), 0x18);
    EXPECT_EQ (model.getGlobal (G::handPosition).getValue(), 0);
    EXPECT_EQ (model.getGlobal (G::buttonAssignmentEnter).getValue(), 5);

    // Low E at 31 is 40 - 9, and a packed tuning would need 8 - 9 = -1 in its low nibble, which
    // cannot be held, so it reads as 0.
    for (auto which : { G::openTuningLowE, G::openTuningA, G::openTuningD, G::openTuningG, G::openTuningB, G::openTuningHighE })
        EXPECT_EQ (model.getGlobal (which).getValue(), 0) << which;

    // Notes within reach are applied as packed forms.
    runReadBack (model, [] (int index) { return index == 10 ? 67 : index == 15 ? 36 : deviceGlobal (index); });
    // 67 - 64 gives 3 for high E and 36 - 40 gives -4 for low E, which packs as 5 * 16 + 8 - 4 =
    // 84.
    EXPECT_EQ (model.getGlobal (G::openTuningHighE).getValue(), 3);
    EXPECT_EQ (model.getGlobal (G::openTuningLowE).getValue(), -4);
    EXPECT_EQ (model.getGlobal (G::openTuningLowE).getDeviceValue(), 5 * 16 + 4);
}

// The index is -1 until a read-back runs. A report arriving then cannot be matched to a global, so
// its value is dropped and the reading begins at index 0.
TEST_F (GlobalSettingsTest, APeekReportBeforeAnyReadBackStartsIt)
{
    EXPECT_EQ (model.getPeekIndex(), -1);
    model.handleGlobalParameterValue (9);
    EXPECT_EQ (model.getPeekIndex(), 0);
    EXPECT_FALSE (model.getGlobal (G::sensitivityHighE).isValid());
}

//==============================================================================
TEST_F (GlobalSettingsTest, SerialNumbersAreReadModeByModeDigitByDigit)
{
    // Turning the reading on queues LM before PT and starts the timers; the first mode request
    // waits for the serial number timer.
    model.setSerialNumberReading (true);
    EXPECT_EQ (model.getSerialModeQueue(), juce::Array<int> ({ G::modeLM, G::modePT }));
    EXPECT_EQ (model.getTimerInterval (G::serialNumberTimer), 200);
    EXPECT_EQ (model.getTimerInterval (G::globalsReadTimer), 600);

    // Stands for the first timer tick, which requests the mode at the head of the queue. Digits
    // count from when the device reports that mode, not from the request.
    model.timerCallback (G::serialNumberTimer);
    EXPECT_TRUE (model.isModeRequestInFlight());
    EXPECT_FALSE (model.startSerialNumberMode (G::modePT));       // one request at a time

    model.handleSerialNumberDigit (92, 1);                         // no mode reported yet: ignored
    model.setSerialNumberMode (G::modeLM);
    EXPECT_EQ (model.getSerialMode(), G::modeLM);

    // The last digit completes the mode: the number becomes available, LM leaves the queue and PT
    // is requested without another timer tick.
    for (int d = 0; d < 8; ++d)
        model.handleSerialNumberDigit (92 + d, 0x70 | (d + 1));    // the digit is in the low four bits

    juce::uint32 number = 0;
    EXPECT_TRUE (model.getLmSerialNumber (number));
    EXPECT_EQ (number, 0x12345678u);
    EXPECT_EQ (model.getSerialModeQueue(), juce::Array<int> ({ G::modePT }));
    EXPECT_TRUE (model.isModeRequestInFlight());                   // PT was started
    EXPECT_FALSE (model.isSerialReadingDone());

    model.setSerialNumberMode (G::modePT);

    // Zero digits still finish the mode, so a device without this number does not hold up the
    // reading.
    for (int d = 0; d < 8; ++d)
        model.handleSerialNumberDigit (92 + d, 0);

    EXPECT_FALSE (model.getPtSerialNumber (number));               // all zeros: no number
    EXPECT_TRUE (model.isSerialReadingDone());
    EXPECT_EQ (model.getSerialMode(), G::modeIdle);

    model.setSerialNumberMode (7);                                 // above 5: ignored
    EXPECT_EQ (model.getSerialMode(), G::modeIdle);

    // Turning the reading off also discards the number that was read and stops the timer that
    // reads the globals.
    model.setSerialNumberReading (false);
    EXPECT_FALSE (model.getLmSerialNumber (number));
    EXPECT_FALSE (model.isTimerRunning (G::globalsReadTimer));
}

// Puts the model in a state with something to forget: a received value, a queue of modes and a
// request in flight.
TEST_F (GlobalSettingsTest, ResetForgetsWhatWasReceived)
{
    model.setBendRangeFromDevice (5);
    model.setSerialNumberReading (true);
    model.timerCallback (G::serialNumberTimer);

    model.resetReceivedState();
    EXPECT_FALSE (model.wasReceived (G::bendRange));
    EXPECT_FALSE (model.isModeRequestInFlight());
    EXPECT_TRUE (model.getSerialModeQueue().isEmpty());
    EXPECT_EQ (model.getSerialMode(), G::modeIdle);
    // Only the record of what was received is cleared; the requested bend range survives the
    // reset.
    EXPECT_EQ (model.getGlobal (G::bendRange).getRequestedValue(), 5);
}
