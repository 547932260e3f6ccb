/*
 * Shows and edits the assignments of three footswitches and an expression pedal. Records from the
 * processor fill the boxes in loadFromDevice(); a user's change to a switch goes through a timed
 * queue and back out through sendAssignment(), while a pedal change is sent at once. The suppress
 * and loading flags keep the boxes' own notifications from being sent back to the device while
 * they are being filled. Patch select overrides all three switches, and the saved array keeps what
 * to put back. One-shot timers, measured against KVClock, drive the delayed work.
 */
#include "RK4ConfigurationComponent.h"
#include "CalibratePedalComponent.h"

#include "base/KVClock.h"
#include "base/KVContext.h"
#include "firmware/RK4Processor.h"
#include "ui/look/DefaultDialogWindow.h"
#include "ui/look/KVTextButton.h"

// The position in this table is the controller number, and addControllerItems() reads all 128
// entries, so an entry may be reworded but not removed or moved.
const char* const midiControllerNames[128] = {
    /*   0 */ "Bank Select (MSB)",
    /*   1 */ "Modulation Wheel or Lever",
    /*   2 */ "Breath controller",
    /*   3 */ "",
    /*   4 */ "Foot Pedal (MSB)",
    /*   5 */ "Portamento Time (MSB)",
    /*   6 */ "Data Entry MSB",
    /*   7 */ "Channel Volume (MSB)",
    /*   8 */ "Balance (MSB)",
    /*   9 */ "",
    /*  10 */ "Pan (MSB)",
    /*  11 */ "Expression Controller (MSB)",
    /*  12 */ "Effect Control 1 (MSB)",
    /*  13 */ "Effect Control 2 (MSB)",
    /*  14 */ "",
    /*  15 */ "",
    /*  16 */ "General Purpose Slider 1",
    /*  17 */ "General Purpose Slider 2",
    /*  18 */ "General Purpose Slider 3",
    /*  19 */ "General Purpose Slider 4",
    /*  20 */ "",
    /*  21 */ "",
    /*  22 */ "",
    /*  23 */ "",
    /*  24 */ "",
    /*  25 */ "",
    /*  26 */ "",
    /*  27 */ "",
    /*  28 */ "",
    /*  29 */ "",
    /*  30 */ "",
    /*  31 */ "",
    /*  32 */ "Bank Select (LSB)",
    /*  33 */ "Modulation Wheel (LSB)",
    /*  34 */ "Breath controller (LSB)",
    /*  35 */ "",
    /*  36 */ "Foot Pedal (LSB)",
    /*  37 */ "Portamento Time (LSB)",
    /*  38 */ "Data Entry LSB",
    /*  39 */ "Channel Volume (LSB)",
    /*  40 */ "Balance (LSB)",
    /*  41 */ "",
    /*  42 */ "Pan position (LSB)",
    /*  43 */ "Expression (LSB)",
    /*  44 */ "Effect Control 1 (LSB)",
    /*  45 */ "Effect Control 2 (LSB)",
    /*  46 */ "",
    /*  47 */ "",
    /*  48 */ "",
    /*  49 */ "",
    /*  50 */ "",
    /*  51 */ "",
    /*  52 */ "",
    /*  53 */ "",
    /*  54 */ "",
    /*  55 */ "",
    /*  56 */ "",
    /*  57 */ "",
    /*  58 */ "",
    /*  59 */ "",
    /*  60 */ "",
    /*  61 */ "",
    /*  62 */ "",
    /*  63 */ "",
    /*  64 */ "Damper Pedal/Sustain on/off",
    /*  65 */ "Portamento on/off",
    /*  66 */ "Hold",
    /*  67 */ "patch +",
    /*  68 */ "patch -",
    /*  69 */ "Hold 2 on/off",
    /*  70 */ "Sound Variation",
    /*  71 */ "Timbre/Harmonic Intens.",
    /*  72 */ "Sound Release Time",
    /*  73 */ "Sound Attack Time",
    /*  74 */ "Sound Brightness",
    /*  75 */ "Sound Control Decay Time",
    /*  76 */ "Sound Control Vibrator Rate",
    /*  77 */ "Sound Control Vibrato Depth",
    /*  78 */ "Sound Control Vibrato Delay",
    /*  79 */ "Sound Control undefined",
    /*  80 */ "Korvelline Volume Control",
    /*  81 */ "General Purpose Button 2 on/off ",
    /*  82 */ "General Purpose Button 3 on/off ",
    /*  83 */ "General Purpose Button 4 on/off",
    /*  84 */ "Portamento Control",
    /*  85 */ "",
    /*  86 */ "",
    /*  87 */ "",
    /*  88 */ "High Resolution Velocity Prefix",
    /*  89 */ "",
    /*  90 */ "",
    /*  91 */ "Effects 1 Depth",
    /*  92 */ "Effects 2 Depth",
    /*  93 */ "Effects 3 Depth",
    /*  94 */ "Effects 4 Depth",
    /*  95 */ "Effects 5 Depth",
    /*  96 */ "Data Button increment",
    /*  97 */ "Data Button decrement",
    /*  98 */ "Non - registered Parameter(LSB)",
    /*  99 */ "Non - registered Parameter(MSB)",
    /* 100 */ "Registered Parameter(LSB)",
    /* 101 */ "Registered Parameter(MSB)",
    /* 102 */ "",
    /* 103 */ "",
    /* 104 */ "",
    /* 105 */ "",
    /* 106 */ "",
    /* 107 */ "",
    /* 108 */ "",
    /* 109 */ "",
    /* 110 */ "",
    /* 111 */ "",
    /* 112 */ "",
    /* 113 */ "",
    /* 114 */ "",
    /* 115 */ "",
    /* 116 */ "",
    /* 117 */ "",
    /* 118 */ "",
    /* 119 */ "",
    /* 120 */ "All Sound Off",
    /* 121 */ "All Controllers Off",
    /* 122 */ "Local Keyboard on/off",
    /* 123 */ "All Notes Off",
    /* 124 */ "Omni Mode Off",
    /* 125 */ "Omni Mode On",
    /* 126 */ "Mono Operation",
    /* 127 */ "Poly Operation",
};

