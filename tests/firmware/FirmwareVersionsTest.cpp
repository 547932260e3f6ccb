// The updater's version decisions as tables: whether an update is needed,
// which one job a pass queues, how the pending update is described, and
// which devices fail the check after an update.
#include "firmware/FirmwareVersions.h"

#include <gtest/gtest.h>

using namespace FirmwareVersions;
using Edition = ReceiverEdition;

namespace
{
    /** A receiver of that edition with those versions (0: not valid), no foot controller. */
    VersionReport receiver (Edition edition, int rx, int tx, bool rxInBootloader = false)
    {
        // Fields not set here keep the defaults of VersionReport. The helpers below take the
        // report by value and return the changed copy, so they can be nested freely and no row
        // affects another.
        VersionReport r;
        r.hasStatusModel = true;
        r.edition = edition;
        r.receiverVersion = rx;
        r.controllerVersion = tx;
        r.receiverInBootloader = rxInBootloader;
        return r;
    }

    // 188 stands for 1.88 and 282 for 2.82, the versions the tables treat as up to date for the
    // standard edition. When newer images are carried, this line and the expected texts and
    // numbers below have to move together.
    VersionReport current()     { return receiver (Edition::standard, 188, 282); }

    /** Adds a foot controller with both ports open. */
    VersionReport withRk4 (VersionReport r, int major, int minor, bool inBootloader = false,
                           int bootMajor = 1, int bootMinor = 76)
    {
        // The text is plain concatenation without padding, so 1 and 13 give "1.13", and a
        // bootloader report with -1 and -1 gives "-1.-1".
        r.hasFootControllerChannel = true;
        r.footControllerPortsOpen = true;
        r.firmwareMajor = major;
        r.firmwareMinor = minor;
        r.bootloaderMajor = bootMajor;
        r.bootloaderMinor = bootMinor;
        r.footControllerInBootloader = inBootloader;
        r.footControllerVersionText = juce::String (major) + "." + juce::String (minor);
        return r;
    }

    // The ports are open but the firmware and bootloader versions are all 0. The receiver is
    // deliberately outdated at 180, so a row using this report shows that waiting for the RK-4
    // comes before asking about the receiver.
    VersionReport silentRk4()   { return withRk4 (receiver (Edition::standard, 180, 282), 0, 0, false, 0, 0); }

    // Only the port flag changes. The channel and the versions stay, so an old RK-4 remains
    // visible in the report and the closed ports alone explain the result.
    VersionReport portsClosed (VersionReport r)                 { r.footControllerPortsOpen = false; return r; }
    // 10000 lies above every version in the tables (1.13 is 113), so an image from a file counts
    // as newer even for a current RK-4.
    VersionReport withOverride (VersionReport r)                { r.overrideVersion = 10000; return r; }
    VersionReport forcing (VersionReport r, int target)
    {
        // The numbers are the job targets that chooseJob returns: 0 for the receiver, 3 for the
        // RK-4, 16 for the controller. At most one flag ends up set, and another number clears all
        // three.
        r.forceReceiver = target == 0;
        r.forceFootController = target == 3;
        r.forceController = target == 16;
        return r;
    }
    // The versions are left in place, so an outdated report that decides nothing does so only
    // because the model is missing.
    VersionReport withoutStatusModel (VersionReport r)          { r.hasStatusModel = false; return r; }
}

