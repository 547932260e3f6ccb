/*
 * Runs the global settings model against a simulated receiver over a real command channel,
 * checking both the bytes that go out and the values that come back. A test calls connect, which
 * builds the channel and model and empties the recorded traffic, then acts on the model and pumps
 * messages. A write leaves as two controller messages; the reported pair comes back through
 * dispatch, which holds the parameter number until its value arrives and then calls the model's
 * matching setter. The model's value changes on that report, so assertions on values wait with
 * pumpUntil, while those on bytes read the simulator's record.
 */
#include "support/HardwareSimulator.h"
#include "support/KVTestFixture.h"
#include "support/ManualClock.h"
#include "support/ScopedVirtualMidiDevices.h"
#include "base/AppSettings.h"
#include "device/models/GlobalSettings.h"
#include "device/models/HardwareParameters.h"
#include "device/values/RemoteDevInt.h"
#include "device/values/RemoteSoundInt.h"
#include "device/values/RemoteSoundIntEightBit.h"
#include "support/ChannelStandIns.h"

namespace
{
    using Bytes = std::vector<juce::uint8>;
    using Wire = std::vector<Bytes>;
    using G = GlobalSettings;

    // Builds one three-byte controller message. The low nibble of the status byte is the MIDI
    // channel minus one, so 0xb7 is channel 8 and 0xb0 is channel 1.
    Bytes cc (int status, int controller, int value)
    {
        return { (juce::uint8) status, (juce::uint8) controller, (juce::uint8) value };
    }

    // One half of a parameter write: half 0 selects the parameter on controller 31, any other half
    // carries the value on controller 63. Writing 20 to parameter 64 is therefore b7 1f 40
    // followed by b7 3f 14.
    Bytes write (int parameter, int value, int half)   { return half == 0 ? cc (0xb7, 31, parameter) : cc (0xb7, 63, value); }

    /** The values of the device's globals 0..20 as a peek reports them. */
    const int deviceGlobals[21] = { 0x0b, 0x02, 0x04, 0x0f, 0x00, 0x07, 109, 0, 0, 1,
                                    65, 59, 55, 49, 45, 38, 0, 3, 8, 2, 4 };

    // Counts change notices, so a test can tell a recorded request (no notice) from a value the
    // device has confirmed (one notice).
    struct CountingListener : public IZDataUpdates
    {
        void valueChanged (ZIntWithValid&) override   { ++count; }
        int count = 0;
    };
}

/** The global settings on the real command channel, with the simulated
    receiver on the other end. The processor's part is played by the channel
    stand-in, and its parameter handler by the dispatch below, which hands each
    reported pair (controller 31, then 63, on MIDI channel 8) to the model as
    the processor does.
*/
class GlobalSettingsDeviceTest : public KVTestFixture
{
protected:
    // The context gets its status before connect builds the channel and model from it. The
    // callback forwards to dispatch, which dereferences the model, so the processor may be started
    // once the model exists and not before.
    void SetUp() override
    {
        KVTestFixture::SetUp();
        context.status = &status;
        processor.onIncoming = [this] (const juce::MidiMessage& m, bool) { dispatch (m); };
    }

    // The order matters: the processor stops first because its callback reaches into the model,
    // and the model goes before the channel because its context holds a raw pointer to that
    // channel.
    void TearDown() override
    {
        processor.stop();
        simulator.setActiveSensing (false);
        model.reset();
        channel.reset();
        KVTestFixture::TearDown();
    }