namespace
{
    // The 29 targets are 16 channels plus the 13 entries of targetNames. loadFromDevice() checks
    // the pedal's target against this number, so it has to change together with that list.
    constexpr int numTargets = 29, numControllers = 128;

    /** How often a timer looks at the replaceable clock while its interval runs. */
    constexpr int clockPollMs = 50;

    /** What the switches are in patch-select form: the controllers that step
        patches down and up and hold, on the internal target, momentary.
    */
    constexpr int patchSelectControllers[] = { 68, 67, 66 };
    // A zero-based item index: channels take 0 to 15 and targetNames 16 to 28, which makes this
    // the last entry. Adding a name after it would leave the index right, but inserting one before
    // it would not.
    constexpr int internalTargetIndex = 28;

    /** The names the records carry while patch select is on, by switch. */
    const char* const patchSelectNames[] = { "patch -", "patch +", "hold" };

    // The order matters, because an entry's position plus 16 is the target number exchanged with
    // the processor.
    const char* const targetNames[] = {
        "Split 1", "Split 2", "Split 3", "Split 4", "Background Split", "Split 1 + 2", "Split 3 + 4",
        "Split 1 + 2 + 3 + 4", "Split 1 + 2 + 3 + 4 + Background Split", "Crossfade 1/3", "Crossfade 2/4",
        "Crossfade 1+2/3+4", "Internal (inc/dec/hold patch)"
    };

    void addControllerItems (juce::ComboBox& box)
    {
        // A ComboBox reserves id 0 for "nothing selected", so ids start at 1. Controller 68 has
        // item index 68 and id 69, which is why the loading code uses indexes directly and the
        // sending code subtracts 1 from the id.
        for (int n = 0; n < numControllers; ++n)
            box.addItem (juce::String (n) + " " + midiControllerNames[n], n + 1);
    }

    void addTargetItems (juce::ComboBox& box)
    {
        // Ids 1 to 16 are the channels and the names go on from 17 without a gap, so the item
        // index is the id minus 1 throughout: channel 1 is target 0.
        for (int channel = 1; channel <= 16; ++channel)
            box.addItem (juce::String (channel), channel);

        int id = 17;
        for (auto* name : targetNames)
            box.addItem (name, id++);
    }

    void addModeItems (juce::ComboBox& box)
    {
        // Here the id itself is the mode in the record, 1 or 2. Mode 0 has no item, since it
        // stands for patch select and is shown by the toggle instead.
        box.addItem ("Momentary", 1);
        box.addItem ("Latching", 2);
    }
}

