/*
 * Lets the user type a radio channel and asks the device to switch to it. Pressing Set locks both
 * buttons, opens a waiting alert, listens to the global settings, sends the request and starts a
 * timer. The wait ends with a broadcast from the settings or with the timer, whichever comes
 * first, and both paths stop listening before they close the window. Cancel, or Set with an
 * unchanged number, closes it at once.
 */
#include "AboutComponent.h"

#include "device/models/GlobalSettings.h"
#include "base/KVContext.h"
#include "ui/look/KVGlowyLookAndFeel.h"

AboutComponent::ChannelSetComponent::ChannelSetComponent (GlobalSettings* settings, int channelToShow, KVContext* contextToLog)
    : channel (channelToShow),
      globalSettings (settings),
      context (contextToLog)
{
    setSize (240, 100);

    label.setColour (juce::Label::textColourId, juce::Colour (0xffd3d3d3));
    label.setText ("Channel:", juce::dontSendNotification);
    label.setBounds (50, 20, 80, 20);
    label.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (label);

    // Two digits still allow 80 to 99, which textEditorTextChanged turns away.
    channelEditor.setInputRestrictions (2, "0123456789");
    channelEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff808080));
    channelEditor.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    channelEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xfff2edbb));
    channelEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff00aeff));
    channelEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff00aeff));
    channelEditor.setBounds (label.getRight(), label.getY(), 25, 20);
    channelEditor.addListener (this);
    // The listener is already attached, so false keeps this first text from being reported as an
    // edit.
    channelEditor.setText (juce::String (channel), false);
    addAndMakeVisible (channelEditor);

    // The buttons sit 10 pixels apart around the middle: at a width of 240 they start at 15 and
    // 125.
    setButton.setBounds (getWidth() / 2 - 105, getHeight() - 34, 100, 24);
    cancelButton.setBounds (getWidth() / 2 + 5, getHeight() - 34, 100, 24);

    for (auto* b : { &setButton, &cancelButton })
    {
        b->addListener (this);
        addAndMakeVisible (b);
    }
}

AboutComponent::ChannelSetComponent::~ChannelSetComponent()
{
    stopTimer();
    waitingAlert = nullptr;
    stopListening();
}

void AboutComponent::ChannelSetComponent::textEditorTextChanged (juce::TextEditor&)
{
    // Radio channels run 0..79; anything above puts the given channel back.
    if (channelEditor.getText().getIntValue() >= 80)
        channelEditor.setText (juce::String (channel), true);

    // An empty field reads as 0 and passes the range test above, so it has to be caught
    // separately.
    setButton.setEnabled (channelEditor.getText().isNotEmpty());
}

void AboutComponent::ChannelSetComponent::buttonClicked (juce::Button* button)
{
    const int n = channelEditor.getText().getIntValue();

    if (button != &setButton || n == channel)
    {
        closeWindow();
        return;
    }

    setButton.setEnabled (false);
    cancelButton.setEnabled (false);

    UserPresenter::Question question;
    question.message = "Please wait...";
    question.outlineColour = juce::Colour (0xffffff00);
    question.textColour = juce::Colour (0xffd3d3d3);
    question.lookAndFeel = std::make_shared<KVGlowyLookAndFeel> (0);
    question.returnButton = question.escapeButton = -1;
    // Releases an earlier alert before the next one opens; the assignment alone would open the new
    // one first.
    waitingAlert = nullptr;
    waitingAlert = UserPresenter::get().open (question, nullptr);

    // Listening starts before the request goes out, so that a quick answer is not missed.
    if (globalSettings != nullptr && ! listening)
    {
        globalSettings->addChangeListener (this);
        listening = true;
    }

    if (globalSettings != nullptr && juce::isPositiveAndBelow (n, 80))
        globalSettings->requestProgramChange (n);

    // Started even when no request could be sent, so the locked dialog still closes.
    startTimer (answerWaitMs);
}

void AboutComponent::ChannelSetComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    stopListening();
    closeWindow();
}

void AboutComponent::ChannelSetComponent::timerCallback()
{
    // The settings broadcast nothing: the device never reported a channel.
    stopListening();

    if (context != nullptr)
        context->log ("Set Channel: no answer from the controller");

    closeWindow();
}

// The flag makes a second call harmless, which matters because the destructor calls this again
// after a normal close.
void AboutComponent::ChannelSetComponent::stopListening()
{
    if (listening && globalSettings != nullptr)
        globalSettings->removeChangeListener (this);

    listening = false;
}

void AboutComponent::ChannelSetComponent::closeWindow()
{
    stopTimer();
    waitingAlert = nullptr;

    // The window deletes itself; the about box deletes this content when it
    // hears that the window has gone.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->closeButtonPressed();
}
