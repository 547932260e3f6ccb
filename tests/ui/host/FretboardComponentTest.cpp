// The fretboard over the real processor and play model: split zones and
// handles from the current patch, dragging the split points and writing them
// through the patch to the simulated hardware, finger markers and level
// lights from what the simulated controller plays, and the neck styles kept
// in the settings file.
#include "ReadoutTestFixture.h"
#include "support/SettingsFiles.h"

#include "base/AppSettings.h"
#include "patches/record/Patch.h"
#include "ui/host/readouts/FretboardComponent.h"

namespace
{
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p, int clicks = 1, bool dragged = false)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), {}, 1.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time(), p.toFloat(), juce::Time(), clicks, dragged);
    }

    namespace HP = HardwareParameter;
}

TEST (FretboardGeometry, NearestFretAndString)
{
    struct Case { int position, nearest; };

    // Before the nut, between wires (a tie goes to the higher wire), on the
    // last wire and beyond it.
    const Case frets[] = { { -5, 0 }, { 0, 0 }, { 45, 0 }, { 79, 0 }, { 80, 1 }, { 278, 3 }, { 279, 4 },
                           { 310, 4 }, { 970, 22 }, { 969, 21 }, { 981, 22 }, { 982, 23 }, { 2000, 23 } };

    for (auto& c : frets)
        EXPECT_EQ (FretboardComponent::nearestFret (c.position), c.nearest) << "x " << c.position;

    const Case strings[] = { { 0, 0 }, { 44, 0 }, { 59, 0 }, { 60, 1 }, { 121, 2 }, { 122, 3 },
                             { 152, 4 }, { 151, 3 }, { 197, 5 }, { 400, 5 } };

    for (auto& c : strings)
        EXPECT_EQ (FretboardComponent::nearestString (c.position), c.nearest) << "y " << c.position;
}

TEST (FretboardGeometry, FingerMarkerPositions)
{
    // A 40-pixel marker is drawn 28 wide; its left edge is 14 left of its centre.
    struct Case { const char* what; int fret; float bend; int width; bool shown; int left; };
    const Case cases[] = {
        { "open string",                      0,  0.0f,  1080, true, 22 - 14 },
        { "a bend of 0.2 does not move it",   0,  0.2f,  1080, true, 22 - 14 },
        { "fret 3",                           3,  0.0f,  1080, true, 216 - 14 },
        { "fret 3, 0.2 down",                 3, -0.2f,  1080, true, 216 - 14 },
        { "fret 3, 1.5 up: frets 4 and 5",    3,  1.5f,  1080, true, (279 + 339) / 2 - 14 },
        { "fret 3, 1.5 down: frets 2 and 1",  3, -1.5f,  1080, true, 100 },
        { "fret 1, 3 down: the open string",  1, -3.0f,  1080, true, 22 - 14 },
        { "fret 22: the neck's end",          22, 0.0f,  1080, true, 978 - 14 },
        { "beyond fret 22",                   30, 0.0f,  1080, true, 978 - 14 },
        { "bent past fret 22: the last wire", 21, 2.0f,  1080, true, 970 - 14 },
        { "bent off a narrow component",      20, 1.0f,  500,  false, 0 },
    };

    for (auto& c : cases)
    {
        int left = -1;
        EXPECT_EQ (FretboardComponent::getFingerMarkerLeft (c.fret, c.bend, 40, c.width, left), c.shown) << c.what;

        if (c.shown)
        {
            EXPECT_EQ (left, c.left) << c.what;
        }
    }
}

TEST (FretboardGeometry, LevelLightColours)
{
    struct Case { int level; juce::uint32 colour; };
    const Case cases[] = { { 15, 0xffff0000 }, { 13, 0xffff0000 }, { 12, 0xff008000 }, { 4, 0xff008000 },
                           { 3, 0xffffff00 }, { 1, 0xffffff00 }, { 0, 0 }, { -1, 0 } };

    for (auto& c : cases)
        EXPECT_EQ (FretboardComponent::getLevelLightColour (c.level).getARGB(), c.colour) << c.level;
}

//==============================================================================
class FretboardComponentTest : public ReadoutTest
{
protected:
    void SetUp() override
    {
        ReadoutTest::SetUp();
        fretboard = std::make_unique<FretboardComponent> (p());
        fretboard->setVisible (true);
    }