TEST (FirmwareVersionsTest, InitialDecision)
{
    using D = Decision;

    struct Row { const char* what; VersionReport report; Decision expected; };

    // Version 0 means different things per edition: 188 with 0 decides nothing for the standard
    // receiver, while 113 with 0 asks for Halcyon. An unknown receiver version also stops the
    // standard controller's 2.50 from being offered. A receiver in its bootloader gets a decision
    // of its own, an RK-4 in its bootloader only the ordinary question. The override and forced
    // rows use current versions, so nothing but the override or the flag can cause the question.
    const Row rows[] = {
        { "standard receiver and controller current",        current(),                                      D::nothingToUpdate },
        { "standard receiver at 1.80",                       receiver (Edition::standard, 180, 282),         D::askToUpdate },
        { "standard controller at 2.50",                     receiver (Edition::standard, 188, 250),         D::askToUpdate },
        { "standard: controller not valid decides nothing",  receiver (Edition::standard, 188, 0),           D::nothingToUpdate },
        { "Halcyon: controller not valid is outdated",       receiver (Edition::halcyon, 113, 0),            D::askToUpdate },
        { "Halcyon current",                                 receiver (Edition::halcyon, 113, 162),          D::nothingToUpdate },
        { "Bramble current",                                 receiver (Edition::brambleOrSparrow, 202, 162), D::nothingToUpdate },
        { "Bramble receiver at 2.00",                        receiver (Edition::brambleOrSparrow, 200, 162), D::askToUpdate },
        { "receiver in its bootloader",                      receiver (Edition::standard, 102, 0, true),     D::mandatoryReceiverUpdate },
        { "receiver version unknown",                        receiver (Edition::standard, 0, 250),           D::nothingToUpdate },
        { "no status model",                                 withoutStatusModel (receiver (Edition::standard, 180, 250)), D::nothingToUpdate },
        { "RK-4 that has reported nothing waits",            silentRk4(),                                    D::waitForReport },
        { "RK-4 1.13 and the rest current",                  withRk4 (current(), 1, 13),                     D::nothingToUpdate },
        { "RK-4 1.10",                                       withRk4 (current(), 1, 10),                     D::askToUpdate },
        { "RK-4 in its bootloader",                          withRk4 (current(), -1, -1, true),              D::askToUpdate },
        { "RK-4 with closed ports is not asked",             portsClosed (withRk4 (current(), 1, 10)),       D::nothingToUpdate },
        { "image from a file for a current RK-4",            withOverride (withRk4 (current(), 1, 13)),      D::askToUpdate },
        { "forced receiver, all current",                    forcing (current(), 0),                         D::askToUpdate },
        { "forced controller, all current",                  forcing (current(), 16),                        D::askToUpdate },
    };

    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the row's text
    // tells which one it was.
    for (const auto& row : rows)
        EXPECT_EQ (decide (row.report), row.expected) << row.what;
}

TEST (FirmwareVersionsTest, OnePassQueuesOneJobFootControllerFirst)
{
    using Id = FirmwareImages::Id;

    // The label is compared exactly, including the blanks around " RK-4 " and before "
    // Controller".
    struct Row { const char* what; VersionReport report; int target; const char* label; Id image; };

    // The first two rows are two successive passes: with the RK-4 at 1.10 it goes first, and once
    // it is at 1.13 the same receiver at 1.80 gets its turn. Closed ports skip the RK-4 although
    // it is old. Each edition has its own receiver image, but Halcyon, Bramble and Sparrow share
    // the paired controller image. A forced job picks the same image as an outdated device would.
    const Row rows[] = {
        { "RK-4 and receiver outdated: RK-4 first", withRk4 (receiver (Edition::standard, 180, 282), 1, 10), 3, " RK-4 ", Id::footController },
        { "RK-4 current, receiver outdated",        withRk4 (receiver (Edition::standard, 180, 282), 1, 13), 0, "USB Receiver", Id::standardReceiver },
        { "RK-4 ports closed",                      portsClosed (withRk4 (receiver (Edition::standard, 180, 282), 1, 10)), 0, "USB Receiver", Id::standardReceiver },
        { "Halcyon receiver outdated",              receiver (Edition::halcyon, 100, 162),          0, "USB Receiver", Id::halcyonReceiver },
        { "Bramble receiver outdated",              receiver (Edition::brambleOrSparrow, 200, 162), 0, "USB Receiver", Id::brambleReceiver },
        { "standard controller outdated",           receiver (Edition::standard, 188, 250),         16, " Controller", Id::standardController },
        { "Halcyon controller not reported",        receiver (Edition::halcyon, 113, 0),            16, " Controller", Id::pairedController },
        { "Sparrow controller outdated",            receiver (Edition::brambleOrSparrow, 202, 150), 16, " Controller", Id::pairedController },
        { "forced controller, all current",         forcing (current(), 16),                        16, " Controller", Id::standardController },
        { "forced RK-4, all current",               forcing (withRk4 (current(), 1, 13), 3),        3, " RK-4 ", Id::footController },
    };

    for (const auto& row : rows)
    {
        const auto job = chooseJob (row.report);
        EXPECT_EQ (job.target, row.target) << row.what;
        EXPECT_EQ (job.label, juce::String (row.label)) << row.what;
        EXPECT_EQ (job.image, row.image) << row.what;
    }

    // A target of -1 means there is no job. It cannot be 0, because 0 is the receiver.
    EXPECT_EQ (chooseJob (current()).target, -1);
    // The RK-4 is current here, so the job exists only because of the file, and useOverride tells
    // that its image comes from there.
    EXPECT_TRUE (chooseJob (withOverride (withRk4 (current(), 1, 13))).useOverride);
}

