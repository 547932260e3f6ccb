/*
 * Lets the user write one hardware parameter at a time and logs what the controller reports back.
 * Choosing a command stores its number, and Send passes that number with the clamped value to the
 * play model, naming this object as the acknowledgement client. Reports and missing
 * acknowledgements are left in fields guarded by one lock, and an asynchronous updater then has
 * handleResponses move them into the label and the log. The constructor registers for reports last
 * and the destructor unregisters first, so the widgets exist for as long as reports can come in.
 */
#include "KVControllerDebuggerComponent.h"

#include "device/channels/CommandChannel.h"
#include "device/models/HardwareParameters.h"
#include "engine/KVAudioProcessor.h"
#include "base/KVContext.h"
#include "play/PlayModel.h"

#include <utility>

namespace
{
    void styleAsReadout (juce::Label& label)
    {
        label.setEditable (false, false, false);
        label.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
        label.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
        label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    }

    std::unique_ptr<juce::Label> makeReadout (const juce::String& text)
    {
        auto label = std::make_unique<juce::Label> ("new label", text);
        styleAsReadout (*label);
        return label;
    }
}

KVControllerDebuggerComponent::KVControllerDebuggerComponent (KVContext* contextToUse)
    : context (contextToUse)
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    menuBar = std::make_unique<juce::MenuBarComponent> (this);
    menuBar->setLookAndFeel (&menuBarLookAndFeel);
    addAndMakeVisible (*menuBar);

    commandLabel = std::make_unique<juce::Label> ("new label", "Command: ");
    commandLabel->setJustificationType (juce::Justification::centredRight);
    commandLabel->setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    addAndMakeVisible (*commandLabel);

    commandBox = std::make_unique<juce::ComboBox> ("new combo box");
    commandBox->setTooltip ("Sets the Command number to send.");
    commandBox->setEditableText (false);
    commandBox->setJustificationType (juce::Justification::centredLeft);
    commandBox->setTextWhenNothingSelected ({});
    commandBox->setTextWhenNoChoicesAvailable ("(no choices)");
    commandBox->addListener (this);
    commandBox->setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // A combo box reserves id 0 for "nothing selected", so table row 0 gets id 1; comboBoxChanged
    // takes the 1 off again.
    for (int row = 0; row < HardwareParameter::getTableSize(); ++row)
        commandBox->addItem (itemText (row), row + 1);

    // The notification must be asynchronous: comboBoxChanged writes to statusLabel, which is made
    // further down. Until it arrives, command is still -1.
    commandBox->setSelectedId (1, juce::sendNotificationAsync);
    addAndMakeVisible (*commandBox);

    sendButton = std::make_unique<juce::TextButton> ("new button");
    sendButton->setButtonText ("Send");
    sendButton->addListener (this);
    addAndMakeVisible (*sendButton);

    valueEditor = std::make_unique<juce::TextEditor> (juce::String());
    valueEditor->addListener (this);
    valueEditor->setText ("0", false);
    valueEditor->setWantsKeyboardFocus (true);
    addAndMakeVisible (*valueEditor);

    responseLabel = makeReadout ("---");
    addAndMakeVisible (*responseLabel);

    statusLabel = makeReadout ("Ready");
    addAndMakeVisible (*statusLabel);

    logLabel = makeReadout ("Log:");
    logLabel->setFont (juce::Font (18.0f, juce::Font::bold));
    addAndMakeVisible (*logLabel);

    clearButton = std::make_unique<juce::TextButton> ("new button");
    clearButton->setButtonText ("Clear log");
    clearButton->addListener (this);
    addAndMakeVisible (*clearButton);

    log = std::make_unique<AlertLogListBox> (context);
    addAndMakeVisible (*log);

    // Setting the size calls resized, which uses the child components without null checks, so they
    // must all have been made by now.
    setSize (450, 350);

    if (auto* processor = context != nullptr ? context->getProcessor() : nullptr)
        processor->setControllerCommandListener (this);
}

