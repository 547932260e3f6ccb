/*
 * Shows the current patch of the play model and turns clicks and arrow keys into requests to it.
 * Model changes arrive in changeListenerCallback, which calls updateControls to re-read the list
 * position, button states and info text, then refreshes the slot buttons and repaints. Patch steps
 * go to the model, while save and patches go out as commands through the context's listener. An
 * audition remembers its patch, so that the player's end-of-melody notice can either repeat it or
 * switch the button off.
 */
#include "PatchReadout.h"

#include "SoundSlotButton.h"
#include "base/AppSettings.h"
#include "device/models/GuitarStatus.h"
#include "base/KVContext.h"
#include "audio/graphs/MidiPlayerOutput.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/SlottedRefPatchList.h"
#include "ui/look/EncoderPanelKinds.h"
#include "base/KVUIController.h"

namespace
{
    const juce::Colour readoutTextColour (0xffd3d3d3);
    const juce::Colour accentColour (0xff00aeff);

    // The sound slots shown, top to bottom: the four sounds, then the hold sound.
    constexpr int shownSlots[] = { 1, 2, 3, 4, 0 };
}

PatchReadout::PatchReadout (KVContext& ctx)
    : ReadoutComponent (ctx.getGuitarStatus()),
      context (&ctx),
      selector (std::make_unique<SelectorComponent> ("", "", "Previous Patch", "Next Patch")),
      model (ctx.getPlayModel())
{
    // The inherited playModel of the controller base is set to the same model this class keeps for
    // itself.
    playModel = model;
    setWantsKeyboardFocus (true);

    label.setText ("PATCH", juce::dontSendNotification);
    label.setFont (juce::Font (11.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, readoutTextColour.withAlpha (0.6f));
    addAndMakeVisible (label);

    infoEditor.setMultiLine (true, true);
    infoEditor.setReadOnly (true);
    infoEditor.setScrollbarsShown (true);
    infoEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff000000));
    infoEditor.setColour (juce::TextEditor::textColourId, readoutTextColour);
    infoEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff303030));
    addAndMakeVisible (infoEditor);

    for (auto* button : { &selector->downButton, &selector->upButton })
        button->addListener (this);

    addAndMakeVisible (*selector);

    for (auto* button : { static_cast<juce::Button*> (&saveButton), static_cast<juce::Button*> (&patchesButton) })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    // The array owns the buttons and keeps them in display order, which resized relies on when it
    // stacks them from the top.
    for (auto slot : shownSlots)
        addAndMakeVisible (soundSlotButtons.add (new SoundSlotButton (model, slot, encoderPanelKindColour (slot),
                                                                      encoderPanelKindName (slot))));

    // The button flips its own toggle state before the click is reported, so auditionClicked reads
    // the new state rather than the old one.
    auditionButton.setClickingTogglesState (true);
    auditionButton.setColour (juce::TextButton::textColourOnId, accentColour);
    auditionButton.addListener (this);
    addAndMakeVisible (auditionButton);

    if (model != nullptr)
    {
        // Selections, reloads and renames, and a change of the current patch.
        model->patchBroadcaster.addChangeListener (this);
        model->currentPatchBroadcaster.addChangeListener (this);

        if (auto* player = model->getMidiPlayer())
            player->addChangeListener (this);
    }

    // Setting the size lays out the children through resized, so it comes after they have been
    // created.
    setSize (340, 262);
    updateControls();
    refreshSoundSlotButtons();
}

PatchReadout::~PatchReadout()
{
    // The model and its player must still be alive here, as the listeners are taken off through
    // them.
    if (model != nullptr)
    {
        if (auto* player = model->getMidiPlayer())
            player->removeChangeListener (this);

        model->currentPatchBroadcaster.removeChangeListener (this);
        model->patchBroadcaster.removeChangeListener (this);
    }

    auditionTimer.stopTimer();
}

