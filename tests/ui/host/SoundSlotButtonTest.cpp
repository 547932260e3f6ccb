// The sound-slot button over the real play model's current patch: the box,
// the label of the slot's plug-in in its two colours, and the tooltip.
#include "ReadoutTestFixture.h"

#include "patches/record/Patch.h"
#include "ui/host/readouts/SoundSlotButton.h"

namespace
{
    // Every field comes from the name alone, so the same name gives an equal description each
    // time. The hash is stable, which keeps the identifier the same between runs.
    juce::PluginDescription describePlugin (const juce::String& name)
    {
        juce::PluginDescription d;
        d.name = name;
        d.fileOrIdentifier = "/plugins/" + name;
        d.pluginFormatName = "VST3";
        d.uniqueId = name.hashCode();
        return d;
    }

    /** The brightest red channel in an area: the label's colour where its glyphs are solid. */
    int brightest (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Only fully opaque pixels count, since a half-covered glyph edge mixes its alpha into the
        // reading. An area without one gives 0, which matches none of the expected text colours.
        int most = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() == 255)
                    most = juce::jmax (most, (int) image.getPixelAt (x, y).getRed());

        return most;
    }

    // Columns run from the first up to but not including the last: 46 and 56 check columns 46 to
    // 55 over the full height. One pixel with any alpha at all makes it fail.
    bool columnsEmpty (const juce::Image& image, int from, int to)
    {
        for (int x = from; x < to; ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;

        return true;
    }
}

class SoundSlotButtonTest : public ReadoutTest
{
protected:
    void SetUp() override
    {
        // The connection comes up before the patch is fetched, so the pointer is the patch that is
        // current once the controller has been identified.
        ReadoutTest::SetUp();
        bringUpController();
        patch = playModel().getCurrentPatch();
        ASSERT_NE (patch, nullptr);
    }

    // Borrowed from the play model; the tests change it in place and never delete it.
    Patch* patch = nullptr;
};

TEST_F (SoundSlotButtonTest, BoxLabelColourAndTooltipFollowTheSlotsPlugin)
{
    const juce::Colour box (0xff00265f);
    SoundSlotButton button (&playModel(), Patch::sound3Slot, box, "S3");
    button.setSize (300, 20);
    // Both widths fit 2.3 times the height: 46 for 20, and 71.3 cut to 71 for 31. The button below
    // is 20 high, so the pixel positions in the loop rest on the box being 46 wide.
    EXPECT_EQ (SoundSlotButton::getBoxWidth (20), 46);
    EXPECT_EQ (SoundSlotButton::getBoxWidth (31), 71);

    // A null plug-in clears the slot, and then the label is empty although the available flag is
    // true. The red value tells the two text colours apart: 0x80 for an empty or missing plug-in,
    // 0xd3 for an installed one.
    struct Case { const char* what; const char* plugin; bool available; const char* label; bool filled; int textRed; const char* tooltip; };
    const Case cases[] = {
        { "no plug-in",         nullptr, true,  "",               false, 0x80, "" },
        { "not installed",      "Organ", false, "Plugin missing", true,  0x80, "Click to open plugin window" },
        { "installed",          "Organ", true,  "Organ",          true,  0xd3, "Click to open plugin window" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto d = describePlugin (c.plugin != nullptr ? c.plugin : "");
        // The slot and its flag are set separately, and refresh comes after both so that the
        // button reads a matching pair.
        patch->setSoundSlotPlugin (Patch::sound3Slot, c.plugin != nullptr ? &d : nullptr);
        patch->setSoundSlotFlag (Patch::sound3Slot, c.available);
        button.refresh();

        EXPECT_EQ (button.getLabel(), c.label);
        EXPECT_EQ (button.getTooltip(), c.tooltip);

        const auto shot = ReadoutTest::render (button);
        // The two points lie near opposite corners of the 46 by 20 box, so a box filled only in
        // part would fail one of them.
        EXPECT_EQ (shot.getPixelAt (5, 3) == box, c.filled) << "the box is filled only with a label";
        EXPECT_EQ (shot.getPixelAt (41, 16) == box, c.filled);

        // The box ends at 46 and the text ("Empty" or the label) starts at 56.
        EXPECT_TRUE (columnsEmpty (shot, 46, 56));
        EXPECT_EQ (brightest (shot, { 56, 0, 200, 20 }), c.textRed);
    }

    // Without a current patch the label is empty again.
    patch->setSoundSlotPlugin (Patch::sound3Slot, nullptr);
}

TEST_F (SoundSlotButtonTest, HoverShowsAPointingHandAndAFrame)
{
    SoundSlotButton button (&playModel(), Patch::sound1Slot, juce::Colour (0xff730000), "S1");
    button.setSize (300, 20);
    button.refresh();

    // Taken before the mouse enters, as the baseline that shows column 298 is empty without
    // hovering.
    const auto plain = ReadoutTest::render (button);
    button.mouseEnter ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                         &button, &button, juce::Time(), {}, juce::Time(), 0, false });
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // The frame runs along the right end, where nothing else is drawn.
    const auto hovered = ReadoutTest::render (button);
    EXPECT_EQ (plain.getPixelAt (298, 10).getAlpha(), 0);
    EXPECT_GT (hovered.getPixelAt (298, 10).getAlpha(), 0);
    const auto frame = hovered.getPixelAt (298, 10);
    // The frame is a neutral grey: each channel may be 4 away from 0x44, so 64 to 72 passes, which
    // leaves room for rounding when a translucent pixel is read back.
    for (auto channel : { frame.getRed(), frame.getGreen(), frame.getBlue() })
        EXPECT_NEAR ((int) channel, 0x44, 4) << frame.toDisplayString (true);

    button.mouseExit ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                        &button, &button, juce::Time(), {}, juce::Time(), 0, false });
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_EQ (ReadoutTest::render (button).getPixelAt (298, 10).getAlpha(), 0);
}
