// What the processor's context shows through the registered user-interface
// controller, by the names the views use, and the controller debugger's road
// into the parameter reports.
#include "support/ProcessorWireFixture.h"

#include "support/ScriptedPresenter.h"
#include "device/models/HardwareParameters.h"

#include "base/KVUIController.h"

#include <thread>

namespace
{
    /** Writes down every call and the thread it came on. */
    struct RecordingController : KVUIController
    {
        void setStatusText (const juce::String& t) override          { add ("status " + t); }
        void showAlert (const juce::String& m, const juce::String& t, const juce::String& b,
                        const juce::String& w, juce::Colour c) override
        {
            // The colour is written with its alpha, so opaque red reads FFFF0000. Joining all
            // arguments into one line lets a whole call be compared as text.
            add ("alert " + m + "|" + t + "|" + b + "|" + w + "|" + c.toDisplayString (true));
        }
        void showProgressAlert (const juce::String& m, const juce::String& t, const juce::String& b,
                                const juce::String& w, juce::Colour c, int max) override
        {
            add ("progress " + m + "|" + t + "|" + b + "|" + w + "|" + c.toDisplayString (true) + "|" + juce::String (max));
        }
        void closeAlert() override                                   { add ("close"); }
        void setAlertProgress (int v) override                       { add ("value " + juce::String (v)); }
        void addAlertMessage (const juce::String& t) override        { add ("line " + t); }

        void add (const juce::String& call)
        {
            calls.add (call);
            // Once false it stays false, so one call on a wrong thread is enough to fail the test.
            // It is also true when no call came at all, so it means something only beside a check
            // of the calls.
            allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        }

        juce::StringArray calls;
        bool allOnMessageThread = true;
    };

    /** The views' calls, in a fixed order. */
    void callEveryForwarder (KVContext& context, int step = 0)
    {
        // The step number goes into the texts and the progress value, so calls from different
        // rounds can be told apart and their order checked.
        const auto n = juce::String (step);
        context.log ("status " + n);
        context.showAlert ("Could not copy hardware patch", "Patch Copy", "Ok", "closeAlert", juce::Colour (0xffff0000));
        context.showProgressAlert ("Please wait..", "Duplicating patch", "Close", "closeAlert", juce::Colour (0xff008000), 1);
        context.setAlertProgress (step);
        context.addAlertMessage ("line " + n);
        // The number passed here does not reach the controller, whose closeAlert() takes no
        // argument. The recorder notes a plain close.
        context.closeAlert (42);
        // Shows up at the controller as a status text, the seventh and last line of the expected
        // list.
        context.allNotesOff();
    }

    juce::StringArray expectedCalls (int step = 0)
    {
        const auto n = juce::String (step);
        // Must stay in step with callEveryForwarder(), one line per call in the same order. The
        // recorder puts its own word first, so status 7 is expected as "status status 7".
        return { "status status " + n,
                 "alert Could not copy hardware patch|Patch Copy|Ok|closeAlert|FFFF0000",
                 "progress Please wait..|Duplicating patch|Close|closeAlert|FF008000|1",
                 "value " + n,
                 "line line " + n,
                 "close",
                 "status Sending OFF to all notes.." };
    }

    struct RecordingCommandListener : IKVControllerCommandListener
    {
        void parameterReported (int parameter, int value, bool isReply) override
        {
            reports.push_back ({ parameter, value, isReply });
        }

        struct Report { int parameter, value; bool isReply; };
        std::vector<Report> reports;
    };
}

class ContextForwardersTest : public ProcessorWireFixture {};

TEST_F (ContextForwardersTest, ViewsCallsReachTheRegisteredControllerInOrderAndNothingWithoutOne)
{
    // Without a controller nothing is shown; the alert still reaches the user
    // through the presenter, which the processor keeps for that case.
    ScriptedPresenter presenter;
    callEveryForwarder (p());
    // One question from seven calls: showAlert() alone falls back to the presenter, while the
    // progress alert and the rest are dropped.
    EXPECT_EQ (presenter.questions.size(), 1u);

    RecordingController controller;
    p().setListener (&controller);
    callEveryForwarder (p(), 7);
    // The controller is a local and is destroyed before the fixture's processor, so it has to be
    // taken out before the test ends.
    p().setListener (nullptr);

    EXPECT_EQ (controller.calls.joinIntoString ("\n"), expectedCalls (7).joinIntoString ("\n"));
    EXPECT_TRUE (controller.allOnMessageThread);
    // Still one: with a controller registered the alert goes there and is not shown a second time
    // by the presenter.
    EXPECT_EQ (presenter.questions.size(), 1u);
    EXPECT_TRUE (p().isAllNotesOffRequested());

    callEveryForwarder (p());
    EXPECT_EQ (controller.calls.size(), expectedCalls().size());
}

