/*
 * Keeps the input panel's controls in step with two hardware models and the edited patch. A change
 * in either model only sets a flag and asks for a repaint; paint then pulls the values and moves
 * the covers, labels and slider. In the other direction, sensitivity steps and the hand-position
 * switch go straight to the global settings, while a play style goes into the patch and starts the
 * commit wait. The panel remembers what it shows, and comparing with that keeps a slider refresh
 * from coming back as a new edit.
 */
#include "PanelInput.h"

#include "EditedPatch.h"
#include "PanelArtwork.h"
#include "PanelFonts.h"
#include "device/models/GlobalSettings.h"
#include "device/models/GuitarStatus.h"
#include "base/KVContext.h"

namespace
{
    // Rows run from the highest string down, and the row index is also the string number passed to
    // the models.
    const char* const stringNames[] = { "HiE", "B", "G", "D", "A", "LoE" };
    const char* const stringLetters[] = { "E", "B", "G", "D", "A", "E" };

    // The meter is not linear in the level: the edge lies this far off 20 points a step.
    constexpr int levelTrim[16] = { 0, 4, 4, 4, 3, 3, 2, 1, 0, -1, -1, -2, -3, -4, -4, -5 };
    // Indexed by slider position: position 0 gives 6 and position 5 gives 1. Each value occurs
    // once, which is what lets positionForPlayStyle search the table backwards.
    constexpr int playStyles[10] = { 6, 7, 8, 9, 10, 1, 2, 3, 4, 5 };
    constexpr int meterLeft = 41, meterRight = 341;
}

