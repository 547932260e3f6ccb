/*
 * Turns an embedded frame list and its picture into a table of named regions, then draws sprites
 * by copying regions out of that one picture. fromEmbeddedFrames does the loading and hands over
 * to the constructor; both draw methods look names up through findSprite. PerformanceSprites loads
 * one fixed sheet this way.
 */
#include "SpriteSheet.h"

#include "KorvellineData.h"

using namespace juce;

namespace
{
    /** The embedded file of that name; null when there is none. */
    const char* findEmbeddedFile (const String& fileName, int& size)
    {
        size = 0;

        // The two lists run in parallel: a match at index i of the file names gives the resource
        // name at the same index, which getNamedResource takes.
        for (int i = 0; i < KorvellineData::namedResourceListSize; ++i)
            if (fileName == KorvellineData::originalFilenames[i])
                return KorvellineData::getNamedResource (KorvellineData::namedResourceList[i], size);

        return nullptr;
    }
}

SpriteSheet::SpriteSheet (const XmlElement& frameList, const Image& sheetPicture)
    : picture (sheetPicture)
{
    for (auto* sprite : frameList.getChildWithTagNameIterator ("sprite"))
    {
        SpriteRegion region;
        region.name = sprite->getStringAttribute ("n");

        // An empty name is findSprite's mark for a missing sprite, so such an entry could not be
        // drawn.
        if (region.name.isEmpty())
            continue;

        region.x = sprite->getIntAttribute ("x");
        region.y = sprite->getIntAttribute ("y");
        region.w = sprite->getIntAttribute ("w");
        region.h = sprite->getIntAttribute ("h");

        // An untrimmed sprite fills its whole frame.
        region.oX = sprite->getIntAttribute ("oX", 0);
        region.oY = sprite->getIntAttribute ("oY", 0);
        region.oW = sprite->getIntAttribute ("oW", region.w);
        region.oH = sprite->getIntAttribute ("oH", region.h);

        // A repeated name replaces the earlier region.
        regions.set (region.name, region);
    }
}

SpriteSheet::~SpriteSheet()
{
    picture = {};
    regions.clear();
}

std::unique_ptr<SpriteSheet> SpriteSheet::fromEmbeddedFrames (const String& frameListFileName)
{
    int listSize = 0;
    const char* listData = findEmbeddedFile (frameListFileName, listSize);

    if (listData == nullptr)
        return std::make_unique<SpriteSheet>();

    auto frameList = parseXMLIfTagMatches (String::createStringFromData (listData, listSize), "TextureAtlas");

    // Malformed XML and a different root tag both end here.
    if (frameList == nullptr)
        return std::make_unique<SpriteSheet>();

    int pictureSize = 0;
    const char* pictureData = findEmbeddedFile (frameList->getStringAttribute ("imagePath"), pictureSize);

    if (pictureData == nullptr)
        return std::make_unique<SpriteSheet>();

    return std::make_unique<SpriteSheet> (*frameList, ImageCache::getFromMemory (pictureData, pictureSize));
}

SpriteRegion SpriteSheet::findSprite (const String& name) const
{
    return regions.contains (name) ? regions[name] : SpriteRegion();
}

void SpriteSheet::drawSpriteAtOwnPosition (Graphics& g, const String& name) const
{
    const auto region = findSprite (name);

    if (region.name.isEmpty())
        return;

    // A 20 x 10 region with offsets 5 and 3 lands at (5, 3), still 20 x 10; the context's origin
    // stands for the frame's corner.
    g.drawImage (picture, region.oX, region.oY, region.w, region.h,
                 region.x, region.y, region.w, region.h, false);
}

void SpriteSheet::drawSprite (Graphics& g, int x, int y, int width, int height, const String& name) const
{
    const auto region = findSprite (name);

    if (region.name.isEmpty())
        return;

    // The trim offsets play no part: the trimmed region alone fills the rectangle.
    g.drawImage (picture, x, y, width, height, region.x, region.y, region.w, region.h, false);
}

//==============================================================================
PerformanceSprites::PerformanceSprites()
    : sheet (SpriteSheet::fromEmbeddedFrames ("PerformanceFrames.xml"))
{
}

PerformanceSprites::~PerformanceSprites() = default;