    // Brings up a working link for a test. A controllerVersion of 0 stands for an unknown version
    // in the tests below, and the receiver's name decides which kind of receiver the model sees.
    void connect (const juce::String& receiver, int controllerVersion)
    {
        simulator.plugInReceiver (receiver);
        channel = std::make_unique<CommandChannel> (&context, &processor);
        context.channel = channel.get();
        model = std::make_unique<GlobalSettings> (context);

        // Started after the model is built, since reports can reach dispatch, and through it the
        // model, from here on.
        processor.start (*channel);
        ASSERT_TRUE (pumpUntil ([&] { return channel->isConnected() && status.isReceiverPresent(); }));
        simulator.setActiveSensing (true);
        ASSERT_TRUE (pumpUntil ([&] { return status.isLinkUp() && status.isLinkRecent(); }));

        status.setReceiverVersion (300);
        status.setControllerVersion (controllerVersion);
        // Answers a peek of index n with deviceGlobals[n], and with 0 for an index outside 0 to
        // 20, so a stray index cannot read past the table.
        simulator.receiver.setParameterAnswer (HardwareParameter::EDG_PEEK,
                                               [] (int index) { return juce::isPositiveAndBelow (index, 21) ? deviceGlobals[index] : 0; });
        // Lets the traffic of connecting settle before the record is emptied; otherwise late
        // start-up messages would show up in tests that compare the whole wire.
        pumpMessages (50);
        simulator.receiver.clearReceived();
    }

    // Joins the two halves of a reported pair. Channel 1 and channel 8 each keep their own pending
    // parameter, so interleaved pairs from the two streams do not mix.
    void dispatch (const juce::MidiMessage& m)
    {
        if (m.isController() && m.getChannel() == 1)
        {
            // The receiver's own parameters come back as controller 28, then 60.
            if (m.getControllerNumber() == 28)
                reportedDeviceParameter = m.getControllerValue();
            else if (m.getControllerNumber() == 60 && reportedDeviceParameter >= 0)
                handleDeviceParameterChange (std::exchange (reportedDeviceParameter, -1), m.getControllerValue());

            return;
        }

        if (! m.isController() || m.getChannel() != 8)
            return;

        // The exchange takes the pending number and puts back -1 before the handler runs. A value
        // that arrives without a fresh controller 31 message is therefore ignored rather than
        // applied to the previous parameter.
        if (m.getControllerNumber() == 31)
            reportedParameter = m.getControllerValue();
        else if (m.getControllerNumber() == 63 && reportedParameter >= 0)
            handleParameterChange (std::exchange (reportedParameter, -1), m.getControllerValue());
    }

    // Cases that break go on to ask for the globals to be stored on the device; cases that return
    // skip that. Sensitivities, peek answers and serial number traffic are in the second group.
    void handleParameterChange (int parameter, int value)
    {
        auto& g = *model;

        switch (parameter)
        {
            case 60:  g.setStringSensitivityFromDevice (value); return;
            // The tune base needs more than seven bits, so it is split over two parameters: 61
            // carries 0 to 127 and 62 carries the rest. A device form of 139 arrives as parameter
            // 62 with 11, and 11 + 128 gives 139.
            case 61:  g.setTuneBaseFromDevice (value); break;
            case 62:  g.setTuneBaseFromDevice (value + 128); break;
            case 64:  g.setBendRangeFromDevice (value); break;
            case 65:  g.setExpressionControllerFromDevice (value); break;
            case 66:  g.handleGlobalParameterValue (value); return;
            case 91:  g.setSerialNumberMode (value); return;
            case 110: g.setHandPositionFromDevice (value); break;
            case 113: g.setEnablePatchBendRangeFromDevice (value); break;
            case 114: g.setButtonAssignmentUpDownFromDevice (value); break;
            case 115: g.setButtonAssignmentEnterFromDevice (value); break;
            case 116: g.setButtonAssignmentExitFromDevice (value); break;
            case 117: g.setButtonAssignmentUpPlusDownFromDevice (value); break;

            case 111:
            {
                using Setter = void (GlobalSettings::*) (int);
                // Indexed by the high nibble of the packed value, from high E at 0 to low E at 5,
                // so the order must match the device's string numbers. A value of 0x35 has nibble
                // 3 and picks the D setter, which receives the whole packed value.
                static const Setter byString[] = { &G::setOpenTuningHighEFromDevice, &G::setOpenTuningBFromDevice,
                                                   &G::setOpenTuningGFromDevice, &G::setOpenTuningDFromDevice,
                                                   &G::setOpenTuningAFromDevice, &G::setOpenTuningLowEFromDevice };
                // Keeps a value such as 0x60, whose high nibble is 6, from indexing past the six
                // setters.
                if ((value >> 4) <= 5)
                    (g.*byString[value >> 4]) (value);
                break;
            }

            default:
                if (parameter >= 92 && parameter <= 99)
                    g.handleSerialNumberDigit (parameter, value);
                return;
        }

        // Called whatever the version is; the model decides whether the store request goes out,
        // which the read-back cases check through parameter 67.
        g.storeGlobalsOnDevice();
    }

