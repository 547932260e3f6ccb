/*
 * Shows the hardware's tuner reading and lets the user step the tuning base and the six
 * open-string offsets. Change messages only set tunerDirty or settingsDirty and ask for a repaint;
 * paint then runs applySettings or applyTuner, so several messages between two paints cost one
 * update. Clicks go the other way: buttonClicked steps a value, which is limited, stored, sent
 * through globals and shown at once. The layout uses a fixed space of 440 by 800, and
 * parentSizeChanged keeps the scale that applyTuner needs to turn the needle.
 */
#include "PanelTuner.h"

#include "PanelArtwork.h"
#include "PanelFonts.h"
#include "device/models/GlobalSettings.h"
#include "device/models/GuitarStatus.h"
#include "base/KVContext.h"

#include <cmath>

namespace
{
    // Two octaves from E, so every open string's base plus its offset stays inside.
    const char* const noteNamesFromE[24] = { "E", "F", "F#", "G", "G#", "A", "A#", "B", "C", "C#", "D", "D#",
                                             "E", "F", "F#", "G", "G#", "A", "A#", "B", "C", "C#", "D", "D#" };

    // Index of each open string's note in the table: low E, A, D, G, B, high E.
    const int openStringBase[PanelTuner::numStrings] = { 12, 17, 10, 15, 7, 12 };

    // Must keep the string order of the tables around it: one index picks the setting, the note,
    // the label and the buttons of a string.
    const GlobalSettings::Global openTuningGlobal[PanelTuner::numStrings] =
    {
        GlobalSettings::openTuningLowE, GlobalSettings::openTuningA, GlobalSettings::openTuningD,
        GlobalSettings::openTuningG, GlobalSettings::openTuningB, GlobalSettings::openTuningHighE
    };

    // Part of the button names: index 0 gives "btnLoEStrTuneValuePlus" and
    // "btnLoEStrTuneValueMinus".
    const char* const tunerStringNames[PanelTuner::numStrings] = { "LoE", "A", "D", "G", "B", "HiE" };
    const int openNoteX[PanelTuner::numStrings]   = { 42, 103, 164, 223, 284, 343 };
    const int openButtonX[PanelTuner::numStrings] = { 43, 104, 164, 224, 284, 344 };

    // In radians. At 0.00825 per cent the needle stops from 43 cents on: 42 gives 0.3465, 43 would
    // give 0.35475.
    constexpr float maxNeedleAngle = 0.35f;

    /** The value of a global setting when the hardware has given it one. */
    bool readValid (GlobalSettings& globals, GlobalSettings::Global which, int& out)
    {
        // out is written only on success, so a caller must not use it after a false result.
        auto& value = globals.getGlobal (which);

        if (! value.isValid())
            return false;

        out = value.getValue();
        return true;
    }
}

//==============================================================================
juce::String PanelTuner::frequencyText (int cents)
{
    // The constant is the twelve-hundredth root of two, the ratio of one cent.
    const auto ratio = (float) std::pow (1.00057778951, (double) cents);
    const float hz = 440.0f * ratio;
    // Adding just under half a tenth before "%0.1f" rounds in effect up to the next tenth, while
    // an exact 440 still prints as "440.0". Two cents give about 440.509, which becomes 440.559
    // and prints as "440.6".
    return juce::String::formatted ("%0.1f", (double) (hz + 0.04999f));
}

juce::String PanelTuner::openStringNoteName (int string, int offset)
{
    if (! juce::isPositiveAndBelow (string, numStrings))
        return {};

    // With offsets from -4 to 5 the index runs from 3 (B lowered by 4) to 22 (A raised by 5).
    // applySettings passes on offsets from the hardware without limiting them, so the index is
    // checked as well: low E with 12 would give 24, and an empty text. A lowered by 2 gives 15,
    // "G".
    const int index = openStringBase[string] + offset;
    return juce::isPositiveAndBelow (index, 24) ? juce::String (noteNamesFromE[index]) : juce::String();
}

int PanelTuner::centsForTunerValue (float centsFromStatus)
{
    // Rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3. Anything nearer to zero
    // than half a cent counts as in tune in applyTuner.
    return (int) std::lround (centsFromStatus);
}

float PanelTuner::needleAngle (int cents)
{
    return juce::jlimit (-maxNeedleAngle, maxNeedleAngle, (float) cents * 0.00825f);
}