KVControllerDebuggerComponent::~KVControllerDebuggerComponent()
{
    // The processor clears its listener under the lock it calls it under, so
    // once this returns no report is inside parameterReported; the channel
    // forgets this as the judge of a write still queued.
    if (context != nullptr)
    {
        if (auto* processor = context->getProcessor())
            processor->setControllerCommandListener (nullptr);

        if (auto* channel = context->getCommandChannel())
            channel->forgetAckClient (this);
    }

    // Cancelled only after the listener and the acknowledgement client are gone, since either
    // could trigger another update.
    responseUpdater.cancelPendingUpdate();

    // This object is the bar's model and owns its look-and-feel, so the bar lets go of both before
    // it is deleted.
    menuBar->setModel (nullptr);
    menuBar->setLookAndFeel (nullptr);
    menuBar = nullptr;
    commandLabel = nullptr;
    commandBox = nullptr;
    logLabel = nullptr;
    clearButton = nullptr;
    log = nullptr;
    statusLabel = nullptr;
    sendButton = nullptr;
    valueEditor = nullptr;
    responseLabel = nullptr;
}

//==============================================================================
juce::String KVControllerDebuggerComponent::itemText (int tableRow)
{
    if (! juce::isPositiveAndBelow (tableRow, HardwareParameter::getTableSize()))
        return {};

    const auto& entry = HardwareParameter::getTable()[tableRow];
    return juce::String (entry.number) + " " + entry.name + " " + entry.description;
}

int KVControllerDebuggerComponent::valueToSend (const juce::String& text)
{
    // Reads the number the text starts with, then clamps it: "200" gives 127, "-5" gives 0,
    // "12abc" gives 12 and "abc" gives 0.
    return juce::jlimit (0, 127, text.getIntValue());
}

void KVControllerDebuggerComponent::appendToLog (const juce::String& text)
{
    log->addLine (text);
    // addLine only stores the text, so the list has to learn its new row count before it can
    // scroll to the last row.
    log->updateContent();
    log->scrollToEnsureRowIsOnscreen (log->getLines().size() - 1);
    log->repaint();
}

// There is one slot for the text, not a list: a second call made before the message thread catches
// up replaces the first text.
void KVControllerDebuggerComponent::postStatus (const juce::String& text)
{
    {
        const juce::ScopedLock sl (lock);
        pendingStatus = text;
    }

    responseUpdater.triggerAsyncUpdate();
}

void KVControllerDebuggerComponent::setStatusLine (const juce::String& text)
{
    statusLabel->setText (text, juce::dontSendNotification);
}

//==============================================================================
void KVControllerDebuggerComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

// Rows start 34 pixels apart and have fixed heights; only the log grows with the window. At the
// initial 450 by 350 it gets 430 by 170.
void KVControllerDebuggerComponent::resized()
{
    const int w = getWidth(), h = getHeight();

    menuBar->setBounds (0, 0, w, 24);
    commandLabel->setBounds (10, 34, 80, 24);
    commandBox->setBounds (100, 34, w - 110, 24);
    sendButton->setBounds (10, 68, 100, 24);
    valueEditor->setBounds (120, 68, 40, 24);
    responseLabel->setBounds (170, 68, 40, 24);
    statusLabel->setBounds (10, 102, w - 20, 24);
    logLabel->setBounds (10, 136, 40, 24);
    clearButton->setBounds (50, 136, 60, 24);
    log->setBounds (10, 170, w - 20, h - 180);
}

//==============================================================================
void KVControllerDebuggerComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != commandBox.get())
        return;

    // With nothing selected the id is 0 and the row becomes -1, which fails the range check and
    // stores -1 as "no command".
    const int row = box->getSelectedId() - 1;
    const bool listed = juce::isPositiveAndBelow (row, HardwareParameter::getTableSize());

    {
        // parameterReported compares against command on the block processing thread, so it changes
        // only under the lock.
        const juce::ScopedLock sl (lock);
        command = listed ? HardwareParameter::getTable()[row].number : -1;
    }

    if (listed)
    {
        const auto& entry = HardwareParameter::getTable()[row];
        setStatusLine (juce::String (entry.name) + " id: " + juce::String (entry.number) + " - " + entry.description);
    }
}