//==============================================================================
void PatchReadout::updateControls()
{
    // Stays true when there is no list to look at, so in that case the audition button depends on
    // the patch and its melody file alone.
    bool loaded = true;
    auto* persistence = model != nullptr ? model->getPatchStore() : nullptr;
    auto* client = model != nullptr ? model->getStoreClient() : nullptr;
    auto* list = persistence != nullptr ? persistence->getList (model->getClientListType(), client) : nullptr;

    if (list != nullptr)
    {
        const int entries = list->size();
        int position = persistence->getClientValue (client);
        // The index shown to the user is taken before the slot is converted below: slot 4 reads as
        // "#5" even if it is, say, the second occupied one.
        currentIndex = position;

        // A slotted list steps through its occupied slots only.
        if (auto* slotted = dynamic_cast<SlottedRefPatchList*> (list))
        {
            // A slot that is not found gives -1, and the stored position is then used as it is.
            const int ordinal = slotted->getIndexOfSlot (position);

            if (ordinal != -1)
                position = ordinal;
        }

        const int listType = model->getClientListType();
        bool hasNext, hasPrevious;

        if (listType == libraryListType || listType == songListType)
        {
            // The last entry of a song or library goes on into the next one.
            const int listIndex = persistence->getClientSetIndex (client);
            const int listCount = listType == libraryListType ? persistence->getLibraryLists().size()
                                                              : persistence->getUserLists().size();
            // Being at the end of one list is no limit while another follows. In the first of
            // three lists the last entry still has a next; in the third it has none. Previous
            // mirrors this at the front.
            hasNext = listIndex < listCount - 1 || position < entries - 1;
            hasPrevious = listIndex > 0 || position > 0;
        }
        else
        {
            // Any other list is a closed range: with 4 entries, position 3 has no next and
            // position 0 no previous. A list of one entry or none disables both buttons.
            hasNext = entries > 1 && position < entries - 1;
            hasPrevious = entries > 1 && position > 0;
        }

        selector->downButton.setEnabled (hasNext);
        selector->upButton.setEnabled (hasPrevious);

        auto* patch = model->getCurrentPatch();
        saveButton.setEnabled (patch != nullptr);

        if (patch != nullptr)
        {
            // The false keeps the editor from sending a text-change message for an update the user
            // did not make.
            infoEditor.setText (patch->getAuditionText(), false);
            modified = patch->isModified();
            saveButton.repaint();
            loaded = patch->allSoundsLoaded();
        }
    }

    // The patch is fetched again because this check also runs when no list was found. A melody
    // file must exist under the patch's name, and its sounds must have loaded.
    auto* patch = model != nullptr ? model->getCurrentPatch() : nullptr;
    auditionButton.setEnabled (patch != nullptr
                               && AppSettings::getInstance()->getAuditionMidiFile (patch->getName()).existsAsFile()
                               && loaded);
}

void PatchReadout::refreshSoundSlotButtons()
{
    for (auto* button : soundSlotButtons)
    {
        button->refresh();
        button->repaint();
    }
}

juce::String PatchReadout::getPositionText() const
{
    if (model == nullptr)
        return {};

    // The index counts from 0, so the first entry reads "#1".
    return "#" + juce::String (currentIndex + 1) + " in " + model->getListDisplayName (model->getClientListType());
}

bool PatchReadout::isSoundMissing() const
{
    auto* patch = model != nullptr ? model->getCurrentPatch() : nullptr;
    // No patch counts as nothing missing.
    return patch != nullptr && ! patch->allSoundsLoaded();
}

//==============================================================================
void PatchReadout::paint (juce::Graphics& g)
{
    ReadoutBGComponent::paint (g);

    auto* patch = model != nullptr ? model->getCurrentPatch() : nullptr;

    if (patch == nullptr)
        return;

    g.setFont (juce::Font ("Arial", 26.0f, juce::Font::plain));
    // Red lasts as long as a sound is not loaded; the next model change that finds them loaded
    // repaints the name in the normal colour.
    g.setColour (isSoundMissing() ? juce::Colour (0xffff0000) : readoutTextColour);

    // The displayed name wins, and the patch's plain name stands in when that is empty.
    const auto name = patch->getDisplayedName().isNotEmpty() ? patch->getDisplayedName() : patch->getName();
    // The name starts at 45 and stops 4 pixels short of the save button: at a width of 340 the
    // button is at 286, leaving 237 for the name.
    g.drawFittedText (name, 45, 10, saveButton.getX() - 49, 22, juce::Justification::centredLeft, 1);

    g.setFont (juce::Font ("Arial", 14.0f, juce::Font::plain));
    g.setColour (readoutTextColour);
    // A readout narrower than the text's room squeezes the text rather than cutting it.
    g.drawFittedText (getPositionText(), 50, 30, juce::jmin (250, getWidth() - 56), 30,
                      juce::Justification::centredLeft, 1);
}

void PatchReadout::resized()
{
    // The name row keeps the save button at its right end; the position text
    // has the row under it to itself. Below the sound-slot buttons the info
    // text takes what is left beside the audition and patches buttons, so the
    // layout holds in a tall narrow panel as in a wide short one.
    selector->setBounds (18, 14, 16, 24);
    saveButton.setBounds (getWidth() - 54, 10, 44, 22);

    // Five buttons at a pitch of 25 bring y from 66 to 191, and the gap makes it 195. At a height
    // of 262 the info text then gets 262 - 195 - 22 = 45, the 22 being kept for the label at the
    // bottom.
    int y = 66;

    for (auto* button : soundSlotButtons)
    {
        // Tall enough for the label's descenders.
        button->setBounds (14, y, getWidth() - 28, 24);
        y += 25;
    }

    y += 4;
    infoEditor.setBounds (14, y, getWidth() - 110, getHeight() - y - 22);
    auditionButton.setBounds (getWidth() - 88, y, 76, 24);
    patchesButton.setBounds (getWidth() - 88, y + 28, 76, 24);
    label.setBounds (14, getHeight() - 18, 80, 14);
}

