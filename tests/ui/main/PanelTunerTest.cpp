#include "LiveInterfaceTest.h"

#include "device/models/HardwareParameters.h"
#include "ui/main/PanelTuner.h"

#include <cmath>

namespace
{
    juce::Label* labelAt (juce::Component& parent, juce::Rectangle<int> bounds)
    {
        for (auto* c : parent.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (c); label != nullptr && label->getBounds() == bounds)
                return label;

        return nullptr;
    }

    float rotationOf (const juce::AffineTransform& t)   { return std::atan2 (t.mat10, t.mat00); }

    // The tuner reports the receiver sends on MIDI channel 8: the note (C is 67,
    // 66 clears it) and the deviation (64 is in tune).
    constexpr int tunerNoteController = 29, tunerValueController = 61, noteC = 67, noteCleared = 66;
}

/** The tuner panel on the running program: the processor hands the
    receiver's tuner and settings reports to the models.
*/
class PanelTunerTest : public LiveInterfaceTest
{
protected:
    void SetUp() override
    {
        LiveInterfaceTest::SetUp();
        ASSERT_TRUE (connectAndLink());
        panel = std::make_unique<PanelTuner> (context());
        panel->setBounds (0, 73, 440, 727);
    }

    void TearDown() override
    {
        panel = nullptr;
        LiveInterfaceTest::TearDown();
    }

    void paint()
    {
        juce::Image image (juce::Image::ARGB, 10, 10, true);
        juce::Graphics g (image);
        panel->paint (g);
    }

    void sendTuner (int noteReport, int valueReport)
    {
        simulator.receiver.send (juce::MidiMessage::controllerEvent (8, tunerNoteController, noteReport));
        simulator.receiver.send (juce::MidiMessage::controllerEvent (8, tunerValueController, valueReport));
        ASSERT_TRUE (pumpUntil ([&] { return status().findValue ("tunerValue")->getDeviceValue() == valueReport; }));
        pumpMessages (10);
        paint();
    }

    juce::Button& button (const char* name)   { return *static_cast<juce::Button*> (child (*panel, name)); }
    juce::Label& centsLabel()                 { return *labelAt (*panel, { 191, 72, 57, 48 }); }
    juce::Label& noteLabel()                  { return *labelAt (*panel, { 301, 71, 75, 54 }); }
    juce::Label& tuneBaseLabel()              { return *labelAt (*panel, { 290, 342, 60, 37 }); }
    juce::Label& lowELabel()                  { return *labelAt (*panel, { 42, 529, 53, 37 }); }
    juce::Label& bLabel()                     { return *labelAt (*panel, { 284, 529, 53, 37 }); }

    /** The hardware holds the open-string offset of the string (0 low E .. 5 high E, as the panel counts). */
    void haveOpenString (int string, int offset)
    {
        auto& value = globals().getGlobal (openTuning[string]);
        value.setValue (offset);
        ASSERT_TRUE (quiet());
        ASSERT_TRUE (value.isValid());
        ASSERT_EQ (value.getValue(), offset);
    }

    static constexpr GlobalSettings::Global openTuning[] = { GlobalSettings::openTuningLowE, GlobalSettings::openTuningA,
                                                             GlobalSettings::openTuningD, GlobalSettings::openTuningG,
                                                             GlobalSettings::openTuningB, GlobalSettings::openTuningHighE };

    /** Paints until the label shows the text (the report reaches the panel through a broadcast). */
    bool shows (juce::Label& label, const juce::String& text)
    {
        return pumpUntil ([&] { paint(); return label.getText() == text; });
    }

    std::unique_ptr<PanelTuner> panel;
};