    // Reports about the receiver itself update the model and, unlike the guitar's parameters
    // above, are not followed by a store request.
    void handleDeviceParameterChange (int parameter, int value)
    {
        switch (parameter)
        {
            case 40:            model->setProgramFromDevice (value); break;
            case 41: case 44:   model->setBankLsbFromDevice (value); break;
            case 45:            model->setVolumeFromDevice (value); break;
            default:            break;
        }
    }

    Wire wire() const   { return simulator.receiver.getReceivedBytes(); }

    /** The indices of the peeks written, in order. */
    std::vector<int> peeksWritten() const
    {
        // A peek is a pair whose first message selects parameter 66 and whose second carries the
        // wanted index on controller 63. Only adjacent messages count, and testing i + 1 against
        // the size also covers an empty record.
        std::vector<int> peeks;
        auto w = wire();

        for (size_t i = 0; i + 1 < w.size(); ++i)
            if (w[i] == cc (0xb7, 31, 66) && w[i + 1].size() == 3 && w[i + 1][1] == 63)
                peeks.push_back (w[i + 1][2]);

        return peeks;
    }

    bool wireContains (const Bytes& message) const
    {
        // Kept in a local because wire() returns a new vector at each call, and begin and end have
        // to come from the same one.
        auto w = wire();
        return std::find (w.begin(), w.end(), message) != w.end();
    }

    /** Whether the parameter was written with the value, as one pair. */
    bool pairWritten (int parameter, int value) const
    {
        // The two halves must be next to each other, so a select and a value that belong to
        // different writes do not pass as one pair.
        auto w = wire();

        for (size_t i = 0; i + 1 < w.size(); ++i)
            if (w[i] == write (parameter, value, 0) && w[i + 1] == write (parameter, value, 1))
                return true;

        return false;
    }

    ManualClock clock;
    ScopedVirtualMidiDevices devices;
    // Built from devices, and processor below from status, so those members have to be declared
    // before the ones that use them.
    HardwareSimulator simulator { devices };
    GuitarStatus status;
    ModelContext context;
    ProcessorStandIn processor { status };
    // Empty until connect, or a test itself, creates them. The context refers to the channel by
    // raw pointer, so the channel has to outlive the model.
    std::unique_ptr<CommandChannel> channel;
    std::unique_ptr<GlobalSettings> model;
    // -1 means that no parameter has been selected and a value message has nothing to belong to.
    int reportedParameter = -1, reportedDeviceParameter = -1;
};