//==============================================================================
PanelTuner::PanelTuner (KVContext& c)
    : PanelFrame (c, "BG_Tuner_OpenStrings.svg", false),
      globals (c.getGlobalSettings())
{
    // Both the status model and the global settings may be absent, so each use checks for null.
    // The destructor undoes these registrations.
    if (auto* status = context.getGuitarStatus())
        status->tunerBroadcaster.addChangeListener (this);

    if (globals != nullptr)
        globals->addChangeListener (this);

    // The panel and its children are kept as one image, and paint runs again only after something
    // asks for a repaint. The change callback therefore has to call repaint() for its flags to be
    // handled.
    setBufferedToImage (true);

    const auto fontA = makePanelFont (21.0f), fontB = makePanelFont (28.0f), fontC = makePanelFont (11.5f),
               fontD = makePanelFont (36.0f), fontE = makePanelFont (46.0f);

    centsLabel = makeLabel ("+50", fontD, juce::Justification::centred);
    centsLabel->setBounds (191, 72, 57, 48);
    addAndMakeVisible (*centsLabel);

    noteLabel = makeLabel ("F#", fontE, juce::Justification::centred);
    noteLabel->setColour (juce::Label::textColourId, juce::Colour (0xfff4a460));
    noteLabel->setBounds (301, 71, 75, 54);
    addAndMakeVisible (*noteLabel);

    flatArrow = PanelArtwork::makeButton ("btnTunerFlat", "graphic_Tuner_ArrowLft_Flat.svg", "graphic_Tuner_ArrowGreenLft_Tuned.svg");
    flatArrow->setBounds (166, 72, 32, 48);
    sharpArrow = PanelArtwork::makeButton ("btnTunerSharp", "graphic_Tuner_ArrowRt_Sharp.svg", "graphic_Tuner_ArrowGreenRt_Tuned.svg");
    sharpArrow->setBounds (242, 72, 32, 48);

    for (auto* arrow : { flatArrow.get(), sharpArrow.get() })
    {
        // The toggle state selects the green "tuned" picture and belongs to applyTuner, so a click
        // must not flip it. The arrows start hidden, as addChildComponent does not show them.
        arrow->setClickingTogglesState (false);
        addChildComponent (*arrow);
    }

    {
        auto art = PanelArtwork::named ("graphic_Tuner_needle_crop.svg");
        needle.setImage (art.data, (size_t) art.size, artworkScale);
        // The needle's tall bounds cross the middle of the panel, so it lets the mouse through.
        needle.setInterceptsMouseClicks (false, false);
        needle.setBounds (200, 120, 40, 1000);
        needle.setSize (40, 1000);
        // Moves the needle to its final place, from y 95 to 1095, half way across the 440 wide
        // panel. Its centre, (220, 595), is the pivot applyTuner turns it around, so changing
        // these bounds moves the pivot too.
        needle.setCentrePosition (220, 595);
        addAndMakeVisible (needle);
    }

    tuneBaseLabel = makeLabel (frequencyText (tuneBaseCents), fontA);
    tuneBaseLabel->setBounds (290, 342, 60, 37);
    addAndMakeVisible (*tuneBaseLabel);

    hzLabel = makeLabel ("Hz", fontC);
    hzLabel->setBounds (340, 349, 28, 28);
    addAndMakeVisible (*hzLabel);

    tuneBaseUp = PanelArtwork::makeThreeLookButton ("btnTuneBaseUp", "btn_Trans_BndRange_Arrow_Up_OFF.svg",
                                                    "btn_Trans_BndRange_Arrow_Up_ON.svg", "btn_Trans_BndRange_Arrow_Up_Null.svg");
    tuneBaseUp->setBounds (247, 343, 34, 17);
    tuneBaseDown = PanelArtwork::makeThreeLookButton ("btnTuneBaseDown", "btn_Trans_BndRange_Arrow_Dn_OFF.svg",
                                                      "btn_Trans_BndRange_Arrow_Dn_ON.svg", "btn_Trans_BndRange_Arrow_Dn_Null.svg");
    tuneBaseDown->setBounds (247, 359, 34, 17);

    for (auto* b : { tuneBaseUp.get(), tuneBaseDown.get() })
    {
        b->addListener (this);
        addAndMakeVisible (*b);
    }

    for (int s = 0; s < numStrings; ++s)
    {
        auto& label = openNoteLabels[(size_t) s];
        label = makeLabel (openStringNoteName (s, 0), fontB, juce::Justification::centred);
        label->setBounds (openNoteX[s], 529, 53, 37);
        addAndMakeVisible (*label);
    }

    for (int s = 0; s < numStrings; ++s)
    {
        auto& up = openUp[(size_t) s];
        up = PanelArtwork::makeThreeLookButton (juce::String ("btn") + tunerStringNames[s] + "StrTuneValuePlus",
                                                "btn_OpenString_Arrow_Up_OFF.svg", "btn_OpenString_Arrow_Up_ON.svg",
                                                "btn_OpenString_Arrow_Up_Null.svg");
        up->setBounds (openButtonX[s], 508, 52, 19);
        up->addListener (this);
        addAndMakeVisible (*up);
    }

    for (int s = 0; s < numStrings; ++s)
    {
        auto& down = openDown[(size_t) s];
        down = PanelArtwork::makeThreeLookButton (juce::String ("btn") + tunerStringNames[s] + "StrTuneValueMinus",
                                                  "btn_OpenString_Arrow_Dn_OFF.svg", "btn_OpenString_Arrow_Dn_ON.svg",
                                                  "btn_OpenString_Arrow_Dn_Null.svg");
        down->setBounds (openButtonX[s], 565, 52, 19);
        down->addListener (this);
        addAndMakeVisible (*down);
    }

    // Only plain pointers are kept to the info buttons; this class does not delete them.
    tunerInfoButton = &addInfoButton ("btnTunerInfo", 70, "overlay_Tuner_Info.svg");
    tunerInfoButton->setBounds (378, 70, 28, 28);
    openTuningInfoButton = &addInfoButton ("btnOpenStringTuningInfo", 345, "overlay_OpenStringTuning_Info.svg");
    finishFrame();

    // Covers the panel until the global settings announce the controller's values.
    fetchingOverlay = PanelInfo::create (&context, "overlay_fetchControllerSettings.svg", artworkScale, false);
    fetchingOverlay->setBounds (0, 0, logicalWidth, logicalHeight);
    // Added after the other children so that it lies in front of them.
    addAndMakeVisible (*fetchingOverlay);
}

