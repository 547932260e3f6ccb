/*
 * Checks the guitar status model by handing report values straight to its setters and reading back
 * its getters, keyed values and broadcasters. Time comes from a manual clock and timer callbacks
 * are mostly called by hand, so the watchdog's limit can be tested to the millisecond. Changes are
 * announced asynchronously, so a test has to pump the message loop through its broadcast log
 * before judging what was heard. Tests that need a working link first bring the model to state 6.
 * One test feeds the model from a second thread while the message thread reads it.
 */
#include "support/ChannelStandIns.h"
#include "support/KVTestFixture.h"
#include "support/ManualClock.h"
#include "device/models/GlobalSettings.h"
#include "device/models/GuitarStatus.h"

#include <set>
#include <thread>

namespace
{
    /** Records which of the status model's broadcasters were heard, and on which thread. */
    struct BroadcastLog : public juce::ChangeListener
    {
        // The log must be declared after the model it watches, so that it is destroyed first and
        // can still detach from living broadcasters.
        explicit BroadcastLog (GuitarStatus& s) : status (s)
        {
            for (auto& b : status.broadcasters)
                b.addChangeListener (this);
        }

        ~BroadcastLog() override
        {
            for (auto& b : status.broadcasters)
                b.removeChangeListener (this);
        }

        void changeListenerCallback (juce::ChangeBroadcaster* source) override
        {
            // The distance from the start of the array is the broadcaster's index. These indices
            // are the numbers the tests compare with, so reordering the model's array changes the
            // expected sets.
            heard.insert ((int) (source - status.broadcasters.data()));
            // Once false this stays false, so one callback on a wrong thread is enough to fail the
            // check at the end.
            onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        }

        /** Delivers what is posted and answers the broadcasters heard since the last call. */
        std::set<int> take()
        {
            // Change messages are posted, not called directly, so without running the loop here
            // nothing would have been heard yet. The wait is kept to 10 ms, well below the 250 ms
            // traffic timer.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            auto result = heard;
            heard.clear();
            return result;
        }

        GuitarStatus& status;
        // A set tells which broadcasters spoke but not how often. Several changes to one
        // broadcaster may arrive as a single callback, so a count would not be dependable.
        std::set<int> heard;
        bool onMessageThread = true;
    };

    struct MixSwitchRecorder : public GuitarStatus::IMixSwitch
    {
        // Unlike the broadcast log, this keeps order and repeats, so a double registration or a
        // repeated state shows up as extra entries.
        void mixSwitchChanged (int state) override  { told.push_back (state); }
        std::vector<int> told;
    };

    // The lookup gives null for an unknown key and the result is used unchecked, so these two
    // helpers must be given a key the model has.
    int valueOf (GuitarStatus& s, const char* key)    { return s.findValue (key)->getValue(); }
    bool validOf (GuitarStatus& s, const char* key)   { return s.findValue (key)->isValid(); }
}

// The test framework builds a new fixture for each test, so state carries over between the rows of
// a table but not from one test to the next.
class GuitarStatusTest : public KVTestFixture
{
protected:
    /** Receiver and controller present, versions known, link up: state 6. */
    void connectEverything()
    {
        status.setHardwareOwner (true);
        status.setReceiverConnected (true);
        status.setControllerConnected (true);
        status.setReceiverVersion (188);
        status.setControllerVersion (282);
        // Activity comes after the receiver is reported present, because the model ignores
        // activity without one.
        status.handleDeviceActivity();
        // A failed assertion leaves this helper but not the test that called it.
        ASSERT_EQ (status.getConnectionState(), GuitarStatus::linkUpWithController);
    }

    ManualClock clock;
    BareContext context;
    // Members are built in this order and destroyed in reverse. The settings refer to the context
    // and the model points to the settings, so each must be declared before its user.
    GlobalSettings globals { context };
    GuitarStatus status { &globals };
};

