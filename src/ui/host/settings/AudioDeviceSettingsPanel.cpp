/*
 * Builds the controls for one audio device type and keeps them in step with the device manager.
 * updateAllControls() reads the manager's current device, creates, refills or drops the controls
 * to match, lays them out and fits the panel's height to them. Choices travel the other way:
 * comboBoxChanged() edits a copy of the manager's setup and hands it to the audio model. Refilling
 * sends no notifications, so a refresh is not mistaken for a choice by the user.
 */
#include "AudioDeviceSettingsPanel.h"
#include "KVChannelSelectorListBox.h"

#include "base/UserPresenter.h"
#include "engine/AudioModel.h"

AudioDeviceSettingsPanel::AudioDeviceSettingsPanel (juce::AudioIODeviceType& t, const SetupDetails& s, AudioModel& model)
    : type (t), setup (s), audioModel (model)
{
    // A device type can list its devices only after a scan, so this comes before the first fill of
    // the boxes.
    type.scanForDevices();
    updateAllControls();
}

AudioDeviceSettingsPanel::~AudioDeviceSettingsPanel()
{
    // The panel can go away while a setup is still pending; the notice then leaves its modal state
    // before it is deleted.
    if (updatingNotice != nullptr)
        updatingNotice->exitModalState (0);
}

void AudioDeviceSettingsPanel::styleComboBox (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff000000));
    box.setColour (juce::ComboBox::textColourId, juce::Colour (0xffd3d3d3));
    box.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff00aeff));
    box.setColour (juce::ComboBox::buttonColourId, juce::Colour (0xff00aeff));
}

void AudioDeviceSettingsPanel::styleLabel (juce::Label& label)
{
    label.setColour (juce::Label::textColourId, juce::Colour (0xffd3d3d3));
}

namespace
{
    std::unique_ptr<juce::Label> makeLabel (const juce::String& text, juce::Component& attachTo)
    {
        auto label = std::make_unique<juce::Label> (juce::String(), text);
        AudioDeviceSettingsPanel::styleLabel (*label);
        // An attached label joins its control's parent and follows the control on its left side.
        // That is why resized() places no labels and nobody adds them to the panel.
        label->attachToComponent (&attachTo, true);
        return label;
    }
}

//==============================================================================
void AudioDeviceSettingsPanel::resized()
{
    const auto w = (float) getWidth();
    // The columns are fractions of the width: in a panel 500 pixels wide the boxes start at 175
    // and are 200 wide, and the space to their left belongs to the labels. A control that does not
    // exist takes no row, so those below it move up.
    const auto lx = juce::roundToInt (0.35f * w), bw = juce::roundToInt (0.4f * w);
    const int h = 24, space = 6, dh = h + space;
    int y = 0;

    if (outputDeviceDropDown != nullptr)
    {
        outputDeviceDropDown->setBounds (lx, y, bw, h);

        if (testButton != nullptr)
            testButton->setBounds (juce::roundToInt (0.77f * w), y, juce::roundToInt (0.18f * w), h);

        y += dh;
    }

    if (inputDeviceDropDown != nullptr)
    {
        inputDeviceDropDown->setBounds (lx, y, bw, h);

        if (inputLevelMeter != nullptr)
            inputLevelMeter->setBounds (juce::roundToInt (0.77f * w), y, juce::roundToInt (0.18f * w), h);

        y += dh;
    }

    const auto maxListBoxHeight = 100;

    for (auto* list : { outputChanList.get(), inputChanList.get() })
    {
        if (list != nullptr)
        {
            // A list sets its own height, so y advances by that height here and not by the fixed
            // row step.
            const auto bh = list->getBestHeight (maxListBoxHeight);
            list->setBounds (lx, y, juce::roundToInt (0.55f * w), bh);
            y += bh + space;
        }
    }

    y += 12;

    if (sampleRateDropDown != nullptr)
    {
        sampleRateDropDown->setBounds (lx, y, bw, h);
        y += dh;
    }

    if (bufferSizeDropDown != nullptr)
    {
        bufferSizeDropDown->setBounds (lx, y, bw, h);
        y += dh;
    }

    if (showUIButton != nullptr)
    {
        showUIButton->changeWidthToFitText (h);
        showUIButton->setTopLeftPosition (lx, y);
    }
}

void AudioDeviceSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}

//==============================================================================
void AudioDeviceSettingsPanel::updateAllControls()
{
    // The notice stays up through refreshes that arrive while the model is still working, and goes
    // with the first one that finds nothing pending.
    if (updatingNotice != nullptr && ! audioModel.isSetupPending())
    {
        updatingNotice->exitModalState (0);
        updatingNotice = nullptr;
    }

    updateOutputsComboBox();
    updateInputsComboBox();
    updateControlPanelButton();

    if (auto* currentDevice = setup.manager->getCurrentAudioDevice())
    {
        // The list needs three things: an output that has not failed, a setup that wants output
        // channels, and a device that has some. A list that already exists is refreshed and not
        // rebuilt; the input side below works the same way.
        if (! audioModel.isOutputDeviceFailed() && setup.maxNumOutputChannels > 0
             && currentDevice->getOutputChannelNames().size() > 0)
        {
            if (outputChanList == nullptr)
            {
                outputChanList = std::make_unique<KVChannelSelectorListBox> (setup, KVChannelSelectorListBox::audioOutputType,
                                                                             "(no audio output channels found)", audioModel);
                addAndMakeVisible (*outputChanList);
                outputChanLabel = makeLabel ("active output channels:", *outputChanList);
            }

            outputChanList->refresh();
        }
        else
        {
            outputChanLabel = nullptr;
            outputChanList = nullptr;
        }

        if (! audioModel.isInputDeviceFailed() && setup.maxNumInputChannels > 0
             && currentDevice->getInputChannelNames().size() > 0)
        {
            if (inputChanList == nullptr)
            {
                inputChanList = std::make_unique<KVChannelSelectorListBox> (setup, KVChannelSelectorListBox::audioInputType,
                                                                            "(no audio input channels found)", audioModel);
                addAndMakeVisible (*inputChanList);
                inputChanLabel = makeLabel ("active input channels:", *inputChanList);
            }

            inputChanList->refresh();
        }
        else
        {
            inputChanLabel = nullptr;
            inputChanList = nullptr;
        }

        // A label is created and dropped together with its list, so it tells whether that list is
        // shown. With neither list there is no usable direction, and the rate and buffer size go
        // too.
        if (inputChanLabel != nullptr || outputChanLabel != nullptr)
        {
            updateSampleRateComboBox (currentDevice);
            updateBufferSizeComboBox (currentDevice);
        }
        else
        {
            sampleRateLabel = nullptr;
            bufferSizeLabel = nullptr;
            sampleRateDropDown = nullptr;
            bufferSizeDropDown = nullptr;
        }
    }
    else
    {
        // Having no open device is fine, but the manager should then be set to this panel's type
        // or to none. The check runs in debug builds only.
        jassert (setup.manager->getCurrentAudioDeviceType() == nullptr
                  || setup.manager->getCurrentAudioDeviceType() == type.getTypeName());

        inputChanLabel = nullptr;
        outputChanLabel = nullptr;
        sampleRateLabel = nullptr;
        bufferSizeLabel = nullptr;
        inputChanList = nullptr;
        outputChanList = nullptr;
        sampleRateDropDown = nullptr;
        bufferSizeDropDown = nullptr;
    }

    // Called directly because setSize() lays out again only if the size really changes, and the
    // height worked out below depends on the positions set here. The layout uses the width alone,
    // so a second pass caused by the new height moves nothing.
    resized();

    int bottom = 0;
    for (auto* child : getChildren())
        if (child->isVisible())
            bottom = juce::jmax (bottom, child->getBottom());

    setSize (getWidth(), bottom + 4);
    sendLookAndFeelChange();
}

