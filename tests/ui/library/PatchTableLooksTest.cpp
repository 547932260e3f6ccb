#include "support/KVTestFixture.h"

#include <set>

#include "ui/library/windows/InformationGroupBackgroundLookAndFeel.h"
#include "ui/library/windows/PatchSyncLookAndFeel.h"

class PatchTableLooksTest : public KVTestFixture {};

TEST_F (PatchTableLooksTest, HeaderFadesFromGreyToBlackAboveAGreyLine)
{
    PatchSyncLookAndFeel look;
    juce::TableHeaderComponent header;
    header.setSize (300, 20);

    juce::Image image (juce::Image::ARGB, 300, 20, true);
    juce::Graphics g (image);
    look.drawTableHeaderBackground (g, header);

    auto greyAt = [&image] (int y)
    {
        const auto c = image.getPixelAt (150, y);
        EXPECT_EQ (c.getRed(), c.getBlue());
        return (int) c.getRed();
    };

    EXPECT_NEAR (greyAt (0), 0x44, 3);
    EXPECT_LT (greyAt (10), greyAt (0));
    EXPECT_LT (greyAt (17), greyAt (10));

    // The grey line on the last row stands out of the black end of the fade.
    EXPECT_GT (greyAt (19), greyAt (17) + 0x20);
}

TEST_F (PatchTableLooksTest, InstructionPanelIsABlackPlateWithABevelledGradientAndNoTitle)
{
    InformationGroupBackgroundLookAndFeel look;
    juce::GroupComponent group ("group", "Instructions");
    group.setSize (200, 100);

    juce::Image image (juce::Image::ARGB, 200, 100, true);
    juce::Graphics g (image);
    look.drawGroupComponentOutline (g, 200, 100, group.getText(), group.getTextLabelPosition(), group);

    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
    EXPECT_EQ (image.getPixelAt (2, 50), juce::Colour (0xff000000)) << "plate outside the bevel";

    // Lighter at the top than at the bottom, grey throughout.
    const auto top = image.getPixelAt (100, 12);
    const auto bottom = image.getPixelAt (100, 88);
    EXPECT_GT (top.getRed(), bottom.getRed());
    EXPECT_EQ (top.getRed(), top.getBlue());
    EXPECT_LE (top.getRed(), 0x36);
    EXPECT_GE (bottom.getRed(), 0x16);

    // The title is not drawn: the band at the top, where the framework writes it, stays black.
    std::set<juce::uint32> colours;
    for (int y = 0; y < 4; ++y)
        for (int x = 10; x < 190; ++x)
            colours.insert (image.getPixelAt (x, y).getARGB());
    EXPECT_EQ (colours, std::set<juce::uint32> { 0xff000000 });
}