TEST_F (PanelTunerTest, FrequencyTextsAndOpenStringNamesFollowTheirTables)
{
    const std::pair<int, const char*> frequencies[] = { { 0, "440.0" }, { 1, "440.3" }, { -1, "439.8" },
                                                        { 99, "465.9" }, { -99, "415.6" } };
    for (auto& f : frequencies)
        EXPECT_EQ (PanelTuner::frequencyText (f.first), f.second) << f.first;

    struct Name { int string, offset; const char* name; };
    const Name names[] = { { 0, 0, "E" }, { 0, 5, "A" }, { 0, -4, "C" }, { 4, 5, "E" }, { 4, -4, "G" },
                           { 1, 0, "A" }, { 2, 1, "D#" }, { 3, -1, "F#" }, { 5, 0, "E" }, { 5, 12, "" }, { 6, 0, "" } };
    for (auto& n : names)
        EXPECT_EQ (PanelTuner::openStringNoteName (n.string, n.offset), n.name) << n.string << " " << n.offset;

    EXPECT_EQ (centsLabel().getText(), "+50");
    EXPECT_EQ (noteLabel().getText(), "F#");
    EXPECT_EQ (tuneBaseLabel().getText(), "440.0");
}

TEST_F (PanelTunerTest, ShowsTheReceiversTunerReportsWithArrowsAndNeedle)
{
    struct Case { int note, value; const char* noteText; const char* centsText; bool flatShown, sharpShown, green; float angle; };
    const Case cases[] = {
        { noteC + 9,   64,  "A",  "0",   true,  true,  true,  0.0f },       // in tune: both arrows green, upright
        { noteC + 9,   63,  "A",  "-1",  true,  false, false, -0.00825f },  // a cent flat: only the grey flat arrow
        { noteC + 4,   127, "E",  "49",  false, true,  false, 0.35f },      // far sharp: grey sharp arrow, at the limit
        { noteC + 6,   0,   "F#", "-50", false, false, false, -0.35f },     // the end of the scale: no arrow
        { noteC + 3,   118, "D#", "42",  false, true,  false, 0.3465f },    // just inside the needle's limit
        { noteC + 15,  119, "D#", "43",  false, true,  false, 0.35f },      // a note past B wraps; 0.35475 is limited
        { noteCleared, 64,  "",   "",    false, false, false, -0.35f },     // no note: empty texts, needle far left
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.note) + " " + juce::String (c.value));
        sendTuner (c.note, c.value);

        EXPECT_EQ (noteLabel().getText(), c.noteText);
        EXPECT_EQ (centsLabel().getText(), c.centsText);
        EXPECT_EQ (button ("btnTunerFlat").isVisible(), c.flatShown);
        EXPECT_EQ (button ("btnTunerSharp").isVisible(), c.sharpShown);
        EXPECT_EQ (button ("btnTunerFlat").getToggleState(), c.green);
        EXPECT_EQ (button ("btnTunerSharp").getToggleState(), c.green);
        EXPECT_NEAR (rotationOf (panel->getNeedle().getTransform()), c.angle, 1.0e-5f);
    }
}

TEST_F (PanelTunerTest, TheNeedleSwingsAboutItsCentreAndAResizeStandsItUpright)
{
    auto& needle = panel->getNeedle();
    EXPECT_EQ (needle.getBounds(), juce::Rectangle<int> (200, 95, 40, 1000));
    EXPECT_TRUE (needle.getTransform().isIdentity());

    juce::Component parent;
    parent.setSize (880, 1600);
    parent.addAndMakeVisible (*panel);
    panel->parentSizeChanged();
    EXPECT_EQ (needle.getTransform(), juce::AffineTransform::scale (2.0f, 2.0f));

    sendTuner (noteC, 127);
    const auto swung = needle.getTransform();
    EXPECT_NEAR (rotationOf (swung), 0.35f, 1.0e-5f);

    // The centre (220, 595) stays where the plain scale puts it.
    float x = 220.0f, y = 595.0f;
    swung.transformPoint (x, y);
    EXPECT_NEAR (x, 440.0f, 0.01f);
    EXPECT_NEAR (y, 1190.0f, 0.01f);

    parent.setSize (440, 800);
    panel->parentSizeChanged();
    EXPECT_TRUE (needle.getTransform().isIdentity());
    parent.removeChildComponent (panel.get());
}

