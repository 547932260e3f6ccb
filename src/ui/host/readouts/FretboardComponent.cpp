/*
 * Draws a guitar neck with the live state of its strings and lets the user drag a patch's two
 * split points on it. Change messages from the status and play models rebuild four zone rectangles
 * from the patch's packed split values. Painting reads the zones and rebuilds the handle
 * rectangles, so the mouse code hit-tests against what the last paint drew. A press picks a
 * handle, dragging reshapes the zones freely, and the release snaps them to a wire or string line
 * and writes the split to the patch.
 */
#include "FretboardComponent.h"

#include "base/AppSettings.h"
#include "device/models/GuitarStatus.h"
#include "base/KVContext.h"
#include "patches/record/Patch.h"
#include "play/PlayModel.h"

#include <cmath>

namespace
{
    const juce::String fenderStyle ("fender"), lesPaulStyle ("lespaul"), mapleStyle ("maple");
    const juce::String fretsAndStrings ("FretboardFretsAndStrings");

    // Zone colours of sounds 1..4, as the encoder panels of the splits show them.
    const juce::uint32 zoneColours[4] = { 0xff730000, 0xff9c9300, 0xff00265f, 0xff005100 };
    // The alpha is the top byte: 0x4c is 76 of 255, about 0.3, and 0x59 is about 0.35, the
    // strengths paint also gives the pair that is not selected.
    const juce::uint32 dimZoneColours[4] = { 0x4c730000, 0x4c9c9300, 0x5900265f, 0x59005100 };

    /** The y of a string line. A split value's string part has room for 7,
        which no line has: such a value is drawn on the nearest line there is.
    */
    int stringLineY (int string) noexcept
    {
        return FretboardComponent::stringY[(size_t) juce::jlimit (0, 6, string)];
    }

    int wire (int k) noexcept
    {
        return FretboardComponent::wireX[(size_t) juce::jlimit (0, FretboardComponent::numWires - 1, k)];
    }

    /** The middle of fret k's space (k 1..22); the right end of the neck can
        stand in for the last wire.
    */
    int fretCentre (int k, int lastWire) noexcept
    {
        // Fret 5 lies between wires 4 (310) and 5 (368), so its centre is 368 - 58 / 2 = 339. For
        // fret 22 lastWire is the right edge: 997 gives 978, while 981 gives 970.
        const int right = k >= 22 ? lastWire : wire (k);
        return right - (right - wire (k - 1)) / 2;
    }

    /** Where a bent finger marker's frets lie: open strings sit left of the nut. */
    int bentFretCentre (int fret) noexcept
    {
        // A bend can carry the fret out of range, for instance fret 1 bent down by 2 gives -1.
        // Such values end at the open string position or at fret 22.
        return fret <= 0 ? FretboardComponent::openStringX : fretCentre (juce::jmin (fret, 22), wire (22));
    }

