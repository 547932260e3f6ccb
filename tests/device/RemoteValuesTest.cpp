/*
 * Pins down how the value classes convert, hold back, validate and announce numbers exchanged with
 * a device. A report arrives in device form, which is the value plus an offset, and is turned into
 * a value before listeners are told. A change made locally opens a window of one second in which
 * reports are kept aside instead of applied, so a manual clock drives those tests. Tables of
 * factories run the same checks over several classes, while the remaining tests deal with
 * listeners, proxies and copies.
 */
#include <gtest/gtest.h>

#include "support/ManualClock.h"
#include "device/values/RemoteInt16ReadOnly.h"
#include "device/values/RemoteIntEightBit.h"
#include "device/values/RemoteSoundIntEightBit.h"

#include <functional>
#include <memory>

namespace
{
    // Remembers who notified it, in order. onChange runs inside the notification, which lets a
    // test change the listener list while it is being walked.
    struct RecordingListener : public IZDataUpdates
    {
        void valueChanged (ZIntWithValid& v) override
        {
            told.push_back (&v);

            if (onChange)
                onChange (v);
        }

        std::vector<ZIntWithValid*> told;
        std::function<void (ZIntWithValid&)> onChange;
    };

    // A name for the trace and a factory, so that each round starts with a fresh value of its
    // class.
    struct Kind
    {
        const char* name;
        std::function<std::unique_ptr<ZIntWithValid>()> make;
    };

    // Every kind, built with value 0, offset 10 and range 0..127 (invalid).
    const Kind allKinds[] =
    {
        { "ZIntWithValid",          [] { auto v = std::make_unique<ZIntWithValid> (0, 10); v->invalidate(); return v; } },
        { "RemoteIntReadOnly",      [] { return std::make_unique<RemoteIntReadOnly> ("k", nullptr, "", 0, 10); } },
        { "RemoteInt16ReadOnly",    [] { return std::make_unique<RemoteInt16ReadOnly> ("k", nullptr, "", 0, 10); } },
        { "RemoteInt",              [] { return std::make_unique<RemoteInt> (0, 10, 64); } },
        { "RemoteIntEightBit",      [] { return std::make_unique<RemoteIntEightBit> (0, 10, 61, 62); } },
        { "RemoteSoundIntEightBit", [] { return std::make_unique<RemoteSoundIntEightBit> ("volume", nullptr, "sound1", 0, 10, 45, 46, 1); } },
    };
}

// Follows one value through the whole window: a local change, a report inside it, a report after
// it, and a second local change.
TEST (RemoteValues, ReportWithinOneSecondOfALocalChangeIsDroppedForEveryKind)
{
    for (auto& kind : allKinds)
    {
        SCOPED_TRACE (kind.name);
        ManualClock clock;
        auto value = kind.make();
        RecordingListener listener;
        value->addListener (&listener);

        // The flag true marks a local change. The number is in device form, so 30 with offset 10
        // gives the value 20.
        EXPECT_TRUE (value->setFromDevice (30, true));     // local change: applied, window opens
        EXPECT_EQ (value->getValue(), 20);
        EXPECT_EQ (value->getHoldBackUntilMs(), clock.currentTimeMillis() + 1000);
        listener.told.clear();

        clock.advance (999);
        // At 999 ms the window is still open: the report is refused, listeners hear nothing, and
        // 50 is kept in device form as the pending value.
        EXPECT_FALSE (value->setFromDevice (50, false));
        EXPECT_EQ (value->getValue(), 20);
        EXPECT_EQ (value->getPendingDeviceValue(), 50);
        EXPECT_TRUE (listener.told.empty());

        clock.advance (1);                                 // window over: the held report stays unapplied
        EXPECT_EQ (value->getValue(), 20);
        // At exactly 1000 ms the window is closed, so this report is applied as 60 - 10 = 50. The
        // 50 held earlier was a device form and would have given 40.
        EXPECT_TRUE (value->setFromDevice (60, false));
        EXPECT_EQ (value->getValue(), 50);
        EXPECT_EQ (listener.told.size(), 1u);

        clock.advance (100);                               // a further local change reopens the window
        value->setFromDevice (40, true);
        clock.advance (500);
        // 500 ms into the new window the report is refused, and the value stays at 40 - 10 = 30.
        EXPECT_FALSE (value->setFromDevice (70, false));
        EXPECT_EQ (value->getValue(), 30);
    }
}