TEST_F (PanelTunerTest, TuningBaseAndOpenStringsGoToTheHardwareAndStopAtTheirLimits)
{
    simulator.receiver.clearReceived();

    button ("btnTuneBaseUp").triggerClick();
    pumpMessages (30);
    EXPECT_EQ (panel->getTuneBaseCents(), 1);
    // Written in device form: the value plus its offset (99 for the tuning base).
    EXPECT_TRUE (pumpUntil ([&] { return simulator.receiver.getParameter (HardwareParameter::EDG_TNBS1) == 100; }));
    EXPECT_EQ (tuneBaseLabel().getText(), "440.3");

    button ("btnLoEStrTuneValuePlus").triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return simulator.receiver.getParameter (HardwareParameter::EDG_STRINGTUNE) == 88 + 1; }));
    button ("btnBStrTuneValueMinus").triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return simulator.receiver.getParameter (HardwareParameter::EDG_STRINGTUNE) == 24 - 1; }));
    EXPECT_EQ (lowELabel().getText(), "F");
    EXPECT_EQ (bLabel().getText(), "A#");

    // The hardware's values come back through the global settings; then the
    // limits: a press past them sends nothing and leaves the labels.
    globals().setTuneBase (99);
    haveOpenString (0, 5);
    EXPECT_TRUE (shows (tuneBaseLabel(), "465.9"));
    EXPECT_TRUE (shows (lowELabel(), "A"));
    EXPECT_FALSE (panel->getFetchingOverlay().isVisible());

    pumpMessages (100);
    simulator.receiver.clearReceived();
    button ("btnTuneBaseUp").triggerClick();
    button ("btnLoEStrTuneValuePlus").triggerClick();
    pumpMessages (30);
    EXPECT_TRUE (writesOf (HardwareParameter::EDG_TNBS1).empty());
    EXPECT_TRUE (writesOf (HardwareParameter::EDG_STRINGTUNE).empty());
    EXPECT_EQ (panel->getTuneBaseCents(), 99);
    EXPECT_EQ (panel->getOpenTuningOffset (0), 5);
    EXPECT_EQ (tuneBaseLabel().getText(), "465.9");
    EXPECT_EQ (lowELabel().getText(), "A");

    // A value the hardware has not given keeps the panel's own.
    globals().getGlobal (GlobalSettings::tuneBase).invalidate();
    globals().sendChangeMessage();
    pumpMessages (30);
    paint();
    EXPECT_EQ (panel->getTuneBaseCents(), 99);
}

TEST_F (PanelTunerTest, OpenStringLabelsShowTheOffsetTheDeviceAnswersForThatString)
{
    haveOpenString (0, 0);
    haveOpenString (4, 0);
    EXPECT_TRUE (shows (lowELabel(), "E"));

    // The receiver keeps the low E string three semitones up whatever is written to it.
    simulator.receiver.setParameterAnswer (HardwareParameter::EDG_STRINGTUNE,
                                           [] (int written) { return written / 16 == 5 ? 88 + 3 : written; });
    simulator.receiver.clearReceived();

    button ("btnLoEStrTuneValuePlus").triggerClick();
    pumpMessages (10);
    EXPECT_EQ (lowELabel().getText(), "F");
    EXPECT_TRUE (shows (lowELabel(), "G"));
    EXPECT_EQ (panel->getOpenTuningOffset (0), 3);
    EXPECT_EQ (globals().getGlobal (GlobalSettings::openTuningLowE).getValue(), 3);
    EXPECT_EQ (bLabel().getText(), "B");

    // The answer settled the write: past every reply window it went out once.
    pumpMessages (1500);
    const auto writes = writesOf (HardwareParameter::EDG_STRINGTUNE);
    EXPECT_EQ (std::count (writes.begin(), writes.end(), 88 + 1), 1);
}

TEST_F (PanelTunerTest, TheFetchOverlayCoversThePanelUntilTheSettingsArriveAndWhenTheLinkGoes)
{
    auto fresh = std::make_unique<PanelTuner> (context());
    EXPECT_TRUE (fresh->getFetchingOverlay().isVisible());
    haveOpenString (0, 1);
    ASSERT_TRUE (pumpUntil ([&] { return ! fresh->getFetchingOverlay().isVisible(); }));

    // The clock moves on while the test waits, past any sign of life still on its way.
    simulator.setActiveSensing (false);
    simulator.unplugReceiver();
    ASSERT_TRUE (pumpUntil ([&] { clock.advance (100); return fresh->getFetchingOverlay().isVisible(); }));
}