PanelInput::PanelInput (KVContext& c)
    : PanelFrame (c, "BG_Sensitivities.svg", true)
{
    for (auto* b : getOwnBroadcasters())
        b->addChangeListener (this);

    // The drawing is cached, so paint runs again only after something invalidates the panel.
    // Setting a dirty flag without calling repaint would leave the old picture up.
    setBufferedToImage (true);

    const auto letterFont = makePanelFont (20.0f);
    const auto valueFont = makePanelFont (20.0f, juce::Font::bold);

    auto addButton = [this] (const juce::String& name, juce::DrawableButton::ButtonStyle style, juce::Rectangle<int> bounds) -> juce::DrawableButton&
    {
        auto* button = buttons.add (new juce::DrawableButton (name, style));
        button->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0x00ffffff));
        button->setBounds (bounds);
        addAndMakeVisible (*button);
        return *button;
    };

    // One drawable serves all eight button states, so hovering or pressing does not change the
    // picture.
    auto setAll = [] (juce::DrawableButton& button, const juce::String& artwork)
    {
        auto d = PanelArtwork::createDrawable (artwork);
        button.setImages (d.get(), d.get(), d.get(), d.get(), d.get(), d.get(), d.get(), d.get());
    };

    auto setArrowSet = [] (juce::DrawableButton& button, const juce::String& stem)
    {
        auto plain = PanelArtwork::createDrawable (stem + "OFF.svg");
        auto bright = PanelArtwork::createDrawable (stem + "ON.svg");
        auto pressed = PanelArtwork::createDrawable (stem + "Null.svg");
        // The order is normal, over, down, disabled, first for the toggle state off and then for
        // on. The arrows do not toggle, so the first four are the ones in use.
        button.setImages (plain.get(), bright.get(), pressed.get(), plain.get(), plain.get(), bright.get(), pressed.get(), plain.get());
    };

    auto addLabel = [this] (const juce::String& text, juce::Font font, juce::Justification justification, juce::Rectangle<int> bounds)
    {
        auto* label = labels.add (makeLabel (text, font, justification).release());
        label->setBounds (bounds);
        addAndMakeVisible (*label);
        return label;
    };

    addInfoButton ("btnSensitivityInfo", 52, "overlay_Sensitivities_Info.svg");
    addInfoButton ("btnPlayStyleInfo", 491, "overlay_PlayStyle_Info_p2.svg");
    addInfoButton ("btnMonitorHandPositionInfo", 608, "overlay_MonitorHands_Info_p2.svg");

    for (int s = 0; s < numStrings; ++s)
    {
        auto& meter = addButton (juce::String ("btn") + stringNames[s] + "StrBackground", juce::DrawableButton::ImageFitted,
                                 { meterLeft, rowY[s], s == 0 ? 306 : 300, 26 });
        setAll (meter, "meter_Sensitivity_overlay_fullColor.svg");
        meters[(size_t) s] = &meter;
    }

    // Later children lie on top, so the covers have to be added after the meters they dim. They
    // are stretched rather than fitted because refreshLevels changes their width.
    for (int s = 0; s < numStrings; ++s)
    {
        auto& cover = addButton (juce::String ("btn") + stringNames[s] + "StrLevelIndicator", juce::DrawableButton::ImageStretched,
                                 { meterLeft, rowY[s], meterRight - meterLeft, 26 });
        setAll (cover, "meter_Sensitivity_overlay_semitrans.svg");
        levelIndicators[(size_t) s] = &cover;
    }

    for (int s = 0; s < numStrings; ++s)
        addLabel (stringLetters[s], letterFont, juce::Justification::centredLeft, { 14, rowY[s] + 4, 22, 20 });

    // The array has no initial values, so it is filled here before the labels below read it.
    for (int s = 0; s < numStrings; ++s)
        stringSensitivity[(size_t) s] = readSensitivity (s);

    for (int s = 0; s < numStrings; ++s)
        sensitivityLabels[(size_t) s] = addLabel (juce::String (stringSensitivity[(size_t) s]), valueFont,
                                                  juce::Justification::centred, { 376, rowY[s] + 4, 40, 20 });

    for (int s = 0; s < numStrings; ++s)
    {
        auto& plus = addButton (juce::String ("btn") + stringNames[s] + "StrValuePlus", juce::DrawableButton::ImageStretched,
                                { 347, rowY[s] - 2, 32, 16 });
        setArrowSet (plus, "btn_Sensitivities_ArrowUp_");
        plusButtons[(size_t) s] = &plus;
    }

    for (int s = 0; s < numStrings; ++s)
    {
        auto& minus = addButton (juce::String ("btn") + stringNames[s] + "StrValueMinus", juce::DrawableButton::ImageStretched,
                                 { 347, rowY[s] + 13, 32, 16 });
        setArrowSet (minus, "btn_Sensitivities_ArrowDn_");
        minusButtons[(size_t) s] = &minus;
    }

    for (auto* b : plusButtons)   b->addListener (this);
    for (auto* b : minusButtons)  b->addListener (this);

    auto handle = PanelArtwork::named ("handle_PlayStyle_grab_handle_fill_bar.svg");
    lookAndFeel.setThumbImage (handle.data, (size_t) handle.size, artworkScale);
    playStyleSlider.setSliderStyle (juce::Slider::LinearBar);
    playStyleSlider.setRange (0.0, 9.0, 1.0);
    playStyleSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The notification is delivered after the constructor, when the listener is attached.
    // sliderValueChanged drops it because the value equals playStylePosition.
    playStyleSlider.setValue (playStylePosition, juce::sendNotificationAsync);
    // A drag is reported once, on release, so it makes one patch write and not one for each
    // position it passes.
    playStyleSlider.setChangeNotificationOnlyOnRelease (true);
    playStyleSlider.setSliderSnapsToMousePosition (true);
    playStyleSlider.setLookAndFeel (&lookAndFeel);
    playStyleSlider.setBounds (50, 519, 340, 43);
    playStyleSlider.addListener (this);
    addAndMakeVisible (playStyleSlider);

    addLabel ("ON", makePanelFont (17.0f), juce::Justification::centredLeft, { 254, 616, 40, 24 });

    handPositionButton = &addButton ("btnMonitorHandPositionOnOff", juce::DrawableButton::ImageFitted, { 287, 614, 28, 28 });
    {
        auto off = PanelArtwork::createDrawable ("btn_white_bubble_fill_OFF.svg");
        auto on = PanelArtwork::createDrawable ("btn_white_bubble_fill_ON.svg");
        handPositionButton->setImages (off.get(), off.get(), off.get(), off.get(), on.get(), on.get(), on.get(), on.get());
    }
    handPositionButton->setClickingTogglesState (true);
    handPositionButton->setToggleState (handPositionOn, juce::dontSendNotification);
    handPositionButton->addListener (this);

    finishFrame();
}