void AudioDeviceSettingsPanel::addNamesToDeviceBox (juce::ComboBox& box, bool isInputs)
{
    const auto devs = type.getDeviceNames (isInputs);

    box.clear (juce::dontSendNotification);

    // An item's id is the device's index plus 1, because a combo box keeps id 0 for "nothing
    // selected". Empty names are skipped without renumbering the rest: the names "A", "" and "B"
    // get the ids 1 and 3, which still match getIndexOfDevice(). The entry for no device uses -1,
    // outside that range.
    for (int i = 0; i < devs.size(); ++i)
        if (devs[i].isNotEmpty())
            box.addItem (devs[i], i + 1);

    box.addItem ("<< none >>", -1);
    box.setSelectedId (-1, juce::dontSendNotification);
}

void AudioDeviceSettingsPanel::showCorrectDeviceName (juce::ComboBox* box, bool isInput)
{
    if (box == nullptr)
        return;

    // The selection follows the device that is really open, not the last choice made in the box.
    const auto index = type.getIndexOfDevice (setup.manager->getCurrentAudioDevice(), isInput);

    if (index >= 0)
        box->setSelectedId (index + 1, juce::dontSendNotification);
    else
        box->setSelectedId (-1, juce::dontSendNotification);

    // The test sound plays through the output, so the call for the input box must leave the button
    // alone.
    if (testButton != nullptr && ! isInput)
        testButton->setEnabled (index >= 0);
}

void AudioDeviceSettingsPanel::updateOutputsComboBox()
{
    // A type whose devices combine input and output gets this one box, labelled "device:", even if
    // no output channels are wanted. updateInputsComboBox() then makes no box of its own, and
    // comboBoxChanged() uses the one name for both directions.
    if (setup.maxNumOutputChannels > 0 || ! type.hasSeparateInputsAndOutputs())
    {
        // An existing box is kept, since comboBoxChanged() leads back here while that very box is
        // reporting its change.
        if (outputDeviceDropDown == nullptr)
        {
            outputDeviceDropDown = std::make_unique<juce::ComboBox>();
            styleComboBox (*outputDeviceDropDown);
            outputDeviceDropDown->addListener (this);
            addAndMakeVisible (*outputDeviceDropDown);

            outputDeviceLabel = makeLabel (type.hasSeparateInputsAndOutputs() ? "output:" : "device:", *outputDeviceDropDown);

            if (setup.maxNumOutputChannels > 0)
            {
                testButton = std::make_unique<KVTextButton> ("Test", 1);
                addAndMakeVisible (*testButton);
                testButton->addListener (this);
            }
        }

        // Refilling sets the selection to "none"; the call to showCorrectDeviceName() that follows
        // restores it, so the two belong together.
        addNamesToDeviceBox (*outputDeviceDropDown, false);
    }

    showCorrectDeviceName (outputDeviceDropDown.get(), false);
}

void AudioDeviceSettingsPanel::updateInputsComboBox()
{
    // A box of its own makes sense only where the input can be chosen apart from the output.
    if (setup.maxNumInputChannels > 0 && type.hasSeparateInputsAndOutputs())
    {
        if (inputDeviceDropDown == nullptr)
        {
            inputDeviceDropDown = std::make_unique<juce::ComboBox>();
            styleComboBox (*inputDeviceDropDown);
            inputDeviceDropDown->addListener (this);
            addAndMakeVisible (*inputDeviceDropDown);

            inputDeviceLabel = makeLabel ("input:", *inputDeviceDropDown);

            inputLevelMeter = std::make_unique<SimpleDeviceManagerInputLevelMeter> (*setup.manager);
            addAndMakeVisible (*inputLevelMeter);
        }

        addNamesToDeviceBox (*inputDeviceDropDown, true);
    }

    showCorrectDeviceName (inputDeviceDropDown.get(), true);
}

void AudioDeviceSettingsPanel::updateControlPanelButton()
{
    auto* currentDevice = setup.manager->getCurrentAudioDevice();
    // Built anew at each update, because whether there is a control panel depends on the device
    // open at the moment.
    showUIButton = nullptr;

    if (currentDevice != nullptr && currentDevice->hasControlPanel())
    {
        showUIButton = std::make_unique<juce::TextButton> ("show this device's control panel",
                                                           "opens the device's own control panel");
        addAndMakeVisible (*showUIButton);
        showUIButton->addListener (this);
    }
}