//==============================================================================
TEST_F (GuitarStatusTest, KeyedValuesAreFoundIgnoringCaseAndStartAsTheHardwareHasReportedNothing)
{
    // The value is the form the model shows, and the device form is what the hardware would send
    // for it. They differ where a value has an offset.
    struct Row { const char* key; bool valid; int value; int deviceForm; };

    const Row rows[] =
    {
        { "tunerNote",       false, 66, 66 },
        { "TUNERVALUE",      false, 64, 0 },    // device form 64 + offset 64, kept to 7 bits
        { "textValue",       false, 0,  0 },
        { "volumeValue",     false, 0,  0 },
        { "battery",         false, 0,  0 },
        { "miditraffic",     true,  0,  0 },
        { "connectionFault", true,  0,  0 },
        { "showTuner",       false, 0,  0 },
        { "txVersionNumber", false, 0,  0 },
        { "rxversionnumber", false, 0,  0 },
    };

    // The keys are deliberately written in mixed case, such as TUNERVALUE and miditraffic, to show
    // that the lookup does not depend on it.
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.key);
        auto* value = status.findValue (row.key);
        ASSERT_NE (value, nullptr);
        EXPECT_EQ (value->isValid(), row.valid);
        EXPECT_EQ (value->getValue(), row.value);
        EXPECT_EQ (value->getDeviceValue(), row.deviceForm);
    }

    // Part of a key finds nothing, and a status key is not found among the sound values either.
    EXPECT_EQ (status.findValue ("tuner"), nullptr);
    EXPECT_EQ (status.findValue (""), nullptr);
    EXPECT_EQ (status.findSoundValue ("tunerNote", 0), nullptr);

    auto* showTuner = status.findValue ("showTuner");
    EXPECT_EQ (showTuner->getMax(), 1);
    EXPECT_EQ (showTuner->toText(), "Off");
    showTuner->setValue (1);
    EXPECT_EQ (showTuner->toText(), "On");
    // A battery that has not been reported formats as empty text, not as 0 percent.
    EXPECT_EQ (status.formatValue (*status.findValue ("battery")), "");

    // The controller's 15-bit version keeps its range.
    auto* tx = status.findValue ("txVersionNumber");
    EXPECT_EQ (tx->getMax(), 32767);
}

TEST_F (GuitarStatusTest, BatteryVoltageReportsMapThroughTheTable)
{
    struct Row { int report; int percent; };

    // Reports outside the table are held at its ends, so -20 gives 0 and 120 gives 100. The steps
    // in between are uneven: 77, 78 and 79 give 23, 34 and 50 percent, so a straight line through
    // the ends would fail.
    const Row rows[] =
    {
        { -20, 0 }, { 0, 0 }, { 41, 0 }, { 42, 1 }, { 50, 1 }, { 51, 2 }, { 57, 3 }, { 60, 4 },
        { 62, 5 }, { 65, 9 }, { 69, 14 }, { 70, 14 }, { 77, 23 }, { 78, 34 }, { 79, 50 },
        { 83, 62 }, { 89, 82 }, { 96, 95 }, { 97, 98 }, { 98, 99 }, { 99, 100 }, { 100, 100 },
        { 120, 100 }, { 127, 100 },
    };

    BroadcastLog log (status);

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.report);
        EXPECT_EQ (GuitarStatus::batteryPercent (row.report), row.percent);

        status.setBatteryFromVoltage (row.report);
        int percent = -1;
        EXPECT_TRUE (status.getBattery (percent));
        EXPECT_EQ (percent, row.percent);
        EXPECT_TRUE (status.isBatteryValid());
    }

    // All the reports above reach one broadcaster, number 6, and no other.
    EXPECT_EQ (log.take(), std::set<int> ({ 6 }));

    // More voltage never means less charge.
    for (int report = 1; report < 128; ++report)
        EXPECT_LE (GuitarStatus::batteryPercent (report - 1), GuitarStatus::batteryPercent (report)) << report;
}

TEST_F (GuitarStatusTest, TunerReportsGiveTheNoteNameAndCents)
{
    struct NoteRow { int report; int note; const char* name; };

    // The note is the distance from 67, taken modulo 12: 78 - 67 = 11 is B, and 90 - 67 = 23
    // leaves 11, again B. The report 66 is the exception among the lower ones, as it means no note
    // and makes the value invalid.
    const NoteRow notes[] =
    {
        { 67, 0, "C" }, { 68, 1, "C#" }, { 71, 4, "E" }, { 76, 9, "A" }, { 78, 11, "B" },
        { 79, 0, "C" }, { 90, 11, "B" }, { 127, 0, "C" },
        { 60, 0, "C" }, { 0, 0, "C" },          // below the first C everything lands on C
        { 66, -1, "" },                         // the tuner shows no note
    };

    BroadcastLog log (status);
    EXPECT_EQ (status.getTunerNote(), -1);

    for (auto& row : notes)
    {
        SCOPED_TRACE (row.report);
        // Report 70 gives note 3, which no row expects, so a following report that was ignored
        // would be noticed.
        status.setTunerNote (70);               // a valid note before each report
        status.setTunerNote (row.report);
        EXPECT_EQ (status.getTunerNote(), row.note);
        EXPECT_EQ (status.getTunerNoteName(), row.name);
        EXPECT_EQ (status.isTunerNoteValid(), row.note >= 0);
    }

    struct CentsRow { int report; float cents; };

    // Cents are (report - 64) * 50 / 64, so 96 gives 32 * 50 / 64 = 25. Reports are first held to
    // 0..127, which is why 200 gives the same 49.21875 as 127, and the upper end never quite
    // reaches 50.
    const CentsRow cents[] =
    {
        { 64, 0.0f }, { 0, -50.0f }, { 32, -25.0f }, { 96, 25.0f }, { 65, 0.78125f },
        { 127, 49.21875f }, { 200, 49.21875f }, { -5, -50.0f },
    };

    for (auto& row : cents)
    {
        SCOPED_TRACE (row.report);
        status.setTunerValue (row.report);
        EXPECT_FLOAT_EQ (status.getTunerCents(), row.cents);
        EXPECT_TRUE (validOf (status, "tunerValue"));
    }

    // Note and deviation share broadcaster 0, so a listener hears about both through the same one.
    EXPECT_EQ (log.take(), std::set<int> ({ 0 }));
}

