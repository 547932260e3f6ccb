/*
 * Builds the settings page and keeps it in step with the hardware. Change broadcasts and a
 * one-second timer mark the shown values as stale and ask for a repaint, and paint then copies the
 * new values into the labels and combo boxes. In the other direction, a choice in a combo box goes
 * straight to the global settings. A combo item's ID is the stored value plus one, a rule that the
 * constructor, comboBoxChanged and applyAssignments must all follow. Update checks come in by two
 * routes, a background thread and a progress window, and share one stored link and one download
 * question.
 */
#include "PanelSettings.h"

#include "PanelArtwork.h"
#include "PanelFonts.h"
#include "base/AppSettings.h"
#include "update/SoftwareCheckThread.h"
#include "update/SoftwareCheckThreadWindow.h"
#include "update/SoftwareUpdateCheck.h"
#include "base/UserPresenter.h"
#include "device/channels/CommandChannel.h"
#include "device/models/GlobalSettings.h"
#include "device/models/GuitarStatus.h"
#include "base/KVContext.h"

#include <iostream>
#include <iterator>

namespace
{
    // The position of a text is the value stored in the global settings, so reordering or
    // inserting entries changes what existing assignments mean.
    const char* const upDownTexts[] =
    {
        "Up: Program Increment\nDn: Program Decrement",
        "Up: Transpose Semi Up\nDn: Transpose Semi Dn",
        "Up: Transpose Oct Up\nDn: Transpose Oct Dn",
        "Up: Range +/-2, +/-12\nDn: Mode Auto, Trigger",
        "Up: Multi-Ch, Single Ch\nDn: Mode Auto, Trigger"
    };

    // These values start again at 0, independently of the list above: "Bend Range:  +/-2, +/-12"
    // is value 3.
    const char* const singlePressTexts[] =
    {
        "Ch. Mode: Multi-Ch, Single Ch",
        "Bend Mode: Auto, Trigger",
        "Bend Mode: Auto, Trigger, Step, Smooth",
        "Bend Range:  +/-2, +/-12",
        "Monitor Hand Position On/Off",
        "Bend Mode set to Auto",
        "Bend Mode set to Trigger",
        "Bend Mode set to Smooth",
        "Bend Mode set to Stepped"
    };

    // Also the index in assignmentTexts where the single-press texts begin.
    constexpr int numUpDownItems = (int) std::size (upDownTexts);
    constexpr int numSinglePressItems = (int) std::size (singlePressTexts);

    const juce::Colour lightText (0xffe9e9e9), settingsGreyText (0xffb8b8b8);

    // The context's own settings take precedence; the shared instance serves only when the context
    // has none.
    AppSettings& settingsOf (KVContext& context)
    {
        if (auto* settings = context.getAppSettings())
            return *settings;

        return *AppSettings::getInstance();
    }

    // Flushes each time, so the line appears at once even when the output is buffered.
    void printLine (const char* line)
    {
        std::cout << line << std::flush;
    }
}

//==============================================================================
juce::String PanelSettings::serialNumberText (juce::uint32 pt, juce::uint32 lm)
{
    // The two numbers swap places here: formatSerialNumber takes the LM number first.
    return GlobalSettings::formatSerialNumber (lm, pt);
}

// An empty result means "do not open"; the button handlers test for it before going to the
// browser.
juce::URL PanelSettings::webPage (const juce::String& address)
{
    if (! SoftwareUpdateCheck::isWebLink (address))
        return {};

    return juce::URL (address).withParameter ("platform", juce::SystemStats::getOperatingSystemName())
                              .withParameter ("version", KV_APP_VERSION);
}

// The setting replaces the default address but still has to pass the check in webPage.
juce::URL PanelSettings::getWebSitePage() const
{
    return webPage (settingsOf (context).getValue (webSiteSettingKey, defaultWebSite));
}

juce::URL PanelSettings::getHelpPage() const
{
    // Trailing slashes go because helpPath starts with one; otherwise a host stored with a final
    // "/" would give "//korvelline/help".
    auto host = settingsOf (context).getValue (webHostSettingKey, defaultWebHost).trimCharactersAtEnd ("/");

    // Only a bare origin: the help page's path is always ours.
    if (juce::URL (host).getSubPath().isNotEmpty())
        return {};

    return webPage (host + helpPath);
}