    /** A blue dot in a white ring, 40 x 40. */
    juce::Image makeFingerMarkerPicture()
    {
        // Starts transparent, so the neck shows round the disc. Shadow, ring and dot must be drawn
        // in this order, as each covers most of the one before.
        juce::Image picture (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (picture);

        g.setColour (juce::Colour (0x60000000));
        g.fillEllipse (2.0f, 3.0f, 37.0f, 37.0f);
        g.setColour (juce::Colours::white);
        g.fillEllipse (1.0f, 1.0f, 37.0f, 37.0f);

        juce::ColourGradient blue (juce::Colour (0xff48c5ff), 14.0f, 10.0f, juce::Colour (0xff0060c0), 26.0f, 32.0f, false);
        g.setGradientFill (blue);
        g.fillEllipse (6.0f, 6.0f, 27.0f, 27.0f);
        return picture;
    }

    juce::Font fretboardFont (float height)     { return juce::Font ("Arial", height, juce::Font::plain); }
}

FretboardComponent::FretboardComponent (KVContext& c)
    : context (&c),
      splitButton ("Show Splits", 2),
      fingerMarker (makeFingerMarkerPicture()),
      spriteSheet (SpriteSheet::fromEmbeddedFrames ("FretboardFrames.xml")),
      status (c.getGuitarStatus()),
      playModel (c.getPlayModel())
{
    splitButton.addListener (this);
    addAndMakeVisible (splitButton);

    // Either model may be null. Its listeners are then not added, and the other methods check the
    // pointer before they use it.
    if (status != nullptr)
    {
        status->connectionBroadcaster.addChangeListener (this);
        status->stringNotesBroadcaster.addChangeListener (this);
    }

    if (playModel != nullptr)
        playModel->patchBroadcaster.addChangeListener (this);

    setSize (1080, 230);
    updateSplitZones();
    refreshSplitButton();
}

// The broadcasters keep plain pointers to their listeners, so this must unregister before it goes
// away. Both models must still be alive here, as only raw pointers to them are held.
FretboardComponent::~FretboardComponent()
{
    if (status != nullptr)
    {
        status->connectionBroadcaster.removeChangeListener (this);
        status->stringNotesBroadcaster.removeChangeListener (this);
    }

    if (playModel != nullptr)
        playModel->patchBroadcaster.removeChangeListener (this);
}

//==============================================================================
juce::String FretboardComponent::getFretboardType() const
{
    auto* settings = context->getAppSettings();
    const auto type = settings != nullptr ? settings->getValue ("fretboardType") : juce::String();
    return type.isEmpty() ? fenderStyle : type;
}

void FretboardComponent::setFretboardType (const juce::String& type)
{
    if (auto* settings = context->getAppSettings())
    {
        settings->setValue ("fretboardType", type);
        settings->saveNow();
    }

    updateSplitZones();
    repaint();
}

Patch* FretboardComponent::getCurrentPatch() const
{
    return playModel != nullptr ? playModel->getCurrentPatch() : nullptr;
}

bool FretboardComponent::isHardwareConnected() const
{
    return status != nullptr && status->isControllerAndReceiverConnected();
}

bool FretboardComponent::areSplitsAvailable() const
{
    auto* patch = getCurrentPatch();
    return isHardwareConnected() && patch != nullptr && patch->getPolyForPatch() == 0;
}

//==============================================================================
int FretboardComponent::nearestFret (int x) noexcept
{
    int i = 0;

    // Stops at the first wire at or right of x. For x 300 that is wire 4 (310); the distances to
    // wires 3 and 4 are 52 and 10, so the answer is 4.
    while (i < numWires && wireX[(size_t) i] < x)
        ++i;

    if (i == 0)
        return 0;

    // 23 is not a valid wire index, so callers limit it to 22 or treat 22 and above alike.
    if (i == numWires)
        return numWires;

    return x - wireX[(size_t) i - 1] >= wireX[(size_t) i] - x ? i : i - 1;
}

int FretboardComponent::nearestString (int y) noexcept
{
    // Over the lines of strings 1..6; index j stands for string j + 1.
    int i = 0;

    while (i < 6 && stringY[(size_t) i + 1] < y)
        ++i;

    if (i == 0)
        return 0;

    if (i == 6)
        return 5;

    return y - stringY[(size_t) i] >= stringY[(size_t) i + 1] - y ? i : i - 1;
}

bool FretboardComponent::getFingerMarkerLeft (int fret, float bend, int markerWidth, int componentWidth, int& left) noexcept
{
    // drawFingerMarker shows the picture at 70 per cent, so half its visible width is 0.35 of the
    // full one: 14 for a 40 pixel picture.
    const int hw = (int) (0.35 * markerWidth);
    const float amount = std::abs (bend);

    // Bends of up to 0.2 semitones leave the marker resting at the centre of its fret. This path
    // returns true without comparing the position with the component's width.
    if (amount <= 0.2f)
    {
        const int x0 = fret <= 0 ? openStringX : fretCentre (juce::jmin (fret, 22), neckEnd);
        left = x0 - hw;
        return true;
    }

    // Interpolates between the frets on either side of the bent pitch. Fret 5 with bend 0.5 uses
    // frets 5 and 6, centres 339 and 396; the middle is 367.5 and, less 14, left becomes 353. A
    // whole-semitone bend makes f 0 and lands on that fret's centre.
    const int lo = (int) std::floor (amount), hi = (int) std::ceil (amount);
    const float f = amount - (float) lo;
    const int first  = bend > 0 ? fret + lo : fret - lo;
    const int second = bend > 0 ? fret + hi : fret - hi;
    const int c1 = bentFretCentre (first), c2 = bentFretCentre (second);

    left = (int) ((float) (c2 - c1) * f + (float) c1 - (float) hw);
    return left >= 0 && left <= componentWidth;
}

juce::Colour FretboardComponent::getLevelLightColour (int level) noexcept
{
    // Levels are whole numbers, so 13 and up is red, 4 to 12 green and 1 to 3 yellow; 0 and below
    // show no light.
    if (level > 12)         return juce::Colour (0xffff0000);
    if (level > 3.896104)   return juce::Colour (0xff008000);
    if (level > 0)          return juce::Colour (0xffffff00);
    return juce::Colours::transparentBlack;
}

juce::String FretboardComponent::getSplitLabel (int sound) const
{
    juce::String name;

    if (auto* patch = getCurrentPatch())
        if (auto* pluginName = patch->getSoundPluginName (sound))
            name = *pluginName;

    return "Split " + juce::String (sound) + ": " + (name.isEmpty() ? juce::String ("None") : name);
}

juce::String FretboardComponent::getHandleLabel (int handleIndex) const
{
    if (! juce::isPositiveAndBelow (handleIndex, handles.size()))
        return {};

    const auto r = handles[handleIndex];

    if (handleKinds[handleIndex] == stringHandle)
        return "String " + juce::String (juce::jlimit (1, 6, nearestString (r.getY()) + 1));

    const int k = nearestFret (r.getX());

    if (lowSplitSelected)
        return k < 22 ? "Fret " + juce::String (k) : juce::String ("All Frets");

    // The open position (16) puts the handle's left side at 11 and the nut (45) puts it at 40, so
    // 29 tells them apart.
    if (r.getX() <= 29)
        return "Open";

    // The high zones start at the wire before their first fret, so a handle on wire 4 reads "Fret
    // 5". Beyond wire 22 no fret is left.
    return k >= 22 ? juce::String ("Disabled") : "Fret " + juce::String (k + 1);
}

void FretboardComponent::openPluginOfSound (int sound)
{
    if (onOpenSoundPlugin != nullptr && juce::isPositiveAndNotGreaterThan (sound, 4) && sound > 0)
        onOpenSoundPlugin (sound);
}

//==============================================================================
void FretboardComponent::updateSplitZones()
{
    for (auto& zone : zones)
        zone = {};

    auto* patch = getCurrentPatch();

    if (patch == nullptr)
        return;

    const bool shown = areSplitsAvailable() && splitsShown;
    // The lower edge 197 is also the line of string 6, so a split on string 6 leaves the lower
    // zone without height while splits are shown.
    const int top = shown ? 13 : 21, bottom = shown ? 197 : 189;

    // A value of 101 is 3 << 5 | 5: string 3, fret 5. The low zones then end at wire 5 (368) and
    // divide at y 106. Fret 31, which mouseUp stores for the whole neck, is cut to wire 22.
    const int low = patch->getSplitLow(), high = patch->getSplitHigh();
    const int lowFret = juce::jmin (low & 31, 22), lowString = low >> 5;
    // Fret 0 starts the high zones at 16, so the open string position at 22 lies inside them. Fret
    // 5 starts them at wire 4 (310), since they include fret 5 itself.
    const int highFret = high & 31, highString = high >> 5;
    const bool highOff = highFret == 31 && highString == 6;

    const int xL = wire (lowFret), yL = stringLineY (lowString);
    zones[0] = { 0, top, xL, yL - top };
    zones[1] = { 0, yL, xL, bottom - yL };

    // Frets 23..30 have no wire of their own: they stand at the last one.
    const int xH = highFret == 0 ? 16 : highOff ? 981 : highFret == 31 ? wire (22) : wire (juce::jmin (highFret - 1, 22));
    const int yH = stringLineY (highString);
    zones[2] = { xH, top, neckEnd - xH, yH - top };
    zones[3] = { xH, yH, neckEnd - xH, bottom - yH };
}

void FretboardComponent::refreshSplitButton()
{
    juce::String text, tip;

    if (areSplitsAvailable())
    {
        text = splitsShown ? "Hide Splits" : "Show Splits";
    }
    else
    {
        text = "Splits Disabled";
        tip = isHardwareConnected() ? "Poly Mode patches don't support splits" : "Controller not found";
    }

    // Paint calls this too, so the setters run only on a real change and a paint does not set off
    // another one.
    if (splitButton.getButtonText() != text)
        splitButton.setButtonText (text);

    if (splitButton.getTooltip() != tip)
        splitButton.setTooltip (tip);
}

void FretboardComponent::resized()
{
    splitButton.setBounds (getWidth() - styleAreaWidth - 112, 203, 104, 22);
}

void FretboardComponent::buttonClicked (juce::Button* button)
{
    if (button != &splitButton || ! areSplitsAvailable())
        return;

    splitsShown = ! splitsShown;
    // The zones' top and bottom depend on splitsShown, so they must be rebuilt after the switch.
    updateSplitZones();
    refreshSplitButton();
    repaint();
}

void FretboardComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // While a handle is held the zones are the user's until the release writes them.
    if (hoveredHandle != -1)
        return;

