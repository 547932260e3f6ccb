/*
 * Builds the live view and keeps it in step with the models. The constructor registers with the
 * models' broadcasters, reads the button assignments and stacks background, top bar, panels and
 * overlays; the destructor undoes the registrations. Change messages then arrive in
 * changeListenerCallback, which refreshes the assignments, shows or hides the upload screen,
 * records the connection state or passes a guitar button on to the panels. The no-controller
 * screen is switched in paint from the recorded state, so a state change must be followed by a
 * repaint.
 */
#include "MainComponent.h"

#include "PanelArtwork.h"
#include "PanelSettings.h"
#include "PanelTuner.h"
#include "device/channels/CommandChannel.h"
#include "device/models/GlobalSettings.h"
#include "device/models/GuitarStatus.h"
#include "base/KVContext.h"

namespace
{
    constexpr float overlayScale = 0.4f;
    constexpr int panelButtonRadioGroup = 1234;

    std::unique_ptr<PanelInfo> makeOverlay (KVContext& context, const juce::String& artwork)
    {
        return PanelInfo::create (&context, artwork, overlayScale, true);
    }

    /** Stores value + 1 when the assignment is valid; leaves the action otherwise. */
    void readAssignment (bool (GlobalSettings::*getter) (int&), GlobalSettings& globals, int& action)
    {
        int value = 0;

        // A stored 0 becomes action 1, the first case of the switches that use it. When the getter
        // fails, the earlier action stays, at first the member's default of 1.
        if ((globals.*getter) (value))
            action = value + 1;
    }
}

MainComponent::MainComponent (KVContext& c)
    : context (&c)
{
    // 1. Listen to the models.
    for (auto* b : getModelBroadcasters())
        b->addChangeListener (this);

    // 2. What the guitar's buttons do.
    readAssignments (true, true, true, true);

    // 3, 4. Size and background.
    setSize (logicalWidth, 822);
    auto backgroundArt = PanelArtwork::named ("BG_Main_black_full.svg");
    background.setImage (backgroundArt.data, (size_t) backgroundArt.size, 0.5f);
    addAndMakeVisible (background);
    // No panel has index -1, so the first paint records the visible panel and closes the About
    // screen.
    shownPanel = -1;

    // 5. The top bar.
    logoButton = std::make_unique<juce::DrawableButton> ("btnLogo", juce::DrawableButton::ImageFitted);
    {
        auto normal = PanelArtwork::createDrawable ("btn_Top_KVUtility_icon_OFF.svg");
        auto over = PanelArtwork::createDrawable ("btn_Top_KVUtility_icon_ON.svg");
        // The button keeps copies of its drawables, so these two may go at the end of the block.
        logoButton->setImages (normal.get(), over.get());
    }
    logoButton->setClickingTogglesState (false);
    logoButton->setBounds (12, 0, 118, 80);
    addAndMakeVisible (*logoButton);
    logoButton->addListener (this);

    outputButton   = makeTopButton ("btnOutput",   "btn_Top_MIDISettings_icon_OFF.svg",        "btn_Top_MIDISettings_icon_ON.svg");
    inputButton    = makeTopButton ("btnInput",    "btn_Top_SensitivitySettings_icon_OFF.svg", "btn_Top_SensitivitySettings_icon_ON.svg");
    tunerButton    = makeTopButton ("btnTuner",    "btn_Top_Tuner_icon_OFF.svg",               "btn_Top_Tuner_icon_ON.svg");
    settingsButton = makeTopButton ("btnSettings", "btn_Top_Settings_icon_OFF.svg",            "btn_Top_Settings_icon_ON.svg");

    // The four 54-wide buttons start at 208, 264, 320 and 376; the last ends at 430, inside the
    // 440 width.
    int x = 208;
    for (auto* b : { outputButton.get(), inputButton.get(), tunerButton.get(), settingsButton.get() })
    {
        b->setBounds (x, 12, 54, 54);
        x += 56;
    }

    // Matches panel 0, the one left visible below. No notification may go out here: showPanel
    // would use aboutOverlay, which is not made yet.
    outputButton->setToggleState (true, juce::dontSendNotification);

    // 6. The panels.
    outputPanel = std::make_unique<PanelOutput> (c);
    inputPanel = std::make_unique<PanelInput> (c);
    tunerPanel = std::make_unique<PanelTuner> (c);
    settingsPanel = std::make_unique<PanelSettings> (c);

    for (int i = 0; i < 4; ++i)
    {
        if (auto* panel = getPanel (i))
        {
            panel->setBounds (0, topBarHeight, logicalWidth, PanelFrame::logicalHeight);
            addAndMakeVisible (*panel);
            // Has to follow addAndMakeVisible, which has just made the panel visible.
            panel->setVisible (i == 0);
        }
    }

    // 7. The overlays.
    aboutOverlay = makeOverlay (c, "overlay_AboutScreen.svg");
    // Children added later lie in front, so the overlays cover the panels, and the initialising
    // screen covers the other two.
    addAndMakeVisible (*aboutOverlay);
    aboutOverlay->setBounds (0, topBarHeight, logicalWidth, PanelFrame::logicalHeight);
    aboutOverlay->setVisible (false);

    noControllerOverlay = makeOverlay (c, "overlay_LookingForController_Screen.svg");
    addAndMakeVisible (*noControllerOverlay);
    // Offset so that parentSizeChanged's extra factor of 1.02 covers the logical area on all
    // sides: at scale 1 it spans -4.08 to 444.72 across and -7.14 to 808.86 down.
    noControllerOverlay->setBounds (-4, -7, logicalWidth, logicalHeight);

    initialisingOverlay = makeOverlay (c, "overlay_initializeController.svg");
    addAndMakeVisible (*initialisingOverlay);
    initialisingOverlay->setBounds (-4, -7, logicalWidth, logicalHeight);
    initialisingOverlay->setVisible (false);

    context->setMessageService (&messageService);
}

