#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "MyImageComponent.h"
#include "PanelFrame.h"
#include "PanelInfo.h"
#include "PanelInput.h"
#include "PanelOutput.h"
#include "PresenterMessageService.h"

class KVContext;

/** The live user interface of the main window: a top bar with the logo and
    the four panel buttons over the panel area, the About screen, the screen
    shown while no controller is linked and the one shown while the hardware
    patches go to the controller. It follows the hardware's connection state,
    turns the guitar controller's buttons into edits of the output settings
    by the button assignments of the global settings, and enables the
    controller's per-patch bend range when the link comes up.

    Everything is laid out in a 440 x 800 logical space (a 73-high top bar
    over a 440 x 727 panel area) and scaled to the window by transforms. Its
    natural size, from which the window fixes its aspect ratio, is 440 x 822.

    While it exists it is the context's message service.
*/
class MainComponent : public juce::Component,
                      public juce::Button::Listener,
                      public juce::ChangeListener
{
public:
    explicit MainComponent (KVContext& context);
    ~MainComponent() override;

    static constexpr int logicalWidth = 440, logicalHeight = 800, topBarHeight = 73;
    static constexpr int bendRangeEnableParameter = 113;

    void paint (juce::Graphics&) override;
    void resized() override {}
    void parentSizeChanged() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** What each guitar button does; the values the global settings hold, plus one. */
    int getUpDownAction() const noexcept       { return upDownAction; }
    int getEnterAction() const noexcept        { return enterAction; }
    int getExitAction() const noexcept         { return exitAction; }
    int getUpPlusDownAction() const noexcept   { return upPlusDownAction; }
    int getConnectionState() const noexcept    { return connectionState; }

    PanelInfo& getAboutOverlay() noexcept          { return *aboutOverlay; }
    PanelInfo& getNoControllerOverlay() noexcept   { return *noControllerOverlay; }
    PanelInfo& getInitialisingOverlay() noexcept   { return *initialisingOverlay; }

    /** The output panel holds the output settings the guitar's buttons edit, and their commit. */
    PanelOutput& getOutputPanel() noexcept         { return *outputPanel; }
    PanelInput& getInputPanel() noexcept           { return *inputPanel; }

private:
    enum class GuitarButton { up, down, upPlusDown, enter, exit };

    void readAssignments (bool upDown, bool enter, bool exit, bool upPlusDown);
    void handleGuitarButton (GuitarButton);
    void handleUpDown (bool up);
    void handleButtonAction (int action);
    void connectionStateChanged();
    void showPanel (int index);
    PanelFrame* getPanel (int index) const;
    /** Everything it listens to: the status model's connection state and
        button events, the assignments, and the play model's announcements.
    */
    juce::Array<juce::ChangeBroadcaster*> getModelBroadcasters() const;

    std::unique_ptr<juce::DrawableButton> makeTopButton (const juce::String& name, const juce::String& offArtwork,
                                                         const juce::String& onArtwork);

    // The four panels, by index 0 to 3; the top bar's buttons show one at a time.
    std::unique_ptr<PanelOutput> outputPanel;
    std::unique_ptr<PanelInput> inputPanel;
    std::unique_ptr<PanelFrame> tunerPanel, settingsPanel;
    KVContext* context;
    std::unique_ptr<PanelInfo> aboutOverlay, noControllerOverlay, initialisingOverlay;
    int connectionState = 0;
    int upDownAction = 1, enterAction = 1, exitAction = 1, upPlusDownAction = 1;
    std::unique_ptr<juce::DrawableButton> logoButton, outputButton, inputButton, tunerButton, settingsButton;
    int shownPanel = -1;
    MyImageComponent background;

    PresenterMessageService messageService { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