// The models are asked for again instead of being remembered, so the context must still hand out
// the same ones here.
PanelInput::~PanelInput()
{
    for (auto* b : getOwnBroadcasters())
        b->removeChangeListener (this);

    playStyleSlider.removeListener (this);
    // The slider must let go of the look-and-feel before that member is destroyed.
    playStyleSlider.setLookAndFeel (nullptr);

    // The meters and covers are in this array too although they were never listened to; removing
    // an absent listener does nothing.
    for (auto* b : buttons)
        b->removeListener (this);
}

// A model the context does not have is left out, so the list may be empty.
juce::Array<juce::ChangeBroadcaster*> PanelInput::getOwnBroadcasters() const
{
    juce::Array<juce::ChangeBroadcaster*> broadcasters;

    if (auto* status = context.getGuitarStatus())
        broadcasters.add (&status->stringLevelsBroadcaster);

    if (auto* globals = context.getGlobalSettings())
        broadcasters.add (globals);

    return broadcasters;
}

//==============================================================================
int PanelInput::levelEdge (int level) noexcept
{
    // This takes in -1, the value refreshLevels starts from when no level is known.
    if (! juce::isPositiveAndBelow (level, 16))
        return meterLeft;

    // Level 1 gives 41 + 20 + 4 = 65, level 8 gives 201, and level 15 gives 41 + 300 - 5 = 336,
    // which leaves the last 5 points up to 341 covered.
    return meterLeft + 20 * level + levelTrim[level];
}

int PanelInput::playStyleForPosition (int position) noexcept
{
    return playStyles[juce::jlimit (0, 9, position)];
}

// Style 3 is found at position 7. The -1 tells refreshPlayStyle to leave the slider where it is.
int PanelInput::positionForPlayStyle (int playStyle) noexcept
{
    for (int p = 0; p < 10; ++p)
        if (playStyles[p] == playStyle)
            return p;

    return -1;
}

int PanelInput::readSensitivity (int string) const
{
    int value = -1;

    if (auto* globals = context.getGlobalSettings())
        globals->getStringSensitivity (value, string);

    return value;
}

//==============================================================================
void PanelInput::stepSensitivity (int string, int delta)
{
    // A reference, so the assignments below change the panel's own record.
    auto& stored = stringSensitivity[(size_t) string];

    // Until the hardware has reported the string there is nothing to step from.
    if (stored < minSensitivity)
        return;

    const int v = stored + delta;

    // At 16 a plus gives 17: the record stays at 16 and nothing is sent to the hardware.
    if (v > maxSensitivity || v < minSensitivity)
    {
        stored = juce::jlimit (minSensitivity, maxSensitivity, v);
        return;
    }

    // Recorded before it is sent, so when the settings report the same number back,
    // refreshSensitivities finds no difference and leaves the label alone.
    stored = v;

    if (auto* globals = context.getGlobalSettings())
        globals->setStringSensitivity (string, v);

    sensitivityLabels[(size_t) string]->setText (juce::String (v), juce::dontSendNotification);
}

// On a click the button has already flipped its own state, so the last line finds it in agreement.
// Called from elsewhere, that line is what makes the button follow.
void PanelInput::toggleHandPositionMonitoring()
{
    handPositionOn = ! handPositionOn;

    if (auto* globals = context.getGlobalSettings())
        globals->setHandPosition (handPositionOn ? 1 : 0);

    handPositionButton->setToggleState (handPositionOn, juce::dontSendNotification);
}

