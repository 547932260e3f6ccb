/*
 * Keeps one settings panel in step with the device manager's current type. A choice in the type
 * box and a broadcast of the audio model both end in updateAllControls, which replaces the panel
 * if the type has changed, refreshes it and lays everything out again. The model has to outlive
 * this component, whose destructor still unregisters from it.
 */
#include "KVAudioDeviceSelectorComponent.h"

#include "engine/AudioModel.h"

KVAudioDeviceSelectorComponent::KVAudioDeviceSelectorComponent (AudioModel& model)
    : deviceManager (&model.getDeviceManager()), audioModel (&model)
{
    const auto& types = deviceManager->getAvailableDeviceTypes();

    if (types.size() > 1)
    {
        deviceTypeDropDown = std::make_unique<juce::ComboBox>();
        AudioDeviceSettingsPanel::styleComboBox (*deviceTypeDropDown);

        // Ids are the index plus one, because a combo box uses id 0 for no selection. The lookups
        // further down take the one off again.
        for (int i = 0; i < types.size(); ++i)
            deviceTypeDropDown->addItem (types.getUnchecked (i)->getTypeName(), i + 1);

        addAndMakeVisible (*deviceTypeDropDown);
        deviceTypeDropDown->addListener (this);

        deviceTypeDropDownLabel = std::make_unique<juce::Label> (juce::String(), "audio device type:");
        AudioDeviceSettingsPanel::styleLabel (*deviceTypeDropDownLabel);
        deviceTypeDropDownLabel->setJustificationType (juce::Justification::centredRight);
        deviceTypeDropDownLabel->attachToComponent (deviceTypeDropDown.get(), true);
    }

    audioModel->setupChangedBroadcaster.addChangeListener (this);
    updateAllControls();
}

KVAudioDeviceSelectorComponent::~KVAudioDeviceSelectorComponent()
{
    audioModel->setupChangedBroadcaster.removeChangeListener (this);
}

void KVAudioDeviceSelectorComponent::resized()
{
    int top = 15;

    if (deviceTypeDropDown != nullptr)
    {
        const auto w = (float) getWidth();
        deviceTypeDropDown->setBounds (juce::roundToInt (0.35f * w), 15, juce::roundToInt (0.3f * w), 24);
        top = 57;
    }

    if (audioDeviceSettingsComp != nullptr)
        audioDeviceSettingsComp->setBounds (0, top, getWidth(), audioDeviceSettingsComp->getHeight());
}

void KVAudioDeviceSelectorComponent::childBoundsChanged (juce::Component*)
{
    // Follows a panel that changes its own height. The setBounds call in resized can lead back
    // here, but only when it really changes the bounds, so the two settle.
    resized();
}

void KVAudioDeviceSelectorComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != deviceTypeDropDown.get())
        return;

    if (auto* type = deviceManager->getAvailableDeviceTypes()[deviceTypeDropDown->getSelectedId() - 1])
    {
        // The old panel goes before the switch, as it refers to the type being left. A null panel
        // also makes updateAllControls build a new one.
        audioDeviceSettingsComp = nullptr;
        audioModel->setAudioDeviceType (type->getTypeName());
        updateAllControls();
    }
}

void KVAudioDeviceSelectorComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}

void KVAudioDeviceSelectorComponent::updateAllControls()
{
    // setText also selects the item with this text, so the id read further down matches the
    // current type, and comboBoxChanged is not called.
    if (deviceTypeDropDown != nullptr)
        deviceTypeDropDown->setText (deviceManager->getCurrentAudioDeviceType(), juce::dontSendNotification);

    if (audioDeviceSettingsComp == nullptr || audioDeviceSettingsCompType != deviceManager->getCurrentAudioDeviceType())
    {
        audioDeviceSettingsCompType = deviceManager->getCurrentAudioDeviceType();
        audioDeviceSettingsComp = nullptr;

        // Without a chooser there is at most one type, at index 0. A name that matches no item
        // gives id 0 and so index -1, for which the array returns null and no panel is made.
        const auto index = deviceTypeDropDown != nullptr ? deviceTypeDropDown->getSelectedId() - 1 : 0;

        if (auto* type = deviceManager->getAvailableDeviceTypes()[index])
        {
            AudioDeviceSettingsPanel::SetupDetails details;
            details.manager = deviceManager;
            details.minNumInputChannels = minInputChannels;
            details.maxNumInputChannels = maxInputChannels;
            details.minNumOutputChannels = minOutputChannels;
            details.maxNumOutputChannels = maxOutputChannels;
            details.useStereoPairs = true;

            audioDeviceSettingsComp = std::make_unique<AudioDeviceSettingsPanel> (*type, details, *audioModel);
            addAndMakeVisible (*audioDeviceSettingsComp);
            audioDeviceSettingsComp->resized();
        }
    }

    if (audioDeviceSettingsComp != nullptr)
        audioDeviceSettingsComp->updateAllControls();

    resized();
}
