// Starts the program itself as a child process and watches its windows on the
// X display the tests run on.
#include <gtest/gtest.h>     // before the X headers, whose macros clash with it

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/KVTestFixture.h"
#include "support/SettingsFiles.h"
#include "base/AppInstanceLock.h"
#include "base/AppSettings.h"

#include <fstream>
#include <unistd.h>

namespace
{
    struct TopWindow
    {
        ::Window id;
        juce::String name;
        int width, height;
    };

    /** A connection of its own to the display, so the program's windows can be
        listed and closed the way a window manager closes them.
    */
    class XDisplayConnection
    {
    public:
        XDisplayConnection()
        {
            x = juce::X11Symbols::getInstance();
            if (x->loadAllSymbols())
                display = x->xOpenDisplay (nullptr);

            // JUCE only looks these atoms up, it never creates them; on a bare
            // display with no window manager nobody else does either, and a
            // program started first could never be told to close.
            if (display != nullptr)
            {
                protocols = x->xInternAtom (display, "WM_PROTOCOLS", False);
                deleteWindow = x->xInternAtom (display, "WM_DELETE_WINDOW", False);
                pidAtom = x->xInternAtom (display, "_NET_WM_PID", False);
                x->xSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });   // a window may vanish while listed
                x->xSync (display, False);
            }
        }

        ~XDisplayConnection()      { if (display != nullptr) x->xCloseDisplay (display); }

        bool isOpen() const     { return display != nullptr; }

        std::vector<TopWindow> visibleWindows()
        {
            std::vector<TopWindow> found;
            ::Window root, parent, *children = nullptr;
            unsigned int count = 0;

            if (x->xQueryTree (display, x->xDefaultRootWindow (display), &root, &parent, &children, &count) == 0)
                return found;

            for (unsigned int i = 0; i < count; ++i)
            {
                XWindowAttributes attributes;
                if (x->xGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
                     && isOwnedByAChildOfThisProcess (children[i]))
                    found.push_back ({ children[i], nameOf (children[i]), attributes.width, attributes.height });
            }

            if (children != nullptr)
                x->xFree (children);

            return found;
        }

        void close (::Window window)
        {
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = (long) deleteWindow;
            event.xclient.data.l[1] = CurrentTime;
            x->xSendEvent (display, window, False, NoEventMask, &event);
            x->xFlush (display);
        }

    private:
        /** Other tests run side by side on the same display: only the windows
            of the copies this test started count.
        */
        bool isOwnedByAChildOfThisProcess (::Window window)
        {
            Atom type;
            int format;
            unsigned long items, after;
            unsigned char* data = nullptr;
            long pid = 0;

            if (x->xGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL,
                                       &type, &format, &items, &after, &data) == Success && data != nullptr)
            {
                if (items == 1 && format == 32)
                    pid = *reinterpret_cast<long*> (data);

                x->xFree (data);
            }

            if (pid <= 0)
                return false;

            // The parent's id follows the state after the command's name,
            // which may itself hold spaces and brackets. (A file of /proc
            // reports no size, which juce::File takes for an empty file.)
            std::ifstream file ("/proc/" + std::to_string (pid) + "/stat");
            const juce::String stat (std::string ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>()));
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});
            return fields.size() > 1 && fields[1].getIntValue() == (int) getpid();
        }

        juce::String nameOf (::Window window)
        {
            Atom type;
            int format;
            unsigned long items, after;
            unsigned char* data = nullptr;
            juce::String name;

            if (x->xGetWindowProperty (display, window, XA_WM_NAME, 0, 256, False, AnyPropertyType,
                                       &type, &format, &items, &after, &data) == Success && data != nullptr)
            {
                name = juce::String::fromUTF8 ((const char*) data, (int) items);
                x->xFree (data);
            }

            return name;
        }

        juce::X11Symbols* x = nullptr;
        ::Display* display = nullptr;
        Atom protocols = 0, deleteWindow = 0, pidAtom = 0;
    };

    /** The program built beside this test program: the build folder is named
        by KV_TEST_BINARY_DIR when set (ctest sets it, a sanitizer build points
        it elsewhere), otherwise it is the one this test program lives in
        (<build>/tests/tests_app).
    */
    juce::File programFile()
    {
        auto buildDir = juce::SystemStats::getEnvironmentVariable ("KV_TEST_BINARY_DIR", {});

        const auto build = buildDir.isNotEmpty()
                             ? juce::File::getCurrentWorkingDirectory().getChildFile (buildDir)
                             : juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                   .getParentDirectory().getParentDirectory();

        return build.getChildFile ("src/Korvelline Utility");
    }
}

class SecondCopyTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        ASSERT_TRUE (display.isOpen());
        ASSERT_TRUE (programFile().existsAsFile()) << programFile().getFullPathName();
    }

    std::unique_ptr<juce::ChildProcess> start()
    {
        auto process = std::make_unique<juce::ChildProcess>();
        EXPECT_TRUE (process->start (juce::StringArray { programFile().getFullPathName() }, 0));
        return process;
    }

    /** Waits for a visible window of the given size that is not in `except`.
        With `settle`, looks again a little later and takes the window then
        shown: a window that switches to the native title bar replaces its
        first X window by a new one.
    */
    std::optional<TopWindow> waitForWindow (int w, int h, std::vector<::Window> except = {}, bool settle = true)
    {
        std::optional<TopWindow> result;

        auto look = [&]
        {
            result.reset();

            for (auto& window : display.visibleWindows())
                if (window.width == w && window.height == h
                     && std::find (except.begin(), except.end(), window.id) == except.end())
                    result = window;

            return result.has_value();
        };

        if (pumpUntil (look, 8000) && settle)
        {
            pumpMessages (800);
            look();
        }

        return result;
    }

    XDisplayConnection display;
};