TEST_F (GuitarStatusTest, VersionTextsShowHundredthsOnlyForKnownVersions)
{
    EXPECT_EQ (status.getControllerVersionText(), "...");
    EXPECT_EQ (status.getReceiverVersionText(), "...");

    struct Row { int version; const char* text; bool known; };

    // The text is the version divided by 100 with two decimals. 40000 is held at the 15-bit
    // maximum of 32767. The zero row must follow known versions, because it shows that zero turns
    // a known version back into an unknown one.
    const Row rows[] = { { 188, "1.88", true }, { 282, "2.82", true }, { 100, "1.00", true }, { 5, "0.05", true },
                         { 1, "0.01", true }, { 32767, "327.67", true }, { 40000, "327.67", true }, { 0, "...", false } };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.version);
        status.setControllerVersion (row.version);
        status.setReceiverVersion (row.version);
        EXPECT_EQ (status.getControllerVersionText(), row.text);
        EXPECT_EQ (status.getReceiverVersionText(), row.text);

        int tx = -1, rx = -1;
        EXPECT_EQ (status.getControllerVersion (tx), row.known);
        EXPECT_EQ (status.getReceiverVersion (rx), row.known);
        // No port has been reported connected in this test, so the answer here rests on the two
        // versions being known.
        EXPECT_EQ (status.isControllerAndReceiverConnected(), row.known);
    }

    // Zero on a value that was never reported is no change: it stays unknown.
    GuitarStatus fresh;
    fresh.setControllerVersion (0);
    EXPECT_FALSE (fresh.findValue ("txVersionNumber")->isValid());
}

TEST_F (GuitarStatusTest, ConnectionStateFollowsOwnershipPresenceVersionsAndLink)
{
    struct Row
    {
        const char* what;
        bool owner, receiver, controller;
        int rxVersion, txVersion;
        bool link;
        int state;
    };

    // The conditions are met one after another: no ownership gives 7, no receiver 0, no controller
    // 1, no receiver version 2. With all of these, no link gives 3, and a link gives 4, or 6 once
    // the controller's version is known too. A later condition does not make up for an earlier
    // one, as the row with a link but no receiver version shows.
    const Row rows[] =
    {
        { "another instance owns",          false, true,  true,  188, 282, true,  7 },
        { "nothing",                        true,  false, false, 0,   0,   false, 0 },
        { "controller port only",           true,  false, true,  0,   0,   false, 0 },
        { "receiver only",                  true,  true,  false, 0,   0,   false, 1 },
        { "receiver only, link",            true,  true,  false, 188, 0,   true,  1 },
        { "both, no versions",              true,  true,  true,  0,   0,   false, 2 },
        { "both, receiver version",         true,  true,  true,  188, 0,   false, 3 },
        { "both, link without rx version",  true,  true,  true,  0,   0,   true,  2 },
        { "link up",                        true,  true,  true,  188, 0,   true,  4 },
        { "link up, controller version",    true,  true,  true,  188, 282, true,  6 },
        { "link up, controller version 1",  true,  true,  true,  188, 1,   true,  6 },
        { "controller version, no link",    true,  true,  true,  188, 282, false, 3 },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Each row gets its own model, so no version or link is left over from the row before.
        GuitarStatus s { &globals };
        BroadcastLog log (s);

        s.setHardwareOwner (row.owner);
        s.setReceiverConnected (row.receiver);
        s.setControllerConnected (row.controller);
        s.setReceiverVersion (row.rxVersion);
        s.setControllerVersion (row.txVersion);

        // Activity has to come after the receiver's presence is set, or it would not count.
        if (row.link)
            s.handleDeviceActivity();

        EXPECT_EQ (s.getConnectionState(), row.state);
        // The link flag needs only activity and a receiver. It is set even in the row for another
        // owner, whose state is 7, so the flag and the state must not be taken for one another.
        EXPECT_EQ (s.isLinkActive(), row.link && row.receiver);

        // Nothing changes, so nothing is announced.
        log.take();
        s.setHardwareOwner (row.owner);
        s.updateConnectionState();
        EXPECT_TRUE (log.take().empty());
    }
}