//==============================================================================
RK4ConfigurationComponent::RK4ConfigurationComponent (KVContext* contextToUse)
    : background (DefaultDialogWindow::getBackgroundPicture()),
      context (contextToUse)
{
    const auto centred = juce::Justification::centred, right = juce::Justification::centredRight,
               left = juce::Justification::centredLeft;

    switchesTitle       = makeLabel ("FOOTSWITCHES", 20.0f, centred);
    leftControllerBox   = makeBox ("Sets the MIDI Continuous Controller number for Left switch.");
    rightTitle          = makeLabel ("RIGHT", 20.0f, centred);
    leftTitle           = makeLabel ("LEFT", 20.0f, centred);
    centerTitle         = makeLabel ("CENTER", 20.0f, centred);
    pedalTitle          = makeLabel ("EXPRESSION\nPEDAL", 20.0f, centred);
    leftFunction        = makeLabel ("\"patch-\"", 20.0f, centred);
    controllerRowTitle  = makeLabel ("MIDI CC:", 20.0f, right);
    targetRowTitle      = makeLabel ("Channel:", 20.0f, right);
    modeRowTitle        = makeLabel ("Mode:", 20.0f, right);
    centerFunction      = makeLabel ("\"patch+\"", 20.0f, centred);
    rightFunction       = makeLabel ("\"hold\"", 20.0f, centred);
    centerControllerBox = makeBox ("Sets the MIDI Continuous Controller number for Center switch.");
    rightControllerBox  = makeBox ("Sets the MIDI Continuous Controller number for Right switch.");
    pedalControllerBox  = makeBox ("Sets the MIDI Continuous Controller number for Expression Pedal.");
    leftTargetBox       = makeBox ("Sets the MIDI Channel for Left switch.");
    centerTargetBox     = makeBox ("Sets the MIDI Channel for Center switch.");
    rightTargetBox      = makeBox ("Sets the MIDI Channel for Right switch.");
    pedalTargetBox      = makeBox ("Sets the MIDI Channel for Expression Pedal.");
    leftModeBox         = makeBox ("Sets the Mode for Left Switch.");
    centerModeBox       = makeBox ("Sets the Mode for Center Switch.");
    rightModeBox        = makeBox ("Sets the Mode for Right Switch.");

    for (auto* l : { switchesTitle.get(), rightTitle.get(), leftTitle.get(), centerTitle.get(), pedalTitle.get(),
                     leftFunction.get(), controllerRowTitle.get(), targetRowTitle.get(), modeRowTitle.get(),
                     centerFunction.get(), rightFunction.get() })
        l->setColour (juce::Label::textColourId, juce::Colour (0xfffafafa));

    statusLine = makeLabel ({}, 15.0f, left);
    statusLine->setColour (juce::Label::textColourId, juce::Colour (0xffffffff));

    separator = makeLabel (" ", 15.0f, left);
    separator->setColour (juce::Label::backgroundColourId, juce::Colour (0xffffffff));

    calibrateButton = std::make_unique<KVTextButton> ("Calibrate Pedal", 2);
    calibrateButton->setName ("new button");
    calibrateButton->setTooltip ("Opens the pedal calibration tool.");
    calibrateButton->addListener (this);
    addAndMakeVisible (*calibrateButton);

    patchSelectToggle = std::make_unique<juce::ToggleButton> ("Korvelline Patch Select checkbox");
    patchSelectToggle->setButtonText ("Korvelline Patch Select");
    patchSelectToggle->setTooltip ("Sets the switches on the RK-4 to navigate the Patch list and use the Hold features.");
    patchSelectToggle->addListener (this);
    addAndMakeVisible (*patchSelectToggle);

    pedalLevelBar = makeLabel (" ", 15.0f, centred);
    pedalLevelBar->setName ("Pedal Slider");
    pedalLevelBar->setColour (juce::Label::backgroundColourId, juce::Colour (0xff000000));
    pedalLevelBar->setColour (juce::Label::textColourId, juce::Colour (0xfffdfdfd));

    // Non-owning views of the boxes, indexed by switch: 0 left, 1 center, 2 right. The same order
    // holds for patchSelectControllers, patchSelectNames and the processor's records.
    controllerBoxes = { leftControllerBox.get(), centerControllerBox.get(), rightControllerBox.get() };
    targetBoxes     = { leftTargetBox.get(), centerTargetBox.get(), rightTargetBox.get() };
    modeBoxes       = { leftModeBox.get(), centerModeBox.get(), rightModeBox.get() };

    // Both flags are up while the boxes are being filled, so that no notification can be taken for
    // a user's edit.
    suppress = loading = refreshPending = true;
    saved.fill ({});

    auto prepare = [this] (juce::ComboBox& box)
    {
        box.setColour (juce::ComboBox::textColourId, juce::Colour (0xffffffff));
        box.setLookAndFeel (&comboBoxLook);
        box.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    };

    // The pedal is prepared separately below because it has no mode box and is not part of the
    // switch arrays.
    for (size_t s = 0; s < 3; ++s)
    {
        prepare (*controllerBoxes[s]);  addControllerItems (*controllerBoxes[s]);
        prepare (*targetBoxes[s]);      addTargetItems (*targetBoxes[s]);
        prepare (*modeBoxes[s]);        addModeItems (*modeBoxes[s]);
    }

    prepare (*pedalControllerBox);  addControllerItems (*pedalControllerBox);
    prepare (*pedalTargetBox);      addTargetItems (*pedalTargetBox);

    patchSelectToggle->setColour (juce::ToggleButton::textColourId, juce::Colour (0xffffffff));
    patchSelectToggle->setLookAndFeel (&checkBoxLook);
    patchSelectToggle->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    pedalLevelBar->setLookAndFeel (&levelBarLook);
    pedalValue = 0.0f;

    // Without a context there is no processor. The view still works then, and the places that use
    // the pointer test it first.
    processor = context != nullptr ? context->getRk4Processor() : nullptr;

    // Asks for the parameters now; the first-load timer started below reads whatever records the
    // processor holds 250 ms later.
    if (processor != nullptr)
        processor->scheduleParameterRequest();

    // This triggers resized(), which places every child without a null check, so it must follow
    // the creation of them all.
    setSize (1070, 550);
    enableDeviceControls (true);

    suppress = false;
    startClockTimer (firstLoadTimer, 250);
    loading = false;
}