// Follows each write through its full round trip: request recorded, pair on the wire, report back,
// one change notice.
TEST_F (GlobalSettingsDeviceTest, UserWritesGoOutAsParameterPairsAndShowOnlyWhenReportedBack)
{
    connect ("Quillon Korvelline", 0);

    // deviceValue is the data byte expected on the wire, while valueAfter is in the user's units;
    // the two differ wherever the device packs or shifts a value.
    struct Case
    {
        const char* what;
        std::function<void (GlobalSettings&)> write;
        G::Global which;
        int parameter, deviceValue, valueAfter;
    };

    // Sensitivities pack the string in the high nibble and the value minus one below it: string 4
    // at 16 is 0x4f. The tune base is sent plus 99, so 28 gives 127 and still fits parameter 61,
    // while 29 gives 128 and moves to parameter 62 as 0. Open tunings pack 8 plus the semitones:
    // string 3 at -3 is 0x35.
    const Case cases[] =
    {
        { "bend range",            [] (G& g) { g.setBendRange (20); },             G::bendRange,       64,  20,   20 },
        { "sensitivity of A",      [] (G& g) { g.setStringSensitivity (4, 16); },  G::sensitivityA,    60,  0x4f, 16 },
        { "sensitivity of high E", [] (G& g) { g.setStringSensitivity (0, 3); },   G::sensitivityHighE, 60, 0x02, 3 },
        { "low tune base",         [] (G& g) { g.setTuneBase (-90); },             G::tuneBase,        61,  9,    -90 },
        { "tune base 28",          [] (G& g) { g.setTuneBase (28); },              G::tuneBase,        61,  127,  28 },
        { "tune base 29",          [] (G& g) { g.setTuneBase (29); },              G::tuneBase,        62,  0,    29 },
        { "tune base 40",          [] (G& g) { g.setTuneBase (40); },              G::tuneBase,        62,  11,   40 },
        { "open tuning of D",      [] (G& g) { g.setOpenTuningD (-3); },           G::openTuningD,     111, 0x35, -3 },
        { "hand position",         [] (G& g) { g.setHandPosition (1); },           G::handPosition,    110, 1,    1 },
        { "exit button",           [] (G& g) { g.setButtonAssignmentExit (2); },   G::buttonAssignmentExit, 116, 2, 2 },
    };

    // The rows share one model and run in order. Each has to move its value away from where it
    // stands, or the wait would end at once and no change notice would come.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        simulator.receiver.clearReceived();
        auto& value = model->getGlobal (c.which);
        const int before = value.getValue();
        CountingListener listener;
        value.addListener (&listener);

        c.write (*model);

        // Only the request is recorded; the value waits for the device.
        EXPECT_EQ (value.getValue(), before);
        EXPECT_EQ (value.getRequestedValue(), c.valueAfter);
        EXPECT_EQ (listener.count, 0);

        ASSERT_TRUE (pumpUntil ([&] { return value.getValue() == c.valueAfter; }));
        const Wire expected { write (c.parameter, c.deviceValue, 0), write (c.parameter, c.deviceValue, 1) };
        const auto sent = wire();
        // Guards the iterator arithmetic below, which would run past the end of a shorter record.
        ASSERT_GE (sent.size(), 2u);
        EXPECT_EQ (Wire (sent.begin(), sent.begin() + 2), expected);
        EXPECT_EQ (listener.count, 1);
        EXPECT_TRUE (model->wasReceived (c.which));
        // The listener lives for one pass of the loop while the value belongs to the model, so it
        // has to be detached before it goes out of scope.
        value.removeListener (&listener);
    }

    // The controller version is unknown, so the globals were never stored on the device.
    EXPECT_FALSE (wireContains (write (67, 0, 0)));
}

