#pragma once

#include "ui/look/KVTextButton.h"
#include "ui/look/SpriteSheet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class KVContext;
class GuitarStatus;
class Patch;
class PlayModel;

/** A guitar neck showing what the hardware reports and what the current
    patch holds: a finger marker on every sounding string (sliding with its
    pitch bend), a level light at the end of every string, and the patch's
    two split points with the four zones they cut the neck into.

    While splits are shown the user drags the split points; the release
    writes them into the current patch, which sends them to the hardware.
    A click in the rightmost 60 pixels cycles the neck's look, which is kept
    in the user settings under "fretboardType".

    Geometry is in component pixels of a neck 1080 x 230. Strings are
    numbered as the status model numbers them (0 high E .. 5 low E); a split
    value is string << 5 | fret.
*/
class FretboardComponent : public juce::Component,
                           public juce::Button::Listener,
                           public juce::ChangeListener
{
public:
    explicit FretboardComponent (KVContext& context);
    ~FretboardComponent() override;

    //==============================================================================
    /** "fender", "lespaul" or "maple" (any other stored value shows the maple
        neck); "fender" when nothing is stored.
    */
    juce::String getFretboardType() const;

    /** Stores the style and saves the settings file at once. */
    void setFretboardType (const juce::String& type);

    /** Receiver and controller connected, a current patch, and that patch in mono mode. */
    bool areSplitsAvailable() const;

    /** Rebuilds the four zones from the current patch's split points. */
    void updateSplitZones();

    /** The wire (0 the nut .. 22) nearest x; a tie goes to the higher wire,
        beyond the last wire 23.
    */
    static int nearestFret (int x) noexcept;

    /** The string line (index 0..5 for strings 1..6) nearest y. */
    static int nearestString (int y) noexcept;

    /** The left edge of a finger marker of the given width at a fret with a
        bend in semitones; false when the bent position lies off the
        component (negative or beyond its width).
    */
    static bool getFingerMarkerLeft (int fret, float bend, int markerWidth, int componentWidth, int& left) noexcept;

    /** The level light's colour for a level (-1 when not valid); transparent for no light. */
    static juce::Colour getLevelLightColour (int level) noexcept;

    /** "Split n: " and the plug-in name of sound n of the current patch, or "None". */
    juce::String getSplitLabel (int sound) const;

    /** The text of a handle of the last paint: "String n", "Fret n",
        "All Frets", "Open" or "Disabled".
    */
    juce::String getHandleLabel (int handleIndex) const;

    /** Opens the plug-in of the sound (1..4) that plays in a zone; a double
        click on a zone calls it. The view that places the fretboard decides
        how (through its plug-in strip for that sound) by setting
        onOpenSoundPlugin; nothing happens while it is not set.
    */
    void openPluginOfSound (int sound);
    std::function<void (int sound)> onOpenSoundPlugin;

    //==============================================================================
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    /** Zones 1..4 at indices 0..3; all empty while there is no current patch. */
    const std::array<juce::Rectangle<int>, 4>& getZones() const noexcept    { return zones; }
    const juce::Array<juce::Rectangle<int>>& getHandles() const noexcept     { return handles; }
    const juce::Array<int>& getHandleKinds() const noexcept                  { return handleKinds; }
    int getHoveredHandle() const noexcept                                    { return hoveredHandle; }
    bool isLowSplitSelected() const noexcept                                 { return lowSplitSelected; }
    bool areSplitsShown() const noexcept                                     { return splitsShown; }
    KVTextButton& getSplitButton() noexcept                                  { return splitButton; }
    const juce::Image& getFingerMarkerPicture() const noexcept               { return fingerMarker; }

    enum HandleKind { noHandle = 0, stringHandle = 1, fretHandle = 2 };

    static constexpr int numWires = 23;
    static constexpr std::array<int, numWires> wireX { 45, 114, 183, 248, 310, 368, 423, 477, 524, 569, 613, 656,
                                                       693, 729, 764, 797, 828, 857, 885, 911, 936, 959, 981 };
    static constexpr std::array<int, 7> stringY { 0, 44, 75, 106, 137, 167, 197 };
    static constexpr int neckEnd = 997;
    static constexpr int openStringX = 22;
    static constexpr int styleAreaWidth = 60;

private:
    Patch* getCurrentPatch() const;
    bool isHardwareConnected() const;
    void refreshSplitButton();
    void addHandle (juce::Graphics& g, int cx, int cy, int kind);
    void drawLevelLight (juce::Graphics& g, int string, juce::Colour colour);
    void drawFingerMarker (juce::Graphics& g, int string, int fret, float bend);
    juce::Rectangle<int>& upperZone() noexcept      { return zones[lowSplitSelected ? 0 : 2]; }
    juce::Rectangle<int>& lowerZone() noexcept      { return zones[lowSplitSelected ? 1 : 3]; }

    KVContext* context;
    int hoveredHandle = -1;
    juce::Point<int> pressPosition;
    int handleKind = noHandle;
    KVTextButton splitButton;
    juce::Image fingerMarker;
    std::unique_ptr<SpriteSheet> spriteSheet;
    GuitarStatus* status;
    juce::Array<int> handleKinds;
    juce::Array<juce::Rectangle<int>> handles;
    bool lowSplitSelected = true;
    bool splitsShown = false;
    PlayModel* playModel;
    std::array<juce::Rectangle<int>, 4> zones;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FretboardComponent)
};