RK4ConfigurationComponent::~RK4ConfigurationComponent()
{
    // The timers stop first because their callbacks use the children released below. Releasing the
    // children here, in the body, also means that the look-and-feel members they point to still
    // exist at that moment.
    stopTimer (statusTimer);
    stopTimer (changeTimer);
    stopTimer (firstLoadTimer);
    stopTimer (controllerTimer);
    stopTimer (suppressTimer);
    stopTimer (queueTimer);

    // The children go in the order they were made.
    switchesTitle = nullptr;
    leftControllerBox = nullptr;
    rightTitle = nullptr;
    leftTitle = nullptr;
    centerTitle = nullptr;
    pedalTitle = nullptr;
    leftFunction = nullptr;
    controllerRowTitle = nullptr;
    targetRowTitle = nullptr;
    modeRowTitle = nullptr;
    centerFunction = nullptr;
    rightFunction = nullptr;
    centerControllerBox = nullptr;
    rightControllerBox = nullptr;
    pedalControllerBox = nullptr;
    leftTargetBox = nullptr;
    centerTargetBox = nullptr;
    rightTargetBox = nullptr;
    pedalTargetBox = nullptr;
    leftModeBox = nullptr;
    centerModeBox = nullptr;
    rightModeBox = nullptr;
    statusLine = nullptr;
    separator = nullptr;
    calibrateButton = nullptr;
    patchSelectToggle = nullptr;
    pedalLevelBar = nullptr;

    // The processor is told to forget this view before the pointer is dropped, so it keeps no
    // reference to a destroyed component.
    if (processor != nullptr)
        processor->detachView (this);

    processor = nullptr;
}

// The label becomes a visible child here, but ownership goes to the caller, whose member must keep
// it alive. Editing is off, so these labels only display.
std::unique_ptr<juce::Label> RK4ConfigurationComponent::makeLabel (const juce::String& text, float fontHeight,
                                                                   juce::Justification justification)
{
    auto label = std::make_unique<juce::Label> ("new label", text);
    label->setFont (juce::Font (fontHeight, juce::Font::plain));
    label->setJustificationType (justification);
    label->setEditable (false, false, false);
    label->setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    addAndMakeVisible (*label);
    return label;
}

std::unique_ptr<juce::ComboBox> RK4ConfigurationComponent::makeBox (const juce::String& tooltip)
{
    auto box = std::make_unique<juce::ComboBox> ("new combo box");
    box->setTooltip (tooltip);
    box->setEditableText (false);
    box->setJustificationType (juce::Justification::centredLeft);
    box->setTextWhenNothingSelected ({});
    box->setTextWhenNoChoicesAvailable ("(no choices)");
    // From here on a changed selection reaches comboBoxChanged(), including one made by code,
    // which is why that method needs the suppress and loading flags.
    box->addListener (this);
    addAndMakeVisible (*box);
    return box;
}

//==============================================================================
void RK4ConfigurationComponent::paint (juce::Graphics& g)
{
    // The plain fill remains visible only when there is no valid background picture.
    g.fillAll (juce::Colour (0xff3b3b3b));

    // The picture is stretched to the component's full size, without keeping its proportions.
    if (background.isValid())
        g.drawImage (background, 0, 0, getWidth(), getHeight(), 0, 0, background.getWidth(), background.getHeight());
}