void AudioDeviceSettingsPanel::updateSampleRateComboBox (juce::AudioIODevice* currentDevice)
{
    if (sampleRateDropDown == nullptr)
    {
        sampleRateDropDown = std::make_unique<juce::ComboBox>();
        styleComboBox (*sampleRateDropDown);
        addAndMakeVisible (*sampleRateDropDown);
        sampleRateLabel = makeLabel ("sample rate:", *sampleRateDropDown);
    }
    else
    {
        sampleRateDropDown->clear (juce::dontSendNotification);
        // The listener is off while the items and the selection change, and returns as the last
        // step. A newly made box has none yet, so both paths end with one registration.
        sampleRateDropDown->removeListener (this);
    }

    for (auto rate : currentDevice->getAvailableSampleRates())
    {
        // The rate itself serves as the id, so 44100 becomes "44100 Hz" with id 44100 and
        // comboBoxChanged() needs no table to get back to it.
        const auto intRate = juce::roundToInt (rate);
        sampleRateDropDown->addItem (juce::String (intRate) + " Hz", intRate);
    }

    sampleRateDropDown->setSelectedId (juce::roundToInt (currentDevice->getCurrentSampleRate()), juce::dontSendNotification);
    sampleRateDropDown->addListener (this);
}

void AudioDeviceSettingsPanel::updateBufferSizeComboBox (juce::AudioIODevice* currentDevice)
{
    if (bufferSizeDropDown == nullptr)
    {
        bufferSizeDropDown = std::make_unique<juce::ComboBox>();
        styleComboBox (*bufferSizeDropDown);
        addAndMakeVisible (*bufferSizeDropDown);
        bufferSizeLabel = makeLabel ("audio buffer size:", *bufferSizeDropDown);
    }
    else
    {
        bufferSizeDropDown->clear (juce::dontSendNotification);
        bufferSizeDropDown->removeListener (this);
    }

    auto currentRate = currentDevice->getCurrentSampleRate();

    // The rate is a divisor in the item texts, so a device that reports 0 is shown as if it ran at
    // 48000. At that rate 256 samples read "256 samples (5.3 ms)".
    if (currentRate == 0)
        currentRate = 48000.0;

    // As with the rates, the id is the value: the number of samples.
    for (auto bs : currentDevice->getAvailableBufferSizes())
        bufferSizeDropDown->addItem (juce::String (bs) + " samples (" + juce::String (bs * 1000.0 / currentRate, 1) + " ms)", bs);

    bufferSizeDropDown->setSelectedId (currentDevice->getCurrentBufferSizeSamples(), juce::dontSendNotification);
    bufferSizeDropDown->addListener (this);
}

//==============================================================================
juce::String AudioDeviceSettingsPanel::getCurrentDeviceName (juce::ComboBox* box) const
{
    // In a device setup an empty name means no device. The "none" entry has id -1 and must yield
    // that empty name, not its visible text; a box that was never made counts as "none" as well.
    if (box == nullptr || box->getSelectedId() < 0)
        return {};

    return box->getText();
}