TEST_F (GuitarStatusTest, ConnectionChangesAreAnnouncedAndHeldUpdatesWait)
{
    BroadcastLog log (status);
    status.setHardwareOwner (true);
    // Taking ownership alone does not change the state, and what is announced is a change of
    // state, not each call to a setter.
    EXPECT_TRUE (log.take().empty());      // still state 0

    status.setReceiverConnected (true);
    EXPECT_EQ (log.take(), std::set<int> ({ 7 }));

    // While updates are held the controller's presence is stored but the state stays at
    // receiverOnly. The explicit update after the release takes the stored presence in.
    status.setConnectionUpdatesHeld (true);
    status.setControllerConnected (true);
    EXPECT_EQ (status.getConnectionState(), GuitarStatus::receiverOnly);

    status.setConnectionUpdatesHeld (false);
    status.updateConnectionState();
    EXPECT_EQ (status.getConnectionState(), GuitarStatus::receiverAndController);

    // Bootloader flags are announced as connection news.
    log.take();
    // The low 8 bits of 0x101 are 1, so the flag is set. With 0x100 they are 0, and it is cleared
    // although the whole number is not zero.
    status.setReceiverInBootloader (0x101);
    bool inBootloader = false;
    EXPECT_TRUE (status.getReceiverInBootloader (inBootloader));
    EXPECT_TRUE (inBootloader);
    EXPECT_EQ (log.take(), std::set<int> ({ 7 }));
    status.setReceiverInBootloader (0x100);          // only the low 8 bits count
    EXPECT_TRUE (status.getReceiverInBootloader (inBootloader));
    EXPECT_FALSE (inBootloader);
}

//==============================================================================
TEST_F (GuitarStatusTest, WatchdogDropsTheLinkAfterASecondOfSilence)
{
    connectEverything();
    BroadcastLog log (status);

    // Each kind of live value is given something other than its resting value, so that the checks
    // after the drop can tell that it was cleared.
    status.setTunerNote (70);
    status.setBatteryFromVoltage (90);
    status.handleStringNote (1, 60, true);
    status.setStringLevel (0x17);
    status.setGuitarState (2);
    EXPECT_TRUE (status.isTimerRunning (GuitarStatus::linkWatchdogTimer));
    log.take();

    // Activity every 300 ms keeps it alive; the check looks at the time since the last.
    for (int i = 0; i < 5; ++i)
    {
        // Five steps of 300 ms make 1500 ms, more than the limit. The link survives because each
        // activity starts the count again.
        clock.advance (300);
        status.handleDeviceActivity();
        status.timerCallback (GuitarStatus::linkWatchdogTimer);
        EXPECT_TRUE (status.isLinkActive());
        EXPECT_TRUE (status.isLinkRecent());
    }

    // 999 ms after the last activity is still within the limit, and the further 1 ms below reaches
    // exactly 1000, which is not.
    clock.advance (999);
    status.timerCallback (GuitarStatus::linkWatchdogTimer);
    EXPECT_TRUE (status.isLinkActive());
    EXPECT_TRUE (log.take().empty());

    clock.advance (1);
    // The link stops being recent as soon as the clock passes the limit, but it is dropped only
    // when the watchdog's callback looks at it.
    EXPECT_FALSE (status.isLinkRecent());
    status.timerCallback (GuitarStatus::linkWatchdogTimer);

    EXPECT_FALSE (status.isLinkActive());
    EXPECT_FALSE (status.isLinkUp());
    EXPECT_FALSE (status.isTimerRunning (GuitarStatus::linkWatchdogTimer));

    int fault = -1;
    // The fault value stays valid after a drop and reads 0.
    EXPECT_TRUE (status.getConnectionFault (fault));
    EXPECT_EQ (fault, 0);

    // The live values and the controller's version go with the link.
    EXPECT_EQ (status.getTunerNote(), -1);
    EXPECT_FALSE (status.isBatteryValid());
    // After the drop a level can still be read and is 0, while the note offset has no value and
    // its getter answers false. Callers must check the result before using the offset.
    int level = -1, offset = 0;
    EXPECT_TRUE (status.getStringLevel (1, level));
    EXPECT_EQ (level, 0);
    EXPECT_FALSE (status.getStringNoteOffset (1, offset));
    EXPECT_EQ (status.getGuitarState(), 0);
    EXPECT_EQ (status.getControllerVersionText(), "...");
    EXPECT_EQ (status.getReceiverVersionText(), "1.88");
    // The receiver's version outlives the link, so the state falls back to 3 and not to 0.
    EXPECT_EQ (status.getConnectionState(), GuitarStatus::receiverVersionKnown);
    // The set has to match exactly. Number 6, the battery's broadcaster, is not in it although the
    // battery has become invalid.
    EXPECT_EQ (log.take(), std::set<int> ({ 0, 1, 2, 3, 7, 9 }));

    // The next activity brings the link back.
    status.handleDeviceActivity();
    EXPECT_TRUE (status.isLinkUp());
    // The state is 4 and not the earlier 6, because the controller's version was lost with the
    // link and has not been reported again.
    EXPECT_EQ (status.getConnectionState(), GuitarStatus::linkUp);
}

