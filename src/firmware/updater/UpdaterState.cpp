/*
 * Builds the dialogs of the updater states and switches between states. A state calls showAlert,
 * adds its buttons or a progress bar, then calls showModal.
 */
#include "UpdaterState.h"

#include "firmware/FirmwareUpdater.h"

UpdaterState::UpdaterState (FirmwareUpdater& u, KVContext* c)
    : updater (u), context (c)
{
}

UpdaterState::~UpdaterState() = default;

void UpdaterState::onTimer()
{
    // A state that does not override this gets at most one tick.
    updater.stopTimer();
}

void UpdaterState::showAlert (const juce::String& message)
{
    closeDialog();

    prepared = {};
    prepared.title = "Firmware " + updater.getUpdateWord().toLowerCase();
    prepared.message = message;
    prepared.icon = juce::MessageBoxIconType::WarningIcon;
    prepared.outlineColour = juce::Colour (0xfff5911e);
    prepared.backgroundColour = juce::Colour (0xff000000);
    prepared.textColour = juce::Colour (0xffd3d3d3);
    prepared.returnButton = -1;
    prepared.escapeButton = -1;
    results.clear();
}

void UpdaterState::addButton (const juce::String& text, int result, Key key)
{
    // The size before adding is the new button's index: with Continue then Retry, escape gets 0
    // and return gets 1.
    if (key == Key::returnKey)
        prepared.returnButton = prepared.buttons.size();
    else if (key == Key::escapeKey)
        prepared.escapeButton = prepared.buttons.size();

    prepared.buttons.add (text);
    results.add (result);
}

void UpdaterState::addProgressBar()
{
    prepared.progress = &updater.getProgressValue();
}

void UpdaterState::showModal()
{
    dialog = UserPresenter::get().open (prepared, [this] (int index) { answered (index); });
}

void UpdaterState::answered (int buttonIndex)
{
    // The dialog is gone; its answer belongs to whichever state is current now.
    dialog = nullptr;
    // An index outside the array reads as 0, which no state hears, so a button needs a nonzero
    // code.
    const int result = results[buttonIndex];

    if (result != 0)
        updater.getCurrentState().onButton (result);
}

void UpdaterState::changeState (UpdaterState& next)
{
    closeDialog();
    updater.stopTimer();
    updater.makeCurrent (next);
    next.enter();
}

void UpdaterState::closeDialog()
{
    // Moving the pointer out first makes hasOpenDialog false while dismiss runs.
    if (auto open = std::move (dialog))
        open->dismiss();
}