//==============================================================================
PanelSettings::PanelSettings (KVContext& c)
    : PanelFrame (c, "BG_Settings_KVWireless.svg", false),
      globals (c.getGlobalSettings())
{
    // The Up/Down texts must go in first: they take indexes 0 to 4 and the single-press texts 5 to
    // 13, which is how the combo boxes below find theirs.
    for (auto* text : upDownTexts)
        assignmentTexts.add (text);

    for (auto* text : singlePressTexts)
        assignmentTexts.add (text);

    // The combo pointers stay null until the boxes are built further down. The wireless and wired
    // Up/Down entries use the same getter and setter, so they are two views of one setting, of
    // which the page shows one at a time.
    assignments[wirelessUpDown]   = { nullptr, 1, &GlobalSettings::getButtonAssignmentUpDown,     &GlobalSettings::setButtonAssignmentUpDown };
    assignments[wirelessEnter]    = { nullptr, 1, &GlobalSettings::getButtonAssignmentEnter,      &GlobalSettings::setButtonAssignmentEnter };
    assignments[wirelessExit]     = { nullptr, 1, &GlobalSettings::getButtonAssignmentExit,       &GlobalSettings::setButtonAssignmentExit };
    assignments[wiredUpDown]      = { nullptr, 1, &GlobalSettings::getButtonAssignmentUpDown,     &GlobalSettings::setButtonAssignmentUpDown };
    assignments[wiredDoublePress] = { nullptr, 1, &GlobalSettings::getButtonAssignmentUpPlusDown, &GlobalSettings::setButtonAssignmentUpPlusDown };

    if (globals != nullptr)
    {
        // Takes over values that are already known. A getter that returns false leaves the
        // selection at its default of 1, the first item; a value of 3 becomes ID 4. The offset is
        // needed because a ComboBox reserves ID 0 for "nothing selected".
        for (auto& a : assignments)
        {
            int value = 0;

            if ((globals->*a.get) (value))
                a.selection = value + 1;
        }

        globals->addChangeListener (this);
    }

    // With a cached image, paint runs only after something calls repaint, so the handlers that set
    // a dirty flag must also call it or the new values stay unseen.
    setBufferedToImage (true);

    // The wireless background is the frame's own; the wired kinds lie above it.
    for (auto* bg : { &halcyonBackground, &sparrowBackground })
    {
        auto art = PanelArtwork::named (bg == &halcyonBackground ? "BG_Settings_KVHalcyon.svg" : "BG_Settings_KVSparrow.svg");
        bg->setImage (art.data, (size_t) art.size, artworkScale);
        bg->setBounds (0, 0, logicalWidth, logicalHeight);
        addChildComponent (*bg);
        // A newly added child would lie in front; this moves the artwork beneath the label and
        // whatever is above it.
        bg->toBehind (midiLabel.get());
    }

    // Works this early because it touches only the backgrounds, not the combo boxes, which do not
    // exist yet.
    showReceiverKind();

    const auto fontA = makePanelFont (20.5f), fontF = makePanelFont (11.0f);

    addInfoButton ("btnInfoAssignableButtons", 262, "overlay_DeviceProgram_Info.svg");

    // Takes the members by reference and fills them in, so one call creates both the button and
    // the caption lying over it with the same bounds.
    auto makeTextButton = [this] (const char* name, int y, const juce::String& text, std::unique_ptr<juce::DrawableButton>& button,
                                  std::unique_ptr<juce::Label>& label, juce::Font font)
    {
        button = PanelArtwork::makeButton (name, "btn_ControllerInfo_blank_OFF.svg", "btn_ControllerInfo_blank_ON.svg",
                                           juce::DrawableButton::ImageStretched);
        // Keeps the button momentary: a click does not leave it showing its ON state.
        button->setClickingTogglesState (false);
        button->setBounds (254, y, 162, 24);
        button->addListener (this);
        addAndMakeVisible (*button);

        label = makeLabel (text, font, juce::Justification::centred);
        label->setColour (juce::Label::textColourId, lightText);
        label->setBounds (254, y, 162, 24);
        addAndMakeVisible (*label);
    };

    makeTextButton ("btnCheckUpdates", 128, "Check for Updates", checkUpdatesButton, checkUpdatesLabel, fontF);
    makeTextButton ("btnQuillonWebsite", 160, "Quillon Website", webSiteButton, webSiteLabel, fontF);
    makeTextButton ("btnKorvellineSupport", 192, "Korvelline Support", supportButton, supportLabel, fontF);

    infoTitle = makeLabel ("Software/Controller Info", fontA);
    infoTitle->setColour (juce::Label::textColourId, lightText);
    infoTitle->setBounds (40, 92, 300, 24);
    addAndMakeVisible (*infoTitle);

    // Holds a reference to the member pointer, so the loop below creates the label directly in its
    // member. The texts are placeholders until applyInfo runs.
    struct Line { std::unique_ptr<juce::Label>& label; const char* text; int x, y; };
    const Line lines[] = { { softwareVersion, "Software Version: ...", 69, 134 },
                           { controllerVersion, "Controller Version: ...", 65, 149 },
                           { receiverVersion, "Receiver Version: ...", 70, 164 },
                           { serialNumber, "Serial Number: ...", 82, 179 },
                           { footControllerVersion, "RK-4 Version: ...", 88, 194 } };

    for (auto& line : lines)
    {
        line.label = makeLabel (line.text, fontF);
        line.label->setColour (juce::Label::textColourId, settingsGreyText);
        line.label->setBounds (line.x, line.y, 300, 15);
        addAndMakeVisible (*line.label);
    }

    // Known at build time, so it is set once here; applyInfo refreshes only the other lines.
    softwareVersion->setText (juce::String ("Software Version: ") + KV_APP_VERSION, juce::dontSendNotification);

    struct ComboPlace { const char* name; juce::Rectangle<int> bounds; bool upDownItems; };
    // The order must match AssignmentIndex, since the loop below pairs places[i] with
    // assignments[i].
    const ComboPlace places[numAssignments] = {
        { "wirelessUpDownButtonComboBox",   { 93, 425, 153, 48 },  true },
        { "wirelessEnterButtonComboBox",    { 260, 639, 152, 34 }, false },
        { "wirelessExitButtonComboBox",     { 28, 639, 152, 34 },  false },
        { "wiredUpDownButtonComboBox",      { 22, 480, 152, 48 },  true },
        { "wiredDoublePressButtonComboBox", { 266, 480, 152, 34 }, false },
    };

    for (int i = 0; i < numAssignments; ++i)
    {
        auto& a = assignments[(size_t) i];
        auto combo = std::make_unique<juce::ComboBox> (places[i].name);
        combo->setBounds (places[i].bounds);
        combo->setEditableText (false);
        combo->setJustificationType (juce::Justification::centredLeft);
        combo->setTextWhenNothingSelected ({});
        combo->setScrollWheelEnabled (true);
        combo->setEnabled (true);
        combo->addListener (this);
        combo->setLookAndFeel (&comboLookAndFeel);
        combo->setColour (juce::ComboBox::textColourId, juce::Colour (0xffffffff));
        combo->setMouseCursor (juce::MouseCursor::PointingHandCursor);

        // Item IDs start at 1 in every box, whichever texts it shows. In a single-press box the
        // first item takes text 5 but has ID 1, and so stands for value 0.
        const int first = places[i].upDownItems ? 0 : numUpDownItems;
        const int count = places[i].upDownItems ? numUpDownItems : numSinglePressItems;

        for (int item = 0; item < count; ++item)
            combo->addItem (assignmentTexts[first + item], item + 1);

        // Sends no notification, so filling the box does not write the value back through
        // comboBoxChanged.
        combo->setSelectedId (a.selection, juce::dontSendNotification);
        // Added hidden; applyInfo shows the boxes that suit the receiver once the hardware is
        // linked.
        addChildComponent (*combo);
        a.combo = std::move (combo);
    }

    finishFrame();

    // Added after the controls so that it covers them. It shows from the start and goes away when
    // the global settings broadcast a change.
    fetchingOverlay = PanelInfo::create (&context, "overlay_fetchControllerSettings.svg", artworkScale, false);
    fetchingOverlay->setBounds (0, 0, logicalWidth, logicalHeight);
    addAndMakeVisible (*fetchingOverlay);

    // The check itself runs on its own thread; the result comes back later on this one.
    if (settingsOf (context).isUpdateCheckDue())
        autoUpdateCheck = std::make_unique<SoftwareCheckThread> (*this);
}

