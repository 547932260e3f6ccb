/*
 * Checks two look-and-feel classes by what they paint. The drawing tests let one draw method paint
 * into an off-screen image and then read single pixels, so no window has to be shown. Blended text
 * edges don't give exact colours, so the text checks look for a brightest pixel or for one solid
 * pixel. The last test instead opens a real menu from a menu bar, which takes a desktop and a
 * running message loop.
 */
#include <gtest/gtest.h>

#include "ui/look/KVDialogLookAndFeel.h"
#include "ui/look/KVMenuBarLookAndFeel.h"

namespace
{
    // The image starts fully transparent, so a pixel that draw never touches can be told from a
    // painted one; the border test relies on that.
    template <typename DrawFn>
    juce::Image render (int w, int h, DrawFn&& draw)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        draw (g);
        return image;
    }

    bool isGrey808080 (juce::Colour c)  { return c.getRed() == 0x80 && c.getGreen() == 0x80 && c.getBlue() == 0x80; }
    // Accepts a range of blues rather than one exact colour. The background grey has a blue of
    // 128, below 170, so no pixel passes both this and isGrey808080().
    bool isAccentLozenge (juce::Colour c) { return c.getBlue() > 170 && c.getRed() < 100 && c.getBlue() > c.getGreen(); }
}

TEST (DialogLookAndFeel, ProgressOutsideZeroToOneDrawsOnlyTheGreyBackground)
{
    struct Case { double progress; double filledTo; };   // fraction of the inner width that is lit
    // A value past either end isn't clamped: 1.01 lights nothing, where clamping would fill the
    // bar.
    const Case cases[] = { { 1.0, 1.0 }, { 0.5, 0.5 }, { 0.0, 0.0 }, { 1.01, 0.0 }, { -1.0, 0.0 } };

    KVDialogLookAndFeel laf;
    double dummy = 0;
    juce::ProgressBar bar (dummy);

    const int w = 202, h = 20;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.progress);
        auto image = render (w, h, [&] (juce::Graphics& g) { laf.drawProgressBar (g, bar, w, h, c.progress, {}); });

        // The lozenge fills the inside from the left; the rest stays grey.
        for (double f : { 0.05, 0.45, 0.55, 0.95 })
        {
            // The inner width is 200 inside a one-pixel edge. At progress 0.5 the fill ends near x
            // 101, and the samples 0.45 and 0.55 land at 91 and 111, clear of that end on both
            // sides.
            auto pixel = image.getPixelAt (1 + (int) (f * (w - 2)), h / 2);
            EXPECT_EQ (isAccentLozenge (pixel), f < c.filledTo) << f << " " << pixel.toDisplayString (true).toStdString();
            if (f >= c.filledTo)
            {
                EXPECT_TRUE (isGrey808080 (pixel)) << f;
            }
        }
    }
}

TEST (DialogLookAndFeel, TheTextContrastsWithTheGreyAndTheLozenge)
{
    KVDialogLookAndFeel laf;
    double dummy = 0;
    juce::ProgressBar bar (dummy);

    // The two images differ only in the text, so a pixel that differs belongs to it. Progress -1.0
    // keeps the lozenge out of both.
    auto plain = render (200, 20, [&] (juce::Graphics& g) { laf.drawProgressBar (g, bar, 200, 20, -1.0, {}); });
    auto withText = render (200, 20, [&] (juce::Graphics& g) { laf.drawProgressBar (g, bar, 200, 20, -1.0, "WWWWWW"); });

    const auto expected = juce::Colour::contrasting (juce::Colour (0xff808080),
                                                     juce::Colour (0xff00aeff).withAlpha ((juce::uint8) 0xb3));
    int textPixels = 0;

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            if (plain.getPixelAt (x, y) != withText.getPixelAt (x, y))
            {
                ++textPixels;
                EXPECT_LT (x, 150);   // centred, not started at the left edge and run off
                EXPECT_GT (x, 50);
            }

    EXPECT_GT (textPixels, 20);

    // At least one fully covered pixel has the contrasting colour itself.
    bool foundSolid = false;
    // Glyph edges blend with the background, so one exact match is enough and both loops stop
    // there.
    for (int y = 0; y < 20 && ! foundSolid; ++y)
        for (int x = 0; x < 200 && ! foundSolid; ++x)
            foundSolid = (withText.getPixelAt (x, y).getARGB() == expected.withAlpha (1.0f).getARGB());
    EXPECT_TRUE (foundSolid);
}

