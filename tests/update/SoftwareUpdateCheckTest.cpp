/*
 * Runs the software update check against a local HTTP server, from the link a single document
 * yields up to the background check and the progress window. A typical test scripts the server's
 * reply, lets a fetch run on another thread, then compares the link and whether the server counted
 * as reached. An empty link with the server reached means nothing usable and newer is on offer;
 * with the server not reached, no acceptable document came back. Tests that go through the
 * settings store the server's origin before the check starts, and those with a delegate must pump
 * messages for its callback to arrive.
 */
#include "base/AppSettings.h"
#include "update/SoftwareCheckThread.h"
#include "update/SoftwareCheckThreadWindow.h"
#include "update/SoftwareUpdateCheck.h"
#include "support/KVTestFixture.h"
#include "support/LoopbackHttpServer.h"

namespace
{
    const juce::String documentPath = "/software/korvelline/update_utility.xml";
    // The cases below count 1.1.30 as newer and 1.1.29 as not newer than the running program.
    // Raising the program's version to 1.1.30 or beyond would make this document yield no link and
    // fail the tests that expect one.
    const std::string newerDocument =
        R"(<update><win><installer version="1.1.30" link="https://downloads.example.com/setup-1.1.30.exe"/></win></update>)";

    // Both values go into the XML unescaped, so a quote or ampersand in them would make the
    // document malformed.
    std::string winEntry (const std::string& version, const std::string& link)
    {
        return "<win><installer version=\"" + version + "\" link=\"" + link + "\"/></win>";
    }

    double millisSince (double start)  { return juce::Time::getMillisecondCounterHiRes() - start; }

    // Keeps one entry per call, even for an empty link, so tests can tell "finished without a
    // link" from "not called yet" and can notice a second call.
    struct RecordingDelegate final : public SoftwareCheckThreadDelegate
    {
        void softwareCheckFinished (const juce::String& link) override
        {
            links.add (link);
            // Once a call has come in on another thread this stays false, whatever later calls do.
            allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        }

        juce::StringArray links;
        bool allOnMessageThread = true;
    };

    struct Fetched
    {
        juce::String link;
        bool serverReached;
        double elapsedMs;
    };

    // Blocks until the worker has ended, which makes the captured references safe and the result
    // complete on return. The reached flag starts as true, so a test that expects false proves the
    // fetch really wrote it.
    Fetched fetchOnWorker (const juce::URL& address, int timeoutMs)
    {
        // Requests never run on the message thread, so the tests make theirs elsewhere too.
        Fetched result { {}, true, 0 };
        auto start = juce::Time::getMillisecondCounterHiRes();
        std::thread worker ([&] { result.link = fetchUpdateLink (address, result.serverReached, timeoutMs); });
        worker.join();
        result.elapsedMs = millisSince (start);
        return result;
    }
}

// GoogleTest builds a new fixture for each test, so scripted replies and recorded request lines
// don't carry over from one test to the next.
class SoftwareUpdateCheckTest : public KVTestFixture
{
protected:
    juce::URL address() const   { return juce::URL (server.getOrigin() + documentPath); }

    // Stores the origin alone, because the check appends the document path itself and refuses a
    // setting that has its own path. Call it before creating a check, whose constructor already
    // starts the request.
    void useServerSetting()
    {
        AppSettings::getInstance()->setValue (SoftwareUpdateCheck::serverSettingKey, server.getOrigin());
    }

    LoopbackHttpServer server;
};