    updateSplitZones();
    refreshSplitButton();
    repaint();
}

//==============================================================================
void FretboardComponent::paint (juce::Graphics& g)
{
    const auto type = getFretboardType();
    spriteSheet->drawSpriteAtOwnPosition (g, type == fenderStyle ? "FretboardNeck"
                                             : type == lesPaulStyle ? "LesPaulNeck" : "MapleNeck");

    // changeListenerCallback skips its update while a handle is marked, so paint brings the button
    // up to date itself.
    refreshSplitButton();

    for (int i = 0; i < 6; ++i)
    {
        int level = -1;

        if (status == nullptr || ! status->getStringLevel (i, level))
            level = -1;

        const auto colour = getLevelLightColour (level);

        if (! colour.isTransparent())
            drawLevelLight (g, i, colour);
    }

    const bool available = areSplitsAvailable();
    const bool shown = available && splitsShown;
    const bool haveZones = getCurrentPatch() != nullptr;

    if (haveZones)
    {
        if (shown)
        {
            spriteSheet->drawSpriteAtOwnPosition (g, fretsAndStrings);

            for (int k = 0; k < 4; ++k)
            {
                // The selected pair stands out at 0.5; the other drops to 0.3 for the low zones or
                // 0.35 for the high ones.
                const float alpha = k < 2 ? (lowSplitSelected ? 0.5f : 0.3f) : (lowSplitSelected ? 0.35f : 0.5f);
                g.setColour (juce::Colour (zoneColours[k]).withAlpha (alpha));
                g.fillRect (zones[(size_t) k]);
            }
        }
        else if (available)
        {
            for (int k = 0; k < 4; ++k)
            {
                g.setColour (juce::Colour (dimZoneColours[k]));
                g.fillRect (zones[(size_t) k]);
            }
        }

        g.setColour (juce::Colours::white);
    }

    // Comes after the zones so that their tint does not cover the frets and strings; the finger
    // markers follow and lie on top.
    spriteSheet->drawSpriteAtOwnPosition (g, fretsAndStrings);

    if (status != nullptr)
    {
        for (int i = 0; i < 6; ++i)
        {
            int fret = 0;

            if (! status->getStringNoteOffset (i, fret))
                continue;

            // Set before the call, so the marker rests on its fret when no bend is filled in.
            float bend = 0.0f;
            status->getStringBend (i, bend);
            drawFingerMarker (g, i, fret, bend);
        }
    }

    // Leaving here keeps the handle lists of an earlier paint, which is why the mouse code checks
    // that splits are shown before it reads them.
    if (! haveZones || ! shown)
        return;

    g.setFont (fretboardFont (20.0f));
    g.setColour (juce::Colours::white);

    // Index of the selected pair's upper zone; the lower one follows it. Only this pair gets
    // labels and handles.
    const int upper = lowSplitSelected ? 0 : 2;
    const auto justification = lowSplitSelected ? juce::Justification::centredLeft : juce::Justification::centredRight;

    for (int k = upper; k < upper + 2; ++k)
    {
        const auto& z = zones[(size_t) k];

        // A label takes a box 18 high and gives up 20 pixels of width to margins, so small zones
        // go without.
        if (z.getHeight() <= 18 || z.getWidth() <= 40)
            continue;

        const int y = k == upper ? z.getY() + 10 : z.getBottom() - 28;
        g.drawText (getSplitLabel (k + 1), z.getX() + 10, y, z.getWidth() - 20, 18, justification, true);
    }

    for (int k = 0; k < 4; ++k)
    {
        const bool selected = (k < 2) == lowSplitSelected;
        g.setColour (juce::Colour (selected ? 0xffffffff : 0xff808080));
        g.drawRect (zones[(size_t) k], 1);
    }

    g.setColour (juce::Colours::white);
    // Both lists are refilled together in a fixed order, fret handle at 0 and string handle at 1.
    // hoveredHandle therefore names the same handle across the repaints of a drag, and the fret
    // handle wins where the two overlap.
    handles.clearQuick();
    handleKinds.clearQuick();

    if (isHardwareConnected())
    {
        const auto& u = zones[(size_t) upper];
        addHandle (g, lowSplitSelected ? zones[0].getRight() : zones[2].getX(), 106, fretHandle);
        addHandle (g, u.getX() + u.getWidth() / 2, zones[(size_t) upper + 1].getY(), stringHandle);
    }

    if (juce::isPositiveAndBelow (hoveredHandle, handles.size()))
    {
        const auto r = handles[hoveredHandle];
        g.setColour (juce::Colour (0xffffff00));
        g.fillRect (r.getX() + 20, r.getY() - 20, 70, 16);
        g.setFont (13.0f);
        g.setColour (juce::Colours::black);
        g.drawText (getHandleLabel (hoveredHandle), r.getX() + 25, r.getY() - 20, 60, 16, juce::Justification::centred, true);
    }
}

