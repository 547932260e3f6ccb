/*
 * Shows a black alert with two buttons and a toggle, then passes the answer on to the play model.
 * The constructor builds the window and starts the modal state; answered runs when that state ends
 * and reads the toggle before the button result.
 */
#include "UnsavedAlertWindow.h"

#include "base/AppSettings.h"
#include "base/SettingsFile.h"
#include "base/KVContext.h"
#include "play/PlayModel.h"

UnsavedAlertWindow::UnsavedAlertWindow (KVContext* c)
    : juce::AlertWindow ("Unsaved Patch", "Discard changes and go to new patch?", juce::MessageBoxIconType::WarningIcon),
      context (c)
{
    setColour (juce::AlertWindow::outlineColourId, juce::Colour (0xffffff00));
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff000000));
    setColour (juce::AlertWindow::textColourId, juce::Colour (0xffd3d3d3));

    addButton ("Yes", yes, juce::KeyPress (juce::KeyPress::returnKey));
    addButton ("Cancel", cancel, juce::KeyPress (juce::KeyPress::escapeKey));

    dontShowAgain = std::make_unique<juce::ToggleButton> ("Don't show this warning again.");
    dontShowAgain->setColour (juce::ToggleButton::textColourId, juce::Colour (0xffd3d3d3));
    dontShowAgain->setSize (200, 24);
    addCustomComponent (dontShowAgain.get());

    // The last argument has the window deleted when the modal state ends, so it must be created
    // with new.
    enterModalState (true, juce::ModalCallbackFunction::forComponent (answered, this), true);
}

UnsavedAlertWindow::~UnsavedAlertWindow()
{
    // The base class holds only a plain pointer to the toggle, which is destroyed before the base.
    removeCustomComponent (0);
}

void UnsavedAlertWindow::answered (int result, UnsavedAlertWindow* window)
{
    if (window == nullptr || window->context == nullptr)
        return;

    if (window->dontShowAgain->getToggleState())
    {
        auto* settings = AppSettings::getInstance();
        settings->getUserSettings()->setValue ("hideUnsavedOnPatchChangeWarning", true);
        settings->saveNow();
    }

    if (auto* playModel = window->context->getPlayModel())
    {
        // Every result other than yes gives the change up.
        if (result == yes)
            playModel->processPatchChanges();
        else
            playModel->discardPatchChanges();
    }
}
