#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Where one sprite lies in a sheet picture (x, y, w, h, after trimming its
    transparent border) and where its top-left corner belongs in the full
    frame it was cut from (oX, oY within oW x oH). A region that was not
    found has an empty name and all numbers 0.
*/
struct SpriteRegion
{
    juce::String name;
    int x = 0, y = 0, w = 0, h = 0;
    int oX = 0, oY = 0, oW = 0, oH = 0;
};

/** One picture into which many small pictures are packed, with a table of
    where each lies by name. Views draw a sprite at its own place in the frame
    it was designed in, or stretched into any rectangle. Names are compared
    exactly (case-sensitively); drawing a name that is not in the table draws
    nothing. Filled once, then only read, on the message thread.
*/
class SpriteSheet
{
public:
    SpriteSheet() = default;

    /** A sheet filled from a frame list: a "TextureAtlas" element with one
        "sprite" element per sprite ("n", "x", "y", "w", "h" and, for a
        trimmed sprite, "oX", "oY", "oW", "oH"). Sprites without a name are
        skipped; the picture is the one the list describes.
    */
    SpriteSheet (const juce::XmlElement& frameList, const juce::Image& picture);

    /** The sheet of an embedded frame list (e.g. "PerformanceFrames.xml")
        with the embedded picture its "imagePath" names; an empty sheet when
        either is missing.
    */
    static std::unique_ptr<SpriteSheet> fromEmbeddedFrames (const juce::String& frameListFileName);

    SpriteRegion findSprite (const juce::String& name) const;

    /** Draws the sprite at its own size, placed by its trim offsets. */
    void drawSpriteAtOwnPosition (juce::Graphics&, const juce::String& name) const;

    /** Draws the sprite stretched into the rectangle. */
    void drawSprite (juce::Graphics&, int x, int y, int width, int height, const juce::String& name) const;

    const juce::Image& getPicture() const noexcept          { return picture; }
    int getNumSprites() const noexcept                      { return regions.size(); }

    ~SpriteSheet();

private:
    juce::HashMap<juce::String, SpriteRegion> regions { 101 };
    juce::Image picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpriteSheet)
};

/** The host views' packed pictures ("PerformanceFrames.xml"). Every view that
    draws from them holds a juce::SharedResourcePointer<PerformanceSprites>:
    the sheet is loaded when the first one is made and deleted with the last,
    so a view may draw from it for as long as it holds its pointer. Message
    thread only.
*/
class PerformanceSprites
{
public:
    PerformanceSprites();
    ~PerformanceSprites();

    const SpriteSheet& getSheet() const noexcept            { return *sheet; }

private:
    std::unique_ptr<SpriteSheet> sheet;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceSprites)
};
