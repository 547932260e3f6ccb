/*
 * Checks a text log that stamps its entries, records MIDI traffic and can be saved, copied or
 * switched on for the next start. Status texts pass through the fixture's callback, so an expected
 * list can hold lines that the test did not add itself. Several tests compare the complete entry
 * list, which makes order and surplus entries count too. The clock stands still unless a test
 * advances it, so the expected stamps are fixed numbers.
 */
#include "device/messages/CommunicationLog.h"
#include "base/AppSettings.h"
#include "device/messages/KVSysexMessage.h"
#include "support/KVTestFixture.h"
#include "support/ManualClock.h"

#include <thread>

/** The log with its owner's status line played here as the context plays it:
    every status text is shown and, while the log is on, logged.
*/
class CommunicationLogTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        log.onStatusText = [this] (const juce::String& text)
        {
            shown.add (text);
            // With add instead, a status raised while the log is off would be recorded too, and
            // clearing an off log would leave an entry behind.
            log.addIfOn (text);
        };
    }

    // The log is not handed this clock, yet its stamps follow it. Declared first, the clock is
    // built before the log and destroyed after it.
    ManualClock clock { 1700000000123LL };
    CommunicationLog log;
    juce::StringArray shown;
};

// The log stays off here, yet add records; the two toggle statuses are shown but not logged. A
// stamp is fixed when the entry is added, so later toggles leave earlier entries alone, and a text
// of two lines gets one stamp.
TEST_F (CommunicationLogTest, EntriesCarryTheTimeUntilTimestampsAreSwitchedOff)
{
    EXPECT_FALSE (log.isOn());
    EXPECT_TRUE (log.hasTimestamps());

    log.add ("Fetching patches..");
    clock.advance (5);
    log.add ("line one\nline two");

    log.toggleTimestamps();
    EXPECT_EQ (shown, juce::StringArray ({ "Timestamp in COM log:  OFF" }));
    log.add ("plain");

    log.toggleTimestamps();
    EXPECT_EQ (shown[1], "Timestamp in COM log:  ON");

    EXPECT_EQ (log.getEntries(), juce::StringArray ({ "1700000000123: Fetching patches..",
                                                      "1700000000128: line one\nline two",
                                                      "plain" }));
}

TEST_F (CommunicationLogTest, TrafficIsFormattedOnlyWhileTheLogIsOn)
{
    const juce::uint8 request[] = { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 };
    const auto identityRequest = juce::MidiMessage (request, sizeof (request));
    const juce::uint8 block[] = { 0x00, 0x01, 0x6e, 0x01, 0x01, 0x00, 0x0a };
    KVSysexMessage queued (block, sizeof (block), nullptr, 0x21);

    log.logBytes (identityRequest, "incoming <");
    log.logMessage (&queued, "outgoing >");
    log.addIfOn ("status while off");
    EXPECT_TRUE (log.getEntries().isEmpty());

    log.setEnabled (true);
    log.logBytes (identityRequest, "incoming <");
    // Channels count from 1 here, so channel 8 gives status byte b7; 31 and 10 print as 1f and 0a.
    log.logBytes (juce::MidiMessage::controllerEvent (8, 31, 10), "incoming <");
    log.logMessage (&queued, "outgoing >");
    // A null message adds no entry.
    log.logMessage (nullptr, "outgoing >");

    EXPECT_EQ (log.getEntries(), juce::StringArray ("1700000000123: COM log ON",
                                                    "1700000000123: incoming < f0 7e 7f 06 01 f7",
                                                    "1700000000123: incoming < b7 1f 0a",
                                                    "1700000000123: outgoing > " + queued.toString()));
}

