#pragma once

#include "base/UserPresenter.h"

class FirmwareUpdater;
class KVContext;

/** One step of the firmware updater. The updater routes every event to the
    state that is current: status broadcasts to poll, its timer to onTimer,
    the end of a transfer to onCommResult, the answer of the state's dialog to
    onButton and a retry offered by the transfer engine to onExtra.

    A state's dialog is a modal window that stays open while the update goes
    on; it goes through the user presenter, and its answer reaches whichever
    state is current when the user answers.
*/
class UpdaterState
{
public:
    UpdaterState (FirmwareUpdater& updater, KVContext* context);
    virtual ~UpdaterState();

    virtual juce::String getName() const = 0;
    virtual void enter() = 0;
    virtual void poll()                         {}
    virtual void onTimer();
    virtual void onCommResult (int confirmed)   { juce::ignoreUnused (confirmed); }
    virtual void onButton (int result)          { juce::ignoreUnused (result); }
    virtual void onExtra (int value)            { juce::ignoreUnused (value); }

    /** Prepares a new dialog with the message, closing one still open. */
    void showAlert (const juce::String& message);

    enum class Key { none, returnKey, escapeKey };

    /** Adds a button to the prepared dialog; result is what onButton hears. */
    void addButton (const juce::String& text, int result, Key key);

    /** Shows the updater's progress in the prepared dialog. */
    void addProgressBar();

    /** Opens the prepared dialog. */
    void showModal();

    /** Closes this state's dialog, stops the updater's timer and enters next. */
    void changeState (UpdaterState& next);

    /** Takes the open dialog out of the modal state and forgets it. */
    void closeDialog();
    bool hasOpenDialog() const noexcept         { return dialog != nullptr; }

protected:
    FirmwareUpdater& updater;
    KVContext* context;

private:
    void answered (int buttonIndex);

    UserPresenter::Question prepared;
    juce::Array<int> results;
    std::unique_ptr<UserPresenter::OpenQuestion> dialog;

    JUCE_DECLARE_NON_COPYABLE (UpdaterState)
};