void FretboardComponent::addHandle (juce::Graphics& g, int cx, int cy, int kind)
{
    const juce::Rectangle<int> r (cx - 5, cy - 5, 10, 10);
    handles.add (r);
    handleKinds.add (kind);
    g.setColour (juce::Colours::white);
    g.fillRect (r);
}

void FretboardComponent::drawLevelLight (juce::Graphics& g, int string, juce::Colour colour)
{
    // Status strings count from 0 and stringLineY from 1, hence the + 1. The light's centre is at
    // y + 11, 15 pixels above the string line, level with the centre of a finger marker.
    const float x = (float) (getWidth() - 40), y = (float) (stringLineY (string + 1) - 26);

    juce::ColourGradient rim (juce::Colour (0xff999999), 0.0f, y + 1.1f, juce::Colour (0xffe6e6e6), 0.0f, y + 1.1f + 19.8f, false);
    g.setGradientFill (rim);
    g.fillEllipse (x + 1.1f, y + 1.1f, 19.8f, 19.8f);

    juce::LookAndFeel_V2::drawGlassSphere (g, x + 3.1f, y + 3.1f, 15.8f, colour, 1.0f);
}

void FretboardComponent::drawFingerMarker (juce::Graphics& g, int string, int fret, float bend)
{
    const int w = fingerMarker.getWidth(), h = fingerMarker.getHeight();
    int left = 0;

    if (! getFingerMarkerLeft (fret, bend, w, getWidth(), left))
        return;

    const int hh = (int) (0.35 * h);
    const int y = stringLineY (string + 1);
    g.setOpacity (1.0f);
    // The source area is larger than the picture, 57 x 57 for 40 x 40, so fitting it into w x h
    // draws the picture about 28 pixels wide. The 0.35 factors here and in getFingerMarkerLeft are
    // half of this 0.7 and must change with it.
    g.drawImage (fingerMarker, left, y - hh - 15, w, h, 0, 0, (int) (w / 0.7), (int) (h / 0.7));
}