TEST (DialogLookAndFeel, WindowBorderIsThreePixelsOfTheDialogsColour)
{
    KVDialogLookAndFeel laf;
    juce::ResizableWindow window ("w", false);

    for (auto colour : { juce::Colour (0xff008000), juce::Colour (0xffff0000) })
    {
        if (colour != juce::Colour (0xff008000))
            laf.borderColour = colour;   // the first case is the colour after construction

        auto image = render (100, 80, [&] (juce::Graphics& g)
        {
            laf.drawResizableWindowBorder (g, 100, 80, juce::BorderSize<int> (10), window);
        });

        // With a width of 100, a three-pixel border covers x 0 to 2 and 97 to 99, so 2 and 97 are
        // its innermost columns and x 3 is the first pixel inside.
        for (auto p : { juce::Point<int> (0, 40), juce::Point<int> (2, 40), juce::Point<int> (50, 0),
                        juce::Point<int> (97, 40), juce::Point<int> (50, 79) })
            EXPECT_EQ (image.getPixelAt (p.x, p.y), colour) << p.toString();

        EXPECT_TRUE (image.getPixelAt (3, 40).isTransparent());   // the border sizes given are not used
        EXPECT_TRUE (image.getPixelAt (50, 40).isTransparent());
    }
}

TEST (MenuBarLookAndFeel, MenusAreLightGreyOnBlackAndHighlightInDarkGrey)
{
    KVMenuBarLookAndFeel laf;
    const juce::Rectangle<int> area (0, 0, 200, 24);

    struct Case { bool highlighted; juce::uint32 background; };
    for (auto c : { Case { false, 0xff000000 }, Case { true, 0xff555555 } })
    {
        SCOPED_TRACE (c.highlighted ? "highlighted" : "plain");
        auto image = render (200, 24, [&] (juce::Graphics& g)
        {
            g.fillAll (juce::Colours::black);
            laf.drawPopupMenuItem (g, area, false, true, c.highlighted, false, false, "Clear log", {}, nullptr, nullptr);
        });

        EXPECT_EQ (image.getPixelAt (195, 2), juce::Colour (c.background));

        // The text is drawn in 0xffd3d3d3: its brightest pixels are that grey.
        juce::uint8 brightest = 0;
        // Red alone is enough because the text colour is a grey. The highlight's 0x55 is darker
        // than 0xd3, so the maximum comes from the text in both cases.
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 150; ++x)
                brightest = juce::jmax (brightest, image.getPixelAt (x, y).getRed());

        EXPECT_NEAR ((int) brightest, 0xd3, 2);
    }

    EXPECT_EQ (laf.getPopupMenuFont().getTypefaceName(), "Verdana");
    EXPECT_FLOAT_EQ (laf.getPopupMenuFont().getHeight(), 17.0f);
}

TEST (MenuBarLookAndFeel, TheMenusABarOpensDrawWithTheBarsLookAndFeel)
{
    struct Model : juce::MenuBarModel
    {
        juce::StringArray getMenuBarNames() override       { return { "Options" }; }
        juce::PopupMenu getMenuForIndex (int, const juce::String&) override
        {
            juce::PopupMenu m;
            m.addItem (1, "Clear log");
            m.addItem (2, "Copy log to clipboard");
            return m;
        }
        void menuItemSelected (int, int) override {}
    };

    KVMenuBarLookAndFeel laf;
    Model model;
    juce::Component holder;
    holder.setBounds (100, 100, 300, 200);
    holder.addToDesktop (0);
    holder.setVisible (true);

    juce::MenuBarComponent bar (&model);
    bar.setLookAndFeel (&laf);
    bar.setBounds (0, 0, 300, 24);
    holder.addAndMakeVisible (bar);

    bar.showMenu (0);

    juce::Component* popup = nullptr;
    // Polls for up to about a second, as the menu may appear only after some messages. Any visible
    // desktop component other than holder is taken for the menu, so no other window may be open at
    // this point.
    for (int i = 0; i < 100 && popup == nullptr; ++i)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        for (int d = 0; d < juce::Desktop::getInstance().getNumComponents(); ++d)
            if (auto* c = juce::Desktop::getInstance().getComponent (d); c != &holder && c->isVisible())
                popup = c;
    }

    ASSERT_NE (popup, nullptr);
    // Compares addresses: the menu has to use the bar's very object, not another of the same
    // class.
    EXPECT_EQ (&popup->getLookAndFeel(), &laf);

    // The menu draws with laf, so it is dismissed and given time to go before laf is detached and
    // destroyed.
    juce::PopupMenu::dismissAllActiveMenus();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    bar.setLookAndFeel (nullptr);
}
