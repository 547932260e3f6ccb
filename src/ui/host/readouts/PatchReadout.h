#pragma once

#include "ReadoutComponent.h"
#include "SelectorComponent.h"
#include "base/UserPresenter.h"
#include "play/PlayModel.h"
#include "ui/look/KVTextButton.h"

#include <memory>

class KVContext;
class Patch;
class SoundSlotButton;

/** The readout of the current patch: its name (red while a sound is still
    loading), where it stands in the current list, stepping to the previous
    or next patch, saving, opening the patches window, and auditioning the
    patch's melody file, which repeats while the audition button stays on.

    The arrow keys step through the patches while the readout has the focus.
*/
class PatchReadout : public ReadoutComponent,
                     public juce::Button::Listener,
                     public PlayModel::Controller
{
public:
    explicit PatchReadout (KVContext& context);
    ~PatchReadout() override;

    /** The performance view's commands the buttons invoke. */
    enum CommandIds
    {
        savePatchCommand      = 0x30000,
        saveAsNewPatchCommand = 0x30001,
        patchesCommand        = 0x30200
    };

    /** Brings the selector, the buttons and the info text up to date. */
    void updateControls();

    /** Gives each sound-slot button the current patch's label for its slot. */
    void refreshSoundSlotButtons();

    void mouseDown (const juce::MouseEvent&) override {}
    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;

    /** The play model's operation ended: the progress alert goes. */
    void uploadFinished() override;

    SelectorComponent& getSelector() noexcept       { return *selector; }
    juce::Button& getSaveButton() noexcept          { return saveButton; }
    juce::Button& getPatchesButton() noexcept       { return patchesButton; }
    juce::Button& getAuditionButton() noexcept      { return auditionButton; }
    juce::TextEditor& getInfoEditor() noexcept      { return infoEditor; }
    const juce::OwnedArray<SoundSlotButton>& getSoundSlotButtons() const noexcept { return soundSlotButtons; }
    bool isAuditioning() const noexcept             { return auditionOn; }
    int getCurrentIndex() const noexcept            { return currentIndex; }

    /** The text under the name: "#n in <list>". */
    juce::String getPositionText() const;

private:
    struct AuditionTimer : public juce::Timer
    {
        void timerCallback() override {}
    };

    void auditionClicked();
    void invokeViewCommand (int commandId);
    bool isSoundMissing() const;

    KVTextButton auditionButton { "Audition", 0 };
    AuditionTimer auditionTimer;
    bool auditionOn = false;
    bool auditionStarted = false;
    KVContext* context;
    juce::Label label;
    juce::TextEditor infoEditor;
    Patch* auditionedPatch = nullptr;
    std::unique_ptr<SelectorComponent> selector;
    PlayModel* model;
    KVTextButton saveButton { "Save", 0 };
    bool modified = false;
    KVTextButton patchesButton { "Patches", 0 };
    int currentIndex = 0;
    juce::OwnedArray<SoundSlotButton> soundSlotButtons;
    std::unique_ptr<UserPresenter::OpenQuestion> auditionAlert;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchReadout)
};
