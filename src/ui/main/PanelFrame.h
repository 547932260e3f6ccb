#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "MyImageComponent.h"
#include "PanelEditCommit.h"
#include "PanelInfo.h"

class KVContext;

/** What every panel of the main window shares: the 440 x 727 logical layout
    over the panel's background artwork, scaled to the main component by
    transforms; the status header (the MIDI activity light and the battery
    indicator of the wireless system); info buttons with their overlays; and,
    for panels that edit the controller's settings, the fetch overlay that
    covers them until the controller's settings are in, and the edit commit.

    Model changes only mark what to redo and ask for a repaint; paint redoes it.
    A panel builds its own controls in its constructor and then calls
    finishFrame(), which puts the overlays on top. It stops listening to the
    models when it is destroyed, which happens before the processor goes.
*/
class PanelFrame : public juce::Component,
                   public juce::Button::Listener,
                   public juce::ChangeListener,
                   public juce::MultiTimer
{
public:
    /** The background artwork is one of the program's SVG files (by file name). */
    PanelFrame (KVContext& context, const juce::String& backgroundArtwork, bool editsController);
    ~PanelFrame() override;

    static constexpr int logicalWidth = 440, logicalHeight = 727;
    static constexpr float artworkScale = 0.4f;
    enum TimerIds { fetchDoneTimer = 3 };

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override {}
    void parentSizeChanged() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback (int timerId) override;

    /** Restarts the one-second wait after which edits are committed. */
    void restartEditCommit()                         { editCommit.restart(); }
    PanelEditCommit& getEditCommit() noexcept        { return editCommit; }

    PanelInfo* getFetchOverlay() const noexcept      { return fetchOverlay.get(); }
    int getConnectionState() const noexcept          { return connectionState; }
    int getBatteryLevel() const noexcept             { return batteryLevel; }

    /** Connection states 5 and 6: the controller is linked. */
    static bool isLinked (int connectionState) noexcept   { return connectionState == 5 || connectionState == 6; }

    /** The area the live interface scales to: the parent's, or without one
        the display's that holds the component.
    */
    static juce::Rectangle<int> areaToFill (const juce::Component&);

    /** The width of the battery bar for a percentage: 26 points at 100 %. */
    static int batteryBarWidth (int percentage) noexcept;

    /** Whether the battery indicator shows: a standard receiver, a linked
        controller (connection state 5 or 6) and a known level.
    */
    bool shouldShowBattery() const;

protected:
    /** Adds an info button at (395, y) and the overlay it opens. */
    juce::DrawableButton& addInfoButton (const juce::String& name, int y, const juce::String& overlayArtwork);

    /** Puts the info overlays and the fetch overlay above the panel's controls. */
    void finishFrame();

    /** A white panel label that lets clicks through. */
    std::unique_ptr<juce::Label> makeLabel (const juce::String& text, juce::Font font,
                                            juce::Justification = juce::Justification::centredLeft);

    /** Redoes the battery indicator from the connection state and level. */
    void updateBatteryIndicator();

    KVContext& context;
    MyImageComponent background;
    int connectionState = 0;
    int midiTraffic = 0;
    int batteryLevel = -1;
    bool refreshBattery = false;
    /** Set when the controller's settings are in: the next paint re-reads them. */
    bool refreshFromPatch = false;

    /** Whether paint should re-read the edited patch now. While the panel's
        own edits wait for their commit, the patch may not hold them yet (a
        value the device takes is stored when the device reports it back), so
        the re-read waits for the commit rather than showing the old values.
    */
    bool takePatchRefresh();

    std::unique_ptr<juce::Label> midiLabel;
    std::unique_ptr<juce::DrawableButton> midiActivity, batteryIcon, batteryLevelBar, batteryLowBar;

private:
    struct InfoButton
    {
        juce::DrawableButton* button;
        std::unique_ptr<PanelInfo> overlay;
    };

    PanelEditCommit editCommit;
    bool refreshAfterCommit = false;
    juce::OwnedArray<juce::DrawableButton> infoButtons;
    std::vector<InfoButton> infoOverlays;
    std::unique_ptr<PanelInfo> fetchOverlay;
    juce::ChangeBroadcaster* inStepBroadcaster = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelFrame)
};