void AudioDeviceSettingsPanel::comboBoxChanged (juce::ComboBox* box)
{
    if (box == nullptr)
        return;

    // This is a copy, so the edits below take effect only when the model is given the setup.
    auto config = setup.manager->getAudioDeviceSetup();
    juce::String error;

    if (box == outputDeviceDropDown.get() || box == inputDeviceDropDown.get())
    {
        const auto previous = config;

        // Both names are read whichever of the two boxes changed, so the setup always carries the
        // pair as shown.
        config.outputDeviceName = getCurrentDeviceName (outputDeviceDropDown.get());
        config.inputDeviceName = type.hasSeparateInputsAndOutputs() ? getCurrentDeviceName (inputDeviceDropDown.get())
                                                                    : config.outputDeviceName;

        // A device chosen where none was takes its default channels; a switch
        // between devices keeps the channels picked by hand.
        if (box == inputDeviceDropDown.get())
            config.useDefaultInputChannels = previous.inputDeviceName.isEmpty();
        else
            config.useDefaultOutputChannels = previous.outputDeviceName.isEmpty();

        if (config != previous)
            error = audioModel.applyAudioDeviceSetup (config);

        // If the device could not be opened, the boxes still show the refused choice; this returns
        // them to what the manager has open.
        showCorrectDeviceName (inputDeviceDropDown.get(), true);
        showCorrectDeviceName (outputDeviceDropDown.get(), false);

        updateAllControls();
        resized();
    }
    else if (box == sampleRateDropDown.get())
    {
        // Id 0 means that nothing is selected and must not be taken for a rate.
        if (sampleRateDropDown->getSelectedId() > 0)
        {
            const auto previous = config;
            config.sampleRate = sampleRateDropDown->getSelectedId();

            if (config != previous)
            {
                error = audioModel.setAudioDeviceSetup (config);

                // Its sizes belong to the old rate; it comes back when the model has finished.
                bufferSizeLabel = nullptr;
                bufferSizeDropDown = nullptr;

                // The model may finish a rate change later than this call. Until then the notice
                // blocks the panel, and updateAllControls() takes it down and brings the buffer
                // sizes back.
                if (audioModel.isSetupPending())
                    showUpdatingNotice();
            }
        }
    }
    else if (box == bufferSizeDropDown.get())
    {
        if (bufferSizeDropDown->getSelectedId() > 0)
        {
            const auto previous = config;
            config.bufferSize = bufferSizeDropDown->getSelectedId();

            if (config != previous)
                error = audioModel.applyAudioDeviceSetup (config);
        }
    }

    // Reported last, once the controls have been brought up to date.
    if (error.isNotEmpty())
        showError (error);
}

void AudioDeviceSettingsPanel::showUpdatingNotice()
{
    // A further rate change during the wait shares the notice that is already open.
    if (updatingNotice != nullptr)
        return;

    updatingNotice = std::make_unique<juce::AlertWindow> ("Updating Buffer sizes", "Please wait...",
                                                          juce::MessageBoxIconType::NoIcon);
    updatingNotice->setColour (juce::AlertWindow::outlineColourId, juce::Colour (0xff008000));
    updatingNotice->setColour (juce::AlertWindow::textColourId, juce::Colour (0xffffffff));
    // The last argument keeps the window from deleting itself when dismissed, since updatingNotice
    // owns it.
    updatingNotice->enterModalState (true, nullptr, false);
}

void AudioDeviceSettingsPanel::showError (const juce::String& error)
{
    UserPresenter::Question question;
    question.title = "Error when trying to open audio device!";
    question.message = error;
    // With a single button there is no choice to act on, hence the empty callback below.
    question.buttons = { "OK" };
    question.icon = juce::MessageBoxIconType::WarningIcon;

    // Asked without waiting, as the framework's asynchronous message box does;
    // a newer error replaces an older one still open.
    errorBox = UserPresenter::get().open (question, [] (int) {});
}

void AudioDeviceSettingsPanel::buttonClicked (juce::Button* button)
{
    if (button == testButton.get())
    {
        setup.manager->playTestSound();
    }
    else if (button == showUIButton.get())
    {
        // The manager is asked again, as the device may have closed since the button was made.
        if (auto* device = setup.manager->getCurrentAudioDevice())
        {
            // This empty modal component blocks the program's other windows while the device's own
            // panel is open. It is a local, so the block ends with this scope, after any restart
            // of the device.
            juce::Component modalWindow;
            modalWindow.setOpaque (true);
            modalWindow.addToDesktop (0);
            modalWindow.enterModalState();

            // A true result means that the device has to be reopened for its new settings to
            // count.
            if (device->showControlPanel())
            {
                // Closing deletes the device object, so the device pointer must not be used from
                // here on.
                setup.manager->closeAudioDevice();
                setup.manager->restartLastAudioDevice();
                getTopLevelComponent()->toFront (true);
            }
        }
    }
}