PanelTuner::~PanelTuner()
{
    // The broadcasters are not owned by the panel, and one that still listed it would call a
    // deleted object.
    if (auto* status = context.getGuitarStatus())
        status->tunerBroadcaster.removeChangeListener (this);

    if (globals != nullptr)
        globals->removeChangeListener (this);

    for (auto* b : { tuneBaseUp.get(), tuneBaseDown.get() })
        b->removeListener (this);

    for (int s = 0; s < numStrings; ++s)
    {
        openUp[(size_t) s]->removeListener (this);
        openDown[(size_t) s]->removeListener (this);
    }
}

//==============================================================================
void PanelTuner::buttonClicked (juce::Button* button)
{
    if (button == tuneBaseUp.get() || button == tuneBaseDown.get())
    {
        // One click is one cent; setTuneBase does the limiting.
        setTuneBase (tuneBaseCents + (button == tuneBaseUp.get() ? 1 : -1));
        return;
    }

    for (int s = 0; s < numStrings; ++s)
    {
        if (button == openUp[(size_t) s].get())    { stepOpenTuning (s, 1);  return; }
        if (button == openDown[(size_t) s].get())  { stepOpenTuning (s, -1); return; }
    }

    PanelFrame::buttonClicked (button);   // the info buttons
}

void PanelTuner::setTuneBase (int cents)
{
    // At a limit the value is kept and nothing goes to the hardware.
    tuneBaseCents = juce::jlimit (minTuneBase, maxTuneBase, cents);

    // A difference means the limit has cut the request: at 99 a click up asks for 100, is cut back
    // to 99 and ends here.
    if (tuneBaseCents != cents || globals == nullptr)
        return;

    globals->setTuneBase (cents);
    tuneBaseLabel->setText (frequencyText (cents), juce::dontSendNotification);
}

void PanelTuner::stepOpenTuning (int string, int step)
{
    // string is used as an index without a check; buttonClicked passes 0 to 5. The limit works as
    // in setTuneBase: an offset of 5 plus 1 is cut back to 5 and nothing is sent. A first step up
    // on the B string stores 1 and shows "C".
    const int offset = openTuningOffset[(size_t) string] + step;
    openTuningOffset[(size_t) string] = juce::jlimit (minOpenOffset, maxOpenOffset, offset);

    if (openTuningOffset[(size_t) string] != offset || globals == nullptr)
        return;

    // When the settings later announce this same value, applySettings finds no difference and
    // leaves the label alone.
    globals->getGlobal (openTuningGlobal[string]).setValue (offset);
    openNoteLabels[(size_t) string]->setText (openStringNoteName (string, offset), juce::dontSendNotification);
}