MainComponent::~MainComponent()
{
    // Another service may have been set since; only this component's own is withdrawn, as it is
    // destroyed along with the component.
    if (context->getMessageService() == &messageService)
        context->setMessageService (nullptr);

    for (auto* b : getModelBroadcasters())
        b->removeChangeListener (this);

    for (auto* b : { logoButton.get(), outputButton.get(), inputButton.get(), tunerButton.get(), settingsButton.get() })
        b->removeListener (this);

    // Panels go first: they stop listening to the models before anything else is torn down.
    outputPanel = nullptr;
    inputPanel = nullptr;
    tunerPanel = nullptr;
    settingsPanel = nullptr;
}

// Constructor and destructor both walk this list, so adding and removing match as long as the
// context returns the same models. Absent ones are left out.
juce::Array<juce::ChangeBroadcaster*> MainComponent::getModelBroadcasters() const
{
    juce::Array<juce::ChangeBroadcaster*> broadcasters;

    if (auto* status = context->getGuitarStatus())
        broadcasters.addArray ({ &status->connectionBroadcaster, &status->upButtonBroadcaster, &status->downButtonBroadcaster,
                                 &status->upPlusDownButtonBroadcaster, &status->enterButtonBroadcaster, &status->exitButtonBroadcaster });

    // The cast gives the braced list one element type, which addArray needs to deduce it.
    if (auto* globals = context->getGlobalSettings())
        broadcasters.addArray ({ static_cast<juce::ChangeBroadcaster*> (globals), &globals->buttonUpDownBroadcaster,
                                 &globals->buttonEnterBroadcaster, &globals->buttonExitBroadcaster, &globals->buttonUpPlusDownBroadcaster });

    for (auto* b : { context->getPatchUploadStartedBroadcaster(), context->getPatchUploadFinishedBroadcaster() })
        if (b != nullptr)
            broadcasters.add (b);

    return broadcasters;
}

std::unique_ptr<juce::DrawableButton> MainComponent::makeTopButton (const juce::String& name, const juce::String& offArtwork,
                                                                    const juce::String& onArtwork)
{
    auto button = PanelArtwork::makeButton (name, offArtwork, onArtwork);
    button->setRadioGroupId (panelButtonRadioGroup);
    button->setClickingTogglesState (true);
    addAndMakeVisible (*button);
    button->addListener (this);
    return button;
}

PanelFrame* MainComponent::getPanel (int index) const
{
    switch (index)
    {
        case 0:  return outputPanel.get();
        case 1:  return inputPanel.get();
        case 2:  return tunerPanel.get();
        case 3:  return settingsPanel.get();
        default: return nullptr;
    }
}