PanelSettings::~PanelSettings()
{
    stopTimer (infoRefreshTimer);
    // The check was given this panel as its delegate, so it goes while the panel is still whole.
    autoUpdateCheck = nullptr;
    updateWindow = nullptr;

    if (globals != nullptr)
        globals->removeChangeListener (this);

    for (auto* b : { checkUpdatesButton.get(), webSiteButton.get(), supportButton.get() })
        b->removeListener (this);

    for (auto& a : assignments)
    {
        a.combo->removeListener (this);
        // A component does not own its look and feel; detaching it here keeps the teardown
        // independent of the order of the members.
        a.combo->setLookAndFeel (nullptr);
    }
}

//==============================================================================
bool PanelSettings::isWiredReceiver (bool& halcyon) const
{
    // Set on every path, so callers may read it whatever the result. Without a command channel the
    // receiver counts as wireless.
    halcyon = false;
    auto* channel = context.getCommandChannel();

    if (channel == nullptr)
        return false;

    halcyon = channel->isHalcyonReceiver();
    return halcyon || channel->isBrambleOrSparrowReceiver();
}

void PanelSettings::showReceiverKind()
{
    // Leaves exactly one of the three backgrounds visible. A Bramble or Sparrow receiver gets the
    // Sparrow artwork.
    bool halcyon = false;
    const bool wired = isWiredReceiver (halcyon);

    halcyonBackground.setVisible (wired && halcyon);
    sparrowBackground.setVisible (wired && ! halcyon);
    background.setVisible (! wired);
}