TEST_F (GuitarStatusTest, WatchdogWaitsWhileAProgramChangeIsPending)
{
    connectEverything();
    ASSERT_TRUE (globals.requestProgramChange (5));

    // Ten seconds of silence would drop the link at any other time. The watchdog's timer has to
    // keep running meanwhile, so that the check can take place once the change is done.
    clock.advance (10000);
    status.timerCallback (GuitarStatus::linkWatchdogTimer);
    EXPECT_TRUE (status.isLinkActive());
    EXPECT_TRUE (status.isTimerRunning (GuitarStatus::linkWatchdogTimer));

    // The device reporting the requested number, 5, ends the pending change.
    globals.setBankLsbFromDevice (5);
    ASSERT_FALSE (globals.isProgramChangePending());
    // The clock has not moved since the last check. The silence during the wait still counts, so
    // the first check afterwards drops the link.
    status.timerCallback (GuitarStatus::linkWatchdogTimer);
    EXPECT_FALSE (status.isLinkActive());
}

TEST_F (GuitarStatusTest, SuspendedMonitoringIgnoresLinkChangesAndResumingRaisesTheLink)
{
    connectEverything();
    status.setMonitoringSuspended (true);
    EXPECT_TRUE (status.isMonitoringSuspended());
    EXPECT_FALSE (status.isTimerRunning (GuitarStatus::linkWatchdogTimer));

    // Neither an explicit drop nor a late watchdog callback after 5 seconds of silence takes the
    // link down while monitoring is suspended.
    status.dropLink();
    clock.advance (5000);
    status.timerCallback (GuitarStatus::linkWatchdogTimer);
    EXPECT_TRUE (status.isLinkActive());
    EXPECT_TRUE (status.isLinkUp());

    // Resuming after a drop that happened before the suspension raises it at once.
    status.setMonitoringSuspended (false);
    status.dropLink();
    ASSERT_FALSE (status.isLinkUp());
    status.setMonitoringSuspended (true);
    clock.advance (5000);
    // Resuming also renews the time of the last activity. Otherwise the link would be 5 seconds
    // old here, and the next check would drop it again.
    status.setMonitoringSuspended (false);
    EXPECT_TRUE (status.isLinkActive());
    EXPECT_TRUE (status.isLinkUp());
    EXPECT_TRUE (status.isLinkRecent());
    EXPECT_TRUE (status.isTimerRunning (GuitarStatus::linkWatchdogTimer));
}

TEST_F (GuitarStatusTest, ActivityCountsOnlyOnceTheReceiverIsPresent)
{
    status.setHardwareOwner (true);
    // Activity without a receiver is discarded, not remembered. The link needs the second report
    // below, after the receiver has appeared.
    status.handleDeviceActivity();
    EXPECT_FALSE (status.isLinkActive());
    EXPECT_FALSE (status.isTimerRunning (GuitarStatus::linkWatchdogTimer));

    status.setReceiverConnected (true);
    status.handleDeviceActivity();
    EXPECT_TRUE (status.isLinkActive());
    EXPECT_TRUE (status.isLinkUp());
}

TEST_F (GuitarStatusTest, RestartingTheWatchdogForgetsTheReceiverVersionAndLiveValues)
{
    connectEverything();
    status.setBatteryFromVoltage (90);

    clock.advance (5000);
    // The restart counts as activity: 5 seconds have passed, yet the link is recent again. What
    // was known about the receiver must then be reported anew.
    status.restartLinkWatchdog();

    EXPECT_FALSE (status.findValue ("rxVersionNumber")->isValid());
    EXPECT_FALSE (status.isBatteryValid());
    EXPECT_TRUE (status.isLinkRecent());
    EXPECT_TRUE (status.isTimerRunning (GuitarStatus::linkWatchdogTimer));
}