//==============================================================================
void MainComponent::paint (juce::Graphics&)
{
    background.setBounds (0, 0, logicalWidth, logicalHeight);

    for (int i = 0; i < 4; ++i)
    {
        if (auto* panel = getPanel (i); panel != nullptr && panel->isVisible())
        {
            // True once after a different panel has become visible, so a panel change by any route
            // closes the About screen.
            if (i != shownPanel)
            {
                shownPanel = i;
                aboutOverlay->setVisible (false);
            }

            break;
        }
    }

    // States outside 0 to 7 that do not count as linked leave the screen as it was.
    if (PanelFrame::isLinked (connectionState))
        noControllerOverlay->setVisible (false);
    else if (juce::isPositiveAndBelow (connectionState, 8))
        noControllerOverlay->setVisible (true);
}

void MainComponent::parentSizeChanged()
{
    const auto area = PanelFrame::areaToFill (*this);

    if (area.isEmpty())
        return;

    // The axes scale separately. A 440 x 822 area gives sx 1 and sy 822 / 800 = 1.0275.
    const auto sx = (float) ((double) area.getWidth() / (double) logicalWidth);
    const auto sy = (float) ((double) area.getHeight() / (double) logicalHeight);

    const auto scale = juce::AffineTransform::scale (sx, sy);
    for (auto* c : std::initializer_list<juce::Component*> { &background, logoButton.get(), outputButton.get(), inputButton.get(),
                                                             tunerButton.get(), settingsButton.get(), aboutOverlay.get() })
        c->setTransform (scale);

    const auto overlayTransform = juce::AffineTransform::scale (1.02f * sx, 1.02f * sy);
    noControllerOverlay->setTransform (overlayTransform);
    initialisingOverlay->setTransform (overlayTransform);

    // The panels get real pixel bounds instead of a transform; adding 0.5 before the cast rounds
    // to the nearest pixel. With sy 1.0275 the top is 73 * 1.0275, rounded to 75, and the height
    // 727 * 1.0275, rounded to 747, together the full 822.
    for (int i = 0; i < 4; ++i)
        if (auto* panel = getPanel (i))
            panel->setBounds ((int) (0.0f * sx + 0.5f), (int) ((float) topBarHeight * sy + 0.5f),
                              (int) ((float) logicalWidth * sx + 0.5f), (int) ((float) PanelFrame::logicalHeight * sy + 0.5f));

    setBounds (getX(), getY(), area.getWidth(), area.getHeight());
}

// Sets all four panels, so one at most is left visible, and closes the About screen even when the
// panel asked for is already showing.
void MainComponent::showPanel (int index)
{
    for (int i = 0; i < 4; ++i)
        if (auto* panel = getPanel (i))
            panel->setVisible (i == index);

    aboutOverlay->setVisible (false);
}

void MainComponent::buttonClicked (juce::Button* button)
{
    // The logo is outside the radio group: it flips the About screen and leaves the panel behind
    // it alone.
    if (button == logoButton.get())
        aboutOverlay->setVisible (! aboutOverlay->isVisible());
    else if (button == outputButton.get())    showPanel (0);
    else if (button == inputButton.get())     showPanel (1);
    else if (button == tunerButton.get())     showPanel (2);
    else if (button == settingsButton.get())  showPanel (3);
}

//==============================================================================
void MainComponent::readAssignments (bool upDown, bool enter, bool exit, bool upPlusDown)
{
    auto* globals = context->getGlobalSettings();

    if (globals == nullptr)
        return;

    if (upDown)      readAssignment (&GlobalSettings::getButtonAssignmentUpDown, *globals, upDownAction);
    if (enter)       readAssignment (&GlobalSettings::getButtonAssignmentEnter, *globals, enterAction);
    if (exit)        readAssignment (&GlobalSettings::getButtonAssignmentExit, *globals, exitAction);
    if (upPlusDown)  readAssignment (&GlobalSettings::getButtonAssignmentUpPlusDown, *globals, upPlusDownAction);
}