// Compares three kinds of remote value by their bytes: two that select a sound slot first, and one
// that addresses the receiver on channel 1.
TEST_F (GlobalSettingsDeviceTest, SoundAndReceiverValuesSelectOrUseTheirOwnWrites)
{
    connect ("Quillon Korvelline", 0);

    // The expected bytes show how the numbers are used: transpose 0 goes out as 24 on parameter 44
    // after slot 2 is selected through parameter 82, and volume has parameter 45 for its low range
    // and 46 from 128 up.
    RemoteSoundInt transpose ("transpose", nullptr, "sound2", 0, 24, 44, 2);
    RemoteSoundIntEightBit volume ("volume", nullptr, "sound3", 0, 0, 45, 46, 3);
    RemoteDevInt receiverVolume (0, 0, 45);

    // The casts give the braced list one element type; three different pointer types would not
    // deduce.
    for (ZIntWithValid* v : { (ZIntWithValid*) &transpose, (ZIntWithValid*) &volume, (ZIntWithValid*) &receiverVolume })
        v->attachChannel (channel.get());

    struct Case { const char* what; std::function<void()> action; Wire expected; };

    // The values are shared between rows, so order counts: volume is still at its initial 0 when
    // the second row sets 0, and the third row then moves it to 130, sent as 130 - 128 = 2.
    const Case cases[] =
    {
        { "a sound value writes the same value again, after selecting its slot",
          [&] { transpose.setValue (0); },
          { cc (0xb7, 31, 82), cc (0xb7, 63, 2), cc (0xb7, 31, 44), cc (0xb7, 63, 24) } },
        { "an eight-bit sound value writes nothing when unchanged",
          [&] { volume.setValue (0); },
          {} },
        { "an eight-bit sound value of 130 goes to its second parameter",
          [&] { volume.setValue (130); },
          { cc (0xb7, 31, 82), cc (0xb7, 63, 3), cc (0xb7, 31, 46), cc (0xb7, 63, 2) } },
        { "a receiver value uses the device-parameter write",
          [&] { receiverVolume.setValue (100); },
          { cc (0xb0, 28, 45), cc (0xb0, 60, 100) } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        simulator.receiver.clearReceived();
        c.action();
        // With nothing expected there is nothing to wait for. The fixed pump below then gives
        // surplus messages time to arrive, so the exact comparison would catch them.
        if (! c.expected.empty())
            pumpUntil ([&] { return wire().size() >= c.expected.size(); });

        pumpMessages (50);
        EXPECT_EQ (wire(), c.expected);
    }
}

// The accepted request writes program 7 as device parameter 40. Once the receiver reports it back,
// the model writes the same number as the bank through parameter 41, and the pending state ends.
TEST_F (GlobalSettingsDeviceTest, AProgramChangeAsksForTheBankOnceTheReceiverReportsTheProgram)
{
    connect ("Quillon Korvelline", 300);

    // A refused program must leave no trace, and the exact wire comparison below confirms that 80
    // was not sent.
    EXPECT_FALSE (model->requestProgramChange (80));
    EXPECT_TRUE (model->requestProgramChange (7));
    EXPECT_TRUE (model->isProgramChangePending());

    ASSERT_TRUE (pumpUntil ([&] { return ! model->isProgramChangePending(); }));
    const Wire expected { cc (0xb0, 28, 40), cc (0xb0, 60, 7), cc (0xb0, 28, 41), cc (0xb0, 60, 7) };
    EXPECT_EQ (wire(), expected);

    int program = -1, bank = -1;
    model->getProgram (program);
    model->getBankLsb (bank);
    EXPECT_EQ (program, 7);
    EXPECT_EQ (bank, 7);
}

TEST_F (GlobalSettingsDeviceTest, APairedReceiverGetsNoProgramOrTransposeWrites)
{
    connect ("Korvelline Halcyon", 0);

    // Returns true although nothing is written for this kind of receiver, so the result says that
    // the argument was accepted, not that bytes went out.
    EXPECT_TRUE (model->selectProgram (5));
    model->resetTranspose();
    EXPECT_TRUE (model->setBankLsb (3));       // the bank is still written

    // Absence cannot be waited for with a condition, so a fixed time passes before the record is
    // compared.
    pumpMessages (200);
    const Wire expected { cc (0xb0, 28, 41), cc (0xb0, 60, 3) };
    EXPECT_EQ (wire(), expected);
}

// Builds the same objects as connect but does not start the processor, so a channel exists without
// a connection.
TEST_F (GlobalSettingsDeviceTest, WithoutAConnectionOnlyTheRequestIsKept)
{
    simulator.plugInReceiver ("Quillon Korvelline");
    channel = std::make_unique<CommandChannel> (&context, &processor);
    context.channel = channel.get();
    model = std::make_unique<GlobalSettings> (context);

    EXPECT_TRUE (model->setBendRange (3));
    // The request is kept while the value stays at its default of 12. This differs from a model
    // with no channel at all, where a write sets the value locally.
    EXPECT_EQ (model->getGlobal (G::bendRange).getRequestedValue(), 3);
    EXPECT_EQ (model->getGlobal (G::bendRange).getValue(), 12);

    // Three starting points that would write to a connected device. The timer callback is called
    // directly so the serial number step is tried without waiting for its interval.
    model->startReadingGlobals();
    model->setSerialNumberReading (true);
    model->timerCallback (G::serialNumberTimer);
    pumpMessages (50);
    EXPECT_TRUE (wire().empty());
}

namespace
{
    // One row of the version table: the exact peeks expected, whether the receiver's transpose is
    // written (device parameter 44), and whether the device is asked to store its globals
    // (parameter 67).
    struct ReadBackCase
    {
        const char* receiver;
        int version;
        std::vector<int> peeks;
        bool resetsTranspose, stores;
    };

    // The lists extend one another: sensitivities and tune base, then hand position and open
    // tunings, then the four buttons. Indices 7, 8 and 16 are left out of all three.
    const std::vector<int> toTuneBase { 0, 1, 2, 3, 4, 5, 6 };
    const std::vector<int> toLowE { 0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15 };
    const std::vector<int> allGlobals { 0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20 };

    // Rows sit on both sides of each limit: 246 and 247, 267 and 268 for the first receiver, 153
    // and 154 for the second. Version 0 separates the kinds: the first stops at index 6 and does
    // not store, the second reads to 15 and stores.
    const ReadBackCase readBackCases[] =
    {
        { "Quillon Korvelline", 246, toTuneBase, true,  true },
        { "Quillon Korvelline", 247, toLowE,     true,  true },
        { "Quillon Korvelline", 267, toLowE,     true,  true },
        { "Quillon Korvelline", 268, allGlobals, true,  true },
        { "Quillon Korvelline", 0,   toTuneBase, true,  false },
        { "Korvelline Halcyon", 0,   toLowE,     false, true },
        { "Korvelline Halcyon", 153, toLowE,     false, true },
        { "Korvelline Halcyon", 154, allGlobals, false, true },
    };
}

// The base fixture is already a test class, so the parameter comes from the interface alone;
// TestWithParam would bring in a second test base.
class GlobalSettingsReadBackTest : public GlobalSettingsDeviceTest,
                                   public ::testing::WithParamInterface<ReadBackCase>
{
};

TEST_P (GlobalSettingsReadBackTest, FollowsTheVersionGatesOfEachReceiverKind)
{
    const auto& c = GetParam();
    connect (c.receiver, c.version);

    struct Listener : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } finished;
    model->globalsReadBroadcaster.addChangeListener (&finished);

    model->restartGlobalsRead();
    // Waits for the expected number of peeks, then pumps on so that a peek too many, or the writes
    // that follow the read-back, also reach the record.
    ASSERT_TRUE (pumpUntil ([&] { return peeksWritten().size() >= c.peeks.size(); }));
    pumpMessages (300);

    EXPECT_EQ (peeksWritten(), c.peeks);
    EXPECT_EQ (model->getPeekIndex(), c.peeks.back());
    // The finished broadcast belongs to a read-back that got as far as index 20; one that stops
    // earlier at a version limit sends none.
    EXPECT_EQ (finished.count, c.peeks.back() == 20 ? 1 : 0);
    EXPECT_EQ (wireContains (cc (0xb0, 28, 44)), c.resetsTranspose);

    // The expression controller is written again, which the device reports
    // back; that report asks the device to store its globals when the
    // receiver or the controller's version allows it.
    EXPECT_TRUE (pairWritten (65, 0));
    EXPECT_EQ (pairWritten (67, 0), c.stores);

    // What was read is applied: packed sensitivities, the tune base, and as
    // far as the read-back went, the hand position, tunings and buttons.
    EXPECT_EQ (model->getGlobal (G::sensitivityHighE).getValue(), 12);
    // Traced from deviceGlobals: index 5 holds 7, and a sensitivity is the stored value plus one,
    // giving 8. Index 6 holds 109, and 109 - 99 gives a tune base of 10.
    EXPECT_EQ (model->getGlobal (G::sensitivityLowE).getValue(), 8);
    EXPECT_EQ (model->getGlobal (G::tuneBase).getValue(), 10);

    if (c.peeks.back() >= 15)
    {
        // Open strings are read as note numbers and compared with standard tuning: high E 65 - 64
        // = 1, D 49 - 50 = -1, low E 38 - 40 = -2.
        EXPECT_EQ (model->getGlobal (G::handPosition).getValue(), 1);
        EXPECT_EQ (model->getGlobal (G::openTuningHighE).getValue(), 1);
        EXPECT_EQ (model->getGlobal (G::openTuningD).getValue(), -1);
        EXPECT_EQ (model->getGlobal (G::openTuningLowE).getValue(), -2);
    }
    else
    {
        EXPECT_EQ (model->getGlobal (G::openTuningLowE).getValue(), 0);
    }

    if (c.peeks.back() == 20)
    {
        // Saves now instead of waiting for the timer. The stored text holds device forms, for
        // example low E sensitivity 5 * 16 + 7 = 87 and low E tuning 5 * 16 + 8 - 2 = 86.
        model->timerCallback (G::saveTimer);
        EXPECT_EQ (AppSettings::getInstance()->getUserSettings()->getValue ("globalSettings"),
                   "<GlobalSettings format=\"1\" sensitivityLowE=\"87\" sensitivityA=\"64\" sensitivityD=\"63\" "
                   "sensitivityG=\"36\" sensitivityB=\"18\" sensitivityHighE=\"11\" tuneBase=\"109\" bendRange=\"12\" "
                   "expressionController=\"0\" handPosition=\"1\" enablePatchBendRange=\"1\" openTuningLowE=\"86\" "
                   "openTuningA=\"72\" openTuningD=\"55\" openTuningG=\"40\" openTuningB=\"24\" openTuningHighE=\"9\" "
                   "buttonAssignmentUpDown=\"3\" buttonAssignmentEnter=\"8\" buttonAssignmentExit=\"2\" "
                   "buttonAssignmentUpPlusDown=\"4\"/>");
    }

    // The listener is a local and the model outlives it, so it must be detached before the test
    // returns.
    model->globalsReadBroadcaster.removeChangeListener (&finished);
}