void RK4ConfigurationComponent::resized()
{
    // Fixed positions for the 1070 x 550 size set in the constructor. The box columns start at
    // 200, 408, 616 and 824, 208 apart, and the rows at 208, 264 and 320; a moved column has to
    // take its titles along.
    switchesTitle->setBounds (408, 96, 168, 24);
    leftControllerBox->setBounds (200, 208, 170, 30);
    rightTitle->setBounds (616, 144, 168, 24);
    leftTitle->setBounds (200, 144, 168, 24);
    centerTitle->setBounds (408, 144, 168, 24);
    pedalTitle->setBounds (832, 144, 150, 48);
    leftFunction->setBounds (200, 170, 168, 24);
    controllerRowTitle->setBounds (28, 209, 150, 24);
    targetRowTitle->setBounds (28, 265, 150, 24);
    modeRowTitle->setBounds (28, 321, 150, 24);
    centerFunction->setBounds (408, 170, 168, 24);
    rightFunction->setBounds (616, 170, 168, 24);
    centerControllerBox->setBounds (408, 208, 170, 30);
    rightControllerBox->setBounds (616, 208, 170, 30);
    pedalControllerBox->setBounds (824, 208, 170, 30);
    leftTargetBox->setBounds (200, 264, 170, 30);
    centerTargetBox->setBounds (408, 264, 170, 30);
    rightTargetBox->setBounds (616, 264, 170, 30);
    pedalTargetBox->setBounds (824, 264, 170, 30);
    leftModeBox->setBounds (200, 320, 170, 30);
    centerModeBox->setBounds (408, 320, 170, 30);
    rightModeBox->setBounds (616, 320, 170, 30);
    statusLine->setBounds (24, 520, 1024, 24);
    separator->setBounds (200, 133, 584, 1);
    calibrateButton->setBounds (824, 320, 168, 30);
    patchSelectToggle->setBounds (411, 408, 170, 31);
    pedalLevelBar->setBounds (826, 368, 166, 8);
}

//==============================================================================
void RK4ConfigurationComponent::startClockTimer (int timerId, int milliseconds)
{
    // Starting a timer that is already running moves its due time, so repeated calls put the work
    // off until the calls pause. A wait of 250 ms is polled every 50 ms, while one of 10 ms fires
    // after 10.
    dueAt[(size_t) timerId] = KVClock::counter() + (juce::uint32) milliseconds;
    stopTimer (timerId);
    startTimer (timerId, juce::jmin (milliseconds, clockPollMs));
}

void RK4ConfigurationComponent::timerCallback (int timerId)
{
    // The id indexes dueAt, so an id outside the array is dropped before it is used.
    if (! juce::isPositiveAndBelow (timerId, (int) dueAt.size()))
        return;

    // The long intervals look at the replaceable clock now and then, and any
    // timer may run ahead of it: it then waits for the rest.
    const auto left = (juce::int32) (dueAt[(size_t) timerId] - KVClock::counter());

    // The difference is taken as a signed 32-bit number, which stays right when the counter wraps:
    // with a due time of 5 and a clock at 0xfffffff0, 21 ms are left.
    if (left > 0)
    {
        startTimer (timerId, juce::jmin ((int) left, clockPollMs));
        return;
    }

    // Stopping before the dispatch makes each timer one-shot and lets a handler start its own
    // timer again, as sendNextQueuedUpdate() does. Stopping afterwards would cancel that restart.
    stopTimer (timerId);

    switch (timerId)
    {
        case statusTimer:       statusLine->setText ({}, juce::dontSendNotification); break;
        case changeTimer:       updatePedalLevel(); break;
        case firstLoadTimer:    loadFromDevice(); break;
        case controllerTimer:   updatePedalLevel(); break;
        // Ends the quiet period begun by loadFromDevice(); from here on changes to the boxes are
        // sent again.
        case suppressTimer:     suppress = false; break;
        case queueTimer:        sendNextQueuedUpdate(); break;
        default:                break;
    }
}