TEST_F (ContextForwardersTest, StatusTextsAndAlertLinesGoToTheCommunicationLogWhileItIsOn)
{
    RecordingController controller;
    p().setListener (&controller);

    p().log ("before");
    playModel().getComLog().setEnabled (true);
    // Counted after switching the log on, so that entries already present by then are left out of
    // the comparison.
    const auto entriesAtStart = playModel().getComLog().getEntries().size();

    p().log ("status while on");
    p().addAlertMessage ("line while on");
    // A progress value is not text and leaves no entry, which is why two entries are expected from
    // three calls.
    p().setAlertProgress (3);

    auto entries = playModel().getComLog().getEntries();
    entries.removeRange (0, entriesAtStart);
    ASSERT_EQ (entries.size(), 2);
    // Just the end is compared, leaving room for whatever the log puts in front of the text.
    EXPECT_TRUE (entries[0].endsWith ("status while on"));
    EXPECT_TRUE (entries[1].endsWith ("line while on"));
    EXPECT_FALSE (playModel().getComLog().getJoinedText().contains ("before"));

    p().setListener (nullptr);
}

TEST_F (ContextForwardersTest, CallsFromOtherThreadsArePostedToTheMessageThreadInOrder)
{
    RecordingController controller;
    p().setListener (&controller);

    std::thread worker ([this]
    {
        for (int step = 0; step < 3; ++step)
            callEveryForwarder (p(), step);
    });
    // The test itself runs on the message thread, so this join returns only because the forwarders
    // post and do not wait for delivery. A forwarder that waited would hang here.
    worker.join();

    EXPECT_TRUE (controller.calls.isEmpty());   // nothing ran on the worker
    // Three rounds of seven calls make 21.
    ASSERT_TRUE (pumpUntil ([&] { return controller.calls.size() >= 21; }));

    juce::StringArray expected;
    for (int step = 0; step < 3; ++step)
        expected.addArray (expectedCalls (step));

    EXPECT_EQ (controller.calls.joinIntoString ("\n"), expected.joinIntoString ("\n"));
    EXPECT_TRUE (controller.allOnMessageThread);
    p().setListener (nullptr);
}

TEST_F (ContextForwardersTest, APostedCallFindsNoControllerOnceItHasGone)
{
    ScriptedPresenter presenter;
    RecordingController controller;
    p().setListener (&controller);

    std::thread worker ([this]
    {
        p().log ("late");
        p().setAlertProgress (1);
    });
    worker.join();

    // The calls are queued by now but not delivered. The controller is looked up on delivery, not
    // on posting, so removing it here is enough to keep them from reaching it.
    p().setListener (nullptr);
    pumpMessages (50);
    EXPECT_TRUE (controller.calls.isEmpty());

    // And a posted call that outlives the processor touches nothing.
    std::thread another ([this] { p().closeAlert(); p().log ("after"); });
    another.join();
    // The processor goes while two calls are still queued, and pumping afterwards delivers them.
    // They must notice that it is gone. The controller was already taken out, so the point is that
    // delivery does no harm, more than the empty list.
    processor = nullptr;
    pumpMessages (50);
    EXPECT_TRUE (controller.calls.isEmpty());
}

TEST_F (ContextForwardersTest, TheCommandListenerHearsEveryParameterReportFirst)
{
    RecordingCommandListener listener;
    p().setControllerCommandListener (&listener);

    simulator.receiver.reportParameter (HardwareParameter::EDG_SENS, 37);
    simulator.receiver.reportParameter (5, 2);
    // One block is enough to read both reports, and they reach the listener in the order they were
    // sent.
    block();

    ASSERT_EQ (listener.reports.size(), 2u);
    EXPECT_EQ (listener.reports[0].parameter, (int) HardwareParameter::EDG_SENS);
    EXPECT_EQ (listener.reports[0].value, 37);
    EXPECT_EQ (listener.reports[1].parameter, 5);
    EXPECT_EQ (listener.reports[1].value, 2);

    // Taken out before the local listener is destroyed. The report of 5 := 3 that follows is read
    // by a block as before, but the count stays at two.
    p().setControllerCommandListener (nullptr);
    simulator.receiver.reportParameter (5, 3);
    block();
    EXPECT_EQ (listener.reports.size(), 2u);
}