TEST_F (GuitarStatusTest, LosingTheReceiverOrControllerDropsTheLinkAndVersions)
{
    struct Row { const char* what; std::function<void (GuitarStatus&)> lose; int state; };

    // The rows share one model, and each begins by connecting everything again. The reset must
    // stay last, because the checks after the loop expect neither device to be present.
    const Row rows[] =
    {
        { "receiver unplugged",   [] (GuitarStatus& s) { s.setReceiverConnected (false); },   GuitarStatus::nothingConnected },
        { "controller port gone", [] (GuitarStatus& s) { s.setControllerConnected (false); }, GuitarStatus::receiverOnly },
        { "reset",                [] (GuitarStatus& s) { s.resetConnection(); },              GuitarStatus::nothingConnected },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        connectEverything();
        status.setBatteryFromVoltage (90);

        row.lose (status);

        EXPECT_FALSE (status.isLinkActive());
        EXPECT_FALSE (status.isBatteryValid());
        EXPECT_EQ (status.getControllerVersionText(), "...");
        // Losing only the controller's port makes the receiver's version unknown too, even though
        // the receiver itself stays present and the state is receiverOnly.
        EXPECT_EQ (status.getReceiverVersionText(), "...");
        EXPECT_FALSE (status.isControllerAndReceiverConnected());
        EXPECT_EQ (status.getConnectionState(), row.state);
    }

    EXPECT_FALSE (status.isReceiverPresent());
    EXPECT_FALSE (status.isControllerPresent());
    EXPECT_FALSE (status.isLinkUp());
}

//==============================================================================
TEST_F (GuitarStatusTest, StringNotesEndOnlyWithTheNoteTheStringHolds)
{
    status.handleStringNote (2, 55, true);
    status.setStringBend (2, 1.5f);

    // The string holds 55, so an off for 57 must leave both note and bend alone. Note 55 is the
    // open third string, index 2, hence fret 0.
    status.handleStringNote (2, 57, false);     // another note's off
    int fret = -1;
    float bend = 0;
    EXPECT_TRUE (status.getStringNoteOffset (2, fret));
    EXPECT_EQ (fret, 0);
    EXPECT_TRUE (status.getStringBend (2, bend));
    EXPECT_FLOAT_EQ (bend, 1.5f);

    status.handleStringNote (2, 55, false);
    EXPECT_FALSE (status.getStringNoteOffset (2, fret));
    // Ending the note sets the bend back to 0, so the next note on this string does not start out
    // bent.
    EXPECT_TRUE (status.getStringBend (2, bend));
    EXPECT_FLOAT_EQ (bend, 0.0f);

    // Strings beyond the sixth are ignored.
    status.handleStringNote (6, 40, true);
    status.handleStringNote (-1, 40, true);
    for (int s = 0; s < GuitarStatus::getStringCount(); ++s)
        EXPECT_FALSE (status.getStringNoteOffset (s, fret)) << s;

    EXPECT_FALSE (status.getStringBend (6, bend));
    EXPECT_FALSE (status.getStringNoteOffset (6, fret));

    // A released note ends on the first string that holds it.
    status.handleStringNote (4, 50, true);
    status.handleStringNote (3, 50, true);
    status.releaseNote (50);
    EXPECT_TRUE (status.getStringNoteOffset (4, fret));
    EXPECT_FALSE (status.getStringNoteOffset (3, fret));
    // No string holds 77, so this release changes nothing.
    status.releaseNote (77);
    EXPECT_TRUE (status.getStringNoteOffset (4, fret));
}

TEST_F (GuitarStatusTest, BendsGoToTheFirstSoundingStringOrStringZero)
{
    float bend = 0;
    // With no note sounding the bend goes to string 0 and is not lost.
    status.setBendOnSoundingString (0.5f);
    EXPECT_TRUE (status.getStringBend (0, bend));
    EXPECT_FLOAT_EQ (bend, 0.5f);

    status.handleStringNote (3, 52, true);
    status.handleStringNote (5, 42, true);
    // Strings 3 and 5 both sound, and the lower index takes the bend while the other stays at 0.
    status.setBendOnSoundingString (-2.0f);
    EXPECT_TRUE (status.getStringBend (3, bend));
    EXPECT_FLOAT_EQ (bend, -2.0f);
    EXPECT_TRUE (status.getStringBend (5, bend));
    EXPECT_FLOAT_EQ (bend, 0.0f);
}