// Enabling a log that is already on repeats both status and report, the status first. "COM log
// OFF" is shown but not logged, because the log is already off when it is raised.
TEST_F (CommunicationLogTest, SwitchingOnAddsTheReportEachTime)
{
    log.systemInfoReport = [] { return juce::String ("System\nreport"); };

    log.setEnabled (true);
    log.setEnabled (true);
    log.toggle();
    EXPECT_FALSE (log.isOn());

    EXPECT_EQ (shown, juce::StringArray ({ "COM log ON", "COM log ON", "COM log OFF" }));
    EXPECT_EQ (log.getEntries(), juce::StringArray ({ "1700000000123: COM log ON",
                                                      "1700000000123: System\nreport",
                                                      "1700000000123: COM log ON",
                                                      "1700000000123: System\nreport" }));
}

TEST_F (CommunicationLogTest, ClearingLeavesOnlyItsOwnStatusWhenOn)
{
    log.add ("old");
    log.clear();
    EXPECT_TRUE (log.getEntries().isEmpty()) << "an off log does not record its own clearing";

    log.setEnabled (true);
    log.add ("older");
    // The entries go first and the status is raised afterwards; in the other order the status
    // would be wiped as well.
    log.clear();
    EXPECT_EQ (log.getEntries(), juce::StringArray ({ "1700000000123: COM log cleared" }));
    EXPECT_EQ (shown.strings.getLast(), "COM log cleared");
}

TEST_F (CommunicationLogTest, AppendsFromSeveralThreadsLoseNothing)
{
    log.setEnabled (true);
    log.clear();

    const auto message = juce::MidiMessage::controllerEvent (8, 31, 10);
    std::thread audio ([&] { for (int i = 0; i < 2000; ++i) log.logBytes (message, "incoming <"); });

    for (int i = 0; i < 2000; ++i)
        log.add ("status " + juce::String (i));

    audio.join();
    // 2000 entries from each thread plus the "COM log cleared" status. The interleaving differs
    // from run to run, so only the count is checked.
    EXPECT_EQ (log.getEntries().size(), 4001);
}

TEST_F (CommunicationLogTest, SavedAndCopiedTextJoinsEntriesWithCrLf)
{
    auto* settings = AppSettings::getInstance();
    settings->setValue ("something", "1");
    ASSERT_TRUE (settings->saveNow());

    log.toggleTimestamps();
    log.add ("first");
    log.add ("second");

    ASSERT_TRUE (log.saveToFile (*settings));

    juce::MemoryBlock written;
    ASSERT_TRUE (userFolder().getChildFile ("log.txt").loadFileAsData (written));
    EXPECT_EQ (written.toString(), "first\r\nsecond");
    EXPECT_EQ (log.getEntries().size(), 2) << "saving keeps the entries";

    log.copyToClipboard();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "first\r\nsecond");
    EXPECT_EQ (shown.strings.getLast(), "COM log copied to clipboard");
}

TEST_F (CommunicationLogTest, AFailedWriteIsReported)
{
    auto* settings = AppSettings::getInstance();
    settings->setValue ("something", "1");
    ASSERT_TRUE (settings->saveNow());

    log.add ("entry");
    // Creating a child turns log.txt into a folder that is not empty, so no file can be written
    // under that name.
    ASSERT_TRUE (userFolder().getChildFile ("log.txt/occupied").create());

    EXPECT_FALSE (log.saveToFile (*settings));
    EXPECT_EQ (log.getEntries().size(), 1);
}

TEST_F (CommunicationLogTest, TheStartSettingLastsOneRun)
{
    auto* settings = AppSettings::getInstance();

    log.applyStartSetting (*settings);
    EXPECT_FALSE (log.isOn());

    log.enableOnNextRestart (*settings);
    EXPECT_EQ (settings->getValue ("EnableComLog"), "True");
    EXPECT_EQ (shown, juce::StringArray ({ "COM log will be enabled on next restart" }));

    // A second log plays the next start. It has no status callback, so switching on must work
    // without one, and reading the setting puts it back to "False".
    CommunicationLog nextRun;
    nextRun.applyStartSetting (*settings);
    EXPECT_TRUE (nextRun.isOn());
    EXPECT_EQ (settings->getValue ("EnableComLog"), "False");
}
