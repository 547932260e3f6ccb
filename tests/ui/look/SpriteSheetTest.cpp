/*
 * Loads sprite sheets from embedded frame lists and checks the lookup by name, then draws sprites
 * and compares the target with the sheet's own picture pixel by pixel. Sprites are drawn either
 * unscaled at the place their frame gives them or stretched into a given rectangle. The last test
 * covers a list that does not exist and one with missing names and numbers. Each test loads its
 * own sheet, so nothing is shared between them.
 */
#include <gtest/gtest.h>

#include "ui/look/SpriteSheet.h"

namespace
{
    std::unique_ptr<SpriteSheet> performanceSheet()
    {
        return SpriteSheet::fromEmbeddedFrames ("PerformanceFrames.xml");
    }

    bool sameRegion (const SpriteRegion& a, const SpriteRegion& b)
    {
        return a.name == b.name && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h
            && a.oX == b.oX && a.oY == b.oY && a.oW == b.oW && a.oH == b.oH;
    }
}

TEST (SpriteSheet, FindsRegionsByExactNameAndAnEmptyOneOtherwise)
{
    auto sheet = performanceSheet();
    ASSERT_EQ (sheet->getPicture().getWidth(), 2048);
    ASSERT_EQ (sheet->getPicture().getHeight(), 512);
    EXPECT_EQ (sheet->getNumSprites(), 8);

    const SpriteRegion cases[] = {
        { "quillonlogo",            66, 311, 246, 37, 891, 50, 1080, 675 },
        { "StripMeterBG",           396, 2, 32, 283, 0, 0, 32, 283 },          // untrimmed: its own frame
        { "StripMeterBGSmallGlare", 36, 311, 28, 105, 1, 2, 32, 171 },
        { "recessedgroove",         2, 484, 1080, 7, 0, 97, 1080, 675 },
    };

    for (auto& c : cases)
        EXPECT_TRUE (sameRegion (sheet->findSprite (c.name), c)) << c.name;

    // The first two differ from existing names only in letter case. Every miss has to equal a
    // default-constructed region, in all nine fields that sameRegion compares.
    for (auto* missing : { "quillonLogo", "stripmeterbg", "", "nothing" })
        EXPECT_TRUE (sameRegion (sheet->findSprite (missing), SpriteRegion())) << missing;
}

TEST (SpriteSheet, DrawsASpriteAtItsOwnPlaceOrStretched)
{
    auto sheet = performanceSheet();
    const auto& picture = sheet->getPicture();

    // At its own place: the 246 x 37 pixels from (66, 311) land at (891, 50), whatever the target's size.
    for (int size : { 1080, 1400 })
    {
        juce::Image target (juce::Image::ARGB, size, size, true);
        {
            // The inner scope ends the graphics context before any pixel is read, so the drawing
            // is complete by then.
            juce::Graphics g (target);
            sheet->drawSpriteAtOwnPosition (g, "quillonlogo");
        }

        // Samples every third row and every fifth column. An unscaled copy onto a transparent
        // image must keep the pixels exactly, so no tolerance is used.
        for (int y = 0; y < 37; y += 3)
            for (int x = 0; x < 246; x += 5)
                EXPECT_EQ (target.getPixelAt (891 + x, 50 + y), picture.getPixelAt (66 + x, 311 + y)) << x << "," << y;

        EXPECT_EQ (target.getPixelAt (890, 50).getAlpha(), 0);
        EXPECT_EQ (target.getPixelAt (891 + 246, 60).getAlpha(), 0);
    }

    // Stretched: 32 x 283 into (4, 100, 50, 301); the sprite's rim marks its edges.
    juce::Image target (juce::Image::ARGB, 100, 450, true);
    {
        juce::Graphics g (target);
        // The rectangle covers x 4 to 53 (4 + 50 - 1) and y 100 to 400 (100 + 301 - 1). The pixels
        // just outside it, at x 3 and 54 and y 99 and 401, must therefore stay clear.
        sheet->drawSprite (g, 4, 100, 50, 301, "StripMeterBG");
        // Aimed at the whole target, so anything it drew would show in the pixels expected to be
        // clear.
        sheet->drawSprite (g, 0, 0, 100, 450, "noSuchSprite");   // draws nothing
    }

    EXPECT_EQ (target.getPixelAt (3, 200).getAlpha(), 0);
    EXPECT_EQ (target.getPixelAt (54, 200).getAlpha(), 0);
    EXPECT_EQ (target.getPixelAt (20, 99).getAlpha(), 0);
    EXPECT_EQ (target.getPixelAt (20, 401).getAlpha(), 0);
    EXPECT_EQ (target.getPixelAt (29, 250).getAlpha(), 255);
    for (auto edge : { juce::Point<int> (4, 250), { 53, 250 }, { 29, 100 }, { 29, 400 } })
        EXPECT_GT (target.getPixelAt (edge.x, edge.y).getAlpha(), 100) << edge.toString();
}

TEST (SpriteSheet, FretboardSheetAndBadFrameLists)
{
    auto fretboard = SpriteSheet::fromEmbeddedFrames ("FretboardFrames.xml");
    EXPECT_EQ (fretboard->getPicture().getHeight(), 1024);
    EXPECT_EQ (fretboard->findSprite ("LesPaulNeck").oY, 6);
    EXPECT_EQ (fretboard->findSprite ("MapleNeck").oH, 230);
    EXPECT_EQ (fretboard->getNumSprites(), 4);

    // A list that is not embedded gives an empty sheet that draws nothing.
    auto none = SpriteSheet::fromEmbeddedFrames ("Missing.xml");
    EXPECT_EQ (none->getNumSprites(), 0);
    juce::Image target (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (target);
    none->drawSpriteAtOwnPosition (g, "quillonlogo");

    // Sprites without a name are skipped; missing numbers read as 0.
    auto xml = juce::parseXML ("<TextureAtlas><sprite x=\"1\" y=\"1\" w=\"2\" h=\"2\"/><sprite n=\"a\" w=\"3\"/></TextureAtlas>");
    // The frame list is parsed without a picture, so a null image is enough here.
    SpriteSheet sheet (*xml, juce::Image());
    EXPECT_EQ (sheet.getNumSprites(), 1);
    // Without a frame size in the list, the sprite's own size is used: w is 3 and h is missing, so
    // the last two numbers are 3 and 0.
    EXPECT_TRUE (sameRegion (sheet.findSprite ("a"), { "a", 0, 0, 3, 0, 0, 0, 3, 0 }));
}