TEST_F (GuitarStatusTest, StringLevelsCarryTheStringInTheHighNibbleAndPlaceThePendingNote)
{
    BroadcastLog log (status);

    status.setPendingStringNote (52);
    status.setStringLevel (0x20);               // level 0: the note waits
    EXPECT_EQ (status.getPendingStringNote(), 52);

    // 0x25 splits into string 2 and level 5. The pending note goes to the first string that
    // reports a level above 0, and is then cleared so that it is placed once.
    status.setStringLevel (0x25);
    int level = -1, fret = -1;
    EXPECT_TRUE (status.getStringLevel (2, level));
    EXPECT_EQ (level, 5);
    EXPECT_TRUE (status.getStringNoteOffset (2, fret));
    // Note 52 lies three semitones below the open string's 55, and the offset is given as -3
    // without being held at 0.
    EXPECT_EQ (fret, 52 - 55);
    EXPECT_EQ (status.getPendingStringNote(), -1);

    // A level for a string that does not exist still uses up the pending note.
    status.setPendingStringNote (60);
    // 0x73 names string 7 with level 3. String 2 is left out of the loop below because it still
    // holds the note placed above.
    status.setStringLevel (0x73);
    EXPECT_EQ (status.getPendingStringNote(), -1);
    for (int s : { 0, 1, 3, 4, 5 })
        EXPECT_FALSE (status.getStringNoteOffset (s, fret)) << s;

    EXPECT_FALSE (status.getStringLevel (6, level));
    // The variable held 5 from the earlier read, so the getter writes -1 when it answers false.
    EXPECT_EQ (level, -1);
    EXPECT_EQ (log.take(), std::set<int> ({ 1 }));
}

TEST_F (GuitarStatusTest, FretOffsetsAllowForTheOpenTuning)
{
    struct Row { int string; int note; int tuningForm; int fret; };

    // Tuning device forms: value + 8 for high E, + 88 for low E, + 56 for D.
    const Row rows[] =
    {
        { 0, 64, 8, 0 },   { 0, 69, 8, 5 },   { 0, 66, 10, 0 },   { 0, 60, 4, 0 },
        { 5, 40, 88, 0 },  { 5, 38, 86, -0 }, { 5, 52, 88, 12 },
        { 3, 50, 56, 0 },  { 3, 57, 61, 2 },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.string) + " " + juce::String (row.note));
        // The settings are listed in string order, from high E at index 0 to low E at index 5, so
        // that the row's string number picks its own tuning.
        const GlobalSettings::Global tuning[] = { GlobalSettings::openTuningHighE, GlobalSettings::openTuningB,
                                                  GlobalSettings::openTuningG, GlobalSettings::openTuningD,
                                                  GlobalSettings::openTuningA, GlobalSettings::openTuningLowE };
        globals.getGlobal (tuning[row.string]).setFromDevice (row.tuningForm, false);
        status.handleStringNote (row.string, row.note, true);

        int fret = -99;
        EXPECT_TRUE (status.getStringNoteOffset (row.string, fret));
        EXPECT_EQ (fret, row.fret);
    }

    // Without an open tuning (or global settings) standard tuning counts.
    GuitarStatus standalone;
    // The open second string is 59, so note 62 gives fret 3 with no settings to ask.
    standalone.handleStringNote (1, 62, true);
    int fret = -99;
    EXPECT_TRUE (standalone.getStringNoteOffset (1, fret));
    EXPECT_EQ (fret, 3);

    // The rows have left string 0 four semitones down and string 3 five up, yet E and D are
    // expected. These names are those of standard tuning and do not follow the open tuning.
    const char* names[] = { "E", "B", "G", "D", "A", "E" };
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ (status.getOpenStringNoteName (s), names[s]);
    EXPECT_EQ (status.getOpenStringNoteName (6), "");
}

TEST_F (GuitarStatusTest, MixSwitchListenersHearTheStoredState)
{
    MixSwitchRecorder once, twice;
    status.addMixSwitchListener (&once);
    status.addMixSwitchListener (&twice);
    // A second registration is kept, so this listener is told twice for each call.
    status.addMixSwitchListener (&twice);
    BroadcastLog log (status);

    status.setGuitarState (2);
    status.setGuitarState (7);                  // ignored: the stored 2 is told again
    status.setGuitarState (-1);
    EXPECT_EQ (status.getGuitarState(), 2);
    EXPECT_EQ (once.told, std::vector<int> ({ 2, 2, 2 }));
    EXPECT_EQ (twice.told, std::vector<int> ({ 2, 2, 2, 2, 2, 2 }));
    EXPECT_EQ (log.take(), std::set<int> ({ 2 }));

    // One removal ends both registrations: the count stays at 6 after the next state.
    status.removeMixSwitchListener (&twice);
    status.setGuitarState (3);
    EXPECT_EQ (once.told.back(), 3);
    EXPECT_EQ (twice.told.size(), 6u);
    // The recorders are locals and the model outlives them, so they have to be removed before the
    // test returns.
    status.removeMixSwitchListener (&once);
}