// Entries are read in order and a later newer one replaces the link found so far. An entry whose
// first child is not an installer ends the search but keeps that link: 1.1.30, then an empty
// entry, then 1.3 yields the link of 1.1.30. The server counts as reached throughout, even when
// the link is refused.
TEST_F (SoftwareUpdateCheckTest, DocumentsYieldTheLinkOfANewerInstallerOnly)
{
    const std::string link1 = "https://downloads.example.com/one.exe";
    const std::string link2 = "http://downloads.example.com/two.exe";

    struct Case { const char* what; std::string body; std::string expectedLink; };
    // Version fields compare as numbers from the left: 1.2 beats 1.1.29 because 2 > 1 in the
    // second field, while 1.1.3 loses although "3" sorts after "29" as text.
    const std::vector<Case> cases {
        { "newer patch level",          "<update>" + winEntry ("1.1.30", link1) + "</update>", link1 },
        { "newer minor version",        "<update>" + winEntry ("1.2", link2) + "</update>", link2 },
        { "equal with extra field",     "<update>" + winEntry ("1.1.29.0", link1) + "</update>", "" },
        { "equal",                      "<update>" + winEntry ("1.1.29", link1) + "</update>", "" },
        { "older (3 < 29)",             "<update>" + winEntry ("1.1.3", link1) + "</update>", "" },
        { "entry tag in capitals",      "<update><WIN><installer version=\"1.1.30\" link=\"" + link1 + "\"/></WIN></update>", link1 },
        { "last newer entry wins",      "<update>" + winEntry ("1.1.30", link1) + winEntry ("1.3", link2) + "</update>", link2 },
        { "older entry keeps newer one","<update>" + winEntry ("1.1.30", link1) + winEntry ("1.0", link2) + "</update>", link1 },
        { "capital Installer ends search",
          "<update><win><Installer version=\"1.1.30\" link=\"" + link1 + "\"/></win>" + winEntry ("1.3", link2) + "</update>", "" },
        { "entry without installer ends search",
          "<update>" + winEntry ("1.1.30", link1) + "<win/>" + winEntry ("1.3", link2) + "</update>", link1 },
        { "other element first in entry",
          "<update><win><mac/><installer version=\"1.1.30\" link=\"" + link1 + "\"/></win></update>", "" },
        { "other platforms are passed over",
          "<update><mac><installer version=\"9.0\" link=\"" + link2 + "\"/></mac>" + winEntry ("1.1.30", link1) + "</update>", link1 },
        { "no entry at all",            "<update><news>later</news></update>", "" },
        { "version missing",            "<update><win><installer link=\"" + link1 + "\"/></win></update>", "" },
        { "link missing",               "<update><win><installer version=\"2.0\"/></win></update>", "" },
        { "ftp link",                   "<update>" + winEntry ("2.0", "ftp://downloads.example.com/x.exe") + "</update>", "" },
        { "file link",                  "<update>" + winEntry ("2.0", "file:///usr/bin/sh") + "</update>", "" },
        { "script link",                "<update>" + winEntry ("2.0", "javascript:alert(1)") + "</update>", "" },
        { "relative link",              "<update>" + winEntry ("2.0", "/downloads/x.exe") + "</update>", "" },
        { "link without host",          "<update>" + winEntry ("2.0", "https://") + "</update>", "" },
        { "link with a blank",          "<update>" + winEntry ("2.0", "https://example.com/a b.exe") + "</update>", "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        server.setReply ({ 200, c.body });

        auto fetched = fetchOnWorker (address(), 3000);

        EXPECT_TRUE (fetched.serverReached);
        EXPECT_EQ (fetched.link, juce::String (c.expectedLink));
    }

    for (auto& line : server.getRequestLines())
        EXPECT_EQ (line, "GET " + documentPath + " HTTP/1.1");
}

TEST_F (SoftwareUpdateCheckTest, RepliesThatAreNoDocumentCountAsServerNotFound)
{
    // The padding alone is as long as the limit, so the tags push the body over it. The document
    // is otherwise well formed and offers a newer version, which leaves its size as the only
    // reason to reject it.
    std::string huge = "<update>" + winEntry ("1.1.30", "https://example.com/x.exe")
                       + std::string ((size_t) SoftwareUpdateCheck::maxDocumentBytes, ' ') + "</update>";

    struct Case { const char* what; LoopbackHttpServer::Reply reply; };
    // The 404 reply carries a document that would yield a link if the status were ignored. The
    // backslash in "?\?>" keeps the compiler from reading a trigraph and leaves the bytes
    // unchanged.
    const std::vector<Case> cases {
        { "empty reply",          { 200, "" } },
        { "malformed XML",        { 200, "<update><win><installer version=\"1.1.30\" link=\"https://example.com/x.exe\"/>" } },
        { "not XML",              { 200, "Service temporarily unavailable" } },
        { "error status",         { 404, newerDocument } },
        { "huge document",        { 200, huge } },
        // These made JUCE's parser loop for ever or read past its buffer.
        { "looping document",     { 200, std::string ("<update><win><?pi?>text</win></update>") } },
        { "reported as looping",  { 200, std::string ("<update><x\xff<?\xc4\xc0\xc0\xc0?\?>") } },
        { "looping, valid UTF-8", { 200, std::string ("<update><x\xc3\xbf<?\xc3\x84\xc3\x80\xc3\x80\xc3\x80?\?>") } },
        { "cut inside a character", { 200, std::string ("<update><win>\xe2\x82") } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        server.setReply (c.reply);

        auto fetched = fetchOnWorker (address(), 3000);

        EXPECT_FALSE (fetched.serverReached);
        EXPECT_EQ (fetched.link, "");
    }
}

TEST_F (SoftwareUpdateCheckTest, UnreachableAndSlowServersEndWithinTheTimeOut)
{
    auto unused = LoopbackHttpServer::findUnusedPort();
    auto refused = fetchOnWorker (juce::URL ("http://127.0.0.1:" + juce::String (unused) + documentPath), 1000);
    EXPECT_FALSE (refused.serverReached);
    EXPECT_EQ (refused.link, "");
    EXPECT_LT (refused.elapsedMs, 2000.0);

    // Silent until long after the time-out, then a valid newer document.
    server.setReply ({ 200, newerDocument, 5000 });
    // The limit of 3500 ms lies between the time-out of 1000 and the reply at 5000, so passing
    // means the fetch gave up instead of waiting for the answer.
    auto silent = fetchOnWorker (address(), 1000);
    EXPECT_FALSE (silent.serverReached);
    EXPECT_EQ (silent.link, "");
    EXPECT_LT (silent.elapsedMs, 3500.0);

    // Answers at once but keeps trickling, fast enough never to look stalled.
    auto padded = "<update>" + winEntry ("1.1.30", "https://example.com/x.exe")
                  + std::string (30000, ' ') + "</update>";
    server.setReply ({ 200, padded, 0, 1000, 100 });
    // Data keeps arriving here, so a limit on the silence between reads would not end the request;
    // the time-out has to cover the whole exchange.
    auto trickling = fetchOnWorker (address(), 1000);
    EXPECT_FALSE (trickling.serverReached);
    EXPECT_LT (trickling.elapsedMs, 2500.0);

    // Slow but within the time-out is fine.
    server.setReply ({ 200, newerDocument, 300 });
    auto late = fetchOnWorker (address(), 3000);
    EXPECT_TRUE (late.serverReached);
    EXPECT_EQ (late.link, "https://downloads.example.com/setup-1.1.30.exe");
}

// A bare host gets https, an explicit http and port are kept, and outer blanks and a final slash
// are dropped. A path, query, user name or other scheme gives an empty address.
TEST_F (SoftwareUpdateCheckTest, TheServerSettingNamesAWebHostOnly)
{
    struct Case { const char* setting; const char* expected; };
    const Case cases[] {
        { "updates.example.com",        "https://updates.example.com/software/korvelline/update_utility.xml" },
        { " updates.example.com/ ",     "https://updates.example.com/software/korvelline/update_utility.xml" },
        { "https://updates.example.com", "https://updates.example.com/software/korvelline/update_utility.xml" },
        { "http://127.0.0.1:8080/",     "http://127.0.0.1:8080/software/korvelline/update_utility.xml" },
        { "",                           "" },
        { "ftp://updates.example.com",  "" },
        { "file:///etc",                "" },
        { "updates.example.com/other",  "" },
        { "updates.example.com?x=1",    "" },
        { "user@updates.example.com",   "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.setting);
        // Passing true includes the query parameters in the text, so one that slipped through
        // would show up in the comparison.
        EXPECT_EQ (SoftwareUpdateCheck::addressForServer (c.setting).toString (true), juce::String (c.expected));
    }
}

TEST_F (SoftwareUpdateCheckTest, FetchReadsTheServerFromTheSettings)
{
    server.setReply ({ 200, newerDocument });
    AppSettings::getInstance(); // built on the message thread, as in the program

    bool reached = true;
    std::thread ([&] { EXPECT_EQ (fetchUpdateLink (reached), ""); }).join();
    EXPECT_FALSE (reached);
    EXPECT_TRUE (server.getRequestLines().isEmpty());

    // The same settings object now holds an address, so this second fetch also shows that the
    // setting is read anew for each call.
    useServerSetting();
    juce::String link;
    std::thread ([&] { link = fetchUpdateLink (reached); }).join();
    EXPECT_TRUE (reached);
    EXPECT_EQ (link, "https://downloads.example.com/setup-1.1.30.exe");
}

TEST_F (SoftwareUpdateCheckTest, AutomaticCheckNeverHoldsUpTheMessageThread)
{
    useServerSetting();
    server.setReply ({ 200, newerDocument, 2000 });
    // Declared before the check so that it is destroyed after it, since the check calls it later.
    RecordingDelegate delegate;

    auto start = juce::Time::getMillisecondCounterHiRes();
    // Construction starts the request. Waiting for the reply here would take at least 2000 ms and
    // break the 1000 ms limit below.
    SoftwareCheckThread check (delegate);
    EXPECT_LT (millisSince (start), 1000.0);
    EXPECT_TRUE (delegate.links.isEmpty());

    ASSERT_TRUE (pumpUntil ([&] { return ! delegate.links.isEmpty(); }));
    // Pumps on after the first callback, so that a repeated one would appear as a second entry.
    pumpMessages (50);

    EXPECT_EQ (delegate.links, juce::StringArray ("https://downloads.example.com/setup-1.1.30.exe"));
    EXPECT_TRUE (delegate.allOnMessageThread);
    EXPECT_EQ (check.getLink(), "https://downloads.example.com/setup-1.1.30.exe");
}

TEST_F (SoftwareUpdateCheckTest, AutomaticCheckReportsAnUnreachableServerAsNoLink)
{
    AppSettings::getInstance()->setValue (SoftwareUpdateCheck::serverSettingKey,
                                          "http://127.0.0.1:" + juce::String (LoopbackHttpServer::findUnusedPort()));
    RecordingDelegate delegate;
    SoftwareCheckThread check (delegate);

    ASSERT_TRUE (pumpUntil ([&] { return ! delegate.links.isEmpty(); }));
    // One empty entry is expected, not an empty list: the delegate is told of the end even when
    // the fetch fails.
    EXPECT_EQ (delegate.links, juce::StringArray (""));
}

TEST_F (SoftwareUpdateCheckTest, DeletingACheckInProgressAbandonsItSilently)
{
    useServerSetting();
    server.setReply ({ 200, newerDocument, 4000 });
    RecordingDelegate delegate;

    auto check = std::make_unique<SoftwareCheckThread> (delegate);
    // Waits until the request has arrived, so that the deletion hits a check in mid-request and
    // not one that has yet to start.
    ASSERT_TRUE (pumpUntil ([&] { return server.getRequestLines().size() == 1; }));

    auto start = juce::Time::getMillisecondCounterHiRes();
    check.reset();
    EXPECT_LT (millisSince (start), 2000.0);

    // Gives a callback that was already queued the chance to run and be recorded.
    pumpMessages (100);
    EXPECT_TRUE (delegate.links.isEmpty());
}

TEST_F (SoftwareUpdateCheckTest, ProgressWindowRunsTheCheckOnItsThread)
{
    useServerSetting();
    server.setReply ({ 200, newerDocument, 200 });

    SoftwareCheckThreadWindow window;
    EXPECT_EQ (window.getAlertWindow()->getName(), "Software Update");
    // Runs a modal loop until the thread ends, and returns true only if the user didn't cancel.
    EXPECT_TRUE (window.runThread());
    EXPECT_TRUE (window.wasServerReached());
    EXPECT_EQ (window.getLink(), "https://downloads.example.com/setup-1.1.30.exe");

    server.setReply ({ 200, "<update>" + winEntry ("1.1.29", "https://example.com/x.exe") + "</update>" });
    SoftwareCheckThreadWindow upToDate;
    EXPECT_TRUE (upToDate.runThread());
    EXPECT_TRUE (upToDate.wasServerReached());
    EXPECT_EQ (upToDate.getLink(), "");
}

TEST_F (SoftwareUpdateCheckTest, CancellingTheProgressWindowAbandonsTheRequest)
{
    useServerSetting();
    server.setReply ({ 200, newerDocument, 4000 });

    SoftwareCheckThreadWindow window;
    // Has to be scheduled before runThread, which blocks; its modal loop then delivers the timer.
    // Ending the modal state while the thread still runs counts as cancelling.
    juce::Timer::callAfterDelay (300, [&window] { window.getAlertWindow()->exitModalState (0); });

    auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (window.runThread());
    EXPECT_LT (millisSince (start), 2500.0);
    EXPECT_FALSE (window.wasServerReached());
    EXPECT_EQ (window.getLink(), "");
}

TEST_F (SoftwareUpdateCheckTest, TheDelegateMayDeleteTheCheckWhenTold)
{
    useServerSetting();
    server.setReply ({ 200, newerDocument });

    struct OwningDelegate final : public SoftwareCheckThreadDelegate
    {
        void softwareCheckFinished (const juce::String& link) override
        {
            // The link is a reference that may belong to the check, so it is copied before the
            // check is deleted.
            received = link;
            // Destroys the check inside its own callback, so the check must not touch its members
            // once this call returns.
            check.reset();
        }

        std::unique_ptr<SoftwareCheckThread> check;
        juce::String received;
    } owner;

    // The callback needs the message loop, which isn't pumped until the next statement, so the
    // pointer is set by the time it is reset.
    owner.check = std::make_unique<SoftwareCheckThread> (owner);

    ASSERT_TRUE (pumpUntil ([&] { return owner.check == nullptr; }));
    EXPECT_EQ (owner.received, "https://downloads.example.com/setup-1.1.30.exe");
}