// Buttons are recognised by pointer. Those that are not this panel's, such as the info buttons, go
// on to the frame.
void PanelInput::buttonClicked (juce::Button* button)
{
    for (int s = 0; s < numStrings; ++s)
    {
        if (button == plusButtons[(size_t) s])   { stepSensitivity (s, 1); return; }
        if (button == minusButtons[(size_t) s])  { stepSensitivity (s, -1); return; }
    }

    if (button == handPositionButton)
        toggleHandPositionMonitoring();
    else
        PanelFrame::buttonClicked (button);
}

void PanelInput::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &playStyleSlider)
        return;

    const int p = (int) slider->getValue();

    // Ends the round trip of a value set by refreshPlayStyle, which would otherwise be written
    // back to the patch and start a commit.
    if (p == playStylePosition)
        return;

    playStylePosition = p;

    // The commit wait starts only if the write succeeds.
    if (EditedPatch::writePatchValue (context, "pickSensitivity", playStyleForPosition (p)))
        restartEditCommit();
}

void PanelInput::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* status = context.getGuitarStatus();
    auto* globals = context.getGlobalSettings();

    if (status != nullptr && source == &status->stringLevelsBroadcaster)
    {
        levelsDirty = true;
        repaint();
    }
    else if (globals != nullptr && source == globals)
    {
        sensitivitiesDirty = true;
        repaint();
    }
    else
    {
        // Other sources belong to the frame, which must get them or its header and fetch overlay
        // would not follow.
        PanelFrame::changeListenerCallback (source);
    }
}

//==============================================================================
void PanelInput::paint (juce::Graphics& g)
{
    // Children are drawn after their parent's paint, so bounds and texts changed here already
    // count in the same pass.
    if (levelsDirty)
        refreshLevels();

    if (sensitivitiesDirty)
        refreshSensitivities();

    if (takePatchRefresh())
        refreshPlayStyle();

    PanelFrame::paint (g);
}

void PanelInput::refreshLevels()
{
    levelsDirty = false;

    for (int s = 0; s < numStrings; ++s)
    {
        int level = -1;

        if (auto* status = context.getGuitarStatus())
            status->getStringLevel (s, level);

        // The right edge stays at 341 while the left one moves: level 8 puts the cover at 201 with
        // a width of 140.
        const int x = levelEdge (level);
        levelIndicators[(size_t) s]->setBounds (x, rowY[s], meterRight - x, 26);
    }
}

void PanelInput::refreshSensitivities()
{
    sensitivitiesDirty = false;

    for (int s = 0; s < numStrings; ++s)
    {
        const int value = readSensitivity (s);

        // Setting only changed texts spares the labels needless repaints.
        if (value != stringSensitivity[(size_t) s])
        {
            stringSensitivity[(size_t) s] = value;
            sensitivityLabels[(size_t) s]->setText (juce::String (value), juce::dontSendNotification);
        }
    }

    bool on = handPositionOn;

    if (auto* globals = context.getGlobalSettings())
    {
        auto& value = globals->getGlobal (GlobalSettings::handPosition);

        // Until the settings hold a valid value, the button keeps its current state.
        if (value.isValid())
            on = value.getValue() != 0;
    }

    if (on != handPositionOn)
    {
        handPositionOn = on;
        handPositionButton->setToggleState (on, juce::dontSendNotification);
    }
}

void PanelInput::refreshPlayStyle()
{
    int playStyle = 0;

    if (! EditedPatch::readPatchValue (context, "pickSensitivity", playStyle))
        return;

    const int p = positionForPlayStyle (playStyle);

    if (p >= 0 && p != playStylePosition)
    {
        // Must be set before the slider moves, because sliderValueChanged compares the later
        // notification with it.
        playStylePosition = p;
        playStyleSlider.setValue (p, juce::sendNotificationAsync);
    }
}