void KVControllerDebuggerComponent::buttonClicked (juce::Button* button)
{
    if (button == clearButton.get())
    {
        log->clear();
        return;
    }

    if (button != sendButton.get())
        return;

    // Works on a copy, so the lock is not held while logging and sending; block processing would
    // otherwise have to wait for that.
    int chosen;
    {
        const juce::ScopedLock sl (lock);
        chosen = command;
    }

    if (chosen < 0)
    {
        appendToLog ("No Command selected. Please select a Command.");
        return;
    }

    // The log shows the clamped value, the one really passed on, which may differ from the text in
    // the editor.
    const int value = valueToSend (valueEditor->getText());
    appendToLog ("Sending Command: " + juce::String (chosen) + " value: " + juce::String (value));

    // Passing this makes ackMsg and nackMsg the judges of the write, which is why the destructor
    // has the channel forget this object.
    if (auto* playModel = context != nullptr ? context->getPlayModel() : nullptr)
        playModel->sendControllerCommand (chosen, value, this);
}

//==============================================================================
void KVControllerDebuggerComponent::parameterReported (int parameter, int value, bool)
{
    {
        const juce::ScopedLock sl (lock);

        // Reports of other parameters are dropped here, before they can wake the message thread.
        if (parameter != command)
            return;

        // Only the newest report is kept: if 10 and then 20 arrive before handleResponses runs,
        // only 20 is shown and logged.
        responseParameter = parameter;
        responseValue = value;
        responsePending = true;
    }

    responseUpdater.triggerAsyncUpdate();
}

// Takes the shared fields in one short locked step, then updates the widgets without the lock. The
// exchanges clear what was taken, so a status or report is logged once even if the updater fires
// again. A status is logged before a response taken in the same pass.
void KVControllerDebuggerComponent::handleResponses()
{
    juce::String status;
    int value;
    bool responded;

    {
        const juce::ScopedLock sl (lock);
        status = std::exchange (pendingStatus, {});
        value = responseValue;
        responded = std::exchange (responsePending, false);
    }

    responseLabel->setText (juce::String (value), juce::dontSendNotification);

    if (status.isNotEmpty())
        appendToLog (status);

    if (responded)
        appendToLog ("Got reponse: " + juce::String (value));
}

// Returns true for whatever message arrives, without looking at it; the value shown comes through
// parameterReported instead.
bool KVControllerDebuggerComponent::ackMsg (const juce::MidiMessage&, int, KVMessage*)
{
    return true;
}

// Goes through postStatus and not appendToLog, so the list box is touched only on the message
// thread, whichever thread calls this.
bool KVControllerDebuggerComponent::nackMsg (KVMessage*)
{
    postStatus ("No ack. ");
    return true;
}

//==============================================================================
juce::StringArray KVControllerDebuggerComponent::getMenuBarNames()
{
    return { "Options" };
}

// The ids must match the cases in menuItemSelected. Zero is left out because the framework uses it
// for a menu dismissed without a choice.
juce::PopupMenu KVControllerDebuggerComponent::getMenuForIndex (int menuIndex, const juce::String&)
{
    juce::PopupMenu menu;

    if (menuIndex == 0)
    {
        menu.addItem (1, "Clear log");
        menu.addItem (2, "Copy log to clipboard");
        menu.addItem (3, "Copy log to file");
    }

    return menu;
}

void KVControllerDebuggerComponent::menuItemSelected (int menuItemID, int)
{
    switch (menuItemID)
    {
        case 1:  log->clear(); break;
        case 2:  log->copyToClipboard(); break;
        // The result can be ignored, as saveToFile itself tells the user about a failed write.
        case 3:  log->saveToFile(); break;
        default: break;
    }
}