//==============================================================================
void PanelSettings::buttonClicked (juce::Button* button)
{
    if (button == checkUpdatesButton.get())
    {
        printLine ("clicked on btnCheckUpdates!\n");
        checkForUpdates();
    }
    else if (button == webSiteButton.get())
    {
        printLine ("clicked on btnQuillonWebsite!\n");

        if (auto page = getWebSitePage(); ! page.isEmpty())
            UserPresenter::get().openInBrowser (page);
    }
    else if (button == supportButton.get())
    {
        printLine ("clicked on btnKorvellineSupport!\n");

        if (auto page = getHelpPage(); ! page.isEmpty())
            UserPresenter::get().openInBrowser (page);
    }
    else
    {
        PanelFrame::buttonClicked (button);   // the info button
    }
}

void PanelSettings::checkForUpdates()
{
    // Destroys the previous window before the new one is constructed; the assignment alone would
    // create the new one first.
    updateWindow = nullptr;
    updateWindow = std::make_unique<SoftwareCheckThreadWindow>();

    if (! updateWindow->runThread())
        return;   // cancelled: the last result and its time stand

    settingsOf (context).setLastCheckForUpdateTime();
    // An empty link has two meanings, told apart below: the server answered and has nothing newer,
    // or it was never reached.
    updateLink = updateWindow->getLink();

    if (updateLink.isNotEmpty())
        showUpdateAvailable();
    else if (updateWindow->wasServerReached())
        showMessage ("Software Update", "Your software is up to date", "Okay");
    else
        showMessage ("Software Update Server Not Found",
                     "Unable to connect to the update server. Please check your network connection and try again.", "Okay");
}

void PanelSettings::softwareCheckFinished (const juce::String& link)
{
    // Recorded also when the server did not answer, so an offline machine is not asked again at once.
    settingsOf (context).setLastCheckForUpdateTime();
    // Copied before the next line destroys the check, because the reference could point into it.
    updateLink = link;
    autoUpdateCheck = nullptr;

    if (updateLink.isNotEmpty())
        showUpdateAvailable();
}

void PanelSettings::showMessage (const juce::String& title, const juce::String& message, const juce::String& buttonText)
{
    UserPresenter::Question question;
    question.title = title;
    question.message = message;
    question.buttons = { buttonText };
    question.associatedComponent = this;
    question.backgroundColour = juce::Colour (0xff000000);
    question.textColour = juce::Colour (0xffd3d3d3);
    question.outlineColour = juce::Colour (0xff008000);
    // Matches no button index. The answer is not used, since there is only one button.
    question.escapeButton = -1;
    UserPresenter::get().ask (question);
}

void PanelSettings::showUpdateAvailable()
{
    UserPresenter::Question question;
    question.title = "Software Update";
    question.message = "An update is available. Press 'Download' to download the installer from your web browser.";
    // The answer is an index into this list: 0 is Download and goes on to the browser, while 1,
    // also the Escape answer, ends here.
    question.buttons = { "Download", "Cancel" };
    question.associatedComponent = this;
    question.backgroundColour = juce::Colour (0xff000000);
    question.textColour = juce::Colour (0xffd3d3d3);
    question.escapeButton = 1;

    juce::Component::SafePointer<PanelSettings> panel (this);
    const int answer = UserPresenter::get().ask (question);

    // The panel may have gone while the question was open.
    if (panel == nullptr || answer != 0)
        return;

    // Only a web link goes to the browser, whatever the update document said.
    if (SoftwareUpdateCheck::isWebLink (updateLink))
        UserPresenter::get().openInBrowser (juce::URL (updateLink));
}