bool PatchReadout::keyPressed (const juce::KeyPress& key)
{
    // Returning false leaves the key to the parent components; true ends its handling here.
    if (model == nullptr)
        return false;

    const int code = key.getKeyCode();

    if (code == juce::KeyPress::upKey)
    {
        model->selectPreviousPatch();
        return true;
    }

    if (code == juce::KeyPress::downKey)
    {
        model->selectNextPatch();
        return true;
    }

    return false;
}

void PatchReadout::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (model == nullptr)
        return;

    // This override replaces the base class's repaint on string-note changes. Those notices still
    // arrive, match neither broadcaster, and are dropped at the player check below.
    if (source == &model->patchBroadcaster || source == &model->currentPatchBroadcaster)
    {
        updateControls();
        refreshSoundSlotButtons();
        repaint();
        return;
    }

    // The synchronous toggle below runs buttonClicked before it returns, so auditionClicked has
    // stopped the audition and cleared auditionedPatch by then. While the button is off
    // auditionedPatch is null, so a loaded patch does not match it and no melody restarts.
    auto* player = model->getMidiPlayer();

    if (player == nullptr || source != player)
        return;

    // The melody ended: after a patch change the audition ends, otherwise it
    // repeats. The button is switched off directly: a click would be ignored
    // when the new patch has no melody and the button is disabled.
    if (model->getCurrentPatch() != auditionedPatch && auditionButton.getToggleState())
        auditionButton.setToggleState (false, juce::sendNotificationSync);
    else if (model->getCurrentPatch() == auditionedPatch && ! player->isThreadRunning())
        model->auditionCurrentPatch();
}

void PatchReadout::buttonClicked (juce::Button* button)
{
    if (button == &selector->downButton)
    {
        // Down means further along the list, up means back, as the selector's tooltips say.
        queuePatchChange (1);
    }
    else if (button == &selector->upButton)
    {
        queuePatchChange (-1);
    }
    else if (button == &saveButton)
    {
        // A factory patch cannot be overwritten: it is saved as a new patch.
        invokeViewCommand (model != nullptr && model->getClientListType() == 0 ? saveAsNewPatchCommand
                                                                                : savePatchCommand);
    }
    else if (button == &patchesButton)
    {
        invokeViewCommand (patchesCommand);
    }
    else if (button == &auditionButton)
    {
        // Returns without updateControls: starting or stopping an audition changes neither the
        // list position nor the patch.
        auditionClicked();
        return;
    }

    // Commands are posted rather than run at once, so this refresh happens before a save takes
    // effect.
    updateControls();
}

void PatchReadout::uploadFinished()
{
    if (context != nullptr)
        context->closeAlert();

    updateControls();
}

//==============================================================================
void PatchReadout::auditionClicked()
{
    const bool on = auditionButton.getToggleState();

    if (on)
    {
        // Recorded before the melody starts, because the player's change notice compares the
        // current patch with it to decide on a repeat.
        auditionedPatch = model != nullptr ? model->getCurrentPatch() : nullptr;

        if (model != nullptr)
            model->auditionCurrentPatch();

        // With the guitar alone on the output the melody cannot be heard.
        if (statusModel != nullptr && statusModel->getGuitarState() == 1)
        {
            UserPresenter::Question question;
            question.title = "Audition";
            question.message = "Set guitar/synth selector switch to Mix to hear Audition";
            question.buttons = { "Okay" };
            question.icon = juce::MessageBoxIconType::WarningIcon;
            question.associatedComponent = this;
            question.outlineColour = juce::Colour (0xffffff00);
            question.backgroundColour = juce::Colour (0xff000000);
            question.textColour = readoutTextColour;
            question.escapeButton = -1;
            // The readout owns the open question through this pointer, so it has to be kept for as
            // long as the alert should exist. No reply handler is needed, as the single button
            // only dismisses it.
            auditionAlert = UserPresenter::get().open (question, nullptr);
        }
    }
    else
    {
        // Cleared before stopping, so that the player's notice about the stop does not match the
        // current patch and start the melody again.
        auditionedPatch = nullptr;

        if (model != nullptr)
            model->stopAudition();
    }

    auditionOn = on;

    if (on)
    {
        auditionButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffff));
        auditionStarted = true;
        auditionTimer.startTimer (1000);
    }
    else
    {
        auditionTimer.stopTimer();
        auditionButton.setColour (juce::TextButton::textColourOnId, accentColour);
    }

    auditionButton.repaint();
}

void PatchReadout::invokeViewCommand (int commandId)
{
    auto* controller = context != nullptr ? context->getListener() : nullptr;

    if (controller == nullptr)
        return;

    // Asks for asynchronous invocation, so the command runs from the message loop after the click
    // handler has returned. With no listener or no command manager the click has no effect.
    if (auto* commands = controller->getCommandManager())
        commands->invokeDirectly (commandId, true);
}