// The messages fall into two kinds: 1, 3 and 4 only note that something changed, and 6 acts on it.
// Several changes before one 6 thus cost a single updateEnablement().
void RK4ConfigurationComponent::handleCommandMessage (int commandId)
{
    switch (commandId)
    {
        case 0:
            // The controller is gone: the processor lets go of its pedal
            // calibration, closing the wizard rather than leaving it open on
            // a processor that no longer knows it.
            if (processor != nullptr)
                processor->closeCalibrationTool();
            break;

        case 1:
        case 3:
        case 4:
            refreshPending = true;
            break;

        case 2:
            // Waits 10 ms before reading the pedal value, and a further message within that time
            // starts the wait again, so a quick run of messages leads to one read.
            startClockTimer (controllerTimer, 10);
            break;

        case 6:
            // The flag starts out true, so the first 6 refreshes the controls even if no change
            // was announced before it.
            if (refreshPending)
            {
                refreshPending = false;
                updateEnablement();
            }
            break;

        case 7:
            loadFromDevice();
            break;

        default:
            break;
    }
}

void RK4ConfigurationComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Leads to the same updatePedalLevel() as the controller timer, but under its own id, so
    // neither source puts off the other's read.
    startClockTimer (changeTimer, 10);
}

// Finds the switch a box belongs to, whichever of its three settings it holds. The result is -1
// for a box outside the arrays, and the caller must test for that before using it as an index.
int RK4ConfigurationComponent::switchOfBox (juce::ComboBox* box) const
{
    for (int s = 0; s < 3; ++s)
        if (box == controllerBoxes[(size_t) s] || box == targetBoxes[(size_t) s] || box == modeBoxes[(size_t) s])
            return s;

    return -1;
}

void RK4ConfigurationComponent::comboBoxChanged (juce::ComboBox* box)
{
    // The pedal's boxes are handled first because switchOfBox() does not know them. The flags are
    // checked inside sendPedalAssignment().
    if (box == pedalControllerBox.get() || box == pedalTargetBox.get())
    {
        sendPedalAssignment();
        return;
    }

    const int s = switchOfBox (box);

    // An update type packs the switch and a command: the type halved is the switch, and an odd
    // type selects command 0x20. A change to a center box queues 1 * 2 + 1 = 3.
    if (s >= 0 && ! suppress && ! loading)
        queueSwitchUpdate (s * 2 + 1);
}

void RK4ConfigurationComponent::buttonClicked (juce::Button* button)
{
    if (button == calibrateButton.get())
    {
        if (processor != nullptr)
            CalibratePedalComponent::openFor (*processor);
    }
    else if (button == patchSelectToggle.get())
    {
        // Only a click gets here. loadFromDevice() sets the toggle without a notification, so
        // loading a patch-select state does not overwrite the saved assignments.
        if (! loading)
            applyPatchSelect (patchSelectToggle->getToggleState());
    }
}

//==============================================================================
void RK4ConfigurationComponent::loadFromDevice()
{
    // This must be up before any box is set. The selections below notify asynchronously, so
    // comboBoxChanged() runs after this method has returned; the 500 ms timer keeps the flag up
    // long enough for those calls to pass unsent.
    suppress = true;
    startClockTimer (suppressTimer, 500);
    showStatus ("Processing the updated parameters from the RK-4..");

    if (processor != nullptr)
    {
        std::array<int, 3> modes {}, targets {}, controllers {};

        for (int s = 0; s < 3; ++s)
        {
            // Three fields of each record are used: 0 is the mode, 2 the target and 10 the
            // controller, each counted as the item indexes are, except the mode, which is one
            // higher than its index.
            const auto& record = processor->getLatestRecord (s);
            modes[(size_t) s] = record[0];
            targets[(size_t) s] = record[2];
            controllers[(size_t) s] = record[10];
        }

        // One switch with mode 0 is enough to treat all three as being in patch select. It matches
        // what sendAssignment() writes while the toggle is on.
        const bool patchSelect = modes[0] == 0 || modes[1] == 0 || modes[2] == 0;
        const auto async = juce::sendNotificationAsync;

        for (size_t s = 0; s < 3; ++s)
        {
            int value = controllers[s];

            // On the first load with patch select on, and for a number beyond the list, the
            // switch's patch-select controller is shown. A record holding 200 for the center
            // switch therefore shows 67.
            if ((patchSelect && saved[s].controllerIndex == -1) || value >= numControllers)
                value = patchSelectControllers[s];

            controllerBoxes[s]->setSelectedItemIndex (value, async);

            // Only the first load fills this, -1 meaning not saved yet. Later loads leave it
            // alone, so switching patch select off can still bring back the earlier assignment.
            if (saved[s].controllerIndex == -1)
                saved[s].controllerIndex = value;
        }

        for (size_t s = 0; s < 3; ++s)
        {
            int value = targets[s];

            // Same rule as for the controllers, with the internal target as the fallback: in a
            // list of 29 items, a target of 29 or more becomes 28.
            if ((patchSelect && saved[s].targetIndex == -1) || value >= targetBoxes[s]->getNumItems())
                value = internalTargetIndex;

            targetBoxes[s]->setSelectedItemIndex (value, async);

            if (saved[s].targetIndex == -1)
                saved[s].targetIndex = value;
        }

        for (size_t s = 0; s < 3; ++s)
        {
            int mode = modes[s];

            // Mode 0 always sets patchSelect, so it is turned into 1 here and cannot give an index
            // of -1 below. A mode of 3 would need index 2 in a list of two items and also becomes
            // 1, momentary.
            if (patchSelect || mode - 1 >= modeBoxes[s]->getNumItems())
                mode = 1;

            modeBoxes[s]->setSelectedItemIndex (mode - 1, async);

            if (saved[s].mode == -1)
                saved[s].mode = mode;
        }

        // Record 3 is the pedal's. Its mode is not looked at, so it has no say in the patch-select
        // decision, and a number out of range falls back to the first item.
        const auto& pedal = processor->getLatestRecord (3);
        pedalControllerBox->setSelectedItemIndex (pedal[10] < numControllers ? pedal[10] : 0, async);
        pedalTargetBox->setSelectedItemIndex (pedal[2] < numTargets ? pedal[2] : 0, async);

        patchSelectToggle->setToggleState (patchSelect, juce::dontSendNotification);
    }

    // Has to follow the toggle, because the switch boxes are enabled or greyed according to its
    // state.
    updateEnablement();
    loading = false;
}