//==============================================================================
void PanelSettings::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (globals != nullptr && source == globals)
    {
        // Only the flag is set here; paint does the copying. The base class is not told about this
        // source.
        fetchingOverlay->setVisible (false);
        assignmentsDirty = true;
        repaint();
        return;
    }

    auto* status = context.getGuitarStatus();
    const bool isConnection = status != nullptr && source == &status->connectionBroadcaster;
    // Kept from before the base class handles the broadcast, so that the step from unlinked to
    // linked can be recognised afterwards.
    const int oldState = connectionState;

    PanelFrame::changeListenerCallback (source);

    if (! isConnection)
        return;

    // The overlay returns when the link is lost and stays after reconnecting until the global
    // settings report again.
    if (! isLinked (connectionState))
        fetchingOverlay->setVisible (true);

    // Each time the hardware becomes ready, the information lines refresh every second from then on.
    if (! isLinked (oldState) && isLinked (connectionState))
    {
        // Nothing stops this timer on a disconnect. Its ticks are then harmless: paint clears the
        // flag without applying it, and the last texts remain.
        startTimer (infoRefreshTimer, 1000);
        infoDirty = true;
    }

    repaint();
}

// Timer IDs other than this panel's own belong to the base class.
void PanelSettings::timerCallback (int timerId)
{
    if (timerId == infoRefreshTimer)
    {
        infoDirty = true;
        repaint();
        return;
    }

    PanelFrame::timerCallback (timerId);
}

void PanelSettings::comboBoxChanged (juce::ComboBox* combo)
{
    for (auto& a : assignments)
    {
        if (a.combo.get() != combo)
            continue;

        // Stored before the setter runs, so a change broadcast with the same value finds nothing
        // to update in applyAssignments. ID 3 is sent as value 2.
        a.selection = combo->getSelectedId();

        if (globals != nullptr)
            (globals->*a.set) (a.selection - 1);

        return;
    }
}

//==============================================================================
void PanelSettings::paint (juce::Graphics& g)
{
    if (infoDirty)
    {
        // Cleared first, so repaints caused by the new label texts do not repeat the work.
        infoDirty = false;

        if (isLinked (connectionState))
            applyInfo();
    }

    if (assignmentsDirty)
    {
        assignmentsDirty = false;
        applyAssignments();
    }

    PanelFrame::paint (g);
}

// Called from paint, and only while linked. Without a guitar status the controller, receiver and
// serial lines keep their previous text.
void PanelSettings::applyInfo()
{
    if (auto* status = context.getGuitarStatus())
    {
        juce::String serial ("...");
        juce::uint32 pt = 0, lm = 0;

        // The serial number stays "..." until both devices are connected and both of its numbers
        // can be read.
        if (status->isControllerAndReceiverConnected() && globals != nullptr
             && globals->getPtSerialNumber (pt) && globals->getLmSerialNumber (lm))
            serial = serialNumberText (pt, lm);

        controllerVersion->setText ("Controller Version: " + status->getControllerVersionText(), juce::dontSendNotification);
        receiverVersion->setText ("Receiver Version: " + status->getReceiverVersionText(), juce::dontSendNotification);
        serialNumber->setText ("Serial Number: " + serial, juce::dontSendNotification);
    }

    int major = 0, minor = 0;

    // A major version of 0 counts as no foot controller; 1 and 4 show as "1.4".
    if (context.getFootControllerFirmwareVersion (major, minor) && major >= 1)
        footControllerVersion->setText ("RK-4 Version: " + juce::String (major) + "." + juce::String (minor), juce::dontSendNotification);
    else
        footControllerVersion->setText ("RK-4 Version: n/a", juce::dontSendNotification);

    bool halcyon = false;
    const bool wired = isWiredReceiver (halcyon);
    // Checked again on each refresh, so the background and the combo boxes below follow a change
    // of receiver together.
    showReceiverKind();

    for (auto i : { wirelessUpDown, wirelessEnter, wirelessExit })
        assignments[(size_t) i].combo->setVisible (! wired);

    for (auto i : { wiredUpDown, wiredDoublePress })
        assignments[(size_t) i].combo->setVisible (wired);
}

// Brings the boxes into line with the global settings after these have broadcast a change.
void PanelSettings::applyAssignments()
{
    if (globals == nullptr)
        return;

    bool halcyon = false;
    const bool wired = isWiredReceiver (halcyon);

    for (int i = 0; i < numAssignments; ++i)
    {
        const bool wiredCombo = i == wiredUpDown || i == wiredDoublePress;

        // Skips the boxes of the other receiver kind, which are not on show and keep their old
        // selection.
        if (wiredCombo != wired)
            continue;

        auto& a = assignments[(size_t) i];
        int value = 0;

        // A failed read leaves the box alone. With selection 1, a value of 2 selects ID 3, while a
        // value of 0 changes nothing. No notification is sent, so a value that came from the
        // settings is not written back to them.
        if ((globals->*a.get) (value) && value + 1 != a.selection)
        {
            a.selection = value + 1;
            a.combo->setSelectedId (a.selection, juce::dontSendNotification);
        }
    }
}