void PanelTuner::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* status = context.getGuitarStatus();

    if (status != nullptr && source == &status->tunerBroadcaster)
    {
        // Nothing is read from the status here. applyTuner takes the values current at the next
        // paint, so a burst of reports shows only the latest.
        tunerDirty = true;
        repaint();
        return;
    }

    if (globals != nullptr && source == globals)
    {
        // Any announcement from the settings lifts the overlay, even one in which some values are
        // still invalid; applySettings skips those.
        fetchingOverlay->setVisible (false);
        settingsDirty = true;
        repaint();
        return;
    }

    // The base class handles every other source first, and connectionState is looked at only after
    // that.
    PanelFrame::changeListenerCallback (source);

    if (status != nullptr && source == &status->connectionBroadcaster && ! isLinked (connectionState))
        fetchingOverlay->setVisible (true);
}

//==============================================================================
void PanelTuner::paint (juce::Graphics& g)
{
    // A component paints before its children do, so labels, arrows and needle are up to date when
    // their turn comes in this pass.
    if (settingsDirty)
        applySettings();

    if (tunerDirty)
        applyTuner();

    PanelFrame::paint (g);
}

void PanelTuner::applySettings()
{
    // Cleared before the null check, so that no way out leaves the flag set and later paints do
    // not repeat the work.
    settingsDirty = false;

    if (globals == nullptr)
        return;

    // Shared by all the reads below. The && keeps a value left from an earlier read from being
    // compared when the current setting is invalid.
    int value = 0;

    if (readValid (*globals, GlobalSettings::tuneBase, value) && value != tuneBaseCents)
    {
        tuneBaseCents = value;
        tuneBaseLabel->setText (frequencyText (value), juce::dontSendNotification);
    }

    for (int s = 0; s < numStrings; ++s)
    {
        if (readValid (*globals, openTuningGlobal[s], value) && value != openTuningOffset[(size_t) s])
        {
            openTuningOffset[(size_t) s] = value;
            openNoteLabels[(size_t) s]->setText (openStringNoteName (s, value), juce::dontSendNotification);
        }
    }
}

void PanelTuner::applyTuner()
{
    // Cleared first for the same reason as in applySettings.
    tunerDirty = false;

    auto* status = context.getGuitarStatus();

    if (status == nullptr)
        return;

    int cents = centsForTunerValue (status->getTunerCents());
    juce::String noteText, centsText;

    if (status->isTunerNoteValid() && status->getTunerNote() >= 0)
    {
        noteText = status->getTunerNoteName();
        centsText = juce::String (cents);
    }
    else
    {
        // Without a valid note both texts stay empty, and -50 lies just outside the range of the
        // flat arrow, so no arrow shows. The needle rests at its left stop, as -0.4125 is limited
        // to -0.35.
        cents = -50;
    }

    centsLabel->setText (centsText, juce::dontSendNotification);
    noteLabel->setText (noteText, juce::dontSendNotification);

    // Both arrows light green when in tune; neither shows at the ends of the scale.
    flatArrow->setToggleState (cents == 0, juce::dontSendNotification);
    // At 0 both arrows show. At -12 only the flat one does, with the needle at -0.099 radians.
    flatArrow->setVisible (cents >= -49 && cents <= 0);
    sharpArrow->setToggleState (cents == 0, juce::dontSendNotification);
    sharpArrow->setVisible (cents >= 0 && cents <= 49);

    // getBounds() leaves out the component's transform, so the pivot stays in layout units however
    // the panel is scaled.
    const auto centre = needle.getBounds().toFloat().getCentre();
    // The rotation comes first, in layout units, and the scale after it. At twice the size the
    // pivot (220, 595) lands at (440, 1190); turning after scaling would need a scaled pivot and
    // would not follow unequal scales.
    needle.setTransform (juce::AffineTransform::rotation (needleAngle (cents), centre.x, centre.y)
                             .scaled (scaleX, scaleY));
}

void PanelTuner::parentSizeChanged()
{
    const auto area = areaToFill (*this);

    // Keeps the last scale, since an empty area would give a factor of zero and make the needle
    // vanish.
    if (area.isEmpty())
        return;

    // Kept for applyTuner, which replaces the needle's whole transform and so has to put the scale
    // back in. An area of 660 by 1200 gives 1.5 both ways.
    scaleX = (float) ((double) area.getWidth() / 440.0);
    scaleY = (float) ((double) area.getHeight() / 800.0);

    // Every child, the needle too, gets the plain scale; the next tuner report adds its swing.
    PanelFrame::parentSizeChanged();
}