TEST (FirmwareVersionsTest, DescriptionOfThePendingUpdate)
{
    struct Row { VersionReport report; const char* expected; };

    // Versions are written with an unpadded minor part, so 200 reads V2.0 and 202 reads V2.2. The
    // bootloader sentence keeps its own ending before the joining comma, hence the ". , " in the
    // fourth row. A Halcyon controller that reported nothing yields no text although decide asks
    // for it, and a silent RK-4 suppresses even the line for the receiver at 1.80.
    const Row rows[] = {
        { receiver (Edition::standard, 180, 282),                      "Receiver from V1.80 to V1.88" },
        { receiver (Edition::brambleOrSparrow, 200, 162),              "Receiver from V2.0 to V2.2" },
        { receiver (Edition::standard, 188, 250),                      "Controller from V2.50 to V2.82" },
        { receiver (Edition::standard, 188, 250, true),                "Receiver in bootloader mode. , Controller from V2.50 to V2.82" },
        { receiver (Edition::halcyon, 113, 0),                         "" },
        { current(),                                                   "" },
        { withoutStatusModel (receiver (Edition::standard, 180, 282)), "" },
        { withRk4 (current(), -1, -1, true),                           "RK-4 (bootloader)" },
        { withRk4 (current(), 1, 10),                                  "RK-4 V1.10 to V1.13" },
        { withOverride (withRk4 (current(), 1, 13)),                   "RK-4 from V1.13 to file version" },
        { withRk4 (receiver (Edition::standard, 180, 282), 1, 13),     "Receiver from V1.80 to V1.88" },
        { silentRk4(),                                                 "" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (describePendingUpdate (row.report), juce::String (row.expected));
}

TEST (FirmwareVersionsTest, CheckAfterTheUpdate)
{
    // The fields are the expected RK-4, receiver and controller versions, then whether the image
    // came from a file. A 0 means that device was not part of the update and is not checked.
    const Expected all { 113, 188, 282, false };
    const Expected receiverOnly { 0, 188, 0, false };
    // The RK-4's 1.10 is far below 10000, yet the row with this value expects no flag: a file's
    // version is not known, so there is nothing to compare with.
    const Expected fromFile { 10000, 0, 0, true };

    struct Row { const char* what; VersionReport report; Expected expected; int flags; };

    // Each device has its own bit, and failures add up: all three old give 0x1000 | 0x40000 |
    // 0x80000 = 0xc1000. A version of 0 after the reset is no failure, since the device may simply
    // not have reported yet. The bootloader row fits this, because fromParts turns -1 and -1 into
    // 0.
    const Row rows[] = {
        { "everything as expected",             withRk4 (current(), 1, 13),                         all,          0 },
        { "receiver still old",                 receiver (Edition::standard, 180, 282),             all,          0x40000 },
        { "controller still old",               receiver (Edition::standard, 188, 250),             all,          0x80000 },
        { "RK-4 still old",                     withRk4 (current(), 1, 10),                         all,          0x1000 },
        { "all three old",                      withRk4 (receiver (Edition::standard, 180, 250), 1, 10), all,     0x1000 | 0x40000 | 0x80000 },
        { "nothing selected for the controller", receiver (Edition::standard, 188, 250),            receiverOnly, 0 },
        { "image from a file",                  withRk4 (current(), 1, 10),                         fromFile,     0 },
        { "versions not reported after reset",  receiver (Edition::standard, 0, 0),                 all,          0 },
        { "RK-4 in its bootloader reports no version", withRk4 (current(), -1, -1, true),           all,          0 },
    };

    for (const auto& row : rows)
        EXPECT_EQ (checkAfterUpdate (row.report, row.expected), row.flags) << row.what;
}

TEST (FirmwareVersionsTest, VersionsFromPartsAndAsText)
{
    // The major part counts hundreds: 1 * 100 + 88 = 188.
    EXPECT_EQ (fromParts (1, 88), 188);
    // -1 and -1 is how an RK-4 in its bootloader reports its firmware. It becomes 0, the value for
    // "not valid", and not a negative version.
    EXPECT_EQ (fromParts (-1, -1), 0);
    // 202 splits into 2 and 2, and the minor part is not padded. 180 splits into 1 and 80, so its
    // last zero belongs to the number and stays.
    EXPECT_EQ (format (202), "2.2");
    EXPECT_EQ (format (282), "2.82");
    EXPECT_EQ (format (180), "1.80");
}
