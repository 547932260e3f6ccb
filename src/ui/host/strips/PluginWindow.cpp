/*
 * Puts a plug-in's editor on screen, hands the window to the context and writes the plug-in's
 * state back to its patch when the window is destroyed. open reaches the plug-in through the play
 * model's graph for the patch, and the destructor looks that graph up again from the patch
 * pointer. Closing runs from closeButtonPressed, directly or by way of a modal alert, to the
 * context's closePluginWindow. Two ownership layouts run through the code: slots 0 to 4 get a
 * container with borrowed children, while for other slots the editor itself is the owned content.
 */
#include "PluginWindow.h"

#include "base/AppSettings.h"
#include "base/SettingsFile.h"
#include "base/KVContext.h"
#include "audio/graphs/PatchGraphSlots.h"
#include "patches/record/Patch.h"
#include "patches/record/Sound.h"
#include "play/PlayModel.h"
#include "ui/host/readouts/EncoderParamsComponent.h"

bool PluginWindow::open (KVContext& context, int slot, Patch* patch)
{
    auto* playModel = context.getPlayModel();

    if (playModel == nullptr || patch == nullptr)
        return false;

    // The editor comes from the graph of the patch asked for, which need not
    // be the current one: the window stores into the same graph's patch.
    auto* graph = playModel->getPatchGraph (playModel->getCacheIndexOfPatch (patch));
    auto* plugin = graph != nullptr ? graph->getPluginInstance (slot) : nullptr;

    if (plugin == nullptr)
        return false;

    juce::AudioProcessorEditor* editor = nullptr;
    {
        // Holding the callback lock keeps audio code that takes the same lock out of the processor
        // while its editor is created; the braces release it before the window is built.
        const juce::ScopedLock sl (plugin->getCallbackLock());
        editor = plugin->createEditorIfNeeded();
    }

    if (editor == nullptr)
        return true;

    auto window = std::make_unique<PluginWindow> (&context, plugin->getName(), editor, slot, patch);
    auto* opened = window.get();
    context.setPluginWindow (std::move (window));

    // Copies of the plug-in for the other strings follow its state while it is edited.
    graph->startDuplicateSync (slot);

    // The constructor leaves the patch name empty, so getWindowPatchName has nothing to report
    // until this call.
    opened->setPatchName (patch->getName());
    opened->toFront (true);
    return true;
}

PluginWindow::PluginWindow (KVContext* c, const juce::String& name, juce::AudioProcessorEditor* e,
                            int slotNumber, Patch* p)
    : juce::DocumentWindow (name, juce::Colour (0xff555555), juce::DocumentWindow::closeButton, true),
      slot (slotNumber),
      context (c),
      editor (e),
      patch (p),
      playModel (c != nullptr ? c->getPlayModel() : nullptr)
{
    setBounds (50, 50, getWidth(), getHeight());
    setUsingNativeTitleBar (true);

    if (slot >= 0 && slot <= 4)
    {
        setBackgroundColour (juce::Colour (0xff000000));
        parameters = std::make_unique<EncoderParamsComponent> (slot, patch, context);
        // The container owns neither child: setContentOwned below hands only the container to the
        // window.
        container = new uiContainer (*this);

        // The outboard synth's editor stands as tall as the panel beside it.
        if (const auto* pluginName = patch->getSoundPluginName (slot);
              pluginName != nullptr && *pluginName == Sound::hardwareSynthPluginName)
            editor->setSize (editor->getWidth(), parameters->getHeight());

        container->setBounds (0, 0, parameters->getWidth() + editor->getWidth(),
                              juce::jmax (parameters->getHeight(), editor->getHeight()));

        const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
        container->addAndMakeVisible (editor);
        editor->setTopLeftPosition ((int) ((float) parameters->getWidth() * scale), 0);
        container->addAndMakeVisible (parameters.get());

        setContentOwned (container, true);
    }
    else
    {
        setContentOwned (editor, true);
    }

    setVisible (true);
}