void RK4ConfigurationComponent::applyPatchSelect (bool on)
{
    const auto async = juce::sendNotificationAsync;

    for (size_t s = 0; s < 3; ++s)
    {
        if (on)
        {
            // The current choice is saved before the lines below overwrite it. A left switch on
            // controller 20, channel 3, latching is kept as 20, 2 and 2, then shows 68, 28 and
            // momentary until patch select goes off.
            saved[s].controllerIndex = controllerBoxes[s]->getSelectedItemIndex();
            saved[s].targetIndex = targetBoxes[s]->getSelectedItemIndex();
            saved[s].mode = modeBoxes[s]->getSelectedItemIndex() + 1;

            controllerBoxes[s]->setSelectedItemIndex (patchSelectControllers[s], async);
            targetBoxes[s]->setSelectedItemIndex (internalTargetIndex, async);
            modeBoxes[s]->setSelectedItemIndex (0, async);
        }
        else
        {
            controllerBoxes[s]->setSelectedItemIndex (saved[s].controllerIndex, async);
            targetBoxes[s]->setSelectedItemIndex (saved[s].targetIndex, async);
            // The saved mode is 1 or 2, while the item index counts from 0.
            modeBoxes[s]->setSelectedItemIndex (saved[s].mode - 1, async);
        }
    }

    updateEnablement();
    loading = false;

    // The updates are queued here explicitly because a box that already shows the wanted item
    // sends no change, for instance a mode that was momentary before. The device still needs the
    // record, since its mode and name depend on the toggle.
    if (! suppress)
        for (auto type : { (int) leftSecond, (int) centerSecond, (int) rightSecond })
            queueSwitchUpdate (type);
}

//==============================================================================
void RK4ConfigurationComponent::queueSwitchUpdate (int type)
{
    // Only the type is stored, not the settings. The boxes are read when the entry is sent, so an
    // entry that waited carries the newest choice. Each addition also restarts the 10 ms wait.
    updateQueue.add (type);
    startClockTimer (queueTimer, 10);
}

void RK4ConfigurationComponent::sendNextQueuedUpdate()
{
    // An empty queue ends the chain: the timer is not started again until queueSwitchUpdate() adds
    // something.
    if (updateQueue.isEmpty())
        return;

    // Sends the oldest entry and leaves the rest for later ticks, which keeps the order and puts
    // at least 10 ms between two switch updates.
    sendSwitchUpdate (updateQueue.removeAndReturn (0));
    startClockTimer (queueTimer, 10);
}

void RK4ConfigurationComponent::sendSwitchUpdate (int type)
{
    if (! juce::isPositiveAndBelow (type, 6))
        return;

    // Undoes the packing of the type: 5 gives switch 2, the right one, and command 0x20, while 4
    // gives the same switch with 0x10.
    const int s = type / 2;
    const int controller = controllerBoxes[(size_t) s]->getSelectedId() - 1;
    const int target = targetBoxes[(size_t) s]->getSelectedId() - 1;
    // The controller and target are ids minus 1, but the mode goes out as its id, because 0 is
    // kept for patch select.
    const int mode = modeBoxes[(size_t) s]->getSelectedId();

    sendAssignment (s, mode, target, controller, type % 2 == 0 ? 0x10 : 0x20, patchSelectNames[s]);
}