// Identifies the sender by its address. Each model is fetched again and skipped when null, so a
// message can fall through to the upload broadcasters at the end.
void MainComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (auto* status = context->getGuitarStatus())
    {
        if (source == &status->connectionBroadcaster)        { connectionStateChanged(); return; }
        if (source == &status->upButtonBroadcaster)          { handleGuitarButton (GuitarButton::up); return; }
        if (source == &status->downButtonBroadcaster)        { handleGuitarButton (GuitarButton::down); return; }
        if (source == &status->upPlusDownButtonBroadcaster)  { handleGuitarButton (GuitarButton::upPlusDown); return; }
        if (source == &status->enterButtonBroadcaster)       { handleGuitarButton (GuitarButton::enter); return; }
        if (source == &status->exitButtonBroadcaster)        { handleGuitarButton (GuitarButton::exit); return; }
    }

    if (auto* globals = context->getGlobalSettings())
    {
        if (source == globals)                                   { readAssignments (true, true, true, true); return; }
        if (source == &globals->buttonUpDownBroadcaster)         { readAssignments (true, false, false, false); return; }
        if (source == &globals->buttonEnterBroadcaster)          { readAssignments (false, true, false, false); return; }
        if (source == &globals->buttonExitBroadcaster)           { readAssignments (false, false, true, false); return; }
        if (source == &globals->buttonUpPlusDownBroadcaster)     { readAssignments (false, false, false, true); return; }
    }

    // The null test keeps a null source from matching a broadcaster the context does not have.
    if (source != nullptr && source == context->getPatchUploadStartedBroadcaster())
        initialisingOverlay->setVisible (true);
    else if (source != nullptr && source == context->getPatchUploadFinishedBroadcaster())
        initialisingOverlay->setVisible (false);
}

void MainComponent::connectionStateChanged()
{
    // Only called after changeListenerCallback has found the status model, hence no null check; a
    // new caller must ensure the same.
    auto* status = context->getGuitarStatus();
    connectionState = status->getConnectionState();

    if (PanelFrame::isLinked (connectionState))
    {
        int version = 0;

        // An unreadable version counts as 0, which is below both thresholds, so nothing is sent.
        if (! status->getControllerVersion (version))
            version = 0;

        auto* channel = context->getCommandChannel();
        const bool paired = channel != nullptr && (channel->isHalcyonReceiver() || channel->isBrambleOrSparrowReceiver());
        // With version 150, a connected paired receiver gets the parameter (150 >= 141) and any
        // other channel does not (150 < 255).
        const int threshold = paired ? 141 : 255;

        // Controllers from that firmware on follow a bend range per patch.
        if (version >= threshold && channel != nullptr && channel->isConnected())
            channel->sendParameter (bendRangeEnableParameter, 1);
    }

    repaint();
}

//==============================================================================
void MainComponent::handleGuitarButton (GuitarButton button)
{
    // Up and down share one action and differ by direction; the other three each have their own.
    switch (button)
    {
        case GuitarButton::up:          handleUpDown (true); break;
        case GuitarButton::down:        handleUpDown (false); break;
        case GuitarButton::enter:       handleButtonAction (enterAction); break;
        case GuitarButton::exit:        handleButtonAction (exitAction); break;
        case GuitarButton::upPlusDown:  handleButtonAction (upPlusDownAction); break;
    }
}

void MainComponent::handleUpDown (bool up)
{
    // A stored assignment of 1 arrives as action 2: up steps the transposition by 1, down by -1.
    // Actions 4 and 5 are not opposites: up and down switch different settings. Numbers outside 1
    // to 5 do nothing.
    switch (upDownAction)
    {
        case 1:  outputPanel->stepProgramNumber (up ? 1 : -1); break;
        case 2:  outputPanel->stepTransposeSemitone (up ? 1 : -1); break;
        case 3:  if (up) outputPanel->transposeOctaveUp(); else outputPanel->transposeOctaveDown(); break;
        case 4:  if (up) outputPanel->toggleBendRange(); else outputPanel->toggleBendModeAutoTrigger(); break;
        case 5:  if (up) outputPanel->togglePolyMode(); else outputPanel->toggleBendModeAutoTrigger(); break;
        default: break;
    }
}

void MainComponent::handleButtonAction (int action)
{
    // This numbering is separate from handleUpDown's: 1 toggles poly mode here but steps the
    // program there. The panels are called whether or not they are showing; numbers outside 1 to 8
    // do nothing.
    switch (action)
    {
        case 1:  outputPanel->togglePolyMode(); break;
        case 2:  outputPanel->toggleBendModeAutoTrigger(); break;
        case 3:  outputPanel->nextBendMode(); break;
        case 4:  inputPanel->toggleHandPositionMonitoring(); break;
        case 5:  outputPanel->setBendMode (OutputEdits::bendAuto); break;
        case 6:  outputPanel->setBendMode (OutputEdits::bendTrigger); break;
        case 7:  outputPanel->setBendMode (OutputEdits::bendSmooth); break;
        case 8:  outputPanel->setBendMode (OutputEdits::bendStepped); break;
        default: break;
    }
}