    void TearDown() override
    {
        fretboard = nullptr;
        ReadoutTest::TearDown();
    }

    /** The controller connected, the current patch in mono mode and the splits shown. */
    Patch& connectAndShowSplits()
    {
        bringUpController();
        auto* patch = playModel().getCurrentPatch();
        EXPECT_NE (patch, nullptr);
        EXPECT_EQ (patch->getPolyForPatch(), 0);
        EXPECT_TRUE (fretboard->areSplitsAvailable());

        fretboard->getSplitButton().triggerClick();
        pumpMessages (20);
        EXPECT_TRUE (fretboard->areSplitsShown());
        EXPECT_EQ (fretboard->getSplitButton().getButtonText(), "Hide Splits");
        return *patch;
    }

    /** The current patch takes a split value as the hardware's answer gives it. */
    void hardwareReportsSplit (bool low, int value)
    {
        auto* patch = playModel().getCurrentPatch();
        ASSERT_NE (patch, nullptr);

        if (low)
            patch->setSplitLow (value);
        else
            patch->setSplitHigh (value);

        settle (2);
    }

    /** Whether the simulated hardware was written this split value: values
        from 128 up go as the second parameter of the pair, less 128.
    */
    bool hardwareHolds (bool low, int value)
    {
        const int parameter = low ? (value < 128 ? HP::EDM_SPL1 : HP::EDM_SPL2)
                                  : (value < 128 ? HP::EDM_SPU1 : HP::EDM_SPU2);
        return simulator.receiver.getParameter (parameter) == (value & 0x7f);
    }

    void selectSplit (bool low)
    {
        if (fretboard->isLowSplitSelected() == low)
            return;

        // A point of the split's upper zone that the other split's zones leave free.
        const auto zone = fretboard->getZones()[low ? 0 : 2];
        const juce::Point<int> point (low ? zone.getX() + 3 : zone.getRight() - 3, zone.getCentreY());
        fretboard->mouseDown (mouseAt (*fretboard, point));
        fretboard->mouseUp (mouseAt (*fretboard, point));
        ASSERT_EQ (fretboard->isLowSplitSelected(), low);
    }

    /** The labels of the selected split's fret and string handles, as the last paint placed them. */
    juce::StringArray handleLabels()
    {
        render (*fretboard);
        EXPECT_EQ (fretboard->getHandles().size(), 2);
        return { fretboard->getHandleLabel (0), fretboard->getHandleLabel (1) };
    }

    /** Drags handle (0 fret, 1 string) of the selected split to a point and lets go. */
    void dragHandle (int handle, juce::Point<int> to, std::function<void()> whileHeld = {})
    {
        render (*fretboard);
        const auto from = fretboard->getHandles()[handle].getCentre();
        fretboard->mouseDown (mouseAt (*fretboard, from));
        ASSERT_EQ (fretboard->getHoveredHandle(), handle);
        fretboard->mouseDrag (mouseAt (*fretboard, to, 1, true));

        if (whileHeld)
            whileHeld();

        fretboard->mouseUp (mouseAt (*fretboard, to, 1, true));
        EXPECT_EQ (fretboard->getHoveredHandle(), -1);
        settle();
    }

    static bool isBlue (juce::Colour c)     { return c.getBlue() > 150 && c.getBlue() > c.getRed() + 60; }

    std::unique_ptr<FretboardComponent> fretboard;
};

