/*
 * Checks how a dialog opened by launchDialogWindow() ends and how it paints itself. The caller
 * passes an owner and a number, and once the window has gone the number reaches the owner as a
 * command message. That message travels through the message loop, so the tests pump the loop
 * before they look at what the owner heard. Components that may be deleted are watched through
 * SafePointers, which turn null at deletion. The painting test builds its window directly and
 * compares pixels with a picture drawn by the expected rule.
 */
#include <gtest/gtest.h>

#include "ui/look/DefaultDialogWindow.h"

namespace
{
    void pump (int ms = 30)     { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    /** An owner that writes down each dialog number it hears, and whether the
        window and the content were already gone at that moment.
    */
    struct RecordingOwner : juce::Component
    {
        // The SafePointers tell the state at this very moment, so they are read here and not after
        // the pump. One that was never set is null too and would count as gone, so a test must
        // fill both in first.
        void handleCommandMessage (int number) override
        {
            heard.add (number);
            windowGoneWhenHeard = (window == nullptr);
            contentGoneWhenHeard = (content == nullptr);
        }

        juce::Array<int> heard;
        juce::Component::SafePointer<juce::Component> window, content;
        bool windowGoneWhenHeard = false, contentGoneWhenHeard = false;
    };

    // The caller owns the result. A launch that makes the window the owner needs release(), or the
    // content would be deleted twice.
    std::unique_ptr<juce::Component> makeContent (int w = 300, int h = 200)
    {
        auto c = std::make_unique<juce::Component>();
        c->setSize (w, h);
        return c;
    }

    const juce::Colour dialogGrey (0xff555555);
}

TEST (DialogFrame, TheOwnerHearsTheNumberOnceAfterTheWindowAndItsContentAreGone)
{
    // Every way a dialog ends; Escape on a non-modal dialog ends it as its
    // close button does, so it can be opened again.
    struct Case { const char* name; bool modal; std::function<void (DefaultDialogWindow&)> end; };
    // keyPressed() is called through juce::Component, where it is public; as it is virtual, the
    // window's own handling still runs. The last case deletes the window without any close call,
    // and the owner must be told all the same.
    const Case cases[] = {
        { "close button, not modal", false, [] (DefaultDialogWindow& w) { w.closeButtonPressed(); } },
        { "close button, modal",     true,  [] (DefaultDialogWindow& w) { w.closeButtonPressed(); } },
        { "Escape, not modal",       false, [] (DefaultDialogWindow& w) { static_cast<juce::Component&> (w).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "Escape, modal",           true,  [] (DefaultDialogWindow& w) { static_cast<juce::Component&> (w).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "deleted by its opener",   false, [] (DefaultDialogWindow& w) { delete &w; } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingOwner owner;
        auto* content = makeContent().release();
        owner.content = content;

        auto* window = launchDialogWindow ("Preferences", dialogGrey, &owner, content, true, 3, c.modal);
        ASSERT_NE (window, nullptr);
        owner.window = window;
        EXPECT_EQ (window->isCurrentlyModal (false), c.modal);

        // The window may be gone after this, so from here on only the owner's SafePointers are
        // used, not the raw pointer.
        c.end (*window);
        EXPECT_TRUE (owner.heard.isEmpty());   // never from inside the window's destruction

        pump (60);
        EXPECT_EQ (owner.heard, juce::Array<int> (3));
        EXPECT_TRUE (owner.windowGoneWhenHeard);
        EXPECT_TRUE (owner.contentGoneWhenHeard);

        // Gives a duplicate message the time to show up.
        pump (30);
        EXPECT_EQ (owner.heard.size(), 1);
    }
}

TEST (DialogFrame, ADeletedOrMissingOwnerHearsNothing)
{
    {
        auto owner = std::make_unique<RecordingOwner>();
        auto* window = launchDialogWindow ("About", dialogGrey, owner.get(), makeContent().release(), true, 0, false);
        juce::Component::SafePointer<juce::Component> watched (window);

        // The owner goes first while its window stays open. Closing must then still delete the
        // window, with nobody left to tell.
        owner = nullptr;
        window->closeButtonPressed();
        pump();
        EXPECT_EQ (watched, nullptr);
    }
    {
        auto* window = launchDialogWindow ("About", dialogGrey, nullptr, makeContent().release(), true, 0, false);
        juce::Component::SafePointer<juce::Component> watched (window);

        // Centred on the screen.
        auto screen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds())->userArea;
        EXPECT_NEAR (window->getBounds().getCentreX(), screen.getCentreX(), 1);
        EXPECT_NEAR (window->getBounds().getCentreY(), screen.getCentreY(), 1);

        window->closeButtonPressed();
        pump();
        EXPECT_EQ (watched, nullptr);
    }
}

TEST (DialogFrame, ContentNotOwnedOutlivesTheWindow)
{
    for (bool owned : { true, false })
    {
        SCOPED_TRACE (owned ? "owned" : "not owned");
        auto content = makeContent (450, 276);
        juce::Component::SafePointer<juce::Component> watched (content.get());

        auto* window = launchDialogWindow ("Songs", dialogGrey, nullptr, content.get(), owned, 7, false);
        // When the window owns the content, the unique_ptr gives it up. Otherwise the unique_ptr
        // keeps it and deletes it at the end of the pass, after the window has closed.
        if (owned)
            content.release();

        // Sized to the content below the title bar, not resizable, shown.
        EXPECT_EQ (window->getContentComponent(), watched.getComponent());
        EXPECT_EQ (window->getContentComponent()->getBounds().getWidth(), 450);
        EXPECT_EQ (window->getContentComponent()->getBounds().getHeight(), 276);
        EXPECT_FALSE (window->isResizable());
        EXPECT_TRUE (window->isVisible());
        EXPECT_EQ (window->getCloseButton() != nullptr, true);
        EXPECT_EQ (window->getMinimiseButton(), nullptr);
        EXPECT_EQ (window->getMaximiseButton(), nullptr);

        window->closeButtonPressed();
        // There is no pump before this check, so owned content must already be deleted when
        // closeButtonPressed() returns.
        EXPECT_EQ (watched == nullptr, owned);
    }
}

TEST (DialogFrame, ThePictureIsStretchedToTheWindowFrom24PixelsDownAndRepeatedPastItsSize)
{
    auto picture = DefaultDialogWindow::getBackgroundPicture();
    ASSERT_EQ (picture.getWidth(), 1080);
    ASSERT_EQ (picture.getHeight(), 675);

    // The copies each window size must get (each stretched to the whole
    // window), and points inside the frame where the last copy shows.
    struct Case { int w, h; std::vector<juce::Point<int>> copies, samples; };
    // The origins step by the picture's own size from (0, 24) as long as they fall inside the
    // window. So 2200 wide gives 0, 1080 and 2160, and 800 high gives 24 and 24 + 675 = 699. Each
    // copy is as large as the window, so a later one covers the earlier from its origin on.
    const Case cases[] = {
        { 450, 300,  { { 0, 24 } },                          { { 225, 150 }, { 40, 280 }, { 420, 60 } } },
        { 1500, 300, { { 0, 24 }, { 1080, 24 } },            { { 500, 150 }, { 1200, 150 }, { 1450, 250 } } },
        { 450, 800,  { { 0, 24 }, { 0, 699 } },             { { 225, 400 }, { 225, 760 } } },
        { 2200, 300, { { 0, 24 }, { 1080, 24 }, { 2160, 24 } }, { { 1000, 150 }, { 2000, 150 }, { 2190, 150 } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        DefaultDialogWindow window ("Picture", dialogGrey, nullptr, 0);
        window.setSize (c.w, c.h);

        juce::Image painted (juce::Image::ARGB, c.w, c.h, true);
        {
            juce::Graphics g (painted);
            window.paint (g);
        }

        juce::Image expected (juce::Image::ARGB, c.w, c.h, true);
        {
            juce::Graphics g (expected);
            for (auto origin : c.copies)
                g.drawImage (picture, origin.x, origin.y, c.w, c.h, 0, 0, 1080, 675);
        }

        for (auto s : c.samples)
        {
            auto want = expected.getPixelAt (s.x, s.y), got = painted.getPixelAt (s.x, s.y);
            SCOPED_TRACE (s.toString());
            EXPECT_NEAR (got.getRed(),   want.getRed(),   2);
            EXPECT_NEAR (got.getGreen(), want.getGreen(), 2);
            EXPECT_NEAR (got.getBlue(),  want.getBlue(),  2);
        }

        // The one-pixel frame is the window colour under half-black.
        EXPECT_EQ (painted.getPixelAt (c.w / 2, 0), dialogGrey.overlaidWith (juce::Colour (0x80000000)));
        // The copies start at x 0, yet no trace of the picture is expected here: the left edge is
        // the frame over the plain window colour.
        EXPECT_EQ (painted.getPixelAt (0, c.h / 2), dialogGrey.overlaidWith (juce::Colour (0x80000000)));
    }
}

TEST (DialogFrame, AClickOutsideAModalDialogBringsItForwardWithoutASound)
{
    // juce::Component's own inputAttemptWhenModal() plays the look and feel's alert sound, so a
    // window that fell back on it would raise this count.
    struct CountingLookAndFeel : juce::LookAndFeel_V2
    {
        void playAlertSound() override  { ++sounds; }
        int sounds = 0;
    };

    CountingLookAndFeel laf;
    auto* window = launchDialogWindow ("Modal", dialogGrey, nullptr, makeContent().release(), true, 1, true);
    juce::Component::SafePointer<juce::Component> watched (window);
    window->setLookAndFeel (&laf);

    window->inputAttemptWhenModal();
    EXPECT_EQ (laf.sounds, 0);
    EXPECT_TRUE (window->isCurrentlyModal (false));
    EXPECT_TRUE (window->isVisible());

    // The look and feel is a local object, so the window lets go of it before closing. Closing
    // also ends the modal state, which would otherwise carry over into later tests.
    window->setLookAndFeel (nullptr);
    window->closeButtonPressed();
    pump();
    EXPECT_EQ (watched, nullptr);
}