//==============================================================================
void FretboardComponent::mouseMove (const juce::MouseEvent& e)
{
    if (! (areSplitsAvailable() && splitsShown) || e.x > getWidth() - styleAreaWidth)
        return;

    hoveredHandle = -1;

    for (int i = 0; i < handles.size(); ++i)
    {
        if (handles[i].contains (e.getPosition()))
        {
            hoveredHandle = i;
            handleKind = handleKinds[i];
            break;
        }
    }

    repaint();
}

void FretboardComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // Kept for mouseUp, which needs it to recognise a style click and to tell a drag from a plain
    // click.
    pressPosition = p;

    if (p.x > getWidth() - styleAreaWidth)
    {
        const auto type = getFretboardType();
        setFretboardType (type == fenderStyle ? lesPaulStyle : type == lesPaulStyle ? mapleStyle : fenderStyle);
        return;
    }

    if (e.getNumberOfClicks() > 1 && getCurrentPatch() != nullptr)
    {
        // The zones exist whether or not splits are shown, so a double click also works while they
        // are hidden. Where zones overlap, the lowest index wins.
        for (int k = 0; k < 4; ++k)
        {
            if (zones[(size_t) k].contains (p))
            {
                openPluginOfSound (k + 1);
                break;
            }
        }
    }

    if (! (areSplitsAvailable() && splitsShown))
        return;

    // An earlier hover may have left a kind behind; without this reset, a drag that starts off the
    // handles would move a split.
    handleKind = noHandle;

    for (int i = 0; i < handles.size(); ++i)
    {
        if (handles[i].contains (p))
        {
            hoveredHandle = i;
            handleKind = handleKinds[i];
            return;
        }
    }

    // The low and high zones can overlap. A press inside the selected pair keeps it selected;
    // otherwise the loop below, which tries the low zones first, would take the selection away
    // from the high pair.
    if (upperZone().contains (p) || lowerZone().contains (p))
        return;

    for (int k = 0; k < 4; ++k)
    {
        if (zones[(size_t) k].contains (p))
        {
            lowSplitSelected = k < 2;
            repaint();
            return;
        }
    }
}

void FretboardComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! (areSplitsAvailable() && splitsShown) || e.x > getWidth() - styleAreaWidth)
        return;

    auto& u = upperZone();
    auto& d = lowerZone();

    if (handleKind == stringHandle)
    {
        // The limits are the lines of strings 1 and 6. The delta is taken before the lower zone
        // moves, and one zone gains what the other loses, so the bottom edge stays put: from 106
        // to 137, heights 93 and 91 become 124 and 60.
        const int y = juce::jlimit (44, 197, e.y);
        const int delta = y - d.getY();
        u.setHeight (u.getHeight() + delta);
        d.setHeight (d.getHeight() - delta);
        d.setY (y);
    }
    else if (handleKind == fretHandle)
    {
        if (lowSplitSelected)
        {
            const int c = juce::jlimit (45, 981, e.x);
            zones[0].setWidth (c - zones[0].getX());
            zones[1].setWidth (c - zones[0].getX());
        }
        else
        {
            // The range starts left of the nut to leave room for the open position. setLeft
            // adjusts the width too, so the right edge stays at neckEnd.
            const int c = juce::jlimit (16, 981, e.x);
            zones[2].setLeft (c);
            zones[3].setLeft (c);
        }
    }

    repaint();
}

void FretboardComponent::mouseUp (const juce::MouseEvent& e)
{
    // The press was a style click that mouseDown has already handled, wherever the button is
    // released.
    if (pressPosition.x > getWidth() - styleAreaWidth)
    {
        hoveredHandle = -1;
        return;
    }

    // A plain click only selects, so nothing is snapped or written to the patch.
    const bool moved = e.mouseWasDraggedSinceMouseDown() || e.getPosition() != pressPosition;

    if (! (areSplitsAvailable() && splitsShown) || ! moved)
        return;

    auto& u = upperZone();
    auto& d = lowerZone();

    // Snap onto the nearest string line or fret wire.
    if (handleKind == stringHandle)
    {
        const int y = stringLineY (nearestString (d.getY()) + 1);
        const int delta = y - d.getY();
        u.setHeight (u.getHeight() + delta);
        d.setHeight (d.getHeight() - delta);
        d.setY (y);
    }
    else if (handleKind == fretHandle)
    {
        if (lowSplitSelected)
        {
            const int edge = u.getRight();
            // An edge at 300 is nearest to wire 4 (310), so shrink is -10 and both zones grow to
            // 310. The limit of 22 is needed because nearestFret can return 23.
            const int shrink = edge - wire (juce::jmin (nearestFret (edge), 22));
            zones[0].setWidth (zones[0].getWidth() - shrink);
            zones[1].setWidth (zones[1].getWidth() - shrink);
        }
        else
        {
            // A start left of the nut snaps to the open position; 16 + 981 is 997, so the right
            // edge is at neckEnd in this case as well.
            int x = 16, w = 981;

            if (u.getX() >= 45)
            {
                const int k = nearestFret (u.getX());
                x = k >= 22 ? 981 : wire (k);
                w = neckEnd - x;
            }

            zones[2].setX (x);  zones[2].setWidth (w);
            zones[3].setX (x);  zones[3].setWidth (w);
        }
    }

    if (auto* patch = getCurrentPatch())
    {
        if (lowSplitSelected)
        {
            // Reads the split back from the snapped upper zone: its right edge gives the fret, its
            // bottom the string. Wire 22 is stored as 31, which updateSplitZones turns back into
            // wire 22.
            const int k = nearestFret (zones[0].getRight());
            patch->setSplitLowPosition (k >= 22 ? 31 : k, nearestString (zones[0].getBottom()) + 1);
        }
        else
        {
            int fret = 0;

            if (zones[2].getX() >= 45)
            {
                // Reverses the one-wire offset of updateSplitZones: x 310 is wire 4 and is stored
                // as fret 5. Wire 22 would give 23 and becomes 31, the value for no fret; a start
                // left of the nut stays 0.
                fret = nearestFret (zones[2].getX()) + 1;
                fret = fret > 22 ? 31 : fret;
            }

            patch->setSplitHighPosition (fret, nearestString (zones[2].getBottom()) + 1);
        }
    }

    // Ends the hold on the zones, so changeListenerCallback may rebuild them from the patch again.
    hoveredHandle = -1;
    repaint();
}