void RK4ConfigurationComponent::sendAssignment (int switchIndex, int mode, int target, int controller, int command,
                                                const juce::String& name)
{
    juce::String shownName;

    // With patch select on, the record carries the switch's function name, and command 0x20
    // replaces the momentary or latching mode with 0. That 0 is what loadFromDevice() later
    // recognises as patch select.
    if (patchSelectToggle->getToggleState())
    {
        shownName = name;

        if (command == 0x20)
            mode = 0;
    }

    if (processor != nullptr)
        processor->sendSwitchAssignment (switchIndex, mode, target, controller, command, shownName);
}

void RK4ConfigurationComponent::sendPedalAssignment()
{
    // The pedal does not pass through the queue, so it has to check the flags itself; otherwise
    // filling its boxes would send the loaded values straight back.
    if (suppress || loading)
        return;

    const int controller = pedalControllerBox->getSelectedId() - 1;
    const int target = pedalTargetBox->getSelectedId() - 1;

    // Both commands go out for any change, each with the full assignment, so controller and target
    // always travel together. The mode is a constant 0, as the pedal has no mode box.
    sendAssignment (pedalSwitchIndex, 0, target, controller, 0x10, {});
    sendAssignment (pedalSwitchIndex, 0, target, controller, 0x20, {});
}

//==============================================================================
void RK4ConfigurationComponent::showStatus (const juce::String& text)
{
    // A new text restarts the four seconds, so an earlier message's timer cannot clear it too
    // soon. An empty text clears the line and needs no timer.
    if (text.isNotEmpty())
        startClockTimer (statusTimer, 4000);

    statusLine->setText (text, juce::dontSendNotification);
}

void RK4ConfigurationComponent::setPedalLevel (int value)
{
    pedalValue = (float) value;
    // Turns 0 to 127 into a fraction of the bar: 64 gives 0.5 and 127 about 0.99, so the value
    // stays below 1.
    levelBarLook.barValue = (float) value / 128.0f;
    repaint();
}

void RK4ConfigurationComponent::updatePedalLevel()
{
    const int c = pedalControllerBox->getSelectedId() - 1;
    // The bar follows the controller chosen for the pedal, not a fixed one. Without a processor or
    // a selected controller the value is -1.
    const int v = processor != nullptr && juce::isPositiveAndBelow (c, numControllers) ? processor->getControllerValue (c) : -1;

    // Both pedal timers end here, so an unchanged value returns early and saves a repaint of the
    // whole component.
    if (v == lastPedalValue)
        return;

    lastPedalValue = v;

    // A -1 is remembered but not drawn: the bar keeps its last level, and the next valid value
    // counts as a change even if it equals the one shown.
    if (juce::isPositiveAndBelow (v, 128))
        setPedalLevel (v);
}

//==============================================================================
bool RK4ConfigurationComponent::isDeviceReady() const
{
    // The null test comes first, so the other two are asked only of an existing processor. A
    // device in bootloader mode counts as not ready, and its controls stay disabled.
    return processor != nullptr && processor->isDetected() && ! processor->isInBootloaderMode();
}

void RK4ConfigurationComponent::enableDeviceControls (bool on)
{
    // The casts give the list a single element type, without which the loop could not deduce one
    // from the mixed pointers.
    for (auto* c : { (juce::Component*) pedalControllerBox.get(), (juce::Component*) pedalTargetBox.get(),
                     (juce::Component*) calibrateButton.get(), (juce::Component*) patchSelectToggle.get() })
        c->setEnabled (on);
}

void RK4ConfigurationComponent::updateEnablement()
{
    const bool ready = isDeviceReady();
    enableDeviceControls (ready);

    // The switch boxes need both a ready device and patch select off, while the toggle itself
    // needs only the device; otherwise the user could not leave patch select again.
    const bool switchesFree = ready && ! patchSelectToggle->getToggleState();

    for (size_t s = 0; s < 3; ++s)
        for (auto* box : { controllerBoxes[s], targetBoxes[s], modeBoxes[s] })
            box->setEnabled (switchesFree);

    for (auto* title : { controllerRowTitle.get(), targetRowTitle.get(), modeRowTitle.get() })
        title->setEnabled (switchesFree);

    // The function captions take the opposite state to the boxes: ticking patch select on a ready
    // device greys the boxes and lights "patch-", "patch+" and "hold".
    for (auto* function : { leftFunction.get(), centerFunction.get(), rightFunction.get() })
        function->setEnabled (! switchesFree);
}
