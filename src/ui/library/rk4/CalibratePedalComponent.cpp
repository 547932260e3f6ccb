/*
 * Keeps the calibration dialog in step with the readings stored in the processor. The view holds
 * no step of its own: getStep() works it out from the two stored readings whenever a new reading
 * arrives or the middle button is clicked. A click on that button stores the live value as the
 * minimum, then as the maximum, and on the last step it cancels instead. Saving, cancelling and
 * resetting are calls into the processor, which also owns the open view, so the view must not use
 * itself after a call that closes it.
 */
#include "CalibratePedalComponent.h"

#include "firmware/RK4Processor.h"

namespace
{
    /** A minimum above this was never taken. */
    constexpr int unsetMinimumAbove = 0xffff;
}

CalibratePedalComponent::CalibratePedalComponent (juce::LookAndFeel& lookAndFeel, RK4Processor& processorToUse)
    : processor (&processorToUse)
{
    prompt = std::make_unique<juce::Label> ("new label", "---");
    prompt->setFont (juce::Font (15.0f, juce::Font::plain));
    prompt->setJustificationType (juce::Justification::centred);
    prompt->setEditable (false, false, false);
    prompt->setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    prompt->setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    prompt->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    addAndMakeVisible (*prompt);

    // The three buttons share this view as listener, and buttonClicked() tells them apart by
    // pointer. The view owns them, so none can outlive its listener.
    auto makeButton = [this] (const juce::String& text)
    {
        auto button = std::make_unique<juce::TextButton> ("new button");
        button->setButtonText (text);
        button->addListener (this);
        addAndMakeVisible (*button);
        return button;
    };

    saveButton = makeButton ("Save");
    middleButton = makeButton ("Don't Save");
    recalibrateButton = makeButton ("Recalibrate");

    setLookAndFeel (&lookAndFeel);
    // setSize() runs resized(), which places the prompt and all three buttons, so they must exist
    // by this point.
    setSize (450, 115);

    // Nothing to take until the first reading arrives.
    showButtons (false);
    setPrompt ("Move pedal to its minimum setting.");
}

void CalibratePedalComponent::openFor (RK4Processor& processor)
{
    // The new view is handed over as a unique_ptr, so the processor owns it from here. With a
    // dialog already open, no second view is built.
    if (! processor.isCalibrationToolOpen())
        processor.openAdcCalibrationTool (std::make_unique<CalibratePedalComponent> (processor.getDialogLookAndFeel(), processor));
}

CalibratePedalComponent::~CalibratePedalComponent()
{
    prompt = nullptr;
    saveButton = nullptr;
    middleButton = nullptr;
    recalibrateButton = nullptr;
    // The look belongs to the caller, so the view lets go of it before the base classes are
    // destroyed.
    setLookAndFeel (nullptr);

    // This comes last because the processor is told on every way out, including a dialog closed
    // without any button.
    processor->calibrationToolClosed (*this);
}

CalibratePedalComponent::Step CalibratePedalComponent::getStep() const
{
    // The order of the tests gives the order of the steps. With a minimum of 120 and a maximum of
    // -1 the step is captureMaximum; a maximum of 0 already counts as taken and leads to confirm.
    if (processor->calibrationAtMinimum > unsetMinimumAbove)
        return Step::captureMinimum;

    return processor->calibrationAtMaximum < 0 ? Step::captureMaximum : Step::confirm;
}

void CalibratePedalComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void CalibratePedalComponent::resized()
{
    prompt->setBounds (30, 26, 390, 24);
    saveButton->setBounds (50, 66, 100, 24);
    middleButton->setBounds (175, 66, 100, 24);
    recalibrateButton->setBounds (300, 66, 100, 24);
}

void CalibratePedalComponent::showMiddleButton (const juce::String& text)
{
    middleButton->setVisible (true);
    middleButton->setButtonText (text);
}

void CalibratePedalComponent::showButtons (bool shouldShow)
{
    for (auto* button : { saveButton.get(), middleButton.get(), recalibrateButton.get() })
        button->setVisible (shouldShow);
}

void CalibratePedalComponent::setPrompt (const juce::String& text)
{
    prompt->setText (text, juce::dontSendNotification);
}

void CalibratePedalComponent::handleAsyncUpdate()
{
    const int value = processor->liveValue;

    switch (getStep())
    {
        case Step::captureMinimum:
            // showButtons() also hides the middle button, so it has to run before
            // showMiddleButton() or "Next" would vanish.
            showButtons (false);
            showMiddleButton ("Next");
            setPrompt (juce::String::formatted ("Move pedal to its minimum setting. Value: %d", value));
            break;

        case Step::captureMaximum:
            showButtons (false);
            showMiddleButton ("Next");
            setPrompt (juce::String::formatted ("Move pedal to its maximum setting. Value: %d", value));
            break;

        case Step::confirm:
            showMiddleButton ("Don't Save");
            showButtons (true);
            setPrompt ("Save calibration? ");
            break;
    }
}

void CalibratePedalComponent::buttonClicked (juce::Button* button)
{
    if (button == saveButton.get())
    {
        // Closing deletes this view: nothing may touch it afterwards.
        processor->saveCalibration();
    }
    else if (button == middleButton.get())
    {
        switch (getStep())
        {
            case Step::captureMinimum:
                // Storing the minimum moves getStep() on to captureMaximum, so the following click
                // on the same button takes the other end.
                processor->calibrationAtMinimum = processor->liveValue;
                showMiddleButton ("Next");
                showButtons (false);   // the next reading brings it back
                setPrompt ("Move pedal to its maximum setting. ");
                break;

            case Step::captureMaximum:
                processor->calibrationAtMaximum = processor->liveValue;
                showMiddleButton ("Don't Save");
                showButtons (true);
                setPrompt ("Save calibration? ");
                break;

            case Step::confirm:
                processor->cancelCalibration();
                break;
        }
    }
    else if (button == recalibrateButton.get())
    {
        processor->resetAdcCalibration();

        // A reading taken before the reset must not bring the buttons back.
        cancelPendingUpdate();
        showButtons (false);
        setPrompt ("Move pedal to its minimum setting.");
    }
}