TEST_F (FretboardComponentTest, ZonesAndHandleLabelsFollowTheSplitPoints)
{
    connectAndShowSplits();

    struct Case
    {
        const char* what;
        int low, high;
        juce::Rectangle<int> zone1, zone2, zone3, zone4;
        const char* lowFret; const char* lowString; const char* highFret; const char* highString;
    };

    const Case cases[] = {
        { "low fret 7 on string 3, high fret 5 on string 4", 3 << 5 | 7, 4 << 5 | 5,
          { 0, 13, 477, 93 }, { 0, 106, 477, 91 }, { 310, 13, 687, 124 }, { 310, 137, 687, 60 },
          "Fret 7", "String 3", "Fret 5", "String 4" },
        { "low fret 31 reaches the last wire; high split off (223)", 2 << 5 | 31, 223,
          { 0, 13, 981, 62 }, { 0, 75, 981, 122 }, { 981, 13, 16, 184 }, { 981, 197, 16, 0 },
          "All Frets", "String 2", "Disabled", "String 6" },
        { "low fret 22 is all frets too; high fret 0 is open", 1 << 5 | 22, 3 << 5 | 0,
          { 0, 13, 981, 31 }, { 0, 44, 981, 153 }, { 16, 13, 981, 93 }, { 16, 106, 981, 91 },
          "All Frets", "String 1", "Open", "String 3" },
        { "low fret 21 is still a fret; high fret 31 on string 5", 5 << 5 | 21, 5 << 5 | 31,
          { 0, 13, 959, 154 }, { 0, 167, 959, 30 }, { 981, 13, 16, 154 }, { 981, 167, 16, 30 },
          "Fret 21", "String 5", "Disabled", "String 5" },
        // A string part of 7 has no line: it is drawn on the nearest, string 6.
        // High frets 23..30 have no wire: they stand at the last one.
        { "string part 7; high fret 25", 7 << 5 | 5, 2 << 5 | 25,
          { 0, 13, 368, 184 }, { 0, 197, 368, 0 }, { 981, 13, 16, 62 }, { 981, 75, 16, 122 },
          "Fret 5", "String 6", "Disabled", "String 2" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        selectSplit (true);
        hardwareReportsSplit (true, c.low);
        hardwareReportsSplit (false, c.high);

        const auto& zones = fretboard->getZones();
        EXPECT_EQ (zones[0], c.zone1);
        EXPECT_EQ (zones[1], c.zone2);
        EXPECT_EQ (zones[2], c.zone3);
        EXPECT_EQ (zones[3], c.zone4);

        EXPECT_EQ (handleLabels(), juce::StringArray ({ c.lowFret, c.lowString }));
        selectSplit (false);
        EXPECT_EQ (handleLabels(), juce::StringArray ({ c.highFret, c.highString }));
    }

    // Hidden splits keep the zones off the neck's edges.
    fretboard->getSplitButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (fretboard->getSplitButton().getButtonText(), "Show Splits");
    EXPECT_EQ (fretboard->getZones()[0].getY(), 21);
    EXPECT_EQ (fretboard->getZones()[1].getBottom(), 189);
}

TEST_F (FretboardComponentTest, ReleasingAHandleSnapsAndWritesThroughThePatchToTheHardware)
{
    auto& patch = connectAndShowSplits();
    hardwareReportsSplit (true, 3 << 5 | 7);
    hardwareReportsSplit (false, 4 << 5 | 5);

    // The low fret handle let go between wires 12 and 13 lands on wire 12.
    // While it is held, the hardware's own report does not move the zones.
    dragHandle (0, { 700, 106 }, [&]
    {
        hardwareReportsSplit (true, 2 << 5 | 3);
        send ({ 0x90, 64, 100 });
        block();
        pumpMessages (30);
        EXPECT_EQ (fretboard->getZones()[0].getRight(), 700) << "the drag keeps its zones";
        EXPECT_EQ (fretboard->getZones()[1].getY(), 106);
    });
    EXPECT_EQ (patch.getSplitLow(), 3 << 5 | 12);
    EXPECT_TRUE (hardwareHolds (true, 3 << 5 | 12));
    EXPECT_EQ (fretboard->getZones()[0].getRight(), 693) << "rebuilt from the written value";

    // Beyond the last wire is "All Frets": fret 31.
    dragHandle (0, { 1010, 106 });
    EXPECT_EQ (patch.getSplitLow(), 3 << 5 | 31);
    EXPECT_TRUE (hardwareHolds (true, 3 << 5 | 31));
    EXPECT_EQ (fretboard->getZones()[0].getRight(), 981);

    // The string handle let go at y 150 snaps to string 4's line; with
    // string 4 the value needs the second parameter of the pair.
    dragHandle (1, { 400, 150 });
    EXPECT_EQ (patch.getSplitLow(), 4 << 5 | 31);
    EXPECT_TRUE (hardwareHolds (true, 4 << 5 | 31));
    EXPECT_EQ (fretboard->getZones()[1].getY(), 137);

    // The high fret handle let go left of the nut opens the split: fret 0.
    selectSplit (false);
    dragHandle (0, { 30, 106 });
    EXPECT_EQ (patch.getSplitHigh(), 4 << 5 | 0);
    EXPECT_TRUE (hardwareHolds (false, 4 << 5 | 0));
    EXPECT_EQ (fretboard->getZones()[2].getX(), 16);

    // Near wire 4 it is fret 5; past wire 21 the split is off (fret 31).
    dragHandle (0, { 300, 106 });
    EXPECT_EQ (patch.getSplitHigh(), 4 << 5 | 5);
    EXPECT_TRUE (hardwareHolds (false, 4 << 5 | 5));
    dragHandle (0, { 975, 106 });
    EXPECT_EQ (patch.getSplitHigh(), 4 << 5 | 31);
    EXPECT_EQ (fretboard->getZones()[2].getX(), 981);
}

TEST_F (FretboardComponentTest, SplitsAreUnavailableInPolyModeOrWithoutTheController)
{
    // Not connected: no controller.
    auto& button = fretboard->getSplitButton();
    render (*fretboard);
    EXPECT_EQ (button.getButtonText(), "Splits Disabled");
    EXPECT_EQ (button.getTooltip(), "Controller not found");

    bringUpController();
    ASSERT_NE (playModel().getCurrentPatch(), nullptr);
    render (*fretboard);
    EXPECT_EQ (button.getButtonText(), "Show Splits");
    EXPECT_EQ (button.getTooltip(), "");

    // The hardware's answer puts the patch in poly mode.
    playModel().getCurrentPatch()->setPolyForPatch (1);
    settle();
    ASSERT_EQ (playModel().getCurrentPatch()->getPolyForPatch(), 1);
    EXPECT_FALSE (fretboard->areSplitsAvailable());
    EXPECT_EQ (button.getButtonText(), "Splits Disabled");
    EXPECT_EQ (button.getTooltip(), "Poly Mode patches don't support splits");

    // The button then does nothing, and the zones stay where hidden splits put them.
    button.triggerClick();
    pumpMessages (20);
    EXPECT_FALSE (fretboard->areSplitsShown());
    EXPECT_EQ (fretboard->getZones()[0].getY(), 21);

}

TEST_F (FretboardComponentTest, DoubleClickOnAZoneOpensThatSoundsPlugin)
{
    connectAndShowSplits();
    hardwareReportsSplit (true, 3 << 5 | 7);
    hardwareReportsSplit (false, 4 << 5 | 5);

    juce::Array<int> opened;
    fretboard->onOpenSoundPlugin = [&] (int sound) { opened.add (sound); };

    const juce::Point<int> points[] = { { 200, 50 }, { 200, 150 }, { 800, 50 }, { 800, 170 }, { 550, 5 } };

    for (auto p : points)
    {
        fretboard->mouseDown (mouseAt (*fretboard, p, 2));
        fretboard->mouseUp (mouseAt (*fretboard, p, 2));
    }

    EXPECT_EQ (opened, juce::Array<int> ({ 1, 2, 3, 4 })) << "the point between the splits lies in no zone";

    // A single click only selects a split.
    fretboard->mouseDown (mouseAt (*fretboard, { 800, 50 }));
    EXPECT_EQ (opened.size(), 4);
}

TEST_F (FretboardComponentTest, FingerMarkersAndLightsFollowWhatTheControllerPlays)
{
    bringUpController();
    settings().getGlobal (GlobalSettings::enablePatchBendRange).setFromDevice (0, false);
    settings().getGlobal (GlobalSettings::bendRange).setFromDevice (12, false);

    const auto markerCentre = [&] (int string, int fret, float bend)
    {
        int left = 0;
        EXPECT_TRUE (FretboardComponent::getFingerMarkerLeft (fret, bend, 40, fretboard->getWidth(), left));
        return juce::Point<int> (left + 14, FretboardComponent::stringY[(size_t) string + 1] - 15);
    };

    // High E open (channel 1) and the G string at fret 3 (channel 3).
    const auto before = render (*fretboard);
    send ({ 0x90, 64, 100 });
    send ({ 0x92, 55 + 3, 100 });
    block();
    pumpMessages (30);

    int fret = -1;
    ASSERT_TRUE (status().getStringNoteOffset (2, fret));
    ASSERT_EQ (fret, 3);

    auto shot = render (*fretboard);
    EXPECT_TRUE (isBlue (shot.getPixelAt (22, 29))) << "the open string's marker left of the nut";
    EXPECT_FALSE (isBlue (before.getPixelAt (22, 29)));
    const auto fretThree = markerCentre (2, 3, 0.0f);
    EXPECT_EQ (fretThree, juce::Point<int> (216, 91));
    EXPECT_TRUE (isBlue (shot.getPixelAt (fretThree.x, fretThree.y)));

    // A bend of 1.5 up moves the G string's marker halfway between frets 4 and 5.
    const int bend = 8191 + 1024;
    send ({ 0xe2, bend & 0x7f, bend >> 7 });
    block();
    pumpMessages (30);

    const auto bent = markerCentre (2, 3, 1.5f);
    EXPECT_EQ (bent.x, 309);
    shot = render (*fretboard);
    EXPECT_TRUE (isBlue (shot.getPixelAt (bent.x, bent.y)));
    EXPECT_FALSE (isBlue (shot.getPixelAt (fretThree.x, fretThree.y))) << "it left fret 3";

    // Level lights at the end of each string: red, green, yellow and none.
    struct Light { int string, level; juce::uint32 colour; };
    const Light lights[] = { { 0, 15, 0xffff0000 }, { 1, 8, 0xff008000 }, { 2, 2, 0xffffff00 }, { 3, 0, 0 } };

    for (auto& l : lights)
        report (30, l.string * 16 + l.level);

    for (auto& l : lights)
    {
        int level = -1;
        EXPECT_TRUE (status().getStringLevel (l.string, level));
        EXPECT_EQ (level, l.level);
    }

    shot = render (*fretboard);

    for (auto& l : lights)
    {
        const auto pixel = shot.getPixelAt (fretboard->getWidth() - 29, FretboardComponent::stringY[(size_t) l.string + 1] - 15);
        const auto plain = before.getPixelAt (fretboard->getWidth() - 29, FretboardComponent::stringY[(size_t) l.string + 1] - 15);
        const juce::Colour expected (l.colour);
        SCOPED_TRACE (l.string);

        if (l.colour == 0)
        {
            EXPECT_EQ (pixel, plain) << "no light";
            continue;
        }

        // The glass sphere shades its colour; the channels that carry it stay well above the others.
        const int r = pixel.getRed(), g = pixel.getGreen(), b = pixel.getBlue();
        EXPECT_EQ (r > b + 50, expected.getRed() > 0) << pixel.toDisplayString (true);
        EXPECT_EQ (g > b + 50, expected.getGreen() > 0) << pixel.toDisplayString (true);
    }
}

TEST_F (FretboardComponentTest, AClickAtTheRightEndCyclesTheNeckAndTheSettingsFileKeepsIt)
{
    const auto storedStyle = []
    {
        // What the file on disk holds now, as a fresh settings object would read it.
        return SettingsFileContents::read (AppSettings::getInstance()->getUserSettingsFile(), "fretboardType");
    };

    EXPECT_EQ (fretboard->getFretboardType(), "fender");
    const auto neckPixel = [&] { return render (*fretboard).getPixelAt (600, 5); };
    const auto fenderNeck = neckPixel();

    const char* cycle[] = { "lespaul", "maple", "fender", "lespaul" };

    for (auto* expected : cycle)
    {
        const juce::Point<int> p (fretboard->getWidth() - 30, 120);
        fretboard->mouseDown (mouseAt (*fretboard, p));
        fretboard->mouseUp (mouseAt (*fretboard, p));
        EXPECT_EQ (fretboard->getFretboardType(), expected);
        EXPECT_EQ (storedStyle(), expected) << "saved at once";
    }

    EXPECT_NE (neckPixel(), fenderNeck) << "another neck picture";

    // A fretboard made later starts with the stored style; an unknown style shows the maple neck.
    FretboardComponent later (p());
    EXPECT_EQ (later.getFretboardType(), "lespaul");

    later.setFretboardType ("maple");
    const auto maple = neckPixel();
    later.setFretboardType ("birch");
    EXPECT_EQ (storedStyle(), "birch");
    EXPECT_EQ (neckPixel(), maple);
    EXPECT_NE (maple, fenderNeck);
}
