/*
 * Provides the common frame of a panel: background, MIDI light, battery display, info overlays and
 * the overlay shown while controller settings are fetched. Guitar status broadcasts arrive in
 * changeListenerCallback(), which updates the MIDI light directly but only flags battery changes
 * for the next paint(). Patch refreshes are flagged too, and takePatchRefresh() hands them out,
 * holding them back while an edit waits for its commit. The constructor and addInfoButton() create
 * the overlays; finishFrame() must follow once the other controls have been added.
 */
#include "PanelFrame.h"

#include "PanelArtwork.h"
#include "PanelFonts.h"
#include "device/channels/CommandChannel.h"
#include "device/models/GuitarStatus.h"
#include "base/KVContext.h"

#include <utility>

// The parent's area, or for a component without a parent the usable area of its display. Empty
// when there is no display, which parentSizeChanged() skips.
juce::Rectangle<int> PanelFrame::areaToFill (const juce::Component& c)
{
    if (auto* parent = c.getParentComponent())
        return parent->getLocalBounds();

    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (c.getScreenBounds()))
        return display->userArea;

    return {};
}

PanelFrame::PanelFrame (KVContext& c, const juce::String& backgroundArtwork, bool editsController)
    : context (c), editCommit (c)
{
    editCommit.onCommitted = [this]
    {
        // Picks up a refresh that takePatchRefresh() put off. The exchange clears the mark, so one
        // postponed refresh is raised once, and a commit with none waiting does nothing here.
        if (std::exchange (refreshAfterCommit, false))
        {
            refreshFromPatch = true;
            repaint();
        }
    };

    auto* status = context.getGuitarStatus();

    if (status != nullptr)
    {
        status->midiTrafficBroadcaster.addChangeListener (this);
        status->connectionBroadcaster.addChangeListener (this);
        status->batteryBroadcaster.addChangeListener (this);
    }

    // Only a frame that edits the controller follows this broadcaster. The pointer is kept so that
    // the destructor unregisters from the same object and the callback can recognise the source.
    if (editsController)
        if ((inStepBroadcaster = context.getEditedPatchInStepBroadcaster()) != nullptr)
            inStepBroadcaster->addChangeListener (this);

    auto art = PanelArtwork::named (backgroundArtwork);
    background.setImage (art.data, (size_t) art.size, artworkScale);
    background.setBounds (0, 0, logicalWidth, logicalHeight);
    addAndMakeVisible (background);

    midiLabel = makeLabel ("MIDI", makePanelFont (11.5f));
    midiLabel->setBounds (370, 12, 60, 20);
    addAndMakeVisible (*midiLabel);

    midiActivity = PanelArtwork::makeButton ("btnMIDIActivity", "graphic_MIDILightActivity_OFF.svg", "graphic_MIDILightActivity_ON.svg");
    midiActivity->setClickingTogglesState (false);
    midiActivity->setBounds (398, 10, 24, 24);
    addAndMakeVisible (*midiActivity);

    batteryIcon = PanelArtwork::makeButton ("btnBatteryIcon", "indicator_Top_WirelessBattery_icon_nofill.svg");
    batteryIcon->setBounds (320, 12, 48, 20);
    batteryLevelBar = PanelArtwork::makeButton ("btnBatteryLevelIndicator", "indicator_Top_WirelessBattery_level_fill.svg", {},
                                  juce::DrawableButton::ImageStretched);
    batteryLowBar = PanelArtwork::makeButton ("btnBatteryLowIndicator", "indicator_Top_WirelessBattery_LOWlevel_fill.svg", {},
                                juce::DrawableButton::ImageStretched);

    for (auto* part : { batteryIcon.get(), batteryLevelBar.get(), batteryLowBar.get() })
    {
        part->setClickingTogglesState (false);
        // Added hidden; updateBatteryIndicator() shows them once there is a level to show.
        addChildComponent (*part);
    }

    if (editsController)
    {
        fetchOverlay = PanelInfo::create (&context, "overlay_fetchControllerSettings.svg", artworkScale, false);
    }
}

PanelFrame::~PanelFrame()
{
    // Undoes the constructor's registrations, since the broadcasters may outlive this panel and
    // would call a deleted listener.
    if (auto* status = context.getGuitarStatus())
    {
        status->midiTrafficBroadcaster.removeChangeListener (this);
        status->connectionBroadcaster.removeChangeListener (this);
        status->batteryBroadcaster.removeChangeListener (this);
    }

    if (inStepBroadcaster != nullptr)
        inStepBroadcaster->removeChangeListener (this);

    for (auto* b : infoButtons)
        b->removeListener (this);

    stopTimer (fetchDoneTimer);
}

//==============================================================================
std::unique_ptr<juce::Label> PanelFrame::makeLabel (const juce::String& text, juce::Font font, juce::Justification justification)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setFont (font);
    label->setJustificationType (justification);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    // Lets clicks through to whatever lies under the text.
    label->setInterceptsMouseClicks (false, false);
    return label;
}

juce::DrawableButton& PanelFrame::addInfoButton (const juce::String& name, int y, const juce::String& overlayArtwork)
{
    // release() hands the button over to infoButtons; the overlay list below holds only a plain
    // pointer to it, by which buttonClicked() finds the overlay to show.
    auto* button = infoButtons.add (PanelArtwork::makeButton (name, "btn_Info_icon_OFF.svg").release());
    button->setBounds (395, y, 28, 28);
    button->addListener (this);
    addAndMakeVisible (*button);

    auto overlay = PanelInfo::create (&context, overlayArtwork, artworkScale, true);
    overlay->setBounds (0, 0, logicalWidth, logicalHeight);
    infoOverlays.push_back ({ button, std::move (overlay) });
    return *button;
}