TEST_F (SecondCopyTest, CopyStartedWhileTheLockIsHeldShowsOnlyTheInUseNoticeAndClosesCleanly)
{
    // This process plays the first running copy.
    AppInstanceLock firstCopy ("Korvelline");
    ASSERT_TRUE (firstCopy.enter (0));

    auto second = start();
    auto notice = waitForWindow (300, 174);
    ASSERT_TRUE (notice.has_value());
    EXPECT_EQ (notice->name, "Korvelline Utility");

    pumpMessages (300);
    for (auto& window : display.visibleWindows())
        EXPECT_FALSE (window.width == 440 && window.height == 822) << "no live interface in a second copy";

    display.close (notice->id);
    ASSERT_TRUE (second->waitForProcessToFinish (MessagePump::eventDeadlineMs));
    EXPECT_EQ (second->getExitCode(), 0u);
}

TEST_F (SecondCopyTest, FirstCopyShowsSplashThenWindowAndASecondCopyGetsTheNotice)
{
    auto first = start();

    ASSERT_TRUE (waitForWindow (440, 800, {}, false).has_value()) << "the splash";
    auto main = waitForWindow (440, 822);
    ASSERT_TRUE (main.has_value()) << "the main window";
    EXPECT_EQ (main->name, "Korvelline Utility");

    auto second = start();
    auto notice = waitForWindow (300, 174, { main->id });
    ASSERT_TRUE (notice.has_value());
    EXPECT_EQ (notice->name, "Korvelline Utility");

    // Closing the second copy ends that copy only.
    display.close (notice->id);
    ASSERT_TRUE (second->waitForProcessToFinish (MessagePump::eventDeadlineMs));
    EXPECT_EQ (second->getExitCode(), 0u);
    EXPECT_TRUE (first->isRunning());

    display.close (main->id);
    ASSERT_TRUE (first->waitForProcessToFinish (MessagePump::eventDeadlineMs));
    EXPECT_EQ (first->getExitCode(), 0u);

    // Gone with the process: the next copy would work with the hardware again.
    AppInstanceLock next ("Korvelline");
    EXPECT_TRUE (next.enter (0));
}

TEST_F (SecondCopyTest, ACopyStartedBesideARunningOneWritesNoSettingsFileAndLosesNoneOfItsPatches)
{
    // This process plays the first copy: it holds the lock and keeps saving
    // patches while the second copy starts, shows its notice and closes.
    AppInstanceLock firstCopy ("Korvelline");
    ASSERT_TRUE (firstCopy.enter (0));

    // With an all-users file and a factory file beside it, a start reads
    // and brings the user file up to date.
    const juce::String fileName = "Korvelline Utility.settings";
    SettingsFileContents::write (commonFolder().getChildFile (fileName), { { "fromAllUsers", "1" } });
    SettingsFileContents::write (factoryFolder().getChildFile (fileName), { { "fromFactory", "1" } });

    auto* settings = AppSettings::getInstance();
    const auto userFile = settings->getUserSettingsFile();
    juce::XmlElement patches ("patchlist");
    juce::MemoryBlock lastSaved;
    bool onlyTheFirstCopyWrote = true;

    auto saveAnotherPatch = [&]
    {
        // What the first copy wrote last is still there when it writes again.
        juce::MemoryBlock onDisk;
        userFile.loadFileAsData (onDisk);

        if (! lastSaved.isEmpty() && onDisk != lastSaved)
            onlyTheFirstCopyWrote = false;

        patches.createNewChildElement ("patch")->setAttribute ("name", "Patch " + juce::String (patches.getNumChildElements()));
        settings->getUserSettings()->setValue ("masterPatchList", &patches);
        EXPECT_TRUE (settings->saveNow());
        lastSaved.reset();
        userFile.loadFileAsData (lastSaved);
    };

    auto findNotice = [&]() -> std::optional<TopWindow>
    {
        for (auto& window : display.visibleWindows())
            if (window.width == 300 && window.height == 174)
                return window;

        return {};
    };

    saveAnotherPatch();
    auto second = start();
    std::optional<TopWindow> notice;

    ASSERT_TRUE (pumpUntil ([&]
    {
        saveAnotherPatch();
        pumpMessages (20);
        notice = findNotice();
        return notice.has_value();
    }));

    // Settled, and a while longer; then closed, which writes nothing either.
    for (int i = 0; i < 25; ++i)
    {
        saveAnotherPatch();
        pumpMessages (40);
    }

    display.close (notice->id);
    ASSERT_TRUE (second->waitForProcessToFinish (MessagePump::eventDeadlineMs));
    saveAnotherPatch();

    EXPECT_TRUE (onlyTheFirstCopyWrote);
    auto onDisk = juce::parseXML (SettingsFileContents::read (userFile, "masterPatchList"));
    ASSERT_NE (onDisk, nullptr);
    EXPECT_TRUE (onDisk->isEquivalentTo (&patches, false)) << "every patch the first copy saved";
}