PluginWindow::~PluginWindow()
{
    // The state goes back into the patch whose graph shows the editor.
    const int cacheIndex = playModel != nullptr ? playModel->getCacheIndexOfPatch (patch) : -1;

    if (auto* graph = playModel != nullptr ? playModel->getPatchGraph (cacheIndex) : nullptr)
    {
        auto* cached = playModel->getCachedPatch (cacheIndex);
        juce::MemoryBlock state;
        graph->getPluginState (slot, state);

        if (slot >= 0 && slot <= 5)
            cached->storeSoundSlotState (state, slot);

        // Even an unchanged state counts: the user may have edited and undone.
        cached->markPluginDataChanged();
        cached->takeSoundsChanged();
        playModel->notifyListsOfPatch (cached);
    }

    if (context != nullptr)
        context->forgetPluginWindow (this);

    // The alert does not own the tick box, so the box is detached before this object deletes it.
    // An alert still modal is deleted here; a dismissed one is left to the modal manager, as
    // enterModalState was told.
    if (warning != nullptr)
    {
        warning->removeCustomComponent (0);

        if (warning->isCurrentlyModal())
            delete warning.getComponent();
    }

    // The content goes first, then the parameters and the editor it showed.
    if (container != nullptr)
    {
        // clearContentComponent deletes the container but not the children it showed, which leaves
        // the editor to be deleted by hand.
        container->removeAllChildren();
        clearContentComponent();
        container = nullptr;
        delete editor;
    }
    else
    {
        // The editor is the window's owned content here, so this call already deletes it.
        clearContentComponent();
    }

    editor = nullptr;
    dontShowAgain = nullptr;
    parameters = nullptr;
}

void PluginWindow::fitContainer()
{
    // Widths add up and the larger height wins: a 500 x 350 editor beside 300 x 400 parameters
    // gives 800 x 400.
    if (container != nullptr && parameters != nullptr && editor != nullptr)
        container->setBounds (0, 0, editor->getWidth() + parameters->getWidth(),
                              juce::jmax (editor->getHeight(), parameters->getHeight()));
}

void PluginWindow::childBoundsChanged (juce::Component* child)
{
    juce::DocumentWindow::childBoundsChanged (child);

    // Resizing the container brings the call back here with the container as the child, and the
    // base class then fits the window to it. The second fitContainer sets unchanged bounds, which
    // ends the recursion.
    if (parameters != nullptr)
        fitContainer();
}

void PluginWindow::closeButtonPressed()
{
    // Another click while the alert is up would replace the tick box that the alert is showing.
    if (asked)
        return;

    auto* settings = AppSettings::getInstance()->getUserSettings();

    if (settings != nullptr && settings->getBoolValue ("hideMarkedUnsavedWarning", false))
    {
        context->closePluginWindow();
        return;
    }

    auto* alert = new juce::AlertWindow ("Unsaved Plugin Data for Patch",
                                         "When you return to the Perform Screen the patch will be marked unsaved even if you didn't edit anything.",
                                         juce::MessageBoxIconType::WarningIcon);
    alert->setColour (juce::AlertWindow::outlineColourId, juce::Colour (0xffffff00));
    alert->setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff000000));
    alert->setColour (juce::AlertWindow::textColourId, juce::Colour (0xffd3d3d3));
    alert->addButton ("Okay", 1, juce::KeyPress (juce::KeyPress::returnKey));

    dontShowAgain = std::make_unique<juce::ToggleButton> ("Don't show this warning again.");
    dontShowAgain->setClickingTogglesState (true);
    dontShowAgain->setColour (juce::ToggleButton::textColourId, juce::Colour (0xffd3d3d3));
    dontShowAgain->setSize (200, 24);
    alert->addCustomComponent (dontShowAgain.get());

    warning = alert;
    asked = true;

    // The callback may run after the window has gone; the SafePointer is then null and nothing
    // happens.
    juce::Component::SafePointer<PluginWindow> self (this);
    alert->enterModalState (true, juce::ModalCallbackFunction::create ([self] (int)
    {
        if (auto* w = self.getComponent())
            w->warningDismissed();
    }), true);
}

void PluginWindow::warningDismissed()
{
    // The tick is read before the close below, which can destroy the box with the window.
    // closeButtonPressed tests the same key, so the next close skips the alert.
    if (dontShowAgain != nullptr && dontShowAgain->getToggleState())
    {
        auto* settings = AppSettings::getInstance();
        settings->getUserSettings()->setValue ("hideMarkedUnsavedWarning", true);
        settings->saveNow();
    }

    asked = false;
    context->closePluginWindow();
}