void PanelFrame::finishFrame()
{
    // Later children lie in front, so adding the overlays last puts them over the panel's
    // controls, and the fetch overlay over the info overlays.
    for (auto& info : infoOverlays)
    {
        addChildComponent (*info.overlay);
        info.overlay->setVisible (false);
    }

    if (fetchOverlay != nullptr)
    {
        fetchOverlay->setBounds (0, 0, logicalWidth, logicalHeight);
        addAndMakeVisible (*fetchOverlay);
    }
}

//==============================================================================
void PanelFrame::paint (juce::Graphics&)
{
    // The flag is cleared before the update. Several status changes between two paints cost one
    // update, and a panel that is not on screen puts it off until it is painted.
    if (refreshBattery)
    {
        refreshBattery = false;
        updateBatteryIndicator();
    }
}

void PanelFrame::parentSizeChanged()
{
    const auto area = areaToFill (*this);

    if (area.isEmpty())
        return;

    // Children are laid out on a 440 by 800 grid and stretched separately in each direction: an
    // area of 880 by 1200 gives 2.0 and 1.5. A child added after this call has no transform until
    // the next one.
    const auto scale = juce::AffineTransform::scale ((float) area.getWidth() / 440.0f, (float) area.getHeight() / 800.0f);

    for (auto* child : getChildren())
        child->setTransform (scale);
}

void PanelFrame::buttonClicked (juce::Button* button)
{
    for (auto& info : infoOverlays)
        if (info.button == button)
            info.overlay->setVisible (true);
}

void PanelFrame::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* status = context.getGuitarStatus();

    if (status != nullptr && source == &status->connectionBroadcaster)
    {
        connectionState = status->getConnectionState();

        // Losing the link brings the overlay up. Gaining it does not take it down; that waits for
        // the in-step broadcast and its timer.
        if (fetchOverlay != nullptr && ! isLinked (connectionState))
            fetchOverlay->setVisible (true);

        // -1 means no reading: the old level says nothing about the new connection, so the display
        // stays hidden until a battery message arrives.
        batteryLevel = -1;
        refreshBattery = true;
        repaint();
    }
    else if (status != nullptr && source == &status->midiTrafficBroadcaster)
    {
        const int traffic = status->findValue ("midiTraffic")->getValue();

        if (traffic != midiTraffic)
        {
            midiTraffic = traffic;
            midiActivity->setToggleState (traffic != 0, juce::dontSendNotification);
        }
    }
    else if (status != nullptr && source == &status->batteryBroadcaster)
    {
        int level = 0;

        if (status->getBattery (level))
        {
            batteryLevel = level;
            refreshBattery = true;
            repaint();
        }
    }
    else if (source != nullptr && source == inStepBroadcaster)
    {
        // Each further broadcast starts the second again, so the overlay goes one second after the
        // last one.
        startTimer (fetchDoneTimer, 1000);
    }
}

void PanelFrame::timerCallback (int timerId)
{
    if (timerId == fetchDoneTimer)
    {
        // The timer repeats by itself; stopping it makes it fire once per start.
        stopTimer (fetchDoneTimer);

        if (fetchOverlay != nullptr)
            fetchOverlay->setVisible (false);

        refreshFromPatch = true;
        repaint();
    }
}

bool PanelFrame::takePatchRefresh()
{
    if (! refreshFromPatch)
        return false;

    // The request is used up in either case. While an edit is pending it moves to
    // refreshAfterCommit, and onCommitted raises it again, so that values read from the patch do
    // not replace the state in the middle of a run of edits.
    refreshFromPatch = false;

    if (editCommit.isPending())
    {
        refreshAfterCommit = true;
        return false;
    }

    return true;
}

//==============================================================================
int PanelFrame::batteryBarWidth (int percentage) noexcept
{
    // A full battery is 26 pixels wide and halves round up: 50 gives 13, 21 gives 5 and 22 gives
    // 6.
    return (int) ((double) percentage * 26.0 / 100.0 + 0.5);
}

bool PanelFrame::shouldShowBattery() const
{
    // With these receivers the battery stays hidden even when a level is known.
    if (auto* channel = context.getCommandChannel())
        if (channel->isHalcyonReceiver() || channel->isBrambleOrSparrowReceiver())
            return false;

    return isLinked (connectionState) && batteryLevel >= 0;
}

void PanelFrame::updateBatteryIndicator()
{
    if (! shouldShowBattery())
    {
        batteryIcon->setVisible (false);
        batteryLevelBar->setVisible (false);
        batteryLowBar->setVisible (false);
        return;
    }

    const int w = batteryBarWidth (batteryLevel);
    // The switch follows the rounded width, not the percentage: up to 21% the low bar shows, from
    // 22% the normal one. At 0% or 1% the width is 0 and only the icon is seen.
    auto& shown = w > 5 ? *batteryLevelBar : *batteryLowBar;
    auto& hidden = w > 5 ? *batteryLowBar : *batteryLevelBar;

    batteryIcon->setVisible (true);
    // The left edge is fixed inside the icon, so the bar grows to the right, at full charge from
    // 329 to 355.
    shown.setBounds (329, 17, w, 10);
    shown.setVisible (true);
    hidden.setVisible (false);
}