// The window depends on local changes, not on how closely reports follow each other: two at the
// same moment are both applied. A pending value of -1 means that none is held.
TEST (RemoteValues, ReportsWithoutLocalChangeAreNeverHeldBack)
{
    ManualClock clock;
    RemoteInt value (0, 0, 64);

    EXPECT_TRUE (value.setFromDevice (5, false));
    EXPECT_TRUE (value.setFromDevice (6, false));
    EXPECT_EQ (value.getValue(), 6);
    EXPECT_EQ (value.getPendingDeviceValue(), -1);
}

TEST (RemoteValues, DeviceFormsOffsetsAndMasks)
{
    // deviceForm is what the device reports, value what must be stored, and masked what
    // getDeviceValue() must give back after adding the offset and dropping surplus bits.
    struct Case { const char* what; std::function<std::unique_ptr<ZIntWithValid>()> make; int deviceForm; int value; int masked; };

    // Above the range, a read-only 120 is clamped to 90 and stored as 90 - 64 = 26; below it, 3
    // becomes 10 and then 10 - 5 = 5. A writable 0x4f is 79, and 79 - 63 = 16. Masking affects
    // only the way back: 200 is stored whole, but its device form is 200 & 0x7f = 72, and 300 in
    // eight bits gives 44.
    const Case cases[] =
    {
        // Read-only kinds clamp the device form to the range before removing the offset.
        { "read-only in range",     [] { return std::make_unique<RemoteIntReadOnly> ("", nullptr, "", 0, 64); },   100, 36, 100 },
        { "read-only above range",  [] { auto v = std::make_unique<RemoteIntReadOnly> ("", nullptr, "", 0, 64); v->setRange (0, 90); return v; }, 120, 26, 90 },
        { "read-only below range",  [] { auto v = std::make_unique<RemoteIntReadOnly> ("", nullptr, "", 0, 5); v->setRange (10, 99); return v; }, 3, 5, 10 },
        { "plain clamps too",       [] { auto v = std::make_unique<ZIntWithValid>(); v->setRange (0, 24); return v; }, 30, 24, 24 },
        // Writable kinds apply the report unclamped.
        { "writable above range",   [] { auto v = std::make_unique<RemoteInt> (0, 0, 64); v->setRange (0, 24); return v; }, 30, 30, 30 },
        { "packed sensitivity",     [] { auto v = std::make_unique<RemoteInt> (0, 63, 60); v->setRange (1, 16); return v; }, 0x4f, 16, 0x4f },
        { "negative offset",        [] { auto v = std::make_unique<RemoteInt> (0, -1, 60); v->setRange (1, 16); return v; }, 4, 5, 4 },
        // The device form keeps 7 bits, 8 for the eight-bit kind, 0xff7f for the 16-bit one.
        { "seven bits",             [] { return std::make_unique<RemoteInt> (0, 0, 64); }, 200, 200, 200 & 0x7f },
        { "eight bits",             [] { return std::make_unique<RemoteIntEightBit> (0, 99, 61, 62); }, 139, 40, 139 },
        { "eight bits masked",      [] { return std::make_unique<RemoteIntEightBit> (0, 0, 61, 62); }, 300, 300, 300 & 0xff },
        { "sixteen bits",           [] { auto v = std::make_unique<RemoteInt16ReadOnly> ("", nullptr, "", 0, 0); v->setRange (0, 32767); return v; }, 0x2fff, 0x2fff, 0x2f7f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto value = c.make();
        EXPECT_TRUE (value->setFromDevice (c.deviceForm, false));
        EXPECT_TRUE (value->isValid());
        EXPECT_EQ (value->getValue(), c.value);
        EXPECT_EQ (value->getDeviceValue(), c.masked);
    }
}

TEST (RemoteValues, SetClampedWorksOnDeviceForms)
{
    RemoteIntReadOnly value ("tunerValue", nullptr, "", 64, 64);
    value.setRange (0, 100);

    // The limit applies to the device form: 127 is clamped to 100, and 100 - 64 = 36. Clamping
    // after removing the offset would have stored 63.
    EXPECT_TRUE (value.setClamped (127));
    EXPECT_EQ (value.getValue(), 36);
    EXPECT_FALSE (value.setClamped (110));    // clamps to the same value
    EXPECT_EQ (value.getOffset(), 64);
}

// setValue() notifies even if the number is the same, whereas setIfChanged() does so only for a
// new number or an invalid value. The running count shows which calls were announced.
TEST (RemoteValues, SetValueAndSetIfChangedNotifyRules)
{
    RemoteInt value (7, 0, 64);
    RecordingListener listener;
    value.addListener (&listener);

    // Without a channel a writable value behaves as a plain one: set, validate, notify.
    EXPECT_FALSE (value.isValid());
    value.setValue (7);
    EXPECT_TRUE (value.isValid());
    value.setValue (7);
    EXPECT_EQ (listener.told.size(), 2u);

    EXPECT_FALSE (value.setIfChanged (7));
    EXPECT_EQ (listener.told.size(), 2u);
    EXPECT_TRUE (value.setIfChanged (8));
    EXPECT_EQ (listener.told.size(), 3u);

    EXPECT_TRUE (value.invalidate());
    // Already invalid, so it returns false and tells nobody; the count rises by one for the two
    // calls together.
    EXPECT_FALSE (value.invalidate());
    EXPECT_EQ (listener.told.size(), 4u);

    // On an invalid value even the same number sets, validates and notifies.
    EXPECT_TRUE (value.setIfChanged (8));
    EXPECT_TRUE (value.isValid());
    EXPECT_EQ (listener.told.size(), 5u);
}

// A report also moves the requested value, so that it does not stay at an older number than the
// one the device has confirmed.
TEST (RemoteValues, ReportsRefreshTheRequestedValueOfWritableKinds)
{
    RemoteInt value (3, 0, 64);
    EXPECT_EQ (value.getRequestedValue(), 3);

    value.setFromDevice (12, false);
    EXPECT_EQ (value.getRequestedValue(), 12);

    value.setFromDevice (12, false);                  // unchanged, still synced
    EXPECT_EQ (value.getRequestedValue(), 12);
}

// Changes the listener list from inside a notification and checks that the listeners still
// registered are each told once.
TEST (RemoteValues, ListenersAreHeldOnceAndMayLeaveWhileBeingTold)
{
    ZIntWithValid value;
    RecordingListener first, second, third;

    value.addListener (&first);
    // Adding the same listener again has no effect: first is told once by the setValue() below.
    value.addListener (&first);
    value.addListener (&second);
    value.addListener (&third);

    // Removes itself during its own call. The list shrinks under the running notification, and
    // second and third must still get their turn.
    first.onChange = [&] (ZIntWithValid& v) { v.removeListener (&first); };
    value.setValue (1);

    EXPECT_EQ (first.told.size(), 1u);
    EXPECT_EQ (second.told.size(), 1u);
    EXPECT_EQ (third.told.size(), 1u);

    // A listener removing one that has not been told yet spares the rest.
    second.onChange = [&] (ZIntWithValid& v) { v.removeListener (&third); };
    RecordingListener fourth;
    value.addListener (&fourth);
    // first has left, second removes third before its turn, and fourth comes after the gap. So
    // second and fourth are told, while third stays at one.
    value.setValue (2);

    EXPECT_EQ (first.told.size(), 1u);
    EXPECT_EQ (second.told.size(), 2u);
    EXPECT_EQ (third.told.size(), 1u);
    EXPECT_EQ (fourth.told.size(), 1u);

    value.removeListener (&second);
    value.removeListener (&fourth);
    value.setValue (3);
    EXPECT_EQ (second.told.size(), 2u);
    EXPECT_EQ (fourth.told.size(), 1u);
}

TEST (RemoteValues, ProxiesStoreAndFormatPlainValuesOnly)
{
    // Plays both proxies at once. Its range of -5 to 5 and its rule that zero is invalid let
    // results from the store be told apart from the value's own.
    struct Store : public IZDataProxy, public IZDataFormatProxy
    {
        int getMin (ZIntWithValid&) override            { return -5; }
        int getMax (ZIntWithValid&) override            { return 5; }
        int getValue (ZIntWithValid&) override          { return stored; }
        void setValue (ZIntWithValid&, int v) override  { stored = v; }
        bool isValid (ZIntWithValid&) override          { return stored != 0; }
        // Asks the value and not the store, so a remote value is formatted with its own number
        // even though this object is its proxy.
        juce::String formatValue (ZIntWithValid& v) override { return "#" + juce::String (v.getValue()); }
        int stored = 0;
    } store;

    ZIntWithValid plain;
    plain.setProxy (&store);
    plain.setFormatProxy (&store);
    plain.setValue (3);

    // The number went into the store, and the getters below read number, range and validity from
    // there as well.
    EXPECT_EQ (store.stored, 3);
    EXPECT_EQ (plain.getValue(), 3);
    EXPECT_EQ (plain.getMin(), -5);
    EXPECT_EQ (plain.getMax(), 5);
    EXPECT_TRUE (plain.isValid());
    EXPECT_EQ (plain.toText(), "#3");

    // Remote values keep their own storage; the format proxy still applies.
    RemoteInt remote (9, 1, 64);
    remote.setProxy (&store);
    remote.setValue (4);
    // Still 3: the remote value accepted the proxy but wrote 4 to its own storage.
    EXPECT_EQ (store.stored, 3);
    EXPECT_EQ (remote.getValue(), 4);
    // The text shows the value without its offset; the device form would be 5.
    EXPECT_EQ (remote.toText(), "4");
    remote.setFormatProxy (&store);
    EXPECT_EQ (remote.toText(), "#4");
}

// Contrasts two ways of copying: the plain copy constructor takes over listeners and the open
// window, the constructor with a slot name and a source starts without either.
TEST (RemoteValues, CopyingKeepsListenersAndHoldBackButCopyConstructionFromASourceDoesNot)
{
    ManualClock clock;
    RecordingListener listener;

    RemoteInt source ("transpose", nullptr, "sound1", 0, 24, 44);
    source.setRange (-24, 24);
    // A local change on purpose: it stores 30 - 24 = 6 and opens the window whose copying is
    // tested. The listener is added afterwards and so has heard nothing yet.
    source.setFromDevice (30, true);
    source.addListener (&listener);

    ZIntWithValid plainCopy (source);
    EXPECT_EQ (plainCopy.getValue(), 6);
    EXPECT_EQ (plainCopy.getHoldBackUntilMs(), source.getHoldBackUntilMs());
    plainCopy.setValue (1);
    // The listener was added to source alone, so being told by plainCopy proves that it was copied
    // along.
    EXPECT_EQ (listener.told.size(), 1u);

    RemoteInt copy ("transpose", nullptr, "sound2", source);
    EXPECT_EQ (copy.getName(), "transpose");
    EXPECT_EQ (copy.getSlotName(), "sound2");
    EXPECT_EQ (copy.getValue(), 6);
    EXPECT_TRUE (copy.isValid());
    EXPECT_EQ (copy.getOffset(), 24);
    EXPECT_EQ (copy.getMin(), -24);
    EXPECT_EQ (copy.getMax(), 24);
    EXPECT_EQ (copy.getParameterNumber(), 44);
    EXPECT_EQ (copy.getRequestedValue(), 6);
    EXPECT_EQ (copy.getHoldBackUntilMs(), 0);
    // Accepted although the clock has not moved and the window of source is still open.
    EXPECT_TRUE (copy.setFromDevice (20, false));      // not held back
    copy.setValue (2);
    // Still the one notification from plainCopy, so neither the report nor setValue() on this copy
    // reached the listener.
    EXPECT_EQ (listener.told.size(), 1u);
}