TEST_F (GuitarStatusTest, TrafficFlashLightsOnceUntilItsTimerEnds)
{
    BroadcastLog log (status);

    status.flashMidiTraffic();
    EXPECT_EQ (valueOf (status, "midiTraffic"), 1);
    EXPECT_TRUE (status.isTimerRunning (GuitarStatus::trafficTimer));
    EXPECT_EQ (status.getTimerInterval (GuitarStatus::trafficTimer), 250);
    EXPECT_EQ (log.take(), std::set<int> ({ 8 }));

    status.flashMidiTraffic();                  // already lit: nothing
    EXPECT_TRUE (log.take().empty());

    // Calling the callback by hand puts the light out without waiting 250 ms, and it must also
    // stop the timer.
    status.timerCallback (GuitarStatus::trafficTimer);
    EXPECT_EQ (valueOf (status, "midiTraffic"), 0);
    EXPECT_FALSE (status.isTimerRunning (GuitarStatus::trafficTimer));
    EXPECT_EQ (log.take(), std::set<int> ({ 8 }));

    // The real timer puts it out as well.
    status.flashMidiTraffic();
    EXPECT_TRUE (pumpUntil ([this] { return valueOf (status, "midiTraffic") == 0; }));
}

TEST_F (GuitarStatusTest, VolumeReportsAreClampedAndAnnounced)
{
    BroadcastLog log (status);
    int volume = -1;
    EXPECT_FALSE (status.getVolumeValue (volume));

    // Only the first entry names the pair type, and the others take it from there. Reports are
    // held to 0..127, so 300 gives 127 and -4 gives 0. A report of 0 is a valid volume, unlike the
    // unreported state before.
    for (auto [report, expected] : { std::pair { 100, 100 }, { 0, 0 }, { 300, 127 }, { -4, 0 } })
    {
        status.setVolumeValue (report);
        EXPECT_TRUE (status.getVolumeValue (volume));
        EXPECT_EQ (volume, expected);
    }

    EXPECT_EQ (log.take(), std::set<int> ({ 5 }));
}

TEST_F (GuitarStatusTest, ReportsFromAnotherThreadAreAnnouncedOnTheMessageThread)
{
    // The clock stands still throughout, so the watchdog cannot drop the link however long the two
    // loops take.
    connectEverything();
    BroadcastLog log (status);

    std::thread input ([this]
    {
        for (int i = 0; i < 2000; ++i)
        {
            status.handleDeviceActivity();
            status.setTunerNote (67 + i % 12);
            status.setTunerValue (i % 128);
            // The string, 0 to 5, goes in the high nibble and the level, 0 to 15, in the low one.
            status.setStringLevel (((i % 6) << 4) | (i % 16));
            // The parity of i decides both the string and on or off, so strings 0, 2 and 4 get
            // note-ons while 1, 3 and 5 get note-offs.
            status.handleStringNote (i % 6, 40 + i % 30, i % 2 == 0);
            status.setBatteryFromVoltage (41 + i % 60);
            status.flashMidiTraffic();
        }
    });

    // Meanwhile the message thread reads everything it shows.
    for (int i = 0; i < 2000; ++i)
    {
        int out = 0;
        float bend = 0;
        status.getTunerNoteName();
        status.getTunerCents();
        status.getStringLevel (i % 6, out);
        status.getStringBend (i % 6, bend);
        status.getStringNoteOffset (i % 6, out);
        status.getBattery (out);
        // None of the reports sent by the other thread may disturb the connection state, not even
        // for a moment.
        EXPECT_EQ (status.getConnectionState(), GuitarStatus::linkUpWithController);
    }

    // The thread uses the fixture's model, and the last note can be judged only once it has
    // finished.
    input.join();

    EXPECT_TRUE (pumpUntil ([&] { return log.heard.count (0) && log.heard.count (1) && log.heard.count (6); }));
    EXPECT_TRUE (log.onMessageThread);
    // The last report is 67 + 1999 % 12 = 74, which reads back as note 7.
    EXPECT_EQ (status.getTunerNote(), (1999 % 12));
    EXPECT_TRUE (status.isLinkActive());
}