INSTANTIATE_TEST_SUITE_P (Receivers, GlobalSettingsReadBackTest, ::testing::ValuesIn (readBackCases),
                          [] (const ::testing::TestParamInfo<ReadBackCase>& info)
                          {
                              // Test names may hold letters, digits and underscores, so the spaces
                              // in the receiver's name are dropped; the version keeps the names
                              // unique.
                              return juce::String (info.param.receiver).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").toStdString()
                                       + "_" + std::to_string (info.param.version);
                          });

// The simulated digits depend on the mode last written, so both numbers come out right only if
// each mode is selected before its digits are asked for.
TEST_F (GlobalSettingsDeviceTest, SerialNumbersAreReadDigitByDigitAfterTheConnectionBegins)
{
    connect ("Quillon Korvelline", 300);

    // Each mode's digits, first digit highest.
    const int digits[3][8] = { { 9, 9, 9, 9, 9, 9, 9, 9 }, { 1, 2, 3, 4, 5, 6, 7, 8 }, { 0xa, 0, 0, 0, 0, 0, 3, 0xf } };

    for (int d = 0; d < 8; ++d)
        simulator.receiver.setParameterAnswer (92 + d, [this, d, &digits] (int)
        {
            // Runs when a digit is requested, so it sees the mode written at that moment. The
            // added 0x30 checks that the model keeps just the low four bits, and jlimit holds the
            // row within the table.
            return 0x30 | digits[juce::jlimit (0, 2, simulator.receiver.getParameter (91))][d];
        });

    model->setSerialNumberReading (true);
    ASSERT_TRUE (pumpUntil ([&] { return model->isSerialReadingDone(); }));

    juce::uint32 number = 0;
    EXPECT_TRUE (model->getLmSerialNumber (number));
    // The first digit lands in the highest four bits, so 1 to 8 reads as 0x12345678.
    EXPECT_EQ (number, 0x12345678u);
    EXPECT_TRUE (model->getPtSerialNumber (number));
    EXPECT_EQ (number, 0xa000003fu);

    // Mode 0 was never asked for.
    EXPECT_EQ (simulator.receiver.getParameter (91), 2);
    EXPECT_TRUE (pairWritten (91, 1));
    EXPECT_TRUE (pairWritten (91, 2));
    EXPECT_FALSE (pairWritten (91, 0));

    // Notices are collected apart from the serial reading, so they get their own wait. Each digit
    // notice gives the position and the decimal value, which is why the first PT digit 0xa appears
    // as 10.
    pumpUntil ([&] { return processor.getNotifications().size() >= 18; });
    auto notes = processor.getNotifications();
    EXPECT_TRUE (notes.contains ("serialNumber:Start Mode"));
    EXPECT_TRUE (notes.contains ("serialNumber:First serial number"));
    EXPECT_TRUE (notes.contains ("serialNumber:LM:0 1"));
    EXPECT_TRUE (notes.contains ("serialNumber:LM:6 7"));
    EXPECT_TRUE (notes.contains ("serialNumber:PT:0 10"));
    EXPECT_FALSE (notes.contains ("serialNumber:LM:7 8"));     // the last digit asks for nothing more
}
